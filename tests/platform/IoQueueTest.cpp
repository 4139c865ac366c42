#include "platform/io/IoQueue.h"

#include "platform/io/FileIo.h"
#include "platform/io/IoBuffer.h"
#include "platform/io/IoQueueBackends.h"
#include "tests/platform/IoQueueSupport.h"
#include "tests/support/FaultFs.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace queuetest;

namespace {

struct BackendCase
{
    const char* label;
    IoBackend backend;
};

class IoQueueBackendTest : public ::testing::TestWithParam<BackendCase>
{
protected:
    std::unique_ptr<CIoQueue> Make() { return CreateIoQueue(GetParam().backend); }
    void SetUp() override
    {
        if (GetParam().backend == IoBackend::IoUring && !IoUringAvailable())
            GTEST_SKIP() << "io_uring cannot be set up in this process (kernel, sysctl or seccomp)";
    }
    CTempDir m_dir;
};

// Block k of a file carries the byte k + 1 everywhere, so misplaced offsets show.
void FillBlock(uint8_t* p, uint32_t n, unsigned k)
{
    std::memset(p, static_cast<int>(k + 1), n);
}

TEST_P(IoQueueBackendTest, RequestsLandAtTheirOffsetsAndReadBackAtEveryDepth)
{
    for (unsigned depth : {1u, 2u, 4u, 256u}) {
        SCOPED_TRACE("depth " + std::to_string(depth));
        const std::string path = m_dir.File("data");
        const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        auto q = Make();
        std::vector<IoRequest> req(256);
        ASSERT_TRUE(q);
        ASSERT_EQ(q->Setup(fd, depth), 0);

        constexpr uint32_t BLOCK = 4096;
        const unsigned blocks = depth * 3;
        std::vector<uint8_t*> buffers(depth);
        for (auto& b : buffers)
            b = static_cast<uint8_t*>(AllocBuffer(BLOCK));
        // Keep every slot busy: wait for a slot only when it comes round again.
        for (unsigned k = 0; k < blocks; ++k) {
            const unsigned slot = k % depth;
            if (k >= depth) {
                ASSERT_EQ(WaitFor(*q, req[slot]), BLOCK);
            }
            FillBlock(buffers[slot], BLOCK, k);
            ASSERT_EQ(SubmitWrite(*q, req[slot], buffers[slot], BLOCK, uint64_t(k) * BLOCK), 0);
        }
        for (unsigned slot = 0; slot < depth; ++slot)
            ASSERT_EQ(WaitFor(*q, req[slot]), BLOCK);
        EXPECT_EQ(lseek(fd, 0, SEEK_END), off_t(blocks) * BLOCK);

        // Read every block back into its own slot's buffer, all in flight at once.
        for (unsigned first = 0; first < blocks; first += depth) {
            for (unsigned slot = 0; slot < depth && first + slot < blocks; ++slot)
                ASSERT_EQ(SubmitRead(*q, req[slot], buffers[slot], BLOCK, uint64_t(first + slot) * BLOCK), 0);
            for (unsigned slot = 0; slot < depth && first + slot < blocks; ++slot) {
                ASSERT_EQ(WaitFor(*q, req[slot]), BLOCK);
                std::vector<uint8_t> expected(BLOCK);
                FillBlock(expected.data(), BLOCK, first + slot);
                EXPECT_EQ(std::memcmp(buffers[slot], expected.data(), BLOCK), 0) << "block " << first + slot;
            }
        }
        q->Teardown();
        for (auto b : buffers)
            FreeBuffer(b, BLOCK);
        close(fd);
    }
}

TEST_P(IoQueueBackendTest, FailuresComeBackAsNegativeErrno)
{
    const std::string path = m_dir.File("data");
    const int fdWrite = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(fdWrite, 0);
    const int fdRead = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fdRead, 0);
    uint8_t* p = static_cast<uint8_t*>(AllocBuffer(4096));

    struct Case
    {
        const char* what;
        int fd;
        bool bWrite;
        int64_t expected;
    } cases[] = {
        {"write on a read-only descriptor", fdRead, true, -EBADF},
        {"read on a write-only descriptor", fdWrite, false, -EBADF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto q = Make();
        std::vector<IoRequest> req(256);
        ASSERT_EQ(q->Setup(c.fd, 2), 0);
        const int submitted = c.bWrite ? SubmitWrite(*q, req[0], p, 4096, 0) : SubmitRead(*q, req[0], p, 4096, 0);
        // The failure may come at submission or at completion, never as success.
        if (submitted < 0)
            EXPECT_EQ(submitted, c.expected);
        else
            EXPECT_EQ(WaitFor(*q, req[0]), c.expected);
        q->Teardown();
    }
    close(fdRead);
    close(fdWrite);
    FreeBuffer(p, 4096);
}

TEST_P(IoQueueBackendTest, ShortReadAtEndOfFileCountsAsDone)
{
    const std::string path = m_dir.File("data");
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, 6144), 0);
    uint8_t* p = static_cast<uint8_t*>(AllocBuffer(8192));
    auto q = Make();
    std::vector<IoRequest> req(256);
    ASSERT_EQ(q->Setup(fd, 4), 0);
    ASSERT_EQ(SubmitRead(*q, req[1], p, 4096, 4096), 0);
    ASSERT_EQ(SubmitRead(*q, req[2], p + 4096, 4096, 8192), 0);
    EXPECT_EQ(WaitFor(*q, req[2]), 0);   // wholly past the end
    EXPECT_EQ(WaitFor(*q, req[1]), 2048);
    // A request already reaped keeps its result.
    EXPECT_EQ(WaitFor(*q, req[1]), 2048);
    q->Teardown();
    FreeBuffer(p, 8192);
    close(fd);
}

// A file on the fault file system whose reads are served in part or not at
// all: 64 KiB, byte k of it k * 7 mod 256, written past the faults.
constexpr uint32_t FAULTY_FILE_BYTES = 64 * 1024;

uint8_t FaultyFileByte(uint64_t nOffset)
{
    return static_cast<uint8_t>(nOffset * 7);
}

// The mounted fault file system with the file in it, opened through the
// mount; Mount() fails or skips the calling test.
struct FaultyFile
{
    CFaultFs fs;
    int fd = -1;

    ~FaultyFile()
    {
        if (fd >= 0)
            close(fd);
    }
    void Mount()
    {
        ASSERT_TRUE(fs.Mounted()) << fs.Error();
        std::vector<uint8_t> data(FAULTY_FILE_BYTES);
        for (uint32_t i = 0; i < FAULTY_FILE_BYTES; ++i)
            data[i] = FaultyFileByte(i);
        const std::string backing = (fs.BackingDir() / "data").string();
        const int fdBacking = open(backing.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ASSERT_GE(fdBacking, 0);
        ASSERT_EQ(pwrite(fdBacking, data.data(), data.size(), 0), ssize_t(data.size()));
        close(fdBacking);
        fd = open((fs.MountDir() / "data").c_str(), O_RDWR | O_CLOEXEC);
        ASSERT_GE(fd, 0) << std::strerror(errno);
    }
    // Whether the file system served a read with fewer bytes than asked,
    // but not none: the case the continuation is for.
    bool ServedInPart() const
    {
        for (const FaultFsRequest& r : fs.Requests())
            if (r.op == "read" && r.result != "0" && r.result[0] != '-' && std::stoull(r.result) < r.size)
                return true;
        return false;
    }
};

struct PartialReadCase
{
    const char* what;
    const char* fault;   // the fault file system's switch, set to 1
    uint32_t nBytes;
    uint64_t nOffset;
    int64_t expected;   // what the request returns: bytes read
};

// Half of every read (rounded up) or nothing: a read served in part is asked
// for the rest, also where it reaches past the end of the file; a read that
// transfers nothing ends the request with what it has, for the owner to judge.
const PartialReadCase PARTIAL_READ_CASES[] = {
    {"half of every read, inside the file", "read_short", 16384, 8192, 16384},
    {"half of every read, past the end", "read_short", 16384, FAULTY_FILE_BYTES - 4096, 4096},
    {"half of every read, an odd count", "read_short", 4097, 3, 4097},
    {"nothing served", "read_zero", 4096, 4096, 0},
};

void ExpectFaultyFileData(const uint8_t* p, uint64_t nOffset, int64_t nBytes)
{
    for (int64_t i = 0; i < nBytes; ++i)
        if (p[i] != FaultyFileByte(nOffset + static_cast<uint64_t>(i))) {
            ADD_FAILURE() << "byte " << nOffset + static_cast<uint64_t>(i) << " differs";
            return;
        }
}

TEST_P(IoQueueBackendTest, ReadsServedInPartAreContinuedUntilTheFileEnds)
{
    SKIP_WITHOUT_FAULTFS();
    for (const PartialReadCase& c : PARTIAL_READ_CASES) {
        SCOPED_TRACE(c.what);
        FaultyFile file;
        ASSERT_NO_FATAL_FAILURE(file.Mount());
        file.fs.Set(c.fault, "1");
        uint8_t* p = static_cast<uint8_t*>(AllocBuffer(c.nBytes));
        auto q = Make();
        std::vector<IoRequest> req(256);
        ASSERT_EQ(q->Setup(file.fd, 2), 0);
        ASSERT_EQ(SubmitRead(*q, req[1], p, c.nBytes, c.nOffset), 0);
        const int64_t n = WaitFor(*q, req[1]);
        if (std::strcmp(q->Name(), "io_uring") == 0) {
            // The kernel continues a part served by FUSE itself before the
            // ring sees it, and (6.18) does so at the part's old offset: the
            // count is whole but the data and a count past the end are not
            // the file's. Only the count before the end is ours to check;
            // the pipe test below checks the ring's own continuation.
            EXPECT_GE(n, c.expected) << file.fs.Log();
            EXPECT_LE(n, c.expected == 0 ? 0 : int64_t(c.nBytes)) << file.fs.Log();
        } else {
            EXPECT_EQ(n, c.expected) << file.fs.Log();
            ExpectFaultyFileData(p, c.nOffset, c.expected);
        }
        if (c.expected > 0) {
            EXPECT_TRUE(file.ServedInPart()) << file.fs.Log();
        }
        q->Teardown();
        FreeBuffer(p, c.nBytes);
    }
}

// The ring's own continuation, where the kernel hands back every part: a
// pipe gives what it holds and a read of it waits for more, so a request
// meets a part first and then either the rest or the end of the stream.
TEST(IoUringQueue, APartialReadIsContinuedForTheRestOrEndsWithTheStream)
{
    if (!IoUringAvailable())
        GTEST_SKIP() << "io_uring cannot be set up in this process (kernel, sysctl or seccomp)";
    constexpr uint32_t BYTES = 4096;
    constexpr uint32_t FIRST = 1000;
    struct Case
    {
        const char* what;
        bool bRestArrives;   // otherwise the writer closes its end
        int64_t expected;
    } cases[] = {
        {"the rest arrives later", true, BYTES},
        {"the stream ends after the part", false, FIRST},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int fds[2];
        ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
        std::vector<uint8_t> data(BYTES);
        for (uint32_t i = 0; i < BYTES; ++i)
            data[i] = FaultyFileByte(i);
        ASSERT_EQ(write(fds[1], data.data(), FIRST), ssize_t(FIRST));
        auto q = CreateIoQueue(IoBackend::IoUring);
        std::vector<IoRequest> req(256);
        ASSERT_TRUE(q);
        ASSERT_EQ(q->Setup(fds[0], 2), 0);
        uint8_t* p = static_cast<uint8_t*>(AllocBuffer(BYTES));
        ASSERT_EQ(SubmitRead(*q, req[0], p, BYTES, 0), 0);
        // Once the part has been taken out of the pipe, the rest or the end.
        std::thread writer([&] {
            int nQueued = 1;
            for (int i = 0; i < 10000 && nQueued > 0; ++i) {
                if (ioctl(fds[0], FIONREAD, &nQueued) != 0)
                    break;
                if (nQueued > 0)
                    usleep(1000);
            }
            EXPECT_EQ(nQueued, 0) << "the first part was never read";
            if (c.bRestArrives) {
                EXPECT_EQ(write(fds[1], data.data() + FIRST, BYTES - FIRST), ssize_t(BYTES - FIRST));
            }
            close(fds[1]);
        });
        EXPECT_EQ(WaitFor(*q, req[0]), c.expected);
        writer.join();
        EXPECT_EQ(std::memcmp(p, data.data(), static_cast<size_t>(c.expected)), 0);
        q->Teardown();
        FreeBuffer(p, BYTES);
        close(fds[0]);
    }
}

// Queue depth 1 reads at the file position with the same rules.
TEST(SynchronousRead, ReadsServedInPartAreContinuedUntilTheFileEnds)
{
    SKIP_WITHOUT_FAULTFS();
    for (const PartialReadCase& c : PARTIAL_READ_CASES) {
        SCOPED_TRACE(c.what);
        FaultyFile file;
        ASSERT_NO_FATAL_FAILURE(file.Mount());
        file.fs.Set(c.fault, "1");
        std::vector<uint8_t> buffer(c.nBytes);
        ASSERT_EQ(SeekFile(file.fd, c.nOffset), 0);
        EXPECT_EQ(FileRead(file.fd, buffer.data(), c.nBytes), c.expected);
        ExpectFaultyFileData(buffer.data(), c.nOffset, c.expected);
        EXPECT_EQ(lseek(file.fd, 0, SEEK_CUR), off_t(c.nOffset) + c.expected) << "the position moved by what was read";
        if (c.expected > 0) {
            EXPECT_TRUE(file.ServedInPart()) << file.fs.Log();
        }
    }
}

// A request that a cancel meets between its parts is cut short: the owner
// sees -ECANCELED, or the whole count where it finished first, never a part.
TEST_P(IoQueueBackendTest, AReadServedInPartEndsCancelledWhenCancelled)
{
    SKIP_WITHOUT_FAULTFS();
    FaultyFile file;
    ASSERT_NO_FATAL_FAILURE(file.Mount());
    file.fs.Set("read_short", "1");
    file.fs.Set("delay_ms", "20");   // some fifteen parts take a while
    constexpr uint32_t BYTES = 16384;
    uint8_t* p = static_cast<uint8_t*>(AllocBuffer(BYTES));
    auto q = Make();
    std::vector<IoRequest> req(256);
    ASSERT_EQ(q->Setup(file.fd, 2), 0);
    ASSERT_EQ(SubmitRead(*q, req[0], p, BYTES, 0), 0);
    // The cancel comes from another thread once the first part was served,
    // while this one waits (which is also what hands the request over).
    bool bServed = false;
    std::thread canceller([&] {
        bServed = file.fs.WaitForRequest("read");
        q->RequestCancel();
    });
    const int64_t n = WaitFor(*q, req[0]);
    canceller.join();
    EXPECT_TRUE(bServed) << file.fs.Log();
    EXPECT_TRUE(n == -ECANCELED || n == BYTES) << n;
    q->Teardown();
    FreeBuffer(p, BYTES);
}

TEST_P(IoQueueBackendTest, MisuseIsRefusedNotUndefined)
{
    const std::string path = m_dir.File("data");
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    uint8_t* p = static_cast<uint8_t*>(AllocBuffer(4096));
    auto q = Make();
    std::vector<IoRequest> req(256);
    EXPECT_LT(SubmitWrite(*q, req[0], p, 4096, 0), 0) << "before Setup";
    EXPECT_EQ(q->Setup(fd, 0), -EINVAL);
    EXPECT_EQ(q->Setup(-1, 4), -EINVAL);
    ASSERT_EQ(q->Setup(fd, 2), 0);
    ASSERT_EQ(SubmitWrite(*q, req[0], p, 4096, 0), 0);
    ASSERT_EQ(SubmitWrite(*q, req[1], p, 4096, 0), 0);
    // No more requests than the depth, even once they have finished: their
    // results are still to be reaped.
    EXPECT_EQ(SubmitWrite(*q, req[2], p, 4096, 0), -EBUSY) << "more requests than the depth";
    usleep(50000);
    EXPECT_EQ(SubmitWrite(*q, req[2], p, 4096, 0), -EBUSY) << "finished, unreaped requests were not counted";
    EXPECT_EQ(WaitFor(*q, req[0]), 4096);
    ASSERT_EQ(SubmitWrite(*q, req[2], p, 4096, 0), 0) << "a reaped request makes room";
    q->Teardown();   // waits for the request in flight
    EXPECT_EQ(lseek(fd, 0, SEEK_END), 4096);
    FreeBuffer(p, 4096);
    close(fd);
}

INSTANTIATE_TEST_SUITE_P(Backends, IoQueueBackendTest,
                         ::testing::Values(BackendCase{"IoUring", IoBackend::IoUring},
                                           BackendCase{"Threads", IoBackend::Threads},
                                           BackendCase{"Automatic", IoBackend::Automatic},
                                           BackendCase{"Synchronous", IoBackend::Synchronous}),
                         [](const auto& caseInfo) { return std::string(caseInfo.param.label); });

TEST(IoQueueChoice, AutomaticUsesIoUringWhereItCanBeSetUp)
{
    CTempDir dir;
    const std::string path = dir.File("data");
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    auto q = CreateIoQueue(IoBackend::Automatic);
    std::vector<IoRequest> req(256);
    ASSERT_EQ(q->Setup(fd, 4), 0);
    EXPECT_STREQ(q->Name(), IoUringAvailable() ? "io_uring" : "threads");
    q->Teardown();
    close(fd);
}

#if defined(__x86_64__)
constexpr uint32_t NATIVE_AUDIT_ARCH = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
constexpr uint32_t NATIVE_AUDIT_ARCH = AUDIT_ARCH_AARCH64;
#else
constexpr uint32_t NATIVE_AUDIT_ARCH = 0;
#endif

// Makes io_uring_setup fail with nErrno in this process and its threads from
// now on, as a container's seccomp profile does; every other call is let through.
bool RefuseIoUringSetup(int nErrno)
{
    sock_filter program[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, NATIVE_AUDIT_ARCH, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_io_uring_setup, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (static_cast<uint32_t>(nErrno) & SECCOMP_RET_DATA)),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog filter{static_cast<unsigned short>(std::size(program)), program};
    return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) == 0;
}

// What the child found, as its exit status; 0 is success.
enum FallbackStep : int
{
    FALLBACK_OK = 0,
    FALLBACK_NO_FILTER,
    FALLBACK_URING_STILL_WORKS,
    FALLBACK_OPEN,
    FALLBACK_SETUP,
    FALLBACK_NOT_THREADS,
    FALLBACK_SUBMIT,
    FALLBACK_WAIT,
    FALLBACK_WRONG_DATA,
    FALLBACK_NOT_ON_DISK,
};

const char* DescribeFallbackStep(int nStep)
{
    switch (nStep) {
    case FALLBACK_OK:
        return "ok";
    case FALLBACK_NO_FILTER:
        return "the seccomp filter could not be installed";
    case FALLBACK_URING_STILL_WORKS:
        return "io_uring could still be set up under the filter";
    case FALLBACK_OPEN:
        return "the temporary file did not open";
    case FALLBACK_SETUP:
        return "the automatic queue's Setup failed";
    case FALLBACK_NOT_THREADS:
        return "the automatic queue did not choose the thread backend";
    case FALLBACK_SUBMIT:
        return "a request could not be submitted";
    case FALLBACK_WAIT:
        return "a request did not transfer its whole block";
    case FALLBACK_WRONG_DATA:
        return "the data read back differs from the data written";
    case FALLBACK_NOT_ON_DISK:
        return "the file does not hold the data written";
    }
    return "unknown exit status";
}

// In the child: the queue the test file uses, under the filter, on a real file.
int RunFallbackChild(int nErrno, const std::string& path)
{
    if (!RefuseIoUringSetup(nErrno))
        return FALLBACK_NO_FILTER;
    if (IoUringAvailable())
        return FALLBACK_URING_STILL_WORKS;
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return FALLBACK_OPEN;
    auto q = CreateIoQueue(IoBackend::Automatic);
    std::vector<IoRequest> req(256);
    if (!q || q->Setup(fd, 2) != 0)
        return FALLBACK_SETUP;
    if (std::strcmp(q->Name(), "threads") != 0)
        return FALLBACK_NOT_THREADS;

    constexpr uint32_t BLOCK = 4096;
    auto* pOut = static_cast<uint8_t*>(AllocBuffer(2 * BLOCK));
    auto* pIn = static_cast<uint8_t*>(AllocBuffer(2 * BLOCK));
    FillBlock(pOut, BLOCK, 0);
    FillBlock(pOut + BLOCK, BLOCK, 1);
    // Both blocks in flight at once, written in the reverse order of their offsets.
    if (SubmitWrite(*q, req[1], pOut + BLOCK, BLOCK, BLOCK) != 0 || SubmitWrite(*q, req[0], pOut, BLOCK, 0) != 0)
        return FALLBACK_SUBMIT;
    if (WaitFor(*q, req[0]) != BLOCK || WaitFor(*q, req[1]) != BLOCK)
        return FALLBACK_WAIT;
    if (SubmitRead(*q, req[0], pIn, BLOCK, 0) != 0 || SubmitRead(*q, req[1], pIn + BLOCK, BLOCK, BLOCK) != 0)
        return FALLBACK_SUBMIT;
    if (WaitFor(*q, req[1]) != BLOCK || WaitFor(*q, req[0]) != BLOCK)
        return FALLBACK_WAIT;
    if (std::memcmp(pIn, pOut, 2 * BLOCK) != 0)
        return FALLBACK_WRONG_DATA;
    q->Teardown();
    // Read past the queue as well, so a queue that only echoed its buffers fails.
    std::vector<uint8_t> onDisk(2 * BLOCK);
    if (pread(fd, onDisk.data(), onDisk.size(), 0) != static_cast<ssize_t>(onDisk.size()) ||
        std::memcmp(onDisk.data(), pOut, onDisk.size()) != 0)
        return FALLBACK_NOT_ON_DISK;
    FreeBuffer(pIn, 2 * BLOCK);
    FreeBuffer(pOut, 2 * BLOCK);
    close(fd);
    return FALLBACK_OK;
}

// The filter stays in a forked child, so the test process keeps io_uring.
TEST(IoQueueChoice, AutomaticFallsBackToThreadsWhereSeccompRefusesIoUring)
{
    if (NATIVE_AUDIT_ARCH == 0)
        GTEST_SKIP() << "no seccomp architecture constant for this machine";
    // ENOSYS as from a kernel without io_uring or a default container profile,
    // EPERM as from the io_uring_disabled sysctl.
    for (int nErrno : {ENOSYS, EPERM}) {
        SCOPED_TRACE(std::strerror(nErrno));
        CTempDir dir;
        const std::string path = dir.File("data");
        const pid_t pid = fork();
        ASSERT_GE(pid, 0) << std::strerror(errno);
        if (pid == 0)
            _exit(RunFallbackChild(nErrno, path));
        int status = 0;
        pid_t waited;
        do
            waited = waitpid(pid, &status, 0);
        while (waited < 0 && errno == EINTR);
        ASSERT_EQ(waited, pid);
        ASSERT_TRUE(WIFEXITED(status)) << "child ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
        EXPECT_EQ(WEXITSTATUS(status), FALLBACK_OK) << DescribeFallbackStep(WEXITSTATUS(status));
    }
    // The parent was never filtered.
    CTempDir dir;
    const int fd = open(dir.File("data").c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    auto q = CreateIoQueue(IoBackend::Automatic);
    std::vector<IoRequest> req(256);
    ASSERT_EQ(q->Setup(fd, 2), 0);
    EXPECT_STREQ(q->Name(), IoUringAvailable() ? "io_uring" : "threads");
    q->Teardown();
    close(fd);
}

TEST(IoBuffer, BuffersArePageAlignedAndZero)
{
    const long page = sysconf(_SC_PAGESIZE);
    for (size_t n : {size_t(512), size_t(65536), size_t(64) << 20}) {
        SCOPED_TRACE(n);
        auto* p = static_cast<uint8_t*>(AllocBuffer(n));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % page, 0u);
        std::vector<uint8_t> zeros(n);
        EXPECT_EQ(std::memcmp(p, zeros.data(), n), 0);
        FreeBuffer(p, n);
    }
    EXPECT_EQ(AllocBuffer(0), nullptr);
    FreeBuffer(nullptr, 0);
}

}
