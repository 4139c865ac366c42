#pragma once

#include <cstdint>
#include <time.h>

// The clock of the requests' times: CLOCK_MONOTONIC in nanoseconds.
inline int64_t IoClockNs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

// One request to a file, from its issue to its completion. Its owner keeps a
// fixed set of them (none is allocated per request), fills the first part,
// and hands it to a queue, which fills the second part. The queue keeps no
// pointer into a request once it has handed it back, whatever became of it.
struct IoRequest
{
    // Set by the owner before Submit.
    uint8_t* pBuffer = nullptr;   // where the bytes go or come from
    uint64_t nOffset = 0;         // in the file
    uint32_t nBytes = 0;
    bool bWrite = false;
    // The owner's own: the least the request must transfer (a read may end
    // short at the end of the file), how many bytes of a read are compared
    // (0: none), and the region of the buffers it holds.
    uint32_t nBytesDue = 0;
    uint32_t nCompareBytes = 0;
    uint32_t nRegion = 0;

    // Set by the queue. Results follow liburing's convention: bytes
    // transferred, or -errno.
    int64_t nResult = 0;
    uint32_t nDone = 0;      // transferred by the parts completed so far
    uint32_t nRetries = 0;   // parts in a row that moved nothing (EAGAIN, EINTR)
    // IoClockNs: handed to the kernel, completed; 0 when the queue does not
    // time its requests.
    int64_t nIssueNs = 0;
    int64_t nCompleteNs = 0;
};
