// The fallback backend where io_uring cannot be set up: worker threads take
// parts in submission order, run them with pwrite/pread and report them in
// the order they complete.
#include "platform/io/IoQueueBackends.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <new>
#include <pthread.h>
#include <unistd.h>

namespace {

// Enough threads to keep a device's queue busy without one thread per tag
// at depth 256.
constexpr unsigned MAX_THREADS = 32;

struct Slot
{
    uint8_t* pBuffer = nullptr;
    uint64_t nOffset = 0;
    uint32_t nBytes = 0;
    bool bWrite = false;
    bool bInFlight = false;
    bool bGivenUp = false;   // reported as cancelled; its completion is dropped
};

// One part; a cancel is looked at before it: a part the kernel has started
// is its to finish.
int64_t RunPart(int fd, const Slot& slot, const std::atomic<bool>& bCancelled)
{
    for (;;) {
        if (bCancelled.load(std::memory_order_relaxed))
            return -ECANCELED;
        const ssize_t n = slot.bWrite ? pwrite(fd, slot.pBuffer, slot.nBytes, static_cast<off_t>(slot.nOffset))
                                      : pread(fd, slot.pBuffer, slot.nBytes, static_cast<off_t>(slot.nOffset));
        if (n < 0 && errno == EINTR)
            continue;
        return n < 0 ? -errno : n;
    }
}

// A ring of tags, at most one entry per tag.
struct TagRing
{
    std::unique_ptr<unsigned[]> pTags;
    unsigned nFirst = 0;
    unsigned nCount = 0;
    unsigned nSize = 0;

    bool Reset(unsigned n)
    {
        pTags.reset(new (std::nothrow) unsigned[n]);
        nFirst = nCount = 0;
        nSize = pTags ? n : 0;
        return pTags != nullptr;
    }
    void Push(unsigned nTag) { pTags[(nFirst + nCount++) % nSize] = nTag; }
    unsigned Pop()
    {
        const unsigned nTag = pTags[nFirst];
        nFirst = (nFirst + 1) % nSize;
        --nCount;
        return nTag;
    }
};

class CThreadIoQueue final : public CIoQueue
{
public:
    ~CThreadIoQueue() override { TeardownParts(); }

    const char* Name() const override { return "threads"; }

    int SetupParts(int fd, unsigned nDepth) override
    {
        TeardownParts();
        if (fd < 0 || nDepth == 0)
            return -EINVAL;
        m_pSlots.reset(new (std::nothrow) Slot[nDepth]);
        m_pResults.reset(new (std::nothrow) int64_t[nDepth]);
        const unsigned nThreads = std::min(nDepth, MAX_THREADS);
        m_pThreads.reset(new (std::nothrow) pthread_t[nThreads]);
        if (!m_pSlots || !m_pResults || !m_pThreads || !m_pending.Reset(nDepth) || !m_done.Reset(nDepth)) {
            Release();
            return -ENOMEM;
        }
        m_fd = fd;
        m_nDepth = nDepth;
        m_bStop = false;
        m_bCancelled.store(false);
        int ret = 0;
        for (m_nThreads = 0; m_nThreads < nThreads; ++m_nThreads) {
            ret = pthread_create(&m_pThreads[m_nThreads], nullptr, &CThreadIoQueue::ThreadMain, this);
            if (ret != 0)
                break;
        }
        // Fewer threads than asked still serve every part.
        if (m_nThreads == 0) {
            Release();
            return -ret;
        }
        return 0;
    }

    int StartPart(unsigned nTag, uint8_t* pBuffer, uint32_t nBytes, uint64_t nOffset, bool bWrite) override
    {
        if (!m_nThreads)
            return -EBADF;
        if (nTag >= m_nDepth)
            return -EINVAL;
        {
            std::lock_guard lock(m_mutex);
            if (m_bCancelled.load())
                return -ECANCELED;
            Slot& slot = m_pSlots[nTag];
            if (slot.bInFlight)
                return -EBUSY;
            slot = Slot{pBuffer, nOffset, nBytes, bWrite, true, false};
            m_pending.Push(nTag);
        }
        m_cvWork.notify_one();
        return 0;
    }

    int WaitParts(IoPartDone* pDone, unsigned nMax, unsigned nMin) override
    {
        if (!m_nThreads)
            return -EBADF;
        std::unique_lock lock(m_mutex);
        unsigned n = 0;
        for (;;) {
            Harvest(pDone, nMax, n);
            if (n >= nMin || n >= nMax || !AnyReportable())
                return static_cast<int>(n);
            if (!m_bCancelled.load()) {
                m_cvDone.wait(lock, [&] { return m_done.nCount > 0 || m_bCancelled.load(); });
                continue;
            }
            // A part a thread is running is given up on after the grace; its
            // thread finishes it before TeardownParts returns.
            if (!m_cvDone.wait_until(lock, m_cancelDeadline, [&] { return m_done.nCount > 0; })) {
                for (unsigned i = 0; i < m_nDepth && n < nMax; ++i) {
                    Slot& slot = m_pSlots[i];
                    if (slot.bInFlight && !slot.bGivenUp) {
                        slot.bGivenUp = true;
                        pDone[n++] = IoPartDone{i, -ECANCELED};
                    }
                }
                return static_cast<int>(n);
            }
        }
    }

    void TeardownParts() override
    {
        if (m_nThreads) {
            {
                std::lock_guard lock(m_mutex);
                m_bStop = true;
            }
            m_cvWork.notify_all();
            // The threads finish what is queued before they leave.
            for (unsigned i = 0; i < m_nThreads; ++i)
                pthread_join(m_pThreads[i], nullptr);
        }
        Release();
    }

    void CancelParts() override
    {
        {
            std::lock_guard lock(m_mutex);
            if (!m_nThreads)
                return;
            m_bCancelled.store(true);
            m_cancelDeadline = std::chrono::steady_clock::now() + CANCEL_GRACE;
            // Parts no thread has taken yet end here, unstarted.
            while (m_done.nCount < m_done.nSize && m_pending.nCount > 0) {
                const unsigned nTag = m_pending.Pop();
                m_pResults[nTag] = -ECANCELED;
                m_done.Push(nTag);
            }
        }
        m_cvDone.notify_all();
    }

private:
    // Moves completed parts to pDone, dropping those given up on.
    void Harvest(IoPartDone* pDone, unsigned nMax, unsigned& n)
    {
        while (n < nMax && m_done.nCount > 0) {
            const unsigned nTag = m_done.Pop();
            Slot& slot = m_pSlots[nTag];
            slot.bInFlight = false;
            if (slot.bGivenUp) {
                slot.bGivenUp = false;
                continue;
            }
            pDone[n++] = IoPartDone{nTag, m_pResults[nTag]};
        }
    }

    bool AnyReportable() const
    {
        for (unsigned i = 0; i < m_nDepth; ++i)
            if (m_pSlots[i].bInFlight && !m_pSlots[i].bGivenUp)
                return true;
        return false;
    }

    static void* ThreadMain(void* pArg)
    {
        static_cast<CThreadIoQueue*>(pArg)->Serve();
        return nullptr;
    }

    void Serve()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_cvWork.wait(lock, [&] { return m_pending.nCount > 0 || m_bStop; });
            if (m_pending.nCount == 0)
                return;
            const unsigned nTag = m_pending.Pop();
            const Slot part = m_pSlots[nTag];
            lock.unlock();
            const int64_t nResult = RunPart(m_fd, part, m_bCancelled);
            lock.lock();
            m_pResults[nTag] = nResult;
            m_done.Push(nTag);
            m_cvDone.notify_all();
        }
    }

    void Release()
    {
        m_pSlots.reset();
        m_pResults.reset();
        m_pThreads.reset();
        m_pending.Reset(0);
        m_done.Reset(0);
        m_nThreads = 0;
        m_nDepth = 0;
        m_fd = -1;
    }

    std::mutex m_mutex;
    std::condition_variable m_cvWork;
    std::condition_variable m_cvDone;
    std::unique_ptr<Slot[]> m_pSlots;
    std::unique_ptr<int64_t[]> m_pResults;   // per tag, of its last part
    TagRing m_pending;                       // parts waiting for a thread
    TagRing m_done;                          // parts completed, oldest first
    std::unique_ptr<pthread_t[]> m_pThreads;
    unsigned m_nThreads = 0;
    unsigned m_nDepth = 0;
    bool m_bStop = false;
    std::atomic<bool> m_bCancelled{false};
    std::chrono::steady_clock::time_point m_cancelDeadline;
    int m_fd = -1;
};

}

std::unique_ptr<CIoQueue> CreateThreadIoQueue()
{
    return std::make_unique<CThreadIoQueue>();
}
