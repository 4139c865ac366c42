// A mount that never answers statfs (the fault file system's statfs_hang)
// must cost the list a bounded wait and this process nothing it cannot end:
// no thread of ours may be left in the call, since such a thread sleeps
// uninterruptibly and keeps the process from exiting even on SIGKILL.

#include "platform/storage/MountList.h"

#include "tests/support/FaultFs.h"
#include "tests/support/StuckMount.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <sys/statvfs.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Only turns a hang into a failure; the list waits half a second.
constexpr auto LIST_BOUND = std::chrono::seconds(30);
constexpr auto GONE_BOUND = std::chrono::seconds(20);

size_t ThreadCount()
{
    size_t n = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task"))
        ++n;
    return n;
}

// The pipes a process has open, by inode, from its descriptors' links ("pipe:[1234]").
std::set<std::string> PipesOf(const std::string& procDir)
{
    std::set<std::string> pipes;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(procDir + "/fd", error)) {
        const std::string target = std::filesystem::read_symlink(entry.path(), error).string();
        if (!error && target.rfind("pipe:", 0) == 0)
            pipes.insert(target);
    }
    return pipes;
}

// Other processes that hold one of the pipes.
std::vector<pid_t> HoldersOf(const std::set<std::string>& pipes)
{
    std::vector<pid_t> holders;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const pid_t pid = static_cast<pid_t>(std::stol(name));
        if (pid == getpid())
            continue;
        for (const std::string& pipe : PipesOf(entry.path().string()))
            if (pipes.count(pipe)) {
                holders.push_back(pid);
                break;
            }
    }
    return holders;
}

std::set<std::string> NewPipes(const std::set<std::string>& before)
{
    std::set<std::string> added;
    for (const std::string& pipe : PipesOf("/proc/self"))
        if (!before.count(pipe))
            added.insert(pipe);
    return added;
}

pid_t ParentOf(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("PPid:", 0) == 0)
            return static_cast<pid_t>(std::stol(line.substr(5)));
    return -1;
}

// Whether the process has ended: gone, or a zombie its new parent has not reaped.
bool Ended(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    if (!std::getline(stat, text))
        return true;
    const size_t nName = text.rfind(')');
    return nName == std::string::npos || text.compare(nName, 4, ") Z ") == 0;
}

// The probes of ours (holders of pipes this process opened since before)
// stuck on path; other mounts of the machine that do not answer may have
// probes of their own.
std::vector<pid_t> ProbesStuckOn(const std::string& path, const std::set<std::string>& pipesBefore)
{
    std::vector<pid_t> probes = HoldersOf(NewPipes(pipesBefore));
    const std::vector<pid_t> stuck = ProcessesBlockedOn(path);
    std::erase_if(probes, [&](pid_t pid) { return std::find(stuck.begin(), stuck.end(), pid) == stuck.end(); });
    return probes;
}

size_t DescriptorCount(pid_t pid)
{
    size_t n = 0;
    std::error_code error;
    for (std::filesystem::directory_iterator it("/proc/" + std::to_string(pid) + "/fd", error), end;
         !error && it != end; it.increment(error))
        ++n;
    return n;
}

const MountEntry* Find(const std::vector<MountEntry>& entries, const std::string& point)
{
    const auto it =
        std::find_if(entries.begin(), entries.end(), [&](const MountEntry& e) { return e.strMountPoint == point; });
    return it == entries.end() ? nullptr : &*it;
}

}

// The list comes back without the mount's size and leaves no thread behind;
// the one probe still waiting is a process that is not our child and holds
// none of our descriptors but its answer pipe. A second list waits on that
// probe instead of starting another, a list that does not ask starts none,
// and once the mount answers the probe ends and its answer is taken.
TEST(MountProbe, AStuckMountHoldsOneProcessThatIsNotOursAndNoThread)
{
    SKIP_WITHOUT_FAULTFS();
    CFaultFs fs;
    ASSERT_TRUE(fs.Mounted()) << fs.Error();
    const std::string point = fs.MountDir().string();
    const std::set<std::string> pipesBefore = PipesOf("/proc/self");
    const size_t nThreads = ThreadCount();
    fs.Set("statfs_hang", "1");

    const auto start = std::chrono::steady_clock::now();
    const std::vector<MountEntry> entries = ListMounts();
    EXPECT_LT(std::chrono::steady_clock::now() - start, LIST_BOUND);
    const MountEntry* pEntry = Find(entries, point);
    ASSERT_NE(pEntry, nullptr);
    EXPECT_FALSE(pEntry->space.has_value());
    EXPECT_EQ(ThreadCount(), nThreads);

    // Under way since the list started; give it a moment to be seen in the call.
    std::vector<pid_t> probes;
    for (const auto seen = std::chrono::steady_clock::now() + GONE_BOUND;
         probes.empty() && std::chrono::steady_clock::now() < seen;
         std::this_thread::sleep_for(std::chrono::milliseconds(20)))
        probes = ProbesStuckOn(point, pipesBefore);
    ASSERT_EQ(probes.size(), 1u);
    const pid_t probe = probes[0];
    EXPECT_NE(ParentOf(probe), getpid());
    EXPECT_EQ(DescriptorCount(probe), 1u);

    for (const RemoteSizes remote : {RemoteSizes::Asked, RemoteSizes::NotAsked}) {
        SCOPED_TRACE(remote == RemoteSizes::Asked ? "asked again" : "not asked");
        const std::vector<MountEntry> again = ListMounts(remote);
        const MountEntry* pAgain = Find(again, point);
        ASSERT_NE(pAgain, nullptr);
        EXPECT_FALSE(pAgain->space.has_value());
        EXPECT_EQ(ProbesStuckOn(point, pipesBefore), probes);
        EXPECT_EQ(ThreadCount(), nThreads);
    }

    std::string why;
    ASSERT_TRUE(ReleaseStuckMount(fs, why)) << why;
    const auto gone = std::chrono::steady_clock::now() + GONE_BOUND;
    while (!Ended(probe) && std::chrono::steady_clock::now() < gone)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(Ended(probe)) << "the probe did not end once the mount answered";

    // The answer it left in the pipe is what the next list shows.
    const std::vector<MountEntry> later = ListMounts();
    const MountEntry* pLater = Find(later, point);
    ASSERT_NE(pLater, nullptr);
    ASSERT_TRUE(pLater->space.has_value());
    struct statvfs backing = {};
    ASSERT_EQ(statvfs(fs.BackingDir().c_str(), &backing), 0);
    EXPECT_EQ(pLater->space->nTotalBytes, uint64_t(backing.f_blocks) * (backing.f_frsize ? backing.f_frsize : backing.f_bsize));
    EXPECT_TRUE(ProbesStuckOn(point, pipesBefore).empty());
}
