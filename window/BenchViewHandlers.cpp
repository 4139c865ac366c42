// What each control of the form changes in the document and in the other
// controls.
#include "window/BenchView.h"

#include "document/BenchDoc.h"
#include "window/FormTemplate.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

// Both size lists get g_TransferSizes in the same order, so a list index is the table index that
// iosize1 and iosize2 hold; the file size and units lists are read back by index through
// FileSizeAt and RateUnitAt.
void CBenchView::FillFixedLists()
{
    for (int nId : {IDC_IOSIZE1, IDC_IOSIZE2})
        for (const TransferSize& size : g_TransferSizes)
            Combo(nId)->addItem(QString::fromUtf8(size.label));
    for (const char* pszLabel : g_FileSizeLabels)
        Combo(IDC_FILESIZE)->addItem(QString::fromUtf8(pszLabel));
    for (const char* pszName : g_PatternNames)
        Combo(IDC_PATTERN)->addItem(QString::fromUtf8(pszName));
    for (const char* pszUnit : {"MB/s", "MiB/s", "IO/s"})
        Combo(IDC_UNITS)->addItem(QString::fromUtf8(pszUnit));
}

void CBenchView::ConnectControls()
{
    // activated and clicked come from the user only, as the form's own
    // selection changes raise no notification.
    const auto onChoice = [this](int nId, void (CBenchView::*handler)()) {
        // The lambda copies the member pointer, so each combo box calls its own handler after the
        // user picks an entry.
        connect(Combo(nId), &QComboBox::activated, this, [this, handler] { (this->*handler)(); });
    };
    onChoice(IDC_DRIVE, &CBenchView::OnDriveChange);
    onChoice(IDC_IOSIZE1, &CBenchView::OnFirstSizeChange);
    onChoice(IDC_IOSIZE2, &CBenchView::OnLastSizeChange);
    onChoice(IDC_FILESIZE, &CBenchView::OnFileSizeChange);
    onChoice(IDC_QUEUEDEPTH, &CBenchView::OnQueueDepthChange);
    onChoice(IDC_PATTERN, &CBenchView::OnPatternChange);
    onChoice(IDC_UNITS, &CBenchView::OnUnitsChange);
    const auto onClick = [this](int nId, void (CBenchView::*handler)()) {
        auto* pButton = qobject_cast<QAbstractButton*>(GetDlgItem(nId));
        connect(pButton, &QAbstractButton::clicked, this, [this, handler] { (this->*handler)(); });
    };
    onClick(IDC_DIRECTIO, &CBenchView::OnDirectIo);
    onClick(IDC_WRITECACHE, &CBenchView::OnBypassWriteCache);
    onClick(IDC_VERIFY, &CBenchView::OnVerifyData);
    onClick(IDC_CONTINUOUS, &CBenchView::OnRunContinuously);
    onClick(IDC_BROWSE, &CBenchView::OnBrowse);
    connect(qobject_cast<QAbstractButton*>(GetDlgItem(IDC_START)), &QAbstractButton::clicked, this,
            [this] { m_run.OnStart(); });
    auto* pDescription = qobject_cast<QPlainTextEdit*>(GetDlgItem(IDC_DESCRIPTION));
    connect(pDescription, &QPlainTextEdit::textChanged, this, &CBenchView::OnDescriptionChange);
}

namespace {

// Doubles the file size until it holds one transfer of nBytes; a damaged
// file's size of 0 starts from the smallest listed size instead of looping.
void GrowFileSizeTo(uint64_t& nFileSize, uint64_t nBytes)
{
    // Example: a size of 3 for a transfer of 20 becomes 6, then 12, then 24.
    if (nFileSize >= nBytes)
        return;
    if (nFileSize == 0)
        nFileSize = FileSizeAt(0);
    while (nFileSize < nBytes)
        nFileSize *= 2;
}

}

// Keeps the first size no larger than the last by raising the last, then grows the file size until
// one transfer of the new first size fits. The combo boxes are moved to match, which raises no
// activated signal and so runs no further handler.
void CBenchView::OnFirstSizeChange()
{
    if (m_nUpdating > 0)
        return;
    CBenchDoc& doc = *m_pDocument;
    doc.iosize1 = Combo(IDC_IOSIZE1)->currentIndex();
    if (doc.iosize2 < doc.iosize1) {
        doc.iosize2 = doc.iosize1;
        Combo(IDC_IOSIZE2)->setCurrentIndex(doc.iosize2);
    }
    if (doc.filesize < g_TransferSizes[doc.iosize1].bytes) {
        GrowFileSizeTo(doc.filesize, g_TransferSizes[doc.iosize1].bytes);
        Combo(IDC_FILESIZE)->setCurrentIndex(FileSizePosition(doc.filesize));
    }
    // FitScaleToRange sets a full scale for the new range of rows and draws again.
    RedrawChart();
    m_Chart.FitScaleToRange();
}

// Works like OnFirstSizeChange in the other direction: a last size below the first pulls the first
// down to it.
void CBenchView::OnLastSizeChange()
{
    if (m_nUpdating > 0)
        return;
    CBenchDoc& doc = *m_pDocument;
    doc.iosize2 = Combo(IDC_IOSIZE2)->currentIndex();
    if (doc.iosize2 < doc.iosize1) {
        doc.iosize1 = doc.iosize2;
        Combo(IDC_IOSIZE1)->setCurrentIndex(doc.iosize1);
    }
    if (doc.filesize < g_TransferSizes[doc.iosize2].bytes) {
        GrowFileSizeTo(doc.filesize, g_TransferSizes[doc.iosize2].bytes);
        Combo(IDC_FILESIZE)->setCurrentIndex(FileSizePosition(doc.filesize));
    }
    RedrawChart();
    m_Chart.FitScaleToRange();
}

// Each size steps down one entry at a time until its transfer fits the new file size, but stops at
// the first entry even if that one is still larger.
void CBenchView::OnFileSizeChange()
{
    if (m_nUpdating > 0)
        return;
    CBenchDoc& doc = *m_pDocument;
    doc.filesize = FileSizeAt(Combo(IDC_FILESIZE)->currentIndex());
    while (doc.iosize1 > 0 && g_TransferSizes[doc.iosize1].bytes > doc.filesize)
        --doc.iosize1;
    while (doc.iosize2 > 0 && g_TransferSizes[doc.iosize2].bytes > doc.filesize)
        --doc.iosize2;
    Combo(IDC_IOSIZE1)->setCurrentIndex(doc.iosize1);
    Combo(IDC_IOSIZE2)->setCurrentIndex(doc.iosize2);
}

void CBenchView::OnQueueDepthChange()
{
    // Takes the number from the entry's text; text that does not parse gives 0.
    const int nDepth = Combo(IDC_QUEUEDEPTH)->currentText().toInt();
    m_pDocument->queuedepth = m_pDocument->chosenqueuedepth = static_cast<uint16_t>(nDepth);
}

void CBenchView::OnPatternChange()
{
    m_pDocument->pattern = Combo(IDC_PATTERN)->currentIndex();
}

void CBenchView::OnDirectIo()
{
    m_pDocument->directio = Check(IDC_DIRECTIO)->isChecked() ? 1 : 0;
}

void CBenchView::OnBypassWriteCache()
{
    m_pDocument->bypasswritecache = Check(IDC_WRITECACHE)->isChecked() ? 1 : 0;
}

// Turning verification on selects the first queue depth and locks the list; turning it off selects
// the entry whose text matches the document's queue depth, and leaves the selection as it is if
// none matches.
void CBenchView::OnVerifyData()
{
    CBenchDoc& doc = *m_pDocument;
    const bool bVerify = Check(IDC_VERIFY)->isChecked();
    doc.SetVerifyData(bVerify);
    QComboBox* pDepth = Combo(IDC_QUEUEDEPTH);
    if (bVerify) {
        if (pDepth->count() > 0)
            pDepth->setCurrentIndex(0);
    } else {
        for (int i = 0; i < pDepth->count(); ++i)
            if (pDepth->itemText(i).toInt() == doc.queuedepth) {
                pDepth->setCurrentIndex(i);
                break;
            }
    }
    pDepth->setEnabled(!bVerify);
    // The pattern and continuous controls show only while verifying.
    for (int nId : {IDC_PATTERN_LABEL, IDC_PATTERN, IDC_CONTINUOUS})
        ShowControl(nId, bVerify);
    // Called here because whether the minutes show depends on the verify setting as well as on the
    // continuous box.
    OnRunContinuously();
}

void CBenchView::OnRunContinuously()
{
    CBenchDoc& doc = *m_pDocument;
    QCheckBox* pContinuous = Check(IDC_CONTINUOUS);
    // The box's text gains "for:" only while checked, leading into the minutes shown beside it.
    doc.continuousio = pContinuous->isChecked() ? 1 : 0;
    pContinuous->setText(doc.continuousio ? QStringLiteral("R&un Continuously for:")
                                          : QStringLiteral("R&un Continuously"));
    const bool bShowMinutes = doc.continuousio && doc.verifydata;
    ShowControl(IDC_RUNTIME, bShowMinutes);
    ShowControl(IDC_MINUTES_LABEL, bShowMinutes);
}

void CBenchView::OnDescriptionChange()
{
    // Filling the box from the document is no edit of the user's.
    if (m_nUpdating > 0)
        return;
    m_pDocument->SetModifiedFlag(true);
}

void CBenchView::OnUnitsChange()
{
    // The list index maps to a unit through RateUnitAt; the chart gets the unit before it redraws
    // and refits its scale.
    m_unit = RateUnitAt(Combo(IDC_UNITS)->currentIndex());
    m_Chart.SetUnits(m_unit);
    RedrawChart();
    m_Chart.FitScaleToRange();
}
