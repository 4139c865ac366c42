// The settings the form shows beside the size range and the file size: the
// order a phase walks its test file in, and how long each size is measured;
// under the queue depth, how many workers measure at once; and the Units
// list's choice between the rate units and the latency view.
#include "document/AccessOrder.h"
#include "document/BenchDoc.h"
#include "document/PhaseLength.h"
#include "document/WorkerCount.h"
#include "window/BenchView.h"
#include "window/ControlIds.h"

#include <QComboBox>

#include <algorithm>
#include <iterator>

namespace {

struct PhaseChoice
{
    uint32_t nSeconds;
    const char* pszText;
};

// Long enough, at the longer ones, for a drive's write cache to run out
// while the course of the phase is recorded.
constexpr PhaseChoice PHASE_CHOICES[] = {
    {DEFAULT_PHASE_SECONDS, "4 s"}, {10, "10 s"}, {30, "30 s"}, {60, "1 min"}, {300, "5 min"},
};
constexpr int PHASE_CHOICE_COUNT = static_cast<int>(std::size(PHASE_CHOICES));

// Powers of two, as queue depths are; a file's other count shows on its own.
constexpr uint32_t WORKER_CHOICES[] = {1, 2, 4, 8, 16, 32, MAX_WORKERS};
constexpr int WORKER_CHOICE_COUNT = static_cast<int>(std::size(WORKER_CHOICES));

// Selects the entry holding nValue, after the first nListed entries adding
// one of its own (shown as text) when none does; an earlier file's own entry
// goes first.
void SelectOrAppend(QComboBox* pList, int nListed, uint32_t nValue, const QString& text)
{
    while (pList->count() > nListed)
        pList->removeItem(pList->count() - 1);
    int nAt = pList->findData(nValue);
    if (nAt < 0) {
        pList->addItem(text, nValue);
        nAt = pList->count() - 1;
    }
    pList->setCurrentIndex(nAt);
}

QString PhaseLengthText(uint32_t nSeconds)
{
    if (nSeconds >= 60 && nSeconds % 60 == 0)
        return QString::number(nSeconds / 60) + QStringLiteral(" min");
    return QString::number(nSeconds) + QStringLiteral(" s");
}

}

void CBenchView::FillSettingLists()
{
    QComboBox* pAccess = Combo(IDC_ACCESS);
    pAccess->addItem(QStringLiteral("Sequential"), static_cast<int>(AccessOrder::Sequential));
    pAccess->addItem(QStringLiteral("Random"), static_cast<int>(AccessOrder::Random));
    for (const PhaseChoice& choice : PHASE_CHOICES)
        Combo(IDC_PHASE)->addItem(QString::fromUtf8(choice.pszText), choice.nSeconds);
    for (uint32_t nWorkers : WORKER_CHOICES)
        Combo(IDC_WORKERS)->addItem(QString::number(nWorkers), nWorkers);
}

void CBenchView::ShowSettings()
{
    const CBenchDoc& doc = *m_pDocument;
    QComboBox* pAccess = Combo(IDC_ACCESS);
    pAccess->setCurrentIndex(pAccess->findData(static_cast<int>(doc.access)));

    // A file's length the list does not offer is shown as what a run takes
    // for it, in an entry of its own after the listed ones; the document
    // keeps its value until the user chooses another.
    const uint32_t nRun = std::clamp(doc.phaseseconds, DEFAULT_PHASE_SECONDS, MAX_PHASE_SECONDS);
    SelectOrAppend(Combo(IDC_PHASE), PHASE_CHOICE_COUNT, nRun, PhaseLengthText(nRun));
    // The same for a count of workers between the listed ones (3, say).
    const uint32_t nWorkers = std::clamp(doc.workers, DEFAULT_WORKERS, MAX_WORKERS);
    SelectOrAppend(Combo(IDC_WORKERS), WORKER_CHOICE_COUNT, nWorkers, QString::number(nWorkers));
}

void CBenchView::OnAccessChange()
{
    if (m_nUpdating > 0)
        return;
    // The seed stays the document's, so a random run repeats its order.
    const auto order = static_cast<AccessOrder>(Combo(IDC_ACCESS)->currentData().toInt());
    if (order == m_pDocument->access)
        return;
    m_pDocument->access = order;
    m_pDocument->SetModifiedFlag(true);
}

void CBenchView::OnPhaseLengthChange()
{
    if (m_nUpdating > 0)
        return;
    const uint32_t nSeconds = Combo(IDC_PHASE)->currentData().toUInt();
    // Choosing the entry a file's length is shown as keeps that length.
    if (nSeconds == std::clamp(m_pDocument->phaseseconds, DEFAULT_PHASE_SECONDS, MAX_PHASE_SECONDS))
        return;
    m_pDocument->phaseseconds = nSeconds;
    m_pDocument->SetModifiedFlag(true);
}

void CBenchView::OnWorkersChange()
{
    if (m_nUpdating > 0)
        return;
    const uint32_t nWorkers = Combo(IDC_WORKERS)->currentData().toUInt();
    if (nWorkers == m_pDocument->workers)
        return;
    m_pDocument->workers = nWorkers;
    m_pDocument->SetModifiedFlag(true);
}

void CBenchView::OnUnitsChange()
{
    // The fourth entry keeps the rate unit for what is not the table or the bars.
    const int nChosen = Combo(IDC_UNITS)->currentIndex();
    m_bLatency = nChosen == LATENCY_UNIT_INDEX;
    if (!m_bLatency)
        m_unit = RateUnitAt(nChosen);
    m_Chart.SetUnits(m_unit);
    m_Chart.SetLatencyView(m_bLatency);
    RedrawChart();
    m_Chart.FitScaleToRange();
}

void CBenchView::LeaveLatencyView()
{
    if (!m_bLatency)
        return;
    Combo(IDC_UNITS)->setCurrentIndex(m_unit);
    OnUnitsChange();
}
