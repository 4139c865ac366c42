// The io_uring backend: one ring entry per part with user_data = its tag,
// handed to the kernel as soon as it is prepared, so the device sees each
// request when it is issued rather than several at the next wait, which the
// block layer would merge into one.
#include "platform/io/IoQueueBackends.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <liburing.h>
#include <new>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace {

// user_data of an entry that failed after it was already in the ring: it is
// turned into a no-op whose completion is dropped.
constexpr uint64_t IGNORED_COMPLETION = ~0ull;
// user_data of the poll on the wake-up descriptor, and of cancel requests.
constexpr uint64_t WAKE_COMPLETION = ~0ull - 1;
constexpr uint64_t CANCEL_COMPLETION = ~0ull - 2;

struct Slot
{
    bool bInFlight = false;
    bool bGivenUp = false;   // reported as cancelled; its completion is dropped
};

// A FUSE file system takes the ring's requests in the submitting thread and
// blocks it there until its daemon answers, where neither a cancel nor the
// queue depth reaches. Handed to the ring's workers at once they stay
// cancellable and run side by side. Other file systems either complete
// without blocking or are handed to the workers by the kernel itself.
constexpr unsigned FUSE_WORKERS = 4;

bool ServedByDaemon(int fd)
{
    constexpr uint32_t FUSE_MAGIC = 0x65735546;
    struct statfs st = {};
    // Only a daemon fails this: a FUSE file system asked about a file that
    // is already unlinked may have no path left to answer for.
    if (::fstatfs(fd, &st) != 0)
        return true;
    return static_cast<uint32_t>(st.f_type) == FUSE_MAGIC;
}

class CIoUringQueue final : public CIoQueue
{
public:
    ~CIoUringQueue() override { TeardownParts(); }

    const char* Name() const override { return "io_uring"; }

    int SetupParts(int fd, unsigned nDepth) override
    {
        TeardownParts();
        if (fd < 0 || nDepth == 0)
            return -EINVAL;
        m_pSlots.reset(new (std::nothrow) Slot[nDepth]);
        if (!m_pSlots)
            return -ENOMEM;
        m_nDepth = nDepth;
        const int ret = InitRing(nDepth);
        if (ret < 0) {
            m_pSlots.reset();
            m_nDepth = 0;
            return ret;
        }
        m_bRing = true;
        m_fd = fd;
        // A registered file saves the kernel a descriptor lookup per request;
        // without it the plain descriptor works the same.
        m_bFixedFile = io_uring_register_files(&m_ring, &fd, 1) == 0;
        m_bAlwaysAsync = ServedByDaemon(fd);
        if (m_bAlwaysAsync) {
            // Few workers: a request waiting for a worker can still be
            // cancelled, one a worker has handed to the daemon cannot; and
            // the daemon serves its file one request at a time anyway.
            unsigned aWorkers[2] = {FUSE_WORKERS, FUSE_WORKERS};
            io_uring_register_iowq_max_workers(&m_ring, aWorkers);
        }
        m_bCancelRequested.store(false);
        m_bCancelling = false;
        m_bCancelledEach = false;
        ArmWakeUp();
        return 0;
    }

    int StartPart(unsigned nTag, uint8_t* pBuffer, uint32_t nBytes, uint64_t nOffset, bool bWrite) override
    {
        if (!m_bRing)
            return -EBADF;
        if (nTag >= m_nDepth)
            return -EINVAL;
        if (m_bCancelling || m_bCancelRequested.load(std::memory_order_relaxed))
            return -ECANCELED;
        Slot& slot = m_pSlots[nTag];
        if (slot.bInFlight)
            return -EBUSY;
        io_uring_sqe* pSqe = io_uring_get_sqe(&m_ring);
        if (!pSqe)
            return -EBUSY;   // the ring holds an entry per tag and two besides
        const int fd = m_bFixedFile ? 0 : m_fd;
        if (bWrite)
            io_uring_prep_write(pSqe, fd, pBuffer, nBytes, nOffset);
        else
            io_uring_prep_read(pSqe, fd, pBuffer, nBytes, nOffset);
        if (m_bFixedFile)
            pSqe->flags |= IOSQE_FIXED_FILE;
        if (m_bAlwaysAsync)
            pSqe->flags |= IOSQE_ASYNC;
        io_uring_sqe_set_data64(pSqe, nTag);
        const int ret = SubmitPrepared(pSqe);
        if (ret < 0)
            return ret;
        slot.bInFlight = true;
        return 0;
    }

    int WaitParts(IoPartDone* pDone, unsigned nMax, unsigned nMin) override
    {
        if (!m_bRing)
            return -EBADF;
        unsigned n = 0;
        for (;;) {
            io_uring_cqe* pCqe = nullptr;
            while (n < nMax && io_uring_peek_cqe(&m_ring, &pCqe) == 0 && pCqe)
                Reap(pCqe, pDone, n);
            if (n >= nMin || n >= nMax)
                return static_cast<int>(n);
            if (m_bCancelRequested.load(std::memory_order_relaxed) && !m_bCancelling)
                CancelInFlight();
            if (m_bCancelling) {
                if (!WaitBounded())
                    return static_cast<int>(n + GiveUp(pDone + n, nMax - n));
                continue;
            }
            const int ret = io_uring_wait_cqe(&m_ring, &pCqe);
            if (ret < 0 && ret != -EINTR)
                return n > 0 ? static_cast<int>(n) : ret;   // the ring itself failed
        }
    }

    void TeardownParts() override
    {
        if (m_bRing) {
            // Everything, also what a cancel gave up on: the kernel may still
            // use the buffers until it completes.
            while (AnyInFlight()) {
                io_uring_cqe* pCqe = nullptr;
                const int ret = io_uring_wait_cqe(&m_ring, &pCqe);
                if (ret == -EINTR)
                    continue;
                if (ret < 0)
                    break;
                unsigned n = 0;
                Reap(pCqe, nullptr, n);
            }
            if (m_bFixedFile)
                io_uring_unregister_files(&m_ring);
            io_uring_queue_exit(&m_ring);
        }
        if (m_wakeFd >= 0)
            ::close(m_wakeFd);
        m_wakeFd = -1;
        m_bRing = false;
        m_bFixedFile = false;
        m_fd = -1;
        m_pSlots.reset();
        m_nDepth = 0;
    }

    void CancelParts() override
    {
        // Only a flag and a wake-up: the ring belongs to the thread that
        // submits, which sees the wake-up as a completion and cancels there.
        m_bCancelRequested.store(true);
        if (m_wakeFd >= 0) {
            const uint64_t one = 1;
            [[maybe_unused]] const ssize_t n = ::write(m_wakeFd, &one, sizeof one);
        }
    }

private:
    int InitRing(unsigned nDepth)
    {
        // Completion work runs when the worker next enters the kernel instead
        // of interrupting it. Older kernels refuse the flag; the refusal asks
        // again without it. SINGLE_ISSUER and DEFER_TASKRUN (as fio sets
        // them) measured no better here with each request submitted at
        // once (4 KiB direct at depths 2, 4 and 8: within the disk's swings,
        // worse at depth 8), and DEFER_TASKRUN would refuse the wait of the
        // drain, which runs on another thread after a cancel.
        static const unsigned s_aFlags[] = {
            IORING_SETUP_COOP_TASKRUN,
            0,
        };
        int ret = -EINVAL;
        for (unsigned nFlags : s_aFlags) {
            io_uring_params params{};
            params.flags = nFlags;
            // Two entries beyond the tags: the wake-up poll and a cancel.
            ret = io_uring_queue_init_params(nDepth + 2, &m_ring, &params);
            if (ret != -EINVAL)
                break;
        }
        return ret;
    }

    // Hands the prepared entry to the kernel. Where the kernel refuses it,
    // it is still in the ring: it becomes a no-op whose completion is
    // dropped, and the refusal is the caller's.
    int SubmitPrepared(io_uring_sqe* pSqe)
    {
        for (;;) {
            const int ret = io_uring_submit(&m_ring);
            if (ret > 0)
                return 0;
            if (ret == -EINTR)
                continue;
            io_uring_prep_nop(pSqe);
            io_uring_sqe_set_data64(pSqe, IGNORED_COMPLETION);
            return ret < 0 ? ret : -EAGAIN;
        }
    }

    bool AnyInFlight() const
    {
        for (unsigned i = 0; i < m_nDepth; ++i)
            if (m_pSlots[i].bInFlight)
                return true;
        return false;
    }

    // Every part still in flight is reported as cancelled and its later
    // completion dropped.
    unsigned GiveUp(IoPartDone* pDone, unsigned nMax)
    {
        unsigned n = 0;
        for (unsigned i = 0; i < m_nDepth && n < nMax; ++i) {
            Slot& slot = m_pSlots[i];
            if (slot.bInFlight && !slot.bGivenUp) {
                slot.bGivenUp = true;
                pDone[n++] = IoPartDone{i, -ECANCELED};
            }
        }
        return n;
    }

    // Waits for one completion until the cancel's grace ends; false when it
    // has ended or the ring failed.
    bool WaitBounded()
    {
        const auto left = m_cancelDeadline - std::chrono::steady_clock::now();
        if (left <= std::chrono::steady_clock::duration::zero() || !AnyReportable())
            return false;
        const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
        __kernel_timespec timeout{};
        timeout.tv_sec = ns / 1000000000;
        timeout.tv_nsec = ns % 1000000000;
        io_uring_cqe* pCqe = nullptr;
        const int ret = io_uring_wait_cqe_timeout(&m_ring, &pCqe, &timeout);
        return !(ret < 0 && ret != -ETIME && ret != -EINTR);
    }

    bool AnyReportable() const
    {
        for (unsigned i = 0; i < m_nDepth; ++i)
            if (m_pSlots[i].bInFlight && !m_pSlots[i].bGivenUp)
                return true;
        return false;
    }

    // A poll on an eventfd that stays in the ring until a cancel is asked
    // for: a thread waiting in the kernel for a slow request wakes at once.
    // Without it (no eventfd, no entry) a cancel is seen at the next completion.
    void ArmWakeUp()
    {
        m_wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (m_wakeFd < 0)
            return;
        io_uring_sqe* pSqe = io_uring_get_sqe(&m_ring);
        if (!pSqe)
            return;
        io_uring_prep_poll_add(pSqe, m_wakeFd, POLLIN);
        io_uring_sqe_set_data64(pSqe, WAKE_COMPLETION);
        io_uring_submit(&m_ring);
    }

    // Asks the kernel to cancel every request of the ring. Requests waiting
    // for a worker end at once with -ECANCELED; one a worker is running is
    // interrupted where it sleeps interruptibly; one the device has completes
    // normally. Kernels before 5.19 do not know "any": their refusal comes
    // back as a completion and each part is cancelled by its own tag instead.
    void CancelInFlight()
    {
        m_bCancelling = true;
        m_cancelDeadline = std::chrono::steady_clock::now() + CANCEL_GRACE;
        QueueCancel(0, IORING_ASYNC_CANCEL_ANY | IORING_ASYNC_CANCEL_ALL);
    }

    void QueueCancel(uint64_t nTag, int nFlags)
    {
        io_uring_sqe* pSqe = io_uring_get_sqe(&m_ring);
        if (!pSqe) {
            io_uring_submit(&m_ring);
            pSqe = io_uring_get_sqe(&m_ring);
            if (!pSqe)
                return;
        }
        io_uring_prep_cancel64(pSqe, nTag, nFlags);
        io_uring_sqe_set_data64(pSqe, CANCEL_COMPLETION);
        SubmitPrepared(pSqe);
    }

    // Handles one completion whole and marks it seen; a part's result goes
    // to pDone[n] (nowhere without pDone).
    void Reap(io_uring_cqe* pCqe, IoPartDone* pDone, unsigned& n)
    {
        const uint64_t tag = io_uring_cqe_get_data64(pCqe);
        const int res = pCqe->res;
        // Seen before any resubmission, so the completion queue never fills.
        io_uring_cqe_seen(&m_ring, pCqe);
        if (tag == CANCEL_COMPLETION && res == -EINVAL && m_bCancelling && !m_bCancelledEach) {
            // The kernel refused to cancel "any": one cancel per part in flight.
            m_bCancelledEach = true;
            for (unsigned i = 0; i < m_nDepth; ++i)
                if (m_pSlots[i].bInFlight)
                    QueueCancel(i, 0);
            return;
        }
        if (tag >= m_nDepth)
            return;   // the wake-up (its flag is read by WaitParts) or a cancel's own completion
        Slot& slot = m_pSlots[tag];
        if (!slot.bInFlight)
            return;
        slot.bInFlight = false;
        if (slot.bGivenUp) {
            slot.bGivenUp = false;
            return;
        }
        if (pDone)
            pDone[n++] = IoPartDone{static_cast<unsigned>(tag), res};
    }

    io_uring m_ring{};
    int m_wakeFd = -1;
    std::atomic<bool> m_bCancelRequested{false};
    bool m_bCancelling = false;      // the cancel has been handed to the kernel
    bool m_bCancelledEach = false;   // ... part by part, on an older kernel
    std::chrono::steady_clock::time_point m_cancelDeadline;
    bool m_bRing = false;
    bool m_bFixedFile = false;
    bool m_bAlwaysAsync = false;
    int m_fd = -1;
    std::unique_ptr<Slot[]> m_pSlots;
    unsigned m_nDepth = 0;
};

}

std::unique_ptr<CIoQueue> CreateIoUringQueue()
{
    return std::make_unique<CIoUringQueue>();
}

bool IoUringAvailable()
{
    io_uring ring{};
    if (io_uring_queue_init(2, &ring, 0) < 0)
        return false;
    io_uring_queue_exit(&ring);
    return true;
}
