// Telling whether new files in a folder are compressed by the file system:
// the mount that holds the folder, btrfs mount options and folder flags, and
// ZFS's answer, each on text handed in. The loop-mounted btrfs cases are in
// CompressionLoopTest.cpp.

#include "platform/Compression.h"

#include "tests/support/ReadFile.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <linux/fs.h>
#include <string>
#include <sys/stat.h>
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

}

// The dataset's compression comes from the zfs program, asked with the
// dataset's name as one argument: a program that answers "off" or an
// algorithm is believed; one that fails, says nothing or hangs (it is killed
// after two seconds) leaves the answer unknown and never "compresses".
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
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        CTempDir bin;
        const std::string program = bin.Write("zfs", std::string("#!/bin/sh\n") + c.pszScript + "\n");
        ASSERT_EQ(chmod(program.c_str(), 0755), 0);
        CSearchPathFirst path(bin.Path().string());
        const CompressionInfo info = ZfsDatasetCompression("tank/media files");
        EXPECT_EQ(info.bCompresses, c.bCompresses);
        EXPECT_EQ(info.strWhat, c.pszWhat);
        EXPECT_EQ(!info.strUnknown.empty(), c.bUnknown) << info.strUnknown;
    }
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
