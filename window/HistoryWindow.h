#pragma once

#include "document/Rates.h"
#include "history/HistoryLibrary.h"

#include <QDialog>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CHistoryModel;
class CTrendPanel;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

// File > History...: the runs of the results library, newest first, to be
// narrowed by drive and by words, opened, compared with, deleted, and
// followed as a trend. It reads the library each time it is shown; a missing
// library is an empty list, and one that cannot be read says why in the
// window. Opening and comparing are the main frame's, through the two
// handlers.
class CHistoryWindow final : public QDialog
{
public:
    explicit CHistoryWindow(QWidget* pParent = nullptr);
    ~CHistoryWindow() override;
    CHistoryWindow(const CHistoryWindow&) = delete;
    CHistoryWindow& operator=(const CHistoryWindow&) = delete;

    // The library read again: its drives, then the runs the filter selects.
    void Refresh();
    // The unit of the rates: the main window's.
    void SetUnit(RateUnit unit);
    // During a run the document is the run's: Open and Compare are greyed.
    void SetRunning(bool bRunning);

    // "Open" and "Compare" (and a double-click): the run with this id.
    std::function<void(int64_t)> m_pfnOpen;
    std::function<void(int64_t)> m_pfnCompare;

    void OpenSelected();
    void CompareSelected();
    // After a Yes to the question; false when nothing was deleted.
    bool DeleteSelected();
    void ShowTrend(bool bShow);

    // What the window holds, for the frame and for tests.
    CHistoryModel& Model() const { return *m_pModel; }
    QTableView* Table() const { return m_pTable; }
    QComboBox* DeviceBox() const { return m_pDevice; }
    QLineEdit* SearchBox() const { return m_pSearch; }
    CTrendPanel& Trend() const { return *m_pTrend; }
    QPushButton* OpenButton() const { return m_pOpen; }
    QPushButton* CompareButton() const { return m_pCompare; }
    QPushButton* DeleteButton() const { return m_pDelete; }
    QPushButton* TrendButton() const { return m_pTrendButton; }
    // The line over the list: how many runs it shows, or why none.
    QString StatusText() const;
    // The ids of the chosen rows, in the list's order.
    std::vector<int64_t> SelectedIds() const;
    void SelectRows(const std::vector<int>& rows);

protected:
    void showEvent(QShowEvent* pEvent) override;

private:
    QWidget* BuildFilters();
    QWidget* BuildButtons();
    bool OpenLibrary();
    void RefreshDevices();
    void RefreshRuns();
    void SelectionChanged();
    void UpdateButtons();
    int64_t SingleSelectedId() const;

    CHistoryLibrary m_library;
    // Why the library is not open: missing (no runs yet) or unreadable.
    std::string m_strProblem;
    CHistoryModel* m_pModel;
    QTableView* m_pTable = nullptr;
    QComboBox* m_pDevice = nullptr;
    QLineEdit* m_pSearch = nullptr;
    QLabel* m_pStatus = nullptr;
    CTrendPanel* m_pTrend = nullptr;
    QPushButton* m_pOpen = nullptr;
    QPushButton* m_pCompare = nullptr;
    QPushButton* m_pDelete = nullptr;
    QPushButton* m_pTrendButton = nullptr;
    bool m_bRunning = false;
};
