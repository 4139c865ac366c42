/*
 * Draws the write and read rates as bars, one band per table slot, on a child widget laid over the
 * form's chart area, and keeps the legend keys and axis labels in step with them. Attach must come
 * first: it takes the form, a lookup from control id to widget, and a text setter that later
 * placement and labelling go through. During a run, bars arrive one at a time through
 * OnDrawBarMessage and are painted from the live array. Otherwise Paint draws the document's
 * measured rows, with a compared file's bars beside them. The full scale and the layout recomputed
 * on each redraw are shared by every paint.
 */
#include "window/Chart.h"

#include "document/BenchDoc.h"
#include "document/Comparison.h"
#include "document/Evidence.h"
#include "document/PhaseEvidence.h"
#include "window/ControlIds.h"
#include "report/LatencyView.h"
#include "report/RateFormat.h"
#include "window/QtDrawing.h"
#include "window/ResultsTable.h"

#include <QLabel>
#include <QPainter>
#include <QTextDocument>
#include <QWidget>

#include <algorithm>

namespace {

// The chart's drawing surface: covers the chart area and paints it whole on
// every paint event, so a chart uncovered by another window comes back.
class CChartWidget final : public QWidget
{
public:
    // Opaque painting tells Qt to skip erasing the widget before paintEvent, because Paint lays
    // down the frame and background itself; the chart is held by reference and must outlive the
    // widget.
    CChartWidget(const CChart& chart, QWidget* pParent) : QWidget(pParent), m_chart(chart)
    {
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        // The chart's geometry is in form coordinates.
        if (QWidget* pForm = m_chart.Form())
            painter.translate(-mapTo(pForm, QPoint(0, 0)));
        m_chart.Paint(painter);
    }

private:
    const CChart& m_chart;
};

void SetKeyColour(QWidget* pKey, Rgb colour)
{
    QPalette pal = pKey->palette();
    pal.setColor(QPalette::Window, ToQColor(colour));
    pKey->setPalette(pal);
}

// The auto-filled background makes the key a solid box in its Window colour, and the form, as its
// parent, owns it.
QWidget* MakeKey(QWidget* pForm, Rgb colour)
{
    auto* p = new QWidget(pForm);
    SetKeyColour(p, colour);
    p->setAutoFillBackground(true);
    return p;
}

}

// The lookup and text setter are stored before anything uses them, and the keys are created before
// Reset, which places them.
void CChart::Attach(QWidget* pForm, ItemLookup lookup, TextSetter setText)
{
    m_pForm = pForm;
    m_lookup = std::move(lookup);
    m_setText = std::move(setText);
    if (QWidget* pArea = m_lookup(IDC_CHART)) {
        m_pWidget = new CChartWidget(*this, pArea);
        m_pWidget->setGeometry(pArea->rect());
        m_pWidget->show();
    }
    m_pWriteKey = MakeKey(pForm, m_colours.write);
    m_pReadKey = MakeKey(pForm, m_colours.read);
    // Shown only while a file is compared.
    m_pReferenceLabel = new QLabel(QStringLiteral("Reference"), pForm);
    m_pReferenceLabel->setObjectName(QString::number(IDC_LEGEND_REFERENCE));
    m_pReferenceLabel->hide();
    m_pReferenceKey = MakeKey(pForm, m_colours.reference);
    m_pReferenceKey->hide();
    Reset();
}

// Gives the control's rectangle in form coordinates, or an empty one when there is no lookup,
// control or form.
ChartRect CChart::ItemRect(int nId) const
{
    QWidget* p = m_lookup ? m_lookup(nId) : nullptr;
    if (!p || !m_pForm)
        return {};
    const QPoint tl = p->mapTo(m_pForm, QPoint(0, 0));
    return ChartRect{tl.x(), tl.y(), tl.x() + p->width(), tl.y() + p->height()};
}

ChartLayout CChart::GetChartLayout() const
{
    return ::GetChartLayout(ItemRect(IDC_CHART), ItemRect(IDC_TABLE_SIZE).top, ItemRect(IDC_TABLE_SIZE + 20).top);
}

void CChart::PlaceLegendBoxes()
{
    // Each key box is placed from its legend text's rectangle and the layout's bar height.
    m_rcWriteKey = PlaceLegendBox(ItemRect(IDC_LEGEND_WRITE), m_Layout.barHeight);
    m_rcReadKey = PlaceLegendBox(ItemRect(IDC_LEGEND_READ), m_Layout.barHeight);
    if (m_pWriteKey) {
        m_pWriteKey->setGeometry(ToQRect(m_rcWriteKey));
        m_pWriteKey->show();
    }
    if (m_pReadKey) {
        m_pReadKey->setGeometry(ToQRect(m_rcReadKey));
        m_pReadKey->show();
    }
    PlaceReferenceKey();
}

void CChart::PlaceReferenceKey()
{
    if (!m_pReferenceLabel || !m_pReferenceKey)
        return;
    // Half as far after the read box as "Read" lies after the write box,
    // which leaves it clear of the table's headings; on the legend's line,
    // its box as wide as the read box.
    const ChartRect rcRead = ItemRect(IDC_LEGEND_READ);
    // Example: a write box ending at 100 and the Read text starting at 140 give a gap of 20; with
    // the read box ending at 180, the reference label starts at 200.
    const int nGap = (rcRead.left - m_rcWriteKey.right) / 2;
    m_pReferenceLabel->adjustSize();
    const int nLeft = m_rcReadKey.right + nGap;
    const ChartRect rcLabel{nLeft, rcRead.top, nLeft + m_pReferenceLabel->width(), rcRead.bottom};
    m_pReferenceLabel->setGeometry(ToQRect(rcLabel));
    ChartRect rcKey = PlaceLegendBox(rcLabel, m_Layout.barHeight);
    rcKey.right = rcKey.left + (m_rcReadKey.right - m_rcReadKey.left);
    m_pReferenceKey->setGeometry(ToQRect(rcKey));
    m_pReferenceLabel->setVisible(m_pReference != nullptr);
    m_pReferenceKey->setVisible(m_pReference != nullptr);
}

// The keys take the new colours at once, but the chart itself is only scheduled for a repaint.
void CChart::SetColours(const ChartColours& colours)
{
    m_colours = colours;
    for (const auto& [pKey, colour] : {std::pair{m_pWriteKey, colours.write}, std::pair{m_pReadKey, colours.read},
                                       std::pair{m_pReferenceKey, colours.reference}})
        if (pKey)
            SetKeyColour(pKey, colour);
    if (m_pWidget)
        m_pWidget->update();
}

void CChart::Reset()
{
    // Also clears the scale choice and any live bars before the layout and keys are placed again.
    m_nFullScale = 100000000;
    m_nScaleChoice = -1;
    m_bLive = false;
    m_live = {};
    m_Layout = GetChartLayout();
    PlaceLegendBoxes();
}

// Refits the drawing widget to the chart area's current size before the layout and keys are placed
// again.
void CChart::OnFormPlaced()
{
    if (QWidget* pArea = m_lookup ? m_lookup(IDC_CHART) : nullptr; pArea && m_pWidget)
        m_pWidget->setGeometry(pArea->rect());
    m_Layout = GetChartLayout();
    PlaceLegendBoxes();
    if (m_pWidget)
        m_pWidget->update();
}

// Redraws at once, then writes the ten axis labels to the controls after IDC_AXIS_FIRST and writes
// the caption, which is in microseconds in the latency view; without a text setter, only the
// redraw happens.
void CChart::SetFullScale(uint64_t nFullScale)
{
    m_nFullScale = nFullScale;
    RedrawChart();
    if (!m_setText)
        return;
    const auto labels = m_bLatency ? LatencyAxisLabels(nFullScale) : AxisLabels(m_unit, nFullScale);
    for (int i = 0; i < 10; ++i)
        m_setText(IDC_AXIS_FIRST + 1 + i, labels[i]);
    m_setText(IDC_AXIS_CAPTION,
              m_bLatency ? LatencyAxisCaption(nFullScale, "\u00b5s") : AxisCaption(m_unit, nFullScale));
}

void CChart::FitScaleToValue(uint64_t nValue)
{
    FitScaleToValue(nValue, DocumentMaximum());
}

// In rate view, FitScaleDecision may keep the current scale, and then the scale choice is kept
// too; the one-argument form passes DocumentMaximum as nDocMax.
void CChart::FitScaleToValue(uint64_t nValue, uint64_t nDocMax)
{
    uint64_t nFullScale = 0;
    // The latency axis always fits what it shows: it has no ladder to keep.
    if (m_bLatency)
        nFullScale = LatencyFullScale(std::max(nValue, nDocMax));
    else if (!FitScaleDecision(m_unit, nValue, nDocMax, nFullScale))
        return;
    m_nScaleChoice = -1;
    SetFullScale(nFullScale);
}

// Only the pointer is stored; passing null hides the reference legend and clears the chart's
// tooltip.
void CChart::SetReference(const CBenchDoc* pReference, const std::string& strSummary)
{
    m_pReference = pReference;
    PlaceReferenceKey();
    // As rich text with every character escaped: the summary holds the
    // reference's description and texts from its system.
    if (m_pWidget)
        m_pWidget->setToolTip(pReference
                                  ? Qt::convertFromPlainText(QString::fromStdString(strSummary), Qt::WhiteSpaceNormal)
                                  : QString());
}

// Takes the largest reference value over the document's measured rows, matched by transfer size,
// so that its bars fit the scale too; it is 0 without a document or a reference.
uint64_t CChart::ReferenceMaximum() const
{
    if (!m_pDoc || !m_pReference)
        return 0;
    uint64_t nMax = 0;
    const RowRange rows = MeasuredRows(*m_pDoc);
    for (int r = rows.first; r <= rows.last; ++r)
        for (const BarDirection direction : {BAR_WRITE, BAR_READ})
            if (const RateEntry* pRef = ReferenceRow(m_pDoc->rates[r].iosize, direction))
                nMax = std::max(nMax, ValueOf(*pRef, direction));
    return nMax;
}

void CChart::FitScaleToRange()
{
    // Starting from the reference maximum keeps those bars inside the scale; in the latency view,
    // rows without a 99th percentile are skipped.
    uint64_t nMax = ReferenceMaximum();
    if (m_pDoc) {
        const RowRange rows = MeasuredRows(*m_pDoc);
        for (int r = rows.first; r <= rows.last; ++r)
            for (const BarDirection direction : {BAR_WRITE, BAR_READ})
                if (!m_bLatency || HasValue(m_pDoc->rates[r], direction))
                    nMax = std::max(nMax, ValueOf(m_pDoc->rates[r], direction));
    }
    SetFullScale(m_bLatency ? LatencyFullScale(nMax) : FullScaleAtLeast(m_unit, nMax));
}

// repaint draws before returning, unlike update, so the new layout shows at once.
void CChart::RedrawChart()
{
    m_Layout = GetChartLayout();
    if (m_pWidget)
        m_pWidget->repaint();
}

// Enters live mode with no bars, so the document's bars disappear until the run sends its own.
void CChart::OnRedrawChartMessage()
{
    m_bLive = true;
    m_live = {};
    RedrawChart();
}

void CChart::OnDrawBarMessage(uint64_t nValue, BarDirection direction, int nSlot)
{
    // An out-of-range slot, or a direction other than write or read, is ignored; the direction
    // minus one indexes the slot's pair of live bars, and the table cell shows the value in the
    // current unit.
    if (nSlot < 0 || nSlot >= NUM_TABLE_SLOTS || (direction != BAR_WRITE && direction != BAR_READ))
        return;
    m_bLive = true;
    m_live[nSlot][direction - 1] = LiveBar{true, nValue};
    if (m_setText)
        m_setText((direction == BAR_WRITE ? IDC_TABLE_WRITE : IDC_TABLE_READ) + nSlot, FormatRateText(nValue, m_unit));
    if (m_pWidget)
        m_pWidget->update();
}

void CChart::EndRun()
{
    m_bLive = false;
    m_live = {};
    RedrawChart();
}

void CChart::PaintBar(QPainter& painter, uint64_t nValue, BarDirection direction, int nSlot, bool bMarked) const
{
    const ChartRect rcLabel = ItemRect(IDC_TABLE_SIZE + nSlot);
    // Beside a compared file's bars the current bar keeps the band's upper rows.
    const BarPart part = m_pReference && !m_bLive ? BarPart::Current : BarPart::Whole;
    const ChartRect rc = BarRect(m_Layout, nValue, m_nFullScale, direction, rcLabel.top, rcLabel.bottom, part);
    if (rc.IsEmpty())
        return;
    const Rgb colour = direction == BAR_WRITE ? m_colours.write : m_colours.read;
    if (!bMarked) {
        painter.fillRect(ToQRect(rc), ToQColor(colour));
        return;
    }
    // A rate the device counters put in doubt keeps its length, drawn pale
    // and hatched in its colour so that it still reads as write or read.
    painter.fillRect(ToQRect(rc), ToQColor(MarkedFill(colour, m_colours.background)));
    // The diagonal pattern leaves gaps, so the pale fill painted first shows between its lines.
    painter.fillRect(ToQRect(rc), QBrush(ToQColor(colour), Qt::BDiagPattern));
}

void CChart::PaintReferenceBar(QPainter& painter, uint64_t nValue, BarDirection direction, int nSlot) const
{
    const ChartRect rcLabel = ItemRect(IDC_TABLE_SIZE + nSlot);
    const ChartRect rc =
        BarRect(m_Layout, nValue, m_nFullScale, direction, rcLabel.top, rcLabel.bottom, BarPart::Reference);
    if (!rc.IsEmpty())
        painter.fillRect(ToQRect(rc), ToQColor(m_colours.reference));
}

// The frame colour fills the whole rectangle and the background is inset by one pixel on each
// side, which leaves the frame; gridlines stop at bottom - 2 because drawLine includes its end
// point.
void CChart::Paint(QPainter& painter) const
{
    // The 1-pixel frame, the plot inside it, and the gridlines.
    const ChartRect rcChart = ChartFrameRect(m_Layout);
    painter.fillRect(ToQRect(rcChart), ToQColor(m_colours.frame));
    painter.fillRect(ToQRect(ChartRect{rcChart.left + 1, rcChart.top + 1, rcChart.right - 1, rcChart.bottom - 1}),
                     ToQColor(m_colours.background));
    painter.setPen(QPen(ToQColor(m_colours.grid), 1));
    for (const int x : GridlineXs(m_Layout))
        painter.drawLine(x, rcChart.top + 1, x, rcChart.bottom - 2);

    // Live bars are never drawn as marked, and while live the document and its reference are not
    // painted.
    if (m_bLive) {
        for (int k = 0; k < NUM_TABLE_SLOTS; ++k)
            for (const BarDirection direction : {BAR_WRITE, BAR_READ})
                if (m_live[k][direction - 1].bSet)
                    PaintBar(painter, m_live[k][direction - 1].nValue, direction, k, false);
        return;
    }
    if (m_pDoc)
        PaintDocument(painter);
}

void CChart::PaintDocument(QPainter& painter) const
{
    // The slot rule of the table: slot 0 is the first row of the range with a result.
    const CBenchDoc& doc = *m_pDoc;
    const RowRange rows = MeasuredRows(doc);
    // Slot k shows row s + k; the loop ends at the first row outside the measured range or after
    // the last slot.
    const int s = FirstShownRow(doc);
    const EvidenceContext context = EvidenceContextOf(doc);
    for (int k = 0; k < NUM_TABLE_SLOTS && rows.Contains(s + k); ++k) {
        const RateEntry& row = doc.rates[s + k];
        for (const BarDirection direction : {BAR_READ, BAR_WRITE})
            if (HasValue(row, direction))
                PaintBar(painter, ValueOf(row, direction), direction, k, IsRateMarked(row, direction, context));
    }
    // The reference under them, matched by transfer size; its sizes outside
    // the document's rows have no row to be drawn in.
    if (!m_pReference)
        return;
    for (int k = 0; k < NUM_TABLE_SLOTS && rows.Contains(s + k); ++k)
        for (const BarDirection direction : {BAR_READ, BAR_WRITE})
            if (const RateEntry* pRef = ReferenceRow(doc.rates[s + k].iosize, direction))
                PaintReferenceBar(painter, ValueOf(*pRef, direction), direction, k);
}

bool CChart::HasValue(const RateEntry& row, BarDirection direction) const
{
    return m_bLatency ? HasP99(row, direction) : HasRate(row, m_unit, direction);
}

uint64_t CChart::ValueOf(const RateEntry& row, BarDirection direction) const
{
    return m_bLatency ? P99Of(row, direction) : RateOf(row, m_unit, direction);
}

// Requires a reference; returns null when the reference has no measured row of that size or no
// value in the current view.
const RateEntry* CChart::ReferenceRow(uint32_t nSize, BarDirection direction) const
{
    const RateEntry* pRef = MeasuredRowOf(*m_pReference, nSize, m_unit, direction);
    return pRef && HasValue(*pRef, direction) ? pRef : nullptr;
}

// Returns 0 without a document; otherwise the largest p99 in the latency view, or the largest rate
// in the current unit.
uint64_t CChart::DocumentMaximum() const
{
    if (!m_pDoc)
        return 0;
    return m_bLatency ? P99MaximumOf(*m_pDoc) : MaximumOf(*m_pDoc, m_unit);
}
