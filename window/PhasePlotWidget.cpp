// The phase view's paint: it only draws what report/PhasePlot computes.
#include "report/PhasePlot.h"
#include "report/RateFormat.h"
#include "window/PhaseView.h"
#include "window/QtDrawing.h"

#include <QPainter>
#include <QPalette>

#include <algorithm>
#include <limits>

namespace {
// The step count requested of NiceScale for the rate axis that both panels share.
constexpr int RATE_STEPS = 4;
}

CPhasePlot::CPhasePlot(QWidget* pParent) : QWidget(pParent)
{
    // The attribute lets Qt skip clearing the background. paintEvent fills the whole rectangle
    // first, so no stale pixels show.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

// Both phases are copied. The compared pointers inside them are copied as they stand, and update()
// schedules one repaint.
void CPhasePlot::SetPhases(const ShownPhase& write, const ShownPhase& read, const std::string& strTitle)
{
    m_write = write;
    m_read = read;
    m_strTitle = strTitle;
    update();
}

void CPhasePlot::SetUnit(RateUnit unit)
{
    m_unit = unit;
    update();
}

QSize CPhasePlot::sizeHint() const
{
    const QFontMetrics fm(font());
    // 100 average characters wide by 30 lines high.
    return QSize(fm.averageCharWidth() * 100, fm.height() * 30);
}

// Intervals with no timed operations still raise the rate maximum but are left out of the latency
// range. If none are timed, nMaxNs stays 0 and the minimum is passed as 0 instead of the uint64
// maximum.
CPhasePlot::Scales CPhasePlot::ComputeScales() const
{
    // One scale for both phases and the compared file, so heights compare.
    double dMaxRate = 0;
    uint64_t nMinNs = std::numeric_limits<uint64_t>::max();
    uint64_t nMaxNs = 0;
    const auto take = [&](const std::vector<PhaseInterval>& intervals, uint32_t nIntervalMs) {
        for (const PhaseInterval& interval : intervals) {
            dMaxRate = std::max(dMaxRate, IntervalRate(interval, nIntervalMs, m_unit));
            if (interval.nTimed == 0)
                continue;
            nMinNs = std::min(nMinNs, IntervalMeanNs(interval));
            nMaxNs = std::max(nMaxNs, interval.nLatencyMaxNs);
        }
    };
    // Four interval lists feed the scales: write, read and their compared phases. This keeps their
    // heights comparable.
    for (const ShownPhase* pPhase : {&m_write, &m_read}) {
        take(pPhase->intervals, pPhase->nIntervalMs);
        if (pPhase->pReference)
            take(pPhase->pReference->intervals, pPhase->pReference->nIntervalMs);
    }
    return Scales{NiceScale(dMaxRate, RATE_STEPS), LatencyScale(nMaxNs == 0 ? 0 : nMinNs, nMaxNs)};
}

// With a height of 600 and a 16-pixel line, nTop is 24 and each panel is 288. Write gets 24 to 304
// and read gets 312 to 592, each ending half a line early.
PhasePanelLayout CPhasePlot::PanelLayout(bool bRead) const
{
    // The title line, then the write panel over the read panel.
    const QFontMetrics fm(font());
    const int nLine = fm.height();
    const int nTop = nLine + nLine / 2;
    const int nPanel = (height() - nTop) / 2;
    const int nPanelTop = bRead ? nTop + nPanel : nTop;
    const int nPanelBottom = bRead ? height() : nTop + nPanel;
    const ChartRect rcArea{0, nPanelTop, width(), nPanelBottom - nLine / 2};
    // A wide sample label reserves room for the axis labels left of the plots.
    const int nLabelWidth = fm.horizontalAdvance(QStringLiteral("00000.0 ms"));
    return LayoutPhasePanel(rcArea, nLine, nLabelWidth, TableWidth());
}

std::string CPhasePlot::PanelTitle(bool bRead) const
{
    const ShownPhase& phase = Phase(bRead);
    std::string strTitle = bRead ? "Read" : "Write";
    // Under way takes precedence over to come, and both take precedence over an empty course.
    if (phase.bUnderWay) {
        strTitle += " - under way";
        // Until the phase ends and all workers' course replaces it.
        if (phase.nLiveWorkers > 1)
            strTitle += ", first of " + std::to_string(phase.nLiveWorkers) + " workers";
    } else if (phase.bToCome)
        strTitle += " - to come";
    else if (phase.intervals.empty())
        strTitle += " - no course recorded";
    return strTitle;
}

// While a phase is under way this returns empty, which PaintWorkers takes as nothing to draw.
// Otherwise only the worker rates are copied into a PhaseDetail for WorkerSpreadText.
std::string CPhasePlot::WorkersLine(bool bRead) const
{
    const ShownPhase& phase = Phase(bRead);
    if (phase.bUnderWay)
        return "";
    PhaseDetail workers;
    workers.workerRates = phase.workerRates;
    return WorkerSpreadText(workers, phase.nTransferSize, m_unit);
}

void CPhasePlot::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Window));
    painter.setPen(palette().color(QPalette::WindowText));
    const int nLine = painter.fontMetrics().height();
    painter.drawText(QRect(0, 0, width(), nLine), Qt::AlignLeft | Qt::AlignVCenter, QString::fromStdString(m_strTitle));
    // Scales are computed once per paint, so both panels use the same axes.
    const Scales scales = ComputeScales();
    PaintPanel(painter, PanelLayout(false), m_write, scales);
    PaintPanel(painter, PanelLayout(true), m_read, scales);
}

void CPhasePlot::PaintPanel(QPainter& painter, const PhasePanelLayout& layout, const ShownPhase& phase,
                            const Scales& scales) const
{
    // The title is drawn bold, then the normal font is restored before the legend and strips.
    const QString title = QString::fromStdString(PanelTitle(phase.bRead));
    painter.setPen(palette().color(QPalette::WindowText));
    QFont bold = font();
    bold.setBold(true);
    painter.setFont(bold);
    painter.drawText(ToQRect(layout.title), Qt::AlignLeft | Qt::AlignVCenter, title);
    painter.setFont(font());
    // What the latency strip's two lines are, after the title.
    const int nTitleRight =
        layout.title.left + QFontMetrics(bold).horizontalAdvance(title) + 2 * fontMetrics().averageCharWidth();
    // The legend starts two average characters past the bold title, or at the rate plot's left
    // edge if that is further right.
    const ChartRect rcLegend{std::max(nTitleRight, layout.rate.left), layout.title.top, layout.title.right,
                             layout.title.bottom};
    painter.drawText(ToQRect(rcLegend), Qt::AlignLeft | Qt::AlignVCenter,
                     QStringLiteral("latency: mean (dark), max (light)"));

    PaintRateStrip(painter, layout.rate, phase, scales);
    PaintLatencyStrip(painter, layout.latency, phase, scales);
    PaintTable(painter, layout.table, phase);
    // The worker lines share the table's rectangle and start below its rows.
    PaintWorkers(painter, layout.table, phase);
}

void CPhasePlot::PaintWorkers(QPainter& painter, const ChartRect& rc, const ShownPhase& phase) const
{
    const std::string strLine = WorkersLine(phase.bRead);
    if (strLine.empty())
        return;
    // Under the latencies' eight lines and a blank one, a line for each
    // part, as the table is narrow and a rate must not break inside its unit.
    QString text = QString::fromStdString(strLine);
    // A line such as "x: 1 MB/s, 2 MB/s" becomes "x:", "1 MB/s" and "2 MB/s" on three lines.
    text.replace(QStringLiteral(": "), QStringLiteral(":\n")).replace(QStringLiteral(", "), QStringLiteral("\n"));
    const int nLine = painter.fontMetrics().height();
    // Nine lines down skips the table's header, its seven rows and one blank line.
    const QRect rcLine(QPoint(rc.left, rc.top + 9 * nLine), QPoint(rc.right - 1, rc.bottom - 1));
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(rcLine, Qt::AlignLeft | Qt::AlignTop, text);
}
