#pragma once

// What the test file's tests share: a temp dir, command-line options for one
// test, a window that records what it is sent, and a queue double that does
// the real I/O but keeps every request "in flight" until it is waited for,
// counting how many are, and that can fail a chosen request. It also notes
// where in memory each request is and which requests in flight share it.

#include "engine/EngineGlobals.h"
#include "engine/RunEvents.h"
#include "platform/io/IoQueue.h"
#include "tests/support/TempDir.h"
#include "util/CommandLineOptions.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace filetest {

constexpr uint32_t KiB = 1024;
constexpr uint32_t MiB = 1024 * 1024;

// A temporary directory for the test file under its usual name.
class CTestFileDir final : public CTempDir
{
public:
    using CTempDir::CTempDir;
    std::string TestFile() const { return File("benchtst.$$$"); }
};

// The command line of one test; restores what was there before.
class COptionsScope
{
public:
    COptionsScope(bool bUnattended = false, bool bKeep = false) : m_pPrevious(g_pCommandLineOptions)
    {
        m_options.bUnattended = bUnattended;
        m_options.bKeepTestFile = bKeep;
        g_pCommandLineOptions = &m_options;
    }
    ~COptionsScope() { g_pCommandLineOptions = m_pPrevious; }

private:
    CommandLineOptions m_options{};
    CommandLineOptions* m_pPrevious;
};

// The events the test file reports, in order.
class CWindowRecorder final : public IRunEvents
{
public:
    void Emit(RunEvent event) override { m_events.push_back(std::move(event)); }
    std::vector<Notice> Notices() const
    {
        std::vector<Notice> result;
        for (const auto& event : m_events)
            if (const Notice* pNotice = std::get_if<Notice>(&event))
                result.push_back(*pNotice);
        return result;
    }
    // The buffers of the fill reported written.
    std::vector<FillProgress> FillSteps() const
    {
        std::vector<FillProgress> result;
        for (const auto& event : m_events)
            if (std::holds_alternative<FillProgress>(event))
                result.emplace_back();
        return result;
    }
    std::vector<RunEvent> m_events;
};

struct Request
{
    unsigned nSlot;
    uint64_t nOffset;
    uint32_t nBytes;
    bool bWrite;
    unsigned nInFlightAfter;   // requests in flight once this one was started
    const uint8_t* pBuffer = nullptr;
    // Requests in flight, this one's memory overlapped with when it was started.
    unsigned nSharedWith = 0;
};

// Shared between a test and the double that CTestFile owns.
struct QueueLog
{
    int nCreated = 0;
    unsigned nDepth = 0;
    std::vector<Request> submitted;
    std::vector<unsigned> waited;   // slots, in the order their requests were waited for
    unsigned nInFlight = 0;
    unsigned nMaxInFlight = 0;
    int nSetupResult = 0;       // what Setup answers
    int nFailSubmission = -1;   // index of the submission refused with nSubmitErrno
    int nSubmitErrno = 0;
    int nFailCompletion = -1;   // index of the submission whose completion fails
    int nCompletionErrno = 0;
    // Flips word nCorruptWord of what the read with index nCorruptRead returns.
    int nCorruptRead = -1;
    uint32_t nCorruptWord = 0;
    int nReads = 0;
    std::atomic<int> nCancelRequests{0};
    // When not empty: writes whose bytes are neither the first bytes of this
    // (a phase's request) nor those at their offset in a copy of it laid
    // end to end (a piece of the fill, which writes the whole of it) are counted.
    std::vector<uint8_t> writeReference;
    unsigned nWritesUnlikeReference = 0;
    // Requests complete newest first instead of oldest first.
    bool bNewestFirst = false;
};

class CQueueRecorder final : public CIoQueue
{
public:
    explicit CQueueRecorder(std::shared_ptr<QueueLog> pLog) : m_pLog(std::move(pLog)) { ++m_pLog->nCreated; }
    const char* Name() const override { return "recorder"; }
    int SetupParts(int fd, unsigned nDepth) override
    {
        m_fd = fd;
        m_pLog->nDepth = nDepth;
        m_results.assign(nDepth, 0);
        m_inFlight.assign(nDepth, false);
        m_extents.assign(nDepth, {});
        m_order.clear();
        return m_pLog->nSetupResult;
    }
    int StartPart(unsigned nTag, uint8_t* p, uint32_t n, uint64_t off, bool bWrite) override
    {
        return Start(nTag, p, n, off, bWrite);
    }
    // One request a call, the oldest (or with bNewestFirst the newest).
    int WaitParts(IoPartDone* pDone, unsigned nMax, unsigned) override
    {
        if (m_order.empty() || nMax == 0)
            return 0;
        const auto it = m_pLog->bNewestFirst ? m_order.end() - 1 : m_order.begin();
        const unsigned nSlot = *it;
        m_order.erase(it);
        EXPECT_TRUE(m_inFlight[nSlot]) << "waited for slot " << nSlot << " that has no request";
        m_inFlight[nSlot] = false;
        --m_pLog->nInFlight;
        m_pLog->waited.push_back(nSlot);
        pDone[0] = IoPartDone{nSlot, m_results[nSlot]};
        return 1;
    }
    void TeardownParts() override { EXPECT_EQ(m_pLog->nInFlight, 0u) << "torn down with requests in flight"; }
    void CancelParts() override { ++m_pLog->nCancelRequests; }

private:
    int Start(unsigned nSlot, void* p, uint32_t n, uint64_t off, bool bWrite)
    {
        EXPECT_LT(nSlot, m_inFlight.size());
        EXPECT_FALSE(m_inFlight[nSlot]) << "slot " << nSlot << " reused while in flight";
        const int index = static_cast<int>(m_pLog->submitted.size());
        const auto* pBytes = static_cast<const uint8_t*>(p);
        unsigned nShared = 0;
        for (size_t i = 0; i < m_inFlight.size(); ++i)
            if (m_inFlight[i] && pBytes < m_extents[i].first + m_extents[i].second && m_extents[i].first < pBytes + n)
                ++nShared;
        if (index == m_pLog->nFailSubmission) {
            m_pLog->submitted.push_back({nSlot, off, n, bWrite, m_pLog->nInFlight, pBytes, nShared});
            m_pLog->nFailSubmission = -2;   // only once; later indexes shift
            return -m_pLog->nSubmitErrno;
        }
        const std::vector<uint8_t>& reference = m_pLog->writeReference;
        if (bWrite && !reference.empty()) {
            const size_t nAt = static_cast<size_t>(off % reference.size());
            const bool bPrefix = n <= reference.size() && std::memcmp(p, reference.data(), n) == 0;
            const bool bInPlace = nAt + n <= reference.size() && std::memcmp(p, reference.data() + nAt, n) == 0;
            if (!bPrefix && !bInPlace)
                ++m_pLog->nWritesUnlikeReference;
        }
        ssize_t r = bWrite ? pwrite(m_fd, p, n, static_cast<off_t>(off)) : pread(m_fd, p, n, static_cast<off_t>(off));
        int64_t result = r < 0 ? -errno : r;
        if (!bWrite && m_pLog->nReads++ == m_pLog->nCorruptRead && r > 0)
            static_cast<uint32_t*>(p)[m_pLog->nCorruptWord] ^= 0x00010000;
        if (index == m_pLog->nFailCompletion)
            result = -m_pLog->nCompletionErrno;
        m_results[nSlot] = result;
        m_inFlight[nSlot] = true;
        m_extents[nSlot] = {pBytes, n};
        m_order.push_back(nSlot);
        ++m_pLog->nInFlight;
        if (m_pLog->nInFlight > m_pLog->nMaxInFlight)
            m_pLog->nMaxInFlight = m_pLog->nInFlight;
        m_pLog->submitted.push_back({nSlot, off, n, bWrite, m_pLog->nInFlight, pBytes, nShared});
        return 0;
    }

    std::shared_ptr<QueueLog> m_pLog;
    int m_fd = -1;
    std::vector<int64_t> m_results;
    std::vector<bool> m_inFlight;
    std::vector<std::pair<const uint8_t*, uint32_t>> m_extents;   // per slot, the memory of its request
    std::vector<unsigned> m_order;                                // slots in flight, oldest first
};

}
