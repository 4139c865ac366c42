#pragma once

#include "document/Rates.h"

#include <cstdint>
#include <string>

class CBenchDoc;

// What the share of a phase's bytes that reached the device says about its
// rate. One place decides it, so the window's marks, the run log and the
// printed table always agree.

// Measured on loop-mounted ext4 and btrfs (1 MiB requests, 64 MiB file):
// direct phases move 100 % each way, buffered phases that the page cache
// absorbs 0 %, so the bounds below leave a wide margin either way. A
// compressing btrfs stores zeros and fixed words in 3 % and counting words
// in 37-67 %, while uncompressed direct writes never fell below 100 %:
// where compression is known, a write share below 90 % is its doing. Above
// the upper bound the device moved far more than was asked: copy-on-write,
// parity, mirrored devices, or other programs using the same device.
constexpr int16_t LOW_DEVICE_SHARE = 50;         // below: most bytes never reached the device
constexpr int16_t COMPRESSED_WRITE_SHARE = 90;   // below, on a compressing target: shrunk by it
constexpr int16_t HIGH_DEVICE_SHARE = 150;       // above: the device moved much more than asked

enum class DeviceEvidence
{
    NotMeasured,      // no block device below the target: nothing to say
    OnDevice,         // the rate is the device's
    FromCache,        // reads served by the page cache
    NotOnDeviceYet,   // buffered writes still in memory when the phase ended
    Compressed,       // the file system compressed what was written
    DirectIgnored,    // Direct I/O asked for, the file system cached anyway
    Amplified,        // the device moved much more than was asked
};

// What the evidence depends on besides the share.
struct EvidenceContext
{
    bool bDirect = false;                // the run asked for Direct I/O
    bool bWriteThrough = false;          // each write on the device before it completes
    bool bCompressingTarget = false;     // the target's file system compresses new files
    bool bCompressiblePattern = false;   // what is written compresses well
    uint16_t nQueueDepth = 1;            // the depth the run asked for
};

EvidenceContext EvidenceContextOf(const CBenchDoc& doc);

// Whether the run writes data a compressing file system shrinks: zeros when
// not verifying, and every pattern but the random one.
bool WritesCompressibleData(const CBenchDoc& doc);

DeviceEvidence EvidenceOf(int64_t nShare, BarDirection direction, const EvidenceContext& context);
DeviceEvidence EvidenceOf(const RateEntry& row, BarDirection direction, const EvidenceContext& context);

// Whether the rate is shown as doubtful.
constexpr bool IsMarked(DeviceEvidence evidence)
{
    return evidence != DeviceEvidence::NotMeasured && evidence != DeviceEvidence::OnDevice;
}

// A few words for the kind: "served from cache".
const char* EvidenceWords(DeviceEvidence evidence);

// The tooltip of a rate: its share and what it means, for example
// "Write: 12 % of the requested bytes reached the device during the phase:
// not on the device yet (buffered writes still in memory)."
std::string EvidenceToolTip(int64_t nShare, BarDirection direction, DeviceEvidence evidence);

// The one sentence a run with marked rows ends with: what happened and what
// to do, data errors first (DataCheck.h), then the device share's and then
// the phases' (PhaseEvidence.h); empty when no measured row is marked.
std::string EvidenceSentence(const CBenchDoc& doc);
// The same without the data errors: what the device share and the phases
// say about the speed alone.
std::string SpeedEvidenceSentence(const CBenchDoc& doc);

// Said before a run whose compressible data goes to a file system that
// compresses it (strWhat says how, e.g. "btrfs compress-force=zstd:3").
std::string CompressionWarning(const std::string& strWhat);

// Whether any row holds a measured share.
bool HasDeviceShares(const CBenchDoc& doc);

// A share for a table column: "100 %", or "-" when not measured.
std::string ShareText(int64_t nShare);
