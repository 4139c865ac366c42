#pragma once

#include "document/Rates.h"
#include "history/HistoryRun.h"

#include <QWidget>

#include <cstdint>

class CHistoryLibrary;
class CTrendPlot;
class QComboBox;
class QLabel;

// The history window's trend: for the drive of the run chosen in the list,
// one size and direction (chosen here from the sizes that run measured) over
// all of the drive's runs, with what the marks mean beneath it.
class CTrendPanel final : public QWidget
{
public:
    explicit CTrendPanel(QWidget* pParent = nullptr);

    // The trend of run's drive, read from pLibrary (which must outlive the
    // panel's use of it); the size and direction chosen before stay where
    // the run measured them.
    void ShowRun(CHistoryLibrary* pLibrary, const HistoryRun& run);
    // Nothing chosen in the list: an empty plot and no choices.
    void Clear();
    void SetUnit(RateUnit unit);

    CTrendPlot& Plot() { return *m_pPlot; }
    QComboBox* SizeBox() const { return m_pSize; }
    QComboBox* DirectionBox() const { return m_pDirection; }
    // The line under the plot: what the symbols mean, or why there is no trend.
    QString NoteText() const;
    QString TitleText() const;

private:
    void FillSizes(const std::vector<HistoryRate>& rates);
    void Reload();

    CHistoryLibrary* m_pLibrary = nullptr;
    HistoryRun m_run;
    QLabel* m_pTitle;
    QComboBox* m_pSize;
    QComboBox* m_pDirection;
    CTrendPlot* m_pPlot;
    QLabel* m_pNote;
    // The choice the user made last, kept while moving through the list.
    uint32_t m_nChosenSize = 0;
    bool m_bFilling = false;
};
