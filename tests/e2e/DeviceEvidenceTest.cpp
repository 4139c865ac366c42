// What a user of tarnwick -f test.bmk -x learns about the device on real
// file systems made for the test: ext4 on a loop device with direct and
// buffered transfers, btrfs mounted with forced compression, tmpfs and a
// FUSE file system. Needs root, losetup and each file system's mkfs (FUSE:
// /dev/fuse and python3-fusepy); skips with the reason where any is missing.
#include "ProgramRunner.h"

#include "tests/support/FaultFs.h"
#include "tests/support/LoopMount.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <regex>
#include <sys/mount.h>
#include <unistd.h>

using namespace e2e;

namespace {
// Run once with tarnwick -x and once with tarnwick-run.
class DeviceEvidence : public UnattendedProgram
{
};
}

namespace {

constexpr uint64_t MiB = 1024 * 1024;

// The shares a saved file holds, one per rate that has one, in file order.
std::vector<int> SavedShares(const std::string& saved, const char* pszElement)
{
    std::vector<int> shares;
    const std::regex element(std::string("<") + pszElement + ">([0-9]+)</" + pszElement + ">");
    for (auto it = std::sregex_iterator(saved.begin(), saved.end(), element); it != std::sregex_iterator(); ++it)
        shares.push_back(std::stoi((*it)[1].str()));
    return shares;
}

struct EvidenceRun
{
    ProgramResult program;
    std::string saved;
    std::string log;
};

// Runs an unattended test with settings on folder; the result file and its
// log stay in a directory of their own.
EvidenceRun RunWith(BmkSettings settings, const std::string& folder, const CTempDir& work)
{
    const auto bmk = work.Path() / "t.bmk";
    settings.drive = folder;
    WriteFile(bmk, BmkText(settings));
    EvidenceRun run;
    run.program = RunProgram({"-f", bmk.string(), "-x"}, work.Path(), 180);
    run.saved = ReadFile(bmk);
    run.log = ReadFile(work.Path() / "t.log");
    return run;
}

// The sizes given on a 64 MiB file at depth 4.
EvidenceRun RunOn(const std::string& folder, bool bDirect, uint32_t nFirst, uint32_t nLast, const CTempDir& work)
{
    BmkSettings settings;
    settings.iosize1 = nFirst;
    settings.iosize2 = nLast;
    settings.filesize = 64 * MiB;
    settings.queuedepth = 4;
    settings.directio = bDirect;
    return RunWith(settings, folder, work);
}

const char WARNING_START[] = "This target's file system compresses what is written";

}

// Direct transfers on ext4 put every byte on the device: shares of 95-105 %
// for every size (4 KiB to 16 KiB here; the engine's tests cover larger
// ones), nothing marked, no sentence. Buffered ones on a file that
// fits in memory are served by it: read shares near 0, marked, and the run
// log and the printed table name the page cache.
TEST_P(DeviceEvidence, Ext4DirectReachesTheDeviceAndBufferedIsServedFromCache)
{
    const std::string mkfs = "mkfs.ext4 -q -F -E lazy_itable_init=0,lazy_journal_init=0";
    if (const std::string why = CLoopMount::Unavailable(LoopLayer::LOOP, mkfs); !why.empty())
        GTEST_SKIP() << why;
    CLoopMount loop;
    if (const std::string why = loop.Make(LoopLayer::LOOP, "ext4", mkfs, 256 * MiB); !why.empty())
        GTEST_SKIP() << why;

    {
        SCOPED_TRACE("direct");
        CTempDir work;
        // The small sizes, where the file system's own writes weigh most.
        const EvidenceRun run = RunOn(loop.MountDir(), true, 4096, 16384, work);
        ASSERT_TRUE(run.program.bEnded) << run.program.err;
        EXPECT_EQ(run.program.nStatus, 0) << run.program.err;
        for (const char* pszElement : {"writedevice", "readdevice"}) {
            const std::vector<int> shares = SavedShares(run.saved, pszElement);
            EXPECT_EQ(shares.size(), 3u) << pszElement << "\n" << run.saved;
            for (int nShare : shares) {
                EXPECT_GE(nShare, 95) << pszElement;
                EXPECT_LE(nShare, 105) << pszElement;
            }
        }
        EXPECT_NE(run.program.out.find("Write device    Read device"), std::string::npos) << run.program.out;
        EXPECT_EQ(run.program.out.find(" *"), std::string::npos) << run.program.out;
        EXPECT_NE(run.log.find("Testing completed sucessfully."), std::string::npos) << run.log;
        EXPECT_EQ(run.log.find("cache"), std::string::npos) << run.log;
    }
    {
        SCOPED_TRACE("buffered");
        CTempDir work;
        const EvidenceRun run = RunOn(loop.MountDir(), false, 1048576, 1048576, work);
        ASSERT_TRUE(run.program.bEnded) << run.program.err;
        EXPECT_EQ(run.program.nStatus, 0) << run.program.err;
        const std::vector<int> reads = SavedShares(run.saved, "readdevice");
        ASSERT_EQ(reads.size(), 1u) << run.saved;
        EXPECT_LT(reads[0], 10);
        EXPECT_NE(run.program.out.find(" % *"), std::string::npos) << run.program.out;
        const size_t nSentence = run.log.find("Reads came from the page cache");
        EXPECT_NE(nSentence, std::string::npos) << run.log;
        EXPECT_LT(nSentence, run.log.find("Testing completed sucessfully."));
        EXPECT_NE(run.program.out.find("\n* Reads came from the page cache"), std::string::npos) << run.program.out;
    }
}

// Zeros on btrfs that compresses everything it writes: the user is told
// before the run, the run still happens, and its write share, far below
// what was asked for, is marked as compression's doing.
TEST_P(DeviceEvidence, CompressingBtrfsIsWarnedAboutAndMarked)
{
    const std::string mkfs = "mkfs.btrfs -q -f";
    if (const std::string why = CLoopMount::Unavailable(LoopLayer::LOOP, mkfs); !why.empty())
        GTEST_SKIP() << why;
    CLoopMount loop;
    if (const std::string why = loop.Make(LoopLayer::LOOP, "btrfs", mkfs, 512 * MiB, "compress-force=zstd");
        !why.empty())
        GTEST_SKIP() << why;

    CTempDir work;
    const EvidenceRun run = RunOn(loop.MountDir(), true, 1048576, 1048576, work);
    ASSERT_TRUE(run.program.bEnded) << run.program.err;
    EXPECT_EQ(run.program.nStatus, 0) << run.program.err;
    const std::vector<int> writes = SavedShares(run.saved, "writedevice");
    ASSERT_EQ(writes.size(), 1u) << run.saved;
    EXPECT_LT(writes[0], 50);

    const size_t nWarning = run.log.find(WARNING_START);
    ASSERT_NE(nWarning, std::string::npos) << run.log;
    EXPECT_NE(run.log.find("compress-force=zstd", nWarning), std::string::npos) << run.log;
    const size_t nSentence = run.log.find("The file system compressed the test data");
    EXPECT_NE(nSentence, std::string::npos) << run.log;
    EXPECT_LT(nWarning, nSentence);
    EXPECT_NE(run.program.out.find(" % *"), std::string::npos) << run.program.out;
}

namespace {

// Where no block device stands behind the target nothing is measured:
// no share saved, "-" in the table, no mark, no sentence and no warning.
void ExpectNothingMeasured(const EvidenceRun& run)
{
    ASSERT_TRUE(run.program.bEnded) << run.program.err;
    EXPECT_EQ(run.program.nStatus, 0) << run.program.err;
    EXPECT_NE(run.saved.find("<writebps>"), std::string::npos) << run.saved;
    EXPECT_EQ(run.saved.find("device>"), std::string::npos) << run.saved;
    EXPECT_EQ(run.program.out.find(" %"), std::string::npos) << run.program.out;
    EXPECT_EQ(run.program.out.find("\n* "), std::string::npos) << run.program.out;
    EXPECT_EQ(run.log.find(WARNING_START), std::string::npos) << run.log;
    EXPECT_NE(run.log.find("Running t.bmk....\r\nTesting completed sucessfully.\r\n"), std::string::npos) << run.log;
}

}

TEST_P(DeviceEvidence, TmpfsIsNotMeasured)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "mounting tmpfs needs root";
    CTempDir mountDir;
    if (mount("tmpfs", mountDir.Path().c_str(), "tmpfs", 0, "size=96m") != 0)
        GTEST_SKIP() << "cannot mount tmpfs: " << std::strerror(errno);
    CTempDir work;
    const EvidenceRun run = RunOn(mountDir.Path().string(), false, 1048576, 1048576, work);
    umount2(mountDir.Path().c_str(), MNT_DETACH);
    ExpectNothingMeasured(run);
}

TEST_P(DeviceEvidence, FuseIsNotMeasured)
{
    SKIP_WITHOUT_FAULTFS();
    CFaultFs fs;
    ASSERT_TRUE(fs.Mounted()) << fs.Error();
    // A small file: every request passes through the file system's daemon.
    CTempDir work;
    BmkSettings settings;
    settings.iosize1 = settings.iosize2 = 65536;
    settings.filesize = 1 * MiB;
    const EvidenceRun run = RunWith(settings, fs.MountDir().string(), work);
    ExpectNothingMeasured(run);
}

INSTANTIATE_TEST_SUITE_P(Programs, DeviceEvidence, ::testing::ValuesIn(UNATTENDED_PROGRAMS), ProgramTestName);
