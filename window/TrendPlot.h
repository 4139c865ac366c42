#pragma once

#include "document/Rates.h"
#include "history/HistoryRun.h"
#include "report/ChartColours.h"
#include "report/TrendMath.h"

#include <QWidget>

#include <cstdint>
#include <vector>

// The trend of one drive's rate of one size and direction over its runs:
// a dot per run, oldest on the left, a run whose rate something put in doubt
// (cached, compressed, stalled...) drawn as a triangle in the marked colour,
// the run chosen in the list ringed. Pointing at a dot names its run, rate
// and marks. The geometry is report/TrendMath's; this only paints it.
class CTrendPlot final : public QWidget
{
public:
    explicit CTrendPlot(QWidget* pParent = nullptr);

    // The points, oldest first, of requests of nSize bytes; nCurrentRun is
    // ringed (0: none).
    void SetTrend(std::vector<TrendPoint> points, uint32_t nSize, int64_t nCurrentRun);
    void SetUnit(RateUnit unit);
    const std::vector<TrendPoint>& Points() const { return m_points; }

    // What the paint draws at the widget's present size.
    TrendLayout Layout() const;
    // The samples the layout places: the rates in the unit shown.
    std::vector<TrendSample> Samples() const;
    // The tip for the dot at pos: "2026-12-13 03:10, run 12: 512 MB/s (cached)";
    // empty away from every dot.
    QString TipAt(const QPoint& pos) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* pEvent) override;
    bool event(QEvent* pEvent) override;

private:
    void PaintAxes(class QPainter& painter, const TrendLayout& layout, const ChartColours& colours) const;
    void PaintDots(class QPainter& painter, const TrendLayout& layout, const ChartColours& colours) const;
    ChartColours Colours() const;

    std::vector<TrendPoint> m_points;
    uint32_t m_nSize = 0;
    int64_t m_nCurrentRun = 0;
    RateUnit m_unit = UNITS_DECIMAL;
};
