// Compression detection on a real btrfs made for the test on a loop device,
// checked against what reaches the device: zeros written to a new file in
// the folder take far less than their size where compression is said to be
// on, and all of it where not. Needs root, losetup and mkfs.btrfs; skips with
// the reason where any is missing.

#include "platform/storage/BlockDevices.h"
#include "platform/storage/Compression.h"
#include "tests/support/LoopMount.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <linux/fs.h>
#include <ostream>
#include <string>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr uint64_t MIB = 1024 * 1024;
constexpr uint64_t ZERO_BYTES = 16 * MIB;
constexpr const char* MKFS_BTRFS = "mkfs.btrfs -q -f";

// The share of ZERO_BYTES of zeros, written to a new file in folder and
// synced, that the devices wrote; -1 when it could not be measured.
int ShareOfZerosWritten(const std::string& folder, const std::vector<std::string>& devices)
{
    DeviceCounters before;
    DeviceCounters after;
    if (!ReadDeviceSectors(devices, before))
        return -1;
    const int fd = open((folder + "/zeros").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return -1;
    const std::vector<char> zeros(MIB, 0);
    bool bOk = true;
    for (uint64_t nDone = 0; bOk && nDone < ZERO_BYTES; nDone += MIB)
        bOk = write(fd, zeros.data(), zeros.size()) == static_cast<ssize_t>(zeros.size());
    bOk = bOk && fsync(fd) == 0;
    close(fd);
    if (!bOk || !ReadDeviceSectors(devices, after))
        return -1;
    return ShareOfRequested(after.nBytesWritten - before.nBytesWritten, ZERO_BYTES);
}

// Sets inode flags on a folder, as chattr does.
bool AddFolderFlags(const std::string& folder, int nFlags)
{
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    int nOld = 0;
    bool bOk = ioctl(fd, FS_IOC_GETFLAGS, &nOld) == 0;
    const int nNew = nOld | nFlags;
    bOk = bOk && ioctl(fd, FS_IOC_SETFLAGS, &nNew) == 0;
    close(fd);
    return bOk;
}

struct FolderCase
{
    const char* pszName;
    const char* pszMountData;   // for mount(2)
    int nFolderFlags;           // set on a new folder before anything is written in it
    const char* pszWhat;        // the start of strWhat; null: not compressed
};

void PrintTo(const FolderCase& c, std::ostream* pOut)
{
    *pOut << c.pszName;
}

class CompressionOnBtrfs : public testing::TestWithParam<FolderCase>
{
};

// What CompressionBelow says of a folder is what the device sees: on the
// mount's own folder and on a new folder with the flags given, the answer
// names the setting that compresses, and zeros then take less than half their
// size on the loop device, or else it says no and they take all of it. The
// devices below are found on every mount.
TEST_P(CompressionOnBtrfs, AnswerMatchesWhatReachesTheDevice)
{
    const FolderCase& c = GetParam();
    if (const std::string why = CLoopMount::Unavailable(LoopLayer::LOOP, MKFS_BTRFS); !why.empty())
        GTEST_SKIP() << why;
    CLoopMount loop;
    if (const std::string why = loop.Make(LoopLayer::LOOP, "btrfs", MKFS_BTRFS, 256 * MIB, c.pszMountData);
        !why.empty())
        GTEST_SKIP() << why;

    const BlockDeviceList devices = BlockDevicesBelow(loop.MountDir().c_str());
    ASSERT_EQ(devices.names, std::vector<std::string>{loop.DeviceName()}) << devices.strReason;

    std::string folder = loop.MountDir();
    if (c.nFolderFlags != 0) {
        folder += "/folder";
        ASSERT_EQ(mkdir(folder.c_str(), 0700), 0) << std::strerror(errno);
        ASSERT_TRUE(AddFolderFlags(folder, c.nFolderFlags)) << std::strerror(errno);
    }

    const CompressionInfo info = CompressionBelow(folder.c_str());
    EXPECT_EQ(info.strUnknown, "");
    EXPECT_EQ(info.bCompresses, c.pszWhat != nullptr);
    if (c.pszWhat)
        EXPECT_EQ(info.strWhat.substr(0, std::strlen(c.pszWhat)), c.pszWhat) << info.strWhat;
    else
        EXPECT_EQ(info.strWhat, "");

    const int nShare = ShareOfZerosWritten(folder, devices.names);
    ASSERT_GE(nShare, 0);
    if (c.pszWhat)
        EXPECT_LT(nShare, 50);
    else
        EXPECT_GE(nShare, 95);
}

const FolderCase FOLDERS[] = {
    {"compress_force_zstd", "compress-force=zstd", 0, "btrfs compress-force=zstd"},
    {"compress_lzo", "compress=lzo", 0, "btrfs compress=lzo"},
    {"compress_no", "compress=no", 0, nullptr},
    {"plain", "", 0, nullptr},
    // chattr +c: the kernel gives the folder the compression property too,
    // with the mount's algorithm or zlib.
    {"plain_folder_flag", "", FS_COMPR_FL, "btrfs folder compression="},
    // chattr -c keeps "compress" from the folder's files, not "compress-force".
    {"compress_folder_noflag", "compress=zstd", FS_NOCOMP_FL, nullptr},
    {"compress_force_folder_noflag", "compress-force=zstd", FS_NOCOMP_FL, "btrfs compress-force=zstd"},
    // chattr +C: files without copy-on-write are never compressed.
    {"compress_force_folder_nocow", "compress-force=zstd", FS_NOCOW_FL, nullptr},
};

INSTANTIATE_TEST_SUITE_P(Mounts, CompressionOnBtrfs, testing::ValuesIn(FOLDERS),
                         [](const testing::TestParamInfo<FolderCase>& param) { return param.param.pszName; });

// The btrfs compression property on a folder, as `btrfs property set`
// leaves it, is named in the answer, and the files made there are compressed.
TEST(CompressionOnBtrfsProperty, PropertyIsNamed)
{
    if (const std::string why = CLoopMount::Unavailable(LoopLayer::LOOP, MKFS_BTRFS); !why.empty())
        GTEST_SKIP() << why;
    if (!HaveCommand("btrfs"))
        GTEST_SKIP() << "the btrfs program is not installed";
    CLoopMount loop;
    if (const std::string why = loop.Make(LoopLayer::LOOP, "btrfs", MKFS_BTRFS, 256 * MIB); !why.empty())
        GTEST_SKIP() << why;
    const std::string folder = loop.MountDir() + "/folder";
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0) << std::strerror(errno);
    std::string out;
    ASSERT_TRUE(RunCommand("btrfs property set " + folder + " compression zstd", out)) << out;

    const CompressionInfo info = CompressionBelow(folder.c_str());
    EXPECT_TRUE(info.bCompresses);
    EXPECT_EQ(info.strWhat, "btrfs folder compression=zstd");
    const int nShare = ShareOfZerosWritten(folder, BlockDevicesBelow(folder.c_str()).names);
    ASSERT_GE(nShare, 0);
    EXPECT_LT(nShare, 50);
}

}
