#include "window/BenchEvent.h"

#include "platform/qt/ThreadHandOff.h"

#include <QCoreApplication>

CBenchEvent::CBenchEvent(BenchMessage msg) : QEvent(EventType()), m_msg(std::move(msg)) {}

CBenchEvent::~CBenchEvent() = default;

QEvent::Type CBenchEvent::EventType()
{
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

CBenchPoster::CBenchPoster(QObject* pReceiver) : m_pReceiver(pReceiver) {}

void CBenchPoster::Post(BenchMessage msg)
{
    auto* pEvent = new CBenchEvent(std::move(msg));
    ReleaseToReceiver(pEvent);
    QCoreApplication::postEvent(m_pReceiver, pEvent);
}
