// The strips of one phase: throughput with the temperature, latency, and
// the table of percentiles.
#include "report/LatencyFormat.h"
#include "report/PhasePlot.h"
#include "window/PhaseView.h"
#include "window/QtDrawing.h"

#include <QPainter>
#include <QPalette>

#include <algorithm>
#include <cmath>

namespace {
// The unit text passed to LatencyText for every latency label in this file; each result is turned
// into a QString with fromUtf8.
const char MICRO[] = "\xC2\xB5s";

// Any unit that is neither binary nor IOPS falls through to "MB/s". The text is added only after
// the top label of the rate axis.
const char* UnitText(RateUnit unit)
{
    return unit == UNITS_BINARY ? "MiB/s" : unit == UNITS_IOPS ? "IO/s" : "MB/s";
}

// A single point becomes a dot of radius 2 and is never handed to drawPolyline, so a phase with
// one interval still shows something. An empty list reaches drawPolyline as an empty polygon.
void DrawPoints(QPainter& painter, const std::vector<PlotPoint>& points)
{
    if (points.size() == 1) {
        painter.drawEllipse(QPoint(points[0].x, points[0].y), 2, 2);
        return;
    }
    QPolygon polygon;
    for (const PlotPoint& p : points)
        polygon << QPoint(p.x, p.y);
    painter.drawPolyline(polygon);
}

// Round caps and joins soften the ends and corners of the 1.5 and 2 pixel lines. Leaving out the
// style gives a solid line.
QPen LinePen(Rgb colour, qreal dWidth, Qt::PenStyle style = Qt::SolidLine)
{
    QPen pen(ToQColor(colour), dWidth, style);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

// The plot's ground and frame, and a horizontal gridline at each y.
void PaintGround(QPainter& painter, const ChartRect& rc, const ChartColours& colours, const std::vector<int>& ys)
{
    // The fill comes first so the dotted gridlines land on it. The frame goes last, so it covers
    // the gridlines' ends at rc.left and rc.right - 1.
    painter.fillRect(ToQRect(rc), ToQColor(colours.background));
    painter.setPen(QPen(ToQColor(colours.grid), 1, Qt::DotLine));
    for (int y : ys)
        painter.drawLine(rc.left, y, rc.right - 1, y);
    painter.setPen(ToQColor(colours.frame));
    painter.drawRect(ToQRect(rc));
}

// The label is right-aligned in a box that runs from x = 0 to a quarter line height short of
// rc.left, and is centred on y. With a 16-pixel line and y = 100, the box spans 92 to 108 and ends
// 4 pixels left of the plot.
void PaintLeftLabel(QPainter& painter, const ChartRect& rc, int y, const QString& text)
{
    const int nHeight = painter.fontMetrics().height();
    painter.drawText(QRect(0, y - nHeight / 2, rc.left - nHeight / 4, nHeight), Qt::AlignRight | Qt::AlignVCenter,
                     text);
}
}

// An empty rectangle draws nothing, not even the temperature axis. The frame already marks 0 and
// full scale, so gridlines go only at the inner steps 1 to nSteps - 1.
void CPhasePlot::PaintRateStrip(QPainter& painter, const ChartRect& rc, const ShownPhase& phase,
                                const Scales& scales) const
{
    if (rc.IsEmpty())
        return;
    const ChartColours colours = Colours();
    const uint64_t nSpanMs = PhaseSpanMs(phase.intervals.size(), phase.nIntervalMs, phase.nPlannedMs);
    std::vector<int> ys;
    for (int i = 1; i < scales.rate.nSteps; ++i)
        ys.push_back(YOfValue(rc, i * scales.rate.dStep, scales.rate.FullScale()));
    PaintGround(painter, rc, colours, ys);

    painter.setPen(palette().color(QPalette::WindowText));
    // Step i is labelled only where i is a multiple of nEvery, and the top step is always
    // labelled. With 5 steps and nEvery 2, labels go at 0, 2, 4 and 5, and only 5 gets the unit.
    const int nEvery = LabelEvery(painter.fontMetrics().height(), rc.bottom - rc.top, scales.rate.nSteps);
    for (int i = 0; i <= scales.rate.nSteps; ++i) {
        // The top always: it carries the unit.
        if (i % nEvery != 0 && i != scales.rate.nSteps)
            continue;
        const double dValue = i * scales.rate.dStep;
        QString text = QString::fromStdString(TickText(dValue, scales.rate.dStep));
        if (i == scales.rate.nSteps)
            text += QLatin1Char(' ') + QString::fromLatin1(UnitText(m_unit));
        PaintLeftLabel(painter, rc, YOfValue(rc, dValue, scales.rate.FullScale()), text);
    }

    // The clip and antialiasing stay inside save/restore, so the left labels drawn above are
    // untouched and the temperature axis drawn after restore can sit outside rc.
    painter.save();
    painter.setClipRect(ToQRect(rc));
    painter.setRenderHint(QPainter::Antialiasing);
    if (phase.pReference) {
        // The compared file outlined, as its bars are in the chart.
        painter.setPen(LinePen(colours.reference, 1.5, Qt::DashLine));
        // WholeIntervals gets true for the compared file. For this phase it gets false only while
        // the phase is under way.
        DrawPoints(painter, RatePoints(rc, WholeIntervals(phase.pReference->intervals, true),
                                       phase.pReference->nIntervalMs, nSpanMs, m_unit, scales.rate));
    }
    // This phase is drawn after the compared file, so its line lies on top wherever the two cross.
    painter.setPen(LinePen(phase.bRead ? colours.read : colours.write, 2));
    DrawPoints(painter, RatePoints(rc, WholeIntervals(phase.intervals, !phase.bUnderWay), phase.nIntervalMs, nSpanMs,
                                   m_unit, scales.rate));
    painter.restore();
    // This is called after restore because the temperature labels are drawn right of rc.right,
    // where the clip would hide them.
    PaintTemperature(painter, rc, phase, nSpanMs);
}

// Without temperatures, neither the line nor the axis is drawn. The line colour is a fixed colour
// adjusted by ReadableOn against the chart background, with 3.0. The labels adjust that colour
// again against the window colour, because they sit outside the plot.
void CPhasePlot::PaintTemperature(QPainter& painter, const ChartRect& rc, const ShownPhase& phase,
                                  uint64_t nSpanMs) const
{
    if (phase.temperatures.empty())
        return;
    const ChartColours colours = Colours();
    const TemperatureAxis axis = TemperatureRange(phase.temperatures);
    const Rgb colour = ReadableOn(Rgb{200, 60, 40}, colours.background, 3.0);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(LinePen(colour, 1.5, Qt::DashDotLine));
    DrawPoints(painter, TemperaturePoints(rc, phase.temperatures, nSpanMs, axis));
    painter.restore();
    // Its axis on the right: the lowest and highest degree.
    const int nHeight = painter.fontMetrics().height();
    painter.setPen(ToQColor(ReadableOn(colour, ToRgb(palette().color(QPalette::Window)))));
    for (const int nC : {axis.nLowC, axis.nHighC}) {
        // Degrees are shifted by the lowest, so nLowC maps to value 0 and nHighC to full scale.
        // With 30 and 45, the values are 0 and 15 on a scale of 15.
        const int y = YOfValue(rc, nC - axis.nLowC, axis.nHighC - axis.nLowC);
        // The label box starts a quarter line right of the frame and is as wide as the widget, so
        // the text is never cut on the left.
        painter.drawText(QRect(rc.right + nHeight / 4, y - nHeight / 2, width(), nHeight),
                         Qt::AlignLeft | Qt::AlignVCenter, QString::number(nC) + QStringLiteral(" \u00B0C"));
    }
}

// Gridlines go at each inner decade of nanoseconds. With nLow 2 and nHigh 6, they fall at 1000,
// 10000 and 100000.
void CPhasePlot::PaintLatencyStrip(QPainter& painter, const ChartRect& rc, const ShownPhase& phase,
                                   const Scales& scales) const
{
    if (rc.IsEmpty())
        return;
    const ChartColours colours = Colours();
    const uint64_t nSpanMs = PhaseSpanMs(phase.intervals.size(), phase.nIntervalMs, phase.nPlannedMs);
    std::vector<int> ys;
    for (int d = scales.latency.nLow + 1; d < scales.latency.nHigh; ++d)
        ys.push_back(YOfLatency(rc, static_cast<uint64_t>(std::pow(10.0, d)), scales.latency));
    PaintGround(painter, rc, colours, ys);

    painter.setPen(palette().color(QPalette::WindowText));
    const int nDecades = scales.latency.nHigh - scales.latency.nLow;
    const int nLabelEvery = LabelEvery(painter.fontMetrics().height(), rc.bottom - rc.top, nDecades);
    // Unlike the rate strip, the top decade gets a label only if the stride reaches it. With nLow
    // 2, nHigh 7 and a stride of 2, labels go at 2, 4 and 6.
    for (int d = scales.latency.nLow; d <= scales.latency.nHigh; d += nLabelEvery) {
        // llround turns the power of ten into whole nanoseconds before it is both placed and
        // printed.
        const uint64_t nNs = static_cast<uint64_t>(std::llround(std::pow(10.0, d)));
        PaintLeftLabel(painter, rc, YOfLatency(rc, nNs, scales.latency), QString::fromUtf8(LatencyText(nNs, MICRO)));
    }
    // Only the latency strip gets the seconds axis, under its bottom edge and before the clip is
    // set.
    PaintTimeAxis(painter, rc, nSpanMs);

    const Rgb line = phase.bRead ? colours.read : colours.write;
    painter.save();
    painter.setClipRect(ToQRect(rc));
    painter.setRenderHint(QPainter::Antialiasing);
    if (phase.pReference) {
        painter.setPen(LinePen(colours.reference, 1.5, Qt::DashLine));
        DrawPoints(painter, LatencyPoints(rc, phase.pReference->intervals, phase.pReference->nIntervalMs, nSpanMs,
                                          scales.latency, false));
    }
    // The maximum lighter and thinner, the mean over it.
    painter.setPen(LinePen(Mix(line, colours.background, 0.55), 1));
    // The call with true is drawn first in the mixed, paler colour, so the full-colour line drawn
    // next covers it wherever they meet.
    DrawPoints(painter, LatencyPoints(rc, phase.intervals, phase.nIntervalMs, nSpanMs, scales.latency, true));
    painter.setPen(LinePen(line, 2));
    DrawPoints(painter, LatencyPoints(rc, phase.intervals, phase.nIntervalMs, nSpanMs, scales.latency, false));
    painter.restore();
}

void CPhasePlot::PaintTimeAxis(QPainter& painter, const ChartRect& rc, uint64_t nSpanMs) const
{
    // As many ticks as their labels have room for, side by side.
    const int nRoom = painter.fontMetrics().horizontalAdvance(QStringLiteral("00.0 s")) * 2;
    // Both max calls keep the divisor and the requested step count at least 1. A 600-pixel plot
    // with 100 pixels of room per label asks NiceScale for 6 steps.
    const LinearScale seconds = NiceScale(nSpanMs / 1000.0, std::max(1, (rc.right - rc.left) / std::max(1, nRoom)));
    const int nHeight = painter.fontMetrics().height();
    painter.setPen(palette().color(QPalette::WindowText));
    for (int i = 0; i <= seconds.nSteps; ++i) {
        const double dSeconds = i * seconds.dStep;
        // A nice scale can end past the phase's span. Ticks beyond the span, plus half a
        // millisecond of tolerance, are dropped.
        if (dSeconds * 1000 > static_cast<double>(nSpanMs) + 0.5)
            break;
        const int x = XOfTime(rc, dSeconds * 1000, nSpanMs);
        QString text = QString::fromStdString(TickText(dSeconds, seconds.dStep)) + QStringLiteral(" s");
        // Each label box is eight line heights wide and centred on its tick, starting one pixel
        // under the plot.
        painter.drawText(QRect(x - 4 * nHeight, rc.bottom + 1, 8 * nHeight, nHeight), Qt::AlignHCenter | Qt::AlignTop,
                         text);
    }
}

// This must match PaintTable's split: the widest name plus two columns, each a gap and the width
// of "compared". With 40, 12 and 60 pixels, that is 40 + 2 × 72 = 184.
int CPhasePlot::TableWidth() const
{
    // The name column, then one column of values, and one for the compared file.
    const QFontMetrics fm(font());
    const int nGap = fm.averageCharWidth() * 2;
    return fm.horizontalAdvance(QStringLiteral("p99.99")) +
           2 * (nGap + fm.horizontalAdvance(QStringLiteral("compared")));
}

void CPhasePlot::PaintTable(QPainter& painter, const ChartRect& rc, const ShownPhase& phase) const
{
    const QFontMetrics fm = painter.fontMetrics();
    const int nLine = fm.height();
    // The width left over after the widest name is halved. Values are right-aligned at nFirstRight
    // and compared values at rc.right.
    const int nColumn = (rc.right - rc.left - fm.horizontalAdvance(QStringLiteral("p99.99"))) / 2;
    const int nFirstRight = rc.right - nColumn;
    painter.setPen(palette().color(QPalette::WindowText));
    const auto row = [&](int nRow, const QString& name, const QString& value, const QString& reference) {
        const int y = rc.top + nRow * nLine;
        painter.drawText(QRect(rc.left, y, rc.right - rc.left, nLine), Qt::AlignLeft, name);
        painter.drawText(QRect(rc.left, y, nFirstRight - rc.left, nLine), Qt::AlignRight, value);
        painter.drawText(QRect(nFirstRight, y, nColumn, nLine), Qt::AlignRight, reference);
    };
    // The "compared" header and column appear only when the compared file has measured latency.
    const bool bReference = phase.pReference && phase.pReference->latency.IsMeasured();
    row(0, QStringLiteral("Latency"), QString(), bReference ? QStringLiteral("compared") : QString());
    // Without a measurement, one explanatory line replaces the seven rows. "at the phase's end"
    // applies to a phase under way or still to come.
    if (!phase.latency.IsMeasured()) {
        row(1, phase.bUnderWay || phase.bToCome ? QStringLiteral("at the phase's end") : QStringLiteral("not measured"),
            QString(), QString());
        return;
    }
    const LatencySummary& l = phase.latency;
    const LatencySummary* r = bReference ? &phase.pReference->latency : nullptr;
    // Member pointers let one loop format the same field of both summaries. The array order sets
    // rows 1 to 7, so the table takes eight lines including the header, which PaintWorkers counts
    // on.
    const struct
    {
        const char* pszName;
        uint64_t LatencySummary::*pValue;
    } rows[] = {{"mean", &LatencySummary::nMeanNs},  {"p50", &LatencySummary::nP50Ns},
                {"p90", &LatencySummary::nP90Ns},    {"p99", &LatencySummary::nP99Ns},
                {"p99.9", &LatencySummary::nP999Ns}, {"p99.99", &LatencySummary::nP9999Ns},
                {"max", &LatencySummary::nMaxNs}};
    int nRow = 1;
    for (const auto& entry : rows)
        row(nRow++, QString::fromLatin1(entry.pszName), QString::fromUtf8(LatencyText(l.*entry.pValue, MICRO)),
            r ? QString::fromUtf8(LatencyText(r->*entry.pValue, MICRO)) : QString());
}

// Read from the palette at each call, so a palette change shows at the next paint.
ChartColours CPhasePlot::Colours() const
{
    const QPalette pal = palette();
    return ChartColoursFor(PaletteColours{ToRgb(pal.color(QPalette::Window)), ToRgb(pal.color(QPalette::WindowText)),
                                          ToRgb(pal.color(QPalette::Base))});
}
