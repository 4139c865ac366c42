#include "window/Chart.h"

#include "document/BenchDoc.h"
#include "document/Comparison.h"
#include "document/Evidence.h"
#include "document/PhaseEvidence.h"
#include "window/ControlIds.h"
#include "report/RateFormat.h"
#include "window/ResultsTable.h"

#include <QPainter>
#include <QTextDocument>
#include <QWidget>

#include <algorithm>

namespace {

const QColor COLOR_BACKGROUND(255, 255, 255);
const QColor COLOR_WRITE(230, 25, 25);
const QColor COLOR_READ(128, 128, 128);
const QColor COLOR_GRID(225, 225, 225);
// A reference's bars: outlined, not filled, darker than the current bars so
// that an outline over a current bar still shows.
const QColor COLOR_REFERENCE_WRITE(110, 0, 0);
const QColor COLOR_REFERENCE_READ(0, 0, 0);

// A marked bar's ground: its colour two thirds of the way to white.
QColor MarkedFill(const QColor& color)
{
    return QColor(255 - (255 - color.red()) / 3, 255 - (255 - color.green()) / 3, 255 - (255 - color.blue()) / 3);
}

QRect ToQRect(const ChartRect& rc)
{
    return QRect(rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top);
}

// The chart's drawing surface: covers the chart area and paints it whole on
// every paint event, so a chart uncovered by another window comes back.
class CChartWidget final : public QWidget
{
public:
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

QWidget* MakeKey(QWidget* pForm, const QColor& color)
{
    auto* p = new QWidget(pForm);
    QPalette pal = p->palette();
    pal.setColor(QPalette::Window, color);
    p->setPalette(pal);
    p->setAutoFillBackground(true);
    return p;
}

}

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
    m_pWriteKey = MakeKey(pForm, COLOR_WRITE);
    m_pReadKey = MakeKey(pForm, COLOR_READ);
    Reset();
}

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
}

void CChart::Reset()
{
    m_nFullScale = 100000000;
    m_nScaleChoice = -1;
    m_bLive = false;
    m_live = {};
    m_Layout = GetChartLayout();
    PlaceLegendBoxes();
}

void CChart::OnFormPlaced()
{
    if (QWidget* pArea = m_lookup ? m_lookup(IDC_CHART) : nullptr; pArea && m_pWidget)
        m_pWidget->setGeometry(pArea->rect());
    m_Layout = GetChartLayout();
    PlaceLegendBoxes();
    if (m_pWidget)
        m_pWidget->update();
}

void CChart::SetFullScale(uint64_t nFullScale)
{
    m_nFullScale = nFullScale;
    RedrawChart();
    if (!m_setText)
        return;
    const auto labels = AxisLabels(m_unit, nFullScale);
    for (int i = 0; i < 10; ++i)
        m_setText(IDC_AXIS_FIRST + 1 + i, labels[i]);
    m_setText(IDC_AXIS_CAPTION, AxisCaption(m_unit, nFullScale));
}

void CChart::FitScaleToValue(uint64_t nValue)
{
    FitScaleToValue(nValue, m_pDoc ? MaximumOf(*m_pDoc, m_unit) : 0);
}

void CChart::FitScaleToValue(uint64_t nValue, uint64_t nDocMax)
{
    uint64_t nFullScale = 0;
    if (!FitScaleDecision(m_unit, nValue, nDocMax, nFullScale))
        return;
    m_nScaleChoice = -1;
    SetFullScale(nFullScale);
}

void CChart::SetReference(const CBenchDoc* pReference, const std::string& strSummary)
{
    m_pReference = pReference;
    // As rich text with every character escaped: the summary holds the
    // reference's description and texts from its system.
    if (m_pWidget)
        m_pWidget->setToolTip(pReference
                                  ? Qt::convertFromPlainText(QString::fromStdString(strSummary), Qt::WhiteSpaceNormal)
                                  : QString());
}

uint64_t CChart::ReferenceMaximum() const
{
    if (!m_pDoc || !m_pReference)
        return 0;
    uint64_t nMax = 0;
    const RowRange rows = MeasuredRows(*m_pDoc);
    for (int r = rows.first; r <= rows.last; ++r)
        for (const BarDirection direction : {BAR_WRITE, BAR_READ})
            if (const RateEntry* pRef = MeasuredRowOf(*m_pReference, m_pDoc->rates[r].iosize, m_unit, direction))
                nMax = std::max(nMax, RateOf(*pRef, m_unit, direction));
    return nMax;
}

void CChart::FitScaleToRange()
{
    uint64_t nMax = ReferenceMaximum();
    if (m_pDoc) {
        const RowRange rows = MeasuredRows(*m_pDoc);
        for (int r = rows.first; r <= rows.last; ++r) {
            const RateEntry& row = m_pDoc->rates[r];
            nMax = std::max({nMax, RateOf(row, m_unit, BAR_WRITE), RateOf(row, m_unit, BAR_READ)});
        }
    }
    SetFullScale(FullScaleAtLeast(m_unit, nMax));
}

void CChart::RedrawChart()
{
    m_Layout = GetChartLayout();
    if (m_pWidget)
        m_pWidget->repaint();
}

void CChart::OnRedrawChartMessage()
{
    m_bLive = true;
    m_live = {};
    RedrawChart();
}

void CChart::OnDrawBarMessage(uint64_t nValue, BarDirection direction, int nSlot)
{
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
    const ChartRect rc = BarRect(m_Layout, nValue, m_nFullScale, direction, rcLabel.top, rcLabel.bottom);
    if (rc.IsEmpty())
        return;
    const QColor color = direction == BAR_WRITE ? COLOR_WRITE : COLOR_READ;
    if (!bMarked) {
        painter.fillRect(ToQRect(rc), color);
        return;
    }
    // A rate the device counters put in doubt keeps its length, drawn pale
    // and hatched in its colour so that it still reads as write or read.
    painter.fillRect(ToQRect(rc), MarkedFill(color));
    painter.fillRect(ToQRect(rc), QBrush(color, Qt::BDiagPattern));
}

void CChart::PaintReferenceBar(QPainter& painter, uint64_t nValue, BarDirection direction, int nSlot) const
{
    const ChartRect rcLabel = ItemRect(IDC_TABLE_SIZE + nSlot);
    const ChartRect rc = BarRect(m_Layout, nValue, m_nFullScale, direction, rcLabel.top, rcLabel.bottom);
    if (rc.IsEmpty())
        return;
    // The outline covers the bar's own pixels, its last column and row included.
    painter.setPen(QPen(direction == BAR_WRITE ? COLOR_REFERENCE_WRITE : COLOR_REFERENCE_READ, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(rc.left, rc.top, rc.right - rc.left - 1, rc.bottom - rc.top - 1);
}

void CChart::Paint(QPainter& painter) const
{
    // The black 1-pixel frame, white inside it, and the gridlines.
    const ChartRect rcChart = ChartFrameRect(m_Layout);
    painter.fillRect(ToQRect(rcChart), Qt::black);
    painter.fillRect(ToQRect(ChartRect{rcChart.left + 1, rcChart.top + 1, rcChart.right - 1, rcChart.bottom - 1}),
                     COLOR_BACKGROUND);
    painter.setPen(QPen(COLOR_GRID, 1));
    for (const int x : GridlineXs(m_Layout))
        painter.drawLine(x, rcChart.top + 1, x, rcChart.bottom - 2);

    if (m_bLive) {
        for (int k = 0; k < NUM_TABLE_SLOTS; ++k)
            for (const BarDirection direction : {BAR_WRITE, BAR_READ})
                if (m_live[k][direction - 1].bSet)
                    PaintBar(painter, m_live[k][direction - 1].nValue, direction, k, false);
        return;
    }
    if (!m_pDoc)
        return;
    // The slot rule of the table: slot 0 is the first row of the range with a result.
    const CBenchDoc& doc = *m_pDoc;
    const RowRange rows = MeasuredRows(doc);
    const int s = FirstShownRow(doc);
    const EvidenceContext context = EvidenceContextOf(doc);
    for (int k = 0; k < NUM_TABLE_SLOTS && rows.Contains(s + k); ++k) {
        const RateEntry& row = doc.rates[s + k];
        for (const BarDirection direction : {BAR_READ, BAR_WRITE})
            if (HasRate(row, m_unit, direction))
                PaintBar(painter, RateOf(row, m_unit, direction), direction, k, IsRateMarked(row, direction, context));
    }
    // The reference over them, matched by transfer size; its sizes outside
    // the document's rows have no row to be drawn in.
    if (!m_pReference)
        return;
    for (int k = 0; k < NUM_TABLE_SLOTS && rows.Contains(s + k); ++k)
        for (const BarDirection direction : {BAR_READ, BAR_WRITE})
            if (const RateEntry* pRef = MeasuredRowOf(*m_pReference, doc.rates[s + k].iosize, m_unit, direction))
                PaintReferenceBar(painter, RateOf(*pRef, m_unit, direction), direction, k);
}
