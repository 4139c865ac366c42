#pragma once

#include "document/Evidence.h"
#include "document/PhaseDetail.h"

#include <cstdint>
#include <string>

class CBenchDoc;
struct RateEntry;

// What a phase's detail says about its rate, beside what the device share
// says: read outside the request path, shown as a mark with a tooltip and
// one sentence below the results, never instead of the number.

enum PhaseMark : uint32_t
{
    PHASE_STALLED = 1,         // nothing completed for a long while: the program or the system was paused
    PHASE_CPU_BOUND = 2,       // the worker was busy nearly all the phase
    PHASE_MERGED = 4,          // the device got requests far larger than the transfer size
};

// A stall: no completion for at least a second, and for more than ten times
// the time in which 99 % of the phase's requests completed, so a device
// that is slow throughout is not taken for a paused program.
constexpr int64_t STALL_MIN_NS = 1'000'000'000;
constexpr uint64_t STALL_LATENCY_FACTOR = 10;
// The worker's CPU time over the phase's time, in percent, from which the
// CPU and not the disk set the rate.
constexpr int32_t CPU_BOUND_PERCENT = 90;
// Direct requests reached this disk's device as themselves: 4.0 KiB for
// 4 KiB, 1024 KiB for 1 MiB. Before each request was handed to the kernel as
// it was issued, the kernel merged 4 KiB requests into 12 to 120 KiB ones:
// more than twice the transfer size is a merge.
constexpr uint64_t MERGED_REQUEST_FACTOR = 2;
// How many requests the device had in flight is kept, but marks nothing: a
// virtio disk held 67-95 % of ours at depths 2 to 32, yet a loop device on
// ext4 held under 40 % of them in a normal direct run, its requests taking
// less time than the way to it. A queue that never reached the device
// (merged submissions, a file system that serializes writes) looks the
// same, so the number is shown, not judged; merges are marked by size.

// The marks of a phase of nTransferSize bytes. The device's request size
// counts only for direct phases (buffered ones reach the device as the page
// cache writes them back). The CPU counts only
// where the phase's bytes reached a device (bOnDevice): a phase the page
// cache served is marked for that already, and without a device below the
// target (tmpfs, a share) there is no disk to have limited it instead.
uint32_t PhaseMarksOf(const PhaseDetail& detail, uint32_t nTransferSize, const EvidenceContext& context,
                      bool bOnDevice);
uint32_t PhaseMarksOf(const RateEntry& row, BarDirection direction, const EvidenceContext& context);

// One line per mark for the rate's tooltip, for example "The kernel merged
// these 4 KiB requests into requests of 48 KiB on average before the
// device." Empty without marks.
std::string PhaseMarksToolTip(const PhaseDetail& detail, uint32_t nMarks, uint32_t nTransferSize);

// The sentence for the first mark of the document's measured rows, in the
// order of PhaseMark; empty when no phase is marked.
std::string PhaseEvidenceSentence(const CBenchDoc& doc);

// Whether a rate is shown as doubtful, by its device share or its phase.
bool IsRateMarked(const RateEntry& row, BarDirection direction, const EvidenceContext& context);
// The rate's whole tooltip: what the device share says, then a line per
// phase mark.
std::string RateToolTip(const RateEntry& row, BarDirection direction, const EvidenceContext& context);
