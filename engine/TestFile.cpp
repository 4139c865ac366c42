#include "engine/TestFile.h"

#include "document/BenchTables.h"
#include "engine/Patterns.h"
#include "engine/RunEvents.h"
#include "engine/TestFileSpace.h"
#include "platform/io/FileIo.h"
#include "platform/io/IoBuffer.h"
#include "platform/io/IoDrain.h"
#include "platform/storage/MountProbe.h"
#include "util/CommandLineOptions.h"

#include <algorithm>
#include <cerrno>

namespace {

// The longest write of the fill: what a slow target (a few MB/s) writes
// well within a second, so a cancel is honoured that soon.
constexpr uint32_t FILL_PIECE_BYTES = 1u << 20;

std::string FolderInUseText(const std::string& strFolder)
{
    return "Another run is testing " + strFolder + " now. Wait until it has ended, or choose another target.";
}

uint64_t AlignUp(uint64_t n, uint64_t nAlignment)
{
    return (n + nAlignment - 1) / nAlignment * nAlignment;
}

// Each buffer holds the largest request, and at depth > 1 a region per
// request in flight for the largest request of the run, as far as
// MAX_REGIONS_BUFFER_SIZE allows. Allocated once at Open: a run never
// grows its buffers, and its memory is known before the first phase.
size_t BufferBytesFor(uint32_t nBufferSize, uint32_t nLargestRequest, int nDepth)
{
    if (nDepth <= 1)
        return nBufferSize;
    const uint32_t nLargest = nLargestRequest == 0 || nLargestRequest > nBufferSize ? nBufferSize : nLargestRequest;
    const uint64_t nRegions = AlignUp(nLargest, REGION_ALIGNMENT) * static_cast<uint64_t>(nDepth - 1);
    return std::max<uint64_t>(nBufferSize, std::min<uint64_t>(nRegions, MAX_REGIONS_BUFFER_SIZE));
}

}

CTestFile::CTestFile() = default;

CTestFile::~CTestFile()
{
    Close();
}

void CTestFile::Reset()
{
    // A reset of an object still holding a run's resources gives them back
    // first rather than losing them.
    Close();
    m_nBufferSize = 0;
    m_nAllocBytes = 0;
    m_nRegionSize = 0;
    m_nRegionStride = 0;
    m_nRegionCount = 0;
    m_nNextRegion = 0;
    m_nRegionsEnd = 0;
    m_nPattern = 0;
    m_bPatternLoaded = false;
    m_nHead = 0;
    m_nTail = 0;
    m_nQueueDepth = 0;
    m_bOverlapped = false;
    m_bVerify = false;
    m_nOffset = 0;
    m_nFileSizeBytes = 0;
    m_devices.clear();
    m_nError = 0;
    m_nWriteCount = 0;
    m_nReadCount = 0;
    std::lock_guard lock(m_cancelMutex);
    m_bCancelled.store(false);
    m_strIoBackend.clear();
}

std::string CTestFile::IoBackendName() const
{
    std::lock_guard lock(m_cancelMutex);
    return m_strIoBackend;
}

bool CTestFile::Fail(IRunEvents* pEvents, std::string strText)
{
    m_pContext->strLastMessage = strText;
    if (pEvents)
        pEvents->Emit(Notice{NoticeSeverity::Error, std::move(strText)});
    return false;
}

bool CTestFile::Open(IRunEvents* pEvents, const TestFileSettings& settings)
{
    // The run starts from the initial state even when the caller skipped the
    // reset, so an error or offset of an earlier run cannot leak into it; a
    // cancel asked for since the caller's reset still applies.
    const bool bCancelled = Cancelled();
    Reset();
    m_bCancelled.store(bCancelled);

    // Depths beyond the slots there are cannot be honoured; 0 means one.
    const int nDepth = settings.nQueueDepth;
    m_nQueueDepth = nDepth == 0 ? 1 : (nDepth > MAX_QUEUE_DEPTH ? MAX_QUEUE_DEPTH : nDepth);
    m_bVerify = settings.bVerify;
    m_bOverlapped = m_nQueueDepth != 1;
    m_nFileSizeBytes = settings.nFileSize;
    if (!AllocateBuffers(pEvents, settings))
        return false;

    // Looked up by the folder: the file itself loses its name at once.
    const std::string strPath = settings.pszPath ? settings.pszPath : "";
    const auto slash = strPath.find_last_of('/');
    const std::string strFolder = slash == std::string::npos ? "." : strPath.substr(0, slash + 1);
    m_devices = BlockDevicesBelow(strFolder.c_str()).names;

    // The test file loses its name at once, so a lock on it would hold off
    // nobody: the folder is what two runs would share. Where it cannot be
    // locked at all, the run goes on.
    const int nLock = LockFolder(strFolder.c_str());
    if (nLock == -EWOULDBLOCK)
        return Fail(pEvents, FolderInUseText(strFolder));
    m_nFolderLock = nLock;

    const int fd = CreateTestFile(settings.pszPath, settings.bDirectIo, settings.bWriteThrough);
    if (fd < 0)
        return Fail(pEvents, "Cannot open file benchtst.$$$.");
    // Delete-on-close: without a name the file goes with its last descriptor,
    // however the process ends.
    if (!KeepTestFile() && RemoveFile(settings.pszPath) != 0) {
        CloseFile(fd);
        return Fail(pEvents, "Cannot open file benchtst.$$$.");
    }
    m_fd = fd;

    // Asked once the file is there and empty: a file kept by an earlier run
    // no longer takes any of the space.
    const uint64_t nExtent =
        std::max(RunWriteExtent(settings.nFileSize, settings.nBufferSize, nullptr, 0), settings.nWriteExtent);
    if (const std::optional<MountSpace> space = ProbeMountPoint(strFolder).space) {
        std::string strShort = SpaceShortfallText(strFolder, nExtent, *space);
        if (!strShort.empty())
            return Fail(pEvents, std::move(strShort));
    }

    // Unchecked like the rest of the sizing: a file that cannot grow fails
    // at the fill below.
    SetFileSize(m_fd, settings.nFileSize);
    SeekFile(m_fd, 0);

    return SetUpQueue(pEvents) && Fill(pEvents, settings.nFileSize);
}

bool CTestFile::AllocateBuffers(IRunEvents* pEvents, const TestFileSettings& settings)
{
    const uint32_t nBufferSize = settings.nBufferSize;
    m_nBufferSize = nBufferSize;
    // Set before the first allocation: Close frees what there is by it.
    m_nAllocBytes = BufferBytesFor(nBufferSize, settings.nLargestRequest, m_nQueueDepth);
    m_pWriteBuffer = static_cast<uint8_t*>(AllocBuffer(m_nAllocBytes));
    if (!m_pWriteBuffer)
        return Fail(pEvents, "Unable to allocate write memory.");
    m_pReadBuffer = static_cast<uint8_t*>(AllocBuffer(m_nAllocBytes));
    if (!m_pReadBuffer)
        return Fail(pEvents, "Unable to allocate read memory.");
    if (settings.bVerify && !LoadPattern(settings.nPattern, nBufferSize))
        return Fail(pEvents, "Unable to load test pattern.");
    // At depth 1 every request starts at the start of the buffer.
    m_nRegionSize = m_bOverlapped ? 0 : nBufferSize;
    return true;
}

bool CTestFile::SetUpQueue(IRunEvents* pEvents)
{
    if (!m_bOverlapped) {
        std::lock_guard lock(m_cancelMutex);
        m_strIoBackend = "synchronous";
        return true;
    }
    std::unique_ptr<CIoQueue> pQueue = m_queueFactory ? m_queueFactory() : CreateIoQueue(IoBackend::Automatic);
    if (!pQueue || pQueue->Setup(m_fd, static_cast<unsigned>(m_nQueueDepth)) != 0)
        return Fail(pEvents, "CreateEvent failed.");
    std::lock_guard lock(m_cancelMutex);
    m_strIoBackend = pQueue->Name();
    m_pQueue = std::move(pQueue);
    return true;
}

bool CTestFile::Fill(IRunEvents* pEvents, uint64_t nFileSize)
{
    // The fill's writes of m_nBufferSize bytes each send the buffer's first
    // m_nBufferSize bytes, from regions of their own where there is room.
    // A cancel ends the fill at the next write, and cuts short the ones in
    // flight: the run then ends as stopped, with nothing measured.
    PrepareRegions(m_nBufferSize);
    for (uint64_t nOffset = 0; nOffset < nFileSize && !Cancelled(); nOffset += m_nBufferSize) {
        if (pEvents)
            pEvents->Emit(FillProgress{});
        if (!FillWrite(m_nBufferSize))
            break;
    }
    if (!WaitAll())
        return Fail(pEvents, std::string("Unable to write file.") + NoSpaceReason(m_nError));
    return true;
}

bool CTestFile::FillWrite(uint32_t nSize)
{
    if (nSize <= FILL_PIECE_BYTES)
        return Write(nSize);
    // The same bytes as one write of nSize would send: at depth 1 from the
    // buffer, above it from the part of a region, each of which holds what
    // the buffer does.
    for (uint32_t nDone = 0; nDone < nSize; nDone += FILL_PIECE_BYTES) {
        const uint32_t nPiece = std::min(FILL_PIECE_BYTES, nSize - nDone);
        if (!Transfer(nPiece, true, nDone))
            return false;
    }
    return true;
}

bool CTestFile::ReadDeviceCounters(DeviceCounters& counters) const
{
    if (m_deviceCounterSource)
        return m_deviceCounterSource(counters);
    return !m_devices.empty() && ReadDeviceSectors(m_devices, counters);
}

void CTestFile::RequestCancel()
{
    std::lock_guard lock(m_cancelMutex);
    m_bCancelled.store(true);
    if (m_pQueue)
        m_pQueue->RequestCancel();
}

void CTestFile::Close()
{
    WaitAll();
    std::unique_ptr<CIoQueue> pQueue;
    {
        std::lock_guard lock(m_cancelMutex);
        pQueue = std::move(m_pQueue);
    }
    if (pQueue && Cancelled()) {
        // Requests the cancel gave up on may still use the buffers and the
        // file: they are released when the last of them completes, while
        // the run ends now.
        DrainInBackground({.pQueue = std::move(pQueue),
                           .pBuffers = {m_pWriteBuffer, m_pReadBuffer},
                           .nBufferBytes = m_nAllocBytes,
                           .fd = m_fd});
    } else {
        if (pQueue)
            pQueue->Teardown();
        FreeBuffer(m_pWriteBuffer, m_nAllocBytes);
        FreeBuffer(m_pReadBuffer, m_nAllocBytes);
        CloseFile(m_fd);
    }
    m_pWriteBuffer = nullptr;
    m_pReadBuffer = nullptr;
    // No region is left: any request now fails as one without a buffer.
    m_nRegionSize = 0;
    m_fd = -1;
    // Another run may take the folder now.
    CloseFile(m_nFolderLock);
    m_nFolderLock = -1;
    // Nothing is outstanding any more; a later WaitAll must not wait for
    // slots of a queue that is gone.
    m_nTail = m_nHead;
}

void CTestFile::Seek(uint64_t nOffset)
{
    m_nOffset = nOffset;
    m_nError = 0;
    if (!m_bOverlapped && m_fd >= 0)
        SeekFile(m_fd, nOffset);
}

bool CTestFile::Write(uint32_t nSize)
{
    return Transfer(nSize, true);
}

bool CTestFile::Read(uint32_t nSize)
{
    return Transfer(nSize, false);
}

bool CTestFile::Transfer(uint32_t nSize, bool bWrite, uint32_t nFrom)
{
    if (m_nError != 0)
        return false;
    // Nothing new starts once a cancel applies.
    if (Cancelled())
        return false;
    // Every request lies in its region; one reaching past the buffer fails
    // as an invalid argument. One reaching past the regions laid out has them
    // laid out anew, which a phase has done before its first request.
    const uint64_t nEnd = static_cast<uint64_t>(nFrom) + nSize;
    if (nEnd > m_nRegionSize) {
        if (nEnd > m_nBufferSize || !m_pWriteBuffer || !m_pReadBuffer) {
            SetError(EINVAL);
            return false;
        }
        PrepareRegions(static_cast<uint32_t>(nEnd));
        if (m_nError != 0)
            return false;
    }

    const uint64_t nOffset = m_nOffset;
    m_nOffset += nSize;

    if (!m_bOverlapped) {
        const int64_t n =
            bWrite ? FileWrite(m_fd, m_pWriteBuffer + nFrom, nSize) : FileRead(m_fd, m_pReadBuffer + nFrom, nSize);
        if (n < 0) {
            SetError(static_cast<uint32_t>(-n));
            return false;
        }
        // The file was filled, so it cannot end before its size: a read
        // that finds its end earlier failed.
        if (n < BytesDue(nOffset, nSize, bWrite)) {
            SetError(EIO);
            return false;
        }
        // The read count is kept by the run loop after Read returns, so this
        // read's number in the phase is one more than it.
        if (!bWrite && m_bVerify && m_nReadCount + 1 <= m_nWriteCount) {
            // What a read past the end of the file did not deliver must not
            // pass for the pattern an earlier read left in the buffer.
            for (uint32_t i = static_cast<uint32_t>(n); i < nSize; ++i)
                m_pReadBuffer[i] = static_cast<uint8_t>(~m_pWriteBuffer[i]);
            CompareBuffers();
        }
        return true;
    }

    if (!m_pQueue) {
        SetError(EBADF);
        return false;
    }
    const int nSlot = NextRequest();
    if (nSlot < 0)
        return false;
    const uint32_t nRegion = m_nNextRegion;
    const uint64_t nNext = static_cast<uint64_t>(nRegion) + m_nRegionStride;
    m_nNextRegion = nNext >= m_nRegionsEnd ? 0 : static_cast<uint32_t>(nNext);
    const auto nIndex = static_cast<size_t>(nSlot);
    m_aBytesDue[nIndex] = BytesDue(nOffset, nSize, bWrite);
    m_aRegion[nIndex] = nRegion;
    // Counted like at depth 1: this read's number in the phase is one more
    // than the count the run loop keeps.
    m_aCompareBytes[nIndex] = !bWrite && m_bVerify && m_nReadCount + 1 <= m_nWriteCount ? nSize : 0;
    const uint64_t nStart = static_cast<uint64_t>(nRegion) + nFrom;
    const int ret = bWrite
                        ? m_pQueue->SubmitWrite(static_cast<unsigned>(nSlot), m_pWriteBuffer + nStart, nSize, nOffset)
                        : m_pQueue->SubmitRead(static_cast<unsigned>(nSlot), m_pReadBuffer + nStart, nSize, nOffset);
    if (ret < 0) {
        // The slot was never started: give it back, and its region, so the
        // requests in flight stay consecutive ones. The offset stays
        // advanced; the next Seek sets it again.
        ReleaseRequest();
        if (!(ret == -ECANCELED && Cancelled()))
            SetError(static_cast<uint32_t>(-ret));
        return false;
    }
    return true;
}

uint32_t CTestFile::BytesDue(uint64_t nOffset, uint32_t nSize, bool bWrite) const
{
    if (bWrite)
        return nSize;
    if (nOffset >= m_nFileSizeBytes)
        return 0;
    const uint64_t nBeforeEnd = m_nFileSizeBytes - nOffset;
    return nBeforeEnd < nSize ? static_cast<uint32_t>(nBeforeEnd) : nSize;
}

bool CTestFile::WaitAll()
{
    while (m_nTail != m_nHead) {
        // A failure is recorded and the rest are still waited for.
        WaitRequest(m_nTail);
        m_nTail = m_nTail + 1 == m_nQueueDepth ? 0 : m_nTail + 1;
    }
    return m_nError == 0;
}

int CTestFile::NextRequest()
{
    if (m_nError != 0)
        return -1;
    const int32_t nOldHead = m_nHead;
    m_nHead = m_nHead + 1 == m_nQueueDepth ? 0 : m_nHead + 1;
    if (m_nHead == m_nTail) {
        // Full: the oldest request must finish before its slot is reused,
        // which keeps at most depth - 1 in flight.
        const int32_t nOldTail = m_nTail;
        m_nTail = m_nTail + 1 == m_nQueueDepth ? 0 : m_nTail + 1;
        if (!WaitRequest(nOldTail)) {
            m_nHead = nOldHead;
            return -1;
        }
    }
    return nOldHead;
}

void CTestFile::ReleaseRequest()
{
    m_nHead = m_nHead == 0 ? m_nQueueDepth - 1 : m_nHead - 1;
    m_nNextRegion = static_cast<uint32_t>((m_nNextRegion == 0 ? m_nRegionsEnd : m_nNextRegion) - m_nRegionStride);
}

void CTestFile::PrepareRegions(uint32_t nSize)
{
    if (!m_bOverlapped || nSize == 0 || nSize == m_nRegionSize || nSize > m_nBufferSize || !m_pWriteBuffer ||
        !m_pReadBuffer)
        return;
    // The requests in flight keep their regions until they are done; a
    // failure among them stays sticky for the next request.
    WaitAll();
    const uint64_t nStride = AlignUp(nSize, REGION_ALIGNMENT);
    uint64_t nCount = m_nAllocBytes / nStride;
    // More than depth - 1 would never be in flight at once.
    nCount = std::min<uint64_t>(nCount, static_cast<uint64_t>(m_nQueueDepth - 1));
    // A buffer smaller than one aligned request still holds the request.
    nCount = std::max<uint64_t>(nCount, 1);
    m_nRegionSize = nSize;
    m_nRegionStride = static_cast<uint32_t>(nStride);
    m_nRegionCount = static_cast<uint32_t>(nCount);
    m_nRegionsEnd = nStride * nCount;
    m_nNextRegion = 0;
    if (!m_bPatternLoaded)
        return;   // zeros everywhere, as allocated
    // Word for word what LoadPattern left at the start of the buffer: the
    // pattern's first whole words up to the size, no further than it filled.
    const auto nFill = static_cast<uint32_t>(std::min<uint64_t>(AlignUp(nSize, 4), m_nBufferSize));
    for (uint64_t k = 0; k < nCount; ++k)
        FillPattern(static_cast<int32_t>(m_nPattern), m_pWriteBuffer + k * nStride, nFill);
}

void CTestFile::CompareRegion(int nSlot, int64_t n)
{
    const auto nIndex = static_cast<size_t>(nSlot);
    const uint32_t nSize = m_aCompareBytes[nIndex];
    const uint8_t* pExpected = m_pWriteBuffer + m_aRegion[nIndex];
    uint8_t* pRead = m_pReadBuffer + m_aRegion[nIndex];
    // As at depth 1: what a read past the end of the file did not deliver
    // must not pass for what an earlier read left in the region.
    for (uint64_t i = n < 0 ? 0 : static_cast<uint64_t>(n); i < nSize; ++i)
        pRead[i] = static_cast<uint8_t>(~pExpected[i]);
    RecordDataErrors(*m_pContext, pExpected, pRead, nSize, m_pContext->dwTransferSize);
}

bool CTestFile::WaitRequest(int nSlot)
{
    if (!m_pQueue)
        return m_nError == 0;
    const int64_t n = m_pQueue->Wait(static_cast<unsigned>(nSlot));
    if (n == -ECANCELED && Cancelled())
        return false;   // cut short by the cancel: its completion, not a failure
    if (n < 0) {
        SetError(static_cast<uint32_t>(-n));
        return false;
    }
    // The queue continues a short request until the file ends; the filled
    // file cannot end before its size, so a read that found it earlier failed.
    if (n < m_aBytesDue[static_cast<size_t>(nSlot)]) {
        SetError(EIO);
        return false;
    }
    if (m_aCompareBytes[static_cast<size_t>(nSlot)] != 0)
        CompareRegion(nSlot, n);
    return true;
}
