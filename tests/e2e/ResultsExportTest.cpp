// -o FILE end to end: after an unattended run, as a conversion of a saved
// file without -x, and every way it is refused, each with its status and
// the files it leaves.
#include "ProgramRunner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <sys/wait.h>

using namespace e2e;

namespace {
// Run once with tarnwick -x and once with tarnwick-run.
class ExportOption : public UnattendedProgram
{
};
}

namespace {

const char CSV_HEADER[] = "size_bytes,label,write_bytes_per_second,read_bytes_per_second,write_io_per_second,"
                          "read_io_per_second,write_device_share,read_device_share,write_latency_mean_ns,";

// A directory holding t.bmk for a one-size run in itself.
struct RunDir
{
    RunDir()
    {
        BmkSettings settings;
        settings.drive = dir.Path().string();
        original = BmkText(settings);
        WriteFile(bmk, original);
    }

    CTempDir dir;
    std::filesystem::path bmk = dir.Path() / "t.bmk";
    std::string original;
};

// The schema check of tests/document/validate_results.py: 0 valid, 1 not,
// 77 when it cannot check (the reason in strWhy).
int Validate(const std::filesystem::path& instance, std::string& strWhy)
{
    if (std::string(TARNWICK_PYTHON).empty()) {
        strWhy = "python3 was not found when the build was configured";
        return 77;
    }
    const std::filesystem::path errors = instance.parent_path() / "errors.txt";
    const std::string command = std::string("'") + TARNWICK_PYTHON + "' '" + TARNWICK_SOURCE_DIR +
                                "/tests/document/validate_results.py' '" + TARNWICK_SOURCE_DIR +
                                "/docs/results.schema.json' '" + instance.string() + "' 2>'" + errors.string() + "'";
    const int nStatus = std::system(command.c_str());
    strWhy = ReadFile(errors);
    std::filesystem::remove(errors);
    return WIFEXITED(nStatus) ? WEXITSTATUS(nStatus) : -1;
}

}

// The run saves its .bmk, then writes the results as JSON or CSV; the JSON
// of the real run validates against the schema.
TEST_P(ExportOption, AnUnattendedRunWritesItsResultsAfterTheSave)
{
    for (const char* pszName : {"r.json", "R.CSV"}) {
        SCOPED_TRACE(pszName);
        RunDir run;
        const ProgramResult result = RunProgram({"-f", "t.bmk", "-x", "-o", pszName}, run.dir.Path());
        ASSERT_TRUE(result.bEnded) << result.err;
        EXPECT_EQ(result.nStatus, 0) << result.err;
        const std::string saved = ReadFile(run.bmk);
        EXPECT_NE(saved.find("<iosize>4096</iosize>"), std::string::npos) << saved;
        const std::string exported = ReadFile(run.dir.Path() / pszName);
        if (pszName[0] == 'r') {
            EXPECT_EQ(exported.rfind("{\n  \"format_version\": 2,\n", 0), 0u) << exported;
            EXPECT_NE(exported.find("\"target\": \"" + run.dir.Path().string() + "\""), std::string::npos);
            EXPECT_NE(exported.find("\"size_bytes\": 4096,\n      \"label\": \"4 KiB\",\n      "
                                    "\"write_bytes_per_second\": "),
                      std::string::npos)
                << exported;
            // A real run's phases carry their latency.
            EXPECT_NE(exported.find("\"write_phase\": {\n        \"latency_ns\": {"), std::string::npos) << exported;
            EXPECT_NE(exported.find("\"read_phase\": {\n        \"latency_ns\": {"), std::string::npos) << exported;
            std::string strWhy;
            const int nValid = Validate(run.dir.Path() / pszName, strWhy);
            if (nValid == 77)
                GTEST_SKIP() << strWhy;
            EXPECT_EQ(nValid, 0) << strWhy << exported;
        } else {
            EXPECT_EQ(exported.rfind(CSV_HEADER, 0), 0u) << exported;
            EXPECT_NE(exported.find("\r\n4096,4 KiB,"), std::string::npos) << exported;
            EXPECT_EQ(std::count(exported.begin(), exported.end(), '\n'), 2) << exported;
        }
        EXPECT_EQ(SortedNames(run.dir.Path()),
                  (std::vector<std::string>{pszName, "stderr.txt", "stdout.txt", "t.bmk", "t.log"}));
    }
}

// An export that fails keeps the saved .bmk, says why in the log, on
// standard output and standard error, and ends with status 1.
TEST_P(ExportOption, AFailedExportStillSavesTheRunAndEndsWithStatusOne)
{
    RunDir run;
    const std::string target = (run.dir.Path() / "missing" / "r.json").string();
    const ProgramResult result = RunProgram({"-f", "t.bmk", "-x", "-o", "missing/r.json"}, run.dir.Path());
    ASSERT_TRUE(result.bEnded) << result.err;
    EXPECT_EQ(result.nStatus, 1) << result.err;
    EXPECT_NE(ReadFile(run.bmk).find("<iosize>4096</iosize>"), std::string::npos);
    const std::string message = "Unable to export results to missing/r.json: the folder missing does not exist.";
    const std::string log = ReadFile(run.dir.Path() / "t.log");
    EXPECT_NE(log.find("Testing completed sucessfully.\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find(message + "\r\n"), std::string::npos) << log;
    EXPECT_NE(result.out.find(message), std::string::npos) << result.out;
    EXPECT_NE(result.err.find(message), std::string::npos) << result.err;
    EXPECT_EQ(SortedNames(run.dir.Path()), (std::vector<std::string>{"stderr.txt", "stdout.txt", "t.bmk", "t.log"}));
}

// A run that never starts saves nothing and so exports nothing: the
// script is told, with status 1.
TEST_P(ExportOption, ARunThatNeverStartsExportsNothingAndSaysSo)
{
    CTempDir dir;
    BmkSettings settings;
    settings.drive = (dir.Path() / "gone").string();
    const std::string original = BmkText(settings);
    WriteFile(dir.Path() / "t.bmk", original);
    const ProgramResult result = RunProgram({"-f", "t.bmk", "-x", "-o", "r.csv"}, dir.Path());
    ASSERT_TRUE(result.bEnded) << result.err;
    EXPECT_EQ(result.nStatus, 1) << result.err;
    EXPECT_EQ(ReadFile(dir.Path() / "t.bmk"), original);
    const std::string log = ReadFile(dir.Path() / "t.log");
    EXPECT_NE(log.find(" Test aborted.\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find("Results not exported to r.csv: the test did not run.\r\n"), std::string::npos) << log;
    EXPECT_NE(result.err.find("Results not exported to r.csv: the test did not run."), std::string::npos) << result.err;
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / "r.csv"));
}

// Without -x (and without a display) the saved results are converted and
// the program ends; the .bmk is only read.
TEST_P(ExportOption, WithoutXTheSavedResultsAreConverted)
{
    RunDir run;
    const ProgramResult first = RunProgram({"-f", "t.bmk", "-x", "-o", "first.csv"}, run.dir.Path());
    ASSERT_EQ(first.nStatus, 0) << first.err;
    const std::string saved = ReadFile(run.bmk);
    const std::string firstCsv = ReadFile(run.dir.Path() / "first.csv");
    const std::string logBefore = ReadFile(run.dir.Path() / "t.log");

    const ProgramResult csv = RunProgram({"-f", "t.bmk", "-o", "again.csv"}, run.dir.Path());
    ASSERT_TRUE(csv.bEnded) << csv.err;
    EXPECT_EQ(csv.nStatus, 0) << csv.err;
    EXPECT_EQ(csv.err.find("Unable"), std::string::npos) << csv.err;
    EXPECT_EQ(ReadFile(run.dir.Path() / "again.csv"), firstCsv);

    const ProgramResult json =
        RunProgram({"-f", run.bmk.string(), "-o:" + (run.dir.Path() / "t.JSON").string()}, run.dir.Path());
    ASSERT_TRUE(json.bEnded) << json.err;
    EXPECT_EQ(json.nStatus, 0) << json.err;
    EXPECT_NE(ReadFile(run.dir.Path() / "t.JSON").find("\"label\": \"4 KiB\""), std::string::npos);

    EXPECT_EQ(ReadFile(run.bmk), saved);
    // Nothing ran: no test file, no log entry.
    EXPECT_EQ(ReadFile(run.dir.Path() / "t.log"), logBefore);
    EXPECT_FALSE(std::filesystem::exists(run.dir.Path() / "benchtst.$$$"));
}

TEST_P(ExportOption, AConversionThatFailsSaysWhyWithStatusOne)
{
    RunDir run;
    std::filesystem::create_directory(run.dir.Path() / "taken.json");
    WriteFile(run.dir.Path() / "broken.bmk", "<?xml version=\"1.0\"?>\r\n<notabenchmark/>\r\n");
    const struct
    {
        std::vector<std::string> args;
        std::string text;
    } cases[] = {
        {{"-f", "missing.bmk", "-o", "r.json"}, "Unable to open missing.bmk: no results were exported."},
        {{"-f", "broken.bmk", "-o", "r.csv"}, "Unable to open broken.bmk: no results were exported."},
        {{"-f", "t.bmk", "-o", "nowhere/r.json"},
         "Unable to export results to nowhere/r.json: the folder nowhere does not exist."},
        {{"-f", "t.bmk", "-o", "taken.json"}, "Unable to export results to taken.json: the name is a folder."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const ProgramResult result = RunProgram(c.args, run.dir.Path());
        ASSERT_TRUE(result.bEnded) << result.err;
        EXPECT_EQ(result.nStatus, 1) << result.err;
        EXPECT_NE(result.err.find(c.text + "\n"), std::string::npos) << result.err;
        EXPECT_EQ(ReadFile(run.bmk), run.original);
        EXPECT_EQ(SortedNames(run.dir.Path()),
                  (std::vector<std::string>{"broken.bmk", "stderr.txt", "stdout.txt", "t.bmk", "taken.json"}));
    }
}

// Refused before anything runs: the .bmk untouched, no test file, no log.
TEST_P(ExportOption, BadExportOptionsAreRefusedBeforeAnythingRuns)
{
    const struct
    {
        std::vector<std::string> args;
        int status;
        const char* text;
    } cases[] = {
        {{"-f", "t.bmk", "-x", "-o", "r.txt"}, 1, "Error: -o file name must end in .json or .csv (r.txt)."},
        {{"-f", "t.bmk", "-o", "t.bmk"}, 1, "Error: -o file name must end in .json or .csv (t.bmk)."},
        {{"-x", "-o", "r.json"}, 255, "Error: -x argument requires -f argument."},
        {{"-o", "r.json"}, 255, "Error: -o argument requires -f argument."},
        {{"-f", "t.bmk", "-x", "-o", "a.json", "-o", "b.json"}, 1, "Multiple -o options are not allowed."},
        {{"-f", "t.bmk", "-x", "-o"}, 1, "Option -o requires an argument."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        RunDir run;
        const ProgramResult result = RunProgram(c.args, run.dir.Path());
        ASSERT_TRUE(result.bEnded) << result.err;
        EXPECT_EQ(result.nStatus, c.status) << result.err;
        EXPECT_NE(result.err.find(c.text), std::string::npos) << result.err;
        EXPECT_EQ(ReadFile(run.bmk), run.original);
        EXPECT_EQ(SortedNames(run.dir.Path()), (std::vector<std::string>{"stderr.txt", "stdout.txt", "t.bmk"}));
    }
}

// -o naming the -f file, by any spelling, hard link or symbolic link, would
// replace the results with JSON that cannot be opened again: refused as an
// option error before anything runs.
TEST_P(ExportOption, TheResultFileItselfIsRefusedAsTheExport)
{
    const struct
    {
        std::vector<std::string> args;
        const char* name;   // the -o name in the message
    } cases[] = {
        {{"-f", "t.bmk", "-o", "hard.json"}, "hard.json"},
        {{"-f", "t.bmk", "-x", "-o", "./hard.json"}, "./hard.json"},
        {{"-f", "r.json", "-x", "-o", "./r.json"}, "./r.json"},
        {{"-f", "t.bmk", "-x", "-o", "link.csv"}, "link.csv"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RunDir run;
        std::filesystem::create_hard_link(run.bmk, run.dir.Path() / "hard.json");
        std::filesystem::create_symlink("t.bmk", run.dir.Path() / "link.csv");
        WriteFile(run.dir.Path() / "r.json", run.original);
        const ProgramResult result = RunProgram(c.args, run.dir.Path());
        ASSERT_TRUE(result.bEnded) << result.err;
        EXPECT_EQ(result.nStatus, 1) << result.err;
        EXPECT_EQ(result.err, std::string("Error: -o file must not be the -f file (") + c.name + ").\n");
        EXPECT_EQ(ReadFile(run.bmk), run.original);
        EXPECT_EQ(ReadFile(run.dir.Path() / "r.json"), run.original);
        EXPECT_EQ(SortedNames(run.dir.Path()),
                  (std::vector<std::string>{"hard.json", "link.csv", "r.json", "stderr.txt", "stdout.txt", "t.bmk"}));
    }
}

INSTANTIATE_TEST_SUITE_P(Programs, ExportOption, ::testing::ValuesIn(UNATTENDED_PROGRAMS), ProgramTestName);
