// The test patterns and the comparison of what was read with what was written.
#include "TestFileSupport.h"

#include "engine/Patterns.h"
#include "engine/TestFile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>

namespace filetest {
namespace {

// Reads the i-th 32-bit word of the buffer as little-endian whatever the host order, byte 4*i
// being the lowest; the top byte is widened to uint32_t before its shift by 24, the others are
// shifted as int, which stays below 2^31.
uint32_t Word(const std::vector<uint8_t>& b, size_t i)
{
    return b[4 * i] | b[4 * i + 1] << 8 | b[4 * i + 2] << 16 | uint32_t(b[4 * i + 3]) << 24;
}

// Each fixed pattern must repeat its own four bytes through the whole buffer; the buffer starts as
// 0xEE, which none of the expected bytes contain, so any word FillPattern skipped fails the
// comparison.
TEST(Patterns, FixedWordsAreStoredLittleEndian)
{
    struct Case
    {
        int32_t nPattern;
        uint8_t bytes[4];
    } cases[] = {
        {1, {0xFF, 0xFF, 0xFF, 0xFF}}, {2, {0xFF, 0x00, 0xFF, 0x00}}, {3, {0x00, 0xFF, 0x00, 0xFF}},
        {4, {0x55, 0xAA, 0x55, 0xAA}}, {5, {0xAA, 0x55, 0xAA, 0x55}}, {6, {0xCC, 0x33, 0xCC, 0x33}},
        {7, {0x33, 0xCC, 0x33, 0xCC}}, {8, {0x99, 0x66, 0x99, 0x66}}, {9, {0x66, 0x99, 0x66, 0x99}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nPattern);
        std::vector<uint8_t> b(4096, 0xEE);
        ASSERT_TRUE(FillPattern(c.nPattern, b.data(), 4096));
        // Four bytes a step covers all 1024 words; ASSERT stops at the first bad word, so one
        // wrong pattern reports once, not a thousand times.
        for (size_t i = 0; i < b.size(); i += 4)
            ASSERT_EQ(std::memcmp(&b[i], c.bytes, 4), 0) << "word " << i / 4;
    }
}

TEST(Patterns, CountingPatternsAndTheRandomSequence)
{
    // 262146 words plus 8 spare bytes: word 262145 is the last one checked, two past word 262143,
    // where pattern 11 reaches 0.
    std::vector<uint8_t> b(262146 * 4 + 8);
    ASSERT_TRUE(FillPattern(10, b.data(), uint32_t(b.size())));
    // Pattern 10 counts up from 0, word i holding i.
    EXPECT_EQ(Word(b, 0), 0u);
    EXPECT_EQ(Word(b, 1), 1u);
    EXPECT_EQ(Word(b, 262145), 262145u);

    ASSERT_TRUE(FillPattern(11, b.data(), uint32_t(b.size())));
    // Pattern 11 counts down from 0x3FFFF, so word 262143 (0x3FFFF) holds 0 and word 262144 wraps
    // modulo 2^32 to 0xFFFFFFFF.
    EXPECT_EQ(Word(b, 0), 0x3FFFFu);
    EXPECT_EQ(Word(b, 262143), 0u);
    EXPECT_EQ(Word(b, 262144), 0xFFFFFFFFu);
    EXPECT_EQ(Word(b, 262145), 0xFFFFFFFEu);

    // Pattern 12 is a fixed sequence of 16-bit values whose first four are given below; it must
    // start the same way on each fill.
    ASSERT_TRUE(FillPattern(12, b.data(), uint32_t(b.size())));
    const uint8_t first[8] = {0x4F, 0x50, 0xBE, 0x21, 0x6A, 0x55, 0x9D, 0x31};   // 20559, 8638, 21866, 12701
    EXPECT_EQ(std::memcmp(b.data(), first, 8), 0);
    // Two bytes a step reads each 16-bit value little-endian; the buffer size is even, so b[i + 1]
    // stays inside it.
    for (size_t i = 0; i < b.size(); i += 2)
        ASSERT_LT(b[i] | b[i + 1] << 8, 32767) << "16-bit word " << i / 2;
    // A second, separate fill must give the same bytes, so the sequence depends on no state left
    // by the earlier call.
    std::vector<uint8_t> again(b.size());
    FillPattern(12, again.data(), uint32_t(again.size()));
    EXPECT_EQ(b, again) << "every run writes the same sequence";
}

// Pattern 0 succeeds without writing; indexes outside the known range fail and also leave the
// buffer untouched, so a refused pattern never half-fills it.
TEST(Patterns, ZeroWritesNothingAndUnknownIndexesAreRefused)
{
    std::vector<uint8_t> b(512, 0xEE);
    EXPECT_TRUE(FillPattern(0, b.data(), 512));
    EXPECT_EQ(b, std::vector<uint8_t>(512, 0xEE));
    for (int32_t bad : {-1, 13, 1000}) {
        EXPECT_FALSE(FillPattern(bad, b.data(), 512)) << bad;
        EXPECT_EQ(b, std::vector<uint8_t>(512, 0xEE));
    }
}

// Pattern 11 in a 64 MiB buffer: the count goes on past the wrap for all 16 Mi words rather than
// restarting.
TEST(Patterns, DecrementAcrossA64MiBWriteBuffer)
{
    COptionsScope options;
    CTestFileDir dir;
    CTestFile file;
    ASSERT_TRUE(file.Open(nullptr, {.pszPath = dir.TestFile().c_str(),
                                    .nFileSize = 64 * MiB,
                                    .nBufferSize = 64 * MiB,
                                    .nPattern = 11,
                                    .bVerify = true}));
    // Reads the buffer in host order, unlike Word above.
    const auto* w = reinterpret_cast<const uint32_t*>(file.WriteBuffer());
    EXPECT_EQ(w[262143], 0u);
    EXPECT_EQ(w[262144], 0xFFFFFFFFu);
    // The last word is index 16 Mi - 1 = 16777215, far below 0, so its value is 0x3FFFF minus
    // that, wrapped modulo 2^32.
    EXPECT_EQ(w[16 * MiB - 1], uint32_t(0x3FFFF - (16 * MiB - 1)));
    file.Close();
}

// Without bVerify, Open leaves the write buffer as zeros even though a nonzero pattern is named.
TEST(Patterns, WithoutVerifyTheWriteBufferStaysZero)
{
    COptionsScope options;
    CTestFileDir dir;
    CTestFile file;
    ASSERT_TRUE(
        file.Open(nullptr,
                  {.pszPath = dir.TestFile().c_str(), .nFileSize = 64 * KiB, .nBufferSize = 64 * KiB, .nPattern = 4}));
    EXPECT_EQ(std::vector<uint8_t>(file.WriteBuffer(), file.WriteBuffer() + 64 * KiB), std::vector<uint8_t>(64 * KiB));
    file.Close();
}

// A verifying run at depth 1 over two blocks, with a corruption planted in
// the file between the write and the read phase.
struct VerifyRun
{
    COptionsScope options{false, true};
    CTestFileDir dir;
    CWindowRecorder window;
    CTestFile file;
    static constexpr uint32_t SIZE = 64 * KiB;

    // The transfer size is set before Open; the file is two blocks of SIZE with a one-block
    // buffer, so both blocks are written from, and compared against, the same buffer.
    VerifyRun(uint16_t depth = 1)
    {
        file.Context().dwTransferSize = SIZE;
        EXPECT_TRUE(file.Open(&window, {.pszPath = dir.TestFile().c_str(),
                                        .nFileSize = 2 * SIZE,
                                        .nBufferSize = SIZE,
                                        .nQueueDepth = depth,
                                        .nPattern = 12,
                                        .bVerify = true}));
    }
    // Resets the write count and seeks to 0 before writing; the count is raised after each write
    // is issued, and it is what bounds which later reads are compared.
    void WritePhase(uint32_t nWrites)
    {
        file.m_nWriteCount = 0;
        file.Seek(0);
        for (uint32_t i = 0; i < nWrites; ++i) {
            ASSERT_TRUE(file.Write(SIZE));
            ++file.m_nWriteCount;
        }
        ASSERT_TRUE(file.WaitAll());
    }
    // Overwrites nWords words of the file from byte nOffset.
    void Corrupt(uint64_t nOffset, uint32_t nWords)
    {
        // Opens the test file on its own descriptor and overwrites it with pwrite, so the
        // corruption bypasses CTestFile and its buffers entirely.
        const int fd = open(dir.TestFile().c_str(), O_RDWR | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        std::vector<uint32_t> junk(nWords, 0xDEADBEEF);
        ASSERT_EQ(pwrite(fd, junk.data(), nWords * 4, static_cast<off_t>(nOffset)), ssize_t(nWords * 4));
        close(fd);
    }
    // Mirrors WritePhase; comparisons happen as reads complete, so WaitAll is needed before any
    // error count is read.
    void ReadPhase(uint32_t nReads)
    {
        file.m_nReadCount = 0;
        file.Seek(0);
        for (uint32_t i = 0; i < nReads; ++i) {
            ASSERT_TRUE(file.Read(SIZE));
            ++file.m_nReadCount;
        }
        ASSERT_TRUE(file.WaitAll());
    }
};

TEST(Verification, ASoundFileGivesNoRecord)
{
    VerifyRun run;
    run.WritePhase(2);
    run.ReadPhase(2);
    EXPECT_EQ(run.file.Context().DataErrorCount(), 0);
}

TEST(Verification, ACorruptedWordIsRecordedWithItsPlace)
{
    VerifyRun run;
    run.WritePhase(2);
    // Word 5 of the second block: the record gives the index within the buffer, 5, not the word's
    // place in the file, 16389.
    run.Corrupt(VerifyRun::SIZE + 5 * 4, 1);
    run.ReadPhase(2);
    ASSERT_EQ(run.file.Context().DataErrorCount(), 1);
    const DataErrorRecord& r = run.file.Context().DataErrors()[0];
    EXPECT_EQ(r.dwTransferSize, VerifyRun::SIZE);
    EXPECT_EQ(r.dwBufferIndex, 5u);
    EXPECT_EQ(r.dwExpected, reinterpret_cast<const uint32_t*>(run.file.WriteBuffer())[5]);
    EXPECT_EQ(r.dwActual, 0xDEADBEEFu);
}

// Each record knows where in the test file its word lay (the read's offset
// plus four bytes a word), and the phase under way counts every differing
// word with the place of its first.
TEST(Verification, EachErrorKnowsItsPlaceInTheFileAndThePhaseCountsThem)
{
    VerifyRun run;
    run.WritePhase(2);
    // Offset 40 is word 10 of the first block; the next call corrupts bytes SIZE+20 to SIZE+27,
    // two words of the second block, so three errors over two reads.
    run.Corrupt(40, 1);
    run.Corrupt(VerifyRun::SIZE + 20, 2);
    run.file.Context().StartPhaseCheck();
    run.ReadPhase(2);
    const CRunContext& context = run.file.Context();
    ASSERT_EQ(context.DataErrorCount(), 3);
    EXPECT_EQ(context.DataErrorOffsets(), (std::vector<uint64_t>{40, VerifyRun::SIZE + 20, VerifyRun::SIZE + 24}));
    // Record 1 is the word at SIZE+20, still index 5 within its buffer.
    EXPECT_EQ(context.DataErrors()[1].dwBufferIndex, 5u);   // the described record is unchanged
    EXPECT_EQ(context.DataErrorsCounted(), 3u);
    EXPECT_EQ(context.ReadsWithErrors(), 2u);
    EXPECT_EQ(context.PhaseCheck().nErrors, 3);
    EXPECT_EQ(context.PhaseCheck().nFirstOffset, 40u);
}

// The list stops at 5000 records, the count does not: what the results keep
// is every differing word.
TEST(Verification, TheCountGoesOnPastTheFullList)
{
    VerifyRun run;
    run.WritePhase(2);
    // 8192 words fill half of block 0 and 100 more go into block 1, 8292 in all; more than the
    // list holds.
    run.Corrupt(0, 8192);
    run.Corrupt(VerifyRun::SIZE, 100);
    run.file.Context().StartPhaseCheck();
    run.ReadPhase(2);
    const CRunContext& context = run.file.Context();
    EXPECT_EQ(context.DataErrorCount(), MAX_DATA_ERRORS);
    EXPECT_EQ(context.DataErrorOffsets().size(), size_t(MAX_DATA_ERRORS));
    // All listed records come from block 0 in ascending order, so the last one lies at
    // (MAX_DATA_ERRORS - 1) * 4.
    EXPECT_EQ(context.DataErrorOffsets().back(), uint64_t(MAX_DATA_ERRORS - 1) * 4);
    EXPECT_EQ(context.DataErrorsCounted(), 8292u);
    EXPECT_EQ(context.ReadsWithErrors(), 2u);
    EXPECT_EQ(context.PhaseCheck().nErrors, 8292);
    EXPECT_EQ(context.PhaseCheck().nFirstOffset, 0u);
}

TEST(Verification, ReadsBeyondTheWriteCountAreNotCompared)
{
    VerifyRun run;
    run.WritePhase(1);   // the phase wrote one block; the second block holds the fill
    // Sixteen words of the unwritten second block are changed, but with a write count of 1 the
    // second read is never compared.
    run.Corrupt(VerifyRun::SIZE, 16);
    run.ReadPhase(2);
    EXPECT_EQ(run.file.Context().DataErrorCount(), 0);
}

TEST(Verification, TheListStopsAt5000)
{
    VerifyRun run;
    run.WritePhase(2);
    run.Corrupt(0, 8192);
    run.Corrupt(VerifyRun::SIZE, 100);
    run.ReadPhase(2);
    EXPECT_EQ(run.file.Context().DataErrorCount(), MAX_DATA_ERRORS);
    EXPECT_EQ(run.file.Context().DataErrors()[MAX_DATA_ERRORS - 1].dwBufferIndex, uint32_t(MAX_DATA_ERRORS - 1));
}

// Each read in flight has a region of its own, so a read is compared when it
// completes, at any depth: a word corrupted in the third of four reads in
// flight is found at its place, and only there.
TEST(Verification, OverlappedReadsAreComparedInTheirOwnRegions)
{
    // The recording queue changes one bit of word 3 in read 2; the log is shared with the factory
    // so the test can inspect it afterwards.
    auto pLog = std::make_shared<QueueLog>();
    pLog->nCorruptRead = 2;
    pLog->nCorruptWord = 3;
    COptionsScope options;
    CTestFileDir dir;
    CTestFile file;
    file.SetQueueFactory([pLog] { return std::make_unique<CQueueRecorder>(pLog); });
    file.Context().dwTransferSize = 64 * KiB;
    ASSERT_TRUE(file.Open(nullptr, {.pszPath = dir.TestFile().c_str(),
                                    .nFileSize = 256 * KiB,
                                    .nBufferSize = 64 * KiB,
                                    .nQueueDepth = 5,
                                    .nPattern = 12,
                                    .bVerify = true}));
    // Setting the write count to 4 by hand makes all four reads eligible for comparison without a
    // write phase.
    file.m_nWriteCount = 4;
    file.m_nReadCount = 0;
    file.Seek(0);
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(file.Read(64 * KiB));
        ++file.m_nReadCount;
    }
    // All four reads are issued before any wait; depth 5 leaves room for them.
    EXPECT_EQ(pLog->nInFlight, 4u);
    ASSERT_TRUE(file.WaitAll());
    EXPECT_EQ(pLog->nReads, 4);
    ASSERT_EQ(file.Context().DataErrorCount(), 1);
    EXPECT_EQ(file.Context().DataErrors()[0].dwBufferIndex, 3u);
    EXPECT_EQ(file.Context().DataErrors()[0].dwExpected, reinterpret_cast<const uint32_t*>(file.WriteBuffer())[3]);
    // The actual word differs from the expected one only in bit 16, the bit the queue flipped.
    EXPECT_EQ(file.Context().DataErrors()[0].dwActual, file.Context().DataErrors()[0].dwExpected ^ 0x00010000);
    file.Close();
}

TEST(Verification, ATransferSizeBeyondTheBufferComparesOnlyTheBuffer)
{
    VerifyRun run;
    run.WritePhase(2);
    run.ReadPhase(2);
    // A size no request of this run can have: the comparison stays inside
    // the buffers, which hold the same block.
    run.file.Context().dwTransferSize = 4 * VerifyRun::SIZE;
    run.file.CompareBuffers();
    EXPECT_EQ(run.file.Context().DataErrorCount(), 0);
}

}
}
