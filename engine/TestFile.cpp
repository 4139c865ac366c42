#include "engine/TestFile.h"

#include "document/BenchTables.h"
#include "engine/BenchMessages.h"
#include "platform/FileIo.h"
#include "platform/IoBuffer.h"
#include "platform/IoDrain.h"
#include "platform/MessageBox.h"
#include "util/CommandLineOptions.h"

#include <cerrno>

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
    m_bFilled = false;
    m_bCancelled.store(false);
}

bool CTestFile::Fail(IBenchWindow* pWindow, const char* pszText)
{
    g_pszLastMessage = pszText;
    if (!IsUnattended() && pWindow)
        pWindow->PostMessageBox(pszText, MB_ICONERROR);
    return false;
}

bool CTestFile::Open(IBenchWindow* pWindow, const TestFileSettings& settings)
{
    // The run starts from the initial state even when the caller skipped the
    // reset, so an error or offset of an earlier run cannot leak into it.
    Reset();

    const uint32_t nBufferSize = settings.nBufferSize;
    m_nBufferSize = nBufferSize;
    m_pWriteBuffer = static_cast<uint8_t*>(AllocBuffer(nBufferSize));
    if (!m_pWriteBuffer)
        return Fail(pWindow, "Unable to allocate write memory.");
    m_pReadBuffer = static_cast<uint8_t*>(AllocBuffer(nBufferSize));
    if (!m_pReadBuffer)
        return Fail(pWindow, "Unable to allocate read memory.");
    if (settings.bVerify && !LoadPattern(settings.nPattern, nBufferSize))
        return Fail(pWindow, "Unable to load test pattern.");

    // Depths beyond the slots there are cannot be honoured; 0 means one.
    const int nQueueDepth = settings.nQueueDepth;
    const int nDepth = nQueueDepth == 0 ? 1 : (nQueueDepth > MAX_QUEUE_DEPTH ? MAX_QUEUE_DEPTH : nQueueDepth);
    m_nQueueDepth = nDepth;
    m_bVerify = settings.bVerify;
    m_bOverlapped = nDepth != 1;
    m_nFileSizeBytes = settings.nFileSize;

    // Looked up by the folder: the file itself loses its name at once.
    const std::string strPath = settings.pszPath ? settings.pszPath : "";
    const auto slash = strPath.find_last_of('/');
    m_devices = BlockDevicesBelow(slash == std::string::npos ? "." : strPath.substr(0, slash + 1).c_str()).names;

    const int fd = CreateTestFile(settings.pszPath, settings.bDirectIo, settings.bWriteThrough);
    if (fd < 0)
        return Fail(pWindow, "Cannot open file benchtst.$$$.");
    // Delete-on-close: without a name the file goes with its last descriptor,
    // however the process ends.
    if (!KeepTestFile() && RemoveFile(settings.pszPath) != 0) {
        CloseFile(fd);
        return Fail(pWindow, "Cannot open file benchtst.$$$.");
    }
    m_fd = fd;

    // Unchecked like the rest of the sizing: a file that cannot grow fails
    // at the fill below.
    SetFileSize(m_fd, settings.nFileSize);
    SeekFile(m_fd, 0);

    if (m_bOverlapped) {
        std::unique_ptr<CIoQueue> pQueue = m_queueFactory ? m_queueFactory() : CreateIoQueue(IoBackend::Automatic);
        if (!pQueue || pQueue->Setup(m_fd, static_cast<unsigned>(nDepth)) != 0)
            return Fail(pWindow, "CreateEvent failed.");
        std::lock_guard lock(m_cancelMutex);
        m_pQueue = std::move(pQueue);
    }

    for (uint64_t nOffset = 0; nOffset < settings.nFileSize; nOffset += nBufferSize) {
        if (pWindow)
            pWindow->PostStep();
        if (!Write(nBufferSize))
            break;
    }
    if (!WaitAll())
        return Fail(pWindow, "Unable to write file.");

    std::lock_guard lock(m_cancelMutex);
    m_bFilled = true;
    if (m_bCancelled.load() && m_pQueue)
        m_pQueue->RequestCancel();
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
    if (m_bFilled && m_pQueue)
        m_pQueue->RequestCancel();
}

void CTestFile::Close()
{
    WaitAll();
    std::unique_ptr<CIoQueue> pQueue;
    {
        std::lock_guard lock(m_cancelMutex);
        pQueue = std::move(m_pQueue);
        m_bFilled = false;
    }
    if (pQueue && Cancelled()) {
        // Requests the cancel gave up on may still use the buffers and the
        // file: they are released when the last of them completes, while
        // the run ends now.
        DrainInBackground({.pQueue = std::move(pQueue),
                           .pBuffers = {m_pWriteBuffer, m_pReadBuffer},
                           .nBufferBytes = m_nBufferSize,
                           .fd = m_fd});
    } else {
        if (pQueue)
            pQueue->Teardown();
        FreeBuffer(m_pWriteBuffer, m_nBufferSize);
        FreeBuffer(m_pReadBuffer, m_nBufferSize);
        CloseFile(m_fd);
    }
    m_pWriteBuffer = nullptr;
    m_pReadBuffer = nullptr;
    m_fd = -1;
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

bool CTestFile::Transfer(uint32_t nSize, bool bWrite)
{
    if (m_nError != 0)
        return false;
    // Nothing new starts once a cancel applies; the fill is never cut short.
    if (m_bFilled && Cancelled())
        return false;
    // Every request starts at the start of its buffer; one larger than the
    // buffer would reach past it, so it fails as an invalid argument.
    if (nSize > m_nBufferSize || !m_pWriteBuffer || !m_pReadBuffer) {
        SetError(EINVAL);
        return false;
    }

    const uint64_t nOffset = m_nOffset;
    m_nOffset += nSize;

    if (!m_bOverlapped) {
        const int64_t n = bWrite ? FileWrite(m_fd, m_pWriteBuffer, nSize) : FileRead(m_fd, m_pReadBuffer, nSize);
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
    m_aBytesDue[static_cast<size_t>(nSlot)] = BytesDue(nOffset, nSize, bWrite);
    const int ret = bWrite ? m_pQueue->SubmitWrite(static_cast<unsigned>(nSlot), m_pWriteBuffer, nSize, nOffset)
                           : m_pQueue->SubmitRead(static_cast<unsigned>(nSlot), m_pReadBuffer, nSize, nOffset);
    if (ret < 0) {
        // The slot was never started: give it back. The offset stays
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
    return true;
}
