#pragma once

#include "engine/BenchMessages.h"

#include <QEvent>

class QObject;

// A worker message as a Qt event: posted to the run's controller, applied on
// the window thread in posting order.
class CBenchEvent final : public QEvent
{
public:
    explicit CBenchEvent(BenchMessage msg);
    ~CBenchEvent() override;

    static QEvent::Type EventType();
    const BenchMessage& Message() const { return m_msg; }

private:
    BenchMessage m_msg;
};

// The window as the worker sees it: every message is posted, never sent, so
// the worker never waits for the window thread and Stop can always join it.
class CBenchPoster final : public IBenchWindow
{
public:
    explicit CBenchPoster(QObject* pReceiver);
    void Post(BenchMessage msg) override;

private:
    QObject* m_pReceiver;   // outlives the worker: its owner joins it before it goes
};
