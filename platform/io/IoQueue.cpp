#include "platform/io/IoQueue.h"

#include "platform/io/IoQueueBackends.h"

#include <algorithm>
#include <cerrno>
#include <new>

namespace {

// How often a part that moves no byte is asked again before it fails.
constexpr uint32_t MAX_RETRIES_WITHOUT_PROGRESS = 16;

// Sets up io_uring and, where the kernel or a seccomp filter refuses it,
// the thread backend instead; then passes every part through.
class CAutoIoQueue final : public CIoQueue
{
public:
    const char* Name() const override { return m_pActive ? m_pActive->Name() : "automatic"; }

    int SetupParts(int fd, unsigned nDepth) override
    {
        TeardownParts();
        m_pActive = CreateIoUringQueue();
        int ret = m_pActive->SetupParts(fd, nDepth);
        if (ret == 0)
            return 0;
        m_pActive = CreateThreadIoQueue();
        ret = m_pActive->SetupParts(fd, nDepth);
        if (ret != 0)
            m_pActive.reset();
        return ret;
    }

    int StartPart(unsigned nTag, uint8_t* pBuffer, uint32_t nBytes, uint64_t nOffset, bool bWrite) override
    {
        return m_pActive ? m_pActive->StartPart(nTag, pBuffer, nBytes, nOffset, bWrite) : -EBADF;
    }

    int WaitParts(IoPartDone* pDone, unsigned nMax, unsigned nMin) override
    {
        return m_pActive ? m_pActive->WaitParts(pDone, nMax, nMin) : -EBADF;
    }

    void TeardownParts() override
    {
        if (m_pActive)
            m_pActive->TeardownParts();
    }

    void CancelParts() override
    {
        if (m_pActive)
            m_pActive->CancelParts();
    }

private:
    std::unique_ptr<CIoQueue> m_pActive;
};

}

int CIoQueue::Setup(int fd, unsigned nDepth)
{
    Teardown();
    if (fd < 0 || nDepth == 0)
        return -EINVAL;
    m_pByTag.reset(new (std::nothrow) IoRequest*[nDepth]());
    m_pFreeTags.reset(new (std::nothrow) unsigned[nDepth]);
    m_pParts.reset(new (std::nothrow) IoPartDone[nDepth]);
    if (!m_pByTag || !m_pFreeTags || !m_pParts)
        return -ENOMEM;
    // Tag 0 is taken first.
    for (unsigned i = 0; i < nDepth; ++i)
        m_pFreeTags[i] = nDepth - 1 - i;
    m_nFreeTags = nDepth;
    m_nInFlight = 0;
    m_nLastFinishNs = 0;
    m_sampling.Reset();
    m_bCancelled.store(false);
    const int ret = SetupParts(fd, nDepth);
    if (ret != 0)
        return ret;
    m_nDepth = nDepth;
    return 0;
}

int CIoQueue::Submit(IoRequest& request, bool bFollowsLastCompletion)
{
    if (m_nDepth == 0)
        return -EBADF;
    if (m_bCancelled.load(std::memory_order_relaxed))
        return -ECANCELED;
    if (m_nFreeTags == 0)
        return -EBUSY;
    const unsigned nTag = m_pFreeTags[--m_nFreeTags];
    request.nResult = 0;
    request.nDone = 0;
    request.nRetries = 0;
    request.nCompleteNs = 0;
    request.nIssueNs = 0;
    if (m_bTimed && m_sampling.TimeNext())
        request.nIssueNs = bFollowsLastCompletion && m_nLastFinishNs ? m_nLastFinishNs : IoClockNs();
    const int ret = StartPart(nTag, request.pBuffer, request.nBytes, request.nOffset, request.bWrite);
    if (ret < 0) {
        m_pFreeTags[m_nFreeTags++] = nTag;
        return ret;
    }
    m_pByTag[nTag] = &request;
    ++m_nInFlight;
    return 0;
}

int CIoQueue::Reap(IoRequest** ppDone, unsigned nMin)
{
    nMin = std::min(nMin, m_nInFlight);
    unsigned nDone = 0;
    while (nDone < nMin) {
        const int nParts = WaitParts(m_pParts.get(), m_nDepth, 1);
        if (nParts < 0)
            return static_cast<int>(nDone) + FailAll(ppDone + nDone, nParts);
        if (nParts == 0)
            break;   // nothing the backend still has for us
        // One reading for the batch, where it has a timed request: what
        // completed in it is seen now.
        int64_t nNowNs = 0;
        for (int i = 0; i < nParts; ++i) {
            const unsigned nTag = m_pParts[i].nTag;
            IoRequest* pRequest = nTag < m_nDepth ? m_pByTag[nTag] : nullptr;
            if (pRequest && PartDone(*pRequest, nTag, m_pParts[i].nResult, nNowNs))
                ppDone[nDone++] = pRequest;
        }
    }
    return static_cast<int>(nDone);
}

bool CIoQueue::PartDone(IoRequest& request, unsigned nTag, int64_t nResult, int64_t& nNowNs)
{
    const bool bCancelled = m_bCancelled.load(std::memory_order_relaxed);
    if (nResult == -EAGAIN || nResult == -EINTR) {
        // Asked again only while it makes progress: a file system that
        // answers EAGAIN for ever must end the request, not spin on it.
        // Nothing is asked again once a cancel was asked for.
        if (bCancelled || ++request.nRetries > MAX_RETRIES_WITHOUT_PROGRESS) {
            Finish(request, nTag, bCancelled ? -ECANCELED : nResult, nNowNs);
            return true;
        }
    } else if (nResult < 0) {
        Finish(request, nTag, nResult, nNowNs);
        return true;
    } else {
        request.nDone += static_cast<uint32_t>(nResult);
        if (nResult > 0)
            request.nRetries = 0;
        // Only the end of the file transfers nothing. A write cannot end
        // there, so it failed; a read ends short and its owner, who knows
        // where the file ends, judges the count.
        if (request.nDone >= request.nBytes || nResult == 0) {
            // Signed on both sides: a -EIO made unsigned would pass for bytes.
            const int64_t nFinal = request.bWrite && request.nDone < request.nBytes ? int64_t{-EIO}
                                                                                    : int64_t{request.nDone};
            Finish(request, nTag, nFinal, nNowNs);
            return true;
        }
        // A short transfer is continued: a full disk then shows as ENOSPC
        // instead of a file that silently lacks its end, and a file system
        // that serves part of a read is asked for the rest.
        if (bCancelled) {
            Finish(request, nTag, -ECANCELED, nNowNs);
            return true;
        }
    }
    const int ret = StartPart(nTag, request.pBuffer + request.nDone, request.nBytes - request.nDone,
                              request.nOffset + request.nDone, request.bWrite);
    if (ret < 0) {
        Finish(request, nTag, ret, nNowNs);
        return true;
    }
    return false;
}

void CIoQueue::Finish(IoRequest& request, unsigned nTag, int64_t nResult, int64_t& nNowNs)
{
    request.nResult = nResult;
    // An untimed request leaves no time, and the next may not follow it.
    m_nLastFinishNs = 0;
    if (request.nIssueNs != 0) {
        if (nNowNs == 0)
            nNowNs = IoClockNs();
        request.nCompleteNs = nNowNs;
        m_nLastFinishNs = nNowNs;
        m_sampling.Took(nNowNs > request.nIssueNs ? static_cast<uint64_t>(nNowNs - request.nIssueNs) : 0);
    }
    m_pByTag[nTag] = nullptr;
    m_pFreeTags[m_nFreeTags++] = nTag;
    --m_nInFlight;
}

int CIoQueue::FailAll(IoRequest** ppDone, int nError)
{
    unsigned nDone = 0;
    int64_t nNowNs = 0;
    for (unsigned nTag = 0; nTag < m_nDepth; ++nTag) {
        IoRequest* pRequest = m_pByTag[nTag];
        if (!pRequest)
            continue;
        Finish(*pRequest, nTag, nError, nNowNs);
        ppDone[nDone++] = pRequest;
    }
    return static_cast<int>(nDone);
}

void CIoQueue::Teardown()
{
    if (m_nDepth == 0)
        return;
    // The requests the owner never reaped are forgotten, not touched: after
    // a cancel the owner may already use them again.
    TeardownParts();
    m_pByTag.reset();
    m_pFreeTags.reset();
    m_pParts.reset();
    m_nFreeTags = 0;
    m_nInFlight = 0;
    m_nDepth = 0;
}

void CIoQueue::RequestCancel()
{
    m_bCancelled.store(true);
    CancelParts();
}

std::unique_ptr<CIoQueue> CreateIoQueue(IoBackend backend)
{
    switch (backend) {
    case IoBackend::IoUring:
        return IoUringAvailable() ? CreateIoUringQueue() : nullptr;
    case IoBackend::Threads:
        return CreateThreadIoQueue();
    case IoBackend::Synchronous:
        return CreateSyncIoQueue();
    case IoBackend::Automatic:
        break;
    }
    return std::make_unique<CAutoIoQueue>();
}
