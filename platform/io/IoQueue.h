#pragma once

#include "platform/io/IoRequest.h"
#include "platform/io/IoSampling.h"

#include <atomic>
#include <cstdint>
#include <memory>

// A completed part of a request, as a backend reports it: the tag the queue
// gave the part and its result (bytes, or -errno).
struct IoPartDone
{
    unsigned nTag = 0;
    int64_t nResult = 0;
};

// A queue of requests to one file. Submit hands a request to the kernel at
// once; Reap waits for at least a number of them to complete and hands back
// whichever completed, in the order they did. A request that transfers part
// of its bytes is continued here for the rest, whatever the backend: a read
// is short only where a part transfers nothing (the end of the file: whether
// that end is early is for the owner to judge), a write that transfers
// nothing fails with -EIO, and a part that moves nothing for a while
// (EAGAIN, EINTR) fails with that error.
//
// The backends below implement the parts: StartPart hands one transfer to
// the kernel (or to a thread, or does it at once), WaitParts reports
// completed ones. Neither Submit nor Reap allocates.
class CIoQueue
{
public:
    virtual ~CIoQueue() = default;

    // The backend's name for logs and benchmarks ("io_uring", "threads",
    // "synchronous").
    virtual const char* Name() const = 0;

    // Prepares for at most nDepth requests in flight on fd. 0 or -errno.
    int Setup(int fd, unsigned nDepth);
    // Hands the request to the kernel now. 0, or -errno when it could not be
    // (the request is then not in flight): -EBUSY with nDepth in flight,
    // -ECANCELED once a cancel was asked for. A request that follows the
    // last completion at once (depth 1, nothing done in between) takes that
    // completion's time as its issue time rather than reading the clock
    // again: one reading a request where requests take a few hundred
    // nanoseconds.
    int Submit(IoRequest& request, bool bFollowsLastCompletion = false);
    // Waits until at least nMin requests (no more than are in flight) have
    // completed and writes those that did to ppDone, which has room for
    // every request in flight, in completion order, each with its result.
    // Returns how many; where the backend failed, every request in flight
    // ends with its error.
    int Reap(IoRequest** ppDone, unsigned nMin);
    unsigned InFlight() const { return m_nInFlight; }
    // Whether requests get their issue and completion times (IoClockNs);
    // on by default. Which ones CIoSampling decides (all but the fastest);
    // the others keep 0 for both. Completions are timed once per batch the
    // backend reports: all of a batch were seen complete at the same moment.
    void SetTimed(bool bTimed) { m_bTimed = bTimed; }
    // Waits for anything still in flight and releases the backend's
    // resources. After a cancel, the requests given up on are waited for
    // without touching them.
    void Teardown();
    // Safe from any thread, at any time between Setup and Teardown: every
    // request in flight is cancelled where the system still can, so the
    // owner's next Reap returns soon, with -ECANCELED for a request that was
    // cut short or given up on (CANCEL_GRACE after the cancel). A request the
    // device already has completes as usual. From then on until the next
    // Setup nothing new is submitted (-ECANCELED).
    void RequestCancel();

    // The backend's side. Tags are 0..depth-1, one per request in flight.
    // 0 or -errno.
    virtual int SetupParts(int fd, unsigned nDepth) = 0;
    // Starts one transfer of the request with tag nTag; 0 or -errno (then
    // nothing was started).
    virtual int StartPart(unsigned nTag, uint8_t* pBuffer, uint32_t nBytes, uint64_t nOffset, bool bWrite) = 0;
    // Writes at least nMin completed parts (of up to nMax) to pDone, in
    // completion order; returns how many, or -errno when the backend failed.
    // After a cancel it may return fewer: each part not done CANCEL_GRACE
    // after the cancel is reported with -ECANCELED and given up on; the
    // backend waits for it at TeardownParts without reporting it.
    virtual int WaitParts(IoPartDone* pDone, unsigned nMax, unsigned nMin) = 0;
    virtual void TeardownParts() = 0;
    // Safe from any thread; see RequestCancel.
    virtual void CancelParts() = 0;

private:
    // One part completed: continues the request, or finishes it (true).
    // nNowNs: the batch's reading, taken by the first timed request to
    // need it (0 until then).
    bool PartDone(IoRequest& request, unsigned nTag, int64_t nResult, int64_t& nNowNs);
    void Finish(IoRequest& request, unsigned nTag, int64_t nResult, int64_t& nNowNs);
    // Every request in flight ends with nError (the backend failed).
    int FailAll(IoRequest** ppDone, int nError);

    std::unique_ptr<IoRequest*[]> m_pByTag;   // null: the tag is free
    std::unique_ptr<unsigned[]> m_pFreeTags;
    std::unique_ptr<IoPartDone[]> m_pParts;   // WaitParts' answer
    unsigned m_nFreeTags = 0;
    unsigned m_nDepth = 0;
    unsigned m_nInFlight = 0;
    bool m_bTimed = true;
    int64_t m_nLastFinishNs = 0;   // of the last request, where it was timed
    CIoSampling m_sampling;
    std::atomic<bool> m_bCancelled{false};
};

enum class IoBackend
{
    Automatic,     // io_uring, or threads where io_uring cannot be set up
    IoUring,
    Threads,
    Synchronous,   // each request done at its submission: queue depth 1
};

// Creates a queue of the asked backend; null when that backend is unavailable.
std::unique_ptr<CIoQueue> CreateIoQueue(IoBackend backend = IoBackend::Automatic);
