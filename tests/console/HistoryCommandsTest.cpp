// -l, -r and -t over a real library in a private folder, filled with runs
// recorded as finished runs are; the library found through the environment
// as the programs find it; and -c last's choice of the reference.
#include "console/CommandLine.h"
#include "console/HistoryCommands.h"
#include "console/LastRunReference.h"
#include "console/UnattendedResults.h"

#include "document/BenchDoc.h"
#include "history/HistoryLibrary.h"
#include "history/HistoryPath.h"
#include "tests/support/HistoryFixture.h"
#include "tests/support/InFolder.h"
#include "tests/support/MessageRecorder.h"
#include "tests/support/ReadFile.h"
#include "tests/support/TempDir.h"
#include "util/CommandLineOptions.h"
#include "util/OptionTable.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

using namespace history_fixture;

namespace {

// What a command printed on a stream of its own.
class CStream
{
public:
    // Each stream is an anonymous temporary file, so a command's output can be read back without
    // touching the test's folder or the console.
    CStream() : m_pFile(std::tmpfile()) {}
    ~CStream() { std::fclose(m_pFile); }
    CStream(const CStream&) = delete;
    CStream& operator=(const CStream&) = delete;
    std::FILE* File() const { return m_pFile; }
    // Flushes pending writes and rewinds before reading, so the text is everything written so far,
    // however many times Text is called.
    std::string Text() const
    {
        std::fflush(m_pFile);
        std::rewind(m_pFile);
        std::string text;
        for (int c; (c = std::fgetc(m_pFile)) != EOF;)
            text += static_cast<char>(c);
        return text;
    }

private:
    std::FILE* m_pFile;
};

// Sets an environment variable for the test's duration.
class CEnvironment
{
public:
    // Remembers whether the variable was set and its old value, so the destructor can restore that
    // value or unset a variable that was not there before.
    CEnvironment(const char* pszName, const std::string& strValue) : m_strName(pszName)
    {
        if (const char* pszOld = std::getenv(pszName))
            m_old = pszOld, m_bHad = true;
        setenv(pszName, strValue.c_str(), 1);
    }
    ~CEnvironment()
    {
        if (m_bHad)
            setenv(m_strName.c_str(), m_old.c_str(), 1);
        else
            unsetenv(m_strName.c_str());
    }

private:
    std::string m_strName;
    std::string m_old;
    bool m_bHad = false;
};

// nScale multiplies every rate: with nScale 2 the writes are 200, 400 and 600 MB/s and the reads
// 300, 500 and 700 MB/s, one rate for each of the three transfer sizes.
FixtureRun SsdRun(const char* pszStarted, uint64_t nScale, const char* pszDescription)
{
    FixtureRun run;
    run.target = "/srv/data";
    run.started = pszStarted;
    run.description = pszDescription;
    run.writeBps = {100000000 * nScale, 200000000 * nScale, 300000000 * nScale};
    run.readBps = {150000000 * nScale, 250000000 * nScale, 350000000 * nScale};
    run.model = "Fixture SSD 1TB";
    return run;
}

// One write and one read rate and no model, unlike SsdRun, so the stick's listing and trend have a
// single size.
FixtureRun UsbRun(const char* pszStarted)
{
    FixtureRun run;
    run.target = "/mnt/usb";
    run.started = pszStarted;
    run.description = "stick";
    run.writeBps = {20000000};
    run.readBps = {40000000};
    return run;
}

// Each test starts from an empty folder and two fresh streams; Fill is called only by the tests
// that need recorded runs.
class HistoryCommandsTest : public ::testing::Test
{
protected:
    // Three runs of an SSD at /srv/data and one of a stick without a model
    // at /mnt/usb, recorded in this order: ids 1 to 4.
    void Fill()
    {
        CHistoryLibrary library;
        ASSERT_TRUE(library.Open(m_strPath, true)) << library.LastError();
        // Asserting the returned ids ties ids 1 to 4 to the order of recording, which the tests
        // below rely on.
        ASSERT_EQ(RecordFixture(library, SsdRun("2026-12-01T10:00:00+01:00", 2, "new")), 1) << library.LastError();
        ASSERT_EQ(RecordFixture(library, UsbRun("2026-12-02T10:00:00+01:00")), 2) << library.LastError();
        ASSERT_EQ(RecordFixture(library, SsdRun("2026-12-03T10:00:00+01:00", 1, "slower")), 3);
        ASSERT_EQ(RecordFixture(library, SsdRun("2026-12-04T10:00:00+01:00", 3, "after firmware")), 4);
    }
    // ReadCommandLine leaves parsed options in a global, so they are freed after every test for
    // the next one to start clean.
    void TearDown() override { FreeOptionTables(); }

    CTempDir m_dir;
    // m_dir is declared above m_strPath, so it is built first and m_dir.File can already name a
    // path inside the private folder here; swapping the two declarations would call File on an
    // unbuilt member.
    std::string m_strPath = m_dir.File("history.sqlite");
    CStream m_out;
    CStream m_err;
};

TEST_F(HistoryCommandsTest, ListShowsEveryRunOldestFirst)
{
    Fill();
    ASSERT_EQ(ListHistory(m_strPath, m_out.File(), m_err.File()), 0) << m_err.Text();
    const std::string text = m_out.Text();
    EXPECT_EQ(m_err.Text(), "");
    // rfind with position 0 tests that the text starts with the header.
    EXPECT_EQ(text.rfind("ID  Date  ", 0), 0u) << text;
    // Finds where each run's line starts; the loop below needs every line present and each one
    // after the previous, so the runs are listed by id, oldest first.
    std::vector<size_t> lines;
    for (const char* pszLine :
         {"\n 1  2026-12-01 10:00  /srv/data", "\n 2  2026-12-02 10:00  /mnt/usb ",
          "\n 3  2026-12-03 10:00  /srv/data", "\n 4  2026-12-04 10:00  /srv/data"})
        lines.push_back(text.find(pszLine));
    for (size_t i = 0; i < lines.size(); ++i) {
        ASSERT_NE(lines[i], std::string::npos) << i << "\n" << text;
        if (i > 0) {
            EXPECT_GT(lines[i], lines[i - 1]);
        }
    }
    // Sizes, best rates as the results table prints them, and the description.
    EXPECT_NE(text.find("Fixture SSD 1TB  4 KiB - 16 KiB    600 MB/s   700 MB/s  -      new\n"), std::string::npos)
        << text;
    EXPECT_NE(text.find("after firmware\n"), std::string::npos) << text;
}

TEST_F(HistoryCommandsTest, MissingOrEmptyLibraryListsNothingAndSucceeds)
{
    // A path in a folder that does not exist: listing it must succeed with the empty message and
    // create neither folder nor file.
    const std::string strMissing = m_dir.File("none/history.sqlite");
    EXPECT_EQ(ListHistory(strMissing, m_out.File(), m_err.File()), 0);
    EXPECT_EQ(m_out.Text(), "No runs are recorded in the history (" + strMissing + ").\n");
    EXPECT_FALSE(std::filesystem::exists(m_dir.File("none"))) << "a list makes nothing";
    {
        // Opening with creation allowed makes an empty library; the inner scope closes it before
        // it is listed.
        CHistoryLibrary library;
        ASSERT_TRUE(library.Open(m_strPath, true));
    }
    CStream out;
    EXPECT_EQ(ListHistory(m_strPath, out.File(), m_err.File()), 0);
    EXPECT_EQ(out.Text(), "No runs are recorded in the history (" + m_strPath + ").\n");
    EXPECT_EQ(m_err.Text(), "");
}

// A file that is no library, and a folder where the library should be.
TEST_F(HistoryCommandsTest, NoPlaceForAHistoryIsAnError)
{
    // An empty path stands for the case where no library could be named at all, which, unlike an
    // empty library, is an error with status 1.
    EXPECT_EQ(ListHistory("", m_out.File(), m_err.File()), 1);
    EXPECT_EQ(m_out.Text(), "");
    EXPECT_EQ(m_err.Text(), "No history is kept: neither TARNWICK_HISTORY nor a home folder names one.\n");
}

TEST_F(HistoryCommandsTest, UnreadableLibraryIsAnErrorNamingIt)
{
    // 8192 bytes of one letter are not a library that can be opened, and a folder cannot be opened
    // as one either.
    const std::string strCorrupt = m_dir.Write("corrupt.sqlite", std::string(8192, 'x'));
    const std::string strFolder = m_dir.File("folder.sqlite");
    std::filesystem::create_directory(strFolder);
    for (const std::string& strPath : {strCorrupt, strFolder}) {
        SCOPED_TRACE(strPath);
        for (int nCommand = 0; nCommand < 3; ++nCommand) {
            CStream out;
            CStream err;
            // Runs -l, -r 1 and -t 1 in turn; all three must fail the same way: status 1, nothing
            // on the output and a single line naming the path.
            const int nStatus = nCommand == 0   ? ListHistory(strPath, out.File(), err.File())
                                : nCommand == 1 ? PrintHistoryRun(strPath, 1, out.File(), err.File())
                                                : PrintHistoryTrend(strPath, TrendRequest{1}, out.File(), err.File());
            EXPECT_EQ(nStatus, 1);
            EXPECT_EQ(out.Text(), "");
            const std::string strErr = err.Text();
            EXPECT_EQ(strErr.rfind("Unable to read the history (" + strPath + "): ", 0), 0u) << strErr;
            EXPECT_EQ(std::count(strErr.begin(), strErr.end(), '\n'), 1) << strErr;
        }
    }
    // The failed reads must leave the unreadable file byte for byte as it was.
    EXPECT_EQ(ReadFile(strCorrupt), std::string(8192, 'x')) << "reading changes nothing";
}

TEST_F(HistoryCommandsTest, RunPrintsItsSettingsAndResultsTable)
{
    Fill();
    ASSERT_EQ(PrintHistoryRun(m_strPath, 3, m_out.File(), m_err.File()), 0) << m_err.Text();
    const std::string text = m_out.Text();
    EXPECT_EQ(text.rfind("Run 3 of the history, started 2026-12-03T10:00:00+01:00:\nSettings: ", 0), 0u) << text;
    EXPECT_NE(text.find("Results for "), std::string::npos) << text;
    // Run 3 was recorded with nScale 1: 100 MB/s write and 150 MB/s read at 4 KiB, and 300 and 350
    // MB/s at 16 KiB.
    EXPECT_NE(text.find("\n        4 KiB         100 MB/s         150 MB/s"), std::string::npos) << text;
    EXPECT_NE(text.find("\n       16 KiB         300 MB/s         350 MB/s"), std::string::npos) << text;
}

TEST_F(HistoryCommandsTest, UnknownRunIsAnErrorAlsoInAMissingLibrary)
{
    Fill();
    const std::string strMissing = m_dir.File("missing.sqlite");
    // The missing library fails like the filled one: an unknown run is reported as absent instead
    // of as an unreadable library.
    for (const std::string& strPath : {m_strPath, strMissing}) {
        for (int nCommand = 0; nCommand < 3; ++nCommand) {
            SCOPED_TRACE(strPath + " " + std::to_string(nCommand));
            CStream out;
            CStream err;
            const int nStatus =
                nCommand == 0   ? PrintHistoryRun(strPath, 99, out.File(), err.File())
                : nCommand == 1 ? WriteHistoryRun(strPath, 99, m_dir.File("out.bmk").c_str(), nullptr, err.File())
                                : PrintHistoryTrend(strPath, TrendRequest{99}, out.File(), err.File());
            EXPECT_EQ(nStatus, 1);
            EXPECT_EQ(err.Text(), "No run 99 in the history (" + strPath + ").\n");
            EXPECT_EQ(out.Text(), "");
        }
    }
    // A failed write of an unknown run must leave no output file behind.
    EXPECT_FALSE(std::filesystem::exists(m_dir.File("out.bmk")));
}

// .bmk: the text the run saved, byte for byte; .json and .csv: what
// -f FILE -o OUT makes of that text.
TEST_F(HistoryCommandsTest, RunIsWrittenAsItsResultFileOrAsAConversionWould)
{
    Fill();
    CBenchDoc saved;
    // Rebuilds the document run 3 was recorded from, so SavedText gives the exact bytes that run
    // would have saved.
    FillFixtureDoc(SsdRun("2026-12-03T10:00:00+01:00", 1, "slower"), saved);
    const std::string strSaved = SavedText(saved);
    const std::string strBmk = m_dir.File("run3.bmk");
    ASSERT_EQ(WriteHistoryRun(m_strPath, 3, strBmk.c_str(), nullptr, m_err.File()), 0) << m_err.Text();
    EXPECT_EQ(ReadFile(strBmk), strSaved);
    // The same bytes saved as an ordinary result file; converting it must give the same JSON and
    // CSV files as writing the run from the library.
    const std::string strFile = m_dir.Write("run3-file.bmk", strSaved);
    for (const char* pszOut : {"run3.json", "run3.csv", "run3.course.csv"}) {
        SCOPED_TRACE(pszOut);
        const std::string strFromHistory = m_dir.File(std::string("history-") + pszOut);
        const std::string strFromFile = m_dir.File(std::string("file-") + pszOut);
        ASSERT_EQ(WriteHistoryRun(m_strPath, 3, strFromHistory.c_str(), nullptr, m_err.File()), 0) << m_err.Text();
        CBenchDoc doc;
        ASSERT_TRUE(ConvertResultsFile(doc, strFile.c_str(), strFromFile.c_str(), nullptr));
        EXPECT_FALSE(ReadFile(strFromHistory).empty());
        EXPECT_EQ(ReadFile(strFromHistory), ReadFile(strFromFile));
    }
}

// Even a library named like a result file, or a link to it, is not written over.
TEST_F(HistoryCommandsTest, RunIsNeverWrittenOverTheLibrary)
{
    // The library itself carries a .bmk name, so its name alone does not tell it apart from an
    // output file.
    const std::string strLibrary = m_dir.File("history.bmk");
    {
        CHistoryLibrary library;
        ASSERT_TRUE(library.Open(strLibrary, true));
        ASSERT_EQ(RecordFixture(library, UsbRun("2026-12-02T10:00:00+01:00")), 1);
    }
    const std::string strLink = m_dir.File("link.bmk");
    // A hard link gives the library a second name; refusing it as well shows the check follows the
    // file and not only the name it is given.
    ASSERT_EQ(::link(strLibrary.c_str(), strLink.c_str()), 0);
    const std::string strBefore = ReadFile(strLibrary);
    for (const std::string& strOut : {strLibrary, strLink}) {
        CStream err;
        EXPECT_EQ(WriteHistoryRun(strLibrary, 1, strOut.c_str(), nullptr, err.File()), 1);
        EXPECT_EQ(err.Text(), "Unable to write run 1 of the history to " + strOut + ": it is the history itself.\n");
    }
    // Both refused writes must leave the library's bytes untouched, and it must still open and
    // hold its one run.
    EXPECT_EQ(ReadFile(strLibrary), strBefore);
    CHistoryLibrary library;
    ASSERT_TRUE(library.Open(strLibrary, false));
    EXPECT_EQ(library.Count(), 1);
}

// A folder that is not there: the reason, and nothing written.
TEST_F(HistoryCommandsTest, RunThatCannotBeWrittenSaysWhy)
{
    Fill();
    // A .bmk copy and a .json conversion are tried; each must fail with one line naming the path.
    for (const char* pszName : {"no/such/run.bmk", "no/such/run.json"}) {
        CStream err;
        const std::string strOut = m_dir.File(pszName);
        EXPECT_EQ(WriteHistoryRun(m_strPath, 1, strOut.c_str(), nullptr, err.File()), 1);
        const std::string strErr = err.Text();
        EXPECT_NE(strErr.find(strOut), std::string::npos) << strErr;
        EXPECT_EQ(std::count(strErr.begin(), strErr.end(), '\n'), 1) << strErr;
    }
    // No part of the missing folder may be created by the failed writes.
    EXPECT_FALSE(std::filesystem::exists(m_dir.File("no")));
}

// Run 3 is one of the SSD's runs, so the trend covers runs 1, 3 and 4 of /srv/data and leaves out
// the stick's run 2.
TEST_F(HistoryCommandsTest, TrendFollowsTheRunsDriveOnly)
{
    Fill();
    ASSERT_EQ(PrintHistoryTrend(m_strPath, TrendRequest{3}, m_out.File(), m_err.File()), 0) << m_err.Text();
    const std::string text = m_out.Text();
    // Three sizes, both directions: six blocks in order, each over runs 1, 3 and 4.
    size_t nFrom = 0;
    for (const char* pszHeading : {"4 KiB, write:", "4 KiB, read:", "8 KiB, write:", "8 KiB, read:",
                                   "16 KiB, write:", "16 KiB, read:"}) {
        // Each search starts where the last heading was found, so the six headings must appear in
        // exactly this order.
        nFrom = text.find(std::string("Fixture SSD 1TB, ") + pszHeading + "\n", nFrom);
        ASSERT_NE(nFrom, std::string::npos) << pszHeading << "\n" << text;
    }
    size_t nLines = 0;
    // Counts data lines, each a newline, two spaces and the start date: 6 blocks × 3 runs gives
    // 18.
    for (size_t pos = text.find("\n  2026-"); pos != std::string::npos; pos = text.find("\n  2026-", pos + 1))
        ++nLines;
    EXPECT_EQ(nLines, 6u * 3u) << text;
    const size_t nBlock = text.find("Fixture SSD 1TB, 8 KiB, read:\n");
    ASSERT_NE(nBlock, std::string::npos) << text;
    // In the 8 KiB read block run 4's 750 MB/s has the longest bar, 40 marks, and the others are
    // in proportion: 40 × 500 / 750 ≈ 27 and 40 × 250 / 750 ≈ 13.
    EXPECT_NE(text.find("\n  2026-12-01 10:00  1  500 MB/s  ###########################", nBlock), std::string::npos)
        << text;
    EXPECT_NE(text.find("\n  2026-12-03 10:00  3  250 MB/s  #############", nBlock), std::string::npos) << text;
    EXPECT_NE(text.find("\n  2026-12-04 10:00  4  750 MB/s  ########################################", nBlock),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("2026-12-02"), std::string::npos) << "the stick is another drive\n" << text;
}

TEST_F(HistoryCommandsTest, TrendOfOneSizeAndDirection)
{
    Fill();
    // Only the 4 KiB read block of run 2's drive; its one run is the largest value in the block
    // and gets the full 40 marks for 40 MB/s.
    TrendRequest request;
    request.nRunId = 2;
    request.nSize = 4096;
    request.bBothDirections = false;
    request.direction = BAR_READ;
    ASSERT_EQ(PrintHistoryTrend(m_strPath, request, m_out.File(), m_err.File()), 0) << m_err.Text();
    EXPECT_EQ(m_out.Text(), "/mnt/usb, 4 KiB, read:\n"
                            "  2026-12-02 10:00  2  40 MB/s  ########################################\n");
    // A size the drive never measured still has its block.
    CStream out;
    // 1048576 bytes is 1 MiB, a size the stick never measured.
    request.nSize = 1048576;
    ASSERT_EQ(PrintHistoryTrend(m_strPath, request, out.File(), m_err.File()), 0);
    EXPECT_EQ(out.Text(), "/mnt/usb, 1 MiB, read:\n  No run of this drive measured it.\n");
}

// The programs' way in: the library the environment names, and the
// default one when recording is off, which stops only the recording.
TEST_F(HistoryCommandsTest, CommandsReadTheLibraryTheEnvironmentNamesEvenWhenRecordingIsOff)
{
    Fill();
    // The third argument of ReadCommandLine is true here, as for the program that runs without a
    // window.
    const char* argv[] = {"tarnwick-run", "-r", "2"};
    CMessageRecorder recorder;
    {
        // With the variable naming the library, -r 2 reads run 2 from it; the variable is reset at
        // the end of this scope.
        CEnvironment history(HISTORY_ENVIRONMENT, m_strPath);
        ASSERT_TRUE(ReadCommandLine(3, argv, true));
        EXPECT_EQ(RunHistoryCommand(m_out.File(), m_err.File()), 0) << m_err.Text();
        EXPECT_EQ(m_out.Text().rfind("Run 2 of the history", 0), 0u) << m_out.Text();
    }
    // A copy of the library where the default one is found under XDG_DATA_HOME, for the case where
    // the variable turns recording off.
    const std::string strData = m_dir.File("data");
    std::filesystem::create_directories(strData + "/tarnwick");
    std::filesystem::copy_file(m_strPath, strData + "/tarnwick/history.sqlite");
    CEnvironment off(HISTORY_ENVIRONMENT, "off");
    CEnvironment data("XDG_DATA_HOME", strData);
    ASSERT_TRUE(HistoryOffByEnvironment());
    CStream out;
    // The options parsed for -r 2 are still in place; the run must now be read from the default
    // library, though recording is off.
    EXPECT_EQ(RunHistoryCommand(out.File(), m_err.File()), 0) << m_err.Text();
    EXPECT_EQ(out.Text().rfind("Run 2 of the history", 0), 0u) << out.Text();
    CStream listed;
    const char* list[] = {"tarnwick", "-l"};
    // Listing the default library shows run 4 as well, so the copy holding all four runs was read.
    ASSERT_TRUE(ReadCommandLine(2, list));
    EXPECT_EQ(RunHistoryCommand(listed.File(), m_err.File()), 0) << m_err.Text();
    EXPECT_NE(listed.Text().find("\n 4  2026-12-04"), std::string::npos) << listed.Text();
}

TEST_F(HistoryCommandsTest, LastRunIsTheNewestOfTheSameTarget)
{
    Fill();
    CBenchDoc reference;
    std::string strName;
    std::string strWhy;
    // Run 4 is the newest of the three runs of /srv/data, and its name carries its id and start
    // time.
    ASSERT_TRUE(LoadLastRun(m_strPath, "/srv/data", reference, strName, strWhy)) << strWhy;
    EXPECT_EQ(strName, "run 4 of the history (2026-12-04 10:00)");
    EXPECT_EQ(reference.description, "after firmware");
    // 300000000 is run 4's first write rate, 100000000 × 3; run 3 would give 100000000.
    EXPECT_EQ(reference.rates[3].writebps, 300000000u);
    EXPECT_EQ(strWhy, "");
    // Another target in a filled library and a missing library both end in the same message: no
    // earlier run, so no comparison.
    const struct
    {
        std::string strPath;
        std::string strTarget;
        std::string strWhy;
    } cases[] = {
        {m_strPath, "/srv/other",
         "No earlier run of /srv/other in the history (" + m_strPath + "): the results are not compared."},
        {m_dir.File("missing.sqlite"), "/srv/data",
         "No earlier run of /srv/data in the history (" + m_dir.File("missing.sqlite") +
             "): the results are not compared."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.strPath + " " + c.strTarget);
        CBenchDoc none;
        EXPECT_FALSE(LoadLastRun(c.strPath, c.strTarget, none, strName, strWhy));
        EXPECT_EQ(strWhy, c.strWhy);
    }
    // Neither the environment nor a home folder names a history.
    CBenchDoc nowhere;
    // An empty path gives the no-history reason with the comparison clause added.
    EXPECT_FALSE(LoadLastRun("", "/srv/data", nowhere, strName, strWhy));
    EXPECT_EQ(strWhy, "No history is kept: neither TARNWICK_HISTORY nor a home folder names one; the results are "
                      "not compared.");
    const std::string strCorrupt = m_dir.Write("corrupt.sqlite", std::string(8192, 'x'));
    CBenchDoc none;
    EXPECT_FALSE(LoadLastRun(strCorrupt, "/srv/data", none, strName, strWhy));
    EXPECT_EQ(strWhy.rfind("Unable to read the history (" + strCorrupt + "): ", 0), 0u) << strWhy;
    // 31 is the length of the closing clause appended to the library's own reading error.
    EXPECT_EQ(strWhy.substr(strWhy.size() - 31), "; the results are not compared.") << strWhy;
}

// "last" is a file's name where one is; "./last" always is.
TEST_F(HistoryCommandsTest, AFileNamedLastKeepsItsMeaning)
{
    // Works in the private folder, so the bare name "last" is looked up there.
    const CInFolder here(m_dir.Path());
    // Only the exact lowercase name counts, and only while no file of that name exists; "./last"
    // and a null name never name the last run.
    EXPECT_TRUE(NamesLastRun("last"));
    EXPECT_FALSE(NamesLastRun("./last"));
    EXPECT_FALSE(NamesLastRun("Last"));
    EXPECT_FALSE(NamesLastRun(nullptr));
    m_dir.Write("last", "x");
    EXPECT_FALSE(NamesLastRun("last"));
}

}   // namespace
