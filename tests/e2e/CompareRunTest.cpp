// tarnwick with -c on a machine without a display: a run compared with a
// reference as it prints its results, two files compared without a run, the
// references that cannot be compared, and the lines a run prints as it goes.
#include "ProgramRunner.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace e2e;

namespace {
// Run once with tarnwick -x and once with tarnwick-run.
class CompareRun : public UnattendedProgram
{
};
}

namespace {

size_t Count(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t pos = text.find(what); pos != std::string::npos; pos = text.find(what, pos + 1))
        ++n;
    return n;
}

// The line of the printed table that starts with the size's label, right-aligned as printed.
std::string LineOf(const std::string& text, const std::string& strLabel, size_t nFrom = 0)
{
    std::string padded = std::string(13 - strLabel.size(), ' ') + strLabel + " ";
    for (size_t pos = text.find(padded, nFrom); pos != std::string::npos; pos = text.find(padded, pos + 1))
        if (pos == 0 || text[pos - 1] == '\n')
            return text.substr(pos, text.find('\n', pos) - pos + 1);
    return {};
}

// A measured result file of sizes iosize1..iosize2 in dir, with the rates a
// real run saved: these tests need results to compare, not a run.
void MakeResults(const CTempDir& dir, const char* pszName, uint32_t nFirst, uint32_t nLast)
{
    BmkSettings settings;
    settings.drive = dir.Path().string();
    settings.iosize1 = nFirst;
    settings.iosize2 = nLast;
    settings.rates = MeasuredRates(nFirst, nLast);
    WriteFile(dir.Path() / pszName, BmkText(settings));
}

}

// A run of 8..32 KiB compared with a reference of 4..16 KiB: each size's
// line is printed once as it is measured, in order, before the log lines and
// the table, and again in the table, which runs over the sizes of both files
// with the reference's columns after its own.
TEST_P(CompareRun, UnattendedRunPrintsItsLinesAsItGoesAndComparesInTheTable)
{
    CTempDir dir;
    MakeResults(dir, "ref.bmk", 4096, 16384);
    BmkSettings settings;
    settings.drive = dir.Path().string();
    settings.iosize1 = 8192;
    settings.iosize2 = 32768;
    WriteFile(dir.Path() / "t.bmk", BmkText(settings));

    const ProgramResult run = RunProgram({"-f", "t.bmk", "-x", "-c", "ref.bmk"}, dir.Path());
    ASSERT_TRUE(run.bEnded) << run.err;
    EXPECT_EQ(run.nStatus, 0) << run.err;
    const size_t nTable = run.out.find("Transfer Size");
    ASSERT_NE(nTable, std::string::npos) << run.out;
    EXPECT_LT(run.out.find("Testing completed sucessfully."), nTable);
    // The p99 latencies come after every described column: the run's, then the reference's.
    EXPECT_NE(run.out.find("Reference write   Reference read  Write change   Read change   Write p99   Read p99  "
                           "Ref. write p99  Ref. read p99\n",
                           nTable),
              std::string::npos)
        << run.out;

    size_t nPrevious = 0;
    for (const char* pszLabel : {"8 KiB", "16 KiB", "32 KiB"}) {
        SCOPED_TRACE(pszLabel);
        const std::string line = LineOf(run.out, pszLabel, nTable);
        ASSERT_FALSE(line.empty()) << run.out;
        // Printed as it was measured, in order, and once more in the table.
        const size_t nProgress = run.out.find(line);
        EXPECT_LT(nProgress, nTable);
        EXPECT_GE(nProgress, nPrevious);
        nPrevious = nProgress;
        EXPECT_EQ(Count(run.out, line), 2u) << run.out;
    }
    // Sizes in one file only: "-" for the other.
    const std::string only4 = LineOf(run.out, "4 KiB", nTable);
    EXPECT_EQ(only4.rfind("        4 KiB                -                -            -            -", 0), 0u) << only4;
    std::istringstream fields(LineOf(run.out, "32 KiB", nTable));
    std::vector<std::string> words;
    for (std::string w; fields >> w;)
        words.push_back(w);
    // Reference rates and changes "-", the run's two p99 ("1.35 us"), the
    // reference's (a file without latency) "-".
    ASSERT_GE(words.size(), 10u);
    EXPECT_EQ(std::vector<std::string>(words.end() - 10, words.end() - 6),
              (std::vector<std::string>{"-", "-", "-", "-"}));
    for (auto it = words.end() - 5; it < words.end() - 2; it += 2)
        EXPECT_TRUE(*it == "ns" || *it == "us" || *it == "ms") << *it;
    EXPECT_EQ(std::vector<std::string>(words.end() - 2, words.end()), (std::vector<std::string>{"-", "-"}));
    const std::string both = LineOf(run.out, "16 KiB", nTable);
    EXPECT_EQ(Count(both, " %"), 4u) << both;   // two shares and two changes
    EXPECT_NE(run.out.find("Reference: ref.bmk\n", nTable), std::string::npos) << run.out;
}

// Without -x and without a display: the two files compared, and nothing else.
TEST(CompareWithoutDisplay, TwoFilesAreComparedWithoutARun)
{
    CTempDir dir;
    MakeResults(dir, "a.bmk", 4096, 8192);
    MakeResults(dir, "b.bmk", 8192, 16384);
    const std::string a = ReadFile(dir.Path() / "a.bmk");

    const ProgramResult run = RunProgram({"-f", "a.bmk", "-c", "b.bmk"}, dir.Path());
    ASSERT_TRUE(run.bEnded);
    EXPECT_EQ(run.nStatus, 0) << run.err;
    // What the file recorded of its test comes first, then the table.
    const size_t nHeading = run.out.find("Results for a.bmk (" + dir.Path().string() + "):\n");
    ASSERT_NE(nHeading, std::string::npos) << run.out;
    EXPECT_TRUE(nHeading == 0 || run.out[nHeading - 1] == '\n') << run.out;
    EXPECT_EQ(LineOf(run.out, "16 KiB").rfind("       16 KiB                -                -", 0), 0u) << run.out;
    EXPECT_NE(LineOf(run.out, "4 KiB").find("                 -                -             -             -\n"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("Reference: b.bmk\n"), std::string::npos);
    EXPECT_EQ(ReadFile(dir.Path() / "a.bmk"), a);
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / "benchtst.$$$"));
}

// What cannot be compared is said on standard error with status 1; an
// unattended run does not start: its file and log stay as they were.
TEST_P(CompareRun, ReferencesThatCannotBeComparedEndWithStatusOne)
{
    CTempDir dir;
    MakeResults(dir, "a.bmk", 4096, 4096);
    BmkSettings settings;
    settings.drive = dir.Path().string();
    WriteFile(dir.Path() / "empty.bmk", BmkText(settings));
    WriteFile(dir.Path() / "notes.txt", "not a result\n");
    const std::string a = ReadFile(dir.Path() / "a.bmk");
    const std::string log = ReadFile(dir.Path() / "a.log");

    const struct
    {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"-f", "a.bmk", "-c", "missing.bmk"},
         "Unable to open reference file missing.bmk: No such file or directory.\n"},
        {{"-f", "a.bmk", "-c", "notes.txt"}, "Unable to open reference file notes.txt: not a result file.\n"},
        {{"-f", "a.bmk", "-c", "empty.bmk"}, "The reference file empty.bmk holds no results to compare with.\n"},
        {{"-f", "missing.bmk", "-c", "a.bmk"}, "Unable to open result file missing.bmk: No such file or directory.\n"},
        {{"-f", "a.bmk", "-x", "-c", "missing.bmk"},
         "Unable to open reference file missing.bmk: No such file or directory.\n"},
        {{"-f", "a.bmk", "-x", "-c", "empty.bmk"}, "The reference file empty.bmk holds no results to compare with.\n"},
        {{"-f", "a.bmk", "-c", "a.bmk", "-c", "a.bmk"}, "Multiple -c options are not allowed.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[1] + " " + c.args.back());
        const ProgramResult run = RunProgram(c.args, dir.Path());
        ASSERT_TRUE(run.bEnded);
        EXPECT_EQ(run.nStatus, 1);
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_EQ(run.out.find("Results for"), std::string::npos) << run.out;
        EXPECT_EQ(ReadFile(dir.Path() / "a.bmk"), a);
        EXPECT_EQ(ReadFile(dir.Path() / "a.log"), log);
    }
}

INSTANTIATE_TEST_SUITE_P(Programs, CompareRun, ::testing::ValuesIn(UNATTENDED_PROGRAMS), ProgramTestName);
