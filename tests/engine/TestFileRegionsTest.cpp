// Requests in flight each in a region of the buffers of their own: where the
// regions lie, how large the buffers grow, that they never share memory in
// any completion order unless the memory cap leaves fewer regions than
// requests in flight (and verified reads never), and that every region holds
// the bytes the start of the buffer held for one request.
#include "TestFileSupport.h"

#include "engine/Patterns.h"
#include "engine/TestFile.h"
#include "platform/io/IoBuffer.h"
#include "platform/io/IoDrain.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace filetest {
namespace {

constexpr uint32_t ALIGNMENT = 4096;

uint32_t AlignUp(uint32_t n)
{
    return (n + ALIGNMENT - 1) / ALIGNMENT * ALIGNMENT;
}

// What the start of the write buffer holds for the whole buffer: zeros, or
// pattern 12 from its first word.
std::vector<uint8_t> Reference(bool bVerify, uint32_t nBytes)
{
    std::vector<uint8_t> bytes(nBytes);
    if (bVerify)
        FillPattern(12, bytes.data(), nBytes);
    return bytes;
}

struct RegionCase
{
    const char* what;
    uint32_t nBuffer;    // also the file's size
    uint32_t nLargest;   // the run's largest request
    uint16_t nDepth;
    uint32_t nSize;
    size_t nBufferBytes;   // each buffer as allocated
    uint32_t nRegions;
};

const RegionCase REGION_CASES[] = {
    {"regions fit in the buffer: no memory added", 256 * KiB, 4 * KiB, 8, 4 * KiB, 256 * KiB, 7},
    {"grown to depth - 1 regions of the largest size", 64 * KiB, 64 * KiB, 4, 64 * KiB, 192 * KiB, 3},
    {"a smaller size in grown buffers", 64 * KiB, 64 * KiB, 4, 4 * KiB, 192 * KiB, 3},
    {"a size off the alignment keeps region starts aligned", 64 * KiB, 6000, 4, 6000, 64 * KiB, 3},
    {"depth 256 of small requests", 1 * MiB, 4 * KiB, 256, 4 * KiB, 1 * MiB, 255},
    {"a size beyond the run's largest has fewer regions", 64 * KiB, 4 * KiB, 8, 16 * KiB, 64 * KiB, 4},
    {"beyond the memory cap there are fewer regions", 64 * MiB, 64 * MiB, 8, 64 * MiB, 256 * MiB, 4},
};

// Where each request of a phase lay: in a region, aligned, within the
// buffer; sharing memory with requests in flight only where every region was
// in use already, and never for a verified read, in whichever order the
// requests completed.
void CheckRegionsOfPhase(const CTestFile& file, const QueueLog& log, const RegionCase& c, size_t nFirst, bool bRead,
                         bool bVerify)
{
    const uint8_t* pBase = bRead ? file.ReadBuffer() : file.WriteBuffer();
    std::vector<bool> used(c.nRegions);
    const bool bEnoughRegions = c.nRegions >= c.nDepth - 1u;
    for (size_t i = nFirst; i < log.submitted.size(); ++i) {
        const Request& r = log.submitted[i];
        if (r.bWrite == bRead)
            continue;
        const size_t nStart = static_cast<size_t>(r.pBuffer - pBase);
        ASSERT_EQ(nStart % ALIGNMENT, 0u) << "request " << i;
        ASSERT_LE(nStart + r.nBytes, file.BufferBytes()) << "request " << i;
        const size_t nRegion = nStart / AlignUp(c.nSize);
        ASSERT_LT(nRegion, c.nRegions);
        used[nRegion] = true;
        if (bEnoughRegions || (bRead && bVerify)) {
            EXPECT_EQ(r.nSharedWith, 0u) << "request " << i;
        } else if (r.nSharedWith > 0) {
            EXPECT_GT(r.nInFlightAfter, c.nRegions) << "shared while a region was free, request " << i;
        }
        if (bRead && bVerify) {
            EXPECT_LE(r.nInFlightAfter, c.nRegions) << "more verified reads in flight than regions";
        }
    }
    EXPECT_EQ(std::count(used.begin(), used.end(), true), c.nRegions) << "every region used";
    // Each region of both buffers holds the request's bytes: the writes'
    // from the start, the reads' as they came back.
    for (uint32_t k = 0; k < c.nRegions; ++k) {
        const uint8_t* pRegion = pBase + size_t(k) * AlignUp(c.nSize);
        EXPECT_EQ(std::memcmp(pRegion, log.writeReference.data(), c.nSize), 0)
            << (bRead ? "read" : "write") << " region " << k;
    }
}

// A write phase then a read phase of enough requests to come round the
// regions and the depth twice; every one at a whole request of the file, so
// reads find the pattern.
void RunRegionPhases(CTestFile& file, const RegionCase& c)
{
    const uint32_t nRequests = 2u * std::max<uint32_t>(c.nDepth, c.nRegions) + 1;
    const uint32_t nPerFile = std::max<uint32_t>(c.nBuffer / c.nSize, 1);
    for (bool bRead : {false, true}) {
        uint32_t& nCount = bRead ? file.m_nReadCount : file.m_nWriteCount;
        nCount = 0;
        for (uint32_t i = 0; i < nRequests; ++i) {
            file.Seek(uint64_t(i % nPerFile) * c.nSize);
            ASSERT_TRUE(bRead ? file.Read(c.nSize) : file.Write(c.nSize)) << "request " << i;
            // The phase wrote every request the phase reads.
            ++nCount;
        }
        ASSERT_TRUE(file.WaitAll());
    }
}

}

// Regions laid out for a size, then a write and a read phase at that size.
TEST(TestFileRegions, RequestsInFlightShareMemoryOnlyWhenTheRegionsRunOut)
{
    for (bool bNewestFirst : {false, true}) {
        for (bool bVerify : {false, true}) {
            for (const RegionCase& c : REGION_CASES) {
                SCOPED_TRACE(std::string(c.what) + (bVerify ? ", verifying" : "") +
                             (bNewestFirst ? ", completing newest first" : ""));
                COptionsScope options;
                CTestFileDir dir;
                CTestFile file;
                auto pLog = std::make_shared<QueueLog>();
                pLog->writeReference = Reference(bVerify, c.nBuffer);
                pLog->bNewestFirst = bNewestFirst;
                file.SetQueueFactory([pLog] { return std::make_unique<CQueueRecorder>(pLog); });
                file.Context().dwTransferSize = c.nSize;
                ASSERT_TRUE(file.Open(nullptr, {.pszPath = dir.TestFile().c_str(),
                                                .nFileSize = c.nBuffer,
                                                .nBufferSize = c.nBuffer,
                                                .nLargestRequest = c.nLargest,
                                                .nQueueDepth = c.nDepth,
                                                .nPattern = 12,
                                                .bVerify = bVerify}));
                EXPECT_EQ(file.BufferBytes(), c.nBufferBytes);
                file.PrepareRegions(c.nSize);
                EXPECT_EQ(file.RegionCount(), c.nRegions);
                EXPECT_EQ(file.RegionStride(), AlignUp(c.nSize));
                const size_t nFirst = pLog->submitted.size();
                ASSERT_NO_FATAL_FAILURE(RunRegionPhases(file, c));
                EXPECT_EQ(file.Context().DataErrorCount(), 0);
                EXPECT_EQ(pLog->nWritesUnlikeReference, 0u);
                for (bool bRead : {false, true})
                    CheckRegionsOfPhase(file, *pLog, c, nFirst, bRead, bVerify);
                EXPECT_EQ(pLog->nMaxInFlight, c.nDepth - 1u);
                file.Close();
            }
        }
    }
}

namespace {

// At depth 1 there is one request at a time, at the start of the buffer,
// which grows for nothing.
TEST(TestFileRegions, DepthOneKeepsOneBufferOfTheLargestRequest)
{
    COptionsScope options;
    CTestFileDir dir;
    CTestFile file;
    ASSERT_TRUE(file.Open(nullptr, {.pszPath = dir.TestFile().c_str(),
                                    .nFileSize = 256 * KiB,
                                    .nBufferSize = 64 * KiB,
                                    .nLargestRequest = 64 * KiB,
                                    .nQueueDepth = 1,
                                    .nPattern = 10,
                                    .bVerify = true}));
    EXPECT_EQ(file.BufferBytes(), 64 * KiB);
    file.PrepareRegions(4 * KiB);
    EXPECT_EQ(file.RegionCount(), 0u) << "no regions laid out at depth 1";
    // The whole buffer holds the pattern from its first word, as loaded.
    std::vector<uint8_t> expected(64 * KiB);
    FillPattern(10, expected.data(), 64 * KiB);
    EXPECT_EQ(std::memcmp(file.WriteBuffer(), expected.data(), expected.size()), 0);
    file.Close();
}

// Grown buffers are given back whole, by Close and by the drain that a
// cancelled run leaves its queue to.
TEST(TestFileRegions, GrownBuffersAreFreedWholeByCloseAndByTheDrain)
{
    for (bool bCancel : {false, true}) {
        SCOPED_TRACE(bCancel ? "cancelled: drained" : "closed");
        COptionsScope options;
        CTestFileDir dir;
        // Counted, not looked up in the process's mappings: another
        // allocation may take the freed addresses at once.
        const size_t nBefore = BufferBytesInUse();
        CTestFile file;
        auto pLog = std::make_shared<QueueLog>();
        file.SetQueueFactory([pLog] { return std::make_unique<CQueueRecorder>(pLog); });
        ASSERT_TRUE(file.Open(nullptr, {.pszPath = dir.TestFile().c_str(),
                                        .nFileSize = 64 * KiB,
                                        .nBufferSize = 64 * KiB,
                                        .nQueueDepth = 8}));
        ASSERT_EQ(file.BufferBytes(), 7 * 64 * KiB);
        ASSERT_GE(BufferBytesInUse() - nBefore, 2 * file.BufferBytes()) << "both buffers grown";
        file.Seek(0);
        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE(file.Write(64 * KiB));
        if (bCancel)
            file.RequestCancel();
        file.Close();
        WaitForDrains();
        EXPECT_EQ(BufferBytesInUse(), nBefore);
    }
}

void ExpectBlocksHold(int fd, const std::vector<uint8_t>& pattern, uint32_t nBlocks)
{
    std::vector<uint8_t> block(pattern.size());
    for (uint32_t i = 0; i < nBlocks; ++i) {
        ASSERT_EQ(pread(fd, block.data(), block.size(), off_t(i) * block.size()), ssize_t(block.size()));
        EXPECT_EQ(block, pattern) << "block " << i;
    }
}

// A read phase over the file, every read verified.
void VerifiedReadPhase(CTestFile& file, uint32_t nSize, uint32_t nBlocks)
{
    file.m_nReadCount = 0;
    file.Seek(0);
    for (uint32_t i = 0; i < nBlocks; ++i) {
        ASSERT_TRUE(file.Read(nSize)) << "read " << i;
        ++file.m_nReadCount;
    }
    ASSERT_TRUE(file.WaitAll());
}

// A whole write phase and two verifying read phases at depth 32 through the
// system's queue on a kept file: every block of the file holds the pattern
// from its first word, a sound file gives no data error, and a word damaged
// on the disk is found at its place.
TEST(TestFileRegions, AKeptFileWrittenAtDepth32HoldsThePatternAndVerifiesAtDepth32)
{
    constexpr uint32_t SIZE = 64 * KiB;
    constexpr uint32_t BLOCKS = 64;
    for (bool bDirect : {false, true}) {
        SCOPED_TRACE(bDirect ? "direct" : "buffered");
        COptionsScope options(false, /*bKeep=*/true);
        CTestFileDir dir;
        CTestFile file;
        file.Context().dwTransferSize = SIZE;
        const bool bOpened = file.Open(nullptr, {.pszPath = dir.TestFile().c_str(),
                                                 .nFileSize = uint64_t(BLOCKS) * SIZE,
                                                 .nBufferSize = 1 * MiB,
                                                 .nLargestRequest = SIZE,
                                                 .nQueueDepth = 32,
                                                 .nPattern = 12,
                                                 .bDirectIo = bDirect,
                                                 .bVerify = true});
        if (!bOpened && bDirect)
            GTEST_SKIP() << "the temporary directory's file system refuses direct I/O: "
                         << file.Context().strLastMessage;
        ASSERT_TRUE(bOpened) << file.Context().strLastMessage;
        file.PrepareRegions(SIZE);
        ASSERT_EQ(file.RegionCount(), 31u);

        file.m_nWriteCount = 0;
        file.Seek(0);
        for (uint32_t i = 0; i < BLOCKS; ++i) {
            ASSERT_TRUE(file.Write(SIZE)) << "write " << i;
            ++file.m_nWriteCount;
        }
        ASSERT_TRUE(file.WaitAll());

        std::vector<uint8_t> pattern(SIZE);
        FillPattern(12, pattern.data(), SIZE);
        const int fd = open(dir.TestFile().c_str(), O_RDWR | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        ExpectBlocksHold(fd, pattern, BLOCKS);
        VerifiedReadPhase(file, SIZE, BLOCKS);
        EXPECT_EQ(file.Context().DataErrorCount(), 0);

        const uint32_t junk = 0xDEADBEEF;
        ASSERT_EQ(pwrite(fd, &junk, 4, off_t(37) * SIZE + 5 * 4), 4);
        ASSERT_EQ(fsync(fd), 0);
        close(fd);
        VerifiedReadPhase(file, SIZE, BLOCKS);
        ASSERT_EQ(file.Context().DataErrorCount(), 1);
        EXPECT_EQ(file.Context().DataErrors()[0].dwTransferSize, SIZE);
        EXPECT_EQ(file.Context().DataErrors()[0].dwBufferIndex, 5u);
        EXPECT_EQ(file.Context().DataErrors()[0].dwExpected, reinterpret_cast<const uint32_t*>(pattern.data())[5]);
        EXPECT_EQ(file.Context().DataErrors()[0].dwActual, junk);
        file.Close();
    }
}

}
}
