/*
 * Turns stop signals that reach the pipe into handler calls on the Qt event loop, through a read
 * notifier on the pipe.
 */
#include "platform/qt/StopSignals.h"

#include <QSocketNotifier>

CStopSignals::CStopSignals(Handler handler) : m_handler(std::move(handler))
{
    if (m_pipe.ReadFd() < 0)
        return;
    m_pNotifier = new QSocketNotifier(m_pipe.ReadFd(), QSocketNotifier::Read, this);
    connect(m_pNotifier, &QSocketNotifier::activated, this, &CStopSignals::OnReadable);
}

CStopSignals::~CStopSignals()
{
    // The notifier goes before the pipe it watches closes.
    delete m_pNotifier;
}

void CStopSignals::OnReadable()
{
    // Drains every pending signal on each wakeup; a zero ends the loop.
    while (const int nSignal = m_pipe.TakeSignal())
        if (m_handler)
            m_handler(nSignal);
}
