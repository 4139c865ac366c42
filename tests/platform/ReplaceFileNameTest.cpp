// Names as long as a folder allows save like short ones: the temporary that
// a save writes first always fits beside them, with an unnamed file or a
// named one, and a named one a crash left is still found and removed.
#include "ReplaceFileSupport.h"

#include "platform/files/ReplaceFile.h"
#include "tests/support/FaultFs.h"
#include "tests/support/ReadFile.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using namespace replacetest;

namespace {

const std::string OLD_TEXT = "the results of last night's run\r\n";

std::string Repeat(const std::string& text, int nTimes)
{
    std::string out;
    for (int i = 0; i < nTimes; ++i)
        out += text;
    return out;
}

const std::string CJK = "\xE6\xB8\xAC";   // one character, three bytes

struct Name
{
    const char* what;
    std::string name;
};

// 241 bytes is the longest that leaves the whole name in the temporary's.
const Name LONG_NAMES[] = {
    {"255 ASCII bytes", std::string(255, 'n')},
    {"83 CJK characters and ab.bmk, 255 bytes", Repeat(CJK, 83) + "ab.bmk"},
    {"85 CJK characters, 255 bytes", Repeat(CJK, 85)},
    {"241 bytes", std::string(237, 'f') + ".bmk"},
    {"242 bytes", std::string(238, 'f') + ".bmk"},
};

void ExpectLongNamesSave(const std::filesystem::path& dir)
{
    for (const Name& n : LONG_NAMES) {
        SCOPED_TRACE(n.what);
        ASSERT_LE(n.name.size(), 255u);
        const std::string path = (dir / n.name).string();
        ASSERT_TRUE(WriteFileReplacing(path.c_str(), OLD_TEXT));
        FileIdentity written;
        ASSERT_TRUE(WriteFileReplacing(path.c_str(), "results", nullptr, &written));
        EXPECT_EQ(ReadFile(path), "results");
        EXPECT_TRUE(written.bExists);
        EXPECT_EQ(SortedEntries(dir), std::vector<std::string>{n.name});
        std::filesystem::remove(path);
    }
}

TEST(ReplaceFileNames, TheLongestNamesSaveThroughAnUnnamedTemporary)
{
    CTempDir dir;
    if (!UnnamedFilesSupported(dir.Path()))
        GTEST_SKIP() << "the temporary directory's file system has no O_TMPFILE";
    ExpectLongNamesSave(dir.Path());
}

// FUSE here serves no O_TMPFILE, so each save names its temporary.
TEST(ReplaceFileNames, TheLongestNamesSaveThroughANamedTemporary)
{
    SKIP_WITHOUT_FAULTFS();
    CFaultFs fs;
    ASSERT_TRUE(fs.Mounted()) << fs.Error();
    if (UnnamedFilesSupported(fs.MountDir()))
        GTEST_SKIP() << "this kernel's FUSE serves O_TMPFILE";
    ExpectLongNamesSave(fs.MountDir());

    // A crash leaves the named temporary, which fits the folder, and the
    // next save of the same long name removes it.
    for (const Name& n : LONG_NAMES) {
        SCOPED_TRACE(n.what);
        const std::string path = (fs.MountDir() / n.name).string();
        ASSERT_TRUE(WriteFileReplacing(path.c_str(), OLD_TEXT));
        std::string writtenTo;
        ASSERT_TRUE(SaveKilledWhileWriting(path, &writtenTo));
        const std::vector<std::string> left = SortedEntries(fs.MountDir());
        ASSERT_EQ(left.size(), 2u);
        const std::string& temporary = left[0] == n.name ? left[1] : left[0];
        EXPECT_LE(temporary.size(), 255u);
        EXPECT_EQ(temporary[0], '.');
        EXPECT_EQ(writtenTo, (fs.MountDir() / temporary).string());
        ASSERT_TRUE(WriteFileReplacing(path.c_str(), "results"));
        EXPECT_EQ(ReadFile(path), "results");
        EXPECT_EQ(SortedEntries(fs.MountDir()), std::vector<std::string>{n.name});
        std::filesystem::remove(path);
    }
}

}
