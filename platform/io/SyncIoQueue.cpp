// Queue depth 1: each part is done by the submitting thread at StartPart,
// so the request is complete before Submit returns and the next Reap hands
// it back. The test file thus has one path for every depth.
#include "platform/io/IoQueueBackends.h"

#include <cerrno>
#include <new>
#include <unistd.h>

namespace {

class CSyncIoQueue final : public CIoQueue
{
public:
    const char* Name() const override { return "synchronous"; }

    int SetupParts(int fd, unsigned nDepth) override
    {
        m_pDone.reset(new (std::nothrow) IoPartDone[nDepth]);
        if (!m_pDone)
            return -ENOMEM;
        m_fd = fd;
        m_nDone = 0;
        return 0;
    }

    int StartPart(unsigned nTag, uint8_t* pBuffer, uint32_t nBytes, uint64_t nOffset, bool bWrite) override
    {
        if (m_fd < 0)
            return -EBADF;
        const ssize_t n = bWrite ? pwrite(m_fd, pBuffer, nBytes, static_cast<off_t>(nOffset))
                                 : pread(m_fd, pBuffer, nBytes, static_cast<off_t>(nOffset));
        // At most one part per tag is done and unreported.
        m_pDone[m_nDone++] = IoPartDone{nTag, n < 0 ? -errno : n};
        return 0;
    }

    int WaitParts(IoPartDone* pDone, unsigned nMax, unsigned) override
    {
        unsigned n = 0;
        for (; n < m_nDone && n < nMax; ++n)
            pDone[n] = m_pDone[n];
        for (unsigned i = n; i < m_nDone; ++i)
            m_pDone[i - n] = m_pDone[i];
        m_nDone -= n;
        return static_cast<int>(n);
    }

    void TeardownParts() override
    {
        m_pDone.reset();
        m_nDone = 0;
        m_fd = -1;
    }

    // A part under way is the kernel's to finish; the next is refused by
    // the queue.
    void CancelParts() override {}

private:
    std::unique_ptr<IoPartDone[]> m_pDone;
    unsigned m_nDone = 0;
    int m_fd = -1;
};

}

std::unique_ptr<CIoQueue> CreateSyncIoQueue()
{
    return std::make_unique<CSyncIoQueue>();
}
