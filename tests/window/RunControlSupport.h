#pragma once

// What the run-control tests share: a form on a real document whose target is
// a temporary directory, the phase clock the test controls, message boxes and
// menu calls recorded, and a main frame that records the commands it gets.

#include "document/BenchDoc.h"
#include "engine/EngineGlobals.h"
#include "platform/base/MessageBox.h"
#include "platform/qt/Commands.h"
#include "tests/engine/BenchRunSupport.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/ReadFile.h"
#include "window/BenchView.h"
#include "window/FormTemplate.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEventLoop>
#include <QProgressBar>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>

namespace runtest {

// Holds the worker at its first clock reading of a phase until released (or
// until Stop sets the flag), so a test can look at the form while measuring.
struct WorkerGate
{
    std::promise<void> reached;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> bHeld{false};

    void Hold()
    {
        if (bHeld.exchange(true))
            return;
        reached.set_value();
        // Released by the test, or by Stop: then the worker must see the flag.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (released.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready && !g_bStopTest.load() &&
               std::chrono::steady_clock::now() < deadline) {
        }
    }
};

// The main frame as the form sees it: the commands posted to it, in order.
class CFrameRecorder final : public CCommandTarget<QObject>
{
public:
    std::vector<uint32_t> commands;
    std::function<void(uint32_t)> onCommand;

protected:
    void OnCommand(uint32_t nId) override
    {
        commands.push_back(nId);
        if (onCommand)
            onCommand(nId);
    }
};

// The form wired to the frame as the application wires it: Exit when no
// target is found, and an unattended run's end posted as Save (when it
// measured) and Exit.
inline void EndUnattendedRunsAt(CBenchView& view, QObject& frame)
{
    view.SetMainFrame(&frame);
    view.Run().SetUnattendedEnd([pFrame = &frame](bool bSave) {
        if (bSave)
            PostCommand(pFrame, ID_FILE_SAVE);
        PostCommand(pFrame, ID_APP_EXIT);
    });
}

// Handles events until the condition holds or the time is up: a bounded wait
// on what the window thread has been posted.
inline bool PumpUntil(const std::function<bool()>& condition, int nTimeoutMs = 30000)
{
    if (condition())
        return true;
    QEventLoop loop;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        if (condition())
            loop.quit();
    });
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    tick.start(2);
    deadline.start(nTimeoutMs);
    loop.exec();
    return condition();
}

class RunControlTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_doc.OnNewDocument();
        m_doc.drive = m_scope.Dir().string();
        benchtest::SmallTest(m_doc, 3, 4);   // 4 KiB and 8 KiB on a 64 KiB file
        m_view.SetDocument(&m_doc);
        m_view.SetMountSource([] { return std::vector<MountEntry>{}; });
        m_view.Run().SetRunClock(&m_clock);
        m_view.Run().SetSectorSizeLookup([this](const char* pszTarget) {
            m_strSectorTarget = pszTarget;
            return m_nSectorSize;
        });
        // The runs do not depend on the file system the tests run on.
        m_view.Run().SetCompressionLookup([this](const char* pszTarget) {
            m_strCompressionTarget = pszTarget;
            return m_compression;
        });
        // Nor on the disks and host they run on: the context is the test's.
        m_view.Run().SetContextCapture([this](const char* pszTarget) {
            m_strContextTarget = pszTarget;
            return m_context;
        });
        EndUnattendedRunsAt(m_view, m_frame);
        m_view.m_pfnEnableMenus = [this](bool bEnable) { m_menuCalls.push_back(bEnable); };
    }
    void TearDown() override
    {
        // A failed check must not leave a worker behind the next test.
        if (m_view.IsRunning()) {
            m_view.Run().Stop();
            WaitIdle();
        }
    }

    QWidget* Item(int nId) { return m_view.GetDlgItem(nId); }
    std::string Text(int nId) { return m_view.GetDlgItemText(nId); }
    QProgressBar* Progress() { return qobject_cast<QProgressBar*>(Item(IDC_PROGRESS)); }
    void ClickStart() { qobject_cast<QAbstractButton*>(Item(IDC_START))->click(); }
    bool WaitIdle()
    {
        return PumpUntil([this] { return !m_view.IsRunning(); });
    }
    bool WaitMeasuring()
    {
        return PumpUntil([this] { return m_view.Run().State() == RunState::Measuring; });
    }
    std::filesystem::path TestFilePath() const { return m_scope.Dir() / "benchtst.$$$"; }

    // The settings controls greyed during a run.
    static constexpr int SETTINGS[] = {IDC_BROWSE,     IDC_DRIVE,   IDC_IOSIZE1,    IDC_IOSIZE2,    IDC_FILESIZE,
                                       IDC_WRITECACHE, IDC_PATTERN, IDC_CONTINUOUS, IDC_RUNTIME,    IDC_QUEUEDEPTH,
                                       IDC_DIRECTIO,   IDC_VERIFY,  IDC_UNITS,      IDC_DESCRIPTION,
                                       IDC_ACCESS,     IDC_PHASE,   IDC_WORKERS};
    void ExpectSettingsEnabled(bool bEnabled, bool bQueueDepth)
    {
        for (int nId : SETTINGS) {
            SCOPED_TRACE(nId);
            EXPECT_EQ(Item(nId)->isEnabled(), nId == IDC_QUEUEDEPTH ? bQueueDepth : bEnabled);
        }
    }

    benchtest::CRunScope m_scope;
    CBenchDoc m_doc;
    CBenchView m_view;
    CFrameRecorder m_frame;
    CHookClock m_clock{1000};
    uint32_t m_nSectorSize = 512;
    std::string m_strSectorTarget;
    CompressionInfo m_compression;
    std::string m_strCompressionTarget;
    SystemContext m_context;
    std::string m_strContextTarget;
    CMessageBoxRecorder m_boxes;
    std::vector<bool> m_menuCalls;
};

}
