#pragma once

// What the run tests share: a window that records every event and what the
// window's presenter makes of it, clocks that tests can hook, a queue double
// that injects faults without touching a disk, and a scope that gives each
// test clean engine state and a temp dir.

#include "document/BenchDoc.h"
#include "engine/EngineGlobals.h"
#include "engine/RunEvents.h"
#include "platform/base/Clock.h"
#include "platform/base/MessageBox.h"
#include "platform/io/IoQueue.h"
#include "platform/qt/CommandIds.h"
#include "report/RunPresenter.h"
#include "tests/support/FakeClock.h"
#include "tests/support/TempDir.h"
#include "util/CommandLineOptions.h"
#include "window/ControlIds.h"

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

// What a window shows of a run, as the run's presenter asks for it: one
// record per call, in order. Each kind uses the fields its comment names.
enum ShownKind : uint32_t
{
    SHOWN_MESSAGEBOX,    // style, text
    SHOWN_STEP,          // the progress bar one step on
    SHOWN_SHOWERRORS,    // "Data Integrity Errors"
    SHOWN_LOG,           // hasText: a log line; else the error list
    SHOWN_DONE,          // the run in the window is over
    SHOWN_SETTEXT,       // controlId, text: a text of the results table
    SHOWN_SETPOS,        // position of the progress bar
    SHOWN_REDRAWCHART,   // empty chart, repainted
    SHOWN_FITSCALE,      // value, docMax
    SHOWN_DRAWBAR,       // direction, slot, value, row
    SHOWN_INPROGRESS,    // the test file is ready: measuring begins
    SHOWN_ENDBENCHMARK,  // back to idle: the run never got to its phases
    SHOWN_COMMAND,       // command: what ends an unattended run
};

struct ShownMessage
{
    uint32_t kind = 0;
    uint32_t style = 0;
    int32_t controlId = 0;
    int32_t position = 0;
    uint32_t command = 0;
    BarDirection direction = BAR_WRITE;
    int32_t slot = 0;
    uint64_t value = 0;
    uint64_t docMax = 0;
    RateEntry row{};
    bool hasText = false;
    std::string text;
    std::vector<DataErrorRecord> errors;   // SHOWERRORS, LOG without text
};

// The worker's event sink with the window's presenter behind it: every
// event, and everything the presenter has the window do with it, in order.
// Emit may run on the worker thread; readers take a copy under the lock.
class CRecordingWindow final : public IRunEvents, private IRunShell
{
public:
    // Presents the run's events for doc, as the window does at Start.
    void Begin(CBenchDoc& doc, RateUnit unit, const std::string& strMinutes)
    {
        m_presenter.Begin(doc, unit, IsUnattended(), strMinutes);
    }

    void Emit(RunEvent event) override
    {
        {
            std::lock_guard lock(m_mutex);
            m_events.push_back(event);
        }
        m_presenter.Present(event);
    }

    // Runs on the emitting thread after each shown message is recorded.
    void SetOnPost(std::function<void(const ShownMessage&)> hook) { m_onPost = std::move(hook); }

    std::vector<RunEvent> Events() const
    {
        std::lock_guard lock(m_mutex);
        return m_events;
    }

    std::vector<ShownMessage> Messages() const
    {
        std::lock_guard lock(m_mutex);
        return m_messages;
    }

    std::vector<ShownMessage> OfKind(uint32_t nKind) const
    {
        std::vector<ShownMessage> result;
        for (const ShownMessage& msg : Messages())
            if (msg.kind == nKind)
                result.push_back(msg);
        return result;
    }

    // Texts of message boxes and log lines; "<error list>" for a null log.
    std::vector<std::string> Notices() const
    {
        std::vector<std::string> result;
        for (const ShownMessage& msg : Messages()) {
            if (msg.kind == SHOWN_MESSAGEBOX)
                result.push_back("box:" + msg.text);
            else if (msg.kind == SHOWN_LOG)
                result.push_back(msg.hasText ? "log:" + msg.text : "log:<error list>");
            else if (msg.kind == SHOWN_SHOWERRORS)
                result.push_back("showerrors");
            else if (msg.kind == SHOWN_COMMAND)
                result.push_back(msg.command == ID_FILE_SAVE  ? "command:save"
                                 : msg.command == ID_APP_EXIT ? "command:exit"
                                                              : "command:?");
            else if (msg.kind == SHOWN_DONE)
                result.push_back("done");
            else if (msg.kind == SHOWN_ENDBENCHMARK)
                result.push_back("endbenchmark");
        }
        return result;
    }

private:
    ShownMessage& Add(uint32_t nKind)
    {
        std::lock_guard lock(m_mutex);
        m_messages.push_back(ShownMessage{});
        m_messages.back().kind = nKind;
        return m_messages.back();
    }
    void Done()
    {
        if (m_onPost)
            m_onPost(Messages().back());
    }
    void StepProgress() override
    {
        Add(SHOWN_STEP);
        Done();
    }
    void SetProgress(int32_t nPosition) override
    {
        Add(SHOWN_SETPOS).position = nPosition;
        Done();
    }
    void ShowInProgress() override
    {
        Add(SHOWN_INPROGRESS);
        Done();
    }
    void RedrawChart() override
    {
        Add(SHOWN_REDRAWCHART);
        Done();
    }
    void SetTableText(TableColumn column, int32_t nSlot, const std::string& strText) override
    {
        const int nFirst = column == TableColumn::Size    ? IDC_TABLE_SIZE
                           : column == TableColumn::Write ? IDC_TABLE_WRITE
                                                          : IDC_TABLE_READ;
        ShownMessage& msg = Add(SHOWN_SETTEXT);
        msg.controlId = nFirst + nSlot;
        msg.hasText = true;
        msg.text = strText;
        Done();
    }
    void FitScale(uint64_t nValue, uint64_t nDocMax) override
    {
        ShownMessage& msg = Add(SHOWN_FITSCALE);
        msg.value = nValue;
        msg.docMax = nDocMax;
        Done();
    }
    void DrawBar(BarDirection direction, int32_t nSlot, uint64_t nValue, const RateEntry& row) override
    {
        ShownMessage& msg = Add(SHOWN_DRAWBAR);
        msg.direction = direction;
        msg.slot = nSlot;
        msg.value = nValue;
        msg.row = row;
        Done();
    }
    void ShowBox(const std::string& strText, NoticeSeverity severity) override
    {
        ShownMessage& msg = Add(SHOWN_MESSAGEBOX);
        msg.style = severity == NoticeSeverity::Error ? MB_ICONERROR : MB_ICONINFORMATION;
        msg.hasText = true;
        msg.text = strText;
        Done();
    }
    void LogLine(const std::string& strText) override
    {
        ShownMessage& msg = Add(SHOWN_LOG);
        msg.hasText = true;
        msg.text = strText;
        Done();
    }
    void LogErrors(const DataErrors& errors) override
    {
        Add(SHOWN_LOG).errors = errors.records;
        Done();
    }
    void ShowErrors(const DataErrors& errors) override
    {
        Add(SHOWN_SHOWERRORS).errors = errors.records;
        Done();
    }
    void RunOver(bool bMeasured) override
    {
        Add(bMeasured ? SHOWN_DONE : SHOWN_ENDBENCHMARK);
        Done();
    }
    void UnattendedRunOver(bool bSave) override
    {
        if (bSave) {
            Add(SHOWN_COMMAND).command = ID_FILE_SAVE;
            Done();
        }
        Add(SHOWN_COMMAND).command = ID_APP_EXIT;
        Done();
    }

    mutable std::mutex m_mutex;
    std::vector<RunEvent> m_events;
    std::vector<ShownMessage> m_messages;
    std::function<void(const ShownMessage&)> m_onPost;
    CRunPresenter m_presenter{*this};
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
    }
    ~CRunScope()
    {
        g_pCommandLineOptions = m_pOldOptions;
        g_bStopTest = false;
    }
    const std::filesystem::path& Dir() const { return m_dir.Path(); }
    // Where a run's test file goes.
    std::string TestFile() const { return m_dir.File("benchtst.$$$"); }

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
