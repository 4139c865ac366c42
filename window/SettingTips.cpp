/*
 * Keeps the tooltip texts of the settings form in one compile-time table. Each entry pairs a
 * control id with its label's id, 0 where the control has no separate label, and a fixed text.
 * SettingTips hands out the whole table as a read-only span, in the order the entries are written,
 * so nothing is built or allocated at run time.
 */
#include "window/SettingTips.h"

#include "window/ControlIds.h"

namespace {

// Each text says what the engine does with the setting, in one or two sentences.
constexpr SettingTip TIPS[] = {
    {IDC_DRIVE_LABEL, 0,
     "The file system to test: the run creates its test file, benchtst.$$$, at the top of the chosen mount or folder "
     "and removes it afterwards. The rates are those of that file system and the devices below it."},
    {IDC_BROWSE, 0, "Chooses any folder you can write to as the target; the test file is created in it."},
    {IDC_IOSIZE1, IDC_IOSIZE_LABEL,
     "The smallest transfer size: every read and write request of the first phases has this size. Each size from "
     "this one to the last is measured in turn."},
    {IDC_IOSIZE2, IDC_TO_LABEL,
     "The largest transfer size measured. Each size of the range gets a write phase, then a read phase, of at least "
     "four seconds each."},
    {IDC_FILESIZE, IDC_FILESIZE_LABEL,
     "The size of the test file, written in full before the first phase; each phase goes through it from the start "
     "again and again. Without Direct I/O, a file that fits in free memory is read back from the page cache."},
    {IDC_PATTERN, IDC_PATTERN_LABEL,
     "The data Verify Data writes and expects back: a repeated 32-bit word, words counting up or down, or a fixed "
     "pseudo-random sequence. Without it the run writes zeros; compressible data inflates the rates on a file "
     "system that compresses."},
    {IDC_CONTINUOUS, 0,
     "With Verify Data: repeats the whole range of sizes until the minutes given have passed, or until a data error "
     "is found. The pass under way when the time is up runs to its end."},
    {IDC_RUNTIME, IDC_MINUTES_LABEL,
     "How many minutes a continuous run goes on; the pass under way when they have passed runs to its end."},
    {IDC_ACCESS, IDC_ACCESS_LABEL,
     "Sequential goes through the test file from its start to its end. Random requests every block of the transfer "
     "size once a pass at offsets in a shuffled order, as a database or many small files do; the same seed repeats "
     "the order."},
    {IDC_PHASE, IDC_PHASE_LABEL,
     "How long each size's write phase and read phase last. Longer phases show whether the device holds its rate, "
     "for example when its write cache runs full."},
    {IDC_DIRECTIO, 0,
     "Reads and writes bypass the page cache (O_DIRECT), so the rates are the device's, not memory's."},
    {IDC_WRITECACHE, 0,
     "Opens the test file with O_DSYNC: each write returns only once its data is on stable storage, the kernel "
     "flushing the device's write cache or writing with FUA. Write rates then show what the device commits, not "
     "what its cache takes in."},
    {IDC_VERIFY, 0,
     "Writes the chosen test pattern and compares every word read back with it, listing each difference as a data "
     "error. Verification runs at queue depth 1."},
    {IDC_QUEUEDEPTH, IDC_QUEUEDEPTH_LABEL,
     "How many requests the run keeps going: at 1 each read or write waits for the one before; at N, up to N - 1 "
     "are in flight at once, through io_uring (or threads where it is unavailable). Deeper queues show what the "
     "device does with requests in parallel."},
    {IDC_WORKERS, IDC_WORKERS_LABEL,
     "Each worker has its own test file (benchtst.$$$, benchtst2.$$$, ...), its own queue at the chosen depth and "
     "its own buffers, and all of them start each phase together. The rate shown is all workers together: every "
     "byte they moved over the time from the first one's start to the last one's end."},
    {IDC_DESCRIPTION, 0, "Your notes on this run, saved with the results; they do not change the measurement."},
    {IDC_UNITS, 0,
     "How the chart and the table show the rates: decimal bytes (MB/s, 1,000,000 bytes a second), binary bytes "
     "(MiB/s, 1,048,576 bytes a second), requests a second (IO/s) or each phase's p99 latency. Only the display "
     "changes."},
    {IDC_START, 0,
     "Creates and fills the test file, then measures each size of the range: a write phase, then a read phase, of "
     "at least four seconds each. During a run the button cancels it, as Escape does."},
};

}

// The span views an array in static storage, so it stays valid for the whole program and a caller
// may keep it instead of copying the entries.
std::span<const SettingTip> SettingTips()
{
    // The array converts to a span of its full extent, so adding or removing an entry changes the
    // span's size with no other edit.
    return TIPS;
}
