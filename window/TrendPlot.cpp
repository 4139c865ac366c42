/*
 * Plots one drive's trend. SetTrend and SetUnit store the points, transfer size and unit, then
 * schedule a repaint. Layout recomputes the plot rectangle, ticks and dot positions from the
 * widget's size and font each time they are needed. Painting draws the axes, then a line through
 * the dots and one symbol per run; tooltips run the same layout to find the dot under the pointer.
 * PaintDots and TipAt both take layout.dots[i] as the position of m_points[i].
 */
#include "window/TrendPlot.h"

#include "report/HistoryText.h"
#include "report/RateFormat.h"
#include "window/QtDrawing.h"

#include <QHelpEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

#include <cstdlib>

namespace {

// How near the pointer must come to a dot for its tip, in pixels.
constexpr int TIP_REACH = 6;

}

CTrendPlot::CTrendPlot(QWidget* pParent) : QWidget(pParent)
{
    setMouseTracking(true);
}

void CTrendPlot::SetTrend(std::vector<TrendPoint> points, uint32_t nSize, int64_t nCurrentRun)
{
    m_points = std::move(points);
    m_nSize = nSize;
    m_nCurrentRun = nCurrentRun;
    update();
}

void CTrendPlot::SetUnit(RateUnit unit)
{
    m_unit = unit;
    update();
}

// Each sample holds the point's rate converted to the unit for the stored size, whether it has any
// mark, and labels[i] as the date label of point i.
std::vector<TrendSample> CTrendPlot::Samples() const
{
    std::vector<std::string> started;
    for (const TrendPoint& point : m_points)
        started.push_back(point.started);
    std::vector<std::string> labels = TrendDateLabels(started);
    std::vector<TrendSample> samples;
    samples.reserve(m_points.size());
    for (size_t i = 0; i < m_points.size(); ++i)
        samples.push_back({WorkerRateIn(m_points[i].nBps, m_nSize, m_unit), m_points[i].nMarks != 0,
                           std::move(labels[i])});
    return samples;
}

TrendLayout CTrendPlot::Layout() const
{
    const QFontMetrics metrics = fontMetrics();
    TrendMargins margins;
    margins.left = metrics.horizontalAdvance(QStringLiteral("888.88 MiB/s")) + metrics.averageCharWidth();
    margins.top = metrics.height() / 2 + 2;
    margins.right = metrics.averageCharWidth() * 3;
    margins.bottom = metrics.height() + 4;
    const int nLabelWidth = metrics.horizontalAdvance(QStringLiteral("8888-88-88")) + 2 * metrics.averageCharWidth();
    const int nPlotWidth = width() - margins.left - margins.right;
    // The last argument is how many date labels fit across the plot: a 600-pixel plot with
    // 100-pixel labels allows 6. Both max(1, …) calls keep the division defined and allow at least
    // one label.
    return LayoutTrend(Samples(), m_unit, ChartRect{0, 0, width(), height()}, margins,
                       std::max(1, nPlotWidth / std::max(1, nLabelWidth)));
}

QString CTrendPlot::TipAt(const QPoint& pos) const
{
    const TrendLayout layout = Layout();
    for (size_t i = 0; i < layout.dots.size(); ++i) {
        const TrendDot& dot = layout.dots[i];
        // The pointer must lie within a 13-by-13-pixel square centred on the dot. A dot at (100,
        // 50) answers at (105, 44) but not at (107, 50), and where dots overlap the first match
        // wins.
        if (std::abs(dot.x - pos.x()) > TIP_REACH || std::abs(dot.y - pos.y()) > TIP_REACH)
            continue;
        const TrendPoint& point = m_points[i];
        std::string strTip = RunDateText(point.started) + ", run " + std::to_string(point.nRunId) + ": " +
                             FormatRateText(WorkerRateIn(point.nBps, m_nSize, m_unit), m_unit);
        if (point.nMarks != 0)
            strTip += " (" + HistoryMarksText(point.nMarks) + ")";
        return QString::fromStdString(strTip);
    }
    return {};
}

QSize CTrendPlot::sizeHint() const
{
    return QSize(fontMetrics().averageCharWidth() * 90, fontMetrics().height() * 12);
}

QSize CTrendPlot::minimumSizeHint() const
{
    return QSize(fontMetrics().averageCharWidth() * 40, fontMetrics().height() * 7);
}

bool CTrendPlot::event(QEvent* pEvent)
{
    if (pEvent->type() == QEvent::ToolTip) {
        auto* pHelp = static_cast<QHelpEvent*>(pEvent);
        const QString tip = TipAt(pHelp->pos());
        // An empty tip hides any tooltip already shown, and returning true keeps QWidget from
        // showing the widget's own toolTip instead.
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(pHelp->globalPos(), tip, this);
        return true;
    }
    return QWidget::event(pEvent);
}

ChartColours CTrendPlot::Colours() const
{
    const QPalette pal = palette();
    return ChartColoursFor(PaletteColours{ToRgb(pal.color(QPalette::Window)), ToRgb(pal.color(QPalette::WindowText)),
                                          ToRgb(pal.color(QPalette::Base))});
}

void CTrendPlot::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The whole widget gets the window colour first, so the margins, and a widget too small for a
    // plot, show nothing else.
    painter.fillRect(rect(), palette().color(QPalette::Window));
    const TrendLayout layout = Layout();
    if (layout.plot.IsEmpty())
        return;
    const ChartColours colours = Colours();
    PaintAxes(painter, layout, colours);
    // The axes and grid are drawn even for an empty trend, with the message centred in the plot.
    if (m_points.empty()) {
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(ToQRect(layout.plot), Qt::AlignCenter, QStringLiteral("No run of this drive measured this size."));
        return;
    }
    PaintDots(painter, layout, colours);
}

void CTrendPlot::PaintAxes(QPainter& painter, const TrendLayout& layout, const ChartColours& colours) const
{
    const QRect plot = ToQRect(layout.plot);
    painter.fillRect(plot, ToQColor(colours.background));
    const int nLine = fontMetrics().height();
    const int nGap = fontMetrics().averageCharWidth();
    for (const TrendTick& tick : layout.yTicks) {
        painter.setPen(ToQColor(colours.grid));
        painter.drawLine(plot.left(), tick.nPos, plot.right(), tick.nPos);
        painter.setPen(palette().color(QPalette::WindowText));
        // Each value label is right-aligned to end one character's width left of the plot and is
        // centred on its grid line.
        painter.drawText(QRect(0, tick.nPos - nLine / 2, plot.left() - nGap, nLine), Qt::AlignRight | Qt::AlignVCenter,
                         QString::fromStdString(tick.text));
    }
    for (const TrendTick& tick : layout.xTicks) {
        painter.setPen(ToQColor(colours.grid));
        painter.drawLine(tick.nPos, plot.top(), tick.nPos, plot.bottom());
        painter.setPen(palette().color(QPalette::WindowText));
        const int nWidth = fontMetrics().horizontalAdvance(QString::fromStdString(tick.text)) + 2;
        // Date labels are centred under their grid line, two pixels below the plot.
        painter.drawText(QRect(tick.nPos - nWidth / 2, layout.plot.bottom + 2, nWidth, nLine), Qt::AlignCenter,
                         QString::fromStdString(tick.text));
    }
    painter.setPen(ToQColor(colours.frame));
    painter.setBrush(Qt::NoBrush);
    // A QRect outline with a 1-pixel pen covers one pixel more in width and height, so the shrink
    // keeps the frame on the plot's own edges.
    painter.drawRect(plot.adjusted(0, 0, -1, -1));
}

void CTrendPlot::PaintDots(QPainter& painter, const TrendLayout& layout, const ChartColours& colours) const
{
    // Set after the axes are drawn, so only the trend line and the symbols are smoothed.
    painter.setRenderHint(QPainter::Antialiasing, true);
    // The reference's blue: it stands apart from the marked colour, which the
    // write bars' red would not.
    const QColor line = ToQColor(colours.reference);
    painter.setPen(QPen(line, 1.5));
    // The joining line is drawn before any symbol, so each symbol sits on top of it.
    for (size_t i = 1; i < layout.dots.size(); ++i)
        painter.drawLine(layout.dots[i - 1].x, layout.dots[i - 1].y, layout.dots[i].x, layout.dots[i].y);
    const QColor marked = ToQColor(colours.markedText);
    for (size_t i = 0; i < layout.dots.size(); ++i) {
        const TrendDot& dot = layout.dots[i];
        painter.setPen(Qt::NoPen);
        if (dot.bMarked) {
            // A triangle, so the mark shows without colour too.
            QPainterPath triangle;
            triangle.moveTo(dot.x, dot.y - 6);
            triangle.lineTo(dot.x + 5.5, dot.y + 4);
            triangle.lineTo(dot.x - 5.5, dot.y + 4);
            triangle.closeSubpath();
            painter.fillPath(triangle, marked);
        } else {
            painter.setBrush(line);
            painter.drawEllipse(QPointF(dot.x, dot.y), 3.5, 3.5);
        }
        // The run chosen in the list gets a hollow ring of radius 8 over its symbol, and the brush
        // is cleared first so the ring does not cover the symbol.
        if (m_points[i].nRunId == m_nCurrentRun) {
            painter.setPen(QPen(palette().color(QPalette::WindowText), 1.5));
            painter.setBrush(Qt::NoBrush);
            painter.drawEllipse(QPointF(dot.x, dot.y), 8, 8);
        }
    }
}
