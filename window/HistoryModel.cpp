/*
 * Presents a vector of HistoryRun as a read-only table model, one row per element in stored order.
 * SetRuns swaps the whole list inside a model reset, CellText formats a run's field for each
 * column, and data serves that text, right alignment for the two rate columns and tooltips with
 * the full text. SetUnit changes the unit shared by the rate cells and headers and signals only
 * those columns so views repaint them.
 */
#include "window/HistoryModel.h"

#include "report/HistoryText.h"

#include <algorithm>

namespace {

// A description may hold several lines; the table shows it as one.
QString OneLine(const std::string& strText)
{
    return QString::fromStdString(strText).simplified();
}

}

CHistoryModel::CHistoryModel(QObject* pParent) : QAbstractTableModel(pParent) {}

void CHistoryModel::SetRuns(std::vector<HistoryRun> runs)
{
    // The reset brackets the swap so attached views drop every index into the old rows; it also
    // clears the view's selection, which the window restores by id afterwards.
    beginResetModel();
    m_runs = std::move(runs);
    endResetModel();
}

void CHistoryModel::SetUnit(RateUnit unit)
{
    // An unchanged unit sends no signals, so views are not repainted for nothing.
    if (unit == m_unit)
        return;
    m_unit = unit;
    // With no rows, index(-1, ...) would be invalid; otherwise every row of the Write and Read
    // columns is marked changed.
    if (!m_runs.empty())
        emit dataChanged(index(0, COLUMN_WRITE), index(rowCount() - 1, COLUMN_READ));
    // The headers are signalled even when empty, since their text depends on m_unit.
    emit headerDataChanged(Qt::Horizontal, COLUMN_WRITE, COLUMN_READ);
}

int CHistoryModel::rowCount(const QModelIndex& parent) const
{
    // A flat table: a valid parent has no children, and the count is clamped because Qt counts
    // rows as int.
    return parent.isValid() ? 0 : static_cast<int>(std::min<size_t>(m_runs.size(), INT32_MAX));
}

int CHistoryModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : NUM_COLUMNS;
}

QString CHistoryModel::CellText(int nRow, int nColumn) const
{
    // Run indexes the vector unchecked, so nRow must be below rowCount(); data checks that first.
    const HistoryRun& run = Run(nRow);
    switch (nColumn) {
    case COLUMN_DATE:
        return QString::fromStdString(RunDateText(run.started));
    case COLUMN_TARGET:
        return QString::fromStdString(run.target);
    case COLUMN_DEVICE:
        return QString::fromStdString(run.deviceLabel);
    case COLUMN_DESCRIPTION:
        return OneLine(run.description);
    case COLUMN_SIZES:
        return QString::fromStdString(SizeRangeText(run.nFirstSize, run.nLastSize));
    case COLUMN_WRITE:
        return QString::fromStdString(HistoryRateText(run.nBestWriteBps, m_unit));
    case COLUMN_READ:
        return QString::fromStdString(HistoryRateText(run.nBestReadBps, m_unit));
    case COLUMN_MARKS:
        return QString::fromStdString(HistoryMarksText(run.nMarks));
    default:
        return {};
    }
}

QVariant CHistoryModel::data(const QModelIndex& index, int nRole) const
{
    // Rejects an index past the list, such as one a view kept after SetRuns shrank it.
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    if (nRole == Qt::DisplayRole)
        return CellText(index.row(), index.column());
    if (nRole == Qt::TextAlignmentRole && (index.column() == COLUMN_WRITE || index.column() == COLUMN_READ))
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    // The whole of what a narrow column may cut off.
    if (nRole == Qt::ToolTipRole) {
        const HistoryRun& run = Run(index.row());
        if (index.column() == COLUMN_DESCRIPTION && !run.description.empty())
            return QString::fromStdString(run.description);
        // Target and device tips add the run's settings on a second line below the cell's own
        // text.
        if (index.column() == COLUMN_TARGET || index.column() == COLUMN_DEVICE)
            return CellText(index.row(), index.column()) + QStringLiteral("\n") +
                   QString::fromStdString(run.settings);
    }
    return {};
}

QVariant CHistoryModel::headerData(int nSection, Qt::Orientation orientation, int nRole) const
{
    if (orientation != Qt::Horizontal || nRole != Qt::DisplayRole)
        return {};
    // Best rates are bytes a second of some size: IO/s has no size to go by.
    const QString rateUnit = m_unit == UNITS_BINARY ? QStringLiteral(" (MiB/s)") : QStringLiteral(" (MB/s)");
    switch (nSection) {
    case COLUMN_DATE:
        return QStringLiteral("Date");
    case COLUMN_TARGET:
        return QStringLiteral("Target");
    case COLUMN_DEVICE:
        return QStringLiteral("Device");
    case COLUMN_DESCRIPTION:
        return QStringLiteral("Description");
    case COLUMN_SIZES:
        return QStringLiteral("Sizes");
    case COLUMN_WRITE:
        // Only under UNITS_IOPS does the rate header gain the rateUnit suffix; other units add
        // nothing.
        return QStringLiteral("Best Write") + (m_unit == UNITS_IOPS ? rateUnit : QString());
    case COLUMN_READ:
        return QStringLiteral("Best Read") + (m_unit == UNITS_IOPS ? rateUnit : QString());
    case COLUMN_MARKS:
        return QStringLiteral("Marks");
    default:
        return {};
    }
}
