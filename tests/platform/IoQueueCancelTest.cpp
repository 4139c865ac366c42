// Cancelling a queue's requests: what the kernel can cut short ends at once,
// what it cannot is given up on by Wait and still waited for by Teardown, so
// the buffers outlive every request that uses them.
#include "platform/io/IoBuffer.h"
#include "platform/io/IoQueue.h"
#include "platform/io/IoQueueBackends.h"
#include "tests/platform/IoQueueSupport.h"
#include "tests/support/FaultFs.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace queuetest;

namespace {

// Reads from an empty pipe wait for ever unless cancelled. Cancelled from
// another thread while the owner waits, they end with -ECANCELED; bytes
// written to the pipe afterwards are still there once Teardown has returned,
// so the kernel really dropped the reads instead of leaving them to finish.
TEST(IoQueueCancel, TheRingCutsShortRequestsWaitingForData)
{
    if (!IoUringAvailable())
        GTEST_SKIP() << "io_uring cannot be set up in this process (kernel, sysctl or seccomp)";
    int fds[2];
    ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
    uint8_t* p = static_cast<uint8_t*>(AllocBuffer(8192));
    auto q = CreateIoQueue(IoBackend::IoUring);
    std::vector<IoRequest> req(256);
    ASSERT_EQ(q->Setup(fds[0], 4), 0);
    ASSERT_EQ(SubmitRead(*q, req[0], p, 4096, 0), 0);
    ASSERT_EQ(SubmitRead(*q, req[1], p + 4096, 4096, 0), 0);
    std::thread canceller([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        q->RequestCancel();
    });
    EXPECT_EQ(WaitFor(*q, req[0]), -ECANCELED);
    EXPECT_EQ(WaitFor(*q, req[1]), -ECANCELED);
    canceller.join();
    EXPECT_EQ(SubmitRead(*q, req[2], p, 4096, 0), -ECANCELED) << "nothing new starts after a cancel";

    ASSERT_EQ(write(fds[1], "8 bytes!", 8), 8);
    q->Teardown();
    char got[16] = {};
    ASSERT_EQ(fcntl(fds[0], F_SETFL, O_NONBLOCK), 0);
    EXPECT_EQ(read(fds[0], got, sizeof got), 8) << "a cancelled read still took the pipe's data";

    // A new Setup starts afresh.
    ASSERT_EQ(q->Setup(fds[0], 2), 0);
    ASSERT_EQ(write(fds[1], "again", 5), 5);
    ASSERT_EQ(SubmitRead(*q, req[0], p, 5, 0), 0);
    EXPECT_EQ(WaitFor(*q, req[0]), 5);
    q->Teardown();
    FreeBuffer(p, 8192);
    close(fds[0]);
    close(fds[1]);
}

struct BackendCase
{
    const char* label;
    IoBackend backend;
};

class IoQueueGiveUpTest : public ::testing::TestWithParam<BackendCase>
{
};

// A FUSE daemon that takes 1.5 s per request: once a request is with it the
// kernel cannot cut it short. The cancel comes while the second of three
// writes is being served; Wait gives up on what is not done after the grace
// instead of waiting for it, and Teardown waits for everything, so nothing
// is served after it has returned.
TEST_P(IoQueueGiveUpTest, RequestsTheKernelKeepsAreGivenUpOnAndTeardownWaitsForThem)
{
    if (GetParam().backend == IoBackend::IoUring && !IoUringAvailable())
        GTEST_SKIP() << "io_uring cannot be set up in this process (kernel, sysctl or seccomp)";
    SKIP_WITHOUT_FAULTFS();
    CFaultFs fs;
    ASSERT_TRUE(fs.Mounted()) << fs.Error();
    const std::string path = (fs.MountDir() / "data").string();
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    uint8_t* p = static_cast<uint8_t*>(AllocBuffer(3 * 4096));
    std::memset(p, 0x5a, 3 * 4096);
    auto q = CreateIoQueue(GetParam().backend);
    std::vector<IoRequest> req(256);
    ASSERT_EQ(q->Setup(fd, 4), 0);
    fs.Set("delay_ms", "1500");
    for (unsigned i = 0; i < 3; ++i)
        ASSERT_EQ(SubmitWrite(*q, req[i], p + i * 4096, 4096, i * 4096), 0);

    std::thread canceller([&] {
        fs.WaitForRequest("write", 30);
        q->RequestCancel();
    });
    int nGivenUp = 0;
    for (unsigned i = 0; i < 3; ++i) {
        const int64_t n = WaitFor(*q, req[i]);
        EXPECT_TRUE(n == 4096 || n == -ECANCELED) << "slot " << i << ": " << n;
        nGivenUp += n == -ECANCELED;
    }
    canceller.join();
    // The third write needs four and a half seconds; the cancel came after
    // one and a half.
    EXPECT_GE(nGivenUp, 1);

    q->Teardown();
    const size_t nServed = fs.Requests().size();
    std::this_thread::sleep_for(std::chrono::milliseconds(2000));
    EXPECT_EQ(fs.Requests().size(), nServed) << "a request was still served after Teardown returned\n" << fs.Log();
    fs.Clear();
    FreeBuffer(p, 3 * 4096);
    close(fd);
}

INSTANTIATE_TEST_SUITE_P(Backends, IoQueueGiveUpTest,
                         ::testing::Values(BackendCase{"IoUring", IoBackend::IoUring},
                                           BackendCase{"Threads", IoBackend::Threads}),
                         [](const auto& caseInfo) { return std::string(caseInfo.param.label); });

}

// Two reads wait on an empty pipe; data for one of them arrives. Reap hands
// back the one that completed at once, while the other stays in flight: the
// owner never waits for the oldest request when a younger one is done.
TEST(IoQueueReap, WhicheverCompletedComesBackFirst)
{
    if (!IoUringAvailable())
        GTEST_SKIP() << "io_uring cannot be set up in this process (kernel, sysctl or seccomp)";
    int fds[2];
    ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
    uint8_t* p = static_cast<uint8_t*>(AllocBuffer(8192));
    auto q = CreateIoQueue(IoBackend::IoUring);
    std::vector<IoRequest> req(2);
    ASSERT_EQ(q->Setup(fds[0], 4), 0);
    ASSERT_EQ(SubmitRead(*q, req[0], p, 4096, 0), 0);
    ASSERT_EQ(SubmitRead(*q, req[1], p + 4096, 4096, 0), 0);
    // Whole requests: a part would be continued for the rest.
    const std::vector<uint8_t> data(4096, 0x5a);
    ASSERT_EQ(write(fds[1], data.data(), data.size()), 4096);
    IoRequest* done[4] = {};
    ASSERT_EQ(q->Reap(done, 1), 1);
    EXPECT_EQ(done[0]->nResult, 4096);
    EXPECT_EQ(q->InFlight(), 1u) << "the other read is still waiting for data";
    EXPECT_GT(done[0]->nIssueNs, 0);
    EXPECT_GE(done[0]->nCompleteNs, done[0]->nIssueNs);
    IoRequest& other = done[0] == &req[0] ? req[1] : req[0];
    EXPECT_EQ(other.nCompleteNs, 0) << "not completed yet";

    ASSERT_EQ(write(fds[1], data.data(), data.size()), 4096);
    ASSERT_EQ(q->Reap(done, 1), 1);
    EXPECT_EQ(done[0], &other);
    EXPECT_EQ(other.nResult, 4096);
    EXPECT_EQ(q->InFlight(), 0u);
    q->Teardown();
    FreeBuffer(p, 8192);
    close(fds[0]);
    close(fds[1]);
}
