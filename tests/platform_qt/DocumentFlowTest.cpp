/*
 * Drives CDocumentFlow's new, open, save, save-as and recent-file steps against a document kept in
 * real files. Scripted file dialogs, a message-box recorder and a recent-file list stored in a
 * temporary directory stand around it. Each test scripts the answers and then checks several
 * things: what the user was asked, the document's text, title, path and modified flag, which files
 * were written, and the recent list. It also checks how often the document-replaced handler ran.
 */
#include "platform/qt/DocumentFlow.h"

#include "platform/base/DocumentBase.h"
#include "platform/base/MessageBox.h"
#include "platform/qt/FileDialogs.h"
#include "platform/qt/RecentFiles.h"
#include "tests/support/MessageBoxRecorder.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {
// A document with one text, kept in real files: "TEXT:" then the text.
class CTextDoc final : public CDocumentBase
{
public:
    std::string text;
    int nOpens = 0;

    // Setting a known text before the base runs lets a test tell a freshly created document from
    // an edited one.
    bool OnNewDocument() override
    {
        text = "default";
        return CDocumentBase::OnNewDocument();
    }
    // rfind with position 0 only tests whether the content starts with "TEXT:". A read failure or
    // any other content shows an error box and returns false, leaving a text that the flow must
    // not keep.
    bool OnOpenDocument(const char* pszPath) override
    {
        ++nOpens;
        std::ifstream in(pszPath);
        std::stringstream content;
        content << in.rdbuf();
        const std::string s = content.str();
        if (!in || s.rfind("TEXT:", 0) != 0) {
            text = "half-read";   // a reader that stops half-way leaves what it had
            AfxMessageBox("Unexpected file format.", MB_ICONERROR);
            return false;
        }
        // Drops the five-character prefix, so "TEXT:from file" becomes "from file".
        text = s.substr(5);
        return true;
    }
    bool OnSaveDocument(const char* pszPath) override
    {
        std::ofstream out(pszPath);
        out << "TEXT:" << text;
        // Returns false if any part of the write failed.
        return static_cast<bool>(out);
    }
};

// Members are built in declaration order: the recent list's file lives in dir, and flow takes doc
// and recent. While dialogs exists, FileDialogs() hands out the scripted dialogs.
struct Fixture
{
    QTemporaryDir dir;
    CTextDoc doc;
    CRecentFileList recent{dir.filePath("recent.ini")};
    CScriptedFileDialogs dialogs;
    CDocumentFlow flow{doc, recent};
    CMessageBoxRecorder boxes;
    int nReplaced = 0;

    // Every test starts from a fresh new document, with nReplaced counting how often the flow
    // replaces the document.
    Fixture()
    {
        doc.OnNewDocument();
        flow.SetDocumentReplacedHandler([this] { ++nReplaced; });
    }
    std::string Path(const char* pszName) const { return dir.filePath(pszName).toStdString(); }
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // the next line reads it.
    void Write(const char* pszName, const std::string& content) const { std::ofstream(Path(pszName)) << content; }
};
}

TEST(DocumentFlow, NewOnUnsavedChangesAsksFirst)
{
    // Each case sets the answer to the "Save changes" box and the path for Save As, where an empty
    // path leaves the dialog script empty and so cancels. It then gives whether FileNew succeeds,
    // the text afterwards and whether kept.bmk was written.
    const struct
    {
        int answer;
        const char* saveAsAnswer;
        bool newDone;
        const char* textAfter;
        bool fileWritten;
    } cases[] = {
        {IDCANCEL, "", false, "edited", false},
        {IDNO, "", true, "default", false},
        {IDYES, "kept", true, "default", true},
        {IDYES, "", false, "edited", false},   // Save As cancelled: nothing is replaced
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        Fixture f;
        f.doc.text = "edited";
        f.doc.SetModifiedFlag();
        f.boxes.Answer(c.answer);
        if (*c.saveAsAnswer)
            f.dialogs.Answer(f.Path(c.saveAsAnswer));
        EXPECT_EQ(f.flow.FileNew(), c.newDone);
        ASSERT_EQ(f.boxes.size(), 1u);
        // An untitled document is named in the question by its title.
        EXPECT_EQ(f.boxes[0].text, "Save changes to Untitled?");
        EXPECT_EQ(f.boxes[0].type, unsigned{MB_YESNOCANCEL | MB_ICONEXCLAMATION});
        EXPECT_EQ(f.doc.text, c.textAfter);
        EXPECT_EQ(f.nReplaced, c.newDone ? 1 : 0);
        // Save As is given "kept" and the extension is added, so the file appears as kept.bmk only
        // in the IDYES case whose save went ahead.
        std::ifstream saved(f.Path("kept.bmk"));
        EXPECT_EQ(static_cast<bool>(saved), c.fileWritten);
        if (c.fileWritten) {
            std::string content;
            std::getline(saved, content);
            EXPECT_EQ(content, "TEXT:edited");
        }
    }
}

TEST(DocumentFlow, UnmodifiedDocumentIsReplacedWithoutAQuestion)
{
    Fixture f;
    EXPECT_TRUE(f.flow.FileNew());
    EXPECT_TRUE(f.boxes.empty());
    // Without modifications FileNew asks nothing and the title returns to Untitled.
    EXPECT_EQ(f.doc.GetTitle(), "Untitled");
}

TEST(DocumentFlow, OpenTitlesTheDocumentAndRemembersTheFile)
{
    Fixture f;
    f.Write("run1.bmk", "TEXT:from file");
    f.dialogs.Answer(f.Path("run1.bmk"));
    ASSERT_TRUE(f.flow.FileOpen());
    EXPECT_EQ(f.doc.text, "from file");
    EXPECT_EQ(f.doc.GetTitle(), "run1.bmk");
    EXPECT_EQ(f.doc.GetPathName(), f.Path("run1.bmk"));
    EXPECT_FALSE(f.doc.IsModified());
    EXPECT_EQ(f.recent.Paths(), (std::vector<std::string>{f.Path("run1.bmk")}));
    ASSERT_EQ(f.dialogs.Requests().size(), 1u);
    // The Open dialog offers the result files and all files.
    EXPECT_EQ(f.dialogs.Requests()[0].filter, "Benchmark Results (*.bmk);;All Files (*)");
    EXPECT_EQ(f.nReplaced, 1);
}

TEST(DocumentFlow, FailedOpenLeavesACleanNewDocument)
{
    Fixture f;
    f.Write("junk.bmk", "not a result file");
    EXPECT_FALSE(f.flow.OpenDocumentFile(f.Path("junk.bmk")));
    ASSERT_EQ(f.boxes.size(), 1u);
    EXPECT_EQ(f.boxes[0].text, "Unexpected file format.");
    EXPECT_EQ(f.doc.text, "default");
    EXPECT_EQ(f.doc.GetTitle(), "Untitled");
    EXPECT_TRUE(f.recent.Paths().empty());
    // The failed read's "half-read" text must be replaced by a fresh document: default text,
    // Untitled title, no recent entry and one replaced notification.
    EXPECT_EQ(f.nReplaced, 1) << "the view shows the clean document";
}

TEST(DocumentFlow, SaveWritesOverTheOpenedFileAndSaveAsAddsTheExtension)
{
    Fixture f;
    f.Write("run1.bmk", "TEXT:old");
    ASSERT_TRUE(f.flow.OpenDocumentFile(f.Path("run1.bmk")));
    f.doc.text = "new";
    f.doc.SetModifiedFlag();
    // A document with a path is saved back to that path.
    ASSERT_TRUE(f.flow.FileSave());
    EXPECT_FALSE(f.doc.IsModified());
    EXPECT_TRUE(f.dialogs.Requests().empty()) << "a document with a file is saved without asking";
    std::string content;
    // std::ws skips leading whitespace before getline reads the first line.
    std::getline(std::ifstream(f.Path("run1.bmk")) >> std::ws, content);
    EXPECT_EQ(content, "TEXT:new");

    // "copy" gets the default extension. The dialog starts from the current path, and the new file
    // goes first in the recent list.
    f.dialogs.Answer(f.Path("copy"));
    ASSERT_TRUE(f.flow.FileSaveAs());
    EXPECT_EQ(f.doc.GetTitle(), "copy.bmk");
    ASSERT_EQ(f.dialogs.Requests().size(), 1u);
    EXPECT_EQ(f.dialogs.Requests()[0].title, "Save As");
    EXPECT_EQ(f.dialogs.Requests()[0].filter, "Benchmark Results (*.bmk)");
    EXPECT_EQ(f.dialogs.Requests()[0].defaultExt, "bmk");
    EXPECT_EQ(f.dialogs.Requests()[0].initialName, f.Path("run1.bmk"));
    EXPECT_EQ(f.recent.Paths(), (std::vector<std::string>{f.Path("copy.bmk"), f.Path("run1.bmk")}));
}

TEST(DocumentFlow, SaveChangesNamesTheFileOfAnOpenedDocument)
{
    Fixture f;
    f.Write("run1.bmk", "TEXT:old");
    ASSERT_TRUE(f.flow.OpenDocumentFile(f.Path("run1.bmk")));
    f.doc.SetModifiedFlag();
    f.boxes.Answer(IDCANCEL);
    EXPECT_FALSE(f.flow.SaveModified());
    ASSERT_EQ(f.boxes.size(), 1u);
    // An opened document is named in the question by its full path, not its title.
    EXPECT_EQ(f.boxes[0].text, "Save changes to " + f.Path("run1.bmk") + "?");
}

TEST(DocumentFlow, RecentFileThatNoLongerOpensLeavesTheList)
{
    Fixture f;
    f.Write("a.bmk", "TEXT:a");
    f.Write("b.bmk", "TEXT:b");
    ASSERT_TRUE(f.flow.OpenDocumentFile(f.Path("a.bmk")));
    ASSERT_TRUE(f.flow.OpenDocumentFile(f.Path("b.bmk")));
    // After opening a and then b, the list is b, a, so index 1 is a. Opening it moves a back to
    // the front.
    ASSERT_TRUE(f.flow.OpenRecentFile(1));
    EXPECT_EQ(f.doc.text, "a");
    EXPECT_EQ(f.recent.Paths(), (std::vector<std::string>{f.Path("a.bmk"), f.Path("b.bmk")}));

    std::remove(f.Path("b.bmk").c_str());
    // Index 1 is now b, which no longer exists, so the open fails and b leaves the list.
    EXPECT_FALSE(f.flow.OpenRecentFile(1));
    EXPECT_EQ(f.recent.Paths(), (std::vector<std::string>{f.Path("a.bmk")}));
}

TEST(DocumentFlow, RecentFileAsksOnceAboutUnsavedChanges)
{
    Fixture f;
    f.Write("a.bmk", "TEXT:a");
    ASSERT_TRUE(f.flow.OpenDocumentFile(f.Path("a.bmk")));
    ASSERT_TRUE(f.flow.FileNew());
    f.doc.SetModifiedFlag();
    f.boxes.Answer(IDNO);
    // The document has unsaved changes, so OpenRecentFile asks once, and the IDNO answer lets
    // a.bmk open without a second question.
    ASSERT_TRUE(f.flow.OpenRecentFile(0));
    EXPECT_EQ(f.boxes.size(), 1u);
    EXPECT_EQ(f.doc.text, "a");
}
