// The save at the end of an unattended run: a link put at the result file's
// name while the test runs is never written through, and the failure is in
// the run log and the exit status.
#include "ProgramRunner.h"

#include <gtest/gtest.h>

#include <cstring>
#include <poll.h>
#include <sys/inotify.h>

using namespace e2e;

namespace {

// Watches a directory for a name being created.
class CCreateWatch
{
public:
    explicit CCreateWatch(const std::filesystem::path& dir) : m_fd(inotify_init1(IN_CLOEXEC | IN_NONBLOCK))
    {
        if (m_fd >= 0)
            inotify_add_watch(m_fd, dir.c_str(), IN_CREATE);
    }
    ~CCreateWatch()
    {
        if (m_fd >= 0)
            close(m_fd);
    }
    CCreateWatch(const CCreateWatch&) = delete;
    CCreateWatch& operator=(const CCreateWatch&) = delete;

    // Waits up to nTimeoutSeconds for name to be created.
    bool Wait(const std::string& name, int nTimeoutSeconds)
    {
        pollfd pfd{m_fd, POLLIN, 0};
        while (m_fd >= 0 && poll(&pfd, 1, nTimeoutSeconds * 1000) == 1) {
            alignas(inotify_event) char buffer[4096];
            const ssize_t n = read(m_fd, buffer, sizeof buffer);
            for (ssize_t pos = 0; pos < n;) {
                const auto* pEvent = reinterpret_cast<const inotify_event*>(buffer + pos);
                if (pEvent->len > 0 && name == pEvent->name)
                    return true;
                pos += static_cast<ssize_t>(sizeof(inotify_event) + pEvent->len);
            }
        }
        return false;
    }

private:
    int m_fd;
};

}

TEST(UnattendedSave, LinkPlantedDuringTheRunIsNotWrittenThrough)
{
    CTempDir dir;
    const auto bmk = dir.Path() / "t.bmk";
    const auto victim = dir.Path() / "victim";
    const std::string victimText = "a file nobody meant to save over\n";
    WriteFile(victim, victimText);
    BmkSettings settings;
    settings.drive = dir.Path().string();
    WriteFile(bmk, BmkText(settings));

    // The test file is made once the result file has been read: from then
    // on the run has the file it will save over.
    CCreateWatch watch(dir.Path());
    bool bPlanted = false;
    const ProgramResult run = RunProgram({"-f", "t.bmk", "-x"}, dir.Path(), 120, [&](pid_t) {
        if (!watch.Wait("benchtst.$$$", 60))
            return;
        std::filesystem::remove(bmk);
        std::filesystem::create_symlink(victim, bmk);
        bPlanted = true;
    });
    ASSERT_TRUE(bPlanted);
    ASSERT_TRUE(run.bEnded) << run.err;
    EXPECT_EQ(run.nStatus, 1) << run.err;
    EXPECT_EQ(ReadFile(victim), victimText);
    EXPECT_TRUE(std::filesystem::is_symlink(bmk));
    const std::string log = ReadFile(dir.Path() / "t.log");
    EXPECT_NE(log.find("Testing completed sucessfully.\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find("Failed to save results.\r\n"), std::string::npos) << log;
    EXPECT_LT(log.find("Testing completed"), log.find("Failed to save results."));
    EXPECT_NE(run.out.find("Failed to save results."), std::string::npos) << run.out;
    EXPECT_NE(run.err.find("Failed to save results."), std::string::npos) << run.err;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
        EXPECT_EQ(entry.path().filename().string().find(".t.bmk."), std::string::npos) << entry.path();
}
