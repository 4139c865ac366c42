#include "platform/storage/ContextCapture.h"

#include "tests/support/LoopMount.h"
#include "tests/support/ReadFile.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <sys/stat.h>

namespace {

// A tree standing in for /sys and /proc: an NVMe disk with a partition under
// a device-mapper target, a spinning SATA disk, a loop device.
ContextRoots FixtureRoots()
{
    const std::string dir = std::string(TEST_FIXTURE_DIR) + "/context";
    return ContextRoots{dir + "/sys", dir + "/proc"};
}

std::vector<std::string> Names(const std::vector<ContextDevice>& devices)
{
    std::vector<std::string> names;
    for (const ContextDevice& d : devices)
        names.push_back(d.name);
    return names;
}

}

TEST(ContextCapture, DevicesOfTheFixtureAndTheDevicesBelowThem)
{
    const std::vector<ContextDevice> devices =
        ReadContextDevices({"dm-0", "sda", "loop3", "nosuch", "..", "../sda", ""}, FixtureRoots().sys);
    // Each slave follows the device that stands on it; names that are not
    // there or not one component are left out.
    ASSERT_EQ(Names(devices), (std::vector<std::string>{"dm-0", "nvme0n1p2", "sda", "loop3"}));

    struct Expected
    {
        const char* pszModel;
        const char* pszFirmware;
        const char* pszVendor;
        const char* pszSerial;
        uint32_t nLogical, nPhysical;
        int32_t nRotational;
        const char* pszScheduler;
        uint64_t nSize;
        std::vector<std::string> below;
    };
    const Expected expected[] = {
        // A device-mapper target has a queue but no device files.
        {"", "", "", "", 512, 4096, 0, "none", 1950347264ull * 512, {"nvme0n1p2"}},
        // A partition is described by its disk; its size is its own. NVMe
        // shows the serial as text, SATA in the binary serial number page.
        {"Samsung SSD 980 PRO 1TB", "5B2QGXA7", "", "S5GXNF0R123456K", 512, 4096, 0, "none", 1950351360ull * 512,
         {"nvme0n1"}},
        {"ST4000DM004-2CV104", "0001", "ATA", "ZFN0ABCD", 512, 4096, 1, "bfq", 7814037168ull * 512, {}},
        {"", "", "", "", 512, 512, 0, "none", 131072ull * 512, {}},
    };
    for (size_t i = 0; i < devices.size(); ++i) {
        SCOPED_TRACE(devices[i].name);
        const ContextDevice& d = devices[i];
        const Expected& e = expected[i];
        EXPECT_EQ(d.model, e.pszModel);
        EXPECT_EQ(d.firmware, e.pszFirmware);
        EXPECT_EQ(d.vendor, e.pszVendor);
        EXPECT_EQ(d.serial, e.pszSerial);
        EXPECT_EQ(d.nLogicalSectorBytes, e.nLogical);
        EXPECT_EQ(d.nPhysicalSectorBytes, e.nPhysical);
        EXPECT_EQ(d.nRotational, e.nRotational);
        EXPECT_EQ(d.scheduler, e.pszScheduler);
        EXPECT_EQ(d.nSizeBytes, e.nSize);
        EXPECT_EQ(d.below, e.below);
    }
}

TEST(ContextCapture, HostOfTheFixture)
{
    SystemContext ctx;
    ReadHostContext(FixtureRoots(), ctx);
    EXPECT_EQ(ctx.kernel, "6.1.0-18-amd64");
    EXPECT_EQ(ctx.cpuModel, "Intel(R) Core(TM) i5-8250U CPU @ 1.60GHz");
    EXPECT_EQ(ctx.nCpuCount, 4u);
    EXPECT_EQ(ctx.nMemoryBytes, 16318480ull * 1024);

    // A tree without the files leaves everything out: nothing of the real
    // machine stands in for a fixture.
    CTempDir empty;
    SystemContext none;
    ReadHostContext(ContextRoots{empty.Path().string(), empty.Path().string()}, none);
    EXPECT_TRUE(none.IsEmpty());
}

TEST(ContextCapture, TargetMountFromTheFixtureTable)
{
    const std::string mountInfo = ReadFile(FixtureRoots().proc + "/self/mountinfo");
    struct Case
    {
        const char* pszPath;
        const char* pszMountPoint;
        const char* pszType;
        const char* pszSource;
        const char* pszOptions;
    };
    const Case cases[] = {
        {"/home/user/bench", "/", "ext4", "/dev/mapper/vg-root", "rw,relatime,errors=remount-ro"},
        {"/srv/data store/runs", "/srv/data store", "xfs", "/dev/sda", "rw,noatime,attr2,inode64,logbufs=8"},
        {"/srv/data storex", "/", "ext4", "/dev/mapper/vg-root", "rw,relatime,errors=remount-ro"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszPath);
        SystemContext ctx;
        ASSERT_TRUE(ReadTargetMount(mountInfo, c.pszPath, ctx));
        EXPECT_EQ(ctx.mountPoint, c.pszMountPoint);
        EXPECT_EQ(ctx.fsType, c.pszType);
        EXPECT_EQ(ctx.mountSource, c.pszSource);
        EXPECT_EQ(ctx.mountOptions, c.pszOptions);
    }
    SystemContext ctx;
    EXPECT_FALSE(ReadTargetMount("", "/home", ctx));
    EXPECT_TRUE(ctx.IsEmpty());
}

TEST(ContextCapture, TextsAreTrimmedFreedOfControlCharactersAndCut)
{
    EXPECT_EQ(ContextText("ATA     \n"), "ATA");
    EXPECT_EQ(ContextText("a\tb\x1b[31mc\r\n"), "a b [31mc");
    EXPECT_EQ(ContextText(std::string(1000, 'x')), std::string(MAX_CONTEXT_TEXT, 'x'));
    // A two-byte character across the cut goes whole, not in half.
    std::string text(MAX_CONTEXT_TEXT - 1, 'x');
    text += "\xc3\xa9tail";
    EXPECT_EQ(ContextText(text), std::string(MAX_CONTEXT_TEXT - 1, 'x'));
    EXPECT_EQ(ContextText(""), "");
}

TEST(ContextCapture, IsoTimeHasTheOffsetWithAColon)
{
    const char* pszWas = std::getenv("TZ");
    const std::string was = pszWas ? pszWas : "";
    struct Case
    {
        const char* pszZone;
        const char* pszExpected;
    };
    // 2026-12-13 03:10:42 UTC.
    const std::time_t t = 1797131442;
    for (const Case& c : {Case{"UTC0", "2026-12-13T03:10:42+00:00"}, Case{"CET-1", "2026-12-13T04:10:42+01:00"},
                          Case{"IST-5:30", "2026-12-13T08:40:42+05:30"}, Case{"EST5", "2026-12-12T22:10:42-05:00"}}) {
        SCOPED_TRACE(c.pszZone);
        setenv("TZ", c.pszZone, 1);
        tzset();
        EXPECT_EQ(FormatIsoTime(t), c.pszExpected);
    }
    if (pszWas)
        setenv("TZ", was.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

// The real machine: loose checks only, its disks are whatever they are.
TEST(ContextCapture, RealMachine)
{
    CTempDir dir;
    const SystemContext ctx = CaptureSystemContext(dir.Path().c_str(), "5.00.2", "io_uring");
    EXPECT_FALSE(ctx.kernel.empty());
    EXPECT_GT(ctx.nCpuCount, 0u);
    EXPECT_GT(ctx.nMemoryBytes, 0u);
    EXPECT_EQ(ctx.programVersion, "5.00.2");
    EXPECT_EQ(ctx.ioBackend, "io_uring");
    EXPECT_FALSE(ctx.fsType.empty());
    char szResolved[PATH_MAX];
    ASSERT_NE(realpath(dir.Path().c_str(), szResolved), nullptr);
    ASSERT_FALSE(ctx.mountPoint.empty());
    EXPECT_EQ(std::string(szResolved).rfind(ctx.mountPoint, 0), 0u) << ctx.mountPoint << " " << szResolved;
    EXPECT_GT(ctx.nTotalBytes, 0u);
    EXPECT_LE(ctx.nFreeBytes, ctx.nTotalBytes);
    EXPECT_EQ(ctx.startTime.size(), std::string("2026-12-13T03:10:42+00:00").size()) << ctx.startTime;
    EXPECT_TRUE(ctx.endTime.empty());

    // A folder that is not there still gives the host and the program.
    const SystemContext missing = CaptureSystemContext((dir.File("gone") + "/x").c_str(), "v", "threads");
    EXPECT_FALSE(missing.kernel.empty());
    EXPECT_TRUE(missing.mountPoint.empty());
    EXPECT_TRUE(missing.devices.empty());
    EXPECT_EQ(CaptureSystemContext(nullptr, "", "").mountPoint, "");
}

// A file system made on a partition or a device-mapper target over a loop
// device: the device mounted comes first, then the one below it.
class ContextCaptureOnLoop : public testing::TestWithParam<LoopLayer>
{
};

TEST_P(ContextCaptureOnLoop, MountedFileSystemAndTheDevicesBelowIt)
{
    const LoopLayer layer = GetParam();
    {
        if (const std::string why = CLoopMount::Unavailable(layer, "mkfs.ext4 -q"); !why.empty())
            GTEST_SKIP() << why;
        CLoopMount loop;
        if (const std::string why = loop.Make(layer, "ext4", "mkfs.ext4 -q", 64ull << 20); !why.empty())
            GTEST_SKIP() << why;
        const SystemContext ctx = CaptureSystemContext(loop.MountDir().c_str(), "", "");
        EXPECT_EQ(ctx.mountPoint, loop.MountDir());
        EXPECT_EQ(ctx.fsType, "ext4");
        EXPECT_FALSE(ctx.mountSource.empty());
        EXPECT_GT(ctx.nTotalBytes, 0u);
        ASSERT_FALSE(ctx.devices.empty());
        const ContextDevice& top = ctx.devices.front();
        EXPECT_EQ(top.name, loop.DeviceName());
        EXPECT_GT(top.nSizeBytes, 0u);
        EXPECT_LE(top.nSizeBytes, 64ull << 20);
        EXPECT_GT(top.nLogicalSectorBytes, 0u);
        EXPECT_NE(top.nRotational, -1);
        if (layer == LoopLayer::LOOP) {
            EXPECT_TRUE(top.below.empty());
            EXPECT_EQ(ctx.devices.size(), 1u);
        } else {
            ASSERT_EQ(top.below.size(), 1u);
            EXPECT_EQ(top.below[0].rfind("loop", 0), 0u) << top.below[0];
        }
        if (layer == LoopLayer::DEVICE_MAPPER) {
            // The slave gets an entry of its own; a partition's disk does not.
            ASSERT_EQ(ctx.devices.size(), 2u);
            EXPECT_EQ(ctx.devices[1].name, top.below[0]);
            EXPECT_EQ(ctx.devices[1].nSizeBytes, 64ull << 20);
        } else if (layer == LoopLayer::PARTITION) {
            EXPECT_EQ(ctx.devices.size(), 1u);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Layers, ContextCaptureOnLoop,
                         testing::Values(LoopLayer::LOOP, LoopLayer::PARTITION, LoopLayer::DEVICE_MAPPER),
                         [](const testing::TestParamInfo<LoopLayer>& layerInfo) {
                             switch (layerInfo.param) {
                             case LoopLayer::LOOP:
                                 return "Loop";
                             case LoopLayer::PARTITION:
                                 return "Partition";
                             case LoopLayer::DEVICE_MAPPER:
                                 break;
                             }
                             return "DeviceMapper";
                         });
