// What keeps a run from harming its target or measuring beside another: the
// folder held for one run at a time, the free space checked before the fill,
// and a fill that a cancel cuts short.
#include "TestFileSupport.h"

#include "engine/TestFile.h"
#include "engine/TestFileSpace.h"
#include "platform/io/FileIo.h"
#include "platform/base/MessageBox.h"
#include "tests/support/FaultFs.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <future>
#include <thread>

namespace filetest {
namespace {

constexpr uint64_t GiB = uint64_t(1) << 30;

TestFileSettings Settings(const CTestFileDir& dir, uint64_t nFileSize, uint16_t nDepth = 1)
{
    const uint32_t nBuffer = nFileSize < MAX_BUFFER_SIZE ? static_cast<uint32_t>(nFileSize) : MAX_BUFFER_SIZE;
    static std::string s_path;
    s_path = dir.TestFile();
    return {.pszPath = s_path.c_str(), .nFileSize = nFileSize, .nBufferSize = nBuffer, .nQueueDepth = nDepth};
}

// Two runs on one folder at once would each measure the other: the second is
// refused with a text that names the folder, and once the first has closed
// its file the folder is free again. A lock from another process (the test
// holds one itself) counts the same.
TEST(TestFileSafety, ASecondRunOnTheSameFolderIsRefusedUntilTheFirstEnds)
{
    COptionsScope options;
    CTestFileDir dir;
    CWindowRecorder firstWindow;
    CTestFile first;
    const TestFileSettings settings = Settings(dir, 64 * KiB);
    ASSERT_TRUE(first.Open(&firstWindow, settings));

    CWindowRecorder secondWindow;
    CTestFile second;
    EXPECT_FALSE(second.Open(&secondWindow, settings));
    const std::string expected =
        "Another run is testing " + dir.Path().string() + "/ now. Wait until it has ended, or choose another target.";
    EXPECT_EQ(second.Context().strLastMessage, expected);
    ASSERT_EQ(secondWindow.Notices().size(), 1u);
    EXPECT_EQ(secondWindow.Notices()[0].text, expected);
    second.Close();
    EXPECT_TRUE(first.IsOpen()) << "the refused run touched the first one's file";

    first.Close();
    EXPECT_TRUE(second.Open(&secondWindow, settings));
    second.Close();

    const int nHeld = LockFolder(dir.Path().c_str());
    ASSERT_GE(nHeld, 0) << std::strerror(-nHeld);
    EXPECT_FALSE(second.Open(&secondWindow, settings));
    CloseFile(nHeld);
    EXPECT_TRUE(dir.Entries().empty());
}

TEST(TestFileSafety, TheRunsWritesReachAsFarAsTheirLastRequest)
{
    const uint32_t sizes[] = {4 * KiB, 12 * MiB, 64 * MiB};
    struct Case
    {
        uint64_t nFileSize;
        uint32_t nBuffer;
        int nSizes;
        uint64_t nExtent;
    } cases[] = {
        {0, 0, 0, 0},
        {64 * KiB, 64 * KiB, 1, 64 * KiB},
        {64 * MiB, 64 * MiB, 2, 72 * MiB},                              // six 12 MiB requests reach 72 MiB
        {100 * MiB, 64 * MiB, 0, 128 * MiB},                            // the fill's second write
        {16 * MiB, 16 * MiB, 3, 24 * MiB},                              // 64 MiB exceeds the buffer: never written
        {uint64_t(32) * GiB, 64 * MiB, 3, uint64_t(2731) * 12 * MiB},   // 12 MiB is no divisor of 32 GiB
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nFileSize);
        EXPECT_EQ(RunWriteExtent(c.nFileSize, c.nBuffer, sizes, c.nSizes), c.nExtent);
    }
}

TEST(TestFileSafety, AFileThatDoesNotFitBesideTheReserveIsRefused)
{
    const uint64_t nDisk = 100 * GiB;   // reserve: 256 MiB
    struct Case
    {
        const char* what;
        uint64_t nNeeded;
        MountSpace space;
        bool bFits;
    } cases[] = {
        {"plenty", 1 * GiB, {nDisk, 50 * GiB}, true},
        {"exactly up to the reserve", 1 * GiB, {nDisk, 1 * GiB + 256 * MiB}, true},
        {"one byte into the reserve", 1 * GiB + 1, {nDisk, 1 * GiB + 256 * MiB}, false},
        {"larger than the free space", 32 * GiB, {nDisk, 2 * GiB}, false},
        {"a small disk keeps 1 % free", 1020 * KiB, {1 * MiB, 1 * MiB}, false},
        {"a file system that tells no size", 32 * GiB, {0, 0}, true},
        {"a full disk", 4 * KiB, {nDisk, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string text = SpaceShortfallText("/mnt/stick/", c.nNeeded, c.space);
        EXPECT_EQ(text.empty(), c.bFits) << text;
    }
    EXPECT_EQ(SpaceShortfallText("/mnt/stick/", 32 * GiB, {nDisk, 2 * GiB}),
              "Not enough free space for the test file in /mnt/stick/: the test writes 32.0 GiB and leaves 256.0 MiB "
              "free, but only 2.0 GiB is free. Choose a smaller file size or another target.");
}

// A write that fails for lack of space says so after its text; other
// errors keep the text alone.
TEST(TestFileSafety, AFullDiskIsNamedAfterTheFailureText)
{
    EXPECT_STREQ(NoSpaceReason(ENOSPC), " The target is full: no space is left on it.");
    EXPECT_STREQ(NoSpaceReason(EDQUOT), " The disk quota of this user on the target is used up.");
    EXPECT_STREQ(NoSpaceReason(EIO), "");
    EXPECT_STREQ(NoSpaceReason(0), "");
}

// A fill on a slow target (each request of the fault file system waits
// 50 ms, so filling 64 MiB would take half a minute) is cut short by a
// cancel from another thread: Open returns soon, successful and cancelled,
// without a box, and the file goes when it is closed.
TEST(TestFileSafety, ACancelCutsTheFillShort)
{
    SKIP_WITHOUT_FAULTFS();
    for (uint16_t depth : {1, 4}) {
        SCOPED_TRACE(depth);
        CFaultFs fs;
        ASSERT_TRUE(fs.Mounted()) << fs.Error();
        fs.Set("match", "benchtst");
        fs.Set("delay_ms", "50");
        COptionsScope options;
        CWindowRecorder window;
        CTestFile file;
        std::string path = (fs.MountDir() / "benchtst.$$$").string();
        // As the window runs its worker: a thread that submitted requests
        // ends only once they are complete, so it is not joined; Open's
        // return is what is waited for.
        std::promise<bool> result;
        std::future<bool> opened = result.get_future();
        std::thread([&, depth] {
            result.set_value(file.Open(&window, {.pszPath = path.c_str(),
                                                 .nFileSize = 64 * MiB,
                                                 .nBufferSize = 64 * MiB,
                                                 .nQueueDepth = depth}));
        }).detach();
        ASSERT_TRUE(fs.WaitForRequest("write", 30)) << fs.Output();
        file.RequestCancel();
        // A bound that only catches a fill that ran on.
        ASSERT_EQ(opened.wait_for(std::chrono::seconds(15)), std::future_status::ready) << "the fill ran on";
        EXPECT_TRUE(opened.get());
        EXPECT_TRUE(file.Cancelled());
        EXPECT_EQ(file.GetError(), 0u);
        EXPECT_TRUE(window.Notices().empty());
        fs.Clear();
        file.Close();
        EXPECT_FALSE(std::filesystem::exists(path));
    }
}

}
}
