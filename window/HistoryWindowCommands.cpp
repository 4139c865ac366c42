// The history window's buttons and what they follow: the chosen runs.
#include "history/HistoryPath.h"
#include "platform/base/MessageBox.h"
#include "window/HistoryModel.h"
#include "window/HistoryWindow.h"
#include "window/TrendPanel.h"

#include <QItemSelectionModel>
#include <QPushButton>
#include <QTableView>

#include <algorithm>

std::vector<int64_t> CHistoryWindow::SelectedIds() const
{
    std::vector<int> rows;
    // selectedRows lists rows in the order they were chosen; sorting gives the list's order.
    for (const QModelIndex& index : m_pTable->selectionModel()->selectedRows())
        rows.push_back(index.row());
    std::sort(rows.begin(), rows.end());
    std::vector<int64_t> ids;
    for (int nRow : rows)
        ids.push_back(m_pModel->Run(nRow).nId);
    return ids;
}

void CHistoryWindow::SelectRows(const std::vector<int>& rows)
{
    // One range per run of neighbouring rows: all of ten thousand runs
    // chosen is one range, not ten thousand.
    QItemSelection selection;
    // Neighbouring rows become one range: rows {2, 3, 4, 7} give the ranges 2 to 4 and 7 to 7.
    // Rows are expected ascending; unsorted rows still select, only in more ranges.
    for (size_t i = 0; i < rows.size();) {
        size_t nEnd = i + 1;
        while (nEnd < rows.size() && rows[nEnd] == rows[nEnd - 1] + 1)
            ++nEnd;
        selection.select(m_pModel->index(rows[i], 0),
                         m_pModel->index(rows[nEnd - 1], CHistoryModel::NUM_COLUMNS - 1));
        i = nEnd;
    }
    // ClearAndSelect replaces any earlier selection; an empty rows clears it.
    m_pTable->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    if (!rows.empty())
        m_pTable->selectionModel()->setCurrentIndex(m_pModel->index(rows.front(), 0), QItemSelectionModel::NoUpdate);
}

int64_t CHistoryWindow::SingleSelectedId() const
{
    const std::vector<int64_t> ids = SelectedIds();
    // 0 stands for not exactly one chosen run, which Open, Compare and the trend treat as nothing
    // to act on.
    return ids.size() == 1 ? ids.front() : 0;
}

void CHistoryWindow::SelectionChanged()
{
    UpdateButtons();
    // A hidden trend is not refreshed; ShowTrend calls this again after showing it, so it catches
    // up.
    if (m_pTrend->isHidden())
        return;
    // The trend follows the run chosen last, one at a time.
    const int64_t nId = SingleSelectedId();
    const auto& runs = m_pModel->Runs();
    // Found by id in the model's runs, the same list the rows show.
    const auto it = std::find_if(runs.begin(), runs.end(), [nId](const HistoryRun& run) { return run.nId == nId; });
    if (nId == 0 || it == runs.end())
        m_pTrend->Clear();
    else
        m_pTrend->ShowRun(&m_library, *it);
}

void CHistoryWindow::UpdateButtons()
{
    const size_t nChosen = SelectedIds().size();
    m_pOpen->setEnabled(nChosen == 1 && !m_bRunning);
    m_pCompare->setEnabled(nChosen == 1 && !m_bRunning);
    // Deleting is allowed during a run: it does not touch the document.
    m_pDelete->setEnabled(nChosen >= 1);
    // A trend shown stays to be hidden whatever is chosen.
    m_pTrendButton->setEnabled(nChosen == 1 || m_pTrendButton->isChecked());
}

void CHistoryWindow::OpenSelected()
{
    const int64_t nId = SingleSelectedId();
    if (nId != 0 && !m_bRunning && m_pfnOpen)
        m_pfnOpen(nId);
}

void CHistoryWindow::CompareSelected()
{
    const int64_t nId = SingleSelectedId();
    if (nId != 0 && !m_bRunning && m_pfnCompare)
        m_pfnCompare(nId);
}

bool CHistoryWindow::DeleteSelected()
{
    const std::vector<int64_t> ids = SelectedIds();
    if (ids.empty())
        return false;
    const std::string strQuestion =
        ids.size() == 1 ? "Delete run " + std::to_string(ids.front()) + " from the history? This cannot be undone."
                        : "Delete these " + std::to_string(ids.size()) + " runs from the history? This cannot be undone.";
    // MB_DEFBUTTON2 makes No the default, so Enter does not delete.
    if (AfxMessageBox(strQuestion.c_str(), MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES)
        return false;
    // The list reads; only this writes, and only while it does.
    const std::string strPath = m_library.Path().empty() ? HistoryPath() : m_library.Path();
    CHistoryLibrary writer;
    // A separate handle opened for writing (true) only for this delete, and closed before Refresh
    // opens the reading one again.
    if (!writer.Open(strPath, true) || !writer.Delete(ids)) {
        const std::string strMessage =
            "The runs could not be deleted from the history (" + strPath + ": " + writer.LastError() + ").";
        AfxMessageBox(strMessage.c_str(), MB_ICONWARNING);
        return false;
    }
    writer.Close();
    // Lists drives and runs again, so run counts and the status line drop the deleted runs.
    Refresh();
    return true;
}

void CHistoryWindow::ShowTrend(bool bShow)
{
    // Keeps the button in step when called directly; from the button's own toggled signal it is
    // already checked, so nothing is emitted again.
    m_pTrendButton->setChecked(bShow);
    m_pTrend->setVisible(bShow);
    SelectionChanged();
}
