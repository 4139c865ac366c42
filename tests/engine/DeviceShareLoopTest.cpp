// What reached the device in whole phases on real file systems made for the
// test: ext4 and btrfs on loop devices, btrfs with forced compression, and
// tmpfs, each with direct and buffered transfers of zeros (the pattern of a
// run that does not verify). Needs root, losetup and each file system's
// mkfs; skips with the reason where any is missing.

#include "BenchRunSupport.h"

#include "document/Evidence.h"
#include "engine/BenchPhase.h"
#include "engine/TestFile.h"
#include "platform/storage/Compression.h"
#include "tests/support/LoopMount.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <string>
#include <sys/mount.h>
#include <unistd.h>

using namespace benchtest;

namespace {

constexpr uint32_t MiB = 1024 * 1024;
constexpr uint64_t FILE_BYTES = 64 * MiB;
constexpr uint32_t TRANSFER_BYTES = 1 * MiB;

struct Shares
{
    int nWrite = -2;
    int nRead = -2;
};

// Opens the test file in the folder, fills it, and runs one write phase and
// one read phase of 1 MiB requests at depth 4; the fake clock ends each
// phase after four passes over the file.
void RunPhases(const std::string& folder, bool bDirect, Shares& shares)
{
    CRunScope scope;
    const std::string path = folder + "/benchtst.$$$";
    CTestFile file;
    CRecordingWindow window;
    file.Reset();
    ASSERT_TRUE(file.Open(&window, {.pszPath = path.c_str(),
                                    .nFileSize = FILE_BYTES,
                                    .nBufferSize = TRANSFER_BYTES,
                                    .nQueueDepth = 4,
                                    .bDirectIo = bDirect}))
        << (g_pszLastMessage ? g_pszLastMessage : "");
    for (bool bRead : {false, true}) {
        CFakeClock clock(1000);
        g_dwTransferSize = TRANSFER_BYTES;
        PhaseRates rates;
        EXPECT_EQ(RunPhase(file, window, clock, {.bRead = bRead, .nFileSize = FILE_BYTES}, rates),
                  PhaseResult::Measured);
        EXPECT_EQ(rates.nBytes, 4 * FILE_BYTES);
        (bRead ? shares.nRead : shares.nWrite) = rates.nDeviceShare;
    }
    file.Close();
}

struct MountCase
{
    const char* pszName;
    const char* pszType;
    const char* pszMkfs;   // the command, its program first, the device appended
    uint64_t nImageBytes;
    const char* pszMountData;
    bool bCompresses;
};

void PrintTo(const MountCase& c, std::ostream* pOut)
{
    *pOut << c.pszName;
}

class DeviceShareOnLoop : public testing::TestWithParam<MountCase>
{
};

// Zeros on a file system that compresses them leave shares far below what
// was asked for, direct or buffered: btrfs compresses what is written with
// O_DIRECT too, through its buffered path, and reads compressed extents
// through the page cache, where the written data still is (measured: 3 %
// written and 0 % read with direct transfers, the same with 4 s phases of
// the real clock). Where nothing is compressed, direct transfers put every
// byte on the device both ways (100 %). Buffered shares depend on when the
// kernel writes back and what it keeps cached (0 % each way here, on every
// file system), so they are recorded but not bounded.
TEST_P(DeviceShareOnLoop, ZerosReachTheDeviceUnlessCompressed)
{
    const MountCase& c = GetParam();
    if (const std::string why = CLoopMount::Unavailable(LoopLayer::LOOP, c.pszMkfs); !why.empty())
        GTEST_SKIP() << why;
    CLoopMount loop;
    if (const std::string why = loop.Make(LoopLayer::LOOP, c.pszType, c.pszMkfs, c.nImageBytes, c.pszMountData);
        !why.empty())
        GTEST_SKIP() << why;
    ASSERT_EQ(CompressionBelow(loop.MountDir().c_str()).bCompresses, c.bCompresses);

    for (bool bDirect : {true, false}) {
        SCOPED_TRACE(bDirect ? "direct" : "buffered");
        Shares shares;
        ASSERT_NO_FATAL_FAILURE(RunPhases(loop.MountDir(), bDirect, shares));
        const std::string mode = bDirect ? "direct" : "buffered";
        RecordProperty(mode + "_write_share", shares.nWrite);
        RecordProperty(mode + "_read_share", shares.nRead);
        std::printf("%s %s: write %d %%, read %d %%\n", c.pszName, mode.c_str(), shares.nWrite, shares.nRead);
        EXPECT_GE(shares.nWrite, 0);
        EXPECT_GE(shares.nRead, 0);
        if (c.bCompresses) {
            EXPECT_LT(shares.nWrite, 50);
            EXPECT_LT(shares.nRead, 50);
        } else if (bDirect) {
            EXPECT_GE(shares.nWrite, 95);
            EXPECT_GE(shares.nRead, 95);
        }
    }
}

const MountCase MOUNTS[] = {
    // Inode tables and journal are written at once, so no background
    // initialisation adds to the counters during the test.
    {"ext4", "ext4", "mkfs.ext4 -q -F -E lazy_itable_init=0,lazy_journal_init=0", 256 * MiB, "", false},
    // Room for a second copy of the file: copy-on-write keeps the old
    // extents until the transaction that replaces them commits.
    {"btrfs", "btrfs", "mkfs.btrfs -q -f", 512 * MiB, "", false},
    // Zeros pass the heuristic that decides, without force, whether data is
    // worth compressing.
    {"btrfs_compress", "btrfs", "mkfs.btrfs -q -f", 512 * MiB, "compress=zstd", true},
    {"btrfs_compress_force", "btrfs", "mkfs.btrfs -q -f", 512 * MiB, "compress-force=zstd", true},
};

INSTANTIATE_TEST_SUITE_P(FileSystems, DeviceShareOnLoop, testing::ValuesIn(MOUNTS),
                         [](const testing::TestParamInfo<MountCase>& param) { return param.param.pszName; });

// A file system in memory has no device to count: nothing is measured, in
// either direction, direct or buffered.
TEST(DeviceShareOnTmpfs, NothingIsMeasured)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "mounting tmpfs needs root";
    CTempDir dir;
    const std::string mountDir = dir.File("mnt");
    std::filesystem::create_directory(mountDir);
    if (mount("tmpfs", mountDir.c_str(), "tmpfs", 0, "size=160m") != 0)
        GTEST_SKIP() << "cannot mount tmpfs: " << std::strerror(errno);
    for (bool bDirect : {true, false}) {
        SCOPED_TRACE(bDirect ? "direct" : "buffered");
        Shares shares;
        RunPhases(mountDir, bDirect, shares);
        EXPECT_EQ(shares.nWrite, -1);
        EXPECT_EQ(shares.nRead, -1);
    }
    umount2(mountDir.c_str(), 0);
}

// Another program writing to the same device during a phase is counted
// too, since the counters are the whole device's: the share rises, and a
// rise beyond the scale stops at its top, where the mark says so.
TEST(DeviceShareWithAnotherWriter, RaisesTheShareUpToTheTopOfTheScale)
{
    const char* const pszMkfs = "mkfs.ext4 -q -F -E lazy_itable_init=0,lazy_journal_init=0";
    if (const std::string why = CLoopMount::Unavailable(LoopLayer::LOOP, pszMkfs); !why.empty())
        GTEST_SKIP() << why;
    if (!HaveCommand("dd"))
        GTEST_SKIP() << "dd is missing";
    CLoopMount loop;
    if (const std::string why = loop.Make(LoopLayer::LOOP, "ext4", pszMkfs, 256 * MiB); !why.empty())
        GTEST_SKIP() << why;

    CRunScope scope;
    const std::string path = loop.MountDir() + "/benchtst.$$$";
    CTestFile file;
    CRecordingWindow window;
    file.Reset();
    ASSERT_TRUE(file.Open(&window, {.pszPath = path.c_str(),
                                    .nFileSize = 1 * MiB,
                                    .nBufferSize = 1 * MiB,
                                    .nQueueDepth = 1,
                                    .bDirectIo = true}));
    // The clock's third reading is the first after the phase's start: the
    // other writer puts 64 MiB on the device while the phase writes 4 MiB.
    CHookClock clock(1000);
    int nReads = 0;
    std::string out;
    bool bWrote = false;
    clock.SetOnRead([&](const ClockReading&) {
        if (++nReads == 3)
            bWrote =
                RunCommand("dd if=/dev/zero of=" + loop.MountDir() + "/other bs=1M count=64 oflag=direct status=none",
                           out);
    });
    g_dwTransferSize = 1 * MiB;
    PhaseRates rates;
    ASSERT_EQ(RunPhase(file, window, clock, {.bRead = false, .nFileSize = 1 * MiB}, rates), PhaseResult::Measured);
    file.Close();
    ASSERT_TRUE(bWrote) << out;
    EXPECT_EQ(rates.nBytes, 4 * MiB);
    EXPECT_EQ(rates.nDeviceShare, MAX_DEVICE_SHARE);
    const DeviceEvidence evidence = EvidenceOf(rates.nDeviceShare, BAR_WRITE, EvidenceContext{.bDirect = true});
    EXPECT_EQ(evidence, DeviceEvidence::Amplified);
    const std::string tip = EvidenceToolTip(rates.nDeviceShare, BAR_WRITE, evidence);
    EXPECT_NE(tip.find("999 % or more (other programs using the device count too"), std::string::npos) << tip;
}

}
