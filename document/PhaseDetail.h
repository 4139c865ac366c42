#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>
#include <vector>

// What a phase showed beyond its rate: how long its requests took, its
// course over time, and what the device and the worker did meanwhile. Kept
// with the rate it belongs to.

// A phase's request latencies, from issue to completion, in nanoseconds.
struct LatencySummary
{
    uint64_t nCount = 0;   // requests timed; 0: latency was not measured
    uint64_t nMeanNs = 0;
    uint64_t nP50Ns = 0;
    uint64_t nP90Ns = 0;
    uint64_t nP99Ns = 0;
    uint64_t nP999Ns = 0;
    uint64_t nP9999Ns = 0;
    uint64_t nMaxNs = 0;

    bool IsMeasured() const { return nCount != 0; }
    bool operator==(const LatencySummary&) const = default;
};

// One interval of a phase's course: what completed in it, and the latency
// of those of its requests that were timed.
struct PhaseInterval
{
    uint64_t nBytes = 0;
    uint32_t nCount = 0;
    uint32_t nTimed = 0;
    uint64_t nLatencySumNs = 0;
    uint64_t nLatencyMaxNs = 0;

    bool operator==(const PhaseInterval&) const = default;
};

// The hottest drive below the target with a sensor, in millidegrees
// Celsius, some time into the phase.
constexpr int32_t NO_TEMPERATURE = INT32_MIN;
struct TemperatureSample
{
    uint32_t nAtMs = 0;   // since the phase's start
    int32_t nMilliC = 0;

    bool operator==(const TemperatureSample&) const = default;
};

struct RankPhase
{
    uint64_t nBytes = 0;
    uint64_t nElapsedMs = 0;

    bool operator==(const RankPhase&) const = default;
};

struct PhaseDetail
{
    LatencySummary latency;
    // The phase's course: what completed in each interval of nIntervalMs
    // (none where requests were not timed).
    uint32_t nIntervalMs = 0;
    std::vector<PhaseInterval> intervals;
    // The longest time in the phase in which no request completed; -1: not
    // measured.
    int64_t nLongestGapNs = -1;
    // The worker's CPU time over the phase's time, in whole percent; -1: not
    // measured.
    int32_t nCpuPercent = -1;
    // The devices' view of the phase: requests in their queues on average
    // (weighted time in queue over the phase's time), in hundredths, and
    // the average size of the requests they completed in its direction
    // (after the block layer's merges). -1 and 0 where no device could be
    // read.
    int32_t nDeviceInFlightHundredths = -1;
    uint64_t nDeviceRequestBytes = 0;
    // The drives' temperature at the phase's start and end, and once a
    // second between; NO_TEMPERATURE and none where no drive below the
    // target has a sensor (a virtual disk, a share).
    int32_t nTempStartMilliC = NO_TEMPERATURE;
    int32_t nTempEndMilliC = NO_TEMPERATURE;
    std::vector<TemperatureSample> temperatures;
    // With several workers, each one's rate in bytes per second, from the
    // phase's common start to its own end; none with one worker.
    std::vector<uint64_t> workerRates;
    // With several processes (the ranks of an MPI job), what each moved and
    // its time from the common barrier to its last end, in rank order; the
    // phase's rate is all their bytes over the longest time. None otherwise.
    std::vector<RankPhase> ranks;

    bool HasTemperature() const { return nTempStartMilliC != NO_TEMPERATURE && nTempEndMilliC != NO_TEMPERATURE; }
    bool operator==(const PhaseDetail&) const = default;
};

// The slowest and the fastest worker's rate; zeros with one worker.
struct RateSpread
{
    uint64_t nMin = 0;
    uint64_t nMax = 0;
};
inline RateSpread WorkerRateSpread(const PhaseDetail& detail)
{
    RateSpread spread;
    for (size_t i = 0; i < detail.workerRates.size(); ++i) {
        const uint64_t nRate = detail.workerRates[i];
        spread.nMin = i == 0 || nRate < spread.nMin ? nRate : spread.nMin;
        spread.nMax = nRate > spread.nMax ? nRate : spread.nMax;
    }
    return spread;
}
