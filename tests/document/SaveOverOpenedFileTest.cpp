// The document saves over the file it opened only while its name still
// leads there; Save As to another name and a new document save as before.
#include "document/BenchDoc.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/ReadFile.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

using Box = std::pair<std::string, unsigned>;
const Box FAILED{"Failed to save results.\nThe file was replaced since it was opened: another file or a link has its "
                 "name now.",
                 MB_ICONERROR};
const std::string VICTIM_TEXT = "a file nobody meant to save over\n";

// A document saved at the name and opened from it again, as a run opens its test.
void OpenSaved(CBenchDoc& doc, const std::string& path)
{
    CBenchDoc saved;
    saved.description = "before the run";
    ASSERT_TRUE(saved.OnSaveDocument(path.c_str()));
    ASSERT_TRUE(doc.OnOpenDocument(path.c_str()));
}

TEST(SaveOverOpenedFile, LinkOrOtherFilePutAtTheNameAfterTheOpenIsRefused)
{
    struct Case
    {
        const char* name;
        bool bLink;   // a link to the victim, else another file moved over the name
    } const cases[] = {
        {"link to another file", true},
        {"another file", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CTempDir dir;
        CMessageBoxRecorder boxes;
        const std::string path = dir.File("x.bmk");
        const std::string victim = dir.Write("victim", VICTIM_TEXT);
        CBenchDoc doc;
        OpenSaved(doc, path);
        if (c.bLink) {
            ASSERT_EQ(::unlink(path.c_str()), 0);
            ASSERT_EQ(::symlink(victim.c_str(), path.c_str()), 0);
        } else {
            ASSERT_EQ(::rename(dir.Write("other", VICTIM_TEXT).c_str(), path.c_str()), 0);
        }
        doc.description = "results";
        doc.SetModifiedFlag(true);
        EXPECT_FALSE(doc.OnSaveDocument(path.c_str()));
        EXPECT_EQ(boxes.Only(), FAILED);
        EXPECT_TRUE(doc.IsModified());
        EXPECT_EQ(ReadFile(victim), VICTIM_TEXT);
        EXPECT_EQ(ReadFile(path), VICTIM_TEXT);
        EXPECT_EQ(std::filesystem::is_symlink(path), c.bLink);

        // Saving elsewhere still works, and from then on that file is the one checked.
        boxes.clear();
        const std::string other = dir.File("elsewhere.bmk");
        ASSERT_TRUE(doc.OnSaveDocument(other.c_str()));
        ASSERT_TRUE(doc.OnSaveDocument(other.c_str()));
        EXPECT_NE(ReadFile(other).find("<description>results</description>"), std::string::npos);
        EXPECT_TRUE(boxes.empty());
    }
}

TEST(SaveOverOpenedFile, UsersOwnLinkIsSavedThroughAgainAndAgain)
{
    CTempDir dir;
    CMessageBoxRecorder boxes;
    const std::string real = dir.File("real.bmk");
    const std::string link = dir.File("link.bmk");
    {
        CBenchDoc saved;
        ASSERT_TRUE(saved.OnSaveDocument(real.c_str()));
    }
    ASSERT_EQ(::symlink("real.bmk", link.c_str()), 0);
    CBenchDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(link.c_str()));
    for (const char* text : {"first", "second"}) {
        doc.description = text;
        ASSERT_TRUE(doc.OnSaveDocument(link.c_str())) << text;
        EXPECT_TRUE(std::filesystem::is_symlink(link));
        EXPECT_NE(ReadFile(real).find(std::string("<description>") + text), std::string::npos);
    }
    EXPECT_TRUE(boxes.empty());
}

// A new document forgets the file: its first save to that name is a save
// to a name it never opened, taken as it is found.
TEST(SaveOverOpenedFile, NewDocumentForgetsTheOpenedFile)
{
    CTempDir dir;
    CMessageBoxRecorder boxes;
    const std::string path = dir.File("x.bmk");
    CBenchDoc doc;
    OpenSaved(doc, path);
    EXPECT_EQ(doc.GetFileIdentity().strPath, path);
    ASSERT_TRUE(doc.OnNewDocument());
    EXPECT_TRUE(doc.GetFileIdentity().strPath.empty());
    ASSERT_EQ(::rename(dir.Write("other", "replaced").c_str(), path.c_str()), 0);
    EXPECT_TRUE(doc.OnSaveDocument(path.c_str()));
    EXPECT_TRUE(boxes.empty());
}

}
