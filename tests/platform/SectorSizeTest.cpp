/*
 * Checks that sector-size queries return a power of two from 512 to 65536 for paths on this
 * machine. For the root's block device, the answer must match that device's logical block size.
 * Missing or empty input falls back to 512 from GetSectorSize and to 0 from BlockDeviceSectorSize
 * and DirectIoAlignment. A directory's direct I/O alignment comes from a file inside it.
 */
#include "platform/storage/SectorSize.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

// n & (n - 1) clears the lowest set bit, so it is zero only for a single set bit. For example,
// 4096 & 4095 is 0, but 3072 & 3071 is 2048.
bool PowerOfTwoSector(uint32_t n)
{
    return n >= 512 && n <= 65536 && (n & (n - 1)) == 0;
}

TEST(SectorSize, MachinesOwnFileSystemsGivePlausibleSizes)
{
    for (const char* target : {"/", "/tmp", "/dev/shm", "/proc", ".", "/etc/hostname"}) {
        SCOPED_TRACE(target);
        struct stat st = {};
        // Paths that do not exist on this machine are skipped rather than counted as failures.
        if (stat(target, &st) != 0)
            continue;
        EXPECT_TRUE(PowerOfTwoSector(GetSectorSize(target))) << GetSectorSize(target);
    }
}

TEST(SectorSize, BlockDeviceAnswersWithItsLogicalBlockSize)
{
    struct stat st = {};
    ASSERT_EQ(stat("/", &st), 0);
    // A major number of 0 means the root has no block device to compare against, so the test is
    // skipped instead of failed.
    if (major(st.st_dev) == 0)
        GTEST_SKIP() << "the root file system is not on a block device here";
    const uint32_t n = BlockDeviceSectorSize(major(st.st_dev), minor(st.st_dev));
    ASSERT_NE(n, 0u) << "no logical_block_size under /sys/dev/block for the root device";
    EXPECT_TRUE(PowerOfTwoSector(n));
    // The path-based query on "/" must give the same number as asking the device directly.
    EXPECT_EQ(GetSectorSize("/"), n);
}

TEST(SectorSize, NothingToAskGivesTheDefault)
{
    EXPECT_EQ(GetSectorSize(nullptr), 512u);
    EXPECT_EQ(GetSectorSize(""), 512u);
    EXPECT_EQ(GetSectorSize("/no/such/place/at/all"), 512u);
    EXPECT_EQ(BlockDeviceSectorSize(0, 0), 0u);
    EXPECT_EQ(DirectIoAlignment("/no/such/place"), 0u);
}

TEST(SectorSize, AlignmentOfAFileIsAskedOfTheFileNotItsDirectory)
{
    CTempDir temp;
    ASSERT_FALSE(temp.Path().empty());
    const std::string dir = temp.Path().string();
    // With no file in the directory, there is nothing whose alignment can be read.
    EXPECT_EQ(DirectIoAlignment(dir.c_str()), 0u) << "an empty directory has no file to ask";
    {
        std::ofstream(dir + "/f") << "x";
    }
    const uint32_t n = DirectIoAlignment(dir.c_str());
    // Kernels before 6.1 or file systems without direct I/O report nothing.
    if (n != 0) {
        EXPECT_TRUE(PowerOfTwoSector(n));
        // The directory's answer must be the one its file gives.
        EXPECT_EQ(DirectIoAlignment((dir + "/f").c_str()), n);
    }
}

}
