// The form's colours under the palette in use, and the line under the chart
// that says what a compared file is.
#include "document/BenchDoc.h"
#include "document/Comparison.h"
#include "window/BenchView.h"
#include "window/ControlIds.h"
#include "window/FormBuilder.h"
#include "window/QtDrawing.h"

#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QPalette>
#include <QTextDocument>

QColor CBenchView::MarkedTextColour() const
{
    return ToQColor(m_Chart.Colours().markedText);
}

void CBenchView::ApplyPaletteColours()
{
    const QPalette pal = palette();
    const ChartColours colours =
        ChartColoursFor(PaletteColours{ToRgb(pal.color(QPalette::Window)), ToRgb(pal.color(QPalette::WindowText)),
                                       ToRgb(pal.color(QPalette::Base))});
    m_Chart.SetColours(colours);
    // A plain frame is drawn in the text's colour, which a dark palette makes
    // white around the dark banner; a light palette keeps it as it was.
    if (QWidget* pBanner = GetDlgItem(IDC_BANNER)) {
        QPalette bannerPalette;
        if (colours.bDark)
            bannerPalette.setColor(QPalette::WindowText,
                                   QColor(colours.bannerFrame.r, colours.bannerFrame.g, colours.bannerFrame.b));
        pBanner->setPalette(bannerPalette);
    }
    // The marked rates and their sentence take the new orange; a run shows
    // neither, and its own texts leave the table as the run has it.
    if (m_pDocument && !m_Chart.IsLive() && !m_run.IsRunning())
        ShowTableAsPainted();
}

void CBenchView::changeEvent(QEvent* pEvent)
{
    CCommandTarget<QWidget>::changeEvent(pEvent);
    if (pEvent->type() == QEvent::PaletteChange)
        ApplyPaletteColours();
}

void CBenchView::ShowReferenceLine()
{
    const bool bShow = m_pReference != nullptr;
    const bool bResized = bShow != m_bLineRoom;
    if (bResized) {
        m_bLineRoom = bShow;
        m_formSize = PlaceReferenceLineRoom(this, m_controls, m_formSize, bShow);
        setFixedSize(m_formSize);
    }
    FitReferenceLine();
    ShowControl(IDC_REFERENCE_LINE, bShow);
    if (bResized && m_pfnFormResized)
        m_pfnFormResized();
}

void CBenchView::FitReferenceLine()
{
    auto* pLine = qobject_cast<QLabel*>(GetDlgItem(IDC_REFERENCE_LINE));
    if (!pLine)
        return;
    if (!m_pReference) {
        pLine->clear();
        pLine->setToolTip(QString());
        return;
    }
    // The settings always show whole; a long name gives way in its middle.
    const QString settings = QStringLiteral(" (%1)").arg(QString::fromStdString(RunSettingsText(*m_pReference)));
    const QString prefix = QStringLiteral("Reference: ");
    const QFontMetrics metrics(pLine->font());
    const int nRoom = pLine->width() - metrics.horizontalAdvance(prefix + settings);
    const QString name =
        metrics.elidedText(QString::fromStdString(m_strReferenceName), Qt::ElideMiddle, std::max(nRoom, 0));
    pLine->setText(prefix + name + settings);
    pLine->setToolTip(
        Qt::convertFromPlainText(QString::fromStdString(ReferenceSummary(*m_pReference, m_strReferenceName)),
                                 Qt::WhiteSpaceNormal));
}
