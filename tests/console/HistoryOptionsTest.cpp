// The history's options on the command line (-l, -r, -t, and -c last on the
// ranks of a job): what each takes, what each refuses and with which text
// and code, and that none of them implies a run.
#include "console/CommandLine.h"
#include "console/HistoryOptions.h"

#include "tests/console/ArgvSupport.h"
#include "tests/support/InFolder.h"
#include "tests/support/MessageRecorder.h"
#include "tests/support/TempDir.h"
#include "util/CommandLineOptions.h"
#include "util/OptionTable.h"

#include <gtest/gtest.h>

#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Parsing leaves options in a global, so they are freed after each test.
class HistoryOptionsTest : public ::testing::Test
{
protected:
    void TearDown() override { FreeOptionTables(); }
};

// Refused the same way by the window program and by tarnwick-run, which
// would otherwise take -x as given.
TEST_F(HistoryOptionsTest, WrongHistoryCommandLinesEndWithTheirTextAndCode)
{
    // Repeated commands, missing or unwanted arguments, run numbers that are zero, not digits,
    // empty or too large, malformed trend requests, commands combined, options that only make
    // sense with a run, and -o endings that do not fit the command.
    const struct
    {
        std::vector<std::string> args;
        const char* text;
    } cases[] = {
        {{"-l", "-l"}, "Multiple -l options are not allowed."},
        {{"-r", "1", "-r", "2"}, "Multiple -r options are not allowed."},
        {{"-t", "1", "-t", "2"}, "Multiple -t options are not allowed."},
        {{"-l:all"}, "Option -l does not require an argument."},
        {{"-r"}, "Option -r requires an argument."},
        {{"-t"}, "Option -t requires an argument."},
        {{"-r", "0"}, "Error: -r argument must be the number of a run in the history (0)."},
        {{"-r", "12a"}, "Error: -r argument must be the number of a run in the history (12a)."},
        {{"-r:"}, "Error: -r argument must be the number of a run in the history ()."},
        {{"-r", "99999999999999999999"},
         "Error: -r argument must be the number of a run in the history (99999999999999999999)."},
        {{"-t", "x"},
         "Error: -t argument must be RUN[:SIZE[:write|read]] (x): RUN must be the number of a run in the history."},
        {{"-t", "5:4000"},
         "Error: -t argument must be RUN[:SIZE[:write|read]] (5:4000): 4000 is not a transfer size (4KiB, 1MiB or "
         "4096)."},
        {{"-t", "5:"}, "Error: -t argument must be RUN[:SIZE[:write|read]] (5:): the size is missing."},
        {{"-t", "5:4KiB:up"},
         "Error: -t argument must be RUN[:SIZE[:write|read]] (5:4KiB:up): the direction must be write or read."},
        {{"-l", "-r", "5"}, "Error: -l and -r cannot be combined: each is a command of its own."},
        {{"-t", "5", "-l"}, "Error: -l and -t cannot be combined: each is a command of its own."},
        {{"-l", "-f", "t.bmk"}, "Error: -f does nothing with -l, which reads the history and runs nothing."},
        {{"-l", "-x"}, "Error: -x does nothing with -l, which reads the history and runs nothing."},
        {{"-r", "5", "-f", "t.bmk", "-o", "a.json"},
         "Error: -f does nothing with -r, which reads the history and runs nothing."},
        {{"-r", "5", "-c", "r.bmk"}, "Error: -c does nothing with -r, which reads the history and runs nothing."},
        {{"-r", "5", "-g", "r.log"}, "Error: -g does nothing with -r, which reads the history and runs nothing."},
        {{"-t", "5", "-k"}, "Error: -k does nothing with -t, which reads the history and runs nothing."},
        {{"-t", "5", "-o", "a.json"}, "Error: -o does nothing with -t, which reads the history and runs nothing."},
        {{"-l", "-c", "last"}, "Error: -c does nothing with -l, which reads the history and runs nothing."},
        {{"-r", "5", "-o", "a.txt"}, "Error: -o file name must end in .json, .csv or .bmk with -r (a.txt)."},
        // Only -r names a run that can be written as a result file.
        {{"-f", "t.bmk", "-o", "a.bmk"}, "Error: -o file name must end in .json or .csv (a.bmk)."},
    };
    // Each case is read both ways, with and without a window, and must be refused the same way.
    for (const bool bImply : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(::testing::PrintToString(c.args) + (bImply ? " without a window" : ""));
            CMessageRecorder recorder;
            const Argv argv(c.args);
            // A refusal shows one option error with its exact text, asks to quit with code 1 and
            // leaves no parsed options behind.
            EXPECT_FALSE(ReadCommandLine(argv.Count(), argv.Values(), bImply));
            EXPECT_EQ(recorder.Texts(CMessageRecorder::Box::OptionError), std::vector<std::string>{c.text});
            EXPECT_EQ(recorder.QuitCodes(), std::vector<int>{1});
            EXPECT_EQ(g_pCommandLineOptions, nullptr);
        }
    }
}

// Accepts /l as well as -l, and -r:12 and -r=12 as well as -r 12; the -o name is kept as given,
// even with an uppercase .BMK.
TEST_F(HistoryOptionsTest, HistoryCommandsAreTakenAndImplyNoRun)
{
    const struct
    {
        std::vector<std::string> args;
        char cCommand;
        const char* run;
        const char* trend;
        const char* out;
    } cases[] = {
        {{"-l"}, 'l', nullptr, nullptr, nullptr},
        {{"/l"}, 'l', nullptr, nullptr, nullptr},
        {{"-r", "12"}, 'r', "12", nullptr, nullptr},
        {{"-r:12", "-o", "run12.json"}, 'r', "12", nullptr, "run12.json"},
        {{"-o", "run12.BMK", "-r=12"}, 'r', "12", nullptr, "run12.BMK"},
        {{"-r", "12", "-o", "run12.course.csv"}, 'r', "12", nullptr, "run12.course.csv"},
        {{"-t", "7"}, 't', nullptr, "7", nullptr},
        {{"-t", "7:4KiB:read"}, 't', nullptr, "7:4KiB:read", nullptr},
        {{"-t:7:read"}, 't', nullptr, "7:read", nullptr},
    };
    for (const bool bImply : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(::testing::PrintToString(c.args) + (bImply ? " without a window" : ""));
            CMessageRecorder recorder;
            const Argv argv(c.args);
            ASSERT_TRUE(ReadCommandLine(argv.Count(), argv.Values(), bImply));
            EXPECT_TRUE(recorder.Messages().empty());
            EXPECT_EQ(HistoryCommandLetter(), c.cCommand);
            // None of these commands makes the program unattended, so no benchmark run follows.
            EXPECT_FALSE(IsUnattended());
            EXPECT_STREQ(g_pCommandLineOptions->pszHistoryRun, c.run);
            EXPECT_STREQ(g_pCommandLineOptions->pszTrend, c.trend);
            EXPECT_STREQ(g_pCommandLineOptions->pszExportFile, c.out);
            // Freed after every case because the next ReadCommandLine fills the same global.
            FreeOptionTables();
        }
    }
}

// -? with a history command still shows the options, as with any other.
TEST_F(HistoryOptionsTest, HelpWinsOverAHistoryCommand)
{
    CMessageRecorder recorder;
    const Argv argv({"-l", "-?"});
    // Help is shown once and the quit code is 0 even though -l was also given.
    EXPECT_FALSE(ReadCommandLine(argv.Count(), argv.Values(), true));
    EXPECT_EQ(recorder.Texts(CMessageRecorder::Box::Usage).size(), 1u);
    EXPECT_EQ(recorder.QuitCodes(), std::vector<int>{0});
}

// The size is optional and 0 when left out, meaning every size; without a direction both are
// shown; units and directions ignore case, a space may separate number and unit, and leading zeros
// are accepted.
TEST_F(HistoryOptionsTest, TrendRequestsNameARunASizeAndADirection)
{
    const struct
    {
        const char* text;
        int64_t nRun;
        uint32_t nSize;
        bool bBoth;
        BarDirection direction;
    } cases[] = {
        {"7", 7, 0, true, BAR_WRITE},
        {"7:4KiB", 7, 4096, true, BAR_WRITE},
        {"7:4 kib:READ", 7, 4096, false, BAR_READ},
        {"7:4096:write", 7, 4096, false, BAR_WRITE},
        {"7:read", 7, 0, false, BAR_READ},
        {"7:512B", 7, 512, true, BAR_WRITE},
        {"7:512", 7, 512, true, BAR_WRITE},
        {"7:64MiB:read", 7, 67108864, false, BAR_READ},
        {"007:1mib", 7, 1048576, true, BAR_WRITE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        TrendRequest request;
        std::string strReason;
        ASSERT_TRUE(ParseTrendRequest(c.text, request, strReason)) << strReason;
        EXPECT_EQ(request.nRunId, c.nRun);
        EXPECT_EQ(request.nSize, c.nSize);
        EXPECT_EQ(request.bBothDirections, c.bBoth);
        // The direction is checked only when a single one was asked for.
        if (!c.bBoth) {
            EXPECT_EQ(request.direction, c.direction);
        }
    }
    // Refused: an empty text, a missing run, a size that is not a transfer size, empty or extra
    // fields, an unknown direction, a negative run and a trailing space; each refusal gives a
    // reason.
    for (const char* pszBad : {"", ":4KiB", "7:3KiB", "7:4KiB:", "7:4KiB:read:x", "7:writes", "-7", "7 "}) {
        SCOPED_TRACE(pszBad);
        TrendRequest request;
        std::string strReason;
        EXPECT_FALSE(ParseTrendRequest(pszBad, request, strReason));
        EXPECT_FALSE(strReason.empty());
    }
}

TEST_F(HistoryOptionsTest, SizesAreNamedByLabelOrBytes)
{
    // 12 × 1048576 is 12582912; the unit ignores case and may follow a space.
    EXPECT_EQ(TransferSizeNamed("12MiB"), 12582912u);
    EXPECT_EQ(TransferSizeNamed("4 KIB"), 4096u);
    // 0 signals a refusal: 5000 is not accepted as a transfer size, and "4K" is not a unit the
    // parser takes.
    EXPECT_EQ(TransferSizeNamed("5000"), 0u);
    EXPECT_EQ(TransferSizeNamed("4K"), 0u);
}

// The ranks of a job run on many computers, each with its own history.
TEST_F(HistoryOptionsTest, RanksOfAJobRefuseTheHistoryButNotAFileNamedLast)
{
    // Runs in a private folder, so no file named "last" is there until one is written below.
    CTempDir dir;
    const CInFolder here(dir.Path());
    const struct
    {
        std::vector<std::string> args;
        const char* text;   // null: accepted
    } cases[] = {
        {{"-l"}, "Error: -l reads this computer's history: run it with tarnwick or tarnwick-run, not on the ranks of "
                 "a job."},
        {{"-t", "3"}, "Error: -t reads this computer's history: run it with tarnwick or tarnwick-run, not on the "
                      "ranks of a job."},
        {{"-f", "t.bmk", "-c", "last"},
         "Error: -c last compares with this computer's history: in a job of many ranks, name a result file."},
        {{"-f", "t.bmk", "-c", "./last"}, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        CMessageRecorder recorder;
        const Argv argv(c.args);
        // These lines parse without error; only RefuseHistoryOnRanks turns them down, with one
        // option error and exit code 1.
        ASSERT_TRUE(ReadCommandLine(argv.Count(), argv.Values(), true));
        EXPECT_EQ(RefuseHistoryOnRanks(), c.text == nullptr);
        if (c.text) {
            EXPECT_EQ(recorder.Texts(CMessageRecorder::Box::OptionError), std::vector<std::string>{c.text});
            EXPECT_EQ(GetQuitExitCode(), 1);
        }
        FreeOptionTables();
    }
    // With a file of that name here, "last" is that file, on the ranks too.
    dir.Write("last", "x");
    CMessageRecorder recorder;
    const Argv argv({"-f", "t.bmk", "-c", "last"});
    ASSERT_TRUE(ReadCommandLine(argv.Count(), argv.Values(), true));
    EXPECT_TRUE(RefuseHistoryOnRanks());
}

}   // namespace
