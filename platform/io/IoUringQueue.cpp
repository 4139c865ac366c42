// The io_uring backend: one ring entry per request with user_data = slot,
// completions recorded in the slot until the ring's owner waits for it.
// Entries are handed to the kernel by the next wait, in the same system call
// that waits: the run loop always waits right after it submits, so a request
// is not delayed, and each request costs one kernel entry instead of two.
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

// user_data of a submission that failed after it was already in the ring:
// it is turned into a no-op whose completion is dropped.
constexpr uint64_t IGNORED_COMPLETION = ~0ull;
// user_data of the poll on the wake-up descriptor, and of cancel requests.
constexpr uint64_t WAKE_COMPLETION = ~0ull - 1;
constexpr uint64_t CANCEL_COMPLETION = ~0ull - 2;
// How often a request that moves no byte is asked again before it fails.
constexpr uint32_t MAX_RETRIES_WITHOUT_PROGRESS = 16;

struct Slot
{
    uint8_t* pBuffer = nullptr;
    uint64_t nOffset = 0;
    uint32_t nBytes = 0;
    uint32_t nDone = 0;      // bytes already transferred by earlier completions
    uint32_t nRetries = 0;   // EAGAIN or EINTR completions in a row without progress
    int64_t nResult = 0;
    bool bWrite = false;
    bool bInFlight = false;
    bool bUnclaimed = false;   // done or not, its result awaits a Wait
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
    ~CIoUringQueue() override { Teardown(); }

    const char* Name() const override { return "io_uring"; }

    int Setup(int fd, unsigned nDepth) override
    {
        Teardown();
        if (fd < 0 || nDepth == 0)
            return -EINVAL;
        m_pSlots.reset(new (std::nothrow) Slot[nDepth]);
        if (!m_pSlots)
            return -ENOMEM;
        m_nPending = 0;
        m_nDepth = nDepth;

        // Completion work runs when the worker next enters the kernel instead
        // of interrupting it. Deferring it further until the worker waits
        // (DEFER_TASKRUN) measured slower at small sizes and shallow depths:
        // the device sat idle while completions waited to be noticed. Older
        // kernels refuse the flag; the refusal asks again without it.
        static const unsigned s_aFlags[] = {
            IORING_SETUP_COOP_TASKRUN,
            0,
        };
        int ret = -EINVAL;
        for (unsigned nFlags : s_aFlags) {
            io_uring_params params{};
            params.flags = nFlags;
            // Two entries beyond the slots: the wake-up poll and a cancel.
            ret = io_uring_queue_init_params(nDepth + 2, &m_ring, &params);
            if (ret != -EINVAL)
                break;
        }
        if (ret < 0) {
            m_pSlots.reset();
            m_nDepth = 0;
            return ret;
        }
        m_bRing = true;
        // As many queued entries as the submission ring holds.
        m_pPending.reset(new (std::nothrow) Pending[*m_ring.sq.kring_entries]);
        if (!m_pPending) {
            Teardown();
            return -ENOMEM;
        }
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

    int SubmitWrite(unsigned nSlot, const void* pBuffer, uint32_t nBytes, uint64_t nOffset) override
    {
        return Start(nSlot, const_cast<void*>(pBuffer), nBytes, nOffset, true);
    }

    int SubmitRead(unsigned nSlot, void* pBuffer, uint32_t nBytes, uint64_t nOffset) override
    {
        return Start(nSlot, pBuffer, nBytes, nOffset, false);
    }

    int64_t Wait(unsigned nSlot) override { return WaitSlot(nSlot, true); }

    void Teardown() override
    {
        if (m_bRing) {
            // Everything, also what a cancel gave up on: the kernel may still
            // use the buffers until it completes.
            for (unsigned i = 0; i < m_nDepth; ++i)
                WaitSlot(i, false);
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
        m_pPending.reset();
        m_nPending = 0;
        m_nDepth = 0;
    }

    void RequestCancel() override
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
    // With bMayGiveUp, once a cancel has been asked for, a request that has
    // not completed CANCEL_GRACE after it is given up on: -ECANCELED, the
    // slot still taken until Teardown has waited for it.
    int64_t WaitSlot(unsigned nSlot, bool bMayGiveUp)
    {
        if (nSlot >= m_nDepth)
            return -EINVAL;
        Slot& slot = m_pSlots[nSlot];
        while (slot.bInFlight) {
            if (m_bCancelRequested.load(std::memory_order_relaxed) && !m_bCancelling)
                CancelInFlight();
            if (m_bCancelling && bMayGiveUp) {
                if (!WaitBounded()) {
                    slot.bUnclaimed = false;
                    return -ECANCELED;
                }
                continue;
            }
            if (m_nPending > 0) {
                // Hand over what is queued and wait for a completion at once.
                const int ret = io_uring_submit_and_wait(&m_ring, 1);
                if (ret == -EINTR)
                    continue;
                if (ret < 0)
                    FailPending(ret);
                else
                    Submitted(static_cast<unsigned>(ret));
                ReapReady();
                continue;
            }
            io_uring_cqe* pCqe = nullptr;
            int ret = io_uring_wait_cqe(&m_ring, &pCqe);
            if (ret == -EINTR)
                continue;
            if (ret < 0) {
                // The ring itself failed: nothing more will come for this slot.
                slot.bInFlight = false;
                slot.nResult = ret;
                break;
            }
            Reap(pCqe);
        }
        slot.bUnclaimed = false;
        return slot.nResult;
    }

    // One completion handled before the cancel's grace ends; false when it
    // has ended.
    bool WaitBounded()
    {
        if (m_nPending > 0)
            Flush();
        const auto left = m_cancelDeadline - std::chrono::steady_clock::now();
        if (left <= std::chrono::steady_clock::duration::zero())
            return false;
        const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
        __kernel_timespec timeout{};
        timeout.tv_sec = ns / 1000000000;
        timeout.tv_nsec = ns % 1000000000;
        io_uring_cqe* pCqe = nullptr;
        const int ret = io_uring_wait_cqe_timeout(&m_ring, &pCqe, &timeout);
        if (ret == 0 && pCqe)
            Reap(pCqe);
        else if (ret < 0 && ret != -ETIME && ret != -EINTR)
            return false;   // the ring failed: nothing more will come in time
        return true;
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

    // Asks the kernel to cancel every request of the ring. Requests still
    // queued or waiting for a worker end at once with -ECANCELED; one a
    // worker is running is interrupted where it sleeps interruptibly; one the
    // device has completes normally. Kernels before 5.19 do not know "any":
    // their refusal comes back as a completion and each slot is cancelled
    // by its own tag instead.
    void CancelInFlight()
    {
        m_bCancelling = true;
        m_cancelDeadline = std::chrono::steady_clock::now() + CANCEL_GRACE;
        // Entries not yet handed over never start.
        for (unsigned i = 0; i < m_nPending; ++i) {
            io_uring_prep_nop(m_pPending[i].pSqe);
            io_uring_sqe_set_data64(m_pPending[i].pSqe, IGNORED_COMPLETION);
            if (m_pPending[i].nSlot != IGNORED_SLOT)
                Complete(m_pSlots[m_pPending[i].nSlot], -ECANCELED);
        }
        m_nPending = 0;
        QueueCancel(0, IORING_ASYNC_CANCEL_ANY | IORING_ASYNC_CANCEL_ALL);
        Flush();
    }

    void QueueCancel(uint64_t nTag, int nFlags)
    {
        io_uring_sqe* pSqe = io_uring_get_sqe(&m_ring);
        if (!pSqe) {
            if (!Flush())
                return;
            pSqe = io_uring_get_sqe(&m_ring);
            if (!pSqe)
                return;
        }
        io_uring_prep_cancel64(pSqe, nTag, nFlags);
        io_uring_sqe_set_data64(pSqe, CANCEL_COMPLETION);
        m_pPending[m_nPending++] = Pending{pSqe, IGNORED_SLOT};
    }

    // The kernel refused to cancel "any": one cancel per request in flight.
    void CancelEachSlot()
    {
        for (unsigned i = 0; i < m_nDepth; ++i)
            if (m_pSlots[i].bInFlight)
                QueueCancel(i, 0);
        Flush();
    }

    int Start(unsigned nSlot, void* pBuffer, uint32_t nBytes, uint64_t nOffset, bool bWrite)
    {
        if (!m_bRing)
            return -EBADF;
        if (nSlot >= m_nDepth)
            return -EINVAL;
        if (m_bCancelling || m_bCancelRequested.load(std::memory_order_relaxed))
            return -ECANCELED;
        Slot& slot = m_pSlots[nSlot];
        // A request reaped early still holds its slot until Wait takes the result.
        if (slot.bInFlight || slot.bUnclaimed)
            return -EBUSY;
        slot.pBuffer = static_cast<uint8_t*>(pBuffer);
        slot.nOffset = nOffset;
        slot.nBytes = nBytes;
        slot.nDone = 0;
        slot.nRetries = 0;
        slot.nResult = 0;
        slot.bWrite = bWrite;
        int ret = Queue(nSlot);
        if (ret < 0)
            return ret;
        slot.bInFlight = true;
        slot.bUnclaimed = true;
        return 0;
    }

    // Queues what is left of the slot's request; the next wait submits it.
    int Queue(unsigned nSlot)
    {
        Slot& slot = m_pSlots[nSlot];
        io_uring_sqe* pSqe = io_uring_get_sqe(&m_ring);
        if (!pSqe) {
            // The ring holds as many entries as slots, so this needs entries
            // still queued; hand them over and retry.
            if (!Flush())
                return -EBUSY;
            pSqe = io_uring_get_sqe(&m_ring);
            if (!pSqe)
                return -EBUSY;
        }
        const int fd = m_bFixedFile ? 0 : m_fd;
        uint8_t* p = slot.pBuffer + slot.nDone;
        const uint32_t n = slot.nBytes - slot.nDone;
        const uint64_t off = slot.nOffset + slot.nDone;
        if (slot.bWrite)
            io_uring_prep_write(pSqe, fd, p, n, off);
        else
            io_uring_prep_read(pSqe, fd, p, n, off);
        if (m_bFixedFile)
            pSqe->flags |= IOSQE_FIXED_FILE;
        if (m_bAlwaysAsync)
            pSqe->flags |= IOSQE_ASYNC;
        io_uring_sqe_set_data64(pSqe, nSlot);
        m_pPending[m_nPending++] = Pending{pSqe, nSlot};
        return 0;
    }

    // Submits the queued entries without waiting; false when the kernel
    // refused them (their slots then carry the error).
    bool Flush()
    {
        while (m_nPending > 0) {
            const int ret = io_uring_submit(&m_ring);
            if (ret == -EINTR)
                continue;
            if (ret <= 0) {
                FailPending(ret < 0 ? ret : -EAGAIN);
                return false;
            }
            Submitted(static_cast<unsigned>(ret));
        }
        return true;
    }

    // The kernel took the oldest nCount queued entries.
    void Submitted(unsigned nCount)
    {
        if (nCount >= m_nPending) {
            m_nPending = 0;
            return;
        }
        for (unsigned i = nCount; i < m_nPending; ++i)
            m_pPending[i - nCount] = m_pPending[i];
        m_nPending -= nCount;
    }

    // The kernel refused the queued entries. They are still in the ring, so
    // they become no-ops whose completions are dropped, and their requests
    // end with the error instead of starting later unseen.
    void FailPending(int nError)
    {
        for (unsigned i = 0; i < m_nPending; ++i) {
            io_uring_prep_nop(m_pPending[i].pSqe);
            io_uring_sqe_set_data64(m_pPending[i].pSqe, IGNORED_COMPLETION);
            if (m_pPending[i].nSlot != IGNORED_SLOT)
                Complete(m_pSlots[m_pPending[i].nSlot], nError);
        }
        m_nPending = 0;
    }

    void ReapReady()
    {
        io_uring_cqe* pCqe = nullptr;
        while (io_uring_peek_cqe(&m_ring, &pCqe) == 0 && pCqe)
            Reap(pCqe);
    }

    // Handles one completion whole and marks it seen.
    void Reap(io_uring_cqe* pCqe)
    {
        const uint64_t tag = io_uring_cqe_get_data64(pCqe);
        const int res = pCqe->res;
        // Seen before any resubmission, so the completion queue never fills.
        io_uring_cqe_seen(&m_ring, pCqe);
        if (tag == CANCEL_COMPLETION && res == -EINVAL && m_bCancelling && !m_bCancelledEach) {
            m_bCancelledEach = true;
            CancelEachSlot();
            return;
        }
        if (tag >= m_nDepth)
            return;   // the wake-up (its flag is read by Wait) or a cancel's own completion
        Slot& slot = m_pSlots[tag];
        if (!slot.bInFlight)
            return;
        if (m_bCancelling &&
            (res == -EAGAIN || res == -EINTR || (res >= 0 && slot.nDone + static_cast<uint32_t>(res) < slot.nBytes))) {
            // Nothing is asked again once the run is being cancelled.
            Complete(slot, -ECANCELED);
            return;
        }
        if (res == -EAGAIN || res == -EINTR) {
            // Asked again only while it makes progress: a file system that
            // answers EAGAIN for ever (or transfers nothing, which the ring
            // reports as EAGAIN) must end the request, not spin on it.
            if (++slot.nRetries > MAX_RETRIES_WITHOUT_PROGRESS)
                Complete(slot, res);
            else
                Resubmit(static_cast<unsigned>(tag));
            return;
        }
        if (res < 0) {
            Complete(slot, res);
            return;
        }
        slot.nDone += static_cast<uint32_t>(res);
        if (res > 0)
            slot.nRetries = 0;
        if (slot.nDone < slot.nBytes && res > 0) {
            // A short transfer is continued: a full disk then shows as ENOSPC
            // instead of a file that silently lacks its end, and a file
            // system that serves part of a read is asked for the rest.
            Resubmit(static_cast<unsigned>(tag));
            return;
        }
        // Only the end of the file transfers nothing. A write cannot end
        // there, so it failed; a read ends short and its owner, who knows
        // where the file ends, judges the count.
        Complete(slot, slot.bWrite && slot.nDone < slot.nBytes ? -EIO : slot.nDone);
    }

    void Resubmit(unsigned nSlot)
    {
        int ret = Queue(nSlot);
        if (ret < 0)
            Complete(m_pSlots[nSlot], ret);
    }

    static void Complete(Slot& slot, int64_t nResult)
    {
        slot.nResult = nResult;
        slot.bInFlight = false;
    }

    io_uring m_ring{};
    int m_wakeFd = -1;
    std::atomic<bool> m_bCancelRequested{false};
    bool m_bCancelling = false;      // the cancel has been handed to the kernel
    bool m_bCancelledEach = false;   // ... slot by slot, on an older kernel
    std::chrono::steady_clock::time_point m_cancelDeadline;
    bool m_bRing = false;
    bool m_bFixedFile = false;
    bool m_bAlwaysAsync = false;
    int m_fd = -1;
    std::unique_ptr<Slot[]> m_pSlots;
    // Entries queued since the last submission, oldest first.
    struct Pending
    {
        io_uring_sqe* pSqe;
        unsigned nSlot;   // IGNORED_SLOT for an entry that is not a request
    };
    static constexpr unsigned IGNORED_SLOT = ~0u;
    std::unique_ptr<Pending[]> m_pPending;
    unsigned m_nPending = 0;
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
