#pragma once

#include "document/Rates.h"

#include <QDialog>

class QComboBox;

// "Scale Factor": "Auto" or one of the twelve full-scale steps of the unit shown.
class CScaleDlg final : public QDialog
{
public:
    // nChoice: 0 "Auto", k + 1 the step of ladder row k, selected when shown.
    CScaleDlg(RateUnit unit, int nChoice, QWidget* pParent);
    ~CScaleDlg() override;
    CScaleDlg(const CScaleDlg&) = delete;
    CScaleDlg& operator=(const CScaleDlg&) = delete;

    // What OK left selected, in the same numbering; the choice given while
    // the dialog has not been accepted.
    int Choice() const { return m_nChoice; }

protected:
    void accept() override;

private:
    int m_nChoice;
    QComboBox* m_pList = nullptr;
};
