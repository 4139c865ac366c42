#include "window/BenchView.h"

#include "document/BenchDoc.h"
#include "document/Evidence.h"
#include "platform/base/MessageBox.h"
#include "platform/qt/FileDialogs.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/window/ChartTestSupport.h"
#include "tests/window/ToolTipTestSupport.h"
#include "window/FormTemplate.h"
#include "report/RateFormat.h"
#include "window/ResultsTable.h"
#include "report/TargetRules.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sys/mount.h>
#include <filesystem>
#include <memory>

namespace {

// Inside a read bar, the pixels of the bar's own colour and the others: a
// hatched (marked) bar has more of the others.
struct BarPixels
{
    int nSolid = 0;
    int nPale = 0;
};
BarPixels ReadBarPixels(const QImage& image, const ChartRect& bar)
{
    BarPixels pixels;
    for (int x = bar.left + 2; x < bar.right - 2; ++x)
        for (int y = bar.top; y < bar.bottom; ++y)
            (Pixel(image, x, y) == READ_COLOUR ? pixels.nSolid : pixels.nPale) += 1;
    return pixels;
}

// Every label and check box of the form shows its whole text.
void ExpectTextsFit(const CBenchView& view)
{
    for (QLabel* p : view.findChildren<QLabel*>()) {
        if (p->text().isEmpty())
            continue;
        SCOPED_TRACE(p->objectName().toStdString() + " " + p->text().toStdString());
        EXPECT_LE(p->sizeHint().width(), p->width());
        EXPECT_LE(p->fontMetrics().height(), p->height());
    }
    for (QCheckBox* p : view.findChildren<QCheckBox*>()) {
        SCOPED_TRACE(p->text().toStdString());
        EXPECT_LE(p->sizeHint().width(), p->width());
        EXPECT_LE(p->fontMetrics().height(), p->height());
    }
}

class BenchViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_doc.OnNewDocument();
        m_view.SetDocument(&m_doc);
        m_view.SetMountSource([this] { return m_mounts; });
    }

    QComboBox* Combo(int id) { return m_view.findChild<QComboBox*>(QString::number(id)); }
    QCheckBox* Check(int id) { return m_view.findChild<QCheckBox*>(QString::number(id)); }
    QWidget* Item(int id) { return m_view.findChild<QWidget*>(QString::number(id)); }
    std::string Text(int id) { return m_view.GetDlgItemText(id); }
    // What a user's choice in a list does: the selection, then its notification.
    void Choose(int id, int index)
    {
        Combo(id)->setCurrentIndex(index);
        emit Combo(id)->activated(index);
    }

    // Rows 3..5 hold a 100 MB/s write and a 1.5 KB/s read, row 6 a 2 KB/s
    // read only: the table and the chart both start at row 3 (4 KiB).
    void ExpectFirstMeasuredRowInSlotZero()
    {
        EXPECT_EQ(Text(IDC_TABLE_SIZE + 0), "4 KiB");
        EXPECT_EQ(Text(IDC_TABLE_WRITE + 0), "100 MB/s");
        EXPECT_EQ(Text(IDC_TABLE_READ + 0), "1.50 KB/s");
        EXPECT_EQ(Text(IDC_TABLE_SIZE + 2), "16 KiB");
        EXPECT_EQ(Text(IDC_TABLE_SIZE + 3), "32 KiB");
        EXPECT_EQ(Text(IDC_TABLE_WRITE + 3), "");
        EXPECT_EQ(Text(IDC_TABLE_READ + 3), "2 KB/s");
        EXPECT_EQ(Text(IDC_TABLE_SIZE + 4), "");

        // The chart: write bars in slots 0..2 up to the scale's length, none
        // in slots 3 and 4; the reads are too small to show.
        const QImage image = m_view.grab().toImage();
        const ChartLayout layout = m_view.Chart().GetChartLayout();
        ASSERT_GT(layout.barHeight, 0);
        const int x = layout.left + layout.width / 20;   // between the left edge and the first gridline
        for (int k = 0; k <= 4; ++k) {
            SCOPED_TRACE("slot " + std::to_string(k));
            const ChartRect label = FormRect(m_view, IDC_TABLE_SIZE + k);
            const int y = label.top + 1 + layout.barHeight / 2;
            if (k > 2) {
                EXPECT_EQ(Pixel(image, x, y), WHITE_COLOUR);
                continue;
            }
            const ChartRect bar = SlotBar(m_view, 100000000, BAR_WRITE, k);
            ASSERT_FALSE(bar.IsEmpty());
            EXPECT_EQ(Pixel(image, x, y), WRITE_COLOUR);
            EXPECT_EQ(Pixel(image, bar.right - 1, y), WRITE_COLOUR);
            if (bar.right + 2 < layout.left + layout.width - 1) {
                EXPECT_NE(Pixel(image, bar.right + 1, y), WRITE_COLOUR);
            }
        }
    }

    CBenchDoc m_doc;
    CBenchView m_view;
    std::vector<MountEntry> m_mounts;
    CMessageBoxRecorder m_boxes;
};

TEST_F(BenchViewTest, NewDocumentShowsEveryDefaultAndAnEmptyTable)
{
    m_view.OnInitialUpdate();
    EXPECT_TRUE(m_boxes.empty());
    EXPECT_EQ(Text(IDC_DRIVE), m_doc.drive);
    EXPECT_EQ(Text(IDC_IOSIZE1), "512 B");
    EXPECT_EQ(Text(IDC_IOSIZE2), "64 MiB");
    EXPECT_EQ(Text(IDC_FILESIZE), "256 MiB");
    EXPECT_EQ(Text(IDC_QUEUEDEPTH), "4");
    EXPECT_EQ(Combo(IDC_QUEUEDEPTH)->count(), 15);
    EXPECT_EQ(Text(IDC_PATTERN), "00000000");
    EXPECT_TRUE(Check(IDC_DIRECTIO)->isChecked());
    EXPECT_FALSE(Check(IDC_WRITECACHE)->isChecked());
    EXPECT_FALSE(Check(IDC_VERIFY)->isChecked());
    EXPECT_FALSE(Check(IDC_CONTINUOUS)->isChecked());
    EXPECT_EQ(Text(IDC_RUNTIME), "30");
    EXPECT_EQ(Text(IDC_DESCRIPTION), "<< Description >>");
    EXPECT_EQ(Text(IDC_UNITS), "MB/s");
    EXPECT_FALSE(m_doc.IsModified());
    for (int k = 0; k < NUM_TABLE_SLOTS; ++k) {
        EXPECT_EQ(Text(IDC_TABLE_SIZE + k), "");
        EXPECT_EQ(Text(IDC_TABLE_WRITE + k), "");
        EXPECT_EQ(Text(IDC_TABLE_READ + k), "");
    }
}

TEST_F(BenchViewTest, SizeRangeAndFileSizeRules)
{
    m_view.OnInitialUpdate();
    Choose(IDC_FILESIZE, 0);   // 64 KiB over the full range
    EXPECT_EQ(m_doc.filesize, 65536u);
    EXPECT_EQ(m_doc.iosize1, 0);
    EXPECT_EQ(m_doc.iosize2, 7);
    EXPECT_EQ(Text(IDC_IOSIZE2), "64 KiB");

    Choose(IDC_IOSIZE1, 8);   // 128 KiB first size over a 64 KiB file
    EXPECT_EQ(m_doc.filesize, 131072u);
    EXPECT_EQ(Combo(IDC_FILESIZE)->currentIndex(), 1);
    EXPECT_EQ(m_doc.iosize2, 8);   // first above last raises last
    EXPECT_EQ(Text(IDC_IOSIZE2), "128 KiB");

    Choose(IDC_IOSIZE2, 3);   // last below first lowers first
    EXPECT_EQ(m_doc.iosize1, 3);
    EXPECT_EQ(Text(IDC_IOSIZE1), "4 KiB");
}

TEST_F(BenchViewTest, VerifyDataForcesDepthOneAndRestoresTheChosenDepth)
{
    m_view.OnInitialUpdate();
    Choose(IDC_QUEUEDEPTH, 11);
    ASSERT_EQ(m_doc.queuedepth, 32);
    EXPECT_FALSE(Item(IDC_PATTERN)->isVisibleTo(&m_view));
    Check(IDC_VERIFY)->click();
    EXPECT_EQ(m_doc.queuedepth, 1);
    EXPECT_EQ(Text(IDC_QUEUEDEPTH), "1");
    EXPECT_FALSE(Combo(IDC_QUEUEDEPTH)->isEnabled());
    EXPECT_TRUE(Item(IDC_PATTERN)->isVisibleTo(&m_view));
    EXPECT_TRUE(Item(IDC_PATTERN_LABEL)->isVisibleTo(&m_view));
    EXPECT_TRUE(Item(IDC_CONTINUOUS)->isVisibleTo(&m_view));
    Check(IDC_VERIFY)->click();
    EXPECT_EQ(m_doc.queuedepth, 32);
    EXPECT_EQ(Text(IDC_QUEUEDEPTH), "32");
    EXPECT_TRUE(Combo(IDC_QUEUEDEPTH)->isEnabled());
    EXPECT_FALSE(Item(IDC_PATTERN)->isVisibleTo(&m_view));
}

TEST_F(BenchViewTest, RunContinuouslyCaptionAndMinutes)
{
    m_view.OnInitialUpdate();
    EXPECT_EQ(Text(IDC_CONTINUOUS), "R&un Continuously");
    Check(IDC_VERIFY)->click();
    EXPECT_FALSE(Item(IDC_RUNTIME)->isVisibleTo(&m_view));
    Check(IDC_CONTINUOUS)->click();
    EXPECT_EQ(m_doc.continuousio, 1);
    EXPECT_EQ(Text(IDC_CONTINUOUS), "R&un Continuously for:");
    EXPECT_TRUE(Item(IDC_RUNTIME)->isVisibleTo(&m_view));
    EXPECT_TRUE(Item(IDC_MINUTES_LABEL)->isVisibleTo(&m_view));
    Check(IDC_VERIFY)->click();   // minutes need both
    EXPECT_FALSE(Item(IDC_RUNTIME)->isVisibleTo(&m_view));
    EXPECT_EQ(m_doc.continuousio, 1);
}

TEST_F(BenchViewTest, DriveListFromMountsAndExactTargetMatch)
{
    const std::string tmp = std::filesystem::temp_directory_path().string();
    m_mounts = {{"/", "(/) sda1, ext4, 12.0 GiB free", "/dev/sda1", "ext4",
                 MountSpace{uint64_t(40) << 30, uint64_t(12) << 30}},
                {tmp, "(" + tmp + ") tmpfs", "tmpfs", "tmpfs", std::nullopt}};
    m_doc.drive = tmp;
    m_view.OnInitialUpdate();
    EXPECT_TRUE(m_boxes.empty());
    EXPECT_EQ(Combo(IDC_DRIVE)->count(), 2);
    EXPECT_EQ(Combo(IDC_DRIVE)->currentIndex(), 1);
    EXPECT_EQ(m_doc.drivecount, 2);
    Choose(IDC_DRIVE, 0);
    EXPECT_EQ(m_doc.drive, "/");
    EXPECT_EQ(Text(IDC_DRIVE), "(/) sda1, ext4, 12.0 GiB free");
}

TEST_F(BenchViewTest, MissingTargetIsAppendedWithItsNotice)
{
    struct Case
    {
        const char* drive;
        const char* text;
    };
    const Case cases[] = {
        {"Q:", "Drive (Q:) not found.\n Information will be loaded."},
        {"0x00:", "Drive (0x00:) not found.\n Information will be loaded."},   // letter byte 0 of an archive
        {"0xFF:", "Drive (0xFF:) not found.\n Information will be loaded."},
        {"0x41:", "Path 0x41: not found.\n Information will be loaded."},   // 'A' would be a letter
        {"\\\\srv\\share\\deep", "\\\\srv\\share\\deep is not a network share. Information will be loaded."},
        {"/no/such/dir", "Path /no/such/dir not found.\n Information will be loaded."},
        {"\\\\srv\\share", nullptr},   // a server share is taken on trust
    };
    m_mounts = {{"/", "(/) root", "", "", std::nullopt}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.drive);
        m_boxes.clear();
        m_doc.drive = c.drive;
        m_view.OnInitialUpdate();
        EXPECT_EQ(Combo(IDC_DRIVE)->count(), 2);
        EXPECT_EQ(Combo(IDC_DRIVE)->currentIndex(), 1);
        EXPECT_EQ(Text(IDC_DRIVE), c.drive);
        EXPECT_EQ(m_doc.drive, c.drive);
        if (c.text) {
            ASSERT_EQ(m_boxes.size(), 1u);
            EXPECT_EQ(m_boxes[0].text, c.text);
            EXPECT_EQ(m_boxes[0].type, unsigned(MB_ICONEXCLAMATION));
        } else {
            EXPECT_TRUE(m_boxes.empty());
        }
    }
}

TEST_F(BenchViewTest, BrowsingTheSameFolderTwiceAddsOneEntry)
{
    m_view.OnInitialUpdate();
    const int before = Combo(IDC_DRIVE)->count();
    const std::string dir = std::filesystem::temp_directory_path().string();
    CScriptedFileDialogs dialogs;
    dialogs.Answer(dir);
    dialogs.Answer(dir);
    dialogs.Answer("");
    for (int i = 0; i < 3; ++i)
        qobject_cast<QPushButton*>(Item(IDC_BROWSE))->click();
    EXPECT_EQ(Combo(IDC_DRIVE)->count(), before + 1);
    EXPECT_EQ(Text(IDC_DRIVE), dir);
    EXPECT_EQ(m_doc.drive, dir);
    EXPECT_EQ(m_doc.drivecount, before + 1);
    EXPECT_TRUE(m_boxes.empty());
}

// "..." takes only a folder a test file can go into: kernel interfaces and
// read-only file systems are refused with the notice, though root may
// "write" to them, and the list stays as it was.
TEST_F(BenchViewTest, BrowsingRefusesPseudoAndReadOnlyFileSystems)
{
    m_view.OnInitialUpdate();
    const int before = Combo(IDC_DRIVE)->count();
    const std::string drive = m_doc.drive;
    QTemporaryDir readOnly;
    ASSERT_TRUE(readOnly.isValid());
    const std::string ro = readOnly.path().toStdString();
    const bool bMounted = ::mount("tarnwick-ro", ro.c_str(), "tmpfs", MS_RDONLY, "size=1m") == 0;
    std::vector<std::string> refused = {"/proc", "/proc/self", "/sys", "/sys/kernel", "/dev"};
    if (bMounted)
        refused.push_back(ro);
    for (const std::string& folder : refused) {
        SCOPED_TRACE(folder);
        if (!std::filesystem::is_directory(folder))
            continue;
        m_boxes.clear();
        CScriptedFileDialogs dialogs;
        dialogs.Answer(folder);
        qobject_cast<QPushButton*>(Item(IDC_BROWSE))->click();
        ASSERT_EQ(m_boxes.size(), 1u);
        EXPECT_EQ(m_boxes[0].text, folder + " is not accessible. You may not have permission to use this resource.");
        EXPECT_EQ(Combo(IDC_DRIVE)->count(), before);
        EXPECT_EQ(m_doc.drive, drive);
    }
    if (bMounted)
        ::umount(ro.c_str());
    else
        std::cerr << "read-only tmpfs not checked: mount refused (" << std::strerror(errno) << ")\n";
    // A folder on a file system that holds files is taken.
    EXPECT_TRUE(IsTestableFolder(std::filesystem::temp_directory_path().string()));
}

TEST_F(BenchViewTest, PaintShowsTheFirstMeasuredRowInSlotZero)
{
    for (int r = 3; r <= 5; ++r) {
        m_doc.rates[r].writebps = 100000000;
        m_doc.rates[r].readbps = 1500;
        m_doc.rates[r].flags = RATE_WRITEBPS | RATE_READBPS | RATE_WRITEIOPS | RATE_READIOPS;
    }
    m_doc.rates[6].readbps = 2000;
    m_doc.rates[6].flags = RATE_READBPS;   // read values only
    m_view.OnInitialUpdate();
    ExpectFirstMeasuredRowInSlotZero();
}

// The same results through a real result file: saved, then opened into a
// fresh document, whose range starts before the first measured row.
TEST_F(BenchViewTest, PaintOfAnOpenedFileShowsItsFirstMeasuredRowInSlotZero)
{
    const int firstRows[] = {0, 2};   // 512 B and 2 KiB; results from 4 KiB (row 3)
    for (int first : firstRows) {
        SCOPED_TRACE("range from row " + std::to_string(first));
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const std::string path = dir.filePath(QStringLiteral("results.bmk")).toStdString();
        {
            CBenchDoc saved;
            ASSERT_TRUE(saved.OnNewDocument());
            saved.iosize1 = saved.runiosize1 = first;
            for (int r = 3; r <= 5; ++r) {
                saved.rates[r].writebps = 100000000;
                saved.rates[r].writeiops = 100000000 / saved.rates[r].iosize;
                saved.rates[r].readbps = 1500;
                saved.rates[r].readiops = 1;
                saved.rates[r].flags = RATE_WRITEBPS | RATE_READBPS | RATE_WRITEIOPS | RATE_READIOPS;
            }
            saved.rates[6].readbps = 2000;
            saved.rates[6].flags = RATE_READBPS;
            ASSERT_TRUE(saved.OnSaveDocument(path.c_str()));
        }
        CBenchDoc opened;
        ASSERT_TRUE(opened.OnNewDocument());
        ASSERT_TRUE(opened.OnOpenDocument(path.c_str()));
        ASSERT_EQ(opened.iosize1, first);
        for (int r = 0; r < 3; ++r)
            EXPECT_EQ(opened.rates[r].flags, 0) << "row " << r;
        m_boxes.clear();
        m_view.SetDocument(&opened);
        m_view.OnInitialUpdate();
        EXPECT_TRUE(m_boxes.empty());
        ExpectFirstMeasuredRowInSlotZero();
        m_view.SetDocument(&m_doc);
    }
}

// A pattern the list does not have shows as none chosen; working the form
// leaves it in the document, and so in the saved file, until the user
// chooses a pattern.
TEST_F(BenchViewTest, PatternTheListDoesNotHaveStaysUntilOneIsChosen)
{
    struct Case
    {
        int64_t pattern;
        int index;   // the list's selection
    } const cases[] = {{13, -1}, {-1, -1}, {1000, -1}, {4294967296, -1}, {-4294967296, -1}, {12, 12}, {0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.pattern));
        m_doc.OnNewDocument();
        m_doc.pattern = c.pattern;
        m_view.OnInitialUpdate();
        EXPECT_EQ(Combo(IDC_PATTERN)->currentIndex(), c.index);
        Check(IDC_VERIFY)->click();
        Choose(IDC_FILESIZE, 0);
        Check(IDC_VERIFY)->click();
        m_view.OnUpdate();
        EXPECT_EQ(Combo(IDC_PATTERN)->currentIndex(), c.index);
        EXPECT_EQ(m_doc.pattern, c.pattern);

        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const std::string path = dir.filePath(QStringLiteral("p.bmk")).toStdString();
        ASSERT_TRUE(m_doc.OnSaveDocument(path.c_str()));
        CBenchDoc opened;
        ASSERT_TRUE(opened.OnOpenDocument(path.c_str()));
        EXPECT_EQ(opened.pattern, c.pattern);

        Choose(IDC_PATTERN, 3);
        EXPECT_EQ(m_doc.pattern, 3);
    }
}

TEST_F(BenchViewTest, LabelsFitTheirPlaces)
{
    m_view.OnInitialUpdate();
    ExpectTextsFit(m_view);
    // Table rows sit in the chart area's height.
    const QRect chart = Item(IDC_CHART)->geometry();
    EXPECT_GE(Item(IDC_TABLE_SIZE)->y(), chart.top());
    EXPECT_LE(Item(IDC_TABLE_SIZE + 20)->geometry().bottom(), chart.bottom());
}

// The form built under an application font of the given scale, every row
// measured so that the table's labels carry their widest texts.
class ScaledForm
{
public:
    explicit ScaledForm(int scale) : m_saved(QApplication::font())
    {
        QFont font = m_saved;
        if (font.pointSizeF() > 0)
            font.setPointSizeF(font.pointSizeF() * scale);
        else
            font.setPixelSize(font.pixelSize() * scale);
        QApplication::setFont(font);
        m_doc.OnNewDocument();
        for (RateEntry& row : m_doc.rates) {
            // "888.88 MB/s", "888.88K IO/s": the longest texts of their units, in wide digits.
            row.writebps = 888880000;
            row.readbps = 444440000;
            row.writeiops = 888880;
            row.readiops = 444440;
            row.flags = RATE_WRITEBPS | RATE_READBPS | RATE_WRITEIOPS | RATE_READIOPS;
        }
        m_doc.maxbps = 888880000;
        m_doc.maxiops = 888880;
        m_pView = std::make_unique<CBenchView>();
        m_pView->SetDocument(&m_doc);
        m_pView->SetMountSource([] { return std::vector<MountEntry>{}; });
        m_pView->OnInitialUpdate();
    }
    ~ScaledForm()
    {
        m_pView.reset();
        QApplication::setFont(m_saved);
    }
    ScaledForm(const ScaledForm&) = delete;
    ScaledForm& operator=(const ScaledForm&) = delete;

    CBenchView& View() { return *m_pView; }
    CMessageBoxRecorder m_boxes;

private:
    QFont m_saved;
    CBenchDoc m_doc;
    std::unique_ptr<CBenchView> m_pView;
};

// A font scale and a unit, the rates every row holds and the text of the
// first row's write rate.
struct FontCase
{
    int scale;
    RateUnit unit;
    uint64_t write;
    uint64_t read;
    const char* writeText;
};

const FontCase FONT_CASES[] = {
    {1, UNITS_DECIMAL, 888880000, 444440000, "888.88 MB/s"},
    {2, UNITS_DECIMAL, 888880000, 444440000, "888.88 MB/s"},
    {1, UNITS_IOPS, 888880, 444440, "888.88K IO/s"},
    {2, UNITS_IOPS, 888880, 444440, "888.88K IO/s"},
};

// Every table row sits on the chart row the chart's layout paints for it,
// with every row's bars nWrite and nRead long.
void ExpectTableRowsOnTheChartRows(CBenchView& view, uint64_t nWrite, uint64_t nRead)
{
    const ChartLayout layout = view.Chart().GetChartLayout();
    const ChartRect chart = FormRect(view, IDC_CHART);
    ASSERT_GT(layout.barHeight, 0);
    const QImage image = view.grab().toImage();
    for (int k = 0; k < NUM_TABLE_SLOTS; ++k) {
        SCOPED_TRACE("row " + std::to_string(k));
        const ChartRect label = FormRect(view, IDC_TABLE_SIZE + k);
        // The three labels of a row share its line.
        for (int id : {IDC_TABLE_WRITE + k, IDC_TABLE_READ + k}) {
            EXPECT_EQ(FormRect(view, id).top, label.top);
            EXPECT_EQ(FormRect(view, id).bottom, label.bottom);
        }
        const ChartRect write = SlotBar(view, nWrite, BAR_WRITE, k);
        const ChartRect read = SlotBar(view, nRead, BAR_READ, k);
        ASSERT_FALSE(write.IsEmpty());
        ASSERT_FALSE(read.IsEmpty());
        // Both bars inside the label's line and inside the chart, write above read.
        EXPECT_GE(write.top, label.top);
        EXPECT_LE(write.bottom, read.top);
        EXPECT_LE(read.bottom, label.bottom);
        EXPECT_GT(write.top, chart.top);
        EXPECT_LT(read.bottom, chart.bottom);
        if (k + 1 < NUM_TABLE_SLOTS) {
            EXPECT_LE(read.bottom, FormRect(view, IDC_TABLE_SIZE + k + 1).top);
        }
        // And the paint put them there.
        const int x = chart.left + (chart.right - chart.left) / 20;
        EXPECT_EQ(Pixel(image, x, (write.top + write.bottom - 1) / 2), WRITE_COLOUR);
        EXPECT_EQ(Pixel(image, x, (read.top + read.bottom - 1) / 2), READ_COLOUR);
        EXPECT_EQ(Pixel(image, x, label.top), WHITE_COLOUR);
    }
}

// At the default font and at twice its size, in the unit with the longest
// rate texts too: no text is cut, and every table row sits on the chart row
// the chart's layout paints for it.
TEST(BenchViewFontTest, LabelsFitAndTableRowsLineUpWithTheChartRows)
{
    int defaultChartHeight = 0;
    for (const FontCase& c : FONT_CASES) {
        SCOPED_TRACE("font x" + std::to_string(c.scale) + " unit " + std::to_string(c.unit));
        ScaledForm form(c.scale);
        CBenchView& view = form.View();
        EXPECT_TRUE(form.m_boxes.empty());
        if (c.unit != UNITS_DECIMAL) {
            auto* pUnits = view.findChild<QComboBox*>(QString::number(IDC_UNITS));
            pUnits->setCurrentIndex(c.unit);
            emit pUnits->activated(c.unit);
        }
        ASSERT_EQ(view.GetUnits(), c.unit);
        ASSERT_EQ(view.GetDlgItemText(IDC_TABLE_SIZE + 20), "64 MiB");
        ASSERT_EQ(view.GetDlgItemText(IDC_TABLE_WRITE + 0), c.writeText);

        // The font took effect: the form grew with it.
        const int chartHeight = view.GetDlgItem(IDC_CHART)->height();
        if (c.scale == 1) {
            defaultChartHeight = chartHeight;
        } else {
            EXPECT_GE(chartHeight * 2, defaultChartHeight * 3);
        }

        ExpectTextsFit(view);

        ASSERT_NO_FATAL_FAILURE(ExpectTableRowsOnTheChartRows(view, c.write, c.read));
    }
}

// Rows 3 and 4 at 100 MB/s both ways without Direct I/O: every write
// reached the device, 2 % of the reads did.
void FillCachedReads(CBenchDoc& doc)
{
    doc.directio = 0;
    doc.iosize1 = 3;
    doc.iosize2 = 4;
    for (int r = 3; r <= 4; ++r) {
        doc.rates[r].writebps = doc.rates[r].readbps = 100000000;
        doc.rates[r].writeiops = doc.rates[r].readiops = 1000;
        doc.rates[r].flags = RATE_WRITEBPS | RATE_READBPS | RATE_WRITEIOPS | RATE_READIOPS;
        doc.rates[r].writedevice = 100;
        doc.rates[r].readdevice = 2;
    }
    doc.maxbps = 100000000;
}

// Direct I/O, whether the target compresses, and the write and read shares
// that reached the device: results that call for a sentence beside Start.
struct EvidenceCase
{
    int32_t nDirect;
    bool bCompresses;
    int16_t nWrite;
    int16_t nRead;
};

const EvidenceCase EVIDENCE_CASES[] = {
    {0, false, 100, 2}, {0, false, 1, 2},  {0, false, 1, 100},
    {1, false, 100, 2}, {1, true, 2, 100}, {1, false, 400, 100},
};

}

// Rates the device counters put in doubt keep their texts; their tooltips
// say the share and what it means, their bars are drawn pale and hatched,
// and the sentence beside Start says what happened and what to do, in full.
TEST_F(BenchViewTest, MarkedRatesAndTheSentenceBesideStart)
{
    FillCachedReads(m_doc);
    m_view.OnInitialUpdate();

    EXPECT_EQ(Text(IDC_TABLE_READ + 0), "100 MB/s");
    const std::string readTip = ShownToolTip(Item(IDC_TABLE_READ + 0));
    EXPECT_NE(readTip.find("Read: 2 % of the requested bytes"), std::string::npos) << readTip;
    EXPECT_NE(readTip.find("served from cache"), std::string::npos) << readTip;
    const QColor normal = m_view.palette().color(QPalette::WindowText);
    EXPECT_NE(Item(IDC_TABLE_READ + 0)->palette().color(QPalette::WindowText), normal);
    EXPECT_NE(ShownToolTip(Item(IDC_TABLE_WRITE + 0)).find("Write: 100 %"), std::string::npos);
    EXPECT_EQ(Item(IDC_TABLE_WRITE + 0)->palette().color(QPalette::WindowText), normal);

    // The read bar: pale with lines of its colour; the write bar solid.
    const QImage image = m_view.grab().toImage();
    const ChartRect readBar = SlotBar(m_view, 100000000, BAR_READ, 0);
    const ChartRect writeBar = SlotBar(m_view, 100000000, BAR_WRITE, 0);
    ASSERT_FALSE(readBar.IsEmpty());
    const BarPixels pixels = ReadBarPixels(image, readBar);
    EXPECT_GT(pixels.nSolid, 0);
    EXPECT_GT(pixels.nPale, pixels.nSolid);
    EXPECT_EQ(Pixel(image, (writeBar.left + writeBar.right) / 2, (writeBar.top + writeBar.bottom) / 2), WRITE_COLOUR);

    // Every sentence fits its place beside Start.
    auto* pNote = qobject_cast<QLabel*>(Item(IDC_EVIDENCE));
    ASSERT_NE(pNote, nullptr);
    for (const EvidenceCase& c : EVIDENCE_CASES) {
        SCOPED_TRACE(testing::Message() << c.nDirect << c.bCompresses << " " << c.nWrite << " " << c.nRead);
        m_doc.directio = c.nDirect;
        m_doc.m_bTargetCompresses = c.bCompresses;
        for (int r = 3; r <= 4; ++r) {
            m_doc.rates[r].writedevice = c.nWrite;
            m_doc.rates[r].readdevice = c.nRead;
        }
        m_view.OnUpdate();
        EXPECT_TRUE(pNote->isVisibleTo(&m_view));
        EXPECT_EQ(pNote->text().toStdString(), EvidenceSentence(m_doc));
        EXPECT_FALSE(pNote->text().isEmpty());
        EXPECT_LE(pNote->heightForWidth(pNote->width()), pNote->height()) << pNote->text().toStdString();
    }

    // Sound results leave no mark and no sentence.
    for (int r = 3; r <= 4; ++r)
        m_doc.rates[r].writedevice = m_doc.rates[r].readdevice = 100;
    m_view.OnUpdate();
    EXPECT_FALSE(pNote->isVisibleTo(&m_view));
    EXPECT_EQ(Item(IDC_TABLE_READ + 0)->palette().color(QPalette::WindowText), normal);
}

// A verifying run whose 4 KiB reads came back wrong: the read rate keeps its
// number, is marked as doubtful rates are (colour, hatched bar), its
// tooltip starts with the count and the first place in the file, and the
// sentence beside Start says so in full; the write rate is left alone.
TEST_F(BenchViewTest, DataErrorsMarkTheReadRateAndTheSentenceBesideStart)
{
    FillCachedReads(m_doc);
    m_doc.directio = 1;
    m_doc.SetVerifyData(true);
    for (int r = 3; r <= 4; ++r) {
        m_doc.rates[r].writedevice = m_doc.rates[r].readdevice = 100;
        m_doc.rates[r].readcheck = {0, 0};
    }
    m_doc.rates[3].readcheck = {1125, 40960};
    m_view.OnInitialUpdate();

    EXPECT_EQ(Text(IDC_TABLE_READ + 0), "100 MB/s");
    // The tooltip as read: its rich text's lines joined again.
    QTextDocument tip;
    tip.setHtml(Item(IDC_TABLE_READ + 0)->toolTip());
    const std::string readTip =
        tip.toPlainText().replace(QChar::LineSeparator, QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' ')).toStdString();
    EXPECT_EQ(readTip.rfind("Data errors: 1125 words read back differed from what was written, the first at byte "
                            "40960 of the test file.",
                            0),
              0u)
        << readTip;
    const QColor normal = m_view.palette().color(QPalette::WindowText);
    EXPECT_NE(Item(IDC_TABLE_READ + 0)->palette().color(QPalette::WindowText), normal);
    EXPECT_EQ(Item(IDC_TABLE_WRITE + 0)->palette().color(QPalette::WindowText), normal);
    EXPECT_EQ(Item(IDC_TABLE_READ + 1)->palette().color(QPalette::WindowText), normal);
    EXPECT_EQ(Item(IDC_TABLE_READ + 1)->toolTip().toStdString().find("Data errors"), std::string::npos);

    const QImage image = m_view.grab().toImage();
    const ChartRect readBar = SlotBar(m_view, 100000000, BAR_READ, 0);
    ASSERT_FALSE(readBar.IsEmpty());
    const BarPixels pixels = ReadBarPixels(image, readBar);
    EXPECT_GT(pixels.nPale, pixels.nSolid);

    auto* pNote = qobject_cast<QLabel*>(Item(IDC_EVIDENCE));
    ASSERT_NE(pNote, nullptr);
    EXPECT_TRUE(pNote->isVisibleTo(&m_view));
    EXPECT_EQ(pNote->text().toStdString(), "Data errors were found: 1125 words read back differed, the first at byte "
                                           "40960 of the test file (4 KiB reads).");
    EXPECT_LE(pNote->heightForWidth(pNote->width()), pNote->height());

    // The mark goes with the errors.
    m_doc.rates[3].readcheck = {0, 0};
    m_view.OnUpdate();
    EXPECT_FALSE(pNote->isVisibleTo(&m_view));
    EXPECT_EQ(Item(IDC_TABLE_READ + 0)->palette().color(QPalette::WindowText), normal);
}

// A result file does not say whether its target compressed what was
// written; where the target is there, the form asks it, so that low write
// shares of an opened file are called what they are.
TEST_F(BenchViewTest, OpenedSharesAreExplainedByTheTargetsCompression)
{
    std::string strAsked;
    m_view.Run().SetCompressionLookup([&strAsked](const char* pszTarget) {
        strAsked = pszTarget;
        CompressionInfo info;
        info.bCompresses = true;
        return info;
    });
    m_doc.drive = "/mnt/packed";
    m_doc.directio = 1;
    m_doc.iosize1 = m_doc.iosize2 = 3;
    m_doc.rates[3].writebps = m_doc.rates[3].readbps = 100000000;
    m_doc.rates[3].flags = RATE_WRITEBPS | RATE_READBPS | RATE_WRITEIOPS | RATE_READIOPS;
    m_doc.rates[3].writedevice = 3;
    m_doc.rates[3].readdevice = 100;
    m_view.OnInitialUpdate();
    EXPECT_EQ(strAsked, "/mnt/packed/");
    EXPECT_TRUE(m_doc.m_bTargetCompresses);
    EXPECT_EQ(Text(IDC_EVIDENCE).rfind("The file system compressed the test data", 0), 0u) << Text(IDC_EVIDENCE);

    // Without shares there is nothing to explain, and nothing is asked.
    strAsked.clear();
    m_doc.ResetRates();
    m_view.OnInitialUpdate();
    EXPECT_EQ(strAsked, "");
}
