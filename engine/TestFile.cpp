#include "engine/TestFile.h"

#include "document/BenchTables.h"
#include "engine/Patterns.h"
#include "engine/RunEvents.h"
#include "engine/TestFileSpace.h"
#include "platform/io/FileIo.h"
#include "platform/io/IoBuffer.h"
#include "platform/io/IoDrain.h"
#include "platform/storage/DriveTemperature.h"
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
size_t BufferBytesFor(uint32_t nBufferSize, uint32_t nLargestRequest, int nDepth, uint64_t nCap)
{
    if (nDepth <= 1)
        return nBufferSize;
    const uint32_t nLargest = nLargestRequest == 0 || nLargestRequest > nBufferSize ? nBufferSize : nLargestRequest;
    const uint64_t nRegions = AlignUp(nLargest, REGION_ALIGNMENT) * static_cast<uint64_t>(nDepth - 1);
    return std::max<uint64_t>(nBufferSize, std::min<uint64_t>(nRegions, nCap == 0 ? MAX_REGIONS_BUFFER_SIZE : nCap));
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
    m_nFreeRegions = 0;
    m_nShareNext = 0;
    m_nPattern = 0;
    m_bPatternLoaded = false;
    m_nQueueDepth = 0;
    m_nFreeRequests = 0;
    m_bOverlapped = false;
    m_bVerify = false;
    m_bTimed = true;
    m_bRecording = false;
    m_bChained = false;
    m_nOffset = 0;
    m_nFileSizeBytes = 0;
    m_devices.clear();
    m_temperatureFiles.clear();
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
    m_bTimed = settings.bTimeRequests;
    m_bOverlapped = m_nQueueDepth != 1;
    m_nFileSizeBytes = settings.nFileSize;

    if (!AllocateBuffers(pEvents, settings))
        return false;

    // Looked up by the folder: the file itself loses its name at once.
    const std::string strPath = settings.pszPath ? settings.pszPath : "";
    const auto slash = strPath.find_last_of('/');
    const std::string strFolder = slash == std::string::npos ? "." : strPath.substr(0, slash + 1);
    m_devices = BlockDevicesBelow(strFolder.c_str()).names;
    m_temperatureFiles = DriveTemperatureFiles(m_devices);

    if (!CreateFile(pEvents, settings, strFolder))
        return false;

    // Unchecked like the rest of the sizing: a file that cannot grow fails
    // at the fill below.
    SetFileSize(m_fd, settings.nFileSize);
    SeekFile(m_fd, 0);

    if (!SetupQueue(pEvents))
        return false;
    return settings.bDeferFill || Fill(pEvents, settings.nFileSize);
}

bool CTestFile::AllocateBuffers(IRunEvents* pEvents, const TestFileSettings& settings)
{
    const uint32_t nBufferSize = settings.nBufferSize;
    m_nBufferSize = nBufferSize;
    // Set before the first allocation: Close frees what there is by it.
    m_nAllocBytes = BufferBytesFor(nBufferSize, settings.nLargestRequest, m_nQueueDepth, settings.nRegionsCap);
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

bool CTestFile::CreateFile(IRunEvents* pEvents, const TestFileSettings& settings, const std::string& strFolder)
{
    // The test file loses its name at once, so a lock on it would hold off
    // nobody: the folder is what two runs would share. Where it cannot be
    // locked at all, the run goes on.
    if (!settings.bSharedFolder) {
        const int nLock = LockFolder(strFolder.c_str());
        if (nLock == -EWOULDBLOCK)
            return Fail(pEvents, FolderInUseText(strFolder));
        m_nFolderLock = nLock;
    }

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
    const uint64_t nExtent = std::max(RunWriteExtent(settings.nFileSize, m_nBufferSize, nullptr, 0),
                                      settings.nWriteExtent) *
                             std::max<uint32_t>(settings.nRunFiles, 1);
    if (settings.bSharedFolder)
        return true;
    if (const std::optional<MountSpace> space = ProbeMountPoint(strFolder).space) {
        std::string strShort = SpaceShortfallText(strFolder, nExtent, *space);
        if (!strShort.empty())
            return Fail(pEvents, std::move(strShort));
    }

    return true;
}

bool CTestFile::SetupQueue(IRunEvents* pEvents)
{
    const int nDepth = m_nQueueDepth;
    // Depth 1 goes through a queue too, one that does each request at its
    // submission: the request loop has one path.
    std::unique_ptr<CIoQueue> pQueue = !m_bOverlapped   ? CreateIoQueue(IoBackend::Synchronous)
                                       : m_queueFactory ? m_queueFactory()
                                                        : CreateIoQueue(IoBackend::Automatic);
    if (!pQueue || pQueue->Setup(m_fd, static_cast<unsigned>(nDepth)) != 0)
        return Fail(pEvents, "CreateEvent failed.");
    pQueue->SetTimed(m_bTimed);
    for (int i = 0; i < nDepth; ++i)
        m_aFreeRequests[static_cast<size_t>(i)] = &m_aRequests[static_cast<size_t>(nDepth - 1 - i)];
    m_nFreeRequests = static_cast<uint32_t>(nDepth);
    {
        std::lock_guard lock(m_cancelMutex);
        m_strIoBackend = pQueue->Name();
        m_pQueue = std::move(pQueue);
    }
    return true;
}

bool CTestFile::Fill(IRunEvents* pEvents, uint64_t nFileSize)
{
    const uint32_t nBufferSize = m_nBufferSize;
    // The fill's writes of nBufferSize bytes each send the buffer's first
    // nBufferSize bytes, from regions of their own where there is room.
    // A cancel ends the fill at the next write, and cuts short the ones in
    // flight: the run then ends as stopped, with nothing measured.
    PrepareRegions(nBufferSize);
    for (uint64_t nOffset = 0; nOffset < nFileSize && !Cancelled(); nOffset += nBufferSize) {
        if (pEvents)
            pEvents->Emit(FillProgress{});
        if (!FillWrite(nBufferSize))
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
    // Nothing is outstanding any more: the queue that had them is gone.
    m_nFreeRequests = 0;
}

void CTestFile::Seek(uint64_t nOffset)
{
    m_nOffset = nOffset;
    ClearError();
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
    if (!ReadyFor(nSize, nFrom))
        return false;
    const uint64_t nOffset = m_nOffset;
    m_nOffset += nSize;
    return Issue(nOffset, nSize, bWrite, nFrom);
}

bool CTestFile::ReadyFor(uint32_t nSize, uint32_t nFrom)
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
    return true;
}

bool CTestFile::Issue(uint64_t nOffset, uint32_t nSize, bool bWrite, uint32_t nFrom)
{
    if (!m_pQueue) {
        SetError(EBADF);
        return false;
    }
    // Room for this one: at most depth - 1 in flight once it is issued
    // (none beyond it at depth 1, which is synchronous).
    const auto nMaxInFlight = static_cast<unsigned>(m_nQueueDepth - 1);
    while (m_pQueue->InFlight() > 0 && m_pQueue->InFlight() >= std::max(nMaxInFlight, 1u))
        if (!ReapRequests(1))
            return false;
    // The read count is kept by the run loop after Read returns, so this
    // read's number in the phase is one more than it.
    const uint32_t nCompareBytes = !bWrite && m_bVerify && m_nReadCount + 1 <= m_nWriteCount ? nSize : 0;
    const int64_t nRegion = TakeRegion(nCompareBytes != 0);
    if (nRegion < 0)
        return false;
    IoRequest& request = *m_aFreeRequests[--m_nFreeRequests];
    const uint64_t nStart = static_cast<uint64_t>(nRegion) * m_nRegionStride + nFrom;
    request.pBuffer = (bWrite ? m_pWriteBuffer : m_pReadBuffer) + nStart;
    request.nOffset = nOffset;
    request.nBytes = nSize;
    request.bWrite = bWrite;
    request.nBytesDue = BytesDue(nOffset, nSize, bWrite);
    request.nRegion = static_cast<uint32_t>(nRegion);
    request.nCompareBytes = nCompareBytes;
    const int ret = m_pQueue->Submit(request, m_bChained);
    if (ret < 0) {
        // Never started: the request and its region are free again. The
        // offset stays advanced; the next Seek sets it again.
        m_aFreeRequests[m_nFreeRequests++] = &request;
        GiveRegion(request.nRegion);
        if (!(ret == -ECANCELED && Cancelled()))
            SetError(static_cast<uint32_t>(-ret));
        return false;
    }
    while (m_pQueue->InFlight() > nMaxInFlight)
        if (!ReapRequests(1))
            return false;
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
    // A failure is recorded and the rest are still waited for.
    while (m_pQueue && m_pQueue->InFlight() > 0)
        ReapRequests(m_pQueue->InFlight());
    return m_nError == 0;
}

int64_t CTestFile::TakeRegion(bool bVerifiedRead)
{
    if (m_nRegionCount == 0)
        return 0;   // depth 1: the buffer's start
    while (m_nFreeRegions == 0 && bVerifiedRead && m_pQueue->InFlight() > 0)
        if (!ReapRequests(1))
            return -1;
    uint32_t nRegion = 0;
    if (m_nFreeRegions > 0) {
        nRegion = m_aFreeRegions[--m_nFreeRegions];
    } else {
        // Fewer regions than requests in flight (the memory cap): a write,
        // or a read nobody compares, shares one, in turn.
        nRegion = m_nShareNext;
        m_nShareNext = m_nShareNext + 1 == m_nRegionCount ? 0 : m_nShareNext + 1;
    }
    ++m_aRegionUses[nRegion];
    return nRegion;
}

void CTestFile::GiveRegion(uint32_t nRegion)
{
    if (m_nRegionCount == 0 || nRegion >= m_nRegionCount || m_aRegionUses[nRegion] == 0)
        return;
    if (--m_aRegionUses[nRegion] == 0)
        m_aFreeRegions[m_nFreeRegions++] = nRegion;
}

bool CTestFile::ReapRequests(unsigned nMin)
{
    const int nDone = m_pQueue->Reap(m_aReaped.data(), nMin);
    bool bOk = true;
    for (int i = 0; i < nDone; ++i) {
        IoRequest& request = *m_aReaped[static_cast<size_t>(i)];
        if (m_bRecording && request.nResult > 0)
            m_pContext->recorder.Record(request.nIssueNs, request.nCompleteNs, static_cast<uint64_t>(request.nResult));
        bOk = Judge(request) && bOk;
        GiveRegion(request.nRegion);
        m_aFreeRequests[m_nFreeRequests++] = &request;
        // A compare takes time of its own, which the next request's
        // latency must not include.
        m_bChained = !m_bOverlapped && m_bRecording && request.nCompareBytes == 0;
    }
    return bOk && m_nError == 0;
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
    // Every region free, the first taken first.
    for (uint32_t k = 0; k < m_nRegionCount; ++k) {
        m_aFreeRegions[k] = m_nRegionCount - 1 - k;
        m_aRegionUses[k] = 0;
    }
    m_nFreeRegions = m_nRegionCount;
    m_nShareNext = 0;
    if (!m_bPatternLoaded)
        return;   // zeros everywhere, as allocated
    // Word for word what LoadPattern left at the start of the buffer: the
    // pattern's first whole words up to the size, no further than it filled.
    const auto nFill = static_cast<uint32_t>(std::min<uint64_t>(AlignUp(nSize, 4), m_nBufferSize));
    for (uint64_t k = 0; k < nCount; ++k)
        FillPattern(static_cast<int32_t>(m_nPattern), m_pWriteBuffer + k * nStride, nFill);
}

void CTestFile::CompareRegion(const IoRequest& request)
{
    const uint32_t nSize = request.nCompareBytes;
    const size_t nStart = static_cast<size_t>(request.nRegion) * m_nRegionStride;
    const uint8_t* pExpected = m_pWriteBuffer + nStart;
    uint8_t* pRead = m_pReadBuffer + nStart;
    // What a read past the end of the file did not deliver must not pass
    // for what an earlier read left in the region.
    const int64_t n = request.nResult;
    for (uint64_t i = n < 0 ? 0 : static_cast<uint64_t>(n); i < nSize; ++i)
        pRead[i] = static_cast<uint8_t>(~pExpected[i]);
    // At depth 1 the region is the buffer, compared as the run's transfer size.
    if (!m_bOverlapped)
        CompareBuffers(request.nOffset);
    else
        RecordDataErrors(*m_pContext, pExpected, pRead, nSize, m_pContext->dwTransferSize, request.nOffset);
}

bool CTestFile::Judge(const IoRequest& request)
{
    const int64_t n = request.nResult;
    if (n == -ECANCELED && Cancelled())
        return false;   // cut short by the cancel: its completion, not a failure
    if (n < 0) {
        SetError(static_cast<uint32_t>(-n));
        return false;
    }
    // The queue continues a short request until the file ends; the filled
    // file cannot end before its size, so a read that found it earlier failed.
    if (n < request.nBytesDue) {
        SetError(EIO);
        return false;
    }
    if (request.nCompareBytes != 0)
        CompareRegion(request);
    return true;
}

std::string CTestFile::DeviceNames() const
{
    std::string strNames;
    for (const std::string& strDevice : m_devices)
        strNames += (strNames.empty() ? "" : " ") + strDevice;
    return strNames;
}
