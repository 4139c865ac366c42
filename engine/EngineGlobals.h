#pragma once

#include <atomic>
#include <cstdint>

constexpr uint32_t MAX_BUFFER_SIZE = 64u * 1024 * 1024;
// Each buffer may grow to this so that requests in flight at once do not
// share memory; beyond it they share regions in turn.
constexpr uint32_t MAX_REGIONS_BUFFER_SIZE = 256u * 1024 * 1024;
// Region starts stay aligned for direct I/O on any sector size in use.
constexpr uint32_t REGION_ALIGNMENT = 4096;
constexpr int MAX_DATA_ERRORS = 5000;

// One data-integrity error: where it was found, what was written, what came back.
struct DataErrorRecord
{
    uint32_t dwTransferSize;   // bytes of the transfer in which it was found
    uint32_t dwBufferIndex;    // 32-bit word within the transfer
    uint32_t dwExpected;       // word of the write buffer
    uint32_t dwActual;         // word read back
};

// The one stop flag of the process. The window sets it; the worker polls it
// after every request. Everything else of a run is in its CRunContext.
extern std::atomic<bool> g_bStopTest;
