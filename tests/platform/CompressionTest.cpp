// Telling whether new files in a folder are compressed by the file system:
// the mount that holds the folder, btrfs mount options and folder flags, and
// ZFS's answer, each on text handed in. The loop-mounted btrfs cases are in
// CompressionLoopTest.cpp.

#include "platform/storage/Compression.h"

#include "tests/support/FaultFs.h"
#include "tests/support/ReadFile.h"
#include "tests/support/StuckMount.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <linux/fs.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

std::string ReadFixture(const char* pszName)
{
    return ReadFile(std::string(TEST_FIXTURE_DIR) + "/" + pszName);
}

}

// Each path finds the mount that holds it, the longest mount point that is a
// whole-component prefix and the last mounted where one is mounted over; on
// btrfs its options tell whether new files are compressed.
TEST(Compression, PathsFindTheirMountAndItsBtrfsOptions)
{
    const std::string table = ReadFixture("compression.mountinfo");
    ASSERT_FALSE(table.empty());
    struct Case
    {
        const char* pszPath;
        uint64_t nMountId;
        const char* pszType;
        const char* pszSource;
        const char* pszCompression;   // strWhat on btrfs; empty: not compressed
    } cases[] = {
        {"/", 30, "btrfs", "/dev/nvme0n1p2", "btrfs compress=zstd:3"},
        {"/home/user/Downloads", 31, "btrfs", "/dev/nvme0n1p2", "btrfs compress=zstd:3"},
        {"/homework", 30, "btrfs", "/dev/nvme0n1p2", "btrfs compress=zstd:3"},
        {"/mnt/archive/data", 32, "btrfs", "/dev/sdb1", "btrfs compress-force=zstd:3"},
        {"/mnt/archive/scratch/run", 40, "tmpfs", "tmpfs", ""},
        {"/mnt/plain", 41, "btrfs", "/dev/sdg1", "btrfs compress=lzo"},
        {"/mnt/old/x", 34, "btrfs", "/dev/sdd1", "btrfs compress=zlib"},
        {"/mnt/lzo", 35, "btrfs", "/dev/sde1", "btrfs compress-force=lzo"},
        {"/mnt/vm/disk", 36, "btrfs", "/dev/sdf1", ""},
        {"/var/lib/data", 37, "ext4", "/dev/nvme0n1p3", ""},
        {"/tank/media files/film", 39, "zfs", "tank/media files", ""},
        {"/tank/music", 38, "zfs", "tank", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszPath);
        MountInfoLine mount;
        ASSERT_TRUE(FindMountOf(table, 0, c.pszPath, mount));
        EXPECT_EQ(mount.nMountId, c.nMountId);
        EXPECT_EQ(mount.strType, c.pszType);
        EXPECT_EQ(mount.strSource, c.pszSource);
        if (mount.strType == "btrfs") {
            const CompressionInfo info = BtrfsMountCompression(mount.strSuperOptions);
            EXPECT_EQ(info.bCompresses, *c.pszCompression != '\0');
            EXPECT_EQ(info.strWhat, c.pszCompression);
            EXPECT_EQ(info.strUnknown, "");
        }
    }
}

// The mount id from statx picks its line even where the same mount point is
// mounted over; an id not in the table, or a table with no mount that holds
// the path, finds nothing.
TEST(Compression, MountIdPicksItsLine)
{
    const std::string table = ReadFixture("compression.mountinfo");
    MountInfoLine mount;
    ASSERT_TRUE(FindMountOf(table, 33, "", mount));
    EXPECT_EQ(mount.strSource, "/dev/sdc1");
    EXPECT_EQ(mount.strSuperOptions, "rw,relatime,space_cache=v2,subvolid=5,subvol=/");
    EXPECT_FALSE(BtrfsMountCompression(mount.strSuperOptions).bCompresses);
    ASSERT_TRUE(FindMountOf(table, 41, "", mount));
    EXPECT_EQ(mount.strSource, "/dev/sdg1");
    EXPECT_FALSE(FindMountOf(table, 99, "", mount));
    EXPECT_FALSE(FindMountOf("", 0, "/", mount));
    EXPECT_FALSE(FindMountOf("33 30 0:41 / /mnt/plain rw - btrfs /dev/sdc1 rw\n", 0, "/mnt", mount));
}

// btrfs options as the kernel shows them, and as a user may have typed them:
// the last compression option wins, "no" turns it off, nodatacow and
// nodatasum leave nothing to compress, and options that merely start alike
// are not compression.
TEST(Compression, BtrfsMountOptions)
{
    struct Case
    {
        const char* pszOptions;
        const char* pszCompression;   // empty: not compressed
    } cases[] = {
        {"rw,relatime,space_cache=v2,subvolid=5,subvol=/", ""},
        {"", ""},
        {"rw,compress", "btrfs compress"},
        {"compress=zstd:3", "btrfs compress=zstd:3"},
        {"rw,compress-force=zstd:3,space_cache=v2", "btrfs compress-force=zstd:3"},
        {"compress-force", "btrfs compress-force"},
        {"compress=no", ""},
        {"compress-force=none", ""},
        {"compress=zstd,compress=no", ""},
        {"compress=no,compress=lzo", "btrfs compress=lzo"},
        {"rw,nodatasum,nodatacow", ""},
        {"rw,nodatacow,compress=zstd", "btrfs compress=zstd"},
        {"rw,compressed,compression=zstd,compress_x", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszOptions);
        const CompressionInfo info = BtrfsMountCompression(c.pszOptions);
        EXPECT_EQ(info.bCompresses, *c.pszCompression != '\0');
        EXPECT_EQ(info.strWhat, c.pszCompression);
        EXPECT_EQ(info.strUnknown, "");
    }
}

// A new file takes its folder's flags and property: no copy-on-write rules
// compression out, compress-force beats the folder's "do not compress", the
// folder's own "compress" or property turns it on over a plain mount.
TEST(Compression, BtrfsFolderFlagsAndProperty)
{
    struct Case
    {
        const char* pszName;
        const char* pszOptions;
        unsigned nFlags;
        const char* pszProperty;
        const char* pszCompression;   // empty: not compressed
    } cases[] = {
        {"plain", "rw,relatime", 0, "", ""},
        {"chattr +c", "rw,relatime", FS_COMPR_FL, "", "btrfs folder compression flag (chattr +c)"},
        {"property", "rw,relatime", FS_COMPR_FL, "zstd", "btrfs folder compression=zstd"},
        {"property without flag", "rw", 0, "lzo", "btrfs folder compression=lzo"},
        {"property no", "rw,relatime", FS_NOCOMP_FL, "no", ""},
        {"chattr -c on compress mount", "rw,compress=zstd:3", FS_NOCOMP_FL, "", ""},
        {"forced over no-compress flag", "rw,compress-force=zstd:3", FS_NOCOMP_FL, "", "btrfs compress-force=zstd:3"},
        {"compress mount", "rw,compress=zstd:3", 0, "", "btrfs compress=zstd:3"},
        {"flag over compress mount", "rw,compress=zstd:3", FS_COMPR_FL, "",
         "btrfs folder compression flag (chattr +c)"},
        {"nocow folder", "rw,compress-force=zstd", FS_NOCOW_FL | FS_COMPR_FL, "zstd", ""},
        {"nodatacow mount", "rw,nodatacow", FS_COMPR_FL, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        const CompressionInfo info = BtrfsFolderCompression(c.pszOptions, c.nFlags, c.pszProperty);
        EXPECT_EQ(info.bCompresses, *c.pszCompression != '\0');
        EXPECT_EQ(info.strWhat, c.pszCompression);
    }
}

// What zfs printed: "off" is none, any algorithm compresses, nothing is
// unknown and never claimed as compression.
TEST(Compression, ZfsValues)
{
    struct Case
    {
        const char* pszOutput;
        bool bCompresses;
        const char* pszWhat;
        bool bUnknown;
    } cases[] = {
        {"off\n", false, "", false},
        {"on\n", true, "ZFS compression=on", false},
        {"lz4\n", true, "ZFS compression=lz4", false},
        {"zstd-3", true, "ZFS compression=zstd-3", false},
        {"gzip-9\n", true, "ZFS compression=gzip-9", false},
        {"", false, "", true},
        {"-\n", false, "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszOutput);
        const CompressionInfo info = ZfsCompression(c.pszOutput);
        EXPECT_EQ(info.bCompresses, c.bCompresses);
        EXPECT_EQ(info.strWhat, c.pszWhat);
        EXPECT_EQ(!info.strUnknown.empty(), c.bUnknown);
    }
}

// On this machine's own folders: a folder that does not exist is "not
// compressing" with the reason; an existing one gets an answer without one
// unless it is on ZFS with no way to ask.
TEST(Compression, RealFoldersNeverFail)
{
    CTempDir dir;
    const CompressionInfo missing = CompressionBelow(dir.File("missing").c_str());
    EXPECT_FALSE(missing.bCompresses);
    EXPECT_NE(missing.strUnknown, "");
    const CompressionInfo none = CompressionBelow(nullptr);
    EXPECT_FALSE(none.bCompresses);
    EXPECT_NE(none.strUnknown, "");

    const CompressionInfo here = CompressionBelow(dir.Path().c_str());
    EXPECT_EQ(here.bCompresses, !here.strWhat.empty());
    EXPECT_TRUE(here.strUnknown.empty() || !here.bCompresses) << here.strUnknown;
}

namespace {

// Puts a folder first on the search path for as long as it lives.
class CSearchPathFirst
{
public:
    explicit CSearchPathFirst(const std::string& dir)
    {
        const char* pszOld = std::getenv("PATH");
        m_bHadPath = pszOld != nullptr;
        m_old = pszOld ? pszOld : "";
        setenv("PATH", (dir + (m_bHadPath ? ":" + m_old : std::string())).c_str(), 1);
    }
    ~CSearchPathFirst()
    {
        if (m_bHadPath)
            setenv("PATH", m_old.c_str(), 1);
        else
            unsetenv("PATH");
    }
    CSearchPathFirst(const CSearchPathFirst&) = delete;
    CSearchPathFirst& operator=(const CSearchPathFirst&) = delete;

private:
    std::string m_old;
    bool m_bHadPath = false;
};

// Neither gone nor a zombie left for its new parent to reap.
bool Running(pid_t pid)
{
    const std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
    const size_t nName = stat.rfind(')');
    return nName != std::string::npos && stat.compare(nName, 4, ") Z ") != 0;
}

// A process sent SIGKILL, which is delivered when the kernel next runs it:
// on a loaded machine that is a moment later, so a bounded wait, not a glance.
bool GoneWithin(pid_t pid, std::chrono::seconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (Running(pid)) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

}

// The dataset's compression comes from the zfs program, asked with the
// dataset's name as one argument: a program that answers "off" or an
// algorithm is believed; one that fails, says nothing or hangs, even after
// closing its output, is killed at the two-second bound and leaves the
// answer unknown, never "compresses".
TEST(Compression, ZfsIsAskedThroughItsProgram)
{
    struct Case
    {
        const char* pszName;
        const char* pszScript;   // the body of a fake zfs
        bool bCompresses;
        const char* pszWhat;
        bool bUnknown;
    } cases[] = {
        {"lz4", "[ \"$#\" = 6 ] && [ \"$*\" = 'get -H -o value compression tank/media files' ] && echo lz4 || exit 2",
         true, "ZFS compression=lz4", false},
        {"off", "echo off", false, "", false},
        {"fails", "echo \"cannot open '$6': dataset does not exist\" >&2; exit 1", false, "", true},
        {"silent", "exit 0", false, "", true},
        {"hangs", "exec sleep 30", false, "", true},
        {"answers, then hangs", "echo lz4; exec >&-; exec sleep 30", false, "", true},
        {"answers, then its child hangs", "echo lz4; exec >&-; sleep 30 & echo $! > \"$PIDFILE\"; wait", false, "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        CTempDir bin;
        const std::string pidFile = bin.File("pid");
        // The process to outlive the call, if any would: the script itself, or its child.
        const std::string program = bin.Write("zfs", "#!/bin/sh\nPIDFILE='" + pidFile + "'\necho $$ > \"$PIDFILE\"\n" +
                                                         std::string(c.pszScript) + "\n");
        ASSERT_EQ(chmod(program.c_str(), 0755), 0);
        const auto start = std::chrono::steady_clock::now();
        const CompressionInfo info = ZfsDatasetCompression("tank/media files", {bin.Path().string()});
        // Well short of the scripts' 30 s: the bound held for the program itself.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(15));
        EXPECT_EQ(info.bCompresses, c.bCompresses);
        EXPECT_EQ(info.strWhat, c.pszWhat);
        EXPECT_EQ(!info.strUnknown.empty(), c.bUnknown) << info.strUnknown;
        // Killed and reaped, with what it started: nothing of it lives on.
        const pid_t pid = static_cast<pid_t>(std::stol(ReadFile(pidFile)));
        EXPECT_TRUE(GoneWithin(pid, std::chrono::seconds(5))) << "zfs (" << pid << ") still there";
        EXPECT_EQ(ZfsDatasetCompression("tank", {}).strUnknown, "ZFS dataset tank: no zfs program to ask");
    }
}

// zfs runs with PATH and LC_ALL=C as its whole environment (nothing of the
// caller's, here TARNWICK_CALLER) and without the caller's descriptors.
TEST(Compression, ZfsRunsWithItsOwnEnvironmentOnly)
{
    CTempDir bin;
    setenv("TARNWICK_CALLER", "1", 1);
    const int fd = open(bin.Path().c_str(), O_RDONLY | O_DIRECTORY);   // inheritable on purpose
    ASSERT_GE(fd, 0);
    const std::string script = "#!/bin/sh\n"
                               "[ -z \"$TARNWICK_CALLER\" ] && [ \"$LC_ALL\" = C ] && "
                               "[ \"$PATH\" = /usr/sbin:/usr/bin:/sbin:/bin ] && [ ! -e /proc/$$/fd/" +
                               std::to_string(fd) + " ] && echo lz4 || echo off\n";
    const std::string program = bin.Write("zfs", script);
    ASSERT_EQ(chmod(program.c_str(), 0755), 0);
    const CompressionInfo info = ZfsDatasetCompression("tank", {bin.Path().string()});
    close(fd);
    unsetenv("TARNWICK_CALLER");
    EXPECT_EQ(info.strWhat, "ZFS compression=lz4") << info.strUnknown;
}

// Only a zfs that no one but root (or we) can change is run: one first on
// the caller's PATH never is, nor one in a folder or a file others may
// write, nor one reached through a link to such a place.
TEST(Compression, ZfsIsRunOnlyFromFoldersOthersCannotWrite)
{
    CTempDir bin;
    const std::string marker = bin.File("ran");
    const std::string program = bin.Write("zfs", "#!/bin/sh\n: > '" + marker + "'\necho lz4\n");
    ASSERT_EQ(chmod(program.c_str(), 0755), 0);
    {
        CSearchPathFirst path(bin.Path().string());
        const CompressionInfo info = ZfsDatasetCompression("tank");
        EXPECT_FALSE(std::filesystem::exists(marker)) << "a zfs on the caller's PATH was run";
        EXPECT_FALSE(info.bCompresses);
    }

    CTempDir other;
    const std::filesystem::path link = other.Path() / "zfs";
    std::filesystem::create_symlink(program, link);
    struct Case
    {
        const char* pszName;
        mode_t nFolderMode;
        mode_t nFileMode;
        bool bThroughLink;
        bool bRun;
    } cases[] = {
        {"folder and file only ours", 0755, 0755, false, true},
        {"link to them", 0755, 0755, true, true},
        {"folder anyone may write", 0777, 0755, false, false},
        {"folder its group may write", 0775, 0755, false, false},
        {"file anyone may write", 0755, 0757, false, false},
        {"link to a folder anyone may write", 0777, 0755, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        std::filesystem::remove(marker);
        ASSERT_EQ(chmod(bin.Path().c_str(), c.nFolderMode), 0);
        ASSERT_EQ(chmod(program.c_str(), c.nFileMode), 0);
        const std::string folder = (c.bThroughLink ? other.Path() : bin.Path()).string();
        const CompressionInfo info = ZfsDatasetCompression("tank", {"relative/is/skipped", folder});
        EXPECT_EQ(std::filesystem::exists(marker), c.bRun);
        EXPECT_EQ(info.bCompresses, c.bRun) << info.strUnknown;
        EXPECT_EQ(info.strUnknown, c.bRun ? "" : "ZFS dataset tank: no zfs program to ask");
    }
    chmod(bin.Path().c_str(), 0700);
}

// A zfs stuck in the kernel (here in statfs of a FUSE mount that does not
// answer) cannot be reaped even once killed: the call still returns at its
// bound, and later calls start no second one until it has been reaped.
TEST(Compression, ZfsStuckInTheKernelIsNotWaitedForNorAskedTwice)
{
    SKIP_WITHOUT_FAULTFS();
    CFaultFs fs;
    ASSERT_TRUE(fs.Mounted()) << fs.Error();
    const std::string point = fs.MountDir().string();
    CTempDir bin;
    const std::string marker = bin.File("runs");
    // It prints "lz4" once statfs of the mount comes back.
    const std::string program = bin.Write(
        "zfs", "#!/bin/sh\necho >> '" + marker + "'\nexec stat -f -c lz4 '" + point + "'\n");
    ASSERT_EQ(chmod(program.c_str(), 0755), 0);
    fs.Set("statfs_hang", "1");

    const auto start = std::chrono::steady_clock::now();
    const CompressionInfo stuck = ZfsDatasetCompression("tank", {bin.Path().string()});
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(15));
    EXPECT_EQ(stuck.strUnknown, "ZFS: zfs get gave no answer within 2 s");
    const CompressionInfo again = ZfsDatasetCompression("tank", {bin.Path().string()});
    EXPECT_EQ(again.strUnknown, "ZFS: an earlier zfs get has not ended");
    EXPECT_EQ(ReadFile(marker), "\n");   // started once

    std::string why;
    ASSERT_TRUE(ReleaseStuckMount(fs, why)) << why;
    // Once it has gone, the next call reaps it and asks anew.
    CompressionInfo later;
    for (int i = 0; i < 100; ++i) {
        later = ZfsDatasetCompression("tank", {bin.Path().string()});
        if (later.strUnknown != "ZFS: an earlier zfs get has not ended")
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_EQ(later.strWhat, "ZFS compression=lz4") << later.strUnknown;
}

// Without any zfs program the answer is unknown, and not "compresses".
TEST(Compression, ZfsWithoutItsProgramIsUnknown)
{
    for (const char* pszSystem : {"/usr/sbin/zfs", "/sbin/zfs"})
        if (access(pszSystem, X_OK) == 0)
            GTEST_SKIP() << pszSystem << " is installed";
    CTempDir empty;
    const char* pszOld = std::getenv("PATH");
    const std::string old = pszOld ? pszOld : "";
    setenv("PATH", empty.Path().c_str(), 1);
    const CompressionInfo info = ZfsDatasetCompression("tank");
    if (pszOld)
        setenv("PATH", old.c_str(), 1);
    else
        unsetenv("PATH");
    EXPECT_FALSE(info.bCompresses);
    EXPECT_EQ(info.strUnknown, "ZFS dataset tank: no zfs program to ask");
}
