// The history on the command line through the real programs, each with a
// private library named by TARNWICK_HISTORY: -l lists, -r prints and
// writes a run, -t prints a trend, "off" still lets them read, and -c last
// compares a run with the one before it of the same target.
#include "ProgramRunner.h"

#include "tests/support/HistoryFixture.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace e2e;
using namespace history_fixture;

namespace {

// Each test gets a fresh CTempDir that serves as home, working folder and place of the library;
// the suite runs once for each unattended program.
class HistoryCommandLine : public UnattendedProgram
{
protected:
    // Two runs of a drive with a model at /srv/data and one of a stick.
    void Fill(const std::string& strPath)
    {
        // Open with true must succeed; an ASSERT failing in this void helper returns from Fill
        // only, so the calling test goes on with a partly filled library, though it is already
        // marked failed.
        CHistoryLibrary library;
        ASSERT_TRUE(library.Open(strPath, true)) << library.LastError();
        FixtureRun ssd;
        ssd.target = "/srv/data";
        ssd.model = "Fixture SSD 1TB";
        ssd.started = "2026-12-01T10:00:00+01:00";
        ssd.description = "new";
        // One rate per transfer size, 4 KiB then 8 KiB, in bytes per second: the 8 KiB write of
        // run 1 is the 800 MB/s that the trend test expects.
        ssd.writeBps = {400000000, 800000000};
        ssd.readBps = {500000000, 1000000000};
        // RecordFixture returns the id of the new run; ids 1, 2 and 3 in recording order hold only
        // when the library starts out empty.
        ASSERT_EQ(RecordFixture(library, ssd), 1) << library.LastError();
        FixtureRun stick;
        stick.target = "/mnt/usb";
        stick.started = "2026-12-02T10:00:00+01:00";
        stick.writeBps = {20000000};
        ASSERT_EQ(RecordFixture(library, stick), 2) << library.LastError();
        // The struct is reused, so run 3 keeps run 1's target, model and read rates and changes
        // only the date, description and write rates, which are halved to 200 and 400 MB/s.
        ssd.started = "2026-12-03T10:00:00+01:00";
        ssd.description = "worn";
        ssd.writeBps = {200000000, 400000000};
        ASSERT_EQ(RecordFixture(library, ssd), 3) << library.LastError();
        // Kept so the -r:3 -o test can compare the file the program writes with this text byte for
        // byte.
        m_strSaved = SavedFixtureText(ssd);
    }
    // The result file text for a fixture: the run is filled into a document and then serialized as
    // it would be saved.
    static std::string SavedFixtureText(const FixtureRun& fixture)
    {
        CBenchDoc doc;
        FillFixtureDoc(fixture, doc);
        return SavedText(doc);
    }
    // env arrives by value, so the caller's extra settings stay and the library and home are
    // appended to them; the run may take up to 120 seconds.
    ProgramResult RunWith(const std::vector<std::string>& args, const std::string& strHistory,
                      std::vector<std::string> env = {})
    {
        env.push_back("TARNWICK_HISTORY=" + strHistory);
        // HOME points into the test's folder, so the program's settings and files stay out of the
        // user's own home.
        env.push_back("HOME=" + m_dir.Path().string());
        return RunProgram(args, m_dir.Path(), 120, {}, EnvChanges{{"XDG_DATA_HOME"}, env});
    }

    CTempDir m_dir;
    // Computed from m_dir, which is declared before this member and so is built first; declaring
    // it after this member would read a CTempDir that is not yet constructed.
    std::string m_strLibrary = (m_dir.Path() / "history.sqlite").string();
    std::string m_strSaved;   // run 3's result file
};

TEST_P(HistoryCommandLine, ListPrintsEveryRunOldestFirst)
{
    Fill(m_strLibrary);
    const ProgramResult run = RunWith({"-l"}, m_strLibrary);
    ASSERT_TRUE(run.bEnded);
    EXPECT_EQ(run.nStatus, 0) << run.err;
    EXPECT_EQ(run.err, "");
    // The heading must be at offset 0, and exactly four newlines means one heading and three rows.
    // Run 2 has no model, which shows as "-", and it has one size only.
    const size_t nHeading = run.out.find("ID  Date              Target     Device           Sizes");
    const size_t nFirst = run.out.find("\n 1  2026-12-01 10:00  /srv/data  Fixture SSD 1TB  4 KiB - 8 KiB");
    const size_t nSecond = run.out.find("\n 2  2026-12-02 10:00  /mnt/usb   -                4 KiB ");
    const size_t nThird = run.out.find("\n 3  2026-12-03 10:00  /srv/data  Fixture SSD 1TB  4 KiB - 8 KiB");
    EXPECT_EQ(nHeading, 0u) << run.out;
    EXPECT_TRUE(nFirst < nSecond && nSecond < nThird && nThird != std::string::npos) << run.out;
    EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 4) << run.out;
    // A listing runs no benchmark, so no "Testing" line appears.
    EXPECT_EQ(run.out.find("Testing"), std::string::npos) << "nothing runs\n" << run.out;

    // A library that does not exist gives status 0 and a message, and listing it does not create
    // the file.
    const std::string strNone = (m_dir.Path() / "none.sqlite").string();
    const ProgramResult empty = RunWith({"-l"}, strNone);
    EXPECT_EQ(empty.nStatus, 0) << empty.err;
    EXPECT_EQ(empty.out, "No runs are recorded in the history (" + strNone + ").\n");
    EXPECT_FALSE(std::filesystem::exists(strNone));
}

TEST_P(HistoryCommandLine, RunIsPrintedOrWrittenAndAnUnknownOneIsAnError)
{
    Fill(m_strLibrary);
    const ProgramResult printed = RunWith({"-r", "3"}, m_strLibrary);
    EXPECT_EQ(printed.nStatus, 0) << printed.err;
    EXPECT_EQ(printed.out.rfind("Run 3 of the history, started 2026-12-03T10:00:00+01:00:\nSettings: ", 0), 0u)
        << printed.out;
    // In run 3's 8 KiB row the write rate is 400000000, shown as 400 MB/s, and the read rate is
    // 1000000000, shown as 1 GB/s.
    EXPECT_NE(printed.out.find("\n        8 KiB         400 MB/s           1 GB/s"), std::string::npos) << printed.out;

    // The "-r:3" form takes the run id after a colon; writing the run with -o prints nothing at
    // all.
    const ProgramResult written = RunWith({"-r:3", "-o", "run3.bmk"}, m_strLibrary);
    EXPECT_EQ(written.nStatus, 0) << written.err;
    EXPECT_EQ(written.out + written.err, "");
    EXPECT_EQ(ReadFile(m_dir.Path() / "run3.bmk"), m_strSaved);

    const ProgramResult exported = RunWith({"-r", "3", "-o", "run3.json"}, m_strLibrary);
    EXPECT_EQ(exported.nStatus, 0) << exported.err;
    WriteFile(m_dir.Path() / "run3-file.bmk", m_strSaved);
    // Exporting the run from the history and converting the saved file must give the same JSON.
    const ProgramResult converted = RunWith({"-f", "run3-file.bmk", "-o", "file3.json"}, m_strLibrary);
    EXPECT_EQ(converted.nStatus, 0) << converted.err;
    EXPECT_EQ(ReadFile(m_dir.Path() / "run3.json"), ReadFile(m_dir.Path() / "file3.json"));

    const ProgramResult unknown = RunWith({"-r", "9"}, m_strLibrary);
    EXPECT_EQ(unknown.nStatus, 1);
    EXPECT_EQ(unknown.err, "No run 9 in the history (" + m_strLibrary + ").\n");
    EXPECT_EQ(unknown.out, "");
}

TEST_P(HistoryCommandLine, TrendOfARunsDrivePrintsABlockPerSizeAndDirection)
{
    Fill(m_strLibrary);
    // The argument is RUN:SIZE:direction. The bars are scaled to the largest rate: 800 MB/s gets
    // 40 marks and 400 MB/s gets 20. Runs 1 and 3 share the drive, and run 2 on /mnt/usb is left
    // out.
    const ProgramResult one = RunWith({"-t", "3:8KiB:write"}, m_strLibrary);
    EXPECT_EQ(one.nStatus, 0) << one.err;
    EXPECT_EQ(one.out, "Fixture SSD 1TB, 8 KiB, write:\n"
                       "  2026-12-01 10:00  1  800 MB/s  ########################################\n"
                       "  2026-12-03 10:00  3  400 MB/s  ####################\n");
    // With no size or direction there is one block per size and direction, four in all for the two
    // sizes.
    const ProgramResult all = RunWith({"-t", "1"}, m_strLibrary);
    EXPECT_EQ(all.nStatus, 0) << all.err;
    for (const char* pszHeading : {"Fixture SSD 1TB, 4 KiB, write:\n", "Fixture SSD 1TB, 4 KiB, read:\n",
                                   "Fixture SSD 1TB, 8 KiB, write:\n", "Fixture SSD 1TB, 8 KiB, read:\n"})
        EXPECT_NE(all.out.find(pszHeading), std::string::npos) << pszHeading << all.out;
    // 3 KiB is not a transfer size, so the run ends with status 1 and the usage text.
    const ProgramResult bad = RunWith({"-t", "1:3KiB"}, m_strLibrary);
    EXPECT_EQ(bad.nStatus, 1);
    EXPECT_NE(bad.err.find("Error: -t argument must be RUN[:SIZE[:write|read]] (1:3KiB): 3KiB is not a transfer size"),
              std::string::npos)
        << bad.err;
}

// "off" stops the recording only: the commands read the library where it is.
TEST_P(HistoryCommandLine, RecordingOffStillReadsTheDefaultLibrary)
{
    // XDG_DATA_HOME/tarnwick/history.sqlite is where the program looks for its library by default
    // when TARNWICK_HISTORY is "off".
    const std::filesystem::path data = m_dir.Path() / "data";
    std::filesystem::create_directories(data / "tarnwick");
    Fill((data / "tarnwick" / "history.sqlite").string());
    const ProgramResult run = RunWith({"-l"}, "off", {"XDG_DATA_HOME=" + data.string()});
    EXPECT_EQ(run.nStatus, 0) << run.err;
    EXPECT_NE(run.out.find("\n 3  2026-12-03 10:00  /srv/data"), std::string::npos) << run.out;
}

// Two quick real runs of one target: the first has nothing to compare with
// and says so once, the second compares with the first as with a file.
TEST_P(HistoryCommandLine, LastComparesWithThePreviousRunOfTheTarget)
{
    BmkSettings settings;
    // The test file is written into the test's folder, and that folder is also the target the
    // history files the run under.
    settings.drive = m_dir.Path().string();
    WriteFile(m_dir.Path() / "t.bmk", BmkText(settings));
    const ProgramResult first = RunWith({"-f", "t.bmk", "-x", "-c", "last"}, m_strLibrary);
    ASSERT_TRUE(first.bEnded);
    EXPECT_EQ(first.nStatus, 0) << first.err;
    const std::string strNone = "No earlier run of " + m_dir.Path().string() + " in the history (" + m_strLibrary +
                                "): the results are not compared.\n";
    EXPECT_EQ(first.err, strNone);
    EXPECT_EQ(first.out.find("Reference"), std::string::npos) << first.out;

    // Opened with false to read what the first run recorded; LastRunOf gives 0 when the target has
    // no run.
    CHistoryLibrary library;
    ASSERT_TRUE(library.Open(m_strLibrary, false)) << "the first run was not recorded";
    const int64_t nFirst = library.LastRunOf(m_dir.Path().string());
    ASSERT_NE(nFirst, 0) << "the first run was not recorded for its target";
    HistoryRun recorded;
    ASSERT_TRUE(library.Find(nFirst, recorded));
    library.Close();

    const ProgramResult second = RunWith({"-f", "t.bmk", "-x", "-c", "last"}, m_strLibrary);
    EXPECT_EQ(second.nStatus, 0) << second.err;
    EXPECT_EQ(second.err.find("No earlier run"), std::string::npos) << second.err;
    EXPECT_NE(second.out.find("Reference write"), std::string::npos) << second.out;
    // The name is taken from the recorded start time: "2026-12-03T10:00:00+01:00" becomes
    // "2026-12-03 10:00", the first ten characters and then the five after the "T".
    const std::string strName = "Reference: run " + std::to_string(nFirst) + " of the history (" +
                                recorded.started.substr(0, 10) + " " + recorded.started.substr(11, 5) + ")\n";
    EXPECT_NE(second.out.find(strName), std::string::npos) << strName << second.out;
}

// A file named last is compared with, whatever the history holds.
TEST_P(HistoryCommandLine, AFileNamedLastIsStillTheReference)
{
    BmkSettings settings;
    settings.drive = m_dir.Path().string();
    WriteFile(m_dir.Path() / "t.bmk", BmkText(settings));
    // A file named "last" in the working folder holds one measured 4 KiB rate, and it is taken as
    // the reference instead of the history.
    settings.rates = MeasuredRates(4096, 4096);
    WriteFile(m_dir.Path() / "last", BmkText(settings));
    const ProgramResult run = RunWith({"-f", "t.bmk", "-x", "-c", "last"}, m_strLibrary);
    EXPECT_EQ(run.nStatus, 0) << run.err;
    EXPECT_NE(run.out.find("Reference: last\n"), std::string::npos) << run.out;
    EXPECT_EQ(run.err.find("No earlier run"), std::string::npos) << run.err;
}

INSTANTIATE_TEST_SUITE_P(Programs, HistoryCommandLine, ::testing::ValuesIn(UNATTENDED_PROGRAMS), ProgramTestName);

// The window program compares two sets of results without a run, and
// without a display prints them: -c last takes the newest run of the
// file's target there too, or ends with status 1 after saying why.
class HistoryWindowProgram : public HistoryCommandLine
{
};

TEST_P(HistoryWindowProgram, LastWithoutARunPrintsTheComparisonWithTheTargetsNewestRun)
{
    Fill(m_strLibrary);
    BmkSettings settings;
    settings.drive = "/srv/data";
    settings.rates = MeasuredRates(4096, 8192);
    WriteFile(m_dir.Path() / "a.bmk", BmkText(settings));
    // Without -x nothing is measured: a.bmk is compared with run 3, the newest run of /srv/data,
    // and no test file is made.
    const ProgramResult run = RunWith({"-f", "a.bmk", "-c", "last"}, m_strLibrary);
    ASSERT_TRUE(run.bEnded);
    EXPECT_EQ(run.nStatus, 0) << run.err;
    EXPECT_NE(run.out.find("Reference: run 3 of the history (2026-12-03 "), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("Description: worn\n"), std::string::npos) << run.out;
    EXPECT_FALSE(std::filesystem::exists(m_dir.Path() / "benchtst.$$$"));

    settings.drive = "/srv/elsewhere";
    WriteFile(m_dir.Path() / "b.bmk", BmkText(settings));
    const ProgramResult none = RunWith({"-f", "b.bmk", "-c", "last"}, m_strLibrary);
    // Unlike the unattended first run, where the status stays 0, finding no reference here ends
    // with status 1 and prints nothing on standard output.
    EXPECT_EQ(none.nStatus, 1);
    EXPECT_EQ(none.err, "No earlier run of /srv/elsewhere in the history (" + m_strLibrary +
                            "): the results are not compared.\n");
    EXPECT_EQ(none.out, "");
}

// Only the window program runs this suite, and only its own test, since TEST_P ties each test to
// its fixture class.
INSTANTIATE_TEST_SUITE_P(Window, HistoryWindowProgram, ::testing::Values(WINDOW_PROGRAM), ProgramTestName);

}   // namespace
