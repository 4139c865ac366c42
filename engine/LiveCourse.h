#pragma once

#include "document/PhaseDetail.h"

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

// The course of the phase under way, for a window that draws it while the
// run goes on. The worker hands over each interval once it is complete (at
// most ten times a second); the window copies what it has when it draws.
// The worker never waits: where the window holds the lock just then, the
// intervals wait for the worker's next hand-over.
class CLiveCourse
{
public:
    struct Phase
    {
        uint64_t nSerial = 0;   // 0: no phase yet; one more for each phase begun
        uint32_t nTransferSize = 0;
        bool bRead = false;
        bool bUnderWay = false;
        uint32_t nIntervalMs = 0;
        std::vector<PhaseInterval> intervals;   // the complete ones, from the phase's start
    };

    // The worker, before a phase: room for all of its intervals is taken
    // here, so that handing them over never allocates.
    void BeginPhase(uint32_t nTransferSize, bool bRead, uint32_t nIntervalMs, size_t nMaxIntervals);
    // The worker, as requests complete: pIntervals[0..nComplete) are final.
    // Cheap when nothing is new; never blocks.
    void Publish(const PhaseInterval* pIntervals, size_t nComplete)
    {
        if (nComplete <= m_nHandedOver)
            return;
        HandOver(pIntervals, nComplete);
    }
    // The worker, after a phase (whatever its end).
    void EndPhase();

    // The window: the phase under way or last ended, as far as handed over.
    // False while no phase has begun.
    bool Copy(Phase& phase) const;

private:
    void HandOver(const PhaseInterval* pIntervals, size_t nComplete);

    // The worker's own: how many intervals the shared copy holds.
    size_t m_nHandedOver = 0;
    mutable std::mutex m_mutex;
    Phase m_shared;   // under m_mutex
};
