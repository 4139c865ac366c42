#pragma once

#include "document/PhaseDetail.h"
#include "document/Rates.h"
#include "engine/LiveCourse.h"
#include "report/ChartColours.h"
#include "report/ChartMath.h"
#include "report/PhasePlot.h"

#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CBenchDoc;
class QComboBox;
class QPainter;
class QPushButton;

// One phase as the phase view draws it: its course so far, the summary once
// it has ended, and the compared file's phase of the same size.
struct ShownPhase
{
    bool bRead = false;
    bool bUnderWay = false;   // from the live course: no summary yet
    bool bToCome = false;     // the run has yet to reach it
    uint32_t nIntervalMs = 0;
    std::vector<PhaseInterval> intervals;
    uint64_t nPlannedMs = 0;   // the axis spans at least this
    LatencySummary latency;
    std::vector<TemperatureSample> temperatures;
    const PhaseDetail* pReference = nullptr;
    // Several workers: the ended phase's each own rate (bytes a second) and
    // its requests' size, for their spread in the unit shown; while under
    // way, how many run, as the live course is the first one's alone.
    std::vector<uint64_t> workerRates;
    uint32_t nTransferSize = 0;
    uint32_t nLiveWorkers = 1;
};

// An empty read phase.
inline ShownPhase ReadPhase()
{
    ShownPhase phase;
    phase.bRead = true;
    return phase;
}

// The plot of a size's write and read phases: throughput over time, latency
// per interval under it, the percentiles beside them.
class CPhasePlot final : public QWidget
{
public:
    explicit CPhasePlot(QWidget* pParent = nullptr);

    void SetPhases(const ShownPhase& write, const ShownPhase& read, const std::string& strTitle);
    void SetUnit(RateUnit unit);
    const ShownPhase& Phase(bool bRead) const { return bRead ? m_read : m_write; }

    QSize sizeHint() const override;

    // Where each phase is drawn, and the scales both share: what the paint
    // uses, for a check of what it drew.
    PhasePanelLayout PanelLayout(bool bRead) const;
    struct Scales
    {
        LinearScale rate;
        LogScale latency;
    };
    Scales ComputeScales() const;
    // A panel's title ("Write - under way, first of 4 workers") and the line
    // under its latencies on the spread of its workers (empty with one): what
    // the paint writes.
    std::string PanelTitle(bool bRead) const;
    std::string WorkersLine(bool bRead) const;

protected:
    void paintEvent(QPaintEvent* pEvent) override;

private:
    void PaintPanel(QPainter& painter, const PhasePanelLayout& layout, const ShownPhase& phase,
                    const Scales& scales) const;
    void PaintRateStrip(QPainter& painter, const ChartRect& rc, const ShownPhase& phase, const Scales& scales) const;
    void PaintLatencyStrip(QPainter& painter, const ChartRect& rc, const ShownPhase& phase, const Scales& scales) const;
    void PaintTemperature(QPainter& painter, const ChartRect& rc, const ShownPhase& phase, uint64_t nSpanMs) const;
    void PaintTimeAxis(QPainter& painter, const ChartRect& rc, uint64_t nSpanMs) const;
    int TableWidth() const;
    void PaintTable(QPainter& painter, const ChartRect& rc, const ShownPhase& phase) const;
    void PaintWorkers(QPainter& painter, const ChartRect& rc, const ShownPhase& phase) const;
    ChartColours Colours() const;

    ShownPhase m_write;
    ShownPhase m_read = ReadPhase();
    std::string m_strTitle;
    RateUnit m_unit = UNITS_DECIMAL;
};

// The phase view: a window of its own beside the form, showing the phases
// of the size chosen in it, in the results table or in the chart. During a
// run it follows the phase under way, read from the run's live course on a
// timer of this thread; the worker never waits for it.
class CPhaseView final : public QWidget
{
public:
    explicit CPhaseView(QWidget* pParent = nullptr);
    ~CPhaseView() override;
    CPhaseView(const CPhaseView&) = delete;
    CPhaseView& operator=(const CPhaseView&) = delete;

    // The document whose phases are shown, and a compared file (or null).
    void SetDocument(const CBenchDoc* pDoc);
    void SetReference(const CBenchDoc* pReference);
    void SetUnit(RateUnit unit);
    void SetLiveCourse(const CLiveCourse* pLive) { m_pLive = pLive; }
    // A run began (the view follows its phases) or ended (the stored ones).
    void SetRunning(bool bRunning);
    // The results table's row whose phases are shown; -1: none.
    void SelectRow(int nRow);
    int SelectedRow() const { return m_nRow; }
    // Everything drawn again from the document (after a run's result, an Open).
    void Refresh();

    CPhasePlot& Plot() { return *m_pPlot; }
    // "Export Image...": the view as it is drawn, as a PNG or JPEG file.
    void OnExportImage();
    bool SaveImage(const std::string& strPath) const;

    // Sized to its plot (within the screen's room) and placed beside the
    // owner's frame, the first time it is shown.
    void PlaceBesideOwner(const QWidget* pOwner);
    bool IsPlaced() const { return m_bPlaced; }

    // Called when the user closes the window, so the menu item follows.
    std::function<void()> m_pfnClosed;

protected:
    void closeEvent(QCloseEvent* pEvent) override;
    void showEvent(QShowEvent* pEvent) override;
    void hideEvent(QHideEvent* pEvent) override;

private:
    void FillSizes();
    void OnTick();
    void UpdateCaption();
    ShownPhase StoredPhase(int nRow, bool bRead) const;

    const CBenchDoc* m_pDoc = nullptr;
    const CBenchDoc* m_pReference = nullptr;
    const CLiveCourse* m_pLive = nullptr;
    RateUnit m_unit = UNITS_DECIMAL;
    int m_nRow = -1;
    bool m_bRunning = false;
    uint64_t m_nLiveSerial = 0;
    std::vector<int> m_listedRows;
    bool m_bFilling = false;
    bool m_bPlaced = false;
    QComboBox* m_pSizes = nullptr;
    QPushButton* m_pExport = nullptr;
    CPhasePlot* m_pPlot = nullptr;
    QTimer m_timer;
};
