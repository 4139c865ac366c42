/*
 * Shows a run's data integrity errors in a fixed-size dialog of five columns. The records are kept
 * in m_errors, and OnInitDialog rebuilds the list and the count line from them each time it runs.
 * It runs once at construction, when there are no records, and again after each SetErrors. Each
 * line holds tab-separated columns, which CTabStopDelegate paints at fixed tab stops, with the
 * file offset drawn as a last column from the item's data. "&Log to File" calls the request
 * handler and then closes the dialog.
 */
#include "window/ErrorDlg.h"

#include "report/RunLog.h"
#include "window/ControlIds.h"
#include "platform/qt/DialogUnits.h"

#include <algorithm>

#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>

namespace {

constexpr int FILE_OFFSET_ROLE = Qt::UserRole + 1;

// The dialog is wider than its four described columns by the fifth, "File
// Offset:"; everything else keeps its place relative to them.
constexpr int OFFSET_COLUMN_DU = 60;

// Draws each tab-separated column of a line at its tab stop.
class CTabStopDelegate final : public QStyledItemDelegate
{
public:
    CTabStopDelegate(QVector<int> stops, QObject* pParent) : QStyledItemDelegate(pParent), m_stops(std::move(stops)) {}

    void paint(QPainter* pPainter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem opt(option);
        initStyleOption(&opt, index);
        const QStringList parts = opt.text.split(QLatin1Char('\t'));
        opt.text.clear();
        // The item's frame and background are drawn with its text emptied, so the columns drawn
        // below are not drawn twice.
        opt.widget->style()->drawControl(QStyle::CE_ItemViewItem, &opt, pPainter, opt.widget);
        pPainter->save();
        pPainter->setPen(opt.palette.color(QPalette::Text));
        QStringList columns = parts;
        // The position in the file is the item's data, not its text: the
        // line itself keeps the form the log and earlier versions gave it.
        if (const QVariant offset = index.data(FILE_OFFSET_ROLE); offset.isValid())
            columns << offset.toString();
        for (int i = 0; i < columns.size(); ++i) {
            // Column 0 starts at the cell's left edge, and column i at stop i-1; a column past the
            // last stop falls back to the last stop. With four stops, the offset drawn as a fifth
            // column lands at du.X(239), under "File Offset:".
            const int left =
                opt.rect.left() + 2 + (i == 0 ? 0 : m_stops.value(i - 1, m_stops.isEmpty() ? 0 : m_stops.back()));
            const QRect cell(left, opt.rect.top(), opt.rect.right() - left, opt.rect.height());
            pPainter->drawText(cell, Qt::AlignLeft | Qt::AlignVCenter, columns[i]);
        }
        pPainter->restore();
    }

private:
    QVector<int> m_stops;
};

}

CErrorDlg::CErrorDlg(QWidget* pParent) : QDialog(pParent)
{
    setWindowTitle(QStringLiteral("Data Integrity Errors"));
    setObjectName(QString::number(IDD_ERRORS));
    const CDialogUnits du(font());
    // The width is 255 + 60 = 315 dialog units: the four described columns plus the offset column.
    setFixedSize(du.X(255 + OFFSET_COLUMN_DU), du.Y(138));

    auto* pIntro = new QLabel(QStringLiteral("The following errors occurred during testing:"), this);
    pIntro->setGeometry(du.Rect(7, 7, 200, 8));
    const struct
    {
        int x, cx;
        const char* text;
    } headings[] = {{7, 62, "I/O Size:"},
                    {71, 50, "Buffer Index:"},
                    {122, 62, "Expected Value:"},
                    {186, 60, "Actual Value:"},
                    {246, 60, "File Offset:"}};
    for (const auto& h : headings) {
        auto* pHeading = new QLabel(QString::fromLatin1(h.text), this);
        pHeading->setGeometry(du.Rect(h.x, 20, h.cx, 8));
    }

    m_pList = new QListWidget(this);
    m_pList->setObjectName(QString::number(IDC_ERROR_LIST));
    // Ten units shorter than it was, for the count below it.
    m_pList->setGeometry(du.Rect(7, 30, 241 + OFFSET_COLUMN_DU, 72));
    m_pList->setSelectionMode(QAbstractItemView::NoSelection);
    m_pList->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_pList->setSortingEnabled(false);
    m_pList->setUniformItemSizes(true);   // thousands of lines stay cheap to lay out
    m_pList->setItemDelegate(new CTabStopDelegate({du.X(62), du.X(113), du.X(178), du.X(239)}, m_pList));

    m_pCount = new QLabel(this);
    m_pCount->setObjectName(QString::number(IDC_ERROR_COUNT));
    m_pCount->setGeometry(du.Rect(7, 105, 241 + OFFSET_COLUMN_DU, 8));

    auto* pOk = new QPushButton(QStringLiteral("&OK"), this);
    pOk->setObjectName(QString::number(IDC_OK));
    // Each button is shifted by half the extra width, which keeps the pair centred under the wider
    // list.
    pOk->setGeometry(du.Rect(70 + OFFSET_COLUMN_DU / 2, 117, 50, 14));
    pOk->setDefault(true);
    connect(pOk, &QPushButton::clicked, this, &QDialog::accept);

    auto* pLog = new QPushButton(QStringLiteral("&Log to File"), this);
    pLog->setObjectName(QString::number(IDC_LOG_TO_FILE));
    pLog->setGeometry(du.Rect(135 + OFFSET_COLUMN_DU / 2, 117, 50, 14));
    connect(pLog, &QPushButton::clicked, this, &CErrorDlg::OnLogToFile);

    OnInitDialog();
}

CErrorDlg::~CErrorDlg() = default;

void CErrorDlg::SetLogRequest(std::function<void()> fnRequest)
{
    m_fnLogRequest = std::move(fnRequest);
}

void CErrorDlg::SetErrors(std::vector<DataErrorRecord> errors)
{
    DataErrors all;
    // Every given record counts as one error, so the count line reports exactly as many errors as
    // there are records.
    all.nCounted = errors.size();
    all.records = std::move(errors);
    SetErrors(std::move(all));
}

void CErrorDlg::SetErrors(DataErrors errors)
{
    m_errors = std::move(errors);
    OnInitDialog();
}

QString CErrorDlg::CountText() const
{
    return m_pCount->text();
}

void CErrorDlg::OnInitDialog()
{
    m_pList->clear();
    const std::vector<DataErrorRecord>& records = m_errors.records;
    // At most MAX_DATA_ERRORS lines are listed. The count text is told how many were listed, so it
    // can differ from nCounted.
    const size_t n = std::min<size_t>(records.size(), MAX_DATA_ERRORS);
    QStringList lines;
    lines.reserve(static_cast<qsizetype>(n));
    for (size_t i = 0; i < n; ++i)
        lines << QString::fromStdString(FormatErrorDialogLine(records[i]));
    m_pList->addItems(lines);
    // Offsets only where the run gave them, one per record.
    if (m_errors.offsets.size() >= n)
        for (size_t i = 0; i < n; ++i)
            m_pList->item(static_cast<int>(i))
                ->setData(FILE_OFFSET_ROLE, QString::number(static_cast<qulonglong>(m_errors.offsets[i])));
    m_pCount->setText(QString::fromStdString(ErrorCountText(m_errors.nCounted, m_errors.nReads, n)));
}

void CErrorDlg::OnLogToFile()
{
    if (m_fnLogRequest)
        m_fnLogRequest();
    // The request is made first, and then done(0) closes the dialog with result 0, the value of
    // Rejected.
    done(0);
}
