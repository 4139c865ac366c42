#pragma once

#include "document/Rates.h"
#include "platform/storage/MountList.h"
#include "platform/qt/Commands.h"
#include "window/Chart.h"
#include "window/DriveList.h"
#include "window/ResultsTable.h"
#include "window/RunController.h"

#include <QPixmap>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CBenchDoc;
class QCheckBox;
class QComboBox;
class QProgressBar;

// The benchmark form: every setting of the document, the results table, the
// chart area and the Start button. The frame hosts it as its central widget
// and fixes itself to the form's size. Its run is the controller's.
class CBenchView : public CCommandTarget<QWidget>, private IRunForm
{
public:
    explicit CBenchView(QWidget* pParent = nullptr);
    ~CBenchView() override;

    void SetDocument(CBenchDoc* pDoc);

    // Each time a document is attached (start-up, New, Open): the Drive list
    // is rebuilt, the target checked, the controls filled.
    void OnInitialUpdate();
    // Fills every control from the document.
    void OnUpdate();

    // Control texts by id.
    QWidget* GetDlgItem(int nId) const;
    void SetDlgItemText(int nId, const std::string& strText);
    std::string GetDlgItemText(int nId) const;

    // The description and minutes boxes, read when the document is saved.
    std::string GetDescriptionText() const;
    std::string GetMinutesText() const;

    RateUnit GetUnits() const { return m_unit; }
    // "p99 latency" chosen in the Units list: the table and the bars show
    // each rate's p99 latency; GetUnits stays the rate unit chosen before,
    // which runs, copies and exports use.
    bool IsLatencyView() const { return m_bLatency; }

    // Where the Drive list's mounts come from (tests hand in a fixture).
    using MountSource = std::function<std::vector<MountEntry>()>;
    void SetMountSource(MountSource source) { m_mountSource = std::move(source); }

    // The main frame, to which Exit is posted when an unattended run finds
    // no target. How a run's end ends the program is the application's
    // choice: Run().SetUnattendedEnd.
    void SetMainFrame(QObject* pFrame);

    // The run started from this form; a run is under way from Start until the
    // form is idle again, and the frame refuses to close meanwhile.
    CRunController& Run() { return m_run; }
    bool IsRunning() const { return m_run.IsRunning(); }
    // Set by the frame: false greys its File, Edit and Help menus during a run,
    // true enables them again.
    std::function<void(bool)> m_pfnEnableMenus;

    // Another run's results compared with the document's: drawn outlined in
    // the chart, its rates and the change in the table's tooltips, what it is
    // in the chart's tooltip, and compared in an unattended run's printed
    // results. strName: the file's name as the user gave it.
    void SetReference(std::unique_ptr<CBenchDoc> pReference, const std::string& strName);
    void ClearReference();
    const CBenchDoc* Reference() const { return m_pReference.get(); }
    const std::string& ReferenceName() const { return m_strReferenceName; }

    // The results as an unattended run prints them, in the form's unit and
    // with the comparison shown, then a line of the settings that change
    // what the numbers mean (RunSettingsLine); Edit > Copy Results (ID_EDIT_COPY_RESULTS,
    // Ctrl+C) puts them on the clipboard, refused during a run, whose
    // worker writes the document.
    std::string ResultsText() const;
    bool CopyResults();

    // The chart: its full scale, choice and layout.
    CChart& Chart() { return m_Chart; }
    const CChart& Chart() const { return m_Chart; }
    // "Scale &Factor..." (command ID_VIEW_SCALE_FACTOR): the full scale fixed
    // at a step of the unit shown, or automatic again.
    void OnScaleFactor();

    // Fits the form into room pixels: at the font it was built with when
    // that fits (then nothing changes), else at the largest smaller font
    // that does, down to a smallest readable one. The chart follows the
    // table's rows. True when the form's size changed.
    bool FitFormInto(const QSize& room);
    // The form's font size against the one it was built with: 1 unless
    // FitFormInto had to shrink it.
    double FormScale() const { return m_dFormScale; }

    QSize sizeHint() const override { return m_formSize; }
    QSize minimumSizeHint() const override { return m_formSize; }

    // Called when the form's size changed because a comparison began or
    // ended: the frame fits itself to it.
    std::function<void()> m_pfnFormResized;

    // The results table's row (an index of the document's rates) whose slot
    // lies at a point of the form: its size label, its rates or its bars;
    // -1 elsewhere. A click there chooses that size for the phase view.
    int RowAt(const QPoint& point) const;
    std::function<void(int nRow)> m_pfnRowChosen;

protected:
    void OnCommand(uint32_t nId) override;
    void changeEvent(QEvent* pEvent) override;
    void mousePressEvent(QMouseEvent* pEvent) override;

private:
    // The run's view of the form.
    void EnableSettings(bool bEnable) override;
    void SetStartButton(const char* pszText, bool bEnabled) override;
    void ShowStatus(const char* pszText) override;
    void SetProgressRange(int nMax) override;
    void SetProgress(int nPosition) override;
    void StepProgress() override;
    void ShowProgressText(const std::string& strText) override;
    // A text the worker sets loses the mark of the result it replaces.
    void SetItemText(int nId, const std::string& strText) override;
    void ShowTableAsPainted() override;
    void SelectFirstSize(int nRow) override;
    std::string MinutesText() const override { return GetMinutesText(); }
    RateUnit Unit() const override { return m_unit; }
    QWidget* DialogParent() override { return this; }

    // The Drive list: the mounts of this system, then folders appended later.
    int FillDriveList(const std::vector<MountEntry>& mounts);
    // The list read again (when it drops down, when the mount table changes):
    // the mounts as they are now, the folders appended, and the chosen
    // mount even once it has gone, so that Start refuses it rather than
    // test the file system underneath.
    void RefreshDriveList();
    // Start pressed: a chosen mount that is no longer the one listed is
    // refused with a message, and nothing is measured.
    void OnStartPressed();
    bool CheckChosenMount();
    // Selects the entry whose target is strTarget, appending it when none of
    // the listed entries has it; false when it was appended.
    bool SelectTarget(const std::string& strTarget);
    // Selects the document's target; false when it was appended and does not exist.
    bool SelectDocumentDrive();

    // The results table: slot k from row iosize1 + k.
    void FillResultsTable();
    void ApplyTable(const TableTexts& texts);
    // A rate's tooltip and colour from what the device counters say of it.
    void MarkRate(int nId, const std::string& strToolTip, bool bMarked);
    // The sentence beside Start: shown when idle with marked results.
    void ShowEvidence();
    // The Drive list's tooltip: what the document's results were measured
    // on, empty when it does not say.
    void ShowContext();
    // Repaints the chart and, unless a run draws it, the table as painted.
    void RedrawChart();
    // The largest rate the chart shows: the document's, or a reference's.
    uint64_t ShownMaximum() const;
    // The chart, the table and the run follow a new or ended comparison.
    void ShowReference();
    // The line under the chart that names the reference and its settings;
    // the form grows by it while a file is compared, and shrinks back.
    void ShowReferenceLine();
    // Its text for the label's width: the name shortened in the middle
    // where it must be, the settings whole.
    void FitReferenceLine();
    // The form's size at the font it was built with, the line included.
    QSize BuiltSize() const { return m_bLineRoom ? m_builtLineSize : m_builtSize; }

    // Colours that follow the palette: the chart's plot, the marked rates
    // and their sentence, the banner's frame. Again when the palette changes.
    void ApplyPaletteColours();
    QColor MarkedTextColour() const;

    // Places the form at scale times the font it was built with.
    void ScaleForm(double scale);
    // The banner's picture shrunk with its box, never stretched.
    void FitBannerPicture();

    void ConnectControls();
    // The settings' tooltips, and Escape for Cancel.
    void AddHelpAndKeys();
    void FillFixedLists();
    // Access, the phase length and the workers (BenchViewSettings.cpp): their
    // lists, and the document's values shown in them.
    void FillSettingLists();
    void ShowSettings();
    QComboBox* Combo(int nId) const;
    QCheckBox* Check(int nId) const;
    QProgressBar* Progress() const;
    void ShowControl(int nId, bool bShow);

    // Handlers of the form's controls.
    void OnDriveChange();
    void OnFirstSizeChange();
    void OnLastSizeChange();
    // Either end of the size range chosen: the other end and the file size follow.
    void OnSizeChange(int32_t& nChanged, int nChangedId, int32_t& nOther, int nOtherId, bool bChangedIsLast);
    void OnFileSizeChange();
    void OnQueueDepthChange();
    void OnPatternChange();
    void OnDirectIo();
    void OnBypassWriteCache();
    void OnVerifyData();
    void OnRunContinuously();
    void OnDescriptionChange();
    void OnAccessChange();
    void OnPhaseLengthChange();
    void OnWorkersChange();
    void OnUnitsChange();
    // Before a run: its bars come as rates, so the rate unit is shown again.
    void LeaveLatencyView();
    void OnBrowse();

    CBenchDoc* m_pDocument = nullptr;
    std::map<int, QWidget*> m_controls;
    std::vector<QWidget*> m_made;   // every control of the template, in its order
    QSize m_formSize;
    QFont m_builtFont;       // the font the form was built with
    QSize m_builtSize;       // its size at that font
    QSize m_builtLineSize;   // and with the reference's line under the chart
    bool m_bLineRoom = false;   // the form has room for that line
    double m_dFormScale = 1.0;
    QPixmap m_banner;   // the banner's picture at its own size, once the form shrinks
    MountSource m_mountSource;
    std::unique_ptr<CMountTableWatch> m_pMountWatch;   // none in an unattended run
    QObject* m_pMainFrame = nullptr;
    int32_t m_nUpdating = 0;
    RateUnit m_unit = UNITS_DECIMAL;
    // "p99 latency", after the three rate units in the Units list.
    static constexpr int LATENCY_UNIT_INDEX = 3;
    bool m_bLatency = false;
    bool m_bAutoStarted = false;               // the unattended run has been asked to start
    std::unique_ptr<CBenchDoc> m_pReference;   // the file compared with; null when none
    std::string m_strReferenceName;
    CChart m_Chart;         // full scale, scale choice, layout, legend boxes
    CRunController m_run;   // after the chart, which it draws on
};
