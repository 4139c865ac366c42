#include "window/BenchView.h"

#include "document/BenchDoc.h"
#include "document/Comparison.h"
#include "document/ContextLines.h"
#include "document/RunSettingsText.h"
#include "document/Evidence.h"
#include "document/RunResults.h"
#include "engine/EngineGlobals.h"
#include "platform/base/MessageBox.h"
#include "platform/qt/FileDialogs.h"
#include "util/CommandLineOptions.h"
#include "window/FormBuilder.h"
#include "window/FormTemplate.h"
#include "report/LatencyView.h"
#include "report/ResultsReport.h"
#include "window/ScaleDlg.h"
#include "window/SettingTips.h"
#include "window/ToolTipText.h"
#include "report/TargetRules.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QTextDocument>

#include <algorithm>

namespace {

// Greyed during a run, in this order.
constexpr int SETTINGS_CONTROLS[] = {
    IDC_BROWSE,     IDC_DRIVE,   IDC_IOSIZE1,    IDC_IOSIZE2,  IDC_FILESIZE, IDC_WRITECACHE, IDC_PATTERN,
    IDC_CONTINUOUS, IDC_RUNTIME, IDC_QUEUEDEPTH, IDC_DIRECTIO, IDC_VERIFY,   IDC_UNITS,      IDC_DESCRIPTION,
    IDC_ACCESS,     IDC_PHASE,   IDC_WORKERS,
};

// Doubles the file size until it holds one transfer of nBytes; a damaged
// file's size of 0 starts from the smallest listed size instead of looping.
void GrowFileSizeTo(uint64_t& nFileSize, uint64_t nBytes)
{
    if (nFileSize >= nBytes)
        return;
    if (nFileSize == 0)
        nFileSize = FileSizeAt(0);
    while (nFileSize < nBytes)
        nFileSize *= 2;
}

std::string EntryTarget(const QComboBox* pList, int i)
{
    return pList->itemData(i).toString().toStdString();
}

}

CBenchView::CBenchView(QWidget* pParent) : CCommandTarget<QWidget>(pParent), m_run(*this, m_Chart)
{
    m_builtFont = font();
    m_formSize = m_builtSize = BuildBenchForm(this, m_controls, m_made);
    m_builtLineSize = m_builtSize + QSize(0, ReferenceLineRoom(font()));
    setFixedSize(m_formSize);
    // Nobody sees an unattended run's list: shares are not asked for their size.
    m_mountSource = [] { return ListMounts(IsUnattended() ? RemoteSizes::NotAsked : RemoteSizes::Asked); };
    FillFixedLists();
    ConnectControls();
    AddHelpAndKeys();
    m_Chart.Attach(
        this, [this](int nId) { return GetDlgItem(nId); },
        [this](int nId, const std::string& strText) { SetDlgItemText(nId, strText); });
    ApplyPaletteColours();
}

CBenchView::~CBenchView() = default;

void CBenchView::SetDocument(CBenchDoc* pDoc)
{
    m_pDocument = pDoc;
    m_Chart.SetDocument(pDoc);
    m_run.SetDocument(pDoc);
}

void CBenchView::SetMainFrame(QObject* pFrame)
{
    m_pMainFrame = pFrame;
}

// ---- Controls by id

QWidget* CBenchView::GetDlgItem(int nId) const
{
    const auto it = m_controls.find(nId);
    return it == m_controls.end() ? nullptr : it->second;
}

QComboBox* CBenchView::Combo(int nId) const
{
    return qobject_cast<QComboBox*>(GetDlgItem(nId));
}
QCheckBox* CBenchView::Check(int nId) const
{
    return qobject_cast<QCheckBox*>(GetDlgItem(nId));
}
QProgressBar* CBenchView::Progress() const
{
    return qobject_cast<QProgressBar*>(GetDlgItem(IDC_PROGRESS));
}

void CBenchView::ShowControl(int nId, bool bShow)
{
    if (QWidget* p = GetDlgItem(nId))
        p->setVisible(bShow);
}

void CBenchView::SetDlgItemText(int nId, const std::string& strText)
{
    const QString text = QString::fromStdString(strText);
    QWidget* p = GetDlgItem(nId);
    if (auto* pLabel = qobject_cast<QLabel*>(p))
        pLabel->setText(text);
    else if (auto* pButton = qobject_cast<QAbstractButton*>(p))
        pButton->setText(text);
    else if (auto* pLine = qobject_cast<QLineEdit*>(p))
        pLine->setText(text);
    else if (auto* pEdit = qobject_cast<QPlainTextEdit*>(p))
        pEdit->setPlainText(text);
}

std::string CBenchView::GetDlgItemText(int nId) const
{
    QWidget* p = GetDlgItem(nId);
    if (auto* pLabel = qobject_cast<QLabel*>(p))
        return pLabel->text().toStdString();
    if (auto* pButton = qobject_cast<QAbstractButton*>(p))
        return pButton->text().toStdString();
    if (auto* pLine = qobject_cast<QLineEdit*>(p))
        return pLine->text().toStdString();
    if (auto* pEdit = qobject_cast<QPlainTextEdit*>(p))
        return pEdit->toPlainText().toStdString();
    if (auto* pCombo = qobject_cast<QComboBox*>(p))
        return pCombo->currentText().toStdString();
    return {};
}

std::string CBenchView::GetDescriptionText() const
{
    return GetDlgItemText(IDC_DESCRIPTION);
}
std::string CBenchView::GetMinutesText() const
{
    return GetDlgItemText(IDC_RUNTIME);
}

void CBenchView::OnCommand(uint32_t nId)
{
    if (nId == IDC_START)
        OnStartPressed();
    else if (nId == ID_VIEW_SCALE_FACTOR)
        OnScaleFactor();
    else if (nId == ID_EDIT_COPY_RESULTS)
        CopyResults();
}

void CBenchView::AddHelpAndKeys()
{
    for (const SettingTip& tip : SettingTips())
        for (int nId : {tip.nId, tip.nLabelId})
            if (QWidget* p = nId != 0 ? GetDlgItem(nId) : nullptr)
                p->setToolTip(ToolTipText(tip.pszText));
    // Escape does what Cancel does: only while the button reads Cancel (the
    // fill and the phases); at any other time it starts or stops nothing.
    auto* pEscape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    pEscape->setContext(Qt::WindowShortcut);
    connect(pEscape, &QShortcut::activated, this, [this] {
        if (m_run.State() == RunState::Preparing || m_run.State() == RunState::Measuring)
            m_run.OnStart();
    });
}

std::string CBenchView::ResultsText() const
{
    if (!m_pDocument)
        return {};
    // The settings last, so the table above stays as an unattended run prints it.
    return FormatResultsReport(*m_pDocument, m_unit, ReportReference{m_pReference.get(), m_strReferenceName}) +
           RunSettingsLine(*m_pDocument) + "\n";
}

bool CBenchView::CopyResults()
{
    if (!m_pDocument || m_run.IsRunning())
        return false;
    QGuiApplication::clipboard()->setText(QString::fromStdString(ResultsText()));
    return true;
}

// ---- The controls' lists and what each control changes

void CBenchView::FillFixedLists()
{
    for (int nId : {IDC_IOSIZE1, IDC_IOSIZE2})
        for (const TransferSize& size : g_TransferSizes)
            Combo(nId)->addItem(QString::fromUtf8(size.label));
    for (const char* pszLabel : g_FileSizeLabels)
        Combo(IDC_FILESIZE)->addItem(QString::fromUtf8(pszLabel));
    for (const char* pszName : g_PatternNames)
        Combo(IDC_PATTERN)->addItem(QString::fromUtf8(pszName));
    for (const char* pszUnit : {"MB/s", "MiB/s", "IO/s", "p99 latency"})
        Combo(IDC_UNITS)->addItem(QString::fromUtf8(pszUnit));
    FillSettingLists();
}

void CBenchView::ConnectControls()
{
    // activated and clicked come from the user only, as the form's own
    // selection changes raise no notification.
    const auto onChoice = [this](int nId, void (CBenchView::*handler)()) {
        connect(Combo(nId), &QComboBox::activated, this, [this, handler] { (this->*handler)(); });
    };
    onChoice(IDC_DRIVE, &CBenchView::OnDriveChange);
    onChoice(IDC_IOSIZE1, &CBenchView::OnFirstSizeChange);
    onChoice(IDC_IOSIZE2, &CBenchView::OnLastSizeChange);
    onChoice(IDC_FILESIZE, &CBenchView::OnFileSizeChange);
    onChoice(IDC_QUEUEDEPTH, &CBenchView::OnQueueDepthChange);
    onChoice(IDC_PATTERN, &CBenchView::OnPatternChange);
    onChoice(IDC_UNITS, &CBenchView::OnUnitsChange);
    onChoice(IDC_ACCESS, &CBenchView::OnAccessChange);
    onChoice(IDC_PHASE, &CBenchView::OnPhaseLengthChange);
    onChoice(IDC_WORKERS, &CBenchView::OnWorkersChange);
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
            [this] { OnStartPressed(); });
    if (auto* pDrives = dynamic_cast<CDriveList*>(GetDlgItem(IDC_DRIVE)))
        pDrives->SetOpeningHandler([this] { RefreshDriveList(); });
    auto* pDescription = qobject_cast<QPlainTextEdit*>(GetDlgItem(IDC_DESCRIPTION));
    connect(pDescription, &QPlainTextEdit::textChanged, this, &CBenchView::OnDescriptionChange);
}

void CBenchView::OnFirstSizeChange()
{
    OnSizeChange(m_pDocument->iosize1, IDC_IOSIZE1, m_pDocument->iosize2, IDC_IOSIZE2, false);
}

void CBenchView::OnLastSizeChange()
{
    OnSizeChange(m_pDocument->iosize2, IDC_IOSIZE2, m_pDocument->iosize1, IDC_IOSIZE1, true);
}

void CBenchView::OnSizeChange(int32_t& nChanged, int nChangedId, int32_t& nOther, int nOtherId, bool bChangedIsLast)
{
    if (m_nUpdating > 0)
        return;
    CBenchDoc& doc = *m_pDocument;
    nChanged = Combo(nChangedId)->currentIndex();
    // The other end follows, so the range never turns around.
    if (bChangedIsLast ? nChanged < nOther : nOther < nChanged) {
        nOther = nChanged;
        Combo(nOtherId)->setCurrentIndex(nOther);
    }
    if (doc.filesize < g_TransferSizes[nChanged].bytes) {
        GrowFileSizeTo(doc.filesize, g_TransferSizes[nChanged].bytes);
        Combo(IDC_FILESIZE)->setCurrentIndex(FileSizePosition(doc.filesize));
    }
    RedrawChart();
    m_Chart.FitScaleToRange();
}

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
    for (int nId : {IDC_PATTERN_LABEL, IDC_PATTERN, IDC_CONTINUOUS})
        ShowControl(nId, bVerify);
    OnRunContinuously();
}

void CBenchView::OnRunContinuously()
{
    CBenchDoc& doc = *m_pDocument;
    QCheckBox* pContinuous = Check(IDC_CONTINUOUS);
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

// ---- The form's size on the screen

bool CBenchView::FitFormInto(const QSize& room)
{
    const auto fits = [&room](const QSize& size) {
        return size.width() <= room.width() && size.height() <= room.height();
    };
    const QSize before = m_formSize;
    const QSize built = BuiltSize();
    if (fits(built)) {
        if (m_dFormScale != 1.0)
            ScaleForm(1.0);
        return m_formSize != before;
    }
    // Texts no lower than this many device pixels stay readable; below it
    // the form keeps its size and the frame its top-left corner on the screen.
    constexpr double MIN_TEXT_PIXELS = 10.0;
    const double dTextPixels = QFontMetricsF(m_builtFont).height() * devicePixelRatioF();
    const double dMinScale = std::min(1.0, MIN_TEXT_PIXELS / std::max(dTextPixels, 1.0));
    // Fonts do not shrink in proportion (check boxes, rounding): from the
    // proportional guess down in small steps until the form fits.
    double scale = std::min(static_cast<double>(room.width()) / built.width(),
                            static_cast<double>(room.height()) / built.height());
    scale = std::clamp(scale, dMinScale, 1.0);
    for (;;) {
        ScaleForm(scale);
        if (fits(m_formSize) || scale <= dMinScale)
            break;
        scale = std::max(dMinScale, scale - 0.02);
    }
    return m_formSize != before;
}

void CBenchView::ScaleForm(double scale)
{
    m_dFormScale = scale;
    // A default font inherits again: the form is as it was built.
    setFont(scale == 1.0 ? QFont() : ScaledFont(m_builtFont, scale));
    m_formSize = PlaceBenchForm(this, m_made, m_bLineRoom);
    setFixedSize(m_formSize);
    m_Chart.OnFormPlaced();
    FitBannerPicture();
    FitReferenceLine();
}

void CBenchView::FitBannerPicture()
{
    auto* pBanner = qobject_cast<QLabel*>(GetDlgItem(IDC_BANNER));
    if (!pBanner)
        return;
    if (m_banner.isNull())
        m_banner = pBanner->pixmap();
    if (m_banner.isNull())
        return;
    const QSize box = pBanner->contentsRect().size();
    if (m_dFormScale == 1.0 || (m_banner.width() <= box.width() && m_banner.height() <= box.height())) {
        pBanner->setPixmap(m_banner);
        return;
    }
    // Drawn at the screen's own pixels, so that a scaled desktop shows it sharp.
    const qreal dpr = devicePixelRatioF();
    QPixmap picture = m_banner.scaled(box * dpr, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    picture.setDevicePixelRatio(dpr);
    pBanner->setPixmap(picture);
}

// ---- Filling the form from the document

void CBenchView::OnInitialUpdate()
{
    Combo(IDC_DRIVE)->clear();
    m_pDocument->drivecount = FillDriveList(m_mountSource ? m_mountSource() : std::vector<MountEntry>{});
    // Nobody chooses in an unattended run's list.
    if (!m_pMountWatch && !IsUnattended())
        m_pMountWatch = std::make_unique<CMountTableWatch>(this, [this] { RefreshDriveList(); });
    m_Chart.Reset();

    if (!SelectDocumentDrive()) {
        std::string strText = MissingTargetText(m_pDocument->drive);
        if (IsUnattended()) {
            m_run.WriteLog(UnattendedMissingTargetText(m_pDocument->drive).c_str());
            if (m_pMainFrame)
                PostCommand(m_pMainFrame, ID_APP_EXIT);
            return;
        }
        strText += " Information will be loaded.";
        AfxMessageBox(strText.c_str(), MB_ICONEXCLAMATION);
    }
    // A result file does not say whether its target compressed what was
    // written, which explains low write shares; the target, where it is
    // still there, does. Asked only where there are shares to explain.
    if (!m_run.IsRunning() && HasDeviceShares(*m_pDocument))
        m_pDocument->m_bTargetCompresses = m_run.TargetCompresses(m_pDocument->TargetPath());
    OnUpdate();
}

void CBenchView::OnUpdate()
{
    CBenchDoc& doc = *m_pDocument;
    ++m_nUpdating;
    Combo(IDC_IOSIZE1)->setCurrentIndex(doc.iosize1);
    Combo(IDC_IOSIZE2)->setCurrentIndex(doc.iosize2);
    Combo(IDC_FILESIZE)->setCurrentIndex(FileSizePosition(doc.filesize));
    // A pattern the list does not have shows as none chosen; the document
    // keeps it until the user chooses one.
    const bool bListed = doc.pattern >= 0 && doc.pattern < Combo(IDC_PATTERN)->count();
    Combo(IDC_PATTERN)->setCurrentIndex(bListed ? static_cast<int>(doc.pattern) : -1);
    SetDlgItemText(IDC_DESCRIPTION, doc.description);
    SetDlgItemText(IDC_RUNTIME, doc.ioruntime);
    Check(IDC_DIRECTIO)->setChecked(doc.directio != 0);
    Check(IDC_WRITECACHE)->setChecked(doc.bypasswritecache != 0);
    Check(IDC_VERIFY)->setChecked(doc.verifydata != 0);
    Check(IDC_CONTINUOUS)->setChecked(doc.continuousio != 0);
    Combo(IDC_UNITS)->setCurrentIndex(m_bLatency ? LATENCY_UNIT_INDEX : m_unit);
    ShowSettings();
    OnVerifyData();

    QComboBox* pDepth = Combo(IDC_QUEUEDEPTH);
    if (pDepth->count() == 0)
        for (uint16_t nDepth : g_QueueDepths)
            pDepth->addItem(QString::number(nDepth));
    for (int i = 0; i < pDepth->count(); ++i)
        if (pDepth->itemText(i).toInt() == doc.queuedepth) {
            pDepth->setCurrentIndex(i);
            break;
        }

    m_Chart.FitScaleToValue(ShownMaximum());
    FillResultsTable();
    RedrawChart();
    --m_nUpdating;

    // An unattended run starts by itself, once: a later refresh must not
    // post the Start that would cancel it.
    if (IsUnattended() && !m_bAutoStarted && !m_run.IsRunning()) {
        m_bAutoStarted = true;
        PostCommand(this, IDC_START);
    }
}

void CBenchView::ApplyTable(const TableTexts& texts)
{
    for (int k = 0; k < NUM_TABLE_SLOTS; ++k) {
        SetDlgItemText(IDC_TABLE_SIZE + k, texts[k].size);
        SetDlgItemText(IDC_TABLE_WRITE + k, texts[k].write);
        SetDlgItemText(IDC_TABLE_READ + k, texts[k].read);
        MarkRate(IDC_TABLE_WRITE + k, texts[k].writeTip, texts[k].bWriteMarked);
        MarkRate(IDC_TABLE_READ + k, texts[k].readTip, texts[k].bReadMarked);
    }
    ShowEvidence();
    ShowContext();
}

void CBenchView::MarkRate(int nId, const std::string& strToolTip, bool bMarked)
{
    QWidget* p = GetDlgItem(nId);
    if (!p)
        return;
    p->setToolTip(ToolTipText(strToolTip));
    // The text stays as it is; only its colour tells it from a sound rate.
    // A palette rather than a style sheet, which the tooltip would inherit;
    // only the text's colour is set, the rest follows the form's palette.
    QPalette colours;
    if (bMarked)
        colours.setColor(QPalette::WindowText, MarkedTextColour());
    p->setPalette(colours);
}

void CBenchView::ShowEvidence()
{
    // During a run the status line and the progress bar have this place.
    std::string strSentence;
    if (m_pDocument && !m_run.IsRunning() && !m_Chart.IsLive()) {
        // A cancelled run's results say so first.
        strSentence = PartialResultsSentence(*m_pDocument);
        if (const std::string strEvidence = EvidenceSentence(*m_pDocument); !strEvidence.empty())
            strSentence += (strSentence.empty() ? "" : " ") + strEvidence;
    }
    SetDlgItemText(IDC_EVIDENCE, strSentence);
    if (QWidget* p = GetDlgItem(IDC_EVIDENCE)) {
        FitNoteText(this, p);
        QPalette colours;
        colours.setColor(QPalette::WindowText, MarkedTextColour());
        p->setPalette(colours);
    }
    ShowControl(IDC_EVIDENCE, !strSentence.empty());
}

void CBenchView::ShowContext()
{
    QWidget* p = GetDlgItem(IDC_DRIVE);
    if (!p)
        return;
    std::string strLines;
    if (m_pDocument)
        for (const std::string& line : ContextLines(m_pDocument->context))
            strLines += (strLines.empty() ? "" : "\n") + line;
    // Escaped: a model name or mount option that looks like markup is shown
    // as it is, never rendered. Long lines break between their parts only.
    p->setToolTip(ToolTipText(strLines, ToolTipBreaks::Phrases));
}

void CBenchView::FillResultsTable()
{
    ApplyTable(BuildFilledTable(*m_pDocument, m_unit, m_pReference.get(), m_bLatency));
}

void CBenchView::ShowTableAsPainted()
{
    ApplyTable(BuildPaintedTable(*m_pDocument, m_unit, m_pReference.get(), m_bLatency && !m_Chart.IsLive()));
}

// ---- Comparison with another run

void CBenchView::SetReference(std::unique_ptr<CBenchDoc> pReference, const std::string& strName)
{
    m_pReference = std::move(pReference);
    m_strReferenceName = m_pReference ? strName : std::string();
    ShowReference();
}

void CBenchView::ClearReference()
{
    if (!m_pReference)
        return;
    // The chart and the run let go of it before it goes.
    std::unique_ptr<CBenchDoc> pGone = std::move(m_pReference);
    m_strReferenceName.clear();
    ShowReference();
}

void CBenchView::ShowReference()
{
    const CBenchDoc* pReference = m_pReference.get();
    m_Chart.SetReference(pReference, pReference ? ReferenceSummary(*pReference, m_strReferenceName) : std::string());
    m_run.SetReference(ReportReference{pReference, m_strReferenceName});
    ShowReferenceLine();
    if (!m_pDocument)
        return;
    // The scale fits both files; the document's own bars keep their rows.
    m_Chart.FitScaleToValue(ShownMaximum());
    RedrawChart();
}

uint64_t CBenchView::ShownMaximum() const
{
    uint64_t nMax = 0;
    if (m_pDocument)
        nMax = m_bLatency ? P99MaximumOf(*m_pDocument) : MaximumOf(*m_pDocument, m_unit);
    return std::max(nMax, m_Chart.ReferenceMaximum());
}

void CBenchView::RedrawChart()
{
    m_Chart.RedrawChart();
    // During a run its results set the texts as they come, while the
    // document's rows are still being filled.
    if (!m_Chart.IsLive() && m_pDocument)
        ShowTableAsPainted();
}

// ---- The Drive list

int CBenchView::FillDriveList(const std::vector<MountEntry>& mounts)
{
    for (const MountEntry& m : mounts)
        AddMountEntry(Combo(IDC_DRIVE), m);
    return static_cast<int>(mounts.size());
}

bool CBenchView::SelectTarget(const std::string& strTarget)
{
    QComboBox* pList = Combo(IDC_DRIVE);
    for (int i = 0; i < m_pDocument->drivecount && i < pList->count(); ++i)
        if (EntryTarget(pList, i) == strTarget) {
            pList->setCurrentIndex(i);
            return true;
        }
    const QString target = QString::fromStdString(strTarget);
    pList->addItem(target, target);
    pList->setCurrentIndex(pList->count() - 1);
    ++m_pDocument->drivecount;
    return false;
}

bool CBenchView::SelectDocumentDrive()
{
    const std::string strDrive = m_pDocument->drive;
    return SelectTarget(strDrive) || IsUncServerShare(strDrive) || TargetExists(m_pDocument->TargetPath());
}

void CBenchView::OnDriveChange()
{
    if (m_nUpdating > 0)
        return;
    QComboBox* pList = Combo(IDC_DRIVE);
    if (pList->currentIndex() >= 0)
        m_pDocument->drive = EntryTarget(pList, pList->currentIndex());
}

void CBenchView::OnBrowse()
{
    const std::string strPath = FileDialogs().GetExistingDirectory("", m_pDocument->drive);
    if (strPath.empty())
        return;   // cancelled
    if (!CanWriteInto(strPath) || !IsTestableFolder(strPath)) {
        const std::string strText =
            strPath + " is not accessible." + " You may not have permission to use this resource.";
        AfxMessageBox(strText.c_str(), MB_ICONEXCLAMATION);
        return;
    }
    m_pDocument->drive = strPath;
    SelectTarget(strPath);
}

// ---- The chart's scale

void CBenchView::OnScaleFactor()
{
    // The steps are rates; the latency axis always fits its slowest p99.
    if (m_bLatency) {
        AfxMessageBox("The p99 latency view scales itself to the slowest p99 shown. Choose MB/s, MiB/s or IO/s in "
                      "Units to set the scale factor.",
                      MB_ICONINFORMATION);
        return;
    }
    // No parent: the dialog belongs to the application's main window.
    CScaleDlg dlg(m_unit, m_Chart.ScaleChoice() + 1, nullptr);
    const uint64_t M = ShownMaximum();
    if (dlg.exec() != QDialog::Accepted)
        return;
    if (m_pDocument)
        m_pDocument->SetModifiedFlag(true);
    if (dlg.Choice() <= 0) {
        m_Chart.SetScaleChoice(-1);
        m_Chart.FitScaleToValue(M);
        return;
    }
    const int nRow = std::min(dlg.Choice(), NUM_SCALE_STEPS) - 1;
    const uint64_t S = FullScaleStep(m_unit, nRow);
    if (M > S) {
        AfxMessageBox("You have selected too small a scale for the displayed data.", MB_OK);
        return;
    }
    m_Chart.SetScaleChoice(nRow);
    m_Chart.SetFullScale(S);
}

// ---- What a run shows on the form

void CBenchView::EnableSettings(bool bEnable)
{
    if (m_pfnEnableMenus)
        m_pfnEnableMenus(bEnable);
    for (int nId : SETTINGS_CONTROLS)
        if (QWidget* p = GetDlgItem(nId))
            // Verification runs at queue depth 1: the box stays greyed.
            p->setEnabled(bEnable && (nId != IDC_QUEUEDEPTH || m_pDocument->verifydata == 0));
}

void CBenchView::SetStartButton(const char* pszText, bool bEnabled)
{
    if (pszText)
        SetDlgItemText(IDC_START, pszText);
    GetDlgItem(IDC_START)->setEnabled(bEnabled);
}

void CBenchView::ShowStatus(const char* pszText)
{
    if (pszText) {
        SetDlgItemText(IDC_STATUS, pszText);
        ShowControl(IDC_EVIDENCE, false);
    }
    ShowControl(IDC_STATUS, pszText != nullptr);
    ShowControl(IDC_PROGRESS, pszText != nullptr);
}

void CBenchView::SetProgressRange(int nMax)
{
    Progress()->setRange(0, nMax);
}

void CBenchView::SetProgress(int nPosition)
{
    Progress()->setValue(nPosition);
}

void CBenchView::StepProgress()
{
    // As a progress control steps: past the maximum it starts over.
    QProgressBar* p = Progress();
    const int nMin = p->minimum();
    const int nMax = p->maximum();
    int nPos = std::max(p->value(), nMin) + 1;
    if (nPos > nMax)
        nPos = nMax > nMin ? nMin + (nPos - nMin) % (nMax - nMin) : nMin;
    p->setValue(nPos);
}

void CBenchView::ShowProgressText(const std::string& strText)
{
    // In the bar itself: the status line beside it keeps its text.
    QProgressBar* p = Progress();
    const QString text = QString::fromStdString(strText);
    // A long text (a continuous run's later passes, a large font) is set a
    // little smaller rather than cut: the time left is at its end.
    QFont font = this->font();
    const qreal fullSize = font.pointSizeF();
    const int nRoom = p->width() - 8;
    while (fullSize > 0 && font.pointSizeF() > fullSize * 0.75 && QFontMetrics(font).horizontalAdvance(text) > nRoom)
        font.setPointSizeF(font.pointSizeF() * 0.95);
    p->setFont(font);
    p->setFormat(text);
    p->setTextVisible(!strText.empty());
}

void CBenchView::SetItemText(int nId, const std::string& strText)
{
    SetDlgItemText(nId, strText);
    if ((nId >= IDC_TABLE_WRITE && nId < IDC_TABLE_WRITE + NUM_TABLE_SLOTS) ||
        (nId >= IDC_TABLE_READ && nId < IDC_TABLE_READ + NUM_TABLE_SLOTS))
        MarkRate(nId, "", false);
}

void CBenchView::SelectFirstSize(int nRow)
{
    Combo(IDC_IOSIZE1)->setCurrentIndex(nRow);
}
