// Choosing a size in the results table or the chart: a slot's labels and
// bars share its band of the form, so a point's height finds the row.
#include "document/BenchDoc.h"
#include "window/BenchView.h"
#include "window/ControlIds.h"
#include "window/ResultsTable.h"

#include <QMouseEvent>

int CBenchView::RowAt(const QPoint& point) const
{
    if (!m_pDocument)
        return -1;
    for (int k = 0; k < NUM_TABLE_SLOTS; ++k) {
        const QWidget* pLabel = GetDlgItem(IDC_TABLE_SIZE + k);
        if (!pLabel || !pLabel->isVisible() || point.x() < pLabel->x())
            continue;
        if (point.y() < pLabel->y() || point.y() >= pLabel->y() + pLabel->height())
            continue;
        // The slot shows a row by its label; an empty slot chooses nothing.
        const std::string strLabel = GetDlgItemText(IDC_TABLE_SIZE + k);
        for (int nRow = 0; nRow < NUM_TRANSFER_SIZES; ++nRow)
            if (!strLabel.empty() && m_pDocument->rates[nRow].label && strLabel == m_pDocument->rates[nRow].label)
                return nRow;
        return -1;
    }
    return -1;
}

void CBenchView::mousePressEvent(QMouseEvent* pEvent)
{
    CCommandTarget<QWidget>::mousePressEvent(pEvent);
    if (pEvent->button() != Qt::LeftButton || !m_pfnRowChosen)
        return;
    if (const int nRow = RowAt(pEvent->position().toPoint()); nRow >= 0)
        m_pfnRowChosen(nRow);
}
