// A save that fails must leave the file it was replacing as it was.
#include "platform/files/ReplaceFile.h"

#include "ReplaceFileSupport.h"

#include "tests/support/ReadFile.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace replacetest;

namespace {

// Tests that keep the old file compare against this exact text, so any byte a failed save wrote
// into it shows.
const std::string OLD_TEXT = "the results of last night's run\r\n";

TEST(ReplaceFile, NewFileHoldsEveryByteAndTheUsualPermissions)
{
    CTempDir dir;
    const std::string path = dir.File("new.bmk");
    const std::string bytes(100000, 'x');
    ASSERT_TRUE(WriteFileReplacing(path.c_str(), bytes));
    EXPECT_EQ(ReadFile(path), bytes);
    // The umask can only be read by setting it, so it is set to 0 and put straight back; with a
    // mask of 022 a new file is expected at 0666 & ~022, that is 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    struct stat st;
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);
    EXPECT_EQ(SortedEntries(dir.Path()), std::vector<std::string>{"new.bmk"});
}

TEST(ReplaceFile, ReplacingKeepsTheOldFilesPermissions)
{
    CTempDir dir;
    const std::string path = dir.Write("old.bmk", OLD_TEXT);
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    ASSERT_TRUE(WriteFileReplacing(path.c_str(), "new"));
    EXPECT_EQ(ReadFile(path), "new");
    struct stat st;
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // The replacement takes the old file's 0640 rather than the 0666-minus-umask a new file gets.
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST(ReplaceFile, WriteFailingPartWayKeepsTheOldFileAndLeavesNoTemporary)
{
    struct Case
    {
        const char* name;
        int nFailAfterCalls;   // calls that succeed (with short writes) before the failure
        int nErrno;
    } const cases[] = {
        {"disk full at once", 0, ENOSPC},
        {"disk full part-way", 3, ENOSPC},
        {"I/O error part-way", 5, EIO},
        {"nothing written", 2, 0},   // write returns 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CTempDir dir;
        const std::string path = dir.Write("test.bmk", OLD_TEXT);
        int nCalls = 0;
        // The first nFailAfterCalls calls each write at most 7 bytes, so in the part-way disk-full
        // case 21 of the 1000 bytes reach the temporary before the failure. The case with errno 0
        // returns 0, a write that makes no progress, and the save is still expected to report
        // failure.
        HookGuard guard([&](int fd, const void* p, size_t n) -> long {
            if (nCalls++ >= c.nFailAfterCalls) {
                errno = c.nErrno;
                return c.nErrno ? -1 : 0;
            }
            return ::write(fd, p, std::min<size_t>(n, 7));   // short writes on the way
        });
        EXPECT_FALSE(WriteFileReplacing(path.c_str(), std::string(1000, 'n')));
        EXPECT_EQ(ReadFile(path), OLD_TEXT);
        // Only the original name in the folder shows the partly written temporary was removed
        // after the failure.
        EXPECT_EQ(SortedEntries(dir.Path()), std::vector<std::string>{"test.bmk"});
    }
}

TEST(ReplaceFile, InterruptedWritesAreResumed)
{
    CTempDir dir;
    const std::string path = dir.File("eintr.bmk");
    // bInterrupt flips on every call, so odd calls fail with EINTR and even calls write up to 10
    // bytes; the 95 bytes take 10 writes (nine of 10, one of 5) and 10 interruptions, and the save
    // must retry each one.
    bool bInterrupt = true;
    HookGuard guard([&](int fd, const void* p, size_t n) -> long {
        bInterrupt = !bInterrupt;
        if (!bInterrupt) {
            errno = EINTR;
            return -1;
        }
        return ::write(fd, p, std::min<size_t>(n, 10));
    });
    const std::string bytes(95, 'e');
    ASSERT_TRUE(WriteFileReplacing(path.c_str(), bytes));
    EXPECT_EQ(ReadFile(path), bytes);
}

TEST(ReplaceFile, FileSizeLimitOfTheKernelFailsTheSaveAndKeepsTheOldFile)
{
    CTempDir dir;
    const std::string path = dir.Write("limit.bmk", OLD_TEXT);
    rlimit old;
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    // Raising the soft limit above a finite hard limit would fail, so a hard limit under 4096
    // means the test cannot set up.
    if (old.rlim_max != RLIM_INFINITY && old.rlim_max < 4096)
        GTEST_SKIP() << "the file size limit is already below the test's needs";
    // Past RLIMIT_FSIZE the kernel sends SIGXFSZ, which kills the process by default; ignored, the
    // write fails with EFBIG instead, and the save can report it.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    small.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool bSaved = WriteFileReplacing(path.c_str(), std::string(10000, 'n'));
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(bSaved);
    EXPECT_EQ(ReadFile(path), OLD_TEXT);
    EXPECT_EQ(SortedEntries(dir.Path()), std::vector<std::string>{"limit.bmk"});
}

TEST(ReplaceFile, FullFileSystemFailsTheSaveAndKeepsTheOldFile)
{
    CTempDir dir;
    const std::string mountPoint = dir.File("mnt");
    std::filesystem::create_directory(mountPoint);
    // Mounting needs privilege; the 256 KiB save cannot fit in the 64k tmpfs.
    if (::mount("tarnwick-test", mountPoint.c_str(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "cannot mount a small tmpfs here: " << std::strerror(errno);
    const std::string path = mountPoint + "/full.bmk";
    {
        std::ofstream(path, std::ios::binary) << OLD_TEXT;
    }
    const bool bSaved = WriteFileReplacing(path.c_str(), std::string(256 * 1024, 'n'));
    const std::string after = ReadFile(path);
    // Entries are counted before unmounting, because after umount the folder shows what lies under
    // the mount; one entry means no temporary was left.
    size_t nEntries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(mountPoint))
        ++nEntries;
    ::umount(mountPoint.c_str());
    EXPECT_FALSE(bSaved);
    EXPECT_EQ(after, OLD_TEXT);
    EXPECT_EQ(nEntries, 1u);
}

TEST(ReplaceFile, SavingThroughALinkReplacesTheFileItNames)
{
    CTempDir dir;
    const std::string real = dir.Write("real.bmk", OLD_TEXT);
    const std::string link = dir.File("link.bmk");
    ASSERT_EQ(::symlink(real.c_str(), link.c_str()), 0);
    // The link stays a link and its target gets the new bytes.
    ASSERT_TRUE(WriteFileReplacing(link.c_str(), "new"));
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(ReadFile(real), "new");
}

TEST(ReplaceFile, TargetThatCannotBeReplacedIsRefusedUnchanged)
{
    CTempDir dir;
    std::filesystem::create_directory(dir.File("folder.bmk"));
    const std::string readOnly = dir.Write("readonly.bmk", OLD_TEXT);
    ASSERT_EQ(::chmod(readOnly.c_str(), 0444), 0);
    const bool bRoot = ::geteuid() == 0;   // root may write a read-only file, as before
    EXPECT_FALSE(WriteFileReplacing(dir.File("folder.bmk").c_str(), "new"));
    EXPECT_FALSE(WriteFileReplacing(dir.File("no/such/dir.bmk").c_str(), "new"));
    // An empty path is refused too.
    EXPECT_FALSE(WriteFileReplacing("", "new"));
    EXPECT_EQ(WriteFileReplacing(readOnly.c_str(), "new"), bRoot);
    EXPECT_EQ(ReadFile(readOnly), bRoot ? "new" : OLD_TEXT);
    // Neither refused save left a temporary in the folder.
    EXPECT_EQ(SortedEntries(dir.Path()), (std::vector<std::string>{"folder.bmk", "readonly.bmk"}));
}

}
