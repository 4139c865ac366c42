// Every unattended run that measured is kept in the results library, and a
// library that cannot take it never fails the run: it is said once.
#include "console/CommandLine.h"
#include "console/UnattendedRun.h"
#include "history/HistoryLibrary.h"
#include "report/RunLog.h"

#include "tests/support/ReadFile.h"
#include "tests/support/TempDir.h"
#include "util/CommandLineOptions.h"
#include "util/OptionTable.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sqlite3.h>
#include <string>
#include <vector>

namespace {

// Builds a settings file in the ".bmk" XML form for the given drive, with CRLF line ends and an
// empty rates list. Both sizes are 4096 bytes, which the first test reads back as the run's first
// size, and the description "kept" is what that test finds in the library.
std::string QuickTest(const std::string& strDrive)
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<benchmark>\r\n  <drive>" + strDrive +
           "</drive>\r\n  <description>kept</description>\r\n  <verifydata>false</verifydata>\r\n"
           "  <directio>false</directio>\r\n  <bypasswritecache>false</bypasswritecache>\r\n"
           "  <continuousio>false</continuousio>\r\n  <ioruntime>30</ioruntime>\r\n"
           "  <queuedepth>1</queuedepth>\r\n  <pattern>0</pattern>\r\n  <iosize1>4096</iosize1>\r\n"
           "  <iosize2>4096</iosize2>\r\n  <filesize>65536</filesize>\r\n  <rates/>\r\n</benchmark>\r\n";
}

// What one run left behind. If the command line is refused, nStatus stays -1 and both texts stay
// empty.
struct QuickOutcome
{
    int nStatus = -1;
    std::string out;
    std::string log;
};

// tarnwick-run -f BMK -g LOG with one-second phases, in this process.
QuickOutcome RunQuickTest(const CTempDir& dir, const std::string& strBmk)
{
    // The run reads this variable for its phase length. It is removed again below so later tests
    // in the process are not shortened.
    setenv("TARNWICK_TEST_PHASE_SECONDS", "1", 1);
    const std::string log = dir.File("log.txt");
    // The second test runs three times in one directory, so the old log is removed first. What is
    // read back then comes only from this run.
    std::filesystem::remove(log);
    const std::vector<const char*> argv = {"tarnwick-run", "-f", strBmk.c_str(), "-g", log.c_str()};
    QuickOutcome outcome;
    // When the arguments are refused, nothing runs and the outcome keeps its -1 status.
    if (!ReadCommandLine(static_cast<int>(argv.size()), argv.data(), true))
        return outcome;
    ::testing::internal::CaptureStdout();
    // Execute runs between the capture calls, so everything the run prints to stdout ends up in
    // out.
    outcome.nStatus = CUnattendedRun().Execute();
    outcome.out = ::testing::internal::GetCapturedStdout();
    // These two calls undo the option tables read above and the log outputs the run used. Without
    // them, the next run in this process would not start the way the first one did.
    FreeOptionTables();
    SetRunLogOutputs(true, true);
    unsetenv("TARNWICK_TEST_PHASE_SECONDS");
    // The log is read only after Execute has returned.
    outcome.log = ReadFile(log);
    return outcome;
}

// Each search starts one past the last match, so overlapping matches count: "aa" occurs twice in
// "aaa". An empty part matches at every offset from 0 to the text's size, giving size + 1.
size_t Occurrences(const std::string& text, const std::string& part)
{
    size_t n = 0;
    for (size_t i = text.find(part); i != std::string::npos; i = text.find(part, i + 1))
        ++n;
    return n;
}

// Restores the variable the test environment sets when the test ends.
class CEnvironment
{
public:
    // Remembers whether the variable was set and its value, then sets the new one. Setting a name
    // to "" and unsetting it afterwards therefore still brings back whatever was there before the
    // test.
    CEnvironment(const char* pszName, const std::string& value) : m_name(pszName)
    {
        if (const char* p = std::getenv(pszName))
            m_old = p, m_bHad = true;
        setenv(pszName, value.c_str(), 1);
    }
    ~CEnvironment()
    {
        // A variable that was absent before the test is removed rather than left set to an empty
        // value.
        if (m_bHad)
            setenv(m_name.c_str(), m_old.c_str(), 1);
        else
            unsetenv(m_name.c_str());
    }

private:
    std::string m_name;
    std::string m_old;
    bool m_bHad = false;
};

}

// Checks that a run with no TARNWICK_HISTORY writes to the default library under XDG_DATA_HOME,
// and that a recording that works writes nothing about it to the log.
TEST(HistoryRecording, AnUnattendedRunAddsOneRunHoldingItsSavedFile)
{
    CTempDir dir;
    // Points the default place into the temporary directory, so the library is expected at
    // data/tarnwick/history.sqlite (checked below).
    const CEnvironment data("XDG_DATA_HOME", dir.File("data"));
    const CEnvironment chosen("TARNWICK_HISTORY", "");   // unset: the default place
    // The guard above has already saved any earlier value. Unsetting here makes the run see no
    // choice at all, and the destructor still restores the earlier state.
    unsetenv("TARNWICK_HISTORY");
    const std::string bmk = dir.Write("t.bmk", QuickTest(dir.Path().string()));
    const QuickOutcome outcome = RunQuickTest(dir, bmk);
    ASSERT_EQ(outcome.nStatus, 0) << outcome.out;
    // A recording that works adds no line with "history" to the log.
    EXPECT_EQ(outcome.log.find("history"), std::string::npos) << outcome.log;

    CHistoryLibrary library;
    ASSERT_TRUE(library.Open(dir.File("data/tarnwick/history.sqlite"), false)) << library.LastError();
    std::vector<HistoryRun> runs;
    ASSERT_TRUE(library.List({}, runs));
    // Exactly one run is kept for one unattended run.
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].target, dir.Path().string());
    EXPECT_EQ(runs[0].description, "kept");
    // Comes from iosize1 in the settings file: 4096.
    EXPECT_EQ(runs[0].nFirstSize, 4096u);
    EXPECT_GT(runs[0].nBestWriteBps, 0u);
    EXPECT_GT(runs[0].nBestReadBps, 0u);
    EXPECT_FALSE(runs[0].started.empty());
    std::string kept;
    ASSERT_TRUE(library.LoadText(runs[0].nId, kept));
    // The file is read after the run, so it holds the results the run saved. The library's copy
    // must match it exactly.
    EXPECT_EQ(kept, ReadFile(bmk)) << "the library keeps the file the run saved, byte for byte";
}

// Three libraries that cannot take the run, each reported with SQLite's own reason. In every case
// the run still returns 0 and saves its results.
TEST(HistoryRecording, ALibraryThatCannotTakeTheRunIsSaidOnceAndTheRunSucceeds)
{
    CTempDir dir;
    const std::string bmk = dir.Write("t.bmk", QuickTest(dir.Path().string()));
    // 4096 bytes of 'x' lack the SQLite header, so opening reports "file is not a database".
    const std::string damaged = dir.Write("damaged.sqlite", std::string(4096, 'x'));
    const std::string locked = dir.File("locked.sqlite");
    {
        CHistoryLibrary library;
        // Creates a real library first, so the only problem left for this path is the lock taken
        // below.
        ASSERT_TRUE(library.Open(locked, true));
    }
    sqlite3* pOther = nullptr;
    ASSERT_EQ(sqlite3_open(locked.c_str(), &pOther), SQLITE_OK);
    // BEGIN IMMEDIATE holds the write lock on a second connection for the whole loop. The run's
    // write then fails with "database is locked".
    ASSERT_EQ(sqlite3_exec(pOther, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    // A directory at the library's path gives "unable to open database file".
    std::filesystem::create_directories(dir.File("folder.sqlite"));
    const struct
    {
        std::string path;
        std::string reason;
    } cases[] = {
        {damaged, "file is not a database"},
        {locked, "database is locked"},
        {dir.File("folder.sqlite"), "unable to open database file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // Each case names its own path. The guard puts the variable back after every pass.
        const CEnvironment chosen("TARNWICK_HISTORY", c.path);
        const std::string before = ReadFile(bmk);
        const QuickOutcome outcome = RunQuickTest(dir, bmk);
        EXPECT_EQ(outcome.nStatus, 0);
        // The results were still written into the settings file, even though recording failed.
        EXPECT_NE(ReadFile(bmk), before) << "the results were saved";
        EXPECT_NE(outcome.log.find("Testing completed sucessfully."), std::string::npos) << outcome.log;
        // The closing parenthesis is left out, so the check holds whatever follows the reason.
        const std::string said = "The run was not recorded in the history (" + c.path + ": " + c.reason;
        // The notice appears exactly once in the log and exactly once on stdout, never repeated
        // and never missing.
        EXPECT_EQ(Occurrences(outcome.log, said), 1u) << outcome.log;
        EXPECT_EQ(Occurrences(outcome.out, said), 1u) << outcome.out;
    }
    // Releases the write lock and closes the second connection.
    sqlite3_exec(pOther, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(pOther);
}

// "off" keeps the run from creating any library, and even the data directory under XDG_DATA_HOME
// is never made.
TEST(HistoryRecording, OffInTheEnvironmentRecordsNothing)
{
    CTempDir dir;
    const CEnvironment data("XDG_DATA_HOME", dir.File("data"));
    const CEnvironment chosen("TARNWICK_HISTORY", "off");
    const std::string bmk = dir.Write("t.bmk", QuickTest(dir.Path().string()));
    const QuickOutcome outcome = RunQuickTest(dir, bmk);
    EXPECT_EQ(outcome.nStatus, 0);
    EXPECT_FALSE(std::filesystem::exists(dir.File("data"))) << "no library made";
    EXPECT_EQ(outcome.log.find("history"), std::string::npos);
}
