#include "engine/LiveCourse.h"

void CLiveCourse::BeginPhase(uint32_t nTransferSize, bool bRead, uint32_t nIntervalMs, size_t nMaxIntervals)
{
    std::vector<PhaseInterval> intervals;
    intervals.reserve(nMaxIntervals);
    // Once per phase, outside its timed part: worth waiting for the window.
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_shared.nSerial;
    m_shared.nTransferSize = nTransferSize;
    m_shared.bRead = bRead;
    m_shared.bUnderWay = true;
    m_shared.nIntervalMs = nIntervalMs;
    m_shared.intervals.swap(intervals);
    m_nHandedOver = 0;
}

void CLiveCourse::HandOver(const PhaseInterval* pIntervals, size_t nComplete)
{
    std::unique_lock<std::mutex> lock(m_mutex, std::try_to_lock);
    if (!lock.owns_lock())
        return;   // the window is copying: these go with the next ones
    // Within the room BeginPhase took: never more than the phase's intervals.
    const size_t nRoom = m_shared.intervals.capacity();
    if (nComplete > nRoom)
        nComplete = nRoom;
    m_shared.intervals.insert(m_shared.intervals.end(), pIntervals + m_nHandedOver, pIntervals + nComplete);
    m_nHandedOver = nComplete;
}

void CLiveCourse::EndPhase()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_shared.bUnderWay = false;
}

bool CLiveCourse::Copy(Phase& phase) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_shared.nSerial == 0)
        return false;
    phase = m_shared;
    return true;
}
