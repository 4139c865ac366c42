// tarnwick -f test.bmk -x against a file system that fails on purpose
// (tests/faultfs/faultfs.py, mounted by CFaultFs): what the run log says,
// what is saved, and that the run ends.
#include "ProgramRunner.h"

#include "tests/support/FaultFs.h"

#include <gtest/gtest.h>

#include <future>
#include <string>
#include <utility>
#include <vector>

using namespace e2e;

namespace {

// Generous: a run of these small tests takes seconds; this only turns a hang
// into a failure.
constexpr int RUN_TIMEOUT_SECONDS = 180;

using Switches = std::vector<std::pair<std::string, std::string>>;

// The <rate> element of the saved result file for one transfer size, or
// empty when none was saved for it.
std::string SavedRow(const std::string& saved, uint32_t nSize)
{
    const size_t start = saved.find("<iosize>" + std::to_string(nSize) + "</iosize>");
    if (start == std::string::npos)
        return {};
    const size_t end = saved.find("</rate>", start);
    return saved.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

bool Served(const CFaultFs& fs, const std::string& op, const std::string& result)
{
    for (const FaultFsRequest& request : fs.Requests())
        if (request.op == op && request.path == "/benchtst.$$$" && request.result == result)
            return true;
    return false;
}

// Runs t.bmk, kept outside the mount so only the test file meets the faults.
// With a trigger, the switches in late are set once the file system has
// served a request of that operation, while the program goes on.
ProgramResult RunOnFaultFs(CFaultFs& fs, const CTempDir& dir, const std::string& trigger, const Switches& late)
{
    auto running = std::async(std::launch::async, [&] {
        return RunProgram({"-f", (dir.Path() / "t.bmk").string(), "-x"}, dir.Path(), RUN_TIMEOUT_SECONDS);
    });
    if (!trigger.empty()) {
        EXPECT_TRUE(fs.WaitForRequest(trigger, RUN_TIMEOUT_SECONDS)) << "no " << trigger << " request was served";
        for (const auto& [key, value] : late)
            fs.Set(key, value);
    }
    return running.get();
}

// What one run on the fault file system left: the program's outcome, its
// log and the result file.
struct CaseOutcome
{
    ProgramResult run;
    std::string log;
    std::string saved;
};

// t.bmk with these settings and the mount as its target, run unattended; the
// early switches are set first, the faults only ever meet the test file, and
// the late switches come once trigger has been served.
CaseOutcome RunCase(CFaultFs& fs, BmkSettings settings, const Switches& early, const std::string& trigger = {},
                    const Switches& late = {})
{
    for (const auto& [key, value] : early)
        fs.Set(key, value);
    fs.Set("match", "benchtst");
    CTempDir dir;
    settings.drive = fs.MountDir().string();
    WriteFile(dir.Path() / "t.bmk", BmkText(settings));
    CaseOutcome out;
    out.run = RunOnFaultFs(fs, dir, trigger, late);
    out.log = ReadFile(dir.Path() / "t.log");
    out.saved = ReadFile(dir.Path() / "t.bmk");
    return out;
}

#define ASSERT_RUN_ENDED(out)                                                                                          \
    ASSERT_TRUE((out).run.bEnded) << "the run did not end within " << RUN_TIMEOUT_SECONDS << " s";                     \
    EXPECT_EQ((out).run.nStatus, 0) << (out).run.err

}

// An I/O error in a phase ends the run: the log has the program's error text
// with the code, the rates measured before it are saved, the phase that
// failed saves nothing, and the status is 0. The write faults are switched
// on once the first size's read phase has started, so that size is measured
// in full first; the read fault is on from the start, after the write phase
// of the only size.
TEST(FaultRun, IoErrorIsLoggedAndEarlierResultsSaved)
{
    SKIP_WITHOUT_FAULTFS();
    struct Case
    {
        const char* name;
        unsigned queuedepth;
        uint32_t iosize2;
        Switches early;
        std::string trigger;
        Switches late;
        const char* op;       // the operation that fails
        const char* served;   // the failure the file system reports serving
        const char* logLine;
        bool bFirstRead;   // the first size's read rates are saved
    };
    const std::vector<Case> cases = {
        {"EIO on write, depth 1",
         1,
         8192,
         {},
         "read",
         {{"write_error", "EIO"}},
         "write",
         "-EIO",
         "Error(s) on write file, code 5 (0x00000005).\r\n",
         true},
        {"EIO on write, depth 4",
         4,
         8192,
         {},
         "read",
         {{"write_error", "EIO"}},
         "write",
         "-EIO",
         "Error(s) on write file, code 5 (0x00000005).\r\n",
         true},
        {"ENOSPC on write, depth 1",
         1,
         8192,
         {},
         "read",
         {{"write_error", "ENOSPC"}},
         "write",
         "-ENOSPC",
         "Error(s) on write file, code 28 (0x0000001c). The target is full: no space is left on it.\r\n",
         true},
        {"ENOSPC on write, depth 4",
         4,
         8192,
         {},
         "read",
         {{"write_error", "ENOSPC"}},
         "write",
         "-ENOSPC",
         "Error(s) on write file, code 28 (0x0000001c). The target is full: no space is left on it.\r\n",
         true},
        {"EIO on read, depth 1",
         1,
         4096,
         {{"read_error", "EIO"}},
         "",
         {},
         "read",
         "-EIO",
         "Error(s) on read file, code 5 (0x00000005).\r\n",
         false},
        {"EIO on read, depth 4",
         4,
         4096,
         {{"read_error", "EIO"}},
         "",
         {},
         "read",
         "-EIO",
         "Error(s) on read file, code 5 (0x00000005).\r\n",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CFaultFs fs;
        ASSERT_TRUE(fs.Mounted()) << fs.Error();
        BmkSettings settings;
        settings.iosize2 = c.iosize2;
        settings.queuedepth = c.queuedepth;
        const CaseOutcome out = RunCase(fs, settings, c.early, c.trigger, c.late);
        ASSERT_RUN_ENDED(out);
        EXPECT_TRUE(Served(fs, c.op, c.served)) << "the fault was never served";

        const std::string& log = out.log;
        EXPECT_NE(log.find("Running t.bmk....\r\n" + std::string(c.logLine)), std::string::npos) << log;
        EXPECT_EQ(log.find("Testing completed"), std::string::npos) << log;

        const std::string& saved = out.saved;
        const std::string first = SavedRow(saved, 4096);
        EXPECT_NE(first.find("<writebps>"), std::string::npos) << saved;
        EXPECT_NE(first.find("<writeiops>"), std::string::npos) << saved;
        EXPECT_EQ(first.find("<readbps>") != std::string::npos, c.bFirstRead) << saved;
        EXPECT_EQ(SavedRow(saved, 8192), "") << saved;
    }
}

// A byte turned in every 50th read, with Verify Data on, at depth 1 (where
// the reads are compared): the run completes, the log lists the mismatches
// under its header with the transfer size and buffer index, and the
// results are saved; it is not called a success.
TEST(FaultRun, CorruptedReadsAreLoggedAsDataErrors)
{
    SKIP_WITHOUT_FAULTFS();
    CFaultFs fs;
    ASSERT_TRUE(fs.Mounted()) << fs.Error();
    BmkSettings settings;
    settings.drive = fs.MountDir().string();
    settings.verifydata = true;
    const CaseOutcome out = RunCase(fs, settings, {{"corrupt_every", "50"}});
    ASSERT_RUN_ENDED(out);

    const std::string& log = out.log;
    const std::string opening = "Running t.bmk....\r\nTarnwick logged ";
    const size_t at = log.find(opening);
    ASSERT_NE(at, std::string::npos) << log;
    const int nLogged = std::atoi(log.c_str() + at + opening.size());
    EXPECT_GT(nLogged, 0) << log;
    EXPECT_NE(log.find(" errors for drive (" + settings.drive +
                       ")\r\n\r\n"
                       "Transfer Size:\tBuffer Index:\tExpected Value:\tActual Value:\r\n4 KB"),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("Testing completed"), std::string::npos) << log;

    const std::string row = SavedRow(out.saved, 4096);
    EXPECT_NE(row.find("<writebps>"), std::string::npos);
    EXPECT_NE(row.find("<readbps>"), std::string::npos);
}

// Faults before anything is measured: a file system that refuses O_DIRECT
// opens (with Direct I/O on), and a full disk while the test file is filled.
// The log has the program's text, the result file stays as it was and the
// status is 1: the run never started.
TEST(FaultRun, FaultsBeforeMeasuringAreLoggedAndNothingSaved)
{
    SKIP_WITHOUT_FAULTFS();
    struct Case
    {
        const char* name;
        bool bDirect;
        Switches early;
        const char* op;       // the operation that fails
        const char* served;   // the failure the file system reports serving
        const char* logLine;
    };
    const Case cases[] = {
        {"O_DIRECT refused", true, {{"refuse_direct", "1"}}, "create", "-EINVAL", "Cannot open file benchtst.$$$.\r\n"},
        {"full disk in the fill",
         false,
         {{"write_error", "ENOSPC"}},
         "write",
         "-ENOSPC",
         "Unable to write file. The target is full: no space is left on it.\r\n"},
    };
    for (const Case& c : cases) {
        for (const unsigned nDepth : {1u, 4u}) {
            SCOPED_TRACE(std::string(c.name) + ", queue depth " + std::to_string(nDepth));
            CFaultFs fs;
            ASSERT_TRUE(fs.Mounted()) << fs.Error();
            BmkSettings settings;
            settings.drive = fs.MountDir().string();
            settings.directio = c.bDirect;
            settings.queuedepth = nDepth;
            const CaseOutcome out = RunCase(fs, settings, c.early);
            ASSERT_TRUE(out.run.bEnded) << "the run did not end within " << RUN_TIMEOUT_SECONDS << " s";
            EXPECT_EQ(out.run.nStatus, 1) << out.run.err;
            EXPECT_TRUE(Served(fs, c.op, c.served)) << fs.Log();

            const std::string& log = out.log;
            EXPECT_NE(log.find("Running t.bmk....\r\n" + std::string(c.logLine)), std::string::npos) << log;
            EXPECT_EQ(log.find("Testing completed"), std::string::npos) << log;
            EXPECT_EQ(out.saved, BmkText(settings));
        }
    }
}

// Faults the ring used to ask again for ever at depth 4: EAGAIN every time,
// and writes that move nothing. Each request now fails after a bounded
// number of tries without progress, and the phase ends with the error text.
TEST(FaultRun, EndlessRetriesEndWithTheErrorText)
{
    SKIP_WITHOUT_FAULTFS();
    struct Case
    {
        const char* name;
        Switches early;
        std::string trigger;
        Switches late;
        const char* logStart;
    };
    const std::vector<Case> cases = {
        {"EAGAIN on write", {}, "read", {{"write_error", "EAGAIN"}}, "Error(s) on write file, code "},
        {"zero-length writes", {}, "read", {{"write_zero", "1"}}, "Error(s) on write file, code "},
        {"EAGAIN on read", {{"read_error", "EAGAIN"}}, "", {}, "Error(s) on read file, code "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CFaultFs fs;
        ASSERT_TRUE(fs.Mounted()) << fs.Error();
        BmkSettings settings;
        settings.iosize2 = 8192;
        settings.queuedepth = 4;
        const CaseOutcome out = RunCase(fs, settings, c.early, c.trigger, c.late);
        ASSERT_RUN_ENDED(out);
        const std::string& log = out.log;
        EXPECT_NE(log.find("Running t.bmk....\r\n" + std::string(c.logStart)), std::string::npos) << log;
        EXPECT_EQ(log.find("Testing completed"), std::string::npos) << log;
    }
}

// Reads that deliver nothing inside the filled file fail: at either depth,
// Direct I/O or not, verified or not, the phase ends with the read error
// text and its rates are not saved, the write rates measured before it
// are, and the run ends like any other I/O error.
TEST(FaultRun, EmptyReadsAreReadErrors)
{
    SKIP_WITHOUT_FAULTFS();
    struct Case
    {
        const char* name;
        unsigned queuedepth;
        bool directio;
        bool verifydata;
    };
    const Case cases[] = {
        {"depth 1", 1, false, false}, {"depth 1, direct", 1, true, false}, {"depth 1, verified", 1, false, true},
        {"depth 4", 4, false, false}, {"depth 4, direct", 4, true, false}, {"depth 4, verified", 4, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CFaultFs fs;
        ASSERT_TRUE(fs.Mounted()) << fs.Error();
        BmkSettings settings;
        settings.queuedepth = c.queuedepth;
        settings.directio = c.directio;
        settings.verifydata = c.verifydata;
        const CaseOutcome out = RunCase(fs, settings, {{"read_zero", "1"}});
        ASSERT_RUN_ENDED(out);
        EXPECT_TRUE(Served(fs, "read", "0")) << "no read was served empty";

        const std::string& log = out.log;
        EXPECT_NE(log.find("Running t.bmk....\r\nError(s) on read file, code 5 (0x00000005).\r\n"), std::string::npos)
            << log;
        EXPECT_EQ(log.find("Testing completed"), std::string::npos) << log;
        EXPECT_EQ(log.find("Tarnwick logged"), std::string::npos) << log;

        const std::string row = SavedRow(out.saved, 4096);
        EXPECT_NE(row.find("<writebps>"), std::string::npos) << out.saved;
        EXPECT_NE(row.find("<writeiops>"), std::string::npos) << out.saved;
        EXPECT_EQ(row.find("<readbps>"), std::string::npos) << out.saved;
    }
}

// A file system that serves half of every read (rounded up) still serves all
// of it when asked for the rest, which the run does: at either depth, Direct
// I/O or not, verified or not, the run completes with every size measured,
// and the verified one finds no data errors.
TEST(FaultRun, ReadsServedInHalvesAreContinuedAndTheRunCompletes)
{
    SKIP_WITHOUT_FAULTFS();
    struct Case
    {
        const char* name;
        unsigned queuedepth;
        bool directio;
        bool verifydata;
    };
    const Case cases[] = {
        {"depth 1, verified", 1, false, true},
        {"depth 1, direct", 1, true, false},
        {"depth 4", 4, false, false},
        {"depth 4, direct", 4, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CFaultFs fs;
        ASSERT_TRUE(fs.Mounted()) << fs.Error();
        BmkSettings settings;
        settings.queuedepth = c.queuedepth;
        settings.directio = c.directio;
        settings.verifydata = c.verifydata;
        const CaseOutcome out = RunCase(fs, settings, {{"read_short", "1"}});
        ASSERT_RUN_ENDED(out);
        bool bServedInPart = false;
        for (const FaultFsRequest& request : fs.Requests())
            if (request.op == "read" && request.path == "/benchtst.$$$" && request.result != "0" &&
                request.result[0] != '-' && std::stoull(request.result) < request.size)
                bServedInPart = true;
        EXPECT_TRUE(bServedInPart) << "no read was served in part";
        EXPECT_NE(out.log.find("Running t.bmk....\r\nTesting completed sucessfully.\r\n"), std::string::npos)
            << out.log;
        const std::string row = SavedRow(out.saved, 4096);
        EXPECT_NE(row.find("<writebps>"), std::string::npos) << out.saved;
        EXPECT_NE(row.find("<readbps>"), std::string::npos) << out.saved;
    }
}
