/*
 * Tests CRecentFileList, which keeps at most four paths with the most recent first. Re-adding a
 * path moves it to the front, and the list is stored in the settings file given to the
 * constructor, where a new list on the same file reads it back. The change handler runs only when
 * the list actually changes. A read-only list ignores Add and Remove in memory and in the file.
 * MenuText numbers each entry for a menu.
 */
#include "platform/qt/RecentFiles.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {
using Paths = std::vector<std::string>;
}

TEST(RecentFiles, FourAreKeptMostRecentFirst)
{
    QTemporaryDir dir;
    CRecentFileList recent(dir.filePath("recent.ini"));
    for (const char* path : {"/r/a.bmk", "/r/b.bmk", "/r/c.bmk", "/r/d.bmk", "/r/e.bmk"})
        recent.Add(path);
    // Five adds exceed the four places, so the oldest, a.bmk, is dropped.
    EXPECT_EQ(recent.Paths(), (Paths{"/r/e.bmk", "/r/d.bmk", "/r/c.bmk", "/r/b.bmk"}));
}

TEST(RecentFiles, ReopeningAFileMovesItFirstWithoutADuplicate)
{
    QTemporaryDir dir;
    CRecentFileList recent(dir.filePath("recent.ini"));
    for (const char* path : {"/r/a.bmk", "/r/b.bmk", "/r/c.bmk", "/r/a.bmk"})
        recent.Add(path);
    // a.bmk moves to the front and the other two keep their order behind it.
    EXPECT_EQ(recent.Paths(), (Paths{"/r/a.bmk", "/r/c.bmk", "/r/b.bmk"}));
}

TEST(RecentFiles, ListSurvivesTheProgram)
{
    QTemporaryDir dir;
    {
        CRecentFileList recent(dir.filePath("recent.ini"));
        recent.Add("/r/a.bmk");
        recent.Add("/r/b b.bmk");
        // The list is "b b", a at this point, so Remove(1) drops a. Adding c then gives c, "b b",
        // which shows that a path with a space survives storage.
        recent.Remove(1);
        recent.Add("/r/c.bmk");
    }
    CRecentFileList again(dir.filePath("recent.ini"));
    EXPECT_EQ(again.Paths(), (Paths{"/r/c.bmk", "/r/b b.bmk"}));
}

TEST(RecentFiles, ChangesAreAnnounced)
{
    QTemporaryDir dir;
    CRecentFileList recent(dir.filePath("recent.ini"));
    int nChanges = 0;
    recent.SetChangedHandler([&] { ++nChanges; });
    recent.Add("/r/a.bmk");
    recent.Remove(5);
    recent.Remove(0);
    // Remove(5) is past the end and changes nothing, so only the Add and Remove(0) are announced.
    EXPECT_EQ(nChanges, 2);
}

TEST(RecentFiles, MenuTextNumbersTheEntryAndKeepsAmpersands)
{
    EXPECT_EQ(CRecentFileList::MenuText(0, "/r/run1.bmk"), QString("&1 /r/run1.bmk"));
    // Entry 3 is numbered "&4", one-based with a mnemonic, and the path's single & is doubled so
    // it shows as a literal ampersand.
    EXPECT_EQ(CRecentFileList::MenuText(3, "/r/R&D.bmk"), QString("&4 /r/R&&D.bmk"));
}

// Read-only (an unattended run), neither Add nor Remove changes the list or
// the settings it is kept in.
TEST(RecentFiles, AReadOnlyListChangesNothing)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("recent.ini");
    {
        CRecentFileList recent(path);
        recent.Add("/r/kept.bmk");
    }
    CRecentFileList recent(path);
    recent.SetReadOnly(true);
    int nChanges = 0;
    recent.SetChangedHandler([&] { ++nChanges; });
    recent.Add("/tmp/scripted.bmk");
    recent.Remove(0);
    EXPECT_EQ(recent.Paths(), (Paths{"/r/kept.bmk"}));
    EXPECT_EQ(nChanges, 0);
    // A list read fresh from the same file still holds only kept.bmk, so nothing was written.
    EXPECT_EQ(CRecentFileList(path).Paths(), (Paths{"/r/kept.bmk"}));
}
