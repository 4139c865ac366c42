// A program stopped inside a phase (SIGSTOP, as a suspended VM or a swap
// storm would stop it) has the phase marked as stalled: the rate alone would
// quietly be lower.
#include "ProgramRunner.h"

#include "tests/support/LoopMount.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <signal.h>
#include <sstream>
#include <thread>

using namespace e2e;

namespace {
// Run once with tarnwick -x and once with tarnwick-run.
class PhaseStall : public UnattendedProgram
{
};
}

namespace {

constexpr uint64_t MiB = 1024 * 1024;

// What the process has written through system calls so far; 0 when gone.
uint64_t WrittenBy(pid_t pid)
{
    std::ifstream io("/proc/" + std::to_string(pid) + "/io");
    std::string key;
    uint64_t nValue = 0;
    while (io >> key >> nValue)
        if (key == "wchar:")
            return nValue;
    return 0;
}

// The number in the first <name> element after from in text, or -1.
int64_t ElementAfter(const std::string& text, const std::string& from, const std::string& name)
{
    const size_t nFrom = text.find(from);
    if (nFrom == std::string::npos)
        return -1;
    const size_t nAt = text.find("<" + name + ">", nFrom);
    if (nAt == std::string::npos)
        return -1;
    return std::stoll(text.substr(nAt + name.size() + 2));
}

} // namespace

// Stopped for 3 s once the write phase has written 2 MiB beyond the fill:
// the phase's longest time without a completion is the stop, the rate is
// marked and the run ends with the sentence that says so.
TEST_P(PhaseStall, AStopOfThreeSecondsInsideAPhaseMarksItAsStalled)
{
    CTempDir dir;
    BmkSettings settings;
    settings.drive = dir.Path().string();
    // On a disk of its own where one can be made: on a disk others write to
    // at the same time (the other tests, a build) the device moves more
    // than the run asked, and that sentence comes before the stall's.
    const std::string mkfs = "mkfs.ext4 -q -F -E lazy_itable_init=0,lazy_journal_init=0";
    CLoopMount loop;
    if (CLoopMount::Unavailable(LoopLayer::LOOP, mkfs).empty() &&
        loop.Make(LoopLayer::LOOP, "ext4", mkfs, 64 * MiB).empty())
        settings.drive = loop.MountDir();
    settings.filesize = MiB;
    settings.directio = true;
    const auto bmk = dir.Path() / "t.bmk";
    WriteFile(bmk, BmkText(settings));
    bool bStopped = false;
    const ProgramResult run = RunProgram(
        {"-f", bmk.string(), "-x"}, dir.Path(), 90,
        [&bStopped](pid_t pid) {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            while (WrittenBy(pid) < 3 * MiB && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            if (WrittenBy(pid) < 3 * MiB)
                return;
            kill(pid, SIGSTOP);
            std::this_thread::sleep_for(std::chrono::seconds(3));
            kill(pid, SIGCONT);
            bStopped = true;
        },
        EnvChanges{.unset = {}, .set = {"TARNWICK_TEST_PHASE_SECONDS=4"}});
    ASSERT_TRUE(run.bEnded) << run.err;
    if (run.nStatus != 0 && run.out.find("Cannot open file") != std::string::npos)
        GTEST_SKIP() << "the temporary folder does not take direct I/O: " << run.out;
    ASSERT_EQ(run.nStatus, 0) << run.out << run.err;
    ASSERT_TRUE(bStopped) << "the write phase never wrote 2 MiB beyond the fill";

    const std::string saved = ReadFile(bmk);
    const int64_t nGap = ElementAfter(saved, "<writephase>", "longestgap");
    EXPECT_GE(nGap, 2'900'000'000) << saved;
    EXPECT_LT(ElementAfter(saved, "<readphase>", "longestgap"), 1'000'000'000) << saved;
    EXPECT_NE(run.out.find("* The program was paused for "), std::string::npos) << run.out;
    EXPECT_NE(ReadFile(dir.Path() / "t.log").find("The program was paused for "), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Programs, PhaseStall, ::testing::ValuesIn(UNATTENDED_PROGRAMS), ProgramTestName);
