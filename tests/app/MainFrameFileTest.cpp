// The main frame over real result files: the caption after Open, the
// recent files, the Save and Exit an unattended run posts, and the form's
// texts going into the saved document.
#include "AppTestSupport.h"
#include "FrameTestSupport.h"

#include "platform/qt/Commands.h"
#include "platform/qt/FileDialogs.h"

#include <QAction>
#include <QCoreApplication>
#include <QFile>
#include <QMenu>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace {

const QString SUFFIX = QStringLiteral(" - Vessary Tarnwick 5.00.2");

TEST_F(FrameTest, CaptionAfterOpenIsTheFileName)
{
    CMessageBoxRecorder boxes;
    CScriptedFileDialogs dialogs;
    const std::string path = Path("run1.bmk");
    dialogs.Answer(path);
    m_pFrame->OnCommand(ID_FILE_SAVE_AS);
    ASSERT_TRUE(QFile::exists(QString::fromStdString(path))) << "the document could not be saved";
    m_pFrame->OnCommand(ID_FILE_NEW);
    ASSERT_EQ(m_pFrame->windowTitle(), QStringLiteral("Untitled") + SUFFIX);

    dialogs.Answer(path);
    m_pFrame->OnCommand(ID_FILE_OPEN);
    EXPECT_EQ(m_pFrame->windowTitle(), QStringLiteral("run1.bmk") + SUFFIX);
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(FrameTest, RecentFilesTakeThePlaceholdersPlaceAndOpen)
{
    CMessageBoxRecorder boxes;
    CScriptedFileDialogs dialogs;
    for (const char* pszName : {"a.bmk", "b.bmk"}) {
        dialogs.Answer(Path(pszName));
        m_pFrame->OnCommand(ID_FILE_SAVE_AS);
    }
    ASSERT_EQ(m_pRecent->Paths().size(), 2u);
    QAction* pFirst = m_pFrame->CommandAction(ID_FILE_MRU_FILE1);
    QAction* pSecond = m_pFrame->CommandAction(ID_FILE_MRU_FILE1 + 1);
    ASSERT_TRUE(pFirst && pSecond);
    EXPECT_EQ(pFirst->text(), CRecentFileList::MenuText(0, Path("b.bmk")));
    EXPECT_EQ(pSecond->text(), CRecentFileList::MenuText(1, Path("a.bmk")));
    EXPECT_TRUE(pFirst->isEnabled());
    EXPECT_EQ(m_pFrame->CommandAction(ID_FILE_MRU_FILE1 + 2), nullptr);
    for (QAction* a : m_pFrame->FileMenu()->actions())
        EXPECT_NE(a->text(), QStringLiteral("Recent File"));

    pSecond->trigger();
    EXPECT_EQ(m_doc.GetPathName(), Path("a.bmk"));
    EXPECT_EQ(m_pFrame->windowTitle(), QStringLiteral("a.bmk") + SUFFIX);
}

// A file that cannot be read, or is no result file, gets the same box from
// Open, from a recent file that went stale and from Compare With; the
// document stays as it was where the file could not be read at all.
TEST_F(FrameTest, AnUnreadableFileGetsOneMessageWhereverItIsOpenedFrom)
{
    CMessageBoxRecorder boxes;
    CScriptedFileDialogs dialogs;
    m_doc.iosize1 = m_doc.iosize2 = 3;
    m_doc.rates[3].writebps = 100000000;
    m_doc.rates[3].flags = RATE_WRITEBPS;
    dialogs.Answer(Path("kept.bmk"));
    m_pFrame->OnCommand(ID_FILE_SAVE_AS);
    ASSERT_TRUE(boxes.empty());
    ASSERT_TRUE(std::filesystem::create_directory(Path("folder.bmk")));
    {
        std::ofstream notes(Path("notes.txt"));
        notes << "not results\n";
    }
    const struct
    {
        const char* name;
        std::string box;
    } cases[] = {
        {"gone.bmk", "Unable to open result file " + Path("gone.bmk") + ": No such file or directory."},
        {"folder.bmk", "Unable to open result file " + Path("folder.bmk") + ": Is a directory."},
        {"notes.txt", "Invalid file."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Path(c.name);
        std::vector<std::string> said;
        // Open.
        boxes.clear();
        dialogs.Answer(path);
        m_pFrame->OnCommand(ID_FILE_OPEN);
        ASSERT_EQ(boxes.Boxes().size(), 1u);
        said.push_back(boxes.Boxes()[0].text);
        // Compare With, from a document with results.
        dialogs.Answer(Path("kept.bmk"));
        m_pFrame->OnCommand(ID_FILE_OPEN);
        boxes.clear();
        dialogs.Answer(path);
        m_pFrame->OnCommand(ID_FILE_COMPARE);
        ASSERT_EQ(boxes.Boxes().size(), 1u);
        said.push_back(boxes.Boxes()[0].text);
        EXPECT_EQ(m_pView->Reference(), nullptr);
        // A recent file that no longer opens leaves the list.
        m_pRecent->Add(path);
        boxes.clear();
        m_pFrame->CommandAction(ID_FILE_MRU_FILE1)->trigger();
        ASSERT_EQ(boxes.Boxes().size(), 1u);
        said.push_back(boxes.Boxes()[0].text);
        EXPECT_EQ(std::count(m_pRecent->Paths().begin(), m_pRecent->Paths().end(), path), 0);
        EXPECT_EQ(said, std::vector<std::string>(3, c.box));
    }
}

// Opening a file or starting a new document leaves the window where it is:
// it used to be centred again, a few pixels away from where the first
// placement had guessed the title bar, or wherever the user had put it.
TEST_F(FrameTest, OpenAndNewLeaveTheWindowWhereItIs)
{
    CMessageBoxRecorder boxes;
    CScriptedFileDialogs dialogs;
    dialogs.Answer(Path("here.bmk"));
    m_pFrame->OnCommand(ID_FILE_SAVE_AS);
    ASSERT_TRUE(boxes.empty());
    const QPoint moved = m_pFrame->pos() + QPoint(37, 23);
    m_pFrame->move(moved);
    QCoreApplication::processEvents();
    ASSERT_EQ(m_pFrame->pos(), moved);
    dialogs.Answer(Path("here.bmk"));
    m_pFrame->OnCommand(ID_FILE_OPEN);
    EXPECT_EQ(m_doc.GetPathName(), Path("here.bmk"));
    EXPECT_EQ(m_pFrame->pos(), moved);
    m_pFrame->OnCommand(ID_FILE_NEW);
    EXPECT_EQ(m_pFrame->pos(), moved);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(FrameTest, PostedSaveThenExitSaveOverTheFileAndClose)
{
    CMessageBoxRecorder boxes;
    CScriptedFileDialogs dialogs;
    const std::string path = Path("posted.bmk");
    dialogs.Answer(path);
    m_pFrame->OnCommand(ID_FILE_SAVE_AS);
    ASSERT_TRUE(QFile::exists(QString::fromStdString(path)));
    QFile::remove(QString::fromStdString(path));

    // As the end of an unattended run leaves it: modified, Save then Exit posted.
    m_doc.SetModifiedFlag(true);
    PostCommand(m_pFrame.get(), ID_FILE_SAVE);
    PostCommand(m_pFrame.get(), ID_APP_EXIT);
    EXPECT_TRUE(ProcessEventsUntil([&] { return !m_pFrame->isVisible(); }));
    EXPECT_TRUE(QFile::exists(QString::fromStdString(path)));
    EXPECT_FALSE(m_doc.IsModified());
    EXPECT_TRUE(boxes.Boxes().empty());
    EXPECT_EQ(m_pFrame->ExitCode(), 0);
}

TEST_F(FrameTest, SaveCopiesTheDescriptionBoxIntoTheDocument)
{
    CMessageBoxRecorder boxes;
    CScriptedFileDialogs dialogs;
    m_pView->SetDlgItemText(1017, "disk under test");
    m_pView->SetDlgItemText(1023, "12");
    dialogs.Answer(Path("texts.bmk"));
    m_pFrame->OnCommand(ID_FILE_SAVE_AS);
    EXPECT_EQ(m_doc.description, "disk under test");
    EXPECT_EQ(m_doc.ioruntime, "12");
}

// File > Compare With... over real result files: a reference is shown and
// Clear Comparison ends it; a file that cannot be compared is refused with a
// box and changes nothing; Open of another document ends a comparison; both
// items are greyed during a run, Clear also without a reference.
TEST_F(FrameTest, CompareWithShowsAReferenceUntilClearedOrAnotherOpen)
{
    CMessageBoxRecorder boxes;
    CScriptedFileDialogs dialogs;
    // A result file with results, and one without.
    m_doc.iosize1 = 3;
    m_doc.iosize2 = 3;
    m_doc.rates[3].writebps = 100000000;
    m_doc.rates[3].flags = RATE_WRITEBPS;
    dialogs.Answer(Path("ref.bmk"));
    m_pFrame->OnCommand(ID_FILE_SAVE_AS);
    m_pFrame->OnCommand(ID_FILE_NEW);
    dialogs.Answer(Path("empty.bmk"));
    m_pFrame->OnCommand(ID_FILE_SAVE_AS);
    ASSERT_TRUE(boxes.empty());

    QAction* pCompare = m_pFrame->CommandAction(ID_FILE_COMPARE);
    QAction* pClear = m_pFrame->CommandAction(ID_FILE_CLEAR_COMPARE);
    ASSERT_TRUE(pCompare && pClear);
    EXPECT_TRUE(pCompare->isEnabled());
    EXPECT_FALSE(pClear->isEnabled());

    const struct
    {
        std::string path;
        std::string box;
    } refused[] = {
        // The boxes Open shows for the same files.
        {Path("missing.bmk"), "Unable to open result file " + Path("missing.bmk") + ": No such file or directory."},
        {Path("recent.ini"), "Invalid file."},
        {Path("empty.bmk"), "The reference file " + Path("empty.bmk") + " holds no results to compare with."},
    };
    for (const auto& c : refused) {
        boxes.clear();
        dialogs.Answer(c.path);
        pCompare->trigger();
        ASSERT_EQ(boxes.Boxes().size(), 1u) << c.path;
        EXPECT_EQ(boxes.Boxes()[0].text, c.box);
        EXPECT_EQ(m_pView->Reference(), nullptr);
        EXPECT_FALSE(pClear->isEnabled());
        EXPECT_EQ(m_doc.GetPathName(), Path("empty.bmk"));
    }
    EXPECT_EQ(dialogs.Requests().back().title, "Compare With");

    boxes.clear();
    dialogs.Answer(Path("ref.bmk"));
    pCompare->trigger();
    EXPECT_TRUE(boxes.empty());
    ASSERT_NE(m_pView->Reference(), nullptr);
    EXPECT_EQ(m_pView->ReferenceName(), Path("ref.bmk"));
    EXPECT_FALSE(m_doc.IsModified()) << "comparing changes nothing of the document";
    EXPECT_TRUE(pClear->isEnabled());

    // During a run both are greyed, as the other File items.
    m_pFrame->EnableMenus(false);
    EXPECT_FALSE(pCompare->isEnabled());
    EXPECT_FALSE(pClear->isEnabled());
    m_pFrame->EnableMenus(true);
    EXPECT_TRUE(pCompare->isEnabled());
    EXPECT_TRUE(pClear->isEnabled());

    pClear->trigger();
    EXPECT_EQ(m_pView->Reference(), nullptr);
    EXPECT_FALSE(pClear->isEnabled());
    m_pFrame->EnableMenus(true);
    EXPECT_FALSE(pClear->isEnabled());

    // Open of another document ends it.
    dialogs.Answer(Path("ref.bmk"));
    pCompare->trigger();
    ASSERT_NE(m_pView->Reference(), nullptr);
    dialogs.Answer(Path("ref.bmk"));
    m_pFrame->OnCommand(ID_FILE_OPEN);
    EXPECT_EQ(m_pView->Reference(), nullptr);
    EXPECT_FALSE(pClear->isEnabled());
    // And New.
    dialogs.Answer(Path("ref.bmk"));
    pCompare->trigger();
    ASSERT_NE(m_pView->Reference(), nullptr);
    m_pFrame->OnCommand(ID_FILE_NEW);
    EXPECT_EQ(m_pView->Reference(), nullptr);
    EXPECT_TRUE(boxes.empty());
}

}
