#pragma once

#include "engine/RunEvents.h"

#include <deque>
#include <mutex>
#include <vector>

// The worker's events handed to the thread that presents them, without an
// event loop: Emit queues the event and makes ReadFd() readable, so the
// presenting thread can wait in poll() for events and stop signals at once.
// The worker never waits for the presenting thread.
class CRunEventQueue final : public IRunEvents
{
public:
    CRunEventQueue();
    ~CRunEventQueue() override;
    CRunEventQueue(const CRunEventQueue&) = delete;
    CRunEventQueue& operator=(const CRunEventQueue&) = delete;

    // False when the descriptor could not be made: then nothing can be waited for.
    bool IsOpen() const { return m_nFd >= 0; }
    int ReadFd() const { return m_nFd; }

    // From the worker's thread.
    void Emit(RunEvent event) override;
    // The worker has returned: it touches nothing any more.
    void MarkReturned();

    // On the presenting thread: the events so far, in order, and whether
    // the worker had returned when they were taken.
    std::vector<RunEvent> Take(bool& bReturned);

private:
    void Wake();

    std::mutex m_mutex;
    std::deque<RunEvent> m_events;
    bool m_bReturned = false;
    int m_nFd = -1;   // an eventfd, readable while something waits to be taken
};
