#pragma once

#include "document/Rates.h"

#include <cstdint>
#include <string>
#include <vector>

// What the results library keeps of a run, as its list, its trends and the
// command line read it. The run itself (settings, context, every rate and
// phase) is kept as the text of its result file, so it reopens exactly.

// What made a run's rates doubtful, gathered from every rate it measured.
enum HistoryMark : uint32_t
{
    HISTORY_MARK_CACHED = 1,        // the page cache served or held bytes of a phase
    HISTORY_MARK_COMPRESSED = 2,    // the file system compressed what was written
    HISTORY_MARK_STALLED = 4,       // nothing completed for a long while
    HISTORY_MARK_AMPLIFIED = 8,     // the device moved much more than was asked
    HISTORY_MARK_CPU_BOUND = 16,    // the worker's CPU, not the disk, set the rate
    HISTORY_MARK_MERGED = 32,       // the kernel merged the requests before the device
    HISTORY_MARK_DATA_ERRORS = 64,  // what was read back differed from what was written
    HISTORY_MARK_PARTIAL = 128,     // a cancelled run: not every size was measured
};

// "cached, stalled": the marks' words in the order above; empty without any.
std::string HistoryMarksText(uint32_t nMarks);

// The start of a drive's key that is a folder, for a run on no known model.
constexpr const char TARGET_KEY_PREFIX[] = "target:";

// One run in the library.
struct HistoryRun
{
    int64_t nId = 0;
    // When it started, ISO 8601 with the offset: "2026-12-13T03:10:42+01:00".
    std::string started;
    // The folder tested, as a full path.
    std::string target;
    // Which drive it was: runs with the same key are one drive's history.
    // The first device's model and serial where the kernel shows a model,
    // else the target (see HistoryDeviceKey).
    std::string deviceKey;
    // The drive for a reader: "Samsung SSD 980 PRO 1TB (S5GXNF0R123456)",
    // the device's name without a model, empty without a device.
    std::string deviceLabel;
    std::string description;
    // How it was measured: "Direct I/O, queue depth 4, 256 MiB file, ...".
    std::string settings;
    // The smallest and the largest transfer size with a rate, in bytes.
    uint32_t nFirstSize = 0;
    uint32_t nLastSize = 0;
    // The highest write and read rate of any size, in bytes per second.
    uint64_t nBestWriteBps = 0;
    uint64_t nBestReadBps = 0;
    uint32_t nMarks = 0;   // HistoryMark
};

// One measured rate of a run, as the library keeps it for trends.
struct HistoryRate
{
    uint32_t nSize = 0;
    BarDirection direction = BAR_WRITE;
    uint64_t nBps = 0;
    uint64_t nIops = 0;
    int16_t nDeviceShare = SHARE_NOT_MEASURED;
    uint32_t nMarks = 0;   // HistoryMark of this rate alone
    uint64_t nLatencyP50Ns = 0;
    uint64_t nLatencyP99Ns = 0;
    uint64_t nLatencyMaxNs = 0;
};

// One point of a trend: a run's rate of one size and direction.
struct TrendPoint
{
    int64_t nRunId = 0;
    std::string started;
    uint64_t nBps = 0;
    uint32_t nMarks = 0;   // HistoryMark of this rate, and partial when the run was cancelled
};

// A drive the library knows, for choosing a trend or a filter.
struct HistoryDevice
{
    std::string deviceKey;
    std::string deviceLabel;   // as HistoryRun's; the target when the key is one
    int64_t nRuns = 0;
};

// What the list shows; empty fields select everything.
struct HistoryFilter
{
    std::string deviceKey;   // exactly this drive
    std::string target;      // exactly this folder
    // Words that must each appear (any case) in the target, the drive, the
    // description or the settings.
    std::string search;
    // The newest this many; 0: all.
    uint32_t nLimit = 0;
};
