/*
 * Builds the non-modal history dialog and keeps its list in step with the library. The constructor
 * stacks the filters, a splitter holding the table over a hidden trend panel, and the buttons;
 * each showEvent calls Refresh, which opens the library for reading, refills the device box, then
 * lists the runs the device and search filters select. m_strProblem holds why the library could
 * not be opened or read, and RefreshRuns shows it in the status label in place of the run count.
 * Any change of the filters lists the runs again, keeping earlier chosen ids chosen, and selection
 * or running state feeds UpdateButtons.
 */
#include "window/HistoryWindow.h"

#include "history/HistoryPath.h"
#include "window/HistoryModel.h"
#include "window/TrendPanel.h"

#include <QAction>
#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>

#include <unordered_set>

// The model is created with the dialog as parent, so Qt deletes it with the window.
CHistoryWindow::CHistoryWindow(QWidget* pParent) : QDialog(pParent), m_pModel(new CHistoryModel(this))
{
    setWindowTitle(QStringLiteral("History"));
    setModal(false);
    m_pTable = new QTableView(this);
    m_pTable->setModel(m_pModel);
    m_pTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Whole rows, several at once: Delete acts on every chosen id.
    m_pTable->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_pTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_pTable->setWordWrap(false);
    m_pTable->verticalHeader()->hide();
    // Rows of one height and columns sized once: nothing the table does
    // grows with the number of runs.
    m_pTable->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // One text line plus 6 pixels of padding per row.
    m_pTable->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    // Each column as wide as its longest usual text, measured once.
    const int nChar = fontMetrics().averageCharWidth();
    // One sample per column in Column order; the loop reads samples[i] for each of NUM_COLUMNS, so
    // a new column needs a sample here. Each width is the sample's advance plus two average
    // character widths.
    const char* const samples[] = {"8888-88-88 88:88", "/home/user/scratch", "Samsung SSD 980 PRO 1TB",
                                   "Before the firmware update", "512 KiB - 64 MiB", "8888.88 MiB/s",
                                   "8888.88 MiB/s", "cached, stalled"};
    int nTableWidth = 0;
    for (int i = 0; i < CHistoryModel::NUM_COLUMNS; ++i) {
        m_pTable->setColumnWidth(i, fontMetrics().horizontalAdvance(QString::fromLatin1(samples[i])) + 2 * nChar);
        nTableWidth += m_pTable->columnWidth(i);
    }
    // The last column takes whatever width the window has spare.
    m_pTable->horizontalHeader()->setStretchLastSection(true);
    connect(m_pTable, &QTableView::doubleClicked, this, [this] { OpenSelected(); });
    // The Delete key in the list asks as the button does.
    auto* pDeleteKey = new QAction(m_pTable);
    pDeleteKey->setShortcut(QKeySequence::Delete);
    // WidgetShortcut fires only while the table has focus, so Delete in the search box still edits
    // text.
    pDeleteKey->setShortcutContext(Qt::WidgetShortcut);
    m_pTable->addAction(pDeleteKey);
    connect(pDeleteKey, &QAction::triggered, this, [this] { DeleteSelected(); });
    // Connected after setModel, because setting the model gives the table a new selection model.
    connect(m_pTable->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &CHistoryWindow::SelectionChanged);

    m_pTrend = new CTrendPanel(this);
    // Hidden until the Trend button shows it; SelectionChanged leaves a hidden trend alone.
    m_pTrend->hide();
    auto* pSplitter = new QSplitter(Qt::Vertical, this);
    pSplitter->addWidget(m_pTable);
    pSplitter->addWidget(m_pTrend);
    // Neither the table nor the trend can be dragged down to nothing.
    pSplitter->setChildrenCollapsible(false);

    auto* pLayout = new QVBoxLayout(this);
    pLayout->addWidget(BuildFilters());
    // Stretch 1 gives the splitter all extra height; filters and buttons keep theirs.
    pLayout->addWidget(pSplitter, 1);
    pLayout->addWidget(BuildButtons());
    // Every column in view, room for a dozen runs and the trend under them.
    resize(nTableWidth + 6 * nChar, fontMetrics().height() * 34);
    // Nothing is chosen yet, so Open, Compare, Delete and Trend start disabled.
    UpdateButtons();
}

CHistoryWindow::~CHistoryWindow() = default;

QWidget* CHistoryWindow::BuildFilters()
{
    auto* pFilters = new QWidget(this);
    auto* pLayout = new QHBoxLayout(pFilters);
    pLayout->setContentsMargins(0, 0, 0, 0);
    m_pDevice = new QComboBox(pFilters);
    // Widens the box to its longest device label and run count.
    m_pDevice->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    m_pSearch = new QLineEdit(pFilters);
    m_pSearch->setPlaceholderText(QStringLiteral("target, drive, description or settings"));
    m_pSearch->setClearButtonEnabled(true);
    m_pStatus = new QLabel(pFilters);
    auto* pDeviceLabel = new QLabel(QStringLiteral("&Device:"), pFilters);
    // The buddies let Alt+D and Alt+S move focus to the boxes.
    pDeviceLabel->setBuddy(m_pDevice);
    auto* pSearchLabel = new QLabel(QStringLiteral("&Search:"), pFilters);
    pSearchLabel->setBuddy(m_pSearch);
    pLayout->addWidget(pDeviceLabel);
    pLayout->addWidget(m_pDevice);
    pLayout->addWidget(pSearchLabel);
    pLayout->addWidget(m_pSearch, 1);
    pLayout->addWidget(m_pStatus);
    // RefreshDevices blocks this box's signals while refilling it, so only the user's choice
    // reaches here.
    connect(m_pDevice, &QComboBox::currentIndexChanged, this, [this] { RefreshRuns(); });
    connect(m_pSearch, &QLineEdit::textChanged, this, [this] { RefreshRuns(); });
    return pFilters;
}

QWidget* CHistoryWindow::BuildButtons()
{
    auto* pButtons = new QWidget(this);
    auto* pLayout = new QHBoxLayout(pButtons);
    pLayout->setContentsMargins(0, 0, 0, 0);
    m_pOpen = new QPushButton(QStringLiteral("&Open"), pButtons);
    m_pCompare = new QPushButton(QStringLiteral("&Compare"), pButtons);
    m_pDelete = new QPushButton(QStringLiteral("De&lete"), pButtons);
    m_pTrendButton = new QPushButton(QStringLiteral("&Trend"), pButtons);
    // Checkable: its toggled signal shows or hides the trend.
    m_pTrendButton->setCheckable(true);
    auto* pClose = new QPushButton(QStringLiteral("Close"), pButtons);
    m_pOpen->setToolTip(QStringLiteral("Opens the run as File > Open opens a result file"));
    m_pCompare->setToolTip(QStringLiteral("Compares the results shown with the run, as File > Compare With..."));
    m_pTrendButton->setToolTip(QStringLiteral("The rate of the run's drive over all its runs"));
    for (QPushButton* pButton : {m_pOpen, m_pCompare, m_pDelete, m_pTrendButton})
        pLayout->addWidget(pButton);
    pLayout->addStretch(1);
    pLayout->addWidget(pClose);
    // Enter in the search box must not press a button.
    for (QPushButton* pButton : {m_pOpen, m_pCompare, m_pDelete, m_pTrendButton, pClose})
        pButton->setAutoDefault(false);
    connect(m_pOpen, &QPushButton::clicked, this, &CHistoryWindow::OpenSelected);
    connect(m_pCompare, &QPushButton::clicked, this, &CHistoryWindow::CompareSelected);
    connect(m_pDelete, &QPushButton::clicked, this, &CHistoryWindow::DeleteSelected);
    connect(m_pTrendButton, &QPushButton::toggled, this, &CHistoryWindow::ShowTrend);
    connect(pClose, &QPushButton::clicked, this, &QDialog::close);
    return pButtons;
}

void CHistoryWindow::showEvent(QShowEvent* pEvent)
{
    // Runs recorded since it was last shown appear.
    Refresh();
    QDialog::showEvent(pEvent);
}

bool CHistoryWindow::OpenLibrary()
{
    // The earlier handle is closed and the problem cleared, so each Refresh reads the library
    // afresh and an old complaint does not linger.
    m_library.Close();
    m_strProblem.clear();
    const std::string strPath = HistoryPath();
    if (strPath.empty()) {
        m_strProblem = "No history: there is no home folder to keep one in.";
        return false;
    }
    // Reading never makes a library: a missing one is a history not begun.
    if (!QFileInfo::exists(QString::fromStdString(strPath))) {
        // Tells apart recording switched off by the environment from a history simply not started.
        m_strProblem = HistoryOffByEnvironment() ? "No runs are recorded: TARNWICK_HISTORY is off."
                                                 : "No runs are recorded yet.";
        return false;
    }
    if (!m_library.Open(strPath, false)) {
        m_strProblem = "The history cannot be read (" + strPath + ": " + m_library.LastError() + ").";
        return false;
    }
    // Refresh ignores this result; RefreshDevices and RefreshRuns ask m_library.IsOpen() instead.
    return true;
}

void CHistoryWindow::Refresh()
{
    OpenLibrary();
    // Devices come first: RefreshRuns reads its filter from the device box's current item.
    RefreshDevices();
    RefreshRuns();
}

void CHistoryWindow::RefreshDevices()
{
    // The chosen device's key, to choose it again once the box is rebuilt.
    const QString chosen = m_pDevice->currentData().toString();
    std::vector<HistoryDevice> devices;
    if (m_library.IsOpen() && !m_library.Devices(devices))
        m_strProblem = "The history's drives cannot be read: " + m_library.LastError();
    // Blocks currentIndexChanged while the box is cleared and filled, which would otherwise list
    // runs once per item added.
    const QSignalBlocker blocker(m_pDevice);
    m_pDevice->clear();
    // An empty key as data for the unfiltered entry, so it passes an empty deviceKey to the
    // filter.
    m_pDevice->addItem(QStringLiteral("All devices"), QString());
    for (const HistoryDevice& device : devices) {
        const std::string strRuns = std::to_string(device.nRuns) + (device.nRuns == 1 ? " run" : " runs");
        m_pDevice->addItem(QString::fromStdString(device.deviceLabel + " (" + strRuns + ")"),
                           QString::fromStdString(device.deviceKey));
    }
    // findData gives -1 when the device no longer has runs; max falls back to All devices.
    m_pDevice->setCurrentIndex(std::max(0, m_pDevice->findData(chosen)));
}

void CHistoryWindow::RefreshRuns()
{
    // Taken before SetRuns, whose reset clears the table's selection.
    const std::vector<int64_t> ids = SelectedIds();
    const std::unordered_set<int64_t> chosen(ids.begin(), ids.end());
    std::vector<HistoryRun> runs;
    if (m_library.IsOpen()) {
        HistoryFilter filter;
        filter.deviceKey = m_pDevice->currentData().toString().toStdString();
        filter.search = m_pSearch->text().toStdString();
        if (!m_library.List(filter, runs))
            m_strProblem = "The history's runs cannot be read: " + m_library.LastError();
    }
    m_pModel->SetRuns(std::move(runs));
    // m_strProblem lasts until the next OpenLibrary, so filter changes keep showing it rather than
    // a count.
    if (m_strProblem.empty()) {
        const size_t nRuns = m_pModel->Runs().size();
        m_pStatus->setText(QString::number(nRuns) + (nRuns == 1 ? QStringLiteral(" run") : QStringLiteral(" runs")));
    } else {
        m_pStatus->setText(QString::fromStdString(m_strProblem));
    }
    // The runs chosen before stay chosen where they are still listed.
    std::vector<int> rows;
    // A hash set makes this one pass over the rows, however many are chosen.
    for (int nRow = 0; nRow < m_pModel->rowCount(); ++nRow)
        if (chosen.count(m_pModel->Run(nRow).nId) != 0)
            rows.push_back(nRow);
    SelectRows(rows);
    // Called directly so buttons and trend follow the new list even when no selection signal
    // fired, as when nothing was or is chosen.
    SelectionChanged();
}

QString CHistoryWindow::StatusText() const
{
    return m_pStatus->text();
}

void CHistoryWindow::SetUnit(RateUnit unit)
{
    m_pModel->SetUnit(unit);
    // Both the table and the trend show rates, so both take the main window's unit.
    m_pTrend->SetUnit(unit);
}

void CHistoryWindow::SetRunning(bool bRunning)
{
    m_bRunning = bRunning;
    // Open and Compare also check m_bRunning themselves, so a double-click cannot get past the
    // greyed buttons.
    UpdateButtons();
}
