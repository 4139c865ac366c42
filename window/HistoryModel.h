#pragma once

#include "document/Rates.h"
#include "history/HistoryRun.h"

#include <QAbstractTableModel>

#include <vector>

// The history window's table: one row per run, newest first, as the library
// listed them. A model over the list itself, so ten thousand runs cost the
// table no more than the rows it shows.
class CHistoryModel final : public QAbstractTableModel
{
public:
    enum Column
    {
        COLUMN_DATE,
        COLUMN_TARGET,
        COLUMN_DEVICE,
        COLUMN_DESCRIPTION,
        COLUMN_SIZES,
        COLUMN_WRITE,
        COLUMN_READ,
        COLUMN_MARKS,
        NUM_COLUMNS,
    };

    explicit CHistoryModel(QObject* pParent = nullptr);

    // The runs shown, replacing those before.
    void SetRuns(std::vector<HistoryRun> runs);
    // The unit of the rate columns: the main window's.
    void SetUnit(RateUnit unit);
    const HistoryRun& Run(int nRow) const { return m_runs[static_cast<size_t>(nRow)]; }
    const std::vector<HistoryRun>& Runs() const { return m_runs; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int nRole = Qt::DisplayRole) const override;
    QVariant headerData(int nSection, Qt::Orientation orientation, int nRole = Qt::DisplayRole) const override;

    // A cell's text, as the table shows it.
    QString CellText(int nRow, int nColumn) const;

private:
    std::vector<HistoryRun> m_runs;
    RateUnit m_unit = UNITS_DECIMAL;
};
