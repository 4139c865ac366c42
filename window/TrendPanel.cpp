/*
 * Shows a drive's rate history for one transfer size and direction. ShowRun reads the chosen run's
 * measured rates to fill the size box. Reload then asks the library for the drive's points at the
 * chosen size and direction, hands them to the plot and writes a legend beneath. Both boxes call
 * Reload on change, while m_bFilling stops the size box's handler while Clear or FillSizes refill
 * it.
 */
#include "window/TrendPanel.h"

#include "history/HistoryLibrary.h"
#include "report/HistoryText.h"
#include "window/TrendPlot.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

CTrendPanel::CTrendPanel(QWidget* pParent)
    : QWidget(pParent), m_pTitle(new QLabel(this)), m_pSize(new QComboBox(this)), m_pDirection(new QComboBox(this)),
      m_pPlot(new CTrendPlot(this)), m_pNote(new QLabel(this))
{
    // Reload reads this item data back as a BarDirection.
    m_pDirection->addItem(QStringLiteral("Write"), BAR_WRITE);
    m_pDirection->addItem(QStringLiteral("Read"), BAR_READ);
    auto* pChoices = new QHBoxLayout;
    pChoices->addWidget(m_pTitle, 1);
    auto* pSizeLabel = new QLabel(QStringLiteral("Trans&fer size:"), this);
    pSizeLabel->setBuddy(m_pSize);
    pChoices->addWidget(pSizeLabel);
    pChoices->addWidget(m_pSize);
    pChoices->addWidget(m_pDirection);
    auto* pLayout = new QVBoxLayout(this);
    pLayout->setContentsMargins(0, 0, 0, 0);
    pLayout->addLayout(pChoices);
    pLayout->addWidget(m_pPlot, 1);
    pLayout->addWidget(m_pNote);
    m_pNote->setWordWrap(true);
    connect(m_pSize, &QComboBox::currentIndexChanged, this, [this] {
        if (m_bFilling)
            return;
        m_nChosenSize = m_pSize->currentData().toUInt();
        Reload();
    });
    connect(m_pDirection, &QComboBox::currentIndexChanged, this, [this] { Reload(); });
    Clear();
}

void CTrendPanel::Clear()
{
    m_pLibrary = nullptr;
    m_run = {};
    // clear() signals a change with no item left, and without the flag the handler would store 0
    // as the chosen size.
    m_bFilling = true;
    m_pSize->clear();
    m_bFilling = false;
    m_pSize->setEnabled(false);
    m_pDirection->setEnabled(false);
    m_pTitle->setText(QStringLiteral("Trend: choose a run in the list."));
    m_pPlot->SetTrend({}, 0, 0);
    m_pNote->clear();
}

void CTrendPanel::ShowRun(CHistoryLibrary* pLibrary, const HistoryRun& run)
{
    m_pLibrary = pLibrary;
    m_run = run;
    // A run without a device label is titled by its target path.
    const std::string strDrive = run.deviceLabel.empty() ? run.target : run.deviceLabel;
    m_pTitle->setText(QStringLiteral("Trend of ") + QString::fromStdString(strDrive));
    std::vector<HistoryRate> rates;
    // With no library, LastError is not called and the note ends after the colon.
    if (!pLibrary || !pLibrary->Rates(run.nId, rates)) {
        FillSizes({});
        m_pPlot->SetTrend({}, 0, run.nId);
        m_pNote->setText(QStringLiteral("The run's rates cannot be read: ") +
                         QString::fromStdString(pLibrary ? pLibrary->LastError() : std::string()));
        return;
    }
    FillSizes(rates);
    Reload();
}

void CTrendPanel::FillSizes(const std::vector<HistoryRate>& rates)
{
    std::vector<uint32_t> sizes;
    for (const HistoryRate& rate : rates)
        if (std::find(sizes.begin(), sizes.end(), rate.nSize) == sizes.end())
            sizes.push_back(rate.nSize);
    std::sort(sizes.begin(), sizes.end());
    m_bFilling = true;
    m_pSize->clear();
    for (uint32_t nSize : sizes)
        m_pSize->addItem(QString::fromStdString(TransferSizeText(nSize)), nSize);
    // The size chosen before where this run has it, else its largest: the
    // one whose rate says most about the drive's streaming speed.
    const int nKept = m_pSize->findData(m_nChosenSize);
    // For example, if 65536 was chosen and the sizes are 4096, 65536 and 1048576, index 1 is
    // selected; if 0 was chosen, index 2 is selected. With no sizes, count() - 1 is -1, so nothing
    // is selected and Reload sees that.
    m_pSize->setCurrentIndex(nKept >= 0 ? nKept : m_pSize->count() - 1);
    // Cleared only after setCurrentIndex, so a fallback picked for a run that lacks the user's
    // size does not replace that size.
    m_bFilling = false;
    m_pSize->setEnabled(!sizes.empty());
    m_pDirection->setEnabled(!sizes.empty());
}

void CTrendPanel::Reload()
{
    // Without a library the note stays empty, and with one but no sizes the run measured nothing.
    if (!m_pLibrary || m_pSize->currentIndex() < 0) {
        m_pPlot->SetTrend({}, 0, m_run.nId);
        m_pNote->setText(m_pLibrary ? QStringLiteral("This run measured no rate to follow.") : QString());
        return;
    }
    const uint32_t nSize = m_pSize->currentData().toUInt();
    const auto direction = static_cast<BarDirection>(m_pDirection->currentData().toInt());
    std::vector<TrendPoint> points;
    if (!m_pLibrary->Trend(m_run.deviceKey, nSize, direction, points)) {
        m_pPlot->SetTrend({}, nSize, m_run.nId);
        m_pNote->setText(QStringLiteral("The trend cannot be read: ") + QString::fromStdString(m_pLibrary->LastError()));
        return;
    }
    // The marks are ORed before the points are moved to the plot, so the legend can name each kind
    // of doubt shown.
    uint32_t nMarks = 0;
    for (const TrendPoint& point : points)
        nMarks |= point.nMarks;
    m_pPlot->SetTrend(std::move(points), nSize, m_run.nId);
    QString note = QStringLiteral("\u25CF a run   \u25EF the run chosen in the list");
    if (nMarks != 0)
        note += QStringLiteral("   \u25B2 a run whose rate is in doubt: ") + QString::fromStdString(HistoryMarksText(nMarks));
    m_pNote->setText(note);
}

void CTrendPanel::SetUnit(RateUnit unit)
{
    m_pPlot->SetUnit(unit);
}

QString CTrendPanel::NoteText() const
{
    return m_pNote->text();
}

QString CTrendPanel::TitleText() const
{
    return m_pTitle->text();
}
