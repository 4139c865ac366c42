// tarnwick -f test.bmk -x against a file system that fails on purpose
// (tests/faultfs/faultfs.py, mounted by CFaultFs): what the run log says,
// what is saved, and that the run ends. One case per I/O path (depth 1,
// the ring, Direct I/O, verified reads) through the real program; the whole
// matrix of faults, depths, Direct I/O and Verify Data runs as engine tests
// (tests/engine/FaultMatrixTest.cpp).
#include "ProgramRunner.h"

#include "tests/support/FaultFs.h"

#include <gtest/gtest.h>

#include <future>
#include <string>
#include <utility>
#include <vector>

using namespace e2e;

namespace {
// Run once with tarnwick -x and once with tarnwick-run.
class FaultRun : public UnattendedProgram
{
};
}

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

// An I/O error at depth 1 ends the run: the log has the program's error
// text with the code, the rates measured before it are saved, the phase
// that failed saves nothing, and the status is 0. The write fault is
// switched on once the first size's read phase has started, so that size is
// measured in full first.
TEST_P(FaultRun, IoErrorIsLoggedAndEarlierResultsSaved)
{
    SKIP_WITHOUT_FAULTFS();
    CFaultFs fs;
    ASSERT_TRUE(fs.Mounted()) << fs.Error();
    BmkSettings settings;
    settings.iosize2 = 8192;
    const CaseOutcome out = RunCase(fs, settings, {}, "read", {{"write_error", "EIO"}});
    ASSERT_RUN_ENDED(out);
    EXPECT_TRUE(Served(fs, "write", "-EIO")) << "the fault was never served";

    const std::string& log = out.log;
    EXPECT_NE(log.find("Running t.bmk....\r\nError(s) on write file, code 5 (0x00000005).\r\n"), std::string::npos)
        << log;
    EXPECT_EQ(log.find("Testing completed"), std::string::npos) << log;

    const std::string& saved = out.saved;
    const std::string first = SavedRow(saved, 4096);
    EXPECT_NE(first.find("<writebps>"), std::string::npos) << saved;
    EXPECT_NE(first.find("<writeiops>"), std::string::npos) << saved;
    EXPECT_NE(first.find("<readbps>"), std::string::npos) << saved;
    EXPECT_EQ(SavedRow(saved, 8192), "") << saved;
}

// A byte turned in every 50th read, with Verify Data on, at depth 1 (where
// the reads are compared): the run completes, the log lists the mismatches
// under its header with the transfer size and buffer index, and the
// results are saved; it is not called a success.
TEST_P(FaultRun, CorruptedReadsAreLoggedAsDataErrors)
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

// EAGAIN every time on writes at depth 4, where the ring used to ask again
// for ever: each request fails after a bounded number of tries without
// progress, the phase ends with the error text, and the rates measured
// before it are saved.
TEST_P(FaultRun, EndlessRetriesEndWithTheErrorText)
{
    SKIP_WITHOUT_FAULTFS();
    CFaultFs fs;
    ASSERT_TRUE(fs.Mounted()) << fs.Error();
    BmkSettings settings;
    settings.iosize2 = 8192;
    settings.queuedepth = 4;
    const CaseOutcome out = RunCase(fs, settings, {}, "read", {{"write_error", "EAGAIN"}});
    ASSERT_RUN_ENDED(out);
    EXPECT_TRUE(Served(fs, "write", "-EAGAIN")) << "the fault was never served";
    const std::string& log = out.log;
    EXPECT_NE(log.find("Running t.bmk....\r\nError(s) on write file, code "), std::string::npos) << log;
    EXPECT_EQ(log.find("Testing completed"), std::string::npos) << log;

    const std::string first = SavedRow(out.saved, 4096);
    EXPECT_NE(first.find("<writebps>"), std::string::npos) << out.saved;
    EXPECT_NE(first.find("<readbps>"), std::string::npos) << out.saved;
    EXPECT_EQ(SavedRow(out.saved, 8192), "") << out.saved;
}

// A file system that serves half of every read (rounded up) still serves all
// of it when asked for the rest, which a Direct I/O run at depth 4 does: the
// run completes with the size measured.
TEST_P(FaultRun, ReadsServedInHalvesAreContinuedAndTheRunCompletes)
{
    SKIP_WITHOUT_FAULTFS();
    CFaultFs fs;
    ASSERT_TRUE(fs.Mounted()) << fs.Error();
    BmkSettings settings;
    settings.queuedepth = 4;
    settings.directio = true;
    const CaseOutcome out = RunCase(fs, settings, {{"read_short", "1"}});
    ASSERT_RUN_ENDED(out);
    bool bServedInPart = false;
    for (const FaultFsRequest& request : fs.Requests())
        if (request.op == "read" && request.path == "/benchtst.$$$" && request.result != "0" &&
            request.result[0] != '-' && std::stoull(request.result) < request.size)
            bServedInPart = true;
    EXPECT_TRUE(bServedInPart) << "no read was served in part";
    EXPECT_NE(out.log.find("Running t.bmk....\r\nTesting completed sucessfully.\r\n"), std::string::npos) << out.log;
    const std::string row = SavedRow(out.saved, 4096);
    EXPECT_NE(row.find("<writebps>"), std::string::npos) << out.saved;
    EXPECT_NE(row.find("<readbps>"), std::string::npos) << out.saved;
}

// A verifying unattended run on a target that turns a byte in every 50th
// read: the saved file keeps, after the 4 KiB rate's values, how many words
// came back wrong and where the first lay; the JSON export carries the same
// count, the printed table says it under the rows, and the error list goes
// to the log beside the result file, not onto the faulty target.
TEST_P(FaultRun, DataErrorsAreSavedExportedAndPrinted)
{
    SKIP_WITHOUT_FAULTFS();
    CFaultFs fs;
    ASSERT_TRUE(fs.Mounted()) << fs.Error();
    fs.Set("corrupt_every", "50");
    fs.Set("match", "benchtst");
    CTempDir dir;
    BmkSettings settings;
    settings.drive = fs.MountDir().string();
    settings.verifydata = true;
    WriteFile(dir.Path() / "t.bmk", BmkText(settings));
    const ProgramResult run = RunProgram(
        {"-f", (dir.Path() / "t.bmk").string(), "-x", "-o", (dir.Path() / "r.json").string()}, dir.Path(),
        RUN_TIMEOUT_SECONDS);
    ASSERT_TRUE(run.bEnded) << "the run did not end within " << RUN_TIMEOUT_SECONDS << " s";
    EXPECT_EQ(run.nStatus, 0) << run.err;

    const std::string row = SavedRow(ReadFile(dir.Path() / "t.bmk"), 4096);
    const size_t nCheck = row.find("<readerrors>");
    ASSERT_NE(nCheck, std::string::npos) << row;
    EXPECT_GT(nCheck, row.find("<readiops>")) << row;
    const size_t nCount = row.find("<count>", nCheck);
    ASSERT_NE(nCount, std::string::npos) << row;
    const long long nErrors = std::atoll(row.c_str() + nCount + 7);
    EXPECT_GT(nErrors, 0) << row;
    EXPECT_NE(row.find("<firstoffset>", nCheck), std::string::npos) << row;

    const std::string json = ReadFile(dir.Path() / "r.json");
    EXPECT_NE(json.find("\"read_data_errors\": " + std::to_string(nErrors) + ","), std::string::npos) << json;
    EXPECT_NE(json.find("\"read_first_error_offset\": "), std::string::npos) << json;
    EXPECT_NE(run.out.find("* Data errors in the 4 KiB reads: " + std::to_string(nErrors) + ", the first at byte "),
              std::string::npos)
        << run.out;

    const std::string log = ReadFile(dir.Path() / "t.log");
    EXPECT_NE(log.find("Tarnwick logged " + std::to_string(std::min<long long>(nErrors, 5000)) + " errors"),
              std::string::npos)
        << log;
    EXPECT_FALSE(std::filesystem::exists(fs.BackingDir() / "DataError.log"));
    EXPECT_FALSE(std::filesystem::exists(fs.BackingDir() / "t.log"));
}

INSTANTIATE_TEST_SUITE_P(Programs, FaultRun, ::testing::ValuesIn(UNATTENDED_PROGRAMS), ProgramTestName);
