/*
 * Each event of a run goes through Present, which picks a handler by the event's type with
 * std::visit. The handlers write measured rates into the document and drive the IRunShell:
 * progress, table, chart, boxes, log lines and the run's end. Begin must come first, since its
 * document pointer, unit, unattended flag and minutes are the state every handler reads.
 * OnSweepStarted clears the table and maxima, each OnPhaseMeasured fills one row and bar, and
 * OnRunEnded decides whether the results are kept.
 */
#include "report/RunPresenter.h"

#include "document/BenchDoc.h"
#include "document/Evidence.h"

#include <algorithm>
#include <type_traits>

void CRunPresenter::Begin(CBenchDoc& doc, RateUnit unit, bool bUnattended, std::string strMinutes)
{
    m_pDoc = &doc;
    m_unit = unit;
    m_bUnattended = bUnattended;
    m_strMinutes = std::move(strMinutes);
}

void CRunPresenter::Present(const RunEvent& event)
{
    // Until Begin has set a document, every event is dropped without touching the shell.
    if (!m_pDoc)
        return;
    std::visit(
        [this](const auto& e) {
            using T = std::decay_t<decltype(e)>;
            if constexpr (std::is_same_v<T, FillProgress> || std::is_same_v<T, PhaseUnmeasured>) {
                // A buffer of the fill, or a phase with no time to measure:
                // nothing is stored, the progress still moves on.
                m_shell.StepProgress();
            } else if constexpr (std::is_same_v<T, RunPrepared>) {
                // Only a continuous run that verifies data stores the typed minutes as the
                // document's run time.
                if (m_pDoc->verifydata && m_pDoc->continuousio)
                    m_pDoc->ioruntime = m_strMinutes;
                m_shell.ShowInProgress();
            } else if constexpr (std::is_same_v<T, SweepStarted>) {
                OnSweepStarted();
            } else if constexpr (std::is_same_v<T, PhaseMeasured>) {
                OnPhaseMeasured(e);
            } else if constexpr (std::is_same_v<T, DataErrors>) {
                OnDataErrors(e);
            } else if constexpr (std::is_same_v<T, Notice>) {
                OnNotice(e);
            } else {
                // Every other event type fails this assertion, so a new RunEvent alternative
                // cannot compile until it gets its own branch here.
                static_assert(std::is_same_v<T, RunEnded>);
                OnRunEnded(e);
            }
        },
        event);
}

void CRunPresenter::OnSweepStarted()
{
    // The empty table and chart every sweep starts from.
    m_pDoc->maxbps = 0;
    m_pDoc->maxiops = 0;
    m_shell.SetProgress(0);
    m_pDoc->ResetRates();
    m_shell.RedrawChart();
    // All NUM_TRANSFER_SIZES slots are blanked in all three columns, whatever the plan will
    // measure.
    for (int32_t k = 0; k < NUM_TRANSFER_SIZES; ++k) {
        m_shell.SetTableText(TableColumn::Size, k, "");
        m_shell.SetTableText(TableColumn::Write, k, "");
        m_shell.SetTableText(TableColumn::Read, k, "");
    }
}

// Flags are OR'd in, so a row keeps the other direction's flags; only the read side stores a
// check.
void StorePhaseRates(RateEntry& row, BarDirection direction, const PhaseRates& rates)
{
    if (direction == BAR_READ) {
        row.readbps = rates.nBytesPerSecond;
        row.readiops = rates.nIoPerSecond;
        row.readdevice = static_cast<int16_t>(rates.nDeviceShare);
        row.readphase = rates.detail;
        row.readcheck = rates.check;
        row.flags |= RATE_READBPS | RATE_READIOPS;
    } else {
        row.writebps = rates.nBytesPerSecond;
        row.writeiops = rates.nIoPerSecond;
        row.writedevice = static_cast<int16_t>(rates.nDeviceShare);
        row.writephase = rates.detail;
        row.flags |= RATE_WRITEBPS | RATE_WRITEIOPS;
    }
}

void CRunPresenter::OnPhaseMeasured(const PhaseMeasured& phase)
{
    // A row outside the table is ignored entirely: nothing is stored and progress does not step.
    if (phase.nRow < 0 || phase.nRow >= NUM_TRANSFER_SIZES)
        return;
    RateEntry& row = m_pDoc->rates[phase.nRow];
    const PhaseRates& rates = phase.rates;
    StorePhaseRates(row, phase.direction, rates);
    // The size column is filled once per size, on its write phase.
    if (phase.direction != BAR_READ)
        m_shell.SetTableText(TableColumn::Size, phase.nSlot, row.label ? row.label : "");
    // The scale is fitted against the maxima before they rise.
    const uint64_t v = RateOf(row, m_unit, phase.direction);
    m_shell.FitScale(v, MaximumOf(*m_pDoc, m_unit));
    m_shell.DrawBar(phase.direction, phase.nSlot, v, row);
    // Both maxima rise whatever unit is shown, so switching units later still has them.
    m_pDoc->maxiops = std::max(m_pDoc->maxiops, rates.nIoPerSecond);
    m_pDoc->maxbps = std::max(m_pDoc->maxbps, rates.nBytesPerSecond);
    m_shell.StepProgress();
}

void CRunPresenter::OnDataErrors(const DataErrors& errors)
{
    // An unattended run with no errors logs nothing; one with errors only logs the list and shows
    // no box.
    if (m_bUnattended) {
        if (!errors.records.empty())
            m_shell.LogErrors(errors);   // the error list goes to the log
        return;
    }
    if (errors.records.empty()) {
        m_shell.ShowBox("No errors detected.", NoticeSeverity::Information);
        return;
    }
    // A continuous run gets this extra box before the error list.
    if (m_pDoc->continuousio)
        m_shell.ShowBox("Testing stopped due to error detection.", NoticeSeverity::Information);
    m_shell.ShowErrors(errors);
}

void CRunPresenter::OnNotice(const Notice& notice)
{
    // Nobody is there to close a box of an unattended run.
    if (m_bUnattended)
        m_shell.LogLine(notice.text);
    else
        m_shell.ShowBox(notice.text, notice.severity);
}

void CRunPresenter::OnRunEnded(const RunEnded& ended)
{
    // With nothing measured, the document is not marked modified and nothing is saved.
    if (!MeasuredAnything(ended.outcome)) {
        // Nothing was measured: an unattended run keeps the results its
        // file already holds.
        if (!m_bUnattended) {
            m_shell.RunOver(false);
            return;
        }
        // Only a stop during preparation is logged here; other unmeasured outcomes end silently.
        if (ended.outcome == RunOutcome::StoppedPreparing)
            m_shell.LogLine("Testing stopped by user.");
        m_shell.UnattendedRunOver(false);
        return;
    }
    if (m_bUnattended)
        LogVerdict(ended.outcome);
    // The document is marked modified before the shell ends the run, so the new rates count as
    // unsaved changes.
    m_pDoc->SetModifiedFlag(true);
    if (m_bUnattended)
        m_shell.UnattendedRunOver(true);
    else
        m_shell.RunOver(true);
}

void CRunPresenter::LogVerdict(RunOutcome outcome)
{
    // What the device counters say about the rates, before the verdict. The
    // data errors are in the log already, as their list.
    if (const std::string strEvidence = SpeedEvidenceSentence(*m_pDoc); !strEvidence.empty())
        m_shell.LogLine(strEvidence);
    // Any outcome other than these three logs only the evidence line, if there is one.
    if (outcome == RunOutcome::StoppedByUser)
        m_shell.LogLine("Testing stopped by user.");
    else if (outcome == RunOutcome::Completed)
        m_shell.LogLine("Testing completed sucessfully.");
    else if (outcome == RunOutcome::StoppedOnDataErrors)
        m_shell.LogLine("Testing stopped by Tarnwick due to error detection.");
}
