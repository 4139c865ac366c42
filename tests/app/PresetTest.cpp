// File > New from Preset: where it sits, what each shipped preset sets, and
// that a preset starts an untitled document on the user's own target.
#include "FrameTestSupport.h"

#include "app/Presets.h"
#include "document/AccessOrder.h"
#include "document/BenchTables.h"
#include "document/PhaseLength.h"
#include "tests/support/MessageBoxRecorder.h"
#include "window/ControlIds.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QMenu>

#include <filesystem>

namespace {

// The presets are read from the source tree's resources, not from an installed copy.
const std::string PRESETS = TARNWICK_SOURCE_DIR "/resources/presets";

class PresetTest : public FrameTest
{
protected:
    // The folder is set before the base fixture's SetUp and cleared only after its TearDown, so it
    // is in place for everything the base fixture builds and tears down, and later fixtures start
    // without it.
    void SetUp() override
    {
        CMainFrame::SetPresetFolder(PRESETS);
        FrameTest::SetUp();
    }
    void TearDown() override
    {
        FrameTest::TearDown();
        CMainFrame::SetPresetFolder({});
    }

    // The item of the preset menu (or of its group) with that text.
    QAction* Item(const QString& text, const QString& group = {})
    {
        // An empty group searches the top-level preset menu; otherwise the search moves into the
        // submenu whose text matches (the last match if several do) and stays in the top menu if
        // none does. Returns nullptr when no item has the text, which callers assert against.
        QMenu* pMenu = m_pFrame->PresetMenu();
        if (!group.isEmpty())
            for (QAction* pAction : pMenu->actions())
                if (pAction->text() == group)
                    pMenu = pAction->menu();
        for (QAction* pAction : pMenu->actions())
            if (pAction->text() == text)
                return pAction;
        return nullptr;
    }
    // The form's combo boxes are found by object name, the control id written as decimal text.
    QString Shown(int nId) { return m_pView->findChild<QComboBox*>(QString::number(nId))->currentText(); }
};

// Separators are left out, so the indices tests use count only real items.
QStringList Texts(const QMenu* pMenu)
{
    QStringList texts;
    for (const QAction* pAction : pMenu->actions())
        if (!pAction->isSeparator())
            texts << pAction->text();
    return texts;
}

TEST_F(PresetTest, NewFromPresetFollowsNewAndTheFileMenuKeepsItsOrder)
{
    const QStringList file = Texts(m_pFrame->FileMenu());
    // Checked before indexing, so a short menu fails here rather than reading past the list.
    ASSERT_GE(file.size(), 3);
    EXPECT_EQ(file[0], "&New\tCtrl+N");
    EXPECT_EQ(file[1], "New from &Preset");
    EXPECT_EQ(file[2], "&Open...\tCtrl+O");
    EXPECT_EQ(Texts(m_pFrame->PresetMenu()),
              (QStringList{"&Sequential sweep", "SSD &headline numbers", "Sustained &write"}));
    // Unlike Texts, actions() counts separators too, so index 1 is the group only while no
    // separator stands before it.
    const QAction* pGroup = m_pFrame->PresetMenu()->actions()[1];
    ASSERT_NE(pGroup->menu(), nullptr);
    EXPECT_EQ(Texts(pGroup->menu()), (QStringList{"1 MiB sequential, queue depth 9", "1 MiB sequential, queue depth 2",
                                                  "4 KiB random, queue depth 32", "4 KiB random, queue depth 2"}));
}

// Each preset's settings, in the document and on the form.
TEST_F(PresetTest, EachPresetStartsAnUntitledDocumentWithItsSettings)
{
    // A group of "" means a top-level item. first and last are byte counts reached through
    // g_TransferSizes from iosize1 and iosize2; file is bytes, e.g. 268435456 is 256 MiB and
    // 34359738368 is 32 GiB; 300 seconds is shown on the form as "5 min".
    const struct
    {
        const char* group;
        const char* text;
        uint64_t first, last, file;
        uint16_t depth;
        AccessOrder access;
        uint32_t seconds;
        const char* access_shown;
        const char* phase_shown;
    } cases[] = {
        {"", "&Sequential sweep", 512, 67108864, 268435456, 4, AccessOrder::Sequential, 4, "Sequential", "4 s"},
        {"SSD &headline numbers", "1 MiB sequential, queue depth 9", 1048576, 1048576, 1073741824, 9,
         AccessOrder::Sequential, 4, "Sequential", "4 s"},
        {"SSD &headline numbers", "1 MiB sequential, queue depth 2", 1048576, 1048576, 1073741824, 2,
         AccessOrder::Sequential, 4, "Sequential", "4 s"},
        {"SSD &headline numbers", "4 KiB random, queue depth 32", 4096, 4096, 1073741824, 32, AccessOrder::Random, 4,
         "Random", "4 s"},
        {"SSD &headline numbers", "4 KiB random, queue depth 2", 4096, 4096, 1073741824, 2, AccessOrder::Random, 4,
         "Random", "4 s"},
        {"", "Sustained &write", 1048576, 1048576, 34359738368, 9, AccessOrder::Sequential, 300, "Sequential", "5 min"},
    };
    CMessageBoxRecorder boxes;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Whatever was open before, with a name.
        m_doc.SetPathName(Path("before.bmk"));
        QAction* pItem = Item(QString::fromLatin1(c.text), QString::fromLatin1(c.group));
        ASSERT_NE(pItem, nullptr);
        EXPECT_TRUE(pItem->isEnabled());
        pItem->trigger();
        // No box may appear: triggering the item must not ask about this named document.
        EXPECT_TRUE(boxes.empty());
        EXPECT_EQ(m_doc.GetPathName(), "");
        EXPECT_EQ(m_doc.GetTitle(), "Untitled");
        EXPECT_FALSE(m_doc.IsModified());
        // The drive is the default one, not anything the preset file might name.
        EXPECT_EQ(m_doc.drive, CBenchDoc::DefaultDrive());
        EXPECT_EQ(g_TransferSizes[m_doc.iosize1].bytes, c.first);
        EXPECT_EQ(g_TransferSizes[m_doc.iosize2].bytes, c.last);
        EXPECT_EQ(m_doc.filesize, c.file);
        EXPECT_EQ(m_doc.queuedepth, c.depth);
        EXPECT_EQ(m_doc.directio, 1);
        EXPECT_EQ(m_doc.verifydata, 0);
        EXPECT_EQ(m_doc.access, c.access);
        EXPECT_EQ(m_doc.accessseed, DEFAULT_ACCESS_SEED);
        EXPECT_EQ(m_doc.phaseseconds, c.seconds);
        EXPECT_FALSE(m_doc.description.empty());
        EXPECT_EQ(Shown(IDC_ACCESS).toStdString(), c.access_shown);
        EXPECT_EQ(Shown(IDC_PHASE).toStdString(), c.phase_shown);
        // The queue depth combo's text is turned back into a number to compare with the table.
        EXPECT_EQ(Shown(IDC_QUEUEDEPTH).toInt(), c.depth);
    }
}

// The sweep is a new document's test with a description that says so.
TEST_F(PresetTest, SequentialSweepIsTheNewDocumentsTest)
{
    // A fresh document's settings are the baseline the sweep preset must match field by field.
    CBenchDoc fresh;
    fresh.OnNewDocument();
    ASSERT_TRUE(m_pFrame->NewFromPreset(PRESETS + "/sequential-sweep.bmk"));
    EXPECT_EQ(m_doc.iosize1, fresh.iosize1);
    EXPECT_EQ(m_doc.iosize2, fresh.iosize2);
    EXPECT_EQ(m_doc.filesize, fresh.filesize);
    EXPECT_EQ(m_doc.queuedepth, fresh.queuedepth);
    EXPECT_EQ(m_doc.directio, fresh.directio);
    EXPECT_EQ(m_doc.bypasswritecache, fresh.bypasswritecache);
    EXPECT_EQ(m_doc.pattern, fresh.pattern);
    EXPECT_EQ(m_doc.phaseseconds, fresh.phaseseconds);
    EXPECT_EQ(m_doc.access, fresh.access);
}

// A preset that cannot be read says so and leaves the document as it was,
// unsaved changes included.
TEST_F(PresetTest, AnUnreadablePresetChangesNothing)
{
    CMessageBoxRecorder boxes;
    m_doc.description = "mine";
    m_doc.SetModifiedFlag(true);
    // A missing file makes NewFromPreset return false and report the system's reason in one box.
    EXPECT_FALSE(m_pFrame->NewFromPreset(Path("gone.bmk")));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Unable to open result file " + Path("gone.bmk") + ": No such file or directory.");
    EXPECT_EQ(m_doc.description, "mine");
    EXPECT_TRUE(m_doc.IsModified());
}

// Unsaved changes are asked about first; Cancel keeps them.
TEST_F(PresetTest, CancelAtTheQuestionKeepsTheDocument)
{
    CMessageBoxRecorder boxes;
    // The recorder answers Cancel to the save question.
    boxes.Answer(IDCANCEL);
    m_doc.description = "mine";
    m_doc.SetModifiedFlag(true);
    EXPECT_FALSE(m_pFrame->NewFromPreset(PRESETS + "/sustained-write.bmk"));
    ASSERT_EQ(boxes.size(), 1u);
    // The fixture's document has no path, so the question names it "Untitled".
    EXPECT_EQ(boxes[0].text, "Save changes to Untitled?");
    EXPECT_EQ(m_doc.description, "mine");
    // Phase length still at the default shows the sustained-write preset's 300 s was never
    // applied.
    EXPECT_EQ(m_doc.phaseseconds, DEFAULT_PHASE_SECONDS);
}

// Found beside the program in the build tree, or in share/ as installed.
TEST(PresetFolder, BesideTheProgramOrInstalledShare)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString root = dir.path();
    ASSERT_TRUE(QDir(root).mkpath(QStringLiteral("bin")));
    const std::string program = (root + QStringLiteral("/bin/tarnwick")).toStdString();
    // With only bin/ present no folder is found, and the result is an empty string.
    EXPECT_EQ(PresetFolderBeside(program), "");
    ASSERT_TRUE(QDir(root).mkpath(QStringLiteral("share/tarnwick/presets")));
    // The installed folder is looked for under share/tarnwick/presets beside bin's parent.
    EXPECT_EQ(PresetFolderBeside(program), (root + QStringLiteral("/share/tarnwick/presets")).toStdString());
    ASSERT_TRUE(QDir(root).mkpath(QStringLiteral("bin/presets")));
    // Once both exist, the folder beside the program wins over the installed one.
    EXPECT_EQ(PresetFolderBeside(program), (root + QStringLiteral("/bin/presets")).toStdString());
    // Every listed preset is shipped.
    for (const Preset& preset : Presets())
        EXPECT_TRUE(std::filesystem::is_regular_file(PRESETS + "/" + preset.pszFile)) << preset.pszFile;
}

}
