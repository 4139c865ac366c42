// Access, the phase length and the workers on the form: what they show of a
// document, what choosing in them changes, and what a file's unlisted value
// shows.
#include "document/AccessOrder.h"
#include "document/BenchDoc.h"
#include "document/PhaseLength.h"
#include "document/WorkerCount.h"
#include "tests/support/MessageBoxRecorder.h"
#include "window/BenchView.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

class FormSettingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_doc.OnNewDocument();
        m_view.SetDocument(&m_doc);
        m_view.SetMountSource([] { return std::vector<MountEntry>{}; });
        m_view.OnInitialUpdate();
    }

    QComboBox* Combo(int id) { return m_view.findChild<QComboBox*>(QString::number(id)); }
    // What a user's choice in a list does: the selection, then its notification.
    void Choose(int id, int index)
    {
        Combo(id)->setCurrentIndex(index);
        emit Combo(id)->activated(index);
    }
    QStringList Items(int id)
    {
        QStringList items;
        for (int i = 0; i < Combo(id)->count(); ++i)
            items << Combo(id)->itemText(i);
        return items;
    }
    // The document saved and opened again, as a file gives it to the form;
    // pSaved receives the file's text.
    std::unique_ptr<CBenchDoc> SavedAndOpened(QByteArray* pSaved = nullptr)
    {
        QTemporaryDir dir;
        const std::string path = dir.filePath(QStringLiteral("s.bmk")).toStdString();
        EXPECT_TRUE(m_doc.OnSaveDocument(path.c_str()));
        if (pSaved) {
            QFile file(QString::fromStdString(path));
            EXPECT_TRUE(file.open(QIODevice::ReadOnly));
            *pSaved = file.readAll();
        }
        auto pOpened = std::make_unique<CBenchDoc>();
        EXPECT_TRUE(pOpened->OnOpenDocument(path.c_str()));
        return pOpened;
    }

    CMessageBoxRecorder m_boxes;
    CBenchDoc m_doc;
    CBenchView m_view;
};

TEST_F(FormSettingsTest, NewDocumentIsSequentialWithFourSecondPhases)
{
    EXPECT_EQ(Items(IDC_ACCESS), (QStringList{"Sequential", "Random"}));
    EXPECT_EQ(Items(IDC_PHASE), (QStringList{"4 s", "10 s", "30 s", "1 min", "5 min"}));
    EXPECT_EQ(Combo(IDC_ACCESS)->currentText(), "Sequential");
    EXPECT_EQ(Combo(IDC_PHASE)->currentText(), "4 s");
    EXPECT_FALSE(m_doc.IsModified());
}

TEST_F(FormSettingsTest, ChoosingAccessSetsTheOrderKeepsTheSeedAndMarksTheDocument)
{
    m_doc.accessseed = 77;
    Choose(IDC_ACCESS, 1);
    EXPECT_EQ(m_doc.access, AccessOrder::Random);
    EXPECT_EQ(m_doc.accessseed, 77u);
    EXPECT_TRUE(m_doc.IsModified());
    const auto pOpened = SavedAndOpened();
    EXPECT_EQ(pOpened->access, AccessOrder::Random);
    EXPECT_EQ(pOpened->accessseed, 77u);

    m_doc.SetModifiedFlag(false);
    Choose(IDC_ACCESS, 1);   // the same again changes nothing
    EXPECT_FALSE(m_doc.IsModified());
    Choose(IDC_ACCESS, 0);
    EXPECT_EQ(m_doc.access, AccessOrder::Sequential);
    EXPECT_TRUE(m_doc.IsModified());

    // An opened random document shows as such; a new one is sequential with the default seed.
    m_doc.access = AccessOrder::Random;
    m_view.OnUpdate();
    EXPECT_EQ(Combo(IDC_ACCESS)->currentText(), "Random");
    m_doc.OnNewDocument();
    m_view.OnInitialUpdate();
    EXPECT_EQ(Combo(IDC_ACCESS)->currentText(), "Sequential");
    EXPECT_EQ(m_doc.accessseed, DEFAULT_ACCESS_SEED);
}

TEST_F(FormSettingsTest, EachListedPhaseLengthIsSavedInSeconds)
{
    const struct
    {
        int index;
        uint32_t seconds;
    } cases[] = {{1, 10}, {2, 30}, {3, 60}, {4, 300}, {0, DEFAULT_PHASE_SECONDS}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        m_doc.SetModifiedFlag(false);
        Choose(IDC_PHASE, c.index);
        EXPECT_EQ(m_doc.phaseseconds, c.seconds);
        EXPECT_TRUE(m_doc.IsModified());
        EXPECT_EQ(SavedAndOpened()->phaseseconds, c.seconds);
        m_view.OnUpdate();
        EXPECT_EQ(Combo(IDC_PHASE)->currentIndex(), c.index);
    }
}

// A file's length the list does not offer shows as what a run takes for it,
// in an entry after the listed ones, and stays the document's until another
// is chosen.
TEST_F(FormSettingsTest, UnlistedPhaseLengthIsShownAndKept)
{
    const struct
    {
        uint32_t seconds;
        const char* shown;
        int count;   // entries in the list
    } cases[] = {
        {45, "45 s", 6}, {120, "2 min", 6}, {90, "90 s", 6}, {MAX_PHASE_SECONDS, "60 min", 6},
        {2, "4 s", 5},   // a run takes the default
        {0, "4 s", 5},   {60, "1 min", 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        m_doc.OnNewDocument();
        m_doc.phaseseconds = c.seconds;
        m_view.OnInitialUpdate();
        EXPECT_EQ(Combo(IDC_PHASE)->currentText(), c.shown);
        EXPECT_EQ(Combo(IDC_PHASE)->count(), c.count);
        // Choosing the shown entry again keeps the file's value.
        Choose(IDC_PHASE, Combo(IDC_PHASE)->currentIndex());
        EXPECT_EQ(m_doc.phaseseconds, c.seconds);
        EXPECT_EQ(SavedAndOpened()->phaseseconds, c.seconds);
    }
    Choose(IDC_PHASE, 1);
    EXPECT_EQ(m_doc.phaseseconds, 10u);
    m_doc.phaseseconds = 45;
    m_view.OnUpdate();
    Choose(IDC_PHASE, 2);
    m_view.OnUpdate();
    EXPECT_EQ(Combo(IDC_PHASE)->count(), 5);   // the file's entry goes with its value
    EXPECT_EQ(Combo(IDC_PHASE)->currentText(), "30 s");
}

// The Workers list under the queue depth: its label's Alt letter reaches
// it, a new document runs one worker, and each listed count is the
// document's once chosen; one saves no element, as files always were.
TEST_F(FormSettingsTest, WorkersListSetsTheCountAndOneSavesNothing)
{
    auto* pLabel = m_view.findChild<QLabel*>(QString::number(IDC_WORKERS_LABEL));
    ASSERT_NE(pLabel, nullptr);
    EXPECT_EQ(pLabel->text(), "Wor&kers:");
    EXPECT_EQ(pLabel->buddy(), Combo(IDC_WORKERS));
    EXPECT_EQ(Items(IDC_WORKERS), (QStringList{"1", "2", "4", "8", "16", "32", "64"}));
    EXPECT_EQ(Combo(IDC_WORKERS)->currentText(), "1");
    EXPECT_FALSE(m_doc.IsModified());

    const struct
    {
        int index;
        uint32_t workers;
        const char* saved;   // the element the file holds, or none
    } cases[] = {
        {1, 2, "<workers>2</workers>"},
        {3, 8, "<workers>8</workers>"},
        {6, MAX_WORKERS, "<workers>64</workers>"},
        {0, DEFAULT_WORKERS, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.workers);
        m_doc.SetModifiedFlag(false);
        Choose(IDC_WORKERS, c.index);
        EXPECT_EQ(m_doc.workers, c.workers);
        EXPECT_TRUE(m_doc.IsModified());
        QByteArray saved;
        EXPECT_EQ(SavedAndOpened(&saved)->workers, c.workers);
        EXPECT_EQ(saved.contains("<workers>"), c.saved != nullptr);
        if (c.saved) {
            EXPECT_TRUE(saved.contains(c.saved));
        }
        m_view.OnUpdate();
        EXPECT_EQ(Combo(IDC_WORKERS)->currentIndex(), c.index);
    }
    m_doc.SetModifiedFlag(false);
    Choose(IDC_WORKERS, 0);   // the same again changes nothing
    EXPECT_FALSE(m_doc.IsModified());
}

// A file's count shows when it is opened; one the list lacks (3) in an entry
// of its own after the listed ones, kept until another is chosen.
TEST_F(FormSettingsTest, AFilesWorkerCountIsShownAndAnUnlistedOneKept)
{
    const struct
    {
        uint32_t workers;
        const char* shown;
        int count;   // entries in the list
    } cases[] = {{64, "64", 7}, {3, "3", 8}, {48, "48", 8}, {4, "4", 7}, {1, "1", 7}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.workers);
        m_doc.OnNewDocument();
        m_doc.workers = c.workers;
        QByteArray saved;
        const auto pOpened = SavedAndOpened(&saved);
        ASSERT_EQ(pOpened->workers, c.workers);
        m_view.SetDocument(pOpened.get());
        m_view.OnInitialUpdate();
        EXPECT_EQ(Combo(IDC_WORKERS)->currentText(), c.shown);
        EXPECT_EQ(Combo(IDC_WORKERS)->count(), c.count);
        EXPECT_FALSE(pOpened->IsModified());
        // Choosing the shown entry again keeps the file's count.
        Choose(IDC_WORKERS, Combo(IDC_WORKERS)->currentIndex());
        EXPECT_EQ(pOpened->workers, c.workers);
        EXPECT_FALSE(pOpened->IsModified());
        m_view.SetDocument(&m_doc);
    }
    m_doc.workers = 3;
    m_view.OnUpdate();
    Choose(IDC_WORKERS, 2);
    EXPECT_EQ(m_doc.workers, 4u);
    m_view.OnUpdate();
    EXPECT_EQ(Combo(IDC_WORKERS)->count(), 7);   // the file's entry goes with its count
    EXPECT_EQ(Combo(IDC_WORKERS)->currentText(), "4");
}

}
