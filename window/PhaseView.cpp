// The phase view's window: the size list, Export Image, and the timer that
// follows a run's phase under way.
#include "window/PhaseView.h"

#include "document/BenchDoc.h"
#include "document/PhaseLength.h"
#include "platform/base/MessageBox.h"
#include "platform/qt/FileDialogs.h"
#include "platform/qt/ScreenPlacement.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QImageWriter>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

namespace {
// Often enough that the line grows smoothly, and at least once a second.
constexpr int LIVE_REDRAW_MS = 250;
// The document's title follows after " - " once a document is set.
const char CAPTION[] = "Phase View";

// A size counts as having a course if it has any rate or either phase has intervals.
bool HasCourse(const RateEntry& row)
{
    return HasAnyRate(row) || !row.writephase.intervals.empty() || !row.readphase.intervals.empty();
}
}

CPhaseView::CPhaseView(QWidget* pParent) : QWidget(pParent, Qt::Window)
{
    setObjectName(QStringLiteral("PhaseView"));
    auto* pLayout = new QVBoxLayout(this);
    auto* pBar = new QHBoxLayout;
    auto* pLabel = new QLabel(QStringLiteral("Transfer &size:"), this);
    m_pSizes = new QComboBox(this);
    m_pSizes->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    pLabel->setBuddy(m_pSizes);
    m_pExport = new QPushButton(QStringLiteral("&Export Image..."), this);
    pBar->addWidget(pLabel);
    pBar->addWidget(m_pSizes);
    pBar->addStretch(1);
    pBar->addWidget(m_pExport);
    pLayout->addLayout(pBar);
    m_pPlot = new CPhasePlot(this);
    pLayout->addWidget(m_pPlot, 1);

    // FillSizes sets m_bFilling while it rebuilds and reselects, so those changes do not loop back
    // through SelectRow into Refresh. The item data holds the row index, not the list position.
    connect(m_pSizes, &QComboBox::currentIndexChanged, this, [this](int nIndex) {
        if (!m_bFilling && nIndex >= 0)
            SelectRow(m_pSizes->itemData(nIndex).toInt());
    });
    connect(m_pExport, &QPushButton::clicked, this, &CPhaseView::OnExportImage);
    // The timer is only configured here. SetRunning starts it when the window is visible,
    // otherwise showEvent does.
    m_timer.setInterval(LIVE_REDRAW_MS);
    connect(&m_timer, &QTimer::timeout, this, &CPhaseView::OnTick);
    UpdateCaption();
}

CPhaseView::~CPhaseView() = default;

void CPhaseView::SetDocument(const CBenchDoc* pDoc)
{
    m_pDoc = pDoc;
    // -1 lets FillSizes choose a size for the new document.
    m_nRow = -1;
    Refresh();
}

void CPhaseView::SetReference(const CBenchDoc* pReference)
{
    m_pReference = pReference;
    // The chosen row is kept, and the compared phases are looked up again by size.
    Refresh();
}

void CPhaseView::SetUnit(RateUnit unit)
{
    m_unit = unit;
    m_pPlot->SetUnit(unit);
}

// Resetting the serial makes the next tick treat any nonzero live serial as new and jump to its
// size.
void CPhaseView::SetRunning(bool bRunning)
{
    m_bRunning = bRunning;
    m_nLiveSerial = 0;
    if (bRunning && isVisible())
        m_timer.start();
    else
        m_timer.stop();
    Refresh();
}

void CPhaseView::SelectRow(int nRow)
{
    // An out-of-range row becomes -1, which FillSizes then replaces with its default choice.
    if (nRow < -1 || nRow >= NUM_TRANSFER_SIZES)
        nRow = -1;
    m_nRow = nRow;
    Refresh();
}

void CPhaseView::FillSizes()
{
    // The list holds the measured range, every size with a course, and the current row, in
    // ascending order. With no document it stays empty and the box is cleared.
    std::vector<int> rows;
    if (m_pDoc) {
        const RowRange range = MeasuredRows(*m_pDoc);
        for (int k = 0; k < NUM_TRANSFER_SIZES; ++k)
            if (range.Contains(k) || HasCourse(m_pDoc->rates[k]) || k == m_nRow)
                rows.push_back(k);
        // Nothing chosen yet: the first size with a course, else the first listed.
        for (int k = 0; k < NUM_TRANSFER_SIZES && m_nRow < 0; ++k)
            if (HasCourse(m_pDoc->rates[k]))
                m_nRow = k;
        if (m_nRow < 0 && !rows.empty())
            m_nRow = rows.front();
        if (m_nRow >= 0 && std::find(rows.begin(), rows.end(), m_nRow) == rows.end())
            rows.insert(std::upper_bound(rows.begin(), rows.end(), m_nRow), m_nRow);
    }
    m_bFilling = true;
    // Rebuilt only when the sizes change, so an open list is left alone.
    if (rows != m_listedRows) {
        m_listedRows = rows;
        m_pSizes->clear();
        for (int k : rows)
            m_pSizes->addItem(QString::fromLatin1(m_pDoc->rates[k].label), k);
    }
    // findData gives -1 when the row is not listed, which leaves the box with nothing selected.
    m_pSizes->setCurrentIndex(m_pSizes->findData(m_nRow));
    m_bFilling = false;
}

ShownPhase CPhaseView::StoredPhase(int nRow, bool bRead) const
{
    ShownPhase shown;
    shown.bRead = bRead;
    // A missing document or a bad row yields an empty phase with only bRead set.
    if (!m_pDoc || nRow < 0 || nRow >= NUM_TRANSFER_SIZES)
        return shown;
    const RateEntry& row = m_pDoc->rates[nRow];
    const PhaseDetail& detail = bRead ? row.readphase : row.writephase;
    // The axis spans at least the phase's length, also before it has a course.
    shown.nPlannedMs = uint64_t(RunPhaseSeconds(m_pDoc->phaseseconds)) * 1000;
    shown.nIntervalMs = detail.nIntervalMs;
    shown.intervals = detail.intervals;
    shown.latency = detail.latency;
    shown.temperatures = detail.temperatures;
    shown.workerRates = detail.workerRates;
    shown.nTransferSize = row.iosize;
    // The compared phase is found by transfer size, not by row, so two files with different size
    // lists still line up. It stays null when that size is absent.
    if (m_pReference)
        if (const RateEntry* pRef = m_pReference->FindRate(row.iosize))
            shown.pReference = bRead ? &pRef->readphase : &pRef->writephase;
    return shown;
}

void CPhaseView::Refresh()
{
    // This comes first because it may choose the m_nRow read by everything below.
    FillSizes();
    ShownPhase write = StoredPhase(m_nRow, false);
    ShownPhase read = StoredPhase(m_nRow, true);
    // During a run, a phase of the run's sizes that has no course yet is still to come.
    if (m_bRunning && m_pDoc && MeasuredRows(*m_pDoc).Contains(m_nRow))
        for (ShownPhase* pPhase : {&write, &read})
            pPhase->bToCome = pPhase->intervals.empty();
    CLiveCourse::Phase live;
    // Live data replaces the stored course only for a copied, nonzero, under-way phase of the
    // shown size. Its summaries are cleared because they exist only once the phase ends.
    if (m_bRunning && m_pLive && m_pLive->Copy(live) && live.nSerial > 0 && m_pDoc && m_nRow >= 0 &&
        m_pDoc->rates[m_nRow].iosize == live.nTransferSize && live.bUnderWay) {
        ShownPhase& shown = live.bRead ? read : write;
        shown.bUnderWay = true;
        shown.nIntervalMs = live.nIntervalMs;
        shown.intervals = std::move(live.intervals);
        shown.latency = {};
        shown.temperatures.clear();
        shown.workerRates.clear();
        // At least 1, even when the document records 0 workers.
        shown.nLiveWorkers = std::max(m_pDoc->workers, 1u);
        shown.nPlannedMs = uint64_t(RunPhaseSeconds(m_pDoc->phaseseconds)) * 1000;
        // The read phase has not begun while the write phase runs.
        if (!live.bRead) {
            // The read panel is replaced by ReadPhase()'s value. Only the compared phase and the
            // planned length are carried over, and it is marked as to come.
            const PhaseDetail* pReference = read.pReference;
            const uint64_t nPlannedMs = shown.nPlannedMs;
            read = ReadPhase();
            read.pReference = pReference;
            read.nPlannedMs = nPlannedMs;
            read.bToCome = true;
        }
    }
    std::string strTitle;
    if (m_pDoc && m_nRow >= 0) {
        // The write phase's interval is used, else the read's. Nonzero 1000 gives "one point per
        // 1000 ms".
        const uint32_t nIntervalMs = write.nIntervalMs ? write.nIntervalMs : read.nIntervalMs;
        strTitle = std::string(m_pDoc->rates[m_nRow].label);
        if (nIntervalMs)
            strTitle += ": one point per " + std::to_string(nIntervalMs) + " ms";
        if (m_pReference)
            strTitle += "; dashed: the compared file";
    } else
        strTitle = "No results to show";
    m_pPlot->SetPhases(write, read, strTitle);
    UpdateCaption();
}

void CPhaseView::OnTick()
{
    CLiveCourse::Phase live;
    // A run follows its phase under way: a new phase's size is shown.
    if (m_pLive && m_pLive->Copy(live) && live.nSerial != 0 && live.nSerial != m_nLiveSerial) {
        m_nLiveSerial = live.nSerial;
        if (m_pDoc)
            for (int k = 0; k < NUM_TRANSFER_SIZES; ++k)
                if (m_pDoc->rates[k].iosize == live.nTransferSize)
                    m_nRow = k;
    }
    // Also picks up a phase's summary once its result has reached the document.
    Refresh();
}

void CPhaseView::UpdateCaption()
{
    QString caption = QString::fromLatin1(CAPTION);
    if (m_pDoc)
        caption += QStringLiteral(" - ") + QString::fromStdString(m_pDoc->GetTitle());
    setWindowTitle(caption);
}

bool CPhaseView::SaveImage(const std::string& strPath) const
{
    // grab() is non-const, hence the cast. It renders the whole window, including the size bar and
    // button.
    const QImage image = const_cast<CPhaseView*>(this)->grab().toImage();
    QImageWriter writer(QString::fromStdString(strPath));
    // QImageWriter picks the format from the file's suffix. A null grab is reported as a failure
    // without writing.
    return !image.isNull() && writer.write(image);
}

void CPhaseView::OnExportImage()
{
    std::string strName = m_pDoc ? m_pDoc->GetTitle() : std::string();
    // Only an extension after the first character is stripped, so "run.bench" suggests "run
    // phases.png" and ".bench" stays whole.
    if (const size_t nDot = strName.rfind('.'); nDot != std::string::npos && nDot > 0)
        strName.resize(nDot);
    strName += " phases.png";
    const std::string strPath =
        FileDialogs().GetSaveFileName("Export Image", "PNG (*.png);;JPEG (*.jpg *.jpeg)", "png", strName);
    // An empty path means the dialog was cancelled.
    if (strPath.empty())
        return;
    if (!SaveImage(strPath)) {
        const std::string strText = "The picture could not be saved as " + strPath + ".";
        AfxMessageBox(strText.c_str(), MB_OK | MB_ICONERROR);
    }
}

void CPhaseView::PlaceBesideOwner(const QWidget* pOwner)
{
    const QScreen* pScreen = pOwner ? pOwner->screen() : screen();
    if (!pScreen)
        return;
    const QRect area = pScreen->availableGeometry();
    // Before the window manager has decorated this window its margins are
    // the owner's, which it decorates alike.
    QMargins margins;
    QRect owner = area;
    if (pOwner) {
        owner = pOwner->frameGeometry();
        const QRect client = pOwner->geometry();
        // Margins are the owner's frame minus its client area, on each side.
        margins = QMargins(client.left() - owner.left(), client.top() - owner.top(), owner.right() - client.right(),
                           owner.bottom() - client.bottom());
    }
    const QSize room = area.size().shrunkBy(margins);
    // The size hint is shrunk to the screen's free area less those margins, so the framed window
    // fits.
    const QSize size = sizeHint().boundedTo(room);
    const QRect rc = PlaceBeside(size, margins, owner, area);
    resize(size);
    move(rc.topLeft());
    m_bPlaced = true;
}

void CPhaseView::showEvent(QShowEvent* pEvent)
{
    QWidget::showEvent(pEvent);
    // The timer runs only while the window is visible and a run is going. The refresh catches up
    // on changes made while hidden.
    if (m_bRunning)
        m_timer.start();
    Refresh();
}

void CPhaseView::hideEvent(QHideEvent* pEvent)
{
    QWidget::hideEvent(pEvent);
    // Hidden, it costs a run nothing.
    m_timer.stop();
}

void CPhaseView::closeEvent(QCloseEvent* pEvent)
{
    QWidget::closeEvent(pEvent);
    // The close callback, if any, runs after the base handler.
    if (m_pfnClosed)
        m_pfnClosed();
}
