#pragma once

#include "document/DataCheck.h"
#include "document/PhaseDetail.h"
#include "engine/LatencyHistogram.h"

#include <cstdint>
#include <string>
#include <vector>

// What one process of a group measured in a phase, before and after it is
// combined with the others' (on every member alike).
struct PhaseShare
{
    uint64_t nBytes = 0;
    uint64_t nCount = 0;
    // From the group's barrier to this process's last end; after: the longest.
    int64_t nElapsedMs = 0;
    CLatencyHistogram* pHistogram = nullptr;          // merged in place
    std::vector<PhaseInterval>* pIntervals = nullptr;  // added interval by interval in place
    int64_t nLongestGapNs = -1;                       // the longest of all
    int32_t nCpuPercent = -1;                         // the highest of all
    DataCheck check;                                  // counts added, the first rank's first error
    // This process's workers' rates; after: every process's, in rank order.
    std::vector<uint64_t> workerRates;
    // The bytes the devices below this process's target moved in the
    // phase's direction (-1: none could be read) and what names those
    // devices on their host, so that processes sharing devices count them
    // once; after: all of them, -1 where any could not be read.
    int64_t nDeviceBytes = -1;
    std::string strDevices;
    // After: each process's bytes and time, in rank order.
    std::vector<RankPhase> ranks;
};

// The other processes a run measures with, as one run: the ranks of an MPI
// job. Every member makes the same calls in the same order; each call
// returns on a member once every member has made it.
class IPhaseGroup
{
public:
    virtual ~IPhaseGroup() = default;
    // The bits of every member, or'ed.
    virtual uint32_t AnyOf(uint32_t nBits) = 0;
    // Where any member failed: the failures' texts, one line each naming
    // its member (rank and host); empty where none did.
    virtual std::string Failures(bool bFailed, const std::string& strText) = 0;
    // Returns once every member has called it: a phase starts together.
    virtual void Barrier() = 0;
    virtual void Combine(PhaseShare& share) = 0;
};
