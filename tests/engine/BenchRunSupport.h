#pragma once

// What the run tests share: a window that records every message, clocks that
// tests can hook, a queue double that injects faults without touching a
// disk, and a scope that gives each test clean engine state and a temp dir.

#include "document/BenchDoc.h"
#include "engine/BenchMessages.h"
#include "engine/EngineGlobals.h"
#include "platform/base/Clock.h"
#include "platform/io/IoQueue.h"
#include "tests/support/FakeClock.h"
#include "tests/support/TempDir.h"
#include "util/CommandLineOptions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace benchtest {

// The window as the worker sees it: every message, in posting order. Post may
// run on the worker thread; readers take a copy under the lock.
class CRecordingWindow final : public IBenchWindow
{
public:
    void Post(BenchMessage msg) override
    {
        std::function<void(const BenchMessage&)> hook;
        {
            std::lock_guard lock(m_mutex);
            m_messages.push_back(msg);
            hook = m_onPost;
        }
        m_changed.notify_all();
        if (hook)
            hook(msg);
    }

    // Runs on the posting thread after each message is recorded.
    void SetOnPost(std::function<void(const BenchMessage&)> hook) { m_onPost = std::move(hook); }

    std::vector<BenchMessage> Messages() const
    {
        std::lock_guard lock(m_mutex);
        return m_messages;
    }

    std::vector<BenchMessage> OfKind(uint32_t nKind) const
    {
        std::vector<BenchMessage> result;
        for (const BenchMessage& msg : Messages())
            if (msg.kind == nKind)
                result.push_back(msg);
        return result;
    }

    // Texts of message boxes and log lines; "<error list>" for a null log.
    std::vector<std::string> Notices() const
    {
        std::vector<std::string> result;
        for (const BenchMessage& msg : Messages()) {
            if (msg.kind == WM_BENCH_MESSAGEBOX)
                result.push_back("box:" + msg.text);
            else if (msg.kind == WM_BENCH_LOG)
                result.push_back(msg.hasText ? "log:" + msg.text : "log:<error list>");
            else if (msg.kind == WM_BENCH_SHOWERRORS)
                result.push_back("showerrors");
            else if (msg.kind == WM_BENCH_COMMAND)
                result.push_back(msg.command == ID_FILE_SAVE  ? "command:save"
                                 : msg.command == ID_APP_EXIT ? "command:exit"
                                                              : "command:?");
            else if (msg.kind == WM_BENCH_DONE)
                result.push_back("done");
            else if (msg.kind == WM_BENCH_ENDBENCHMARK)
                result.push_back("endbenchmark");
        }
        return result;
    }

    // Bounded wait for a message of a kind.
    bool WaitFor(uint32_t nKind, std::chrono::seconds timeout)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, timeout, [&] {
            for (const BenchMessage& msg : m_messages)
                if (msg.kind == nKind)
                    return true;
            return false;
        });
    }

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<BenchMessage> m_messages;
    std::function<void(const BenchMessage&)> m_onPost;
};

// What the queue double saw. Shared, so it outlives the queue that the test
// file destroys at Close.
struct QueueLog
{
    struct Request
    {
        bool bRead;
        uint32_t nBytes;
        uint64_t nOffset;
    };
    std::vector<Request> requests;
    int nFailSubmitAt = -1;     // index of the submission that fails at once
    int nFailCompleteAt = -1;   // index of the submission whose completion fails
    int nError = 5;             // EIO
    unsigned nMaxInFlight = 0;
};

// A queue that completes every request at once without touching the file, so
// large transfers cost nothing, and fails the requests it is told to.
class CQueueDouble final : public CIoQueue
{
public:
    explicit CQueueDouble(std::shared_ptr<QueueLog> pLog) : m_pLog(std::move(pLog)) {}
    const char* Name() const override { return "double"; }
    int SetupParts(int, unsigned nDepth) override
    {
        m_results.assign(nDepth + 1, 0);
        m_busy.assign(nDepth + 1, false);
        m_order.clear();
        return 0;
    }
    int StartPart(unsigned nSlot, uint8_t*, uint32_t nBytes, uint64_t nOffset, bool bWrite) override
    {
        return Submit(nSlot, !bWrite, nBytes, nOffset);
    }
    // In the order issued, one a call.
    int WaitParts(IoPartDone* pDone, unsigned nMax, unsigned) override
    {
        if (m_order.empty() || nMax == 0)
            return 0;
        const unsigned nSlot = m_order.front();
        m_order.erase(m_order.begin());
        m_busy[nSlot] = false;
        --m_nInFlight;
        pDone[0] = IoPartDone{nSlot, m_results[nSlot]};
        return 1;
    }
    void TeardownParts() override {}
    // Every request completes at once: there is never one to cut short.
    void CancelParts() override {}

private:
    int Submit(unsigned nSlot, bool bRead, uint32_t nBytes, uint64_t nOffset)
    {
        const int nIndex = static_cast<int>(m_pLog->requests.size());
        m_pLog->requests.push_back({bRead, nBytes, nOffset});
        if (nIndex == m_pLog->nFailSubmitAt)
            return -m_pLog->nError;
        if (nSlot >= m_results.size())
            return -22;
        m_results[nSlot] = nIndex == m_pLog->nFailCompleteAt ? -m_pLog->nError : static_cast<int64_t>(nBytes);
        if (!m_busy[nSlot]) {
            m_busy[nSlot] = true;
            ++m_nInFlight;
            m_order.push_back(nSlot);
        }
        m_pLog->nMaxInFlight = std::max(m_pLog->nMaxInFlight, m_nInFlight);
        return 0;
    }

    std::shared_ptr<QueueLog> m_pLog;
    std::vector<int64_t> m_results;
    std::vector<bool> m_busy;
    std::vector<unsigned> m_order;   // slots in flight, oldest first
    unsigned m_nInFlight = 0;
};

// Clean engine state, a command-line record the test may change, and a
// temporary target directory removed afterwards.
class CRunScope
{
public:
    CRunScope()
    {
        m_pOldOptions = g_pCommandLineOptions;
        g_pCommandLineOptions = &options;
        g_bStopTest = false;
        g_nDataErrors = 0;
        g_dwTransferSize = 0;
        g_pszLastMessage = nullptr;
        g_szTestFile = m_dir.File("benchtst.$$$");
    }
    ~CRunScope()
    {
        g_pCommandLineOptions = m_pOldOptions;
        g_bStopTest = false;
        g_nDataErrors = 0;
    }
    const std::filesystem::path& Dir() const { return m_dir.Path(); }

    CommandLineOptions options{};

private:
    CTempDir m_dir;
    CommandLineOptions* m_pOldOptions = nullptr;
};

// A small buffered test: one size on a 64 KiB file at queue depth 1.
inline void SmallTest(CBenchDoc& doc, int32_t nFirst, int32_t nLast)
{
    doc.filesize = 65536;
    doc.iosize1 = nFirst;
    doc.iosize2 = nLast;
    doc.directio = 0;
    doc.bypasswritecache = 0;
    doc.verifydata = 0;
    doc.continuousio = 0;
    doc.queuedepth = 1;
    doc.chosenqueuedepth = 1;
    doc.pattern = 0;
}

}
