#pragma once

#include "engine/EngineGlobals.h"

#include <QDialog>

#include <functional>
#include <vector>

class QListWidget;

// "Data Integrity Errors": lists the error records of the last run and offers
// to append them to the run log.
class CErrorDlg final : public QDialog
{
    Q_OBJECT

public:
    explicit CErrorDlg(QWidget* pParent = nullptr);
    ~CErrorDlg() override;
    CErrorDlg(const CErrorDlg&) = delete;
    CErrorDlg& operator=(const CErrorDlg&) = delete;

    // What "&Log to File" asks of the benchmark window: it posts the log
    // request, so the log is written after this dialog has closed.
    void SetLogRequest(std::function<void()> fnRequest);

    // The run's error records, listed at once.
    void SetErrors(std::vector<DataErrorRecord> errors);

    // Fills the list from the error records; done when the dialog is made
    // and when it is given its records.
    void OnInitDialog();

    QListWidget* List() const { return m_pList; }

private:
    void OnLogToFile();

    QListWidget* m_pList;
    std::function<void()> m_fnLogRequest;
    std::vector<DataErrorRecord> m_errors;
};
