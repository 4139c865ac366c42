#pragma once

#include "document/Rates.h"
#include "report/ChartColours.h"
#include "report/ChartMath.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>

class CBenchDoc;
class QLabel;
class QPainter;
class QWidget;

// The transfer-rate chart of the benchmark form: its scale, its paint, and
// the live drawing of a run. The form owns one and tells it its document and
// unit when they change; the arithmetic is in ChartMath.
class CChart final
{
public:
    CChart() = default;
    CChart(const CChart&) = delete;
    CChart& operator=(const CChart&) = delete;

    // The form's controls by id and its text setter.
    using ItemLookup = std::function<QWidget*(int nId)>;
    using TextSetter = std::function<void(int nId, const std::string& strText)>;
    // Puts the chart's widget into the chart area (1051) and the two legend
    // boxes beside "Write" and "Read"; measures the layout.
    void Attach(QWidget* pForm, ItemLookup lookup, TextSetter setText);

    void SetDocument(const CBenchDoc* pDoc) { m_pDoc = pDoc; }
    void SetUnits(RateUnit unit) { m_unit = unit; }
    // The bars show each rate's p99 latency on a latency axis instead of the
    // rate in the unit (which stays the unit of a run's live bars).
    void SetLatencyView(bool bLatency) { m_bLatency = bLatency; }
    bool IsLatencyView() const { return m_bLatency; }
    // The colours of the palette in use (a dark palette gets a dark plot).
    void SetColours(const ChartColours& colours);
    const ChartColours& Colours() const { return m_colours; }

    // A result file compared with the document: its bars are drawn under the
    // current bars of the rows of the same transfer sizes, in the band's
    // lower rows, with an entry "Reference" after the legend; the chart's
    // tooltip says what it is (strSummary). Null ends the comparison.
    void SetReference(const CBenchDoc* pReference, const std::string& strSummary);
    const CBenchDoc* Reference() const { return m_pReference; }
    // The largest reference rate the chart draws, in its unit; 0 without one.
    uint64_t ReferenceMaximum() const;

    // Initial update: full scale 100000000, automatic choice, layout and
    // legend boxes measured again, no live bars.
    void Reset();
    // The form's controls were placed again (a smaller font to fit the
    // screen): the drawing surface, the layout and the legend boxes follow
    // the chart area and the table's rows; scale and bars stay.
    void OnFormPlaced();

    ChartLayout GetChartLayout() const;
    void PlaceLegendBoxes();
    void SetFullScale(uint64_t nFullScale);
    // Automatic scale for a value, against the document's maximum now.
    void FitScaleToValue(uint64_t nValue);
    // The same against the maximum the worker compared with when it posted.
    void FitScaleToValue(uint64_t nValue, uint64_t nDocMax);
    void FitScaleToRange();
    // Repaints the chart area before it returns.
    void RedrawChart();

    // A run's results as they come. The first empties the chart and makes
    // the paint draw the bars given since, not the document whose rows the
    // run is filling; EndRun (the run is over) paints the document again.
    void OnRedrawChartMessage();
    void OnFitScaleMessage(uint64_t nValue, uint64_t nDocMax) { FitScaleToValue(nValue, nDocMax); }
    void OnDrawBarMessage(uint64_t nValue, BarDirection direction, int nSlot);
    void EndRun();

    uint64_t FullScale() const { return m_nFullScale; }
    int32_t ScaleChoice() const { return m_nScaleChoice; }
    void SetScaleChoice(int32_t nChoice) { m_nScaleChoice = nChoice; }
    bool IsLive() const { return m_bLive; }
    QWidget* Form() const { return m_pForm; }

    // Called by the widget's paint: draws what the arithmetic gives, with the
    // painter in form coordinates.
    void Paint(QPainter& painter) const;

private:
    struct LiveBar
    {
        bool bSet = false;
        uint64_t nValue = 0;
    };

    ChartRect ItemRect(int nId) const;
    // What a row's bar shows: its rate in the unit, or its p99 latency.
    bool HasValue(const RateEntry& row, BarDirection direction) const;
    uint64_t ValueOf(const RateEntry& row, BarDirection direction) const;
    // The reference's row of a transfer size with a value to show, or null.
    const RateEntry* ReferenceRow(uint32_t nSize, BarDirection direction) const;
    // The document's largest value in the chart's unit or view.
    uint64_t DocumentMaximum() const;
    // bMarked: the device counters put the rate in doubt.
    void PaintBar(QPainter& painter, uint64_t nValue, BarDirection direction, int nSlot, bool bMarked) const;
    void PaintReferenceBar(QPainter& painter, uint64_t nValue, BarDirection direction, int nSlot) const;
    void PaintDocument(QPainter& painter) const;
    // The reference's entry after "Read": its label, then its box.
    void PlaceReferenceKey();

    QWidget* m_pForm = nullptr;
    QWidget* m_pWidget = nullptr;   // the drawing surface over the chart area
    QWidget* m_pWriteKey = nullptr;
    QWidget* m_pReadKey = nullptr;
    QLabel* m_pReferenceLabel = nullptr;
    QWidget* m_pReferenceKey = nullptr;
    ChartColours m_colours = ChartColoursFor(PaletteColours{{239, 239, 239}, {0, 0, 0}, {255, 255, 255}});
    ItemLookup m_lookup;
    TextSetter m_setText;
    const CBenchDoc* m_pDoc = nullptr;
    const CBenchDoc* m_pReference = nullptr;
    RateUnit m_unit = UNITS_DECIMAL;
    bool m_bLatency = false;
    uint64_t m_nFullScale = 100000000;
    int32_t m_nScaleChoice = -1;
    ChartLayout m_Layout;
    ChartRect m_rcWriteKey;
    ChartRect m_rcReadKey;
    bool m_bLive = false;
    std::array<std::array<LiveBar, 2>, NUM_TRANSFER_SIZES> m_live{};
};
