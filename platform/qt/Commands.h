#pragma once

#include "platform/qt/CommandIds.h"

#include <QEvent>
#include <QObject>

#include <cstdint>
#include <functional>

// A command in flight. Posted events of one priority are delivered in the
// order they were posted, which keeps Save before Exit.
class CCommandEvent final : public QEvent
{
public:
    explicit CCommandEvent(uint32_t nId);
    uint32_t Id() const { return m_nId; }
    static QEvent::Type EventType();

private:
    uint32_t m_nId;
};

// Posts the command to the target; the target's event() hands it to its
// OnCommand when the event loop next runs. Safe from any thread.
void PostCommand(QObject* pTarget, uint32_t nId);

// For event() overrides: true (and the command handled) when the event is a
// command, false for every other event.
bool DispatchCommandEvent(QEvent* pEvent, const std::function<void(uint32_t)>& onCommand);

// Mix-in for a widget or object that takes posted commands:
//     class CBenchView : public CCommandTarget<QWidget> { ... void OnCommand(uint32_t) override; };
template <class TBase>
class CCommandTarget : public TBase
{
public:
    using TBase::TBase;

protected:
    virtual void OnCommand(uint32_t nId) = 0;

    bool event(QEvent* pEvent) override
    {
        if (DispatchCommandEvent(pEvent, [this](uint32_t nId) { OnCommand(nId); }))
            return true;
        return TBase::event(pEvent);
    }
};
