#pragma once

#include "document/AccessOrder.h"
#include "document/RankHosts.h"
#include "document/WorkerCount.h"
#include "document/BenchTables.h"
#include "document/DataCheck.h"
#include "document/PhaseDetail.h"
#include "document/PhaseLength.h"
#include "platform/base/DocumentBase.h"
#include "platform/storage/SystemContext.h"

#include <cstdint>
#include <functional>
#include <string>

class CArchiveReader;

// How reading the archive form ended; the open reports all but Abandoned.
enum class ArchiveResult
{
    Loaded,
    InvalidFormat,   // ended early or held a value no row or list can take: "Unexpected file format."
    Failed,          // an impossible string length or a read error: "Failed to open document."
    Abandoned,       // the reader has said why itself (the version messages)
};

// Which values of a row are valid.
enum : uint8_t
{
    RATE_WRITEBPS = 1,
    RATE_READBPS = 2,
    RATE_WRITEIOPS = 4,
    RATE_READIOPS = 8,
};

// One row of the results table; label and size are fixed at construction.
struct RateEntry
{
    const char* label = nullptr;
    uint32_t iosize = 0;
    uint64_t readbps = 0;
    uint64_t writebps = 0;
    uint64_t readiops = 0;
    uint64_t writeiops = 0;
    uint8_t flags = 0;
    // What reached the device in each phase (see Rates.h); saved after the
    // four rates, and only when measured.
    int16_t writedevice = -1;
    int16_t readdevice = -1;
    // How each phase went beyond its rate (latency, course, the devices'
    // queue, the worker's CPU); saved after the device shares.
    PhaseDetail writephase{};
    PhaseDetail readphase{};
    // What comparing the read phase's data found; saved after the phases.
    DataCheck readcheck{};
};

// The settings and results of one benchmark, named after the result file's
// elements.
class CBenchDoc : public CDocumentBase
{
public:
    CBenchDoc();

    // Every setting back to its default, maxima 0, rows cleared.
    bool OnNewDocument() override;
    // Opens the XML form, or the archive form of older versions for names
    // ending in "tst" or "bmk"; says why when it cannot.
    bool OnOpenDocument(const char* pszPathName) override;
    // Reads the bytes a save wrote (a copy kept elsewhere) as opening their
    // file would; false when they are not a result file's. No box is shown.
    bool OpenSavedBytes(const std::string& strBytes);
    // Saves the XML form; the old file survives a failed save. A failure
    // shows "Failed to save results." with the reason on the next line.
    bool OnSaveDocument(const char* pszPathName) override;
    // Why the last save failed, as a sentence; empty after one that worked
    // or one refused before writing for its name's extension.
    const std::string& LastSaveFailure() const { return m_strSaveFailure; }

    // Rates and flags of all rows to 0; labels, sizes and maxima stay.
    void ResetRates();
    // The first row whose size is nSize, or null.
    RateEntry* FindRate(uint64_t nSize);
    const RateEntry* FindRate(uint64_t nSize) const;
    // The row index of a size, or -1.
    int FindRateIndex(uint64_t nSize) const;

    // "Verify Data" forces depth 1; turning it off restores the chosen depth.
    void SetVerifyData(bool bVerify);
    // A depth chosen by the user: kept as the choice, in force unless verifying.
    void ChooseQueueDepth(uint16_t nDepth);

    static std::string DefaultDrive();
    // The folder a run tests. drive as it is, except a relative folder (".",
    // "scratch/disk1"), which is taken from the result file's own folder, so
    // that a saved test means the same place wherever it is started from
    // (a document never saved takes it from the current folder). Windows
    // texts ("C:", "\\\\server\\share", archive codes) stay as they are.
    std::string TargetPath() const;
    // The target an archive's drive letter byte stands for: "Q:" for a
    // printable one, upper-cased; otherwise its code, "0x07:", so that no
    // control character reaches a text or a log line.
    static std::string ArchiveDriveText(uint8_t nLetter);
    // Whether the target is a code that ArchiveDriveText made.
    static bool IsArchiveDriveCode(const std::string& strTarget);

    // Called first by OnSaveDocument: the window installs it to copy the texts
    // of its description box (1017) and minutes box (1023) into description
    // and ioruntime, so the document needs nothing of the window. Empty: the
    // fields are saved as they are.
    std::function<void(CBenchDoc&)> m_pfnUpdateFromForm;

    // Reads the archive form of older versions from ar (never written).
    // The reader's path decides the layout: only names ending in "bmk" carry
    // the fields after the first rate list. What was read before a failure
    // stays in the document.
    ArchiveResult Serialize(CArchiveReader& ar);

    std::string drive;
    // An index into the pattern list. A file may hold one the list does not
    // have: it is kept, and saved back, until the user chooses a pattern, and
    // a run that verifies cannot load it.
    int64_t pattern = 0;
    int32_t iosize1 = 0;
    int32_t iosize2 = NUM_TRANSFER_SIZES - 1;
    int32_t runiosize1 = 0;
    int32_t runiosize2 = NUM_TRANSFER_SIZES - 1;
    uint64_t filesize = 268435456;
    std::string description;
    uint64_t maxbps = 0;
    uint64_t maxiops = 0;
    int32_t directio = 1;
    int32_t bypasswritecache = 0;
    int32_t verifydata = 0;
    int32_t continuousio = 0;
    std::string ioruntime;
    uint16_t queuedepth = 4;
    uint16_t chosenqueuedepth = 4;
    RateEntry rates[NUM_TRANSFER_SIZES];
    int32_t drivecount = 0;
    // Seconds each timed phase lasts; a run takes at least the default (see
    // RunPhaseSeconds). Saved after the rates only when it is not the default.
    uint32_t phaseseconds = DEFAULT_PHASE_SECONDS;
    // The order a run's phases walk the test file in, and the seed of a
    // random order. Saved after the phase length, and only when random.
    AccessOrder access = AccessOrder::Sequential;
    uint32_t accessseed = DEFAULT_ACCESS_SEED;
    // Workers measuring at once, each with its own test file. Saved after
    // the access order, and only when more than one.
    uint32_t workers = DEFAULT_WORKERS;
    // Where each process of a run measured across processes ran; none for
    // a run of one. Saved after the workers.
    std::vector<RankHost> hosts;
    // Not saved: whether the file system of the target compresses new files,
    // which explains a low write share. Set by a run, and by the window for
    // a file opened from disk whose target is still there.
    bool m_bTargetCompresses = false;
    // What was tested: captured when a run starts, completed when it ends,
    // saved after the rates and read back; empty for a file without it.
    SystemContext context;
    // 1: the results are what a cancelled run measured before it stopped,
    // not the whole range. Saved after the phase length only when set.
    int32_t partial = 0;

    // A cancelled run's results in the window while the file on disk still
    // holds more of them: saving over it would lose results, so "Save
    // changes?" then offers No first.
    bool FileHoldsMoreResults() const override;

private:
    void SetDefaults();
    std::string m_strSaveFailure;
    // The XML form, or the archive form for the names that may hold it.
    bool ReadDocumentFile(const char* pszPath);
    // What opening a file resets before reading it.
    void ClearForOpen();
};
