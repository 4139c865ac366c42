// The worker against a file system that fails on purpose
// (tests/faultfs/faultfs.py, mounted by CFaultFs), unattended, for each
// queue depth, Direct I/O and Verify Data: what the run logs and in what
// order, which rows of the document hold rates afterwards, that the run
// ends, and that no test file is left. The fake clock makes each phase a
// few passes over a small file, so a case takes milliseconds.
#include "BenchRunSupport.h"

#include "engine/BenchmarkThread.h"
#include "engine/RunContext.h"
#include "engine/TestFile.h"
#include "report/RunLog.h"
#include "tests/support/FaultFs.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace benchtest;

namespace {

// Generous: a case takes well under a second; this only turns a hang into a
// failure.
constexpr auto RUN_TIMEOUT = std::chrono::seconds(60);

constexpr int32_t ROW_4K = 3;   // 4 KiB
constexpr int32_t ROW_8K = 4;   // 8 KiB

constexpr uint16_t WRITE_RATES = RATE_WRITEBPS | RATE_WRITEIOPS;
constexpr uint16_t ALL_RATES = RATE_WRITEBPS | RATE_WRITEIOPS | RATE_READBPS | RATE_READIOPS;

using Switches = std::vector<std::pair<std::string, std::string>>;

// One run's settings and faults. The early switches are set before it
// starts; the late ones once the first size has its read rate, so that size
// is measured in full first.
struct FaultCase
{
    std::string name;
    unsigned nDepth = 1;
    bool bDirect = false;
    bool bVerify = false;
    int32_t nLastRow = ROW_4K;
    Switches early;
    Switches late;
};

// What a run on the fault file system left.
struct FaultOutcome
{
    bool bEnded = false;
    uint32_t nResult = 99;
    std::vector<std::string> notices;   // log lines and commands, in order
    std::string log;                    // the run log's entries, without their time lines
    std::array<uint16_t, NUM_TRANSFER_SIZES> flags{};
    bool bModified = false;
    std::vector<FaultFsRequest> requests;   // served to the test file during the run
    std::vector<std::string> leftOver;      // names left in the target
    DataCheck check4k;                      // what the document keeps of the 4 KiB reads
    std::vector<DataErrorRecord> records;   // the run's error list, and where each word lay
    std::vector<uint64_t> offsets;
    uint64_t nCounted = 0;
};

std::string Describe(const FaultCase& c)
{
    return c.name + ", depth " + std::to_string(c.nDepth) + (c.bDirect ? ", direct" : "") +
           (c.bVerify ? ", verified" : "");
}

// The run log as the unattended program writes it for t.bmk, entry by
// entry, without the time line above each.
std::string LogOf(const CRecordingWindow& window, const std::string& strDrive)
{
    std::string log;
    for (const ShownMessage& msg : window.OfKind(SHOWN_LOG))
        log += msg.hasText
                   ? FormatLogMessage("t.bmk", msg.text.c_str())
                   : FormatLogErrorList("t.bmk", strDrive, msg.errors.data(), static_cast<int>(msg.errors.size()));
    return log;
}

bool Served(const FaultOutcome& out, const std::string& op, const std::string& result)
{
    for (const FaultFsRequest& request : out.requests)
        if (request.op == op && request.result == result)
            return true;
    return false;
}

// A read the file system answered with fewer bytes than asked, but some.
bool ServedInPart(const FaultOutcome& out)
{
    for (const FaultFsRequest& request : out.requests)
        if (request.op == "read" && request.result != "0" && request.result[0] != '-' &&
            std::stoull(request.result) < request.size)
            return true;
    return false;
}

// Every case of a test shares one mount (and, when the tests run in one
// process, every test does): the switches are cleared before each case and
// only the requests served after its start are its own.
class FaultMatrix : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        std::string why;
        if (CFaultFs::Available(why))
            s_pFs = std::make_unique<CFaultFs>();
    }
    static void TearDownTestSuite() { s_pFs.reset(); }

    void SetUp() override
    {
        SKIP_WITHOUT_FAULTFS();
        ASSERT_TRUE(s_pFs && s_pFs->Mounted()) << (s_pFs ? s_pFs->Error() : "");
    }

    static FaultOutcome Run(const FaultCase& c);

    static std::unique_ptr<CFaultFs> s_pFs;
};

std::unique_ptr<CFaultFs> FaultMatrix::s_pFs;

// The worker on its own thread, waited for no longer than RUN_TIMEOUT; a run
// that hangs is freed (faults off, Stop pressed) before it is waited for.
bool RunBounded(CFaultFs& fs, const BenchRun& inputs, uint32_t& nResult)
{
    std::future<uint32_t> worker = std::async(std::launch::async, [inputs] { return BenchmarkThread(inputs); });
    const bool bEnded = worker.wait_for(RUN_TIMEOUT) == std::future_status::ready;
    if (!bEnded) {
        fs.Clear();
        g_bStopTest = true;
    }
    nResult = worker.get();
    return bEnded;
}

void SetUpDocument(CBenchDoc& doc, const FaultCase& c, const std::string& strDrive)
{
    SmallTest(doc, ROW_4K, c.nLastRow);
    doc.drive = strDrive;
    doc.queuedepth = static_cast<int32_t>(c.nDepth);
    doc.chosenqueuedepth = static_cast<int32_t>(c.nDepth);
    doc.directio = c.bDirect ? 1 : 0;
    doc.verifydata = c.bVerify ? 1 : 0;
}

FaultOutcome FaultMatrix::Run(const FaultCase& c)
{
    CFaultFs& fs = *s_pFs;
    fs.Clear();
    const size_t nRequestsBefore = fs.Requests().size();
    for (const auto& [key, value] : c.early)
        fs.Set(key, value);
    fs.Set("match", "benchtst");   // the faults only ever meet the test file

    CRunScope scope;
    scope.options.bUnattended = 1;
    CBenchDoc doc;
    SetUpDocument(doc, c, fs.MountDir().string());
    CTestFile file;
    file.SetDeviceCounterSource([](DeviceCounters&) { return false; });
    file.Reset();
    CRunContext context;
    context.strTestFile = (fs.MountDir() / "benchtst.$$$").string();
    context.settings = RunSettingsOf(doc, "30");
    CRecordingWindow window;
    window.Begin(doc, RateUnitAt(0), "30");
    bool bLateSet = false;
    window.SetOnPost([&](const ShownMessage& msg) {
        if (!bLateSet && msg.kind == SHOWN_DRAWBAR && msg.direction == BAR_READ && msg.slot == 0) {
            bLateSet = true;
            for (const auto& [key, value] : c.late)
                fs.Set(key, value);
        }
    });
    CFakeClock clock(1000);

    FaultOutcome out;
    out.bEnded = RunBounded(fs, {&context, &file, &window, &clock}, out.nResult);
    file.Close();
    fs.Clear();
    out.notices = window.Notices();
    out.log = LogOf(window, doc.drive);
    for (size_t i = 0; i < out.flags.size(); ++i)
        out.flags[i] = doc.rates[i].flags;
    out.bModified = doc.IsModified();
    out.check4k = doc.rates[ROW_4K].readcheck;
    out.records = context.DataErrors();
    out.offsets = context.DataErrorOffsets();
    out.nCounted = context.DataErrorsCounted();
    const std::vector<FaultFsRequest> requests = fs.Requests();
    out.requests.assign(requests.begin() + static_cast<std::ptrdiff_t>(std::min(nRequestsBefore, requests.size())),
                        requests.end());
    for (const auto& entry : std::filesystem::directory_iterator(fs.MountDir()))
        out.leftOver.push_back(entry.path().filename().string());
    return out;
}

// The end of every run: within the bound, with no test file left behind.
#define EXPECT_RUN_ENDED_CLEAN(out)                                                                                    \
    do {                                                                                                               \
        EXPECT_TRUE((out).bEnded) << "the run did not end within " << RUN_TIMEOUT.count() << " s";                     \
        EXPECT_TRUE((out).leftOver.empty()) << (out).leftOver.front();                                                 \
    } while (0)

// Rows of the document and their rate flags.
using Rows = std::vector<std::pair<int32_t, uint16_t>>;

// The rows of the document that hold rates: what the program then saves.
Rows RowsWithRates(const FaultOutcome& out)
{
    Rows rows;
    for (size_t i = 0; i < out.flags.size(); ++i)
        if (out.flags[i] != 0)
            rows.emplace_back(static_cast<int32_t>(i), out.flags[i]);
    return rows;
}

const std::string EIO_ON_WRITE = "Error(s) on write file, code 5 (0x00000005).";
const std::string EIO_ON_READ = "Error(s) on read file, code 5 (0x00000005).";
const std::string NO_SPACE = " The target is full: no space is left on it.";

// The case at depth 1 (synchronous) and 4 (the ring), buffered and direct,
// verified and not.
std::vector<FaultCase> Matrix(const FaultCase& base)
{
    std::vector<FaultCase> cases;
    for (const unsigned nDepth : {1u, 4u})
        for (const bool bDirect : {false, true})
            for (const bool bVerify : {false, true}) {
                FaultCase c = base;
                c.nDepth = nDepth;
                c.bDirect = bDirect;
                c.bVerify = bVerify;
                cases.push_back(c);
            }
    return cases;
}

// What an I/O error leaves: the error text logged, no verdict after it, the
// rates measured before it kept and the program told to save and exit.
void ExpectEndedOnError(const FaultOutcome& out, const std::string& strLine, const Rows& rows)
{
    EXPECT_RUN_ENDED_CLEAN(out);
    EXPECT_EQ(out.nResult, 0u);
    EXPECT_EQ(out.notices, (std::vector<std::string>{"log:" + strLine, "command:save", "command:exit"}));
    EXPECT_EQ(out.log, FormatLogMessage("t.bmk", strLine.c_str()));
    EXPECT_EQ(RowsWithRates(out), rows);
    EXPECT_TRUE(out.bModified);
}

}

// An I/O error in a phase ends the run: the log has the program's error text
// with the code, the rates measured before it are saved, the phase that
// failed and the sizes after it save nothing. The write faults come once the
// first size is measured in full, the read fault is there from the start and
// meets the first read phase.
TEST_F(FaultMatrix, IoErrorIsLoggedAndEarlierResultsSaved)
{
    struct Case
    {
        FaultCase fault;
        const char* op;       // the operation that fails
        const char* served;   // the failure the file system reports serving
        std::string line;
        Rows rows;
    };
    const Case bases[] = {
        {{"EIO on write", 1, false, false, ROW_8K, {}, {{"write_error", "EIO"}}},
         "write",
         "-EIO",
         EIO_ON_WRITE,
         {{ROW_4K, ALL_RATES}}},
        {{"ENOSPC on write", 1, false, false, ROW_8K, {}, {{"write_error", "ENOSPC"}}},
         "write",
         "-ENOSPC",
         "Error(s) on write file, code 28 (0x0000001c)." + NO_SPACE,
         {{ROW_4K, ALL_RATES}}},
        {{"EIO on read", 1, false, false, ROW_8K, {{"read_error", "EIO"}}, {}},
         "read",
         "-EIO",
         EIO_ON_READ,
         {{ROW_4K, WRITE_RATES}}},
    };
    for (const Case& base : bases)
        for (const FaultCase& c : Matrix(base.fault)) {
            SCOPED_TRACE(Describe(c));
            const FaultOutcome out = Run(c);
            ExpectEndedOnError(out, base.line, base.rows);
            EXPECT_TRUE(Served(out, base.op, base.served)) << "the fault was never served";
        }
}

// Faults that could be asked again for ever: EAGAIN every time, and writes
// that move nothing. Each request fails after a bounded number of tries
// without progress, and the phase ends with the error text.
TEST_F(FaultMatrix, EndlessRetriesEndWithTheErrorText)
{
    struct Case
    {
        FaultCase fault;
        const char* op;
        const char* served;
        const char* lineStart;
        Rows rows;
    };
    const Case bases[] = {
        {{"EAGAIN on write", 1, false, false, ROW_8K, {}, {{"write_error", "EAGAIN"}}},
         "write",
         "-EAGAIN",
         "Error(s) on write file, code ",
         {{ROW_4K, ALL_RATES}}},
        {{"zero-length writes", 1, false, false, ROW_8K, {}, {{"write_zero", "1"}}},
         "write",
         "0",
         "Error(s) on write file, code ",
         {{ROW_4K, ALL_RATES}}},
        {{"EAGAIN on read", 1, false, false, ROW_8K, {{"read_error", "EAGAIN"}}, {}},
         "read",
         "-EAGAIN",
         "Error(s) on read file, code ",
         {{ROW_4K, WRITE_RATES}}},
    };
    for (const Case& base : bases)
        for (const FaultCase& c : Matrix(base.fault)) {
            SCOPED_TRACE(Describe(c));
            const FaultOutcome out = Run(c);
            ASSERT_FALSE(out.notices.empty());
            const std::string line = out.notices.front().substr(4);
            EXPECT_EQ(line.rfind(base.lineStart, 0), 0u) << line;
            ExpectEndedOnError(out, line, base.rows);
            EXPECT_TRUE(Served(out, base.op, base.served)) << "the fault was never served";
        }
}

namespace {

// The document keeps every differing word of the read phase with the place
// of the first, and each record lies where the file system turned a byte:
// the first byte of a read it served, so a word at a page boundary whose
// index within its transfer is the one the record names.
void ExpectErrorsKeptWithTheirPlaces(const FaultOutcome& out)
{
    ASSERT_FALSE(out.records.empty());
    ASSERT_EQ(out.offsets.size(), out.records.size());
    EXPECT_EQ(out.check4k.nErrors, static_cast<int64_t>(out.nCounted));
    EXPECT_GE(out.nCounted, out.records.size());
    EXPECT_EQ(out.check4k.nFirstOffset, out.offsets.front());
    for (size_t i = 0; i < out.records.size(); ++i) {
        SCOPED_TRACE("record " + std::to_string(i));
        EXPECT_EQ(out.offsets[i] % 4096, 0u);
        EXPECT_EQ(out.records[i].dwBufferIndex, (out.offsets[i] % out.records[i].dwTransferSize) / 4);
    }
}

}

// A byte turned in every 50th read, with Verify Data on, at every depth
// and with and without direct I/O: the run completes, the log lists the
// mismatches under its header with the transfer size, and the results are
// saved; it is not called a success.
TEST_F(FaultMatrix, CorruptedReadsAreLoggedAsDataErrors)
{
    const FaultCase base{"every 50th read corrupted", 1, false, true, ROW_4K, {{"corrupt_every", "50"}}, {}};
    for (const FaultCase& c : Matrix(base)) {
        if (!c.bVerify)
            continue;   // nothing compares what unverified reads bring
        SCOPED_TRACE(Describe(c));
        const FaultOutcome out = Run(c);
        EXPECT_RUN_ENDED_CLEAN(out);
        EXPECT_EQ(out.nResult, 0u);
        EXPECT_EQ(out.notices, (std::vector<std::string>{"log:<error list>", "command:save", "command:exit"}));
        const std::string opening = "Running t.bmk....\r\nTarnwick logged ";
        ASSERT_EQ(out.log.rfind(opening, 0), 0u) << out.log;
        EXPECT_GT(std::atoi(out.log.c_str() + opening.size()), 0) << out.log;
        EXPECT_NE(out.log.find(" errors for drive (" + s_pFs->MountDir().string() +
                               ")\r\n\r\n"
                               "Transfer Size:\tBuffer Index:\tExpected Value:\tActual Value:\r\n4 KB"),
                  std::string::npos)
            << out.log;
        EXPECT_EQ(RowsWithRates(out), (Rows{{ROW_4K, ALL_RATES}}));
        EXPECT_TRUE(out.bModified);
        ExpectErrorsKeptWithTheirPlaces(out);
    }
}

// Faults before anything is measured: a file system that refuses O_DIRECT
// opens (with Direct I/O on), and a full disk while the test file is filled.
// The log has the program's text, nothing is saved (the program is told
// only to exit), and the worker says the run never started.
TEST_F(FaultMatrix, FaultsBeforeMeasuringAreLoggedAndNothingSaved)
{
    struct Case
    {
        FaultCase fault;
        const char* op;
        const char* served;
        std::string line;
    };
    const Case bases[] = {
        {{"O_DIRECT refused", 1, true, false, ROW_4K, {{"refuse_direct", "1"}}, {}},
         "create",
         "-EINVAL",
         "Cannot open file benchtst.$$$."},
        {{"full disk in the fill", 1, false, false, ROW_4K, {{"write_error", "ENOSPC"}}, {}},
         "write",
         "-ENOSPC",
         "Unable to write file." + NO_SPACE},
    };
    for (const Case& base : bases)
        for (FaultCase c : Matrix(base.fault)) {
            if (base.fault.bDirect && !c.bDirect)
                continue;   // only Direct I/O opens are refused
            SCOPED_TRACE(Describe(c));
            const FaultOutcome out = Run(c);
            EXPECT_RUN_ENDED_CLEAN(out);
            EXPECT_EQ(out.nResult, 1u);
            EXPECT_EQ(out.notices, (std::vector<std::string>{"log:" + base.line, "command:exit"}));
            EXPECT_EQ(out.log, FormatLogMessage("t.bmk", base.line.c_str()));
            EXPECT_EQ(RowsWithRates(out), Rows{});
            EXPECT_FALSE(out.bModified);
            EXPECT_TRUE(Served(out, base.op, base.served)) << "the fault was never served";
        }
}

// Reads that deliver nothing inside the filled file fail: at either depth,
// Direct I/O or not, verified or not, the phase ends with the read error
// text and its rates are not saved, the write rates measured before it are,
// and no data error is reported.
TEST_F(FaultMatrix, EmptyReadsAreReadErrors)
{
    for (const FaultCase& c : Matrix({"empty reads", 1, false, false, ROW_8K, {{"read_zero", "1"}}, {}})) {
        SCOPED_TRACE(Describe(c));
        const FaultOutcome out = Run(c);
        ExpectEndedOnError(out, EIO_ON_READ, {{ROW_4K, WRITE_RATES}});
        EXPECT_TRUE(Served(out, "read", "0")) << "no read was served empty";
    }
}

// A file system that serves half of every read (rounded up) still serves all
// of it when asked for the rest, which the run does: at either depth, Direct
// I/O or not, verified or not, the run completes with every size measured,
// and the verified one finds no data errors.
TEST_F(FaultMatrix, ReadsServedInHalvesAreContinuedAndTheRunCompletes)
{
    for (const FaultCase& c : Matrix({"reads in halves", 1, false, false, ROW_8K, {{"read_short", "1"}}, {}})) {
        SCOPED_TRACE(Describe(c));
        const FaultOutcome out = Run(c);
        EXPECT_RUN_ENDED_CLEAN(out);
        EXPECT_EQ(out.nResult, 0u);
        const std::string line = "Testing completed sucessfully.";
        EXPECT_EQ(out.notices, (std::vector<std::string>{"log:" + line, "command:save", "command:exit"}));
        EXPECT_EQ(out.log, FormatLogMessage("t.bmk", line.c_str()));
        EXPECT_EQ(RowsWithRates(out), (Rows{{ROW_4K, ALL_RATES}, {ROW_8K, ALL_RATES}}));
        EXPECT_TRUE(ServedInPart(out)) << "no read was served in part";
    }
}
