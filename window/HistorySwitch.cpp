#include "window/HistorySwitch.h"

#include "history/HistoryPath.h"

#include <atomic>

namespace {
// The worker's end of a run may ask while the window thread changes it.
std::atomic<bool> g_bRecordsHistory{true};
}

bool RecordsHistory()
{
    return g_bRecordsHistory.load(std::memory_order_acquire) && !HistoryOffByEnvironment();
}

void SetRecordsHistory(bool bRecord)
{
    g_bRecordsHistory.store(bRecord, std::memory_order_release);
}
