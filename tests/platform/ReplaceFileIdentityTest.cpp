// A save over the opened file's name writes only to the file that was
// opened: a link or another file put at the name meanwhile is refused, and
// nothing of the save is left behind, even by a crash.
#include "ReplaceFileSupport.h"

#include "platform/files/ReplaceFile.h"
#include "tests/support/FaultFs.h"
#include "tests/support/ReadFile.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace replacetest;

namespace {

const std::string OLD_TEXT = "the results of last night's run\r\n";
const std::string VICTIM_TEXT = "a file nobody meant to save over\n";

// Puts a new file at the name by renaming, as someone else would.
void ReplaceWithFile(const std::string& path, const std::string& text)
{
    const std::string other = path + ".other";
    {
        std::FILE* pFile = std::fopen(other.c_str(), "wb");
        ASSERT_NE(pFile, nullptr);
        std::fputs(text.c_str(), pFile);
        std::fclose(pFile);
    }
    ASSERT_EQ(::rename(other.c_str(), path.c_str()), 0);
}

// Puts a link to target at the name, replacing whatever is there.
void ReplaceWithLink(const std::string& path, const std::string& target)
{
    const std::string other = path + ".link";
    ASSERT_EQ(::symlink(target.c_str(), other.c_str()), 0);
    ASSERT_EQ(::rename(other.c_str(), path.c_str()), 0);
}

bool IsLink(const std::string& path)
{
    return std::filesystem::is_symlink(path);
}

TEST(ReplaceFileIdentity, SaveIsRefusedWhenTheNameNoLongerLeadsToTheOpenedFile)
{
    struct Case
    {
        const char* name;
        bool bOpenedThroughLink;                       // the user's own link to real.bmk
        std::function<void(const CTempDir&)> change;   // what happens between open and save
        bool bLinkAfter;                               // the name is a link after the attempt
    } const cases[] = {
        {"link planted over the opened file", false,
         [](const CTempDir& d) { ReplaceWithLink(d.File("x.bmk"), d.File("victim")); }, true},
        {"opened file replaced by another file", false,
         [](const CTempDir& d) { ReplaceWithFile(d.File("x.bmk"), VICTIM_TEXT); }, false},
        {"user's link turned to another file", true,
         [](const CTempDir& d) { ReplaceWithLink(d.File("x.bmk"), d.File("victim")); }, true},
        {"file behind the user's link replaced", true,
         [](const CTempDir& d) { ReplaceWithFile(d.File("real.bmk"), VICTIM_TEXT); }, true},
        {"user's link replaced by a file", true,
         [](const CTempDir& d) { ReplaceWithFile(d.File("x.bmk"), VICTIM_TEXT); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CTempDir dir;
        const std::string path = dir.File("x.bmk");
        dir.Write("victim", VICTIM_TEXT);
        if (c.bOpenedThroughLink) {
            dir.Write("real.bmk", OLD_TEXT);
            ASSERT_EQ(::symlink(dir.File("real.bmk").c_str(), path.c_str()), 0);
        } else {
            dir.Write("x.bmk", OLD_TEXT);
        }
        const FileIdentity opened = TakeFileIdentity(path.c_str());
        ASSERT_TRUE(opened.bExists);
        ASSERT_EQ(opened.bLink, c.bOpenedThroughLink);
        c.change(dir);
        const std::vector<std::string> before = SortedEntries(dir.Path());
        const std::string textBefore = ReadFile(path);

        FileIdentity written;
        EXPECT_FALSE(WriteFileReplacing(path.c_str(), "results", &opened, &written));
        EXPECT_FALSE(written.bExists);
        EXPECT_EQ(ReadFile(dir.File("victim")), VICTIM_TEXT);
        EXPECT_EQ(ReadFile(path), textBefore);
        EXPECT_EQ(IsLink(path), c.bLinkAfter);
        EXPECT_EQ(SortedEntries(dir.Path()), before);
    }
}

TEST(ReplaceFileIdentity, SaveGoesAheadWhileTheNameLeadsToTheOpenedFile)
{
    struct Case
    {
        const char* name;
        bool bUsersLink;    // x.bmk is the user's link to real.bmk from the start
        bool bRemoved;      // the name is removed between open and save
        const char* file;   // the file that holds the results
    } const cases[] = {
        {"same file", false, false, "x.bmk"},
        {"user's own link", true, false, "real.bmk"},
        {"opened file removed since", false, true, "x.bmk"},
        {"user's link removed since", true, true, "x.bmk"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CTempDir dir;
        const std::string path = dir.File("x.bmk");
        if (c.bUsersLink) {
            dir.Write("real.bmk", OLD_TEXT);
            ASSERT_EQ(::symlink("real.bmk", path.c_str()), 0);   // relative, as users make them
        } else {
            dir.Write("x.bmk", OLD_TEXT);
        }
        FileIdentity identity = TakeFileIdentity(path.c_str());
        if (c.bRemoved) {
            ASSERT_EQ(::unlink(path.c_str()), 0);
        }
        // Each save replaces the file, so the second checks against what the first wrote.
        for (const char* text : {"first", "second"}) {
            FileIdentity written;
            ASSERT_TRUE(WriteFileReplacing(path.c_str(), text, &identity, &written)) << text;
            EXPECT_EQ(ReadFile(dir.File(c.file)), text);
            EXPECT_EQ(IsLink(path), c.bUsersLink && !c.bRemoved);
            identity = written;
        }
        EXPECT_EQ(SortedEntries(dir.Path()).size(), c.bUsersLink ? 2u : 1u);
    }
}

// Where the name held nothing, or as the save begins, a link appearing at it
// is never followed; neither is one planted while the bytes are written.
TEST(ReplaceFileIdentity, LinkAppearingAtANameThatHadNoneIsRefused)
{
    struct Case
    {
        const char* name;
        bool bExisted;       // x.bmk existed when it was looked at
        bool bExpected;      // the identity is the caller's (else taken at the start of the save)
        bool bDuringWrite;   // planted while the bytes are written, else before the save
    } const cases[] = {
        {"new name, link before the save", false, true, false},
        {"new name, link during the write", false, true, true},
        {"new name taken at the save, link during the write", false, false, true},
        {"opened file, link during the write", true, true, true},
        {"file taken at the save, link during the write", true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CTempDir dir;
        const std::string path = dir.File("x.bmk");
        const std::string victim = dir.Write("victim", VICTIM_TEXT);
        if (c.bExisted)
            dir.Write("x.bmk", OLD_TEXT);
        const FileIdentity identity = TakeFileIdentity(path.c_str());
        bool bPlanted = false;
        auto plant = [&] {
            if (!bPlanted)
                ReplaceWithLink(path, victim);
            bPlanted = true;
        };
        if (!c.bDuringWrite)
            plant();
        HookGuard guard([&](int fd, const void* p, size_t n) -> long {
            plant();
            return ::write(fd, p, n);
        });
        EXPECT_FALSE(WriteFileReplacing(path.c_str(), "results", c.bExpected ? &identity : nullptr));
        EXPECT_TRUE(bPlanted);
        EXPECT_TRUE(IsLink(path));
        EXPECT_EQ(ReadFile(victim), VICTIM_TEXT);
        EXPECT_EQ(SortedEntries(dir.Path()), (std::vector<std::string>{"victim", "x.bmk"}));
    }
}

TEST(ReplaceFileIdentity, NewPathIsSavedAndRecorded)
{
    CTempDir dir;
    const std::string path = dir.File("new.bmk");
    const FileIdentity absent = TakeFileIdentity(path.c_str());
    EXPECT_FALSE(absent.bExists);
    FileIdentity written;
    ASSERT_TRUE(WriteFileReplacing(path.c_str(), "results", &absent, &written));
    EXPECT_EQ(ReadFile(path), "results");
    struct stat st = {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_TRUE(written.bExists);
    EXPECT_FALSE(written.bLink);
    EXPECT_EQ(written.strPath, path);
    EXPECT_EQ(written.dev, st.st_dev);
    EXPECT_EQ(written.ino, st.st_ino);
    EXPECT_EQ(SortedEntries(dir.Path()), std::vector<std::string>{"new.bmk"});
}

// The file being written has no name in the directory until it is
// complete, so neither a failed write nor a killed process leaves one.
TEST(ReplaceFileIdentity, UnnamedTemporaryLeavesNothingAfterAFailureOrACrash)
{
    CTempDir dir;
    if (!UnnamedFilesSupported(dir.Path()))
        GTEST_SKIP() << "the temporary directory's file system has no O_TMPFILE";
    const std::string path = dir.Write("x.bmk", OLD_TEXT);
    {
        HookGuard guard([](int fd, const void* p, size_t n) -> long {
            if (n > 10)
                return ::write(fd, p, 10);
            errno = ENOSPC;
            return -1;
        });
        EXPECT_FALSE(WriteFileReplacing(path.c_str(), std::string(25, 'n')));
    }
    EXPECT_EQ(ReadFile(path), OLD_TEXT);
    EXPECT_EQ(SortedEntries(dir.Path()), std::vector<std::string>{"x.bmk"});

    std::string writtenTo;
    ASSERT_TRUE(SaveKilledWhileWriting(path, &writtenTo));
    EXPECT_NE(writtenTo.find("(deleted)"), std::string::npos) << writtenTo;
    EXPECT_EQ(ReadFile(path), OLD_TEXT);
    EXPECT_EQ(SortedEntries(dir.Path()), std::vector<std::string>{"x.bmk"});

    ASSERT_TRUE(WriteFileReplacing(path.c_str(), "results"));
    EXPECT_EQ(SortedEntries(dir.Path()), std::vector<std::string>{"x.bmk"});
}

// Temporaries left by crashed saves of the same target go at the next save;
// nothing else does.
TEST(ReplaceFileIdentity, StaleTemporariesOfTheSameTargetAreRemoved)
{
    CTempDir dir;
    const std::string path = dir.Write("x.bmk", OLD_TEXT);
    const std::string victim = dir.Write("victim", VICTIM_TEXT);
    const std::vector<std::string> removed = {".x.bmk.0123abcd.tmp", ".x.bmk.ffffffff.tmp", ".x.bmk.00000000.tmp"};
    std::vector<std::string> kept = {
        ".x.bmk.0123ABCD.tmp", ".x.bmk.0123abc.tmp", ".x.bmk.0123abcde.tmp", ".y.bmk.0123abcd.tmp",
        "x.bmk.0123abcd.tmp",  ".x.bmk.0123abcd.tm", ".x.bmk.0123abcd.tmp~", ".x.bmk.0123abcg.tmp",
    };
    for (const std::string& name : removed)
        dir.Write(name, "partial");
    for (const std::string& name : kept)
        dir.Write(name, "someone's");
    // Of the right name but not a stale regular file of this user's.
    std::filesystem::create_directory(dir.File(".x.bmk.aaaaaaaa.tmp"));
    ASSERT_EQ(::symlink(victim.c_str(), dir.File(".x.bmk.bbbbbbbb.tmp").c_str()), 0);
    const int lockedFd = ::open(dir.Write(".x.bmk.cccccccc.tmp", "a save under way").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(lockedFd, 0);
    ASSERT_EQ(::flock(lockedFd, LOCK_EX), 0);
    kept.insert(kept.end(), {".x.bmk.aaaaaaaa.tmp", ".x.bmk.bbbbbbbb.tmp", ".x.bmk.cccccccc.tmp"});
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(dir.Write(".x.bmk.dddddddd.tmp", "another user's").c_str(), 65534, 65534), 0);
        kept.push_back(".x.bmk.dddddddd.tmp");
    }

    ASSERT_TRUE(WriteFileReplacing(path.c_str(), "results"));
    ::close(lockedFd);
    kept.insert(kept.end(), {"victim", "x.bmk"});
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(SortedEntries(dir.Path()), kept);
    EXPECT_EQ(ReadFile(victim), VICTIM_TEXT);
    EXPECT_EQ(ReadFile(path), "results");
}

// A file system without O_TMPFILE (FUSE here) gets a named temporary: the
// save works, a failed one removes it, and one a crash left is removed by
// the next save.
TEST(ReplaceFileIdentity, NamedTemporaryWhereUnnamedFilesAreNotSupported)
{
    SKIP_WITHOUT_FAULTFS();
    CFaultFs fs;
    ASSERT_TRUE(fs.Mounted()) << fs.Error();
    if (UnnamedFilesSupported(fs.MountDir()))
        GTEST_SKIP() << "this kernel's FUSE serves O_TMPFILE";
    const std::string path = (fs.MountDir() / "x.bmk").string();
    ASSERT_TRUE(WriteFileReplacing(path.c_str(), OLD_TEXT));
    EXPECT_EQ(SortedEntries(fs.MountDir()), std::vector<std::string>{"x.bmk"});
    {
        HookGuard guard([](int, const void*, size_t) -> long {
            errno = EIO;
            return -1;
        });
        EXPECT_FALSE(WriteFileReplacing(path.c_str(), "results"));
    }
    EXPECT_EQ(SortedEntries(fs.MountDir()), std::vector<std::string>{"x.bmk"});

    std::string writtenTo;
    ASSERT_TRUE(SaveKilledWhileWriting(path, &writtenTo));
    const std::vector<std::string> left = SortedEntries(fs.MountDir());
    ASSERT_EQ(left.size(), 2u);
    EXPECT_EQ(left[0].rfind(".x.bmk.", 0), 0u);
    EXPECT_EQ(writtenTo, (fs.MountDir() / left[0]).string());

    FileIdentity written;
    ASSERT_TRUE(WriteFileReplacing(path.c_str(), "results", nullptr, &written));
    EXPECT_EQ(ReadFile(path), "results");
    EXPECT_EQ(SortedEntries(fs.MountDir()), std::vector<std::string>{"x.bmk"});
}

}
