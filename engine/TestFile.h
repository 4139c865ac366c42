#pragma once

#include "document/BenchTables.h"
#include "engine/EngineGlobals.h"
#include "engine/RunContext.h"
#include "platform/storage/BlockDevices.h"
#include "platform/io/IoQueue.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class IRunEvents;

// What a run opens the test file with.
struct TestFileSettings
{
    const char* pszPath = nullptr;   // created anew, and unlinked at once unless kept
    uint64_t nFileSize = 0;          // written in full before the first phase
    uint32_t nBufferSize = 0;        // each of the two buffers, the largest request
    uint32_t nLargestRequest = 0;    // of the run's phases; 0 or more than nBufferSize count as nBufferSize
    uint16_t nQueueDepth = 1;        // 0 counts as 1; beyond the ring's slots, as many as it has
    int64_t nPattern = 0;            // the write buffer's pattern when verifying
    bool bDirectIo = false;          // past the page cache
    bool bWriteThrough = false;      // each write on the device before it completes
    bool bVerify = false;            // reads are compared with the write buffer
    bool bTimeRequests = true;       // each request gets its issue and completion time
    uint64_t nWriteExtent = 0;       // how far the run's writes reach; 0: the fill's end
    // A run with several workers puts a test file per worker in the folder:
    // the first locks the folder and checks that there is room for
    // nRunFiles of them; the others (bSharedFolder) do neither.
    uint32_t nRunFiles = 1;
    bool bSharedFolder = false;
    // Each buffer's room for regions; 0: MAX_REGIONS_BUFFER_SIZE. Never
    // less than the largest request.
    uint64_t nRegionsCap = 0;
    // Open stops before the fill, which FillFile then does: the workers of
    // a run fill their files at once.
    bool bDeferFill = false;
};

// The test file, its two buffers and its requests. Every request is a record
// handed to the queue when it is issued and judged when it is reaped. Queue
// depth 1 is synchronous; above it at most depth - 1 requests are in flight,
// each in a region of the buffers of its own, as an application with a
// buffer per request would have them: requests sharing memory measure faster
// or slower than any such application. Where the regions the depth asks for
// would take more than MAX_REGIONS_BUFFER_SIZE, writes and unverified reads
// share the regions that fit, and verified reads wait for a free one.
class CTestFile
{
public:
    CTestFile();
    ~CTestFile();
    CTestFile(const CTestFile&) = delete;
    CTestFile& operator=(const CTestFile&) = delete;

    // Back to the initial state; done by Start before every run.
    void Reset();

    // The run whose state the test file keeps (the transfer size compared,
    // the data errors found, the last failure text); until one is given, a
    // context of its own. The context must outlive the test file's use of it.
    void UseContext(CRunContext& context) { m_pContext = &context; }
    CRunContext& Context() { return *m_pContext; }

    // Failures are reported to pEvents (when there is one) as a notice and
    // left in the context's last message; each buffer of the fill is
    // reported as it is written.
    bool Open(IRunEvents* pEvents, const TestFileSettings& settings);
    void Close();
    // The fill of an Open with bDeferFill: as Open would have done it.
    bool FillFile(IRunEvents* pEvents) { return Fill(pEvents, m_nFileSizeBytes); }
    void Seek(uint64_t nOffset);
    // One request of nSize bytes from the start of its region (at depth 1
    // the start of the buffer). A size beyond nBufferSize fails with EINVAL,
    // sticky like any other error, so no request ever reaches past its
    // region. A size beyond the one the regions were laid out for waits for
    // the requests in flight and lays them out anew. A read that ends before the
    // file's size (the file system served less than the fill wrote) fails
    // with EIO; past the size it may end short at the end of the file.
    bool Write(uint32_t nSize);
    bool Read(uint32_t nSize);
    // The same at nOffset, without the cursor: for the phases, whose
    // offsets come from an offset generator.
    bool WriteAt(uint64_t nOffset, uint32_t nSize) { return ReadyFor(nSize, 0) && Issue(nOffset, nSize, true, 0); }
    bool ReadAt(uint64_t nOffset, uint32_t nSize) { return ReadyFor(nSize, 0) && Issue(nOffset, nSize, false, 0); }
    // Forgets the failure so far, as Seek does.
    void ClearError() { m_nError = 0; }
    // Every request completed from now on until StopRecording (none of the
    // fill) is recorded into the context's recorder, where requests are timed.
    void StartRecording()
    {
        m_bRecording = m_bTimed;
        m_bChained = false;
    }
    void StopRecording() { m_bRecording = false; }
    bool WaitAll();
    uint32_t GetError() const { return m_nError; }

    // Safe from any thread while a run is under way: the requests in flight
    // are cancelled, so a stopped run ends without waiting for all of them.
    // During Open it cuts the fill short too (a fill of a large file on a
    // slow target takes minutes): Open then succeeds with Cancelled() set and
    // the run ends as a stopped one. A request cut short is not an error: it
    // fails the Write or Read that waited for it and leaves GetError() at 0.
    void RequestCancel();
    bool Cancelled() const { return m_bCancelled.load(std::memory_order_relaxed); }

    // What the devices below the test file's file system have transferred
    // so far; false where there are none (nothing is guessed) or they
    // cannot be read. Read around a phase, never per request.
    bool ReadDeviceCounters(DeviceCounters& counters) const;

    // Fills the write buffer with pattern nPattern (0..12); false for any other index.
    bool LoadPattern(int64_t nPattern, uint32_t nSize);
    // Compares the first bytes of the read buffer, as many as the context's
    // transfer size, with the write buffer; nFileOffset is where in the test
    // file the read began.
    void CompareBuffers(uint64_t nFileOffset = 0);

    // Lays the regions out for requests of up to nSize bytes, before a phase
    // rather than per request: as many as the buffers hold and the depth
    // can use, 4096-aligned for direct I/O. With a pattern loaded, each
    // region of the write buffer gets the pattern from its first word, so
    // every write sends what the start of the buffer holds. Waits for the
    // requests in flight first; nothing to do at depth 1 or for the size
    // laid out already.
    void PrepareRegions(uint32_t nSize);
    // Bytes of each buffer as allocated, and the regions of the current size.
    size_t BufferBytes() const { return m_nAllocBytes; }
    uint32_t RegionCount() const { return m_nRegionCount; }
    uint32_t RegionStride() const { return m_nRegionStride; }

    // Requests issued in the current phase; kept by the run loop.
    uint32_t m_nWriteCount = 0;
    uint32_t m_nReadCount = 0;

    // Tests choose the queue backend above depth 1, or hand in a double;
    // null means automatic. Depth 1 always has the synchronous queue.
    using QueueFactory = std::function<std::unique_ptr<CIoQueue>()>;
    void SetQueueFactory(QueueFactory factory) { m_queueFactory = std::move(factory); }
    // Tests hand in the device counters a phase reads; null means the devices
    // below the test file.
    using DeviceCounterSource = std::function<bool(DeviceCounters&)>;
    void SetDeviceCounterSource(DeviceCounterSource source) { m_deviceCounterSource = std::move(source); }
    // The temperature sensors of the drives below the test file, found at
    // Open (none on a virtual disk); tests hand in a fixture's after Open.
    const std::vector<std::string>& TemperatureFiles() const { return m_temperatureFiles; }
    // The devices below the test file found at Open, by name, blank between.
    std::string DeviceNames() const;
    void SetTemperatureFiles(std::vector<std::string> files) { m_temperatureFiles = std::move(files); }

    const uint8_t* WriteBuffer() const { return m_pWriteBuffer; }
    const uint8_t* ReadBuffer() const { return m_pReadBuffer; }
    bool IsOpen() const { return m_fd >= 0; }
    // How the requests of the last Open went to the file: the queue's
    // backend ("io_uring", "threads") above depth 1, "synchronous" at depth
    // 1; empty until an Open got that far. Safe from another thread.
    std::string IoBackendName() const;

private:
    // The steps of Open; each shows its failure and returns false.
    bool AllocateBuffers(IRunEvents* pEvents, const TestFileSettings& settings);
    bool CreateFile(IRunEvents* pEvents, const TestFileSettings& settings, const std::string& strFolder);
    bool SetupQueue(IRunEvents* pEvents);
    bool Fill(IRunEvents* pEvents, uint64_t nFileSize);
    // Issues one request at nOffset, once there is room for it.
    bool Issue(uint64_t nOffset, uint32_t nSize, bool bWrite, uint32_t nFrom);
    // A region for a request, from the free list. Where none is free (the
    // memory cap left fewer regions than requests in flight), a verified
    // read waits for one; anything else shares one in turn. -1 when the
    // wait failed. At depth 1, the buffer's start (0).
    int64_t TakeRegion(bool bVerifiedRead);
    void GiveRegion(uint32_t nRegion);
    // Reaps at least nMin requests and judges each; false when one failed.
    bool ReapRequests(unsigned nMin);
    // What a completed request brought: its error, or its bytes compared.
    bool Judge(const IoRequest& request);
    // nFrom: where in its region the request's bytes start (the fill's
    // pieces); every request of a phase starts at the region's start.
    bool Transfer(uint32_t nSize, bool bWrite, uint32_t nFrom = 0);
    // Whether a request of nSize bytes from nFrom in its region may start:
    // no sticky error, no cancel, and regions laid out for it.
    bool ReadyFor(uint32_t nSize, uint32_t nFrom);
    // The least a request at nOffset must transfer: all of a write, and of a
    // read all that lies before the end of the filled file.
    uint32_t BytesDue(uint64_t nOffset, uint32_t nSize, bool bWrite) const;
    // The first failure since the last Seek is the one reported.
    void SetError(uint32_t nError)
    {
        if (m_nError == 0)
            m_nError = nError;
    }
    bool Fail(IRunEvents* pEvents, std::string strText);
    // One write of the fill, in pieces of at most FILL_PIECE_BYTES: a cancel
    // then waits for pieces in flight, not for writes of 64 MiB to a slow
    // target, which nothing can cut short once the device has them.
    bool FillWrite(uint32_t nSize);

    // Compares what the read brought with the pattern.
    void CompareRegion(const IoRequest& request);

    CRunContext m_ownContext;
    CRunContext* m_pContext = &m_ownContext;
    uint8_t* m_pWriteBuffer = nullptr;
    uint8_t* m_pReadBuffer = nullptr;
    uint32_t m_nBufferSize = 0;   // the largest request
    size_t m_nAllocBytes = 0;     // of each buffer: room for the regions
    // Requests of up to m_nRegionSize bytes take one of m_nRegionCount
    // regions m_nRegionStride apart when they are issued and give it back
    // when they are reaped, so requests in flight never share memory,
    // whatever order they complete in, while there are as many regions as
    // requests in flight (depth - 1 unless the memory cap allows fewer).
    // Per region the requests in flight using it; the free ones listed.
    uint32_t m_nRegionSize = 0;
    uint32_t m_nRegionStride = 0;
    uint32_t m_nRegionCount = 0;
    std::array<uint32_t, MAX_QUEUE_DEPTH> m_aFreeRegions{};
    std::array<uint16_t, MAX_QUEUE_DEPTH> m_aRegionUses{};
    uint32_t m_nFreeRegions = 0;
    uint32_t m_nShareNext = 0;   // the region shared next beyond the cap
    int64_t m_nPattern = 0;
    std::vector<std::string> m_temperatureFiles;
    bool m_bTimed = true;
    bool m_bRecording = false;
    // At depth 1: the next request follows the last completion at once.
    bool m_bChained = false;
    bool m_bPatternLoaded = false;
    int m_fd = -1;
    std::unique_ptr<CIoQueue> m_pQueue;
    QueueFactory m_queueFactory;
    DeviceCounterSource m_deviceCounterSource;
    int32_t m_nQueueDepth = 0;
    // The requests, one per request in flight at most, and those free; a
    // request is taken when it is issued and given back when it is reaped.
    std::array<IoRequest, MAX_QUEUE_DEPTH> m_aRequests{};
    std::array<IoRequest*, MAX_QUEUE_DEPTH> m_aFreeRequests{};
    std::array<IoRequest*, MAX_QUEUE_DEPTH> m_aReaped{};
    uint32_t m_nFreeRequests = 0;
    bool m_bOverlapped = false;
    bool m_bVerify = false;
    uint64_t m_nOffset = 0;
    uint64_t m_nFileSizeBytes = 0;
    std::vector<std::string> m_devices;   // below the test file, found at Open
    uint32_t m_nError = 0;
    int m_nFolderLock = -1;   // the target folder, held from Open to Close
    // Guards m_pQueue's lifetime against RequestCancel from another thread;
    // never taken per request.
    mutable std::mutex m_cancelMutex;
    std::string m_strIoBackend;   // guarded by m_cancelMutex
    std::atomic<bool> m_bCancelled{false};
};
