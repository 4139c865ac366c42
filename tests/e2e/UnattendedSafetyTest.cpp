// An unattended run that is left alone always ends, keeps what it measured
// and touches nothing it should not: a stop during the fill, a reader that
// goes away, a target another run holds or that has no room, and a run that
// never started, each with what the log, the result file and the status say.
#include "ProgramRunner.h"

#include "platform/io/FileIo.h"
#include "tests/support/FaultFs.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <signal.h>
#include <sys/mount.h>
#include <thread>

using namespace e2e;

namespace {
// Run once with tarnwick -x and once with tarnwick-run.
class UnattendedSafety : public UnattendedProgram
{
};
}

namespace {

// Counts how often text stands in haystack.
size_t Count(const std::string& haystack, const std::string& text)
{
    size_t n = 0;
    for (size_t at = haystack.find(text); at != std::string::npos; at = haystack.find(text, at + text.size()))
        ++n;
    return n;
}

// A reader that goes away (`tarnwick -f t.bmk -x | head -1`) ends the
// printing, not the run: the run completes, its log is whole, its results
// are saved, and the status is 0. The result file lies in another folder
// than the one the program is started in and names its target ".": the
// target is the result file's own folder, the saved target stays "." and
// the kept test file (-k) is there.
TEST_P(UnattendedSafety, AClosedOutputEndsThePrintingNotTheRun)
{
    CTempDir dir;
    CTempDir elsewhere;
    const auto bmk = dir.Path() / "t.bmk";
    BmkSettings settings;
    settings.drive = ".";
    WriteFile(bmk, BmkText(settings));

    int aPipe[2];
    ASSERT_EQ(pipe2(aPipe, O_CLOEXEC), 0) << std::strerror(errno);
    close(aPipe[0]);   // the reader is gone before the first line
    pid_t pid = -1;
    const bool bStarted =
        SpawnProgram({"-f", bmk.string(), "-x", "-k"}, elsewhere.Path(), aPipe[1], STDERR_FILENO, {}, pid);
    close(aPipe[1]);
    ASSERT_TRUE(bStarted);
    const ProgramResult run = WaitForProgram(pid, 120);
    ASSERT_TRUE(run.bEnded) << "ended by signal " << run.nSignal;
    EXPECT_EQ(run.nStatus, 0);
    const std::string log = ReadFile(dir.Path() / "t.log");
    EXPECT_NE(log.find("Testing completed sucessfully.\r\n"), std::string::npos) << log;
    const std::string saved = ReadFile(bmk);
    EXPECT_NE(saved.find("<drive>.</drive>"), std::string::npos) << saved;
    EXPECT_NE(saved.find("<writebps>"), std::string::npos) << saved;
    EXPECT_NE(saved.find("<readbps>"), std::string::npos) << saved;
    EXPECT_TRUE(std::filesystem::exists(dir.Path() / "benchtst.$$$"));
    EXPECT_TRUE(elsewhere.Entries().empty()) << "nothing was written where the program was started";
}

// A stop during the fill (each request of the fault file system waits
// 50 ms, so filling 64 MiB would take half a minute): the program ends
// well before the fill would have, the log says the run was stopped, the
// result file keeps what it held (nothing was measured), the test file is
// gone and the status is the signal's. SIGHUP acts as SIGTERM does.
TEST_P(UnattendedSafety, AStopDuringTheFillEndsTheRunAtOnce)
{
    SKIP_WITHOUT_FAULTFS();
    struct Case
    {
        int nSignal;
        unsigned nDepth;
    };
    for (const Case& c : {Case{SIGTERM, 1}, Case{SIGHUP, 4}, Case{SIGINT, 1}}) {
        SCOPED_TRACE(std::string(strsignal(c.nSignal)) + ", depth " + std::to_string(c.nDepth));
        CFaultFs fs;
        ASSERT_TRUE(fs.Mounted()) << fs.Error();
        fs.Set("match", "benchtst");
        CTempDir dir;
        const auto bmk = dir.Path() / "t.bmk";
        BmkSettings settings;
        settings.drive = fs.MountDir().string();
        settings.filesize = 64 * 1048576;
        settings.queuedepth = c.nDepth;
        const std::string original = BmkText(settings);
        WriteFile(bmk, original);
        fs.Set("delay_ms", "50");
        bool bFilling = false;
        std::chrono::steady_clock::time_point signalled;
        const ProgramResult run = RunProgram({"-f", bmk.string(), "-x"}, dir.Path(), 120, [&](pid_t pid) {
            bFilling = fs.WaitForRequest("write", 30);
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            signalled = std::chrono::steady_clock::now();
            kill(pid, c.nSignal);
        });
        const auto waited = std::chrono::steady_clock::now() - signalled;
        fs.Clear();
        EXPECT_TRUE(bFilling) << fs.Output();
        ASSERT_TRUE(run.bEnded) << run.err;
        // Only a bound that tells a stop from a fill that ran on to its end.
        EXPECT_LT(waited, std::chrono::seconds(15)) << "the fill was not cut short";
        EXPECT_EQ(run.nStatus, 128 + c.nSignal) << run.err;
        const std::string log = ReadFile(dir.Path() / "t.log");
        EXPECT_NE(log.find("Running t.bmk....\r\nTesting stopped by user.\r\n"), std::string::npos) << log;
        EXPECT_EQ(log.find("Unable to write file."), std::string::npos) << log;
        EXPECT_EQ(ReadFile(bmk), original);
        EXPECT_FALSE(std::filesystem::exists(fs.MountDir() / "benchtst.$$$"));
    }
}

// A run that never starts: why, and whether it was asked to export.
struct UnstartedCase
{
    const char* name;
    bool bExport;
};

const UnstartedCase UNSTARTED_CASES[] = {
    {"held", false},
    {"held", true},
    {"no room", false},
    {"missing", true},
};

// Runs the program in dir with standard error going where standard output
// goes, as on a terminal; run.out holds both. A test failure when it cannot
// be started.
void RunWithOneOutput(const std::vector<std::string>& args, const std::filesystem::path& dir, ProgramResult& run)
{
    const std::string outPath = (dir / "out.txt").string();
    const int nOut = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(nOut, 0) << std::strerror(errno);
    pid_t pid = -1;
    const bool bStarted = SpawnProgram(args, dir, nOut, nOut, {}, pid);
    close(nOut);
    ASSERT_TRUE(bStarted);
    run = WaitForProgram(pid, 120);
    run.out = ReadFile(outPath);
}

// Runs that never start, for a reason the log gives: a target another run
// holds, a file size the target has no room for, a target that is not
// there. The result file stays as it was, the test file is not left behind,
// and the status is 1 with or without -o, since nothing was measured or
// saved. Said once where standard error and output are one file.
TEST_P(UnattendedSafety, RunsThatNeverStartEndWithStatusOne)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "mounting a size-limited tmpfs needs root";
    for (const UnstartedCase& c : UNSTARTED_CASES) {
        SCOPED_TRACE(std::string(c.name) + (c.bExport ? " with -o" : ""));
        CTempDir dir;
        const auto target = dir.Path() / "target";
        std::filesystem::create_directory(target);
        const auto bmk = dir.Path() / "t.bmk";
        BmkSettings settings;
        settings.drive = target.string();
        std::string expected;
        int nHeld = -1;
        bool bMounted = false;
        if (std::string(c.name) == "held") {
            nHeld = LockFolder(target.c_str());
            ASSERT_GE(nHeld, 0) << std::strerror(-nHeld);
            expected = "Another run is testing " + target.string() +
                       "/ now. Wait until it has ended, or choose another target.\r\n";
        } else if (std::string(c.name) == "no room") {
            if (mount("tarnwick", target.c_str(), "tmpfs", 0, "size=4m") != 0)
                GTEST_SKIP() << "mounting a tmpfs is not allowed here: " << std::strerror(errno);
            bMounted = true;
            settings.filesize = 16 * 1048576;
            expected = "Not enough free space for the test file in " + target.string() + "/: the test writes 16.0 MiB";
        } else {
            settings.drive = (dir.Path() / "gone").string();
            expected = " Test aborted.\r\n";
        }
        const std::string original = BmkText(settings);
        WriteFile(bmk, original);
        std::vector<std::string> args = {"-f", "t.bmk", "-x"};
        if (c.bExport)
            args.insert(args.end(), {"-o", "r.json"});
        ProgramResult run;
        ASSERT_NO_FATAL_FAILURE(RunWithOneOutput(args, dir.Path(), run));
        EXPECT_TRUE(run.bEnded);
        EXPECT_EQ(run.nStatus, 1);
        if (nHeld >= 0)
            CloseFile(nHeld);
        const std::string log = ReadFile(dir.Path() / "t.log");
        EXPECT_NE(log.find(expected), std::string::npos) << log;
        EXPECT_EQ(ReadFile(bmk), original);
        EXPECT_FALSE(std::filesystem::exists(dir.Path() / "r.json"));
        if (c.bExport) {
            EXPECT_EQ(Count(run.out, "Results not exported to r.json: the test did not run."), 1u) << run.out;
        }
        EXPECT_FALSE(std::filesystem::exists(target / "benchtst.$$$"));
        if (bMounted) {
            EXPECT_EQ(umount(target.c_str()), 0) << std::strerror(errno);
        }
    }
}

}

INSTANTIATE_TEST_SUITE_P(Programs, UnattendedSafety, ::testing::ValuesIn(UNATTENDED_PROGRAMS), ProgramTestName);
