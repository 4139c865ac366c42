/*
 * Hands run events from the worker thread to the presenting thread through a deque guarded by a
 * mutex. An eventfd counter is raised after each Emit or MarkReturned, and Take drains both the
 * counter and the deque.
 */
#include "console/RunEventQueue.h"

#include <cstdint>
#include <sys/eventfd.h>
#include <unistd.h>

// Non-blocking, so Take's read returns at once when nothing was signalled; on failure m_nFd stays
// negative and no wake-ups occur.
CRunEventQueue::CRunEventQueue() : m_nFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

CRunEventQueue::~CRunEventQueue()
{
    if (m_nFd >= 0)
        ::close(m_nFd);
}

void CRunEventQueue::Emit(RunEvent event)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_events.push_back(std::move(event));
    }
    Wake();
}

void CRunEventQueue::MarkReturned()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bReturned = true;
    }
    Wake();
}

void CRunEventQueue::Wake()
{
    const uint64_t nOne = 1;
    if (m_nFd >= 0)
        (void)!::write(m_nFd, &nOne, sizeof nOne);
}

std::vector<RunEvent> CRunEventQueue::Take(bool& bReturned)
{
    // The counter is read first, so an event queued after it wakes the next poll.
    uint64_t nCount = 0;
    if (m_nFd >= 0)
        (void)!::read(m_nFd, &nCount, sizeof nCount);
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<RunEvent> events(std::make_move_iterator(m_events.begin()), std::make_move_iterator(m_events.end()));
    m_events.clear();
    bReturned = m_bReturned;
    return events;
}
