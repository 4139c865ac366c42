// Access and the phase length on the form: what they show of a document,
// what choosing in them changes, and what a file's unlisted length shows.
#include "document/AccessOrder.h"
#include "document/BenchDoc.h"
#include "document/PhaseLength.h"
#include "tests/support/MessageBoxRecorder.h"
#include "window/BenchView.h"

#include <QComboBox>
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
    // The document saved and opened again, as a file gives it to the form.
    std::unique_ptr<CBenchDoc> SavedAndOpened()
    {
        QTemporaryDir dir;
        const std::string path = dir.filePath(QStringLiteral("s.bmk")).toStdString();
        EXPECT_TRUE(m_doc.OnSaveDocument(path.c_str()));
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

}
