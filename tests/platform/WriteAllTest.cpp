/*
 * Tests WriteAll, which keeps calling a write function until every byte is out. An injected write
 * function caps each call at five bytes and fails every call whose number is 1 mod 3 with EINTR.
 * It can also make one chosen call fail with a given errno or return 0. The tests check resumption
 * after short and interrupted calls, a stop on the first real error with errno kept, EIO when a
 * call makes no progress, and no call at all for zero bytes.
 */
#include "platform/files/WriteAll.h"

#include "tests/support/ReadFile.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace {

// What the stand-in for write(2) does on each call, by call number.
int g_nCalls = 0;
int g_nFailAtCall = -1;   // that call fails with g_nFailErrno (0: writes nothing)
int g_nFailErrno = 0;

// Call numbers start at 0, and the chosen failure is checked before the EINTR rule, so it can land
// on any call.
ssize_t ShortAndInterrupted(int fd, const void* pData, size_t nBytes)
{
    const int nCall = g_nCalls++;
    if (nCall == g_nFailAtCall) {
        errno = g_nFailErrno;
        return g_nFailErrno ? -1 : 0;
    }
    if (nCall % 3 == 1) {
        errno = EINTR;
        return -1;
    }
    // Capping each call at five bytes makes every larger request a short write that WriteAll must
    // continue.
    return ::write(fd, pData, nBytes < 5 ? nBytes : 5);
}

class WriteAllTest : public ::testing::Test
{
protected:
    // The globals are reset so every test counts from call 0, and O_TRUNC starts the output file
    // empty.
    void SetUp() override
    {
        g_nCalls = 0;
        g_nFailAtCall = -1;
        g_nFailErrno = 0;
        m_path = m_dir.File("out");
        m_fd = ::open(m_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ASSERT_GE(m_fd, 0);
    }
    void TearDown() override { ::close(m_fd); }

    CTempDir m_dir;
    std::string m_path;
    int m_fd = -1;
};

TEST_F(WriteAllTest, EveryByteArrives)
{
    const std::string text(100000, 'w');
    EXPECT_TRUE(WriteAll(m_fd, text.data(), text.size()));
    EXPECT_EQ(ReadFile(m_path), text);
}

TEST_F(WriteAllTest, ShortWritesAndInterruptedCallsAreResumed)
{
    const std::string text = "the whole entry, in parts of five bytes";
    EXPECT_TRUE(WriteAll(m_fd, text.data(), text.size(), ShortAndInterrupted));
    EXPECT_EQ(ReadFile(m_path), text);
    // The 39 bytes take eight writes of at most five bytes each, and the EINTR on calls 1, 4, 7
    // and 10 pushes the call count past eight.
    EXPECT_GT(g_nCalls, 8);
}

TEST_F(WriteAllTest, AFailureStopsWithItsError)
{
    g_nFailAtCall = 3;
    g_nFailErrno = ENOSPC;
    errno = 0;
    EXPECT_FALSE(WriteAll(m_fd, std::string(100, 'n').data(), 100, ShortAndInterrupted));
    EXPECT_EQ(errno, ENOSPC);
    // Call 0 writes 5 bytes, call 1 is EINTR, call 2 writes 5 and call 3 fails with ENOSPC.
    // WriteAll then stops after four calls with errno still ENOSPC.
    EXPECT_EQ(g_nCalls, 4);
}

TEST_F(WriteAllTest, NoProgressIsAnInputOutputError)
{
    g_nFailAtCall = 2;
    g_nFailErrno = 0;
    EXPECT_FALSE(WriteAll(m_fd, std::string(100, 'n').data(), 100, ShortAndInterrupted));
    // Call 0 writes 5 bytes, call 1 is EINTR and call 2 returns 0 with errno 0. That no-progress
    // result ends the loop after three calls and is reported as EIO.
    EXPECT_EQ(errno, EIO);
    EXPECT_EQ(g_nCalls, 3);
}

TEST_F(WriteAllTest, NothingToWriteCallsNothing)
{
    EXPECT_TRUE(WriteAll(m_fd, "", 0, ShortAndInterrupted));
    EXPECT_EQ(g_nCalls, 0);
}

}
