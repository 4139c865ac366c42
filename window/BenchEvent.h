#pragma once

#include "engine/RunEvents.h"

#include <QEvent>

#include <cstdint>
#include <variant>

class QObject;

// The worker of run nSerial has returned: it touches nothing any more.
struct WorkerEnded
{
    int32_t nSerial = 0;
};

// "&Log to File" of the error dialog: the run's errors go to the log once
// the dialog has closed.
struct ErrorLogRequested
{
};

// What reaches the run's controller through its event queue: the worker's
// events, and what the window posts to itself behind them.
using WindowEvent = std::variant<RunEvent, WorkerEnded, ErrorLogRequested>;

// One of them as a Qt event: applied on the window thread in posting order.
class CBenchEvent final : public QEvent
{
public:
    explicit CBenchEvent(WindowEvent event);
    ~CBenchEvent() override;

    static QEvent::Type EventType();
    const WindowEvent& Event() const { return m_event; }

private:
    WindowEvent m_event;
};

// The worker's event sink in the window: every event is posted, never sent,
// so the worker never waits for the window thread and Stop can always join it.
class CBenchPoster final : public IRunEvents
{
public:
    explicit CBenchPoster(QObject* pReceiver);
    void Emit(RunEvent event) override;
    // Safe from any thread, like Emit.
    void Post(WindowEvent event);

private:
    QObject* m_pReceiver;   // outlives the worker: its owner joins it before it goes
};
