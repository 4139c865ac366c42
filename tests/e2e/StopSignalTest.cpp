// SIGINT, SIGTERM and SIGHUP during an unattended run: Cancel, with the
// results so far saved; a second signal ends the program at once.
#include "ProgramRunner.h"

#include "tests/support/FaultFs.h"

#include <gtest/gtest.h>

#include <chrono>
#include <signal.h>
#include <thread>

using namespace e2e;

namespace {
// Run once with tarnwick -x and once with tarnwick-run.
class StopSignal : public UnattendedProgram
{
};
}

namespace {

// Two sizes in phases of two seconds, each phase starting at a change of
// second: the first size's write phase ends at most three seconds after the
// fill, the second size's no sooner than eight. A signal five and a half
// seconds in arrives between them with two and a half seconds to spare on
// either side, as a slow start-up would shift them.
constexpr const char* TWO_SECOND_PHASES = "TARNWICK_TEST_PHASE_SECONDS=2";
constexpr int SIGNAL_AFTER_MS = 5500;

BmkSettings TwoSizes(const std::filesystem::path& dir)
{
    BmkSettings settings;
    settings.drive = dir.string();
    settings.iosize1 = 4096;
    settings.iosize2 = 8192;
    settings.filesize = 1048576;
    return settings;
}

TEST_P(StopSignal, ActsAsCancelSavesWhatWasMeasuredAndExitsWithTheSignalsStatus)
{
    struct Case
    {
        int nSignal;
        int nStatus;
    };
    // SIGHUP: the ssh session that started the run was dropped.
    for (const Case& c : {Case{SIGTERM, 143}, Case{SIGINT, 130}, Case{SIGHUP, 129}}) {
        SCOPED_TRACE(c.nSignal);
        CTempDir dir;
        const auto bmk = dir.Path() / "t.bmk";
        WriteFile(bmk, BmkText(TwoSizes(dir.Path())));
        const ProgramResult run = RunProgram(
            {"-f", bmk.string(), "-x"}, dir.Path(), 60,
            [&](pid_t pid) {
                std::this_thread::sleep_for(std::chrono::milliseconds(SIGNAL_AFTER_MS));
                kill(pid, c.nSignal);
            },
            EnvChanges{.unset = {}, .set = {TWO_SECOND_PHASES}});
        ASSERT_TRUE(run.bEnded) << "ended by signal " << run.nSignal << "\n" << run.err;
        EXPECT_EQ(run.nStatus, c.nStatus) << run.err;

        const std::string log = ReadFile(dir.Path() / "t.log");
        EXPECT_NE(log.find("Running t.bmk....\r\nTesting stopped by user.\r\n"), std::string::npos) << log;
        const std::string saved = ReadFile(bmk);
        EXPECT_NE(saved.find("<iosize>4096</iosize>\r\n      <writebps>"), std::string::npos) << saved;
        EXPECT_EQ(saved.find("<iosize>8192</iosize>"), std::string::npos) << saved;
        EXPECT_NE(run.out.find("Testing stopped by user."), std::string::npos) << run.out;
        EXPECT_FALSE(std::filesystem::exists(dir.Path() / "benchtst.$$$"));
    }
}

// A slow target at a deep queue: 255 requests of 1 MiB in flight, each
// taking 1.6 s of the fault file system's time (eight parts of 200 ms), so
// waiting for them all would take seven minutes. The signal ends the run
// without waiting: the log says it was stopped, the file is saved and the
// status is the signal's.
TEST_P(StopSignal, EndsARunOnASlowTargetWithoutWaitingForItsQueue)
{
    SKIP_WITHOUT_FAULTFS();
    CFaultFs fs;
    ASSERT_TRUE(fs.Mounted()) << fs.Error();
    CTempDir dir;
    const auto bmk = dir.Path() / "t.bmk";
    BmkSettings settings;
    settings.drive = fs.MountDir().string();
    settings.iosize1 = settings.iosize2 = settings.filesize = 1048576;
    settings.queuedepth = 256;
    WriteFile(bmk, BmkText(settings));
    bool bFilled = false;
    const ProgramResult run = RunProgram({"-f", bmk.string(), "-x"}, dir.Path(), 120, [&](pid_t pid) {
        // The fill is served at full speed; the requests measured after it are slow.
        bFilled = fs.WaitForRequest("write", 30);
        std::this_thread::sleep_for(std::chrono::milliseconds(1000));
        fs.Set("delay_ms", "200");
        std::this_thread::sleep_for(std::chrono::milliseconds(3000));
        kill(pid, SIGTERM);
    });
    EXPECT_TRUE(bFilled) << fs.Output();
    ASSERT_TRUE(run.bEnded) << "the run waited for its queue\n" << run.err;
    EXPECT_EQ(run.nStatus, 143) << run.err;
    EXPECT_NE(ReadFile(dir.Path() / "t.log").find("Testing stopped by user.\r\n"), std::string::npos);
    EXPECT_NE(ReadFile(bmk).find("<description>end-to-end test</description>"), std::string::npos);
    fs.Clear();
}

// The first signal asks the run to stop while the worker creates the test
// file, where every request of the fault file system takes three seconds;
// the second one, meanwhile, ends the program at once, saving nothing.
TEST_P(StopSignal, ASecondSignalEndsTheProgramAtOnce)
{
    SKIP_WITHOUT_FAULTFS();
    CFaultFs fs;
    ASSERT_TRUE(fs.Mounted()) << fs.Error();
    fs.Set("match", "benchtst");
    CTempDir dir;
    const auto bmk = dir.Path() / "t.bmk";
    WriteFile(bmk, BmkText(TwoSizes(fs.MountDir())));
    const std::string before = ReadFile(bmk);
    fs.Set("delay_ms", "3000");
    bool bSlow = false;
    const ProgramResult run = RunProgram({"-f", bmk.string(), "-x"}, dir.Path(), 60, [&](pid_t pid) {
        // Served after three seconds; the next request takes three more.
        bSlow = fs.WaitForRequest("create", 30);
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        kill(pid, SIGTERM);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        kill(pid, SIGTERM);
    });
    EXPECT_TRUE(bSlow) << fs.Output();
    EXPECT_FALSE(run.bEnded) << "status " << run.nStatus << "\n" << run.out << run.err;
    EXPECT_EQ(run.nSignal, SIGTERM) << run.err;
    EXPECT_EQ(ReadFile(bmk), before);
}

}

INSTANTIATE_TEST_SUITE_P(Programs, StopSignal, ::testing::ValuesIn(UNATTENDED_PROGRAMS), ProgramTestName);
