// tarnwick -f test.bmk -x while a FUSE mount elsewhere on the machine does
// not answer statfs (a dead sshfs): the run must still end, with its results
// saved, and leave nothing of the program stuck on that mount.
#include "ProgramRunner.h"

#include "tests/support/FaultFs.h"
#include "tests/support/StuckMount.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>

using namespace e2e;

namespace {
// Run once with tarnwick -x and once with tarnwick-run.
class StuckMount : public UnattendedProgram
{
};
}

namespace {

// A run of this small test takes seconds; this only turns a hang into a failure.
constexpr int RUN_TIMEOUT_SECONDS = 60;

// Whether pid ends within nSeconds.
bool EndsWithin(pid_t pid, int nSeconds)
{
    const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    if (pidfd < 0)
        return false;
    pollfd pfd{pidfd, POLLIN, 0};
    const bool bEnded = poll(&pfd, 1, nSeconds * 1000) == 1;
    close(pidfd);
    return bEnded;
}

std::filesystem::path ExeOf(pid_t pid)
{
    std::error_code error;
    return std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", error);
}

}

TEST_P(StuckMount, UnattendedRunEndsAndSavesWhileAFuseMountDoesNotAnswer)
{
    SKIP_WITHOUT_FAULTFS();
    CFaultFs fs;
    ASSERT_TRUE(fs.Mounted()) << fs.Error();
    const std::string point = fs.MountDir().string();
    fs.Set("statfs_hang", "1");

    CTempDir dir;
    BmkSettings settings;
    settings.drive = dir.Path().string();
    WriteFile(dir.Path() / "t.bmk", BmkText(settings));
    const EnvChanges env = {{}, {"HOME=" + dir.Path().string(), "XDG_CONFIG_HOME=" + (dir.Path() / "config").string()}};
    pid_t pid = -1;
    ASSERT_TRUE(StartProgram({"-f", "t.bmk", "-x"}, dir.Path(), (dir.Path() / "stderr.txt").string(),
                             O_WRONLY | O_CREAT | O_TRUNC, env, pid));
    const bool bEnded = EndsWithin(pid, RUN_TIMEOUT_SECONDS);
    // What is stuck on the mount, the program's, while the mount still hangs.
    const std::filesystem::path program = std::filesystem::canonical(ProgramUnderTest());
    std::vector<pid_t> stuck = ProcessesBlockedOn(point);
    std::erase_if(stuck, [&](pid_t p) { return ExeOf(p) != program; });
    // The fault was in effect all along: statfs there still does not come
    // back. (Asked only now: a request of ours ahead of the program's would
    // have left the program's waiting in the queue, where a kill still ends it.)
    EXPECT_FALSE(StatfsAnswers(point, 1));

    // Released before anything else, so that nothing is left waiting on it
    // whatever the outcome, and a program stuck there can then be ended.
    std::string why;
    EXPECT_TRUE(ReleaseStuckMount(fs, why)) << why;
    if (!bEnded)
        kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(bEnded) << "the run did not end within " << RUN_TIMEOUT_SECONDS << " s";
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << ReadFile(dir.Path() / "stderr.txt");
    EXPECT_TRUE(stuck.empty()) << stuck.size() << " processes of the program were left blocked on " << point;

    const std::string saved = ReadFile(dir.Path() / "t.bmk");
    EXPECT_NE(saved.find("    <rate>\r\n      <iosize>4096</iosize>\r\n      <writebps>"), std::string::npos) << saved;
    EXPECT_NE(ReadFile(dir.Path() / "t.log").find("Testing completed sucessfully."), std::string::npos);
    EXPECT_NE(ReadFile(dir.Path() / "stdout.txt").find("Transfer Size"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Programs, StuckMount, ::testing::ValuesIn(UNATTENDED_PROGRAMS), ProgramTestName);
