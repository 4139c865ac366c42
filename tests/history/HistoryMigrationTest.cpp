// A library made by an earlier version is brought up to this one when it is
// opened, keeping every run; one made by a later version is read, never written.
#include "history/HistoryLibrary.h"

#include "document/BenchFileForms.h"
#include "document/Comparison.h"
#include "history/HistorySchema.h"
#include "tests/history/HistoryFixture.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

namespace {

// A library as version 1 left it: its tables and one run with its file text.
void MakeVersionOne(const std::string& strPath, const std::string& strBmk)
{
    sqlite3* pDb = nullptr;
    ASSERT_EQ(sqlite3_open(strPath.c_str(), &pDb), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(pDb, HISTORY_SCHEMA_1, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(pDb);
    sqlite3_stmt* pStmt = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(pDb,
                                 "INSERT INTO runs VALUES(7, '2025-06-01T09:00:00+02:00', 0, '/srv/old', '/srv', "
                                 "'ext4', 'Old SSD|S1', 'Old SSD (S1)', 'before the update', '4.0', 4096, 4096, "
                                 "100, 200, 0, ?1)",
                                 -1, &pStmt, nullptr),
              SQLITE_OK);
    sqlite3_bind_text(pStmt, 1, strBmk.data(), static_cast<int>(strBmk.size()), SQLITE_TRANSIENT);
    ASSERT_EQ(sqlite3_step(pStmt), SQLITE_DONE) << sqlite3_errmsg(pDb);
    sqlite3_finalize(pStmt);
    ASSERT_EQ(sqlite3_exec(pDb,
                           "INSERT INTO rates VALUES(7, 4096, 1, 100, 1, 100, 0, 0, 0, 0, 0, 0, -1, -1);"
                           "PRAGMA user_version = 1",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(pDb);
}

int UserVersion(const std::string& strPath)
{
    return std::stoi(QueryText(strPath, "PRAGMA user_version"));
}

}

TEST(HistoryMigration, AVersionOneLibraryKeepsItsRunsAndGainsWhatTheyLacked)
{
    CTempDir dir;
    const std::string path = dir.File("history.sqlite");
    CBenchDoc old;
    FillFixtureRun(old, FixtureRun{}, "/srv/old");
    std::string bytes;
    ASSERT_TRUE(BuildSavedBytes(old, bytes));
    MakeVersionOne(path, bytes);

    // A list opens it first: the library is brought up to date then.
    CHistoryLibrary library;
    ASSERT_TRUE(library.Open(path, false)) << library.LastError();
    EXPECT_EQ(UserVersion(path), CHistoryLibrary::SCHEMA_VERSION);
    std::vector<HistoryRun> runs;
    ASSERT_TRUE(library.List({}, runs));
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].nId, 7);
    EXPECT_EQ(runs[0].description, "before the update");
    // Filled from the run's own file text, the way a new run gets it.
    EXPECT_EQ(runs[0].settings, RunSettingsText(old));
    // And the old library takes new runs beside the old one.
    CBenchDoc now;
    FillFixtureRun(now, FixtureRun{}, "/srv/old");
    EXPECT_EQ(library.Record(now, bytes, "/srv/old"), 8);
    EXPECT_EQ(library.LastRunOf("/srv/old", 8), 7);
}

TEST(HistoryMigration, ALibraryOfANewerVersionIsReadButNotWritten)
{
    CTempDir dir;
    const std::string path = dir.File("history.sqlite");
    CBenchDoc doc;
    FillFixtureRun(doc, FixtureRun{}, "/srv/a");
    std::string bytes;
    ASSERT_TRUE(BuildSavedBytes(doc, bytes));
    {
        CHistoryLibrary library;
        ASSERT_TRUE(library.Open(path, true));
        ASSERT_NE(library.Record(doc, bytes, "/srv/a"), 0);
    }
    sqlite3* pDb = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &pDb), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(pDb, "PRAGMA user_version = 99", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(pDb);

    CHistoryLibrary library;
    ASSERT_TRUE(library.Open(path, true)) << library.LastError();
    EXPECT_EQ(library.Count(), 1);
    EXPECT_EQ(library.Record(doc, bytes, "/srv/a"), 0);
    EXPECT_EQ(library.LastError(), "it is read-only, or of a newer version of Tarnwick");
    EXPECT_FALSE(library.Delete({1}));
    EXPECT_EQ(library.Count(), 1);
    EXPECT_EQ(UserVersion(path), 99);
}
