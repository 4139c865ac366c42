/*
 * Tests the block-device helpers without making a loop device: which devices lie below a path,
 * parsing of sysfs stat lines, reading counters by device name, listing btrfs members from a
 * made-up tree, the whole-percent share, and the load worked out from two counter snapshots. Tests
 * that depend on the host's own mounts leave out rows or skip when the host differs, so they hold
 * on any machine that runs them. The pure functions are driven by tables whose rows give input and
 * expected output together.
 */
#include "platform/storage/BlockDevices.h"

#include "tests/support/FaultFs.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <linux/magic.h>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr uint64_t MIB = 1024 * 1024;

// True only if sysfs has a readable stat file for that name; used to check that a returned name is
// one whose counters exist.
bool SysClassBlockHasStat(const std::string& name)
{
    return access(("/sys/class/block/" + name + "/stat").c_str(), R_OK) == 0;
}

TEST(BlockDevices, PlacesWithoutABlockDeviceAreNotMeasured)
{
    struct Case
    {
        const char* pszPath;
        long nRequiredType;   // the row is skipped unless the path has this type; 0: any
    };
    // Each row is a place with no block device behind it; only /dev/shm asks for a type, because
    // the row proves something only when it really is tmpfs.
    const Case cases[] = {
        {"/proc", 0},
        {"/proc/self/status", 0},
        {"/sys", 0},
        {"/dev/shm", TMPFS_MAGIC},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszPath);
        struct statfs sfs = {};
        // A path that is missing, or of another type than its row asks for, is reported and left
        // out rather than failed.
        if (statfs(c.pszPath, &sfs) != 0 || (c.nRequiredType && static_cast<long>(sfs.f_type) != c.nRequiredType)) {
            std::printf("note: %s is not there as expected here; row left out\n", c.pszPath);
            continue;
        }
        const BlockDeviceList list = BlockDevicesBelow(c.pszPath);
        // The streamed front() is evaluated only when the expectation fails, that is when the list
        // is not empty, so it never reads an empty vector.
        EXPECT_TRUE(list.names.empty()) << list.names.front();
        EXPECT_FALSE(list.strReason.empty());
    }
}

TEST(BlockDevices, MissingOrEmptyPathIsNotMeasured)
{
    // A null pointer is among the inputs, so BlockDevicesBelow must accept null as well as an
    // empty or missing path, each giving no devices and a reason.
    for (const char* pszPath : {static_cast<const char*>(nullptr), "", "/nonexistent/tarnwick/path"}) {
        SCOPED_TRACE(pszPath ? pszPath : "(null)");
        const BlockDeviceList list = BlockDevicesBelow(pszPath);
        EXPECT_TRUE(list.names.empty());
        EXPECT_FALSE(list.strReason.empty());
    }
}

// Whatever the temporary directory's file system is here: a device number
// with a block device behind it gives exactly that device, whose counters
// can be read; an anonymous one gives none. A file answers as its directory.
TEST(BlockDevices, TemporaryDirectoryAnswersByItsDeviceNumber)
{
    CTempDir dir;
    const std::string file = dir.Write("probe", "x");
    struct stat st = {};
    ASSERT_EQ(stat(dir.Path().c_str(), &st), 0);
    struct statfs sfs = {};
    ASSERT_EQ(statfs(dir.Path().c_str(), &sfs), 0);
    // This test expects the answer to follow the directory's st_dev; btrfs and overlay are left to
    // the loop-device tests.
    if (sfs.f_type == BTRFS_SUPER_MAGIC || sfs.f_type == OVERLAYFS_SUPER_MAGIC)
        GTEST_SKIP() << "the temporary directory is on btrfs or overlay here; the loop-device tests cover those";
    // The /sys/dev/block/MAJOR:MINOR link exists only for a device number backed by a block
    // device; for st_dev 8:1 it is /sys/dev/block/8:1, and its target's last component is the
    // kernel's name, such as sda1.
    const std::string devLink =
        "/sys/dev/block/" + std::to_string(major(st.st_dev)) + ":" + std::to_string(minor(st.st_dev));
    const bool bBlock = std::filesystem::exists(devLink);

    // The directory and a file inside it must give the same answer.
    for (const std::string& path : {dir.Path().string(), file}) {
        SCOPED_TRACE(path);
        const BlockDeviceList list = BlockDevicesBelow(path.c_str());
        if (!bBlock) {
            EXPECT_TRUE(list.names.empty());
            EXPECT_FALSE(list.strReason.empty());
            continue;
        }
        ASSERT_EQ(list.names.size(), 1u) << list.strReason;
        // The expected name is the link target's last component, so a partition must be named as
        // itself, not as its disk.
        EXPECT_EQ(list.names[0], std::filesystem::read_symlink(devLink).filename().string());
        EXPECT_TRUE(SysClassBlockHasStat(list.names[0]));
        DeviceCounters counters;
        // Counters must be readable for the name returned.
        EXPECT_TRUE(ReadDeviceSectors(list.names, counters));
    }
}

TEST(BlockDevices, FuseMountIsNotMeasured)
{
    SKIP_WITHOUT_FAULTFS();
    CFaultFs fs;
    ASSERT_TRUE(fs.Mounted()) << fs.Error();
    // A FUSE mount has no block device behind it, so it must give an empty list with a reason.
    const BlockDeviceList list = BlockDevicesBelow(fs.MountDir().c_str());
    EXPECT_TRUE(list.names.empty()) << list.names.front();
    EXPECT_FALSE(list.strReason.empty());
}

TEST(BlockDevices, StatLineGivesThirdAndSeventhFields)
{
    struct Case
    {
        const char* pszLine;
        bool bOk;
        uint64_t nRead;
        uint64_t nWritten;
    };
    // The outputs are the raw third and seventh fields. Rows cover the seventeen- and eleven-field
    // layouts, exactly seven fields, a leading tab and the largest uint64; fewer than seven
    // fields, an empty line, a minus sign, a letter or one past UINT64_MAX must fail.
    const Case cases[] = {
        // A current kernel's seventeen padded counters.
        {"  724666   743430 114668962   222745   715295   736040 236344698   475768        0   198620   754915    "
         "94126       27 105040720    51961    33545     4440\n",
         true, 114668962, 236344698},
        // The eleven of older kernels.
        {"1 2 3 4 5 6 7 8 9 10 11\n", true, 3, 7},
        {"0 0 0 0 0 0 0", true, 0, 0},
        {"\t9 9 18446744073709551615 9 9 9 1 9", true, UINT64_MAX, 1},
        {"1 2 3 4 5 6\n", false, 0, 0},
        {"", false, 0, 0},
        {"1 2 -3 4 5 6 7", false, 0, 0},
        {"1 2 x 4 5 6 7", false, 0, 0},
        {"1 2 18446744073709551616 4 5 6 7", false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszLine);
        // Both outputs start at 42 so a success that leaves them unwritten would show; failing
        // rows do not check them.
        uint64_t nRead = 42;
        uint64_t nWritten = 42;
        ASSERT_EQ(ParseDeviceStat(c.pszLine, nRead, nWritten), c.bOk);
        if (c.bOk) {
            EXPECT_EQ(nRead, c.nRead);
            EXPECT_EQ(nWritten, c.nWritten);
        }
    }
}

TEST(BlockDevices, CountersOfNamesThatAreNotDevicesCannotBeRead)
{
    // Names that are not devices, an empty one and ones that climb out with .. must all fail.
    const std::vector<std::vector<std::string>> cases = {
        {"tarnwick-no-such-device"},
        {""},
        {".."},
        {"../../proc/self"},
    };
    for (const std::vector<std::string>& names : cases) {
        SCOPED_TRACE(names[0]);
        // Counters start at 7 and 8 to show that a failed read leaves them untouched.
        DeviceCounters counters{7, 8};
        EXPECT_FALSE(ReadDeviceSectors(names, counters));
        EXPECT_EQ(counters.nBytesRead, 7u);
        EXPECT_EQ(counters.nBytesWritten, 8u);
    }
    // An empty list is a success, with both counters set to zero.
    DeviceCounters none{7, 8};
    EXPECT_TRUE(ReadDeviceSectors({}, none));
    EXPECT_EQ(none.nBytesRead, 0u);
    EXPECT_EQ(none.nBytesWritten, 0u);
}

// The sysfs listing of a btrfs file system's members, on a made-up tree:
// only entries that are block devices with counters are kept.
TEST(BlockDevices, BtrfsMembersAreTheListedBlockDevices)
{
    // devices stands in the place of a btrfs devices directory and class-block in the place of
    // /sys/class/block.
    CTempDir dir;
    const std::filesystem::path devices = dir.Path() / "devices";
    const std::filesystem::path classBlock = dir.Path() / "class-block";
    std::filesystem::create_directories(devices);
    // nvme0n1p2 gets a stat file but no link from devices, so it must not appear.
    for (const char* pszName : {"sdb", "loop3", "nvme0n1p2"}) {
        std::filesystem::create_directories(classBlock / pszName);
        FILE* f = std::fopen((classBlock / pszName / "stat").c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs("0 0 0 0 0 0 0 0 0 0 0\n", f);
        std::fclose(f);
    }
    // not-a-device is a dangling link with no stat file behind it and must be dropped.
    for (const char* pszEntry : {"sdb", "loop3", "not-a-device"})
        std::filesystem::create_directory_symlink(classBlock / pszEntry, devices / pszEntry);

    const BlockDeviceList list = BtrfsMemberDevices(devices.string(), classBlock.string());
    // The expected order is by name, not the order the links were made.
    EXPECT_EQ(list.names, (std::vector<std::string>{"loop3", "sdb"}));

    // An empty directory and a missing one must both give no names and a reason.
    std::filesystem::create_directory(dir.Path() / "empty");
    const BlockDeviceList empty = BtrfsMemberDevices((dir.Path() / "empty").string(), classBlock.string());
    EXPECT_TRUE(empty.names.empty());
    EXPECT_FALSE(empty.strReason.empty());

    const BlockDeviceList missing = BtrfsMemberDevices((dir.Path() / "missing").string(), classBlock.string());
    EXPECT_TRUE(missing.names.empty());
    EXPECT_FALSE(missing.strReason.empty());
}

TEST(BlockDevices, ShareIsAWholePercentRoundedDownAndClamped)
{
    struct Case
    {
        uint64_t nDevice;
        uint64_t nRequested;
        int nShare;
    };
    // Nothing requested gives -1; otherwise device bytes times 100 over requested bytes, rounded
    // down and capped at 999. 8 MiB - 512 of 8 MiB is 99.99, giving 99; 100000 of 1000 would be
    // 10000, capped to 999. The UINT64_MAX rows need arithmetic that does not overflow: half of
    // UINT64_MAX gives 49.
    const Case cases[] = {
        {0, 0, -1},
        {5 * MIB, 0, -1},
        {0, 8 * MIB, 0},
        {4 * MIB, 8 * MIB, 50},
        {8 * MIB - 512, 8 * MIB, 99},
        {8 * MIB, 8 * MIB, 100},
        {8 * MIB + 4096, 8 * MIB, 100},
        {16 * MIB, 8 * MIB, 200},
        {9990, 1000, 999},
        {100000, 1000, 999},
        {UINT64_MAX, 1, 999},
        {UINT64_MAX, UINT64_MAX, 100},
        {UINT64_MAX / 2, UINT64_MAX, 49},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.nDevice) + " of " + std::to_string(c.nRequested));
        EXPECT_EQ(ShareOfRequested(c.nDevice, c.nRequested), c.nShare);
    }
}

}   // namespace

TEST(BlockDevices, StatLineGivesRequestsSectorsAndTimeInQueue)
{
    struct Case
    {
        const char* pszLine;
        bool bOk;
        DeviceStat expected;
    };
    // Fields one, three, five, seven and eleven are kept; with fewer than eleven fields bQueueMs
    // is false and nQueueMs 0, and fewer than seven fails.
    const Case cases[] = {
        {"  724666   743430 114668962   222745   715295   736040 236344698   475768        0   198620   754915    "
         "94126       27 105040720    51961    33545     4440\n",
         true, {724666, 114668962, 715295, 236344698, 754915, true}},
        {"1 2 3 4 5 6 7 8 9 10 11\n", true, {1, 3, 5, 7, 11, true}},
        // Too old for the time in queue: the rest still counts.
        {"1 2 3 4 5 6 7 8 9 10\n", true, {1, 3, 5, 7, 0, false}},
        {"1 2 3 4 5 6 7", true, {1, 3, 5, 7, 0, false}},
        {"1 2 3 4 5 6", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszLine);
        DeviceStat stat;
        ASSERT_EQ(ParseDeviceStatLine(c.pszLine, stat), c.bOk);
        if (!c.bOk)
            continue;
        EXPECT_EQ(stat.nReadsCompleted, c.expected.nReadsCompleted);
        EXPECT_EQ(stat.nSectorsRead, c.expected.nSectorsRead);
        EXPECT_EQ(stat.nWritesCompleted, c.expected.nWritesCompleted);
        EXPECT_EQ(stat.nSectorsWritten, c.expected.nSectorsWritten);
        EXPECT_EQ(stat.nQueueMs, c.expected.nQueueMs);
        EXPECT_EQ(stat.bQueueMs, c.expected.bQueueMs);
    }
}

TEST(BlockDevices, LoadIsTimeInQueueOverThePhaseAndBytesPerRequest)
{
    DeviceCounters before;
    before.nBytesRead = 1000;
    before.nBytesWritten = 2000;
    before.nReadsCompleted = 10;
    before.nWritesCompleted = 20;
    before.nQueueMs = 500;
    before.bQueueMs = true;
    struct Case
    {
        const char* pszName;
        bool bRead;
        uint64_t nBytes;      // grown in the phase's direction
        uint64_t nRequests;   // grown in the phase's direction
        uint64_t nQueueMs;    // grown
        bool bQueueMs;
        uint64_t nPhaseMs;
        int32_t nInFlightHundredths;
        uint64_t nRequestBytes;
    };
    // Hundredths in flight are queue-time growth times 100 over phase time: 8000 ms over 4000 ms
    // gives 200, 1000 over 4000 gives 25. Request bytes are byte growth over request growth:
    // 409600 over 100 is 4096. No requests gives 0 for both; no queue time or no phase time gives
    // -1, yet bytes per request still count.
    const Case cases[] = {
        {"reads, two in flight", true, 4096 * 100, 100, 8000, true, 4000, 200, 4096},
        {"writes, a quarter in flight", false, 1 << 20, 2, 1000, true, 4000, 25, 1 << 19},
        {"nothing completed", true, 0, 0, 0, true, 4000, 0, 0},
        {"no time in queue from the kernel", false, 4096, 1, 10, false, 4000, -1, 4096},
        {"no phase time", true, 4096, 1, 10, true, 0, -1, 4096},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        // Only the phase's direction grows, so the load must read just the matching pair of
        // counters.
        DeviceCounters after = before;
        (c.bRead ? after.nBytesRead : after.nBytesWritten) += c.nBytes;
        (c.bRead ? after.nReadsCompleted : after.nWritesCompleted) += c.nRequests;
        after.nQueueMs += c.nQueueMs;
        after.bQueueMs = c.bQueueMs;
        const DeviceLoad load = LoadBetween(before, after, c.bRead, c.nPhaseMs);
        EXPECT_EQ(load.nInFlightHundredths, c.nInFlightHundredths);
        EXPECT_EQ(load.nRequestBytes, c.nRequestBytes);
    }
    // Counters that went back (a device replaced) count nothing.
    DeviceCounters replaced;
    replaced.bQueueMs = true;
    const DeviceLoad load = LoadBetween(before, replaced, true, 4000);
    EXPECT_EQ(load.nInFlightHundredths, 0);
    EXPECT_EQ(load.nRequestBytes, 0u);
}
