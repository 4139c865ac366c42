// A library that cannot take a run never fails the run: locked by another
// writer, damaged, on a read-only disk, or killed in the middle of a write.
#include "history/HistoryLibrary.h"

#include "document/BenchFileForms.h"
#include "history/HistorySchema.h"
#include "history/RecordRun.h"
#include "tests/history/HistoryFixture.h"
#include "tests/support/ReadFile.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <random>
#include <set>
#include <sqlite3.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Returns a heap document that the caller owns, so each test wraps it in a unique_ptr. It is
// filled with the fixture's default run, with the target as both drive and mount point.
CBenchDoc* NewRun(const std::string& strTarget)
{
    auto* pDoc = new CBenchDoc;
    FillFixtureRun(*pDoc, FixtureRun{}, strTarget);
    return pDoc;
}

// Opens read-write without the create flag, so a missing file reports "cannot open" instead of
// silently becoming an empty database. A sound file gives "ok" as integrity_check's first row. A
// failed prepare or step leaves "cannot check".
std::string IntegrityOf(const std::string& strPath)
{
    sqlite3* pDb = nullptr;
    std::string result = "cannot open";
    if (sqlite3_open_v2(strPath.c_str(), &pDb, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        sqlite3_stmt* pStmt = nullptr;
        result = "cannot check";
        if (sqlite3_prepare_v2(pDb, "PRAGMA integrity_check", -1, &pStmt, nullptr) == SQLITE_OK &&
            sqlite3_step(pStmt) == SQLITE_ROW)
            result = reinterpret_cast<const char*>(sqlite3_column_text(pStmt, 0));
        sqlite3_finalize(pStmt);
    }
    // Called even when the open failed, since sqlite3_open_v2 can still hand back a handle that
    // must be released.
    sqlite3_close(pDb);
    return result;
}

// Records runs without end in a child process, writing each committed id
// to the pipe; the child is killed from outside.
pid_t StartRecorder(const std::string& strPath, int fdWrite)
{
    // Returns the child's pid to the parent, or -1 on failure, which the caller's ASSERT_GT
    // catches; only the child goes on to record.
    const pid_t pid = fork();
    if (pid != 0)
        return pid;
    // _exit skips the parent's atexit handlers and gtest teardown. The codes 2, 3 and 4 separate a
    // failed open, a failed Record and a failed pipe write, and the parent prints them if the
    // child ends on its own.
    CHistoryLibrary library;
    if (!library.Open(strPath, true))
        _exit(2);
    std::unique_ptr<CBenchDoc> pDoc(NewRun("/srv/kill"));
    std::string bytes;
    // The saved text is built once and reused, so each loop pass is only the library's write.
    BuildSavedBytes(*pDoc, bytes);
    for (;;) {
        const int64_t nId = library.Record(*pDoc, bytes, "/srv/kill");
        if (nId == 0)
            _exit(3);
        // An id reaches the pipe only after Record has returned it, so every id the parent reads
        // belongs to a committed run.
        if (write(fdWrite, &nId, sizeof nId) != static_cast<ssize_t>(sizeof nId))
            _exit(4);
    }
}

}

TEST(HistoryFaults, AKillAtAnyMomentLeavesEveryCommittedRunAndNoHalfOne)
{
    CTempDir dir;
    const std::string path = dir.File("history.sqlite");
    // A fixed seed makes the kill delays the same on every test run.
    std::mt19937 random(27);
    // Shared by all rounds, because every round writes to the same file and earlier runs must
    // survive later kills too.
    std::set<int64_t> committed;
    for (int nRound = 0; nRound < 12; ++nRound) {
        SCOPED_TRACE(nRound);
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        const pid_t pid = StartRecorder(path, fds[1]);
        ASSERT_GT(pid, 0);
        // The parent drops its write end so that, once the child dies, read returns end-of-file
        // instead of blocking.
        close(fds[1]);
        // A few runs in, then a kill at a moment that differs each round.
        for (int i = 0; i < 3; ++i) {
            int64_t nId = 0;
            // Waits for three commits, so every kill lands in a recorder that is already mid-loop.
            ASSERT_EQ(read(fds[0], &nId, sizeof nId), static_cast<ssize_t>(sizeof nId));
            committed.insert(nId);
        }
        // Sleeps 0 to 20 ms, drawn from the seeded generator.
        usleep(std::uniform_int_distribution<useconds_t>(0, 20'000)(random));
        kill(pid, SIGKILL);
        int64_t nId = 0;
        // Drains ids written before the kill; the loop ends at end-of-file once the child is gone.
        while (read(fds[0], &nId, sizeof nId) == static_cast<ssize_t>(sizeof nId))
            committed.insert(nId);
        close(fds[0]);
        int nStatus = 0;
        ASSERT_EQ(waitpid(pid, &nStatus, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(nStatus)) << "the recorder ended by itself: " << WEXITSTATUS(nStatus);

        // Checked through a raw connection before the library opens the file.
        EXPECT_EQ(IntegrityOf(path), "ok");
        CHistoryLibrary library;
        ASSERT_TRUE(library.Open(path, false)) << library.LastError();
        std::vector<HistoryRun> runs;
        ASSERT_TRUE(library.List({}, runs));
        std::set<int64_t> kept;
        for (const HistoryRun& run : runs) {
            std::vector<HistoryRate> rates;
            ASSERT_TRUE(library.Rates(run.nId, rates));
            // A fixture run holds two sizes times two directions, so any run with other than 4
            // rates would be a half-written one.
            EXPECT_EQ(rates.size(), 4u) << "run " << run.nId << " is whole or absent";
            kept.insert(run.nId);
        }
        for (const int64_t nCommitted : committed)
            EXPECT_TRUE(kept.count(nCommitted)) << "run " << nCommitted << " was committed";
        // Besides those reported, at most one a round: committed just before the kill.
        EXPECT_LE(kept.size(), committed.size() + static_cast<size_t>(nRound) + 1);
    }
}

TEST(HistoryFaults, ALockedLibraryIsSaidOnceAndTakesTheNextRun)
{
    CTempDir dir;
    const std::string path = dir.File("history.sqlite");
    std::unique_ptr<CBenchDoc> pDoc(NewRun("/srv/a"));
    ASSERT_EQ(RecordRunInHistory(*pDoc, "/srv/a", path), "");

    // Another process in the middle of writing: it holds the write lock.
    sqlite3* pOther = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &pOther), SQLITE_OK);
    // BEGIN IMMEDIATE takes the write lock at once rather than at the first write, so the next
    // record meets a held lock.
    ASSERT_EQ(sqlite3_exec(pOther, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    const auto start = std::chrono::steady_clock::now();
    const std::string said = RecordRunInHistory(*pDoc, "/srv/a", path);
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(said, "The run was not recorded in the history (" + path + ": database is locked).");
    // Bounded, not timed: a lock held for ever must not hold the run for ever.
    EXPECT_LT(waited, std::chrono::seconds(30));
    // The rollback releases the lock, so the next record can take it.
    sqlite3_exec(pOther, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(pOther);

    EXPECT_EQ(RecordRunInHistory(*pDoc, "/srv/a", path), "");
    CHistoryLibrary library;
    ASSERT_TRUE(library.Open(path, false));
    // Two runs: the first one and the one after the lock was released. The locked attempt left
    // nothing behind.
    EXPECT_EQ(library.Count(), 2);
}

TEST(HistoryFaults, ADamagedLibraryIsSaidAndKeptAsItWas)
{
    CTempDir dir;
    std::unique_ptr<CBenchDoc> pDoc(NewRun("/srv/a"));
    const std::string garbage(8192, 'x');
    const std::string damaged = dir.Write("damaged.sqlite", garbage);
    // A library whose first page is overwritten: the header no longer says SQLite.
    const std::string cut = dir.File("cut.sqlite");
    // A real library is recorded first, then damaged.
    ASSERT_EQ(RecordRunInHistory(*pDoc, "/srv/a", cut), "");
    {
        FILE* pFile = std::fopen(cut.c_str(), "r+b");
        ASSERT_NE(pFile, nullptr);
        // Overwrites the first 100 bytes, which is the size of SQLite's database header.
        std::fwrite(garbage.data(), 1, 100, pFile);
        std::fclose(pFile);
    }
    // Taken after the damage, to show the failed record did not touch the file.
    const std::string cutBytes = ReadFile(cut);
    for (const auto& [path, bytes] : {std::pair{damaged, garbage}, std::pair{cut, cutBytes}}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(RecordRunInHistory(*pDoc, "/srv/a", path),
                  "The run was not recorded in the history (" + path + ": file is not a database).");
        EXPECT_EQ(ReadFile(path), bytes) << "a damaged library is the user's to mend, never replaced";
        CHistoryLibrary library;
        EXPECT_FALSE(library.Open(path, false));
        EXPECT_EQ(library.LastError(), "file is not a database");
    }
}

TEST(HistoryFaults, AReadOnlyHomeIsSaidAndAReadOnlyLibraryStillLists)
{
    CTempDir dir;
    const std::string mountPoint = dir.File("home");
    std::filesystem::create_directories(mountPoint);
    if (geteuid() != 0)
        GTEST_SKIP() << "a read-only disk needs a mount, which needs root";
    // A library with one run, on a disk that is then made read-only.
    if (mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, "size=16m") != 0)
        GTEST_SKIP() << "cannot mount a tmpfs: " << std::strerror(errno);
    const std::string path = mountPoint + "/share/tarnwick/history.sqlite";
    std::unique_ptr<CBenchDoc> pDoc(NewRun("/srv/a"));
    EXPECT_EQ(RecordRunInHistory(*pDoc, "/srv/a", path), "");
    ASSERT_EQ(mount("tmpfs", mountPoint.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0) << std::strerror(errno);

    const std::string said = RecordRunInHistory(*pDoc, "/srv/a", path);
    // rfind at position 0 returning 0 means the message starts with this prefix. The reason after
    // it is whatever the library reports, so it is not compared.
    EXPECT_EQ(said.rfind("The run was not recorded in the history (" + path + ": ", 0), 0u) << said;
    CHistoryLibrary library;
    ASSERT_TRUE(library.Open(path, false)) << library.LastError();
    EXPECT_EQ(library.Count(), 1) << "a read-only library still lists";
    // Closed before the unmount below.
    library.Close();

    // No library yet, and no way to make its folder.
    const std::string fresh = mountPoint + "/other/history.sqlite";
    // The reason ends with the system's text for EROFS, since the folder cannot be made on the
    // read-only mount.
    EXPECT_EQ(RecordRunInHistory(*pDoc, "/srv/a", fresh),
              "The run was not recorded in the history (" + fresh + ": cannot make " + mountPoint +
                  "/other (Read-only file system)).");
    umount2(mountPoint.c_str(), MNT_DETACH);
}

TEST(HistoryFaults, ARunThatMeasuredNothingIsNotRecorded)
{
    CTempDir dir;
    const std::string path = dir.File("h.sqlite");
    CBenchDoc empty;
    // A fresh document has no measured rows, so it stands for a run that measured nothing.
    empty.OnNewDocument();
    EXPECT_EQ(RecordRunInHistory(empty, "/srv/a", path), "");
    EXPECT_FALSE(std::filesystem::exists(path)) << "nothing to keep, no library made";
    // An empty path means no home folder; with nothing to record, that is still not an error.
    EXPECT_EQ(RecordRunInHistory(empty, "/srv/a", ""), "");
    std::unique_ptr<CBenchDoc> pDoc(NewRun("/srv/a"));
    EXPECT_EQ(RecordRunInHistory(*pDoc, "/srv/a", ""),
              "The run was not recorded in the history: there is no home folder to keep it in.");
}
