#pragma once

#include "engine/EngineGlobals.h"
#include "engine/RunEvents.h"

#include <QDialog>

#include <functional>
#include <vector>

class QLabel;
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
    // The same with where each word lay in the test file and how many
    // errors the run counted, listed or not.
    void SetErrors(DataErrors errors);

    // Fills the list from the error records; done when the dialog is made
    // and when it is given its records.
    void OnInitDialog();

    QListWidget* List() const { return m_pList; }
    // The line below the list: "1125 errors in 3 reads ...".
    QString CountText() const;

private:
    void OnLogToFile();

    QListWidget* m_pList;
    QLabel* m_pCount;
    std::function<void()> m_fnLogRequest;
    DataErrors m_errors;
};
