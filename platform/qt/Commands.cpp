/*
 * Carries a command id from any thread to a target's event loop. PostCommand wraps the id in a
 * CCommandEvent and posts it; the target's event() calls DispatchCommandEvent, which recognises
 * that event type and passes the id on.
 */
#include "platform/qt/Commands.h"

#include "platform/qt/ThreadHandOff.h"

#include <QCoreApplication>

CCommandEvent::CCommandEvent(uint32_t nId) : QEvent(EventType()), m_nId(nId) {}

QEvent::Type CCommandEvent::EventType()
{
    // Registered once, on the first call, so posted events and the type checks in
    // DispatchCommandEvent always compare the same value.
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

void PostCommand(QObject* pTarget, uint32_t nId)
{
    if (!pTarget)
        return;
    // A command may come from any thread.
    auto* pEvent = new CCommandEvent(nId);
    ReleaseToReceiver(pEvent);
    QCoreApplication::postEvent(pTarget, pEvent);
}

bool DispatchCommandEvent(QEvent* pEvent, const std::function<void(uint32_t)>& onCommand)
{
    if (!pEvent)
        return false;
    AcquireFromPoster(pEvent);
    if (pEvent->type() != CCommandEvent::EventType())
        return false;
    if (onCommand)
        onCommand(static_cast<CCommandEvent*>(pEvent)->Id());
    pEvent->accept();
    return true;
}
