/*
 * Wraps a WindowEvent in a Qt event and posts it to the receiver. Worker events therefore reach
 * the window thread in posting order without blocking the worker.
 */
#include "window/BenchEvent.h"

#include "platform/qt/ThreadHandOff.h"

#include <QCoreApplication>

CBenchEvent::CBenchEvent(WindowEvent event) : QEvent(EventType()), m_event(std::move(event)) {}

CBenchEvent::~CBenchEvent() = default;

QEvent::Type CBenchEvent::EventType()
{
    // Registered on the first call only, so every CBenchEvent shares one type id.
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

CBenchPoster::CBenchPoster(QObject* pReceiver) : m_pReceiver(pReceiver) {}

void CBenchPoster::Emit(RunEvent event)
{
    Post(WindowEvent{std::move(event)});
}

void CBenchPoster::Post(WindowEvent event)
{
    auto* pEvent = new CBenchEvent(std::move(event));
    ReleaseToReceiver(pEvent);
    QCoreApplication::postEvent(m_pReceiver, pEvent);
}
