// An unattended run prints its progress line per size on standard error when
// that is a terminal, and nothing of it when standard error is a file.
#include "ProgramRunner.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

using namespace e2e;

namespace {
// Run once with tarnwick -x and once with tarnwick-run.
class ProgressLine : public UnattendedProgram
{
};
}

namespace {

// Runs the program with standard error on a new pseudo-terminal, standard
// output in dir's stdout.txt; what the terminal showed comes back in err.
// False when this machine cannot open a pseudo-terminal.
bool RunOnTerminal(const std::vector<std::string>& args, const std::filesystem::path& dir, ProgramResult& result)
{
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
        if (master >= 0)
            close(master);
        return false;
    }
    const std::string slave = ptsname(master);
    const std::string outPath = (dir / "stdout.txt").string();

    pid_t pid = -1;
    if (!StartProgram(args, dir, slave, O_RDWR | O_NOCTTY, {}, pid)) {
        close(master);
        return true;
    }

    // The terminal is read while the program runs, so it never waits on a
    // full terminal; bounded, so a hung program fails the test.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    int status = 0;
    bool bExited = false;
    for (;;) {
        pollfd pfd{master, POLLIN, 0};
        if (poll(&pfd, 1, 100) == 1 && (pfd.revents & POLLIN)) {
            char buffer[4096];
            const ssize_t n = read(master, buffer, sizeof buffer);
            if (n > 0) {
                result.err.append(buffer, static_cast<size_t>(n));
                continue;
            }
        }
        if (bExited)
            break;   // exited, and nothing more to read
        if (waitpid(pid, &status, WNOHANG) == pid) {
            bExited = true;
            continue;   // one more look at what is left on the terminal
        }
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            break;
        }
    }
    close(master);
    result.bEnded = bExited && WIFEXITED(status);
    result.nStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.out = ReadFile(outPath);
    return true;
}

std::filesystem::path WriteTwoSizeTest(const CTempDir& dir)
{
    BmkSettings settings;
    settings.drive = dir.Path().string();
    settings.iosize2 = 8192;   // 4 KiB and 8 KiB
    const auto bmk = dir.Path() / "t.bmk";
    WriteFile(bmk, BmkText(settings));
    return bmk;
}

}

// On a terminal: one line per size as its write phase begins, with the time
// the run has left; the results still go to standard output.
TEST_P(ProgressLine, TerminalGetsOneLinePerSize)
{
    CTempDir dir;
    const auto bmk = WriteTwoSizeTest(dir);
    ProgramResult run;
    if (!RunOnTerminal({"-f", bmk.string(), "-x"}, dir.Path(), run))
        GTEST_SKIP() << "no pseudo-terminal can be opened here";
    ASSERT_TRUE(run.bEnded) << run.err;
    EXPECT_EQ(run.nStatus, 0) << run.err;
    const size_t nFirst = run.err.find("Writing 4 KiB (1 of 2), about ");
    const size_t nSecond = run.err.find("Writing 8 KiB (2 of 2), about ");
    ASSERT_NE(nFirst, std::string::npos) << run.err;
    ASSERT_NE(nSecond, std::string::npos) << run.err;
    EXPECT_LT(nFirst, nSecond);
    EXPECT_EQ(run.err.find("Reading"), std::string::npos) << "one line per size: " << run.err;
    EXPECT_EQ(run.err.find("Writing 4 KiB", nFirst + 1), std::string::npos) << run.err;
    EXPECT_NE(run.out.find("Transfer Size"), std::string::npos) << run.out;
}

// Standard error in a file, as a log or a pipe gets it: no progress lines.
TEST_P(ProgressLine, FileGetsNone)
{
    CTempDir dir;
    const auto bmk = WriteTwoSizeTest(dir);
    const ProgramResult run = RunProgram({"-f", bmk.string(), "-x"}, dir.Path());
    ASSERT_TRUE(run.bEnded) << run.err;
    EXPECT_EQ(run.nStatus, 0) << run.err;
    EXPECT_EQ(run.err.find("Writing"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find(" left"), std::string::npos) << run.err;
    EXPECT_NE(run.out.find("8 KiB"), std::string::npos) << run.out;
}

INSTANTIATE_TEST_SUITE_P(Programs, ProgressLine, ::testing::ValuesIn(UNATTENDED_PROGRAMS), ProgramTestName);
