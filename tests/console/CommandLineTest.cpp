// The option walk at start-up: which check speaks first, its text and the
// exit code, and what a good command line leaves in CommandLineOptions.
#include "console/CommandLine.h"

#include "tests/console/ArgvSupport.h"
#include "tests/support/MessageRecorder.h"
#include "tests/support/TempDir.h"
#include "util/CommandLineOptions.h"
#include "util/OptionTable.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// A good read leaves g_pCommandLineOptions set; the loops free it after each good case, and
// TearDown frees it when an ASSERT ends a test early, or when a test such as
// TextsPointIntoTheArgumentVector never frees it.
class CommandLineTest : public ::testing::Test
{
protected:
    void TearDown() override { FreeOptionTables(); }
};

// Each case fails exactly one check, and the order is visible in the pairs: with {"-x", "-f"} the
// missing -f value is reported (code 1) before the -x rule (code -1), and with {"-?", "-z"} the
// bad letter wins over help.
TEST_F(CommandLineTest, FirstFailingCheckEndsStartUpWithItsTextAndCode)
{
    const struct
    {
        std::vector<std::string> args;
        const char* text;
        int code;
    } cases[] = {
        // Letters are checked before the -x rule, which comes before help.
        {{"-?", "-z"}, "Invalid option -z.", 1},
        {{"-?", "-x"}, "Error: -x argument requires -f argument.", -1},
        {{"-x"}, "Error: -x argument requires -f argument.", -1},
        {{"-x", "-f"}, "Option -f requires an argument.", 1},
        {{"-f", "a.bmk", "-f", "b.bmk"}, "Multiple -f options are not allowed.", 1},
        {{"-k:1"}, "Option -k does not require an argument.", 1},
        {{"-x:", "-f", "a.bmk"}, "Option -x does not require an argument.", 1},
        {{"-g"}, "Option -g requires an argument.", 1},
        {{"-v"}, "Invalid option -v.", 1},
        {{"-v", "value"}, "Invalid option -v value.", 1},
        {{"-F", "a.bmk"}, "Invalid option -F a.bmk.", 1},
        {{"a.bmk"}, "Options must be preceded with a '-' (a.bmk).", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        CMessageRecorder recorder;
        const Argv argv(c.args);
        EXPECT_FALSE(ReadCommandLine(argv.Count(), argv.Values()));
        // Exactly one option-error box and no usage box, so a failing check stops the walk before
        // any later check or help can speak.
        EXPECT_EQ(recorder.Texts(CMessageRecorder::Box::OptionError), std::vector<std::string>{c.text});
        EXPECT_TRUE(recorder.Texts(CMessageRecorder::Box::Usage).empty());
        // The recorder must see exactly one quit request, carrying the case's code; the next line
        // checks that the stored exit code agrees with it.
        EXPECT_EQ(recorder.QuitCodes(), std::vector<int>{c.code});
        EXPECT_EQ(GetQuitExitCode(), c.code);
        // The program ends: both records are gone.
        EXPECT_EQ(g_pCommandLineOptions, nullptr);
        // Both globals are cleared on failure, so a later read starts with neither record.
        EXPECT_EQ(g_pOptionTable, nullptr);
    }
}

// A program without a window (tarnwick-run) takes -x as given, except
// where -o without -x asks for a conversion or -? for the options; the
// rules and texts are those of -x.
TEST_F(CommandLineTest, WithoutAWindowTheRunIsImpliedButNotAConversionOrHelp)
{
    // A null text with bRead false means the read stopped for help, so the check looks for the
    // usage box instead of an error.
    const struct
    {
        std::vector<std::string> args;
        bool bRead;        // the command line goes on to a run or a conversion
        bool bUnattended;  // and it is a run
        const char* text;  // else the option error, or none for help
        int code;
    } cases[] = {
        {{"-f", "t.bmk"}, true, true, nullptr, 0},
        {{"-f", "t.bmk", "-x", "-g", "t.txt", "-k"}, true, true, nullptr, 0},
        {{"-f", "t.bmk", "-c", "r.bmk"}, true, true, nullptr, 0},
        {{"-f", "t.bmk", "-x", "-o", "t.json"}, true, true, nullptr, 0},
        {{"-f", "t.bmk", "-o", "t.json"}, true, false, nullptr, 0},
        {{}, false, false, "Error: -x argument requires -f argument.", -1},
        {{"-g", "t.txt"}, false, false, "Error: -x argument requires -f argument.", -1},
        {{"-o", "t.json"}, false, false, "Error: -o argument requires -f argument.", -1},
        {{"-f", "t.bmk", "-k", "-o", "t.json"}, false, false,
         "Error: -k does nothing in a conversion (-f FILE -o OUT without -x).", 1},
        {{"-?"}, false, false, nullptr, 0},
        {{"-x", "-?"}, false, false, "Error: -x argument requires -f argument.", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        CMessageRecorder recorder;
        const Argv argv(c.args);
        // The third argument marks the program as one without a window, so -f alone already reads
        // as a run.
        ASSERT_EQ(ReadCommandLine(argv.Count(), argv.Values(), true), c.bRead);
        if (c.bRead) {
            // Only the -o case without -x comes out as a conversion rather than a run; with -x
            // present, -o still leaves a run.
            EXPECT_EQ(IsUnattended(), c.bUnattended);
            EXPECT_TRUE(recorder.Messages().empty());
            // Freed here because continue skips the rest of the loop body; failing cases need no
            // freeing, since a failed read leaves both globals null.
            FreeOptionTables();
            continue;
        }
        // No and -g alone give -1, the -x code, because the run implied without a window brings
        // its -f rule, while -o alone keeps its own text.
        EXPECT_EQ(GetQuitExitCode(), c.code);
        if (c.text) {
            EXPECT_EQ(recorder.Texts(CMessageRecorder::Box::OptionError), std::vector<std::string>{c.text});
        } else {
            EXPECT_EQ(recorder.Texts(CMessageRecorder::Box::Usage).size(), 1u);
        }
    }
}

// Help with an otherwise good command line still returns false, shows the usage once and frees the
// record, ending start-up with code 0.
TEST_F(CommandLineTest, HelpShowsTheUsageAndEndsWithCodeZero)
{
    // Three spellings, one with the slash prefix, all lead to the same help.
    for (const char* pszHelp : {"-?", "-h", "/?"}) {
        SCOPED_TRACE(pszHelp);
        CMessageRecorder recorder;
        const Argv argv({"-f", "a.bmk", pszHelp});
        EXPECT_FALSE(ReadCommandLine(argv.Count(), argv.Values()));
        EXPECT_EQ(recorder.Texts(CMessageRecorder::Box::Usage).size(), 1u);
        EXPECT_TRUE(recorder.Texts(CMessageRecorder::Box::OptionError).empty());
        EXPECT_EQ(recorder.QuitCodes(), std::vector<int>{0});
        EXPECT_EQ(g_pCommandLineOptions, nullptr);
    }
}

// Flags can be joined ("-kx"), start with '/', and take a value after ':', '=' or as the next
// argument; with no arguments at all the read still succeeds with an empty record.
TEST_F(CommandLineTest, GoodCommandLinesFillTheRecordInAnyOrder)
{
    const struct
    {
        std::vector<std::string> args;
        const char* testFile;
        const char* logFile;
        int unattended;
        int keep;
    } cases[] = {
        {{}, nullptr, nullptr, 0, 0},
        {{"-f", "a.bmk"}, "a.bmk", nullptr, 0, 0},
        {{"-f", "a.bmk", "-x"}, "a.bmk", nullptr, 1, 0},
        {{"-x", "-f", "a.bmk"}, "a.bmk", nullptr, 1, 0},
        {{"/x", "/f:a.bmk"}, "a.bmk", nullptr, 1, 0},
        {{"-kx", "-f=a.bmk", "-g", "run.log"}, "a.bmk", "run.log", 1, 1},
        {{"-g", "run.log", "-k"}, nullptr, "run.log", 0, 1},
        {{"-f", "/home/me/run1.bmk", "-x", "-g", "/var/log/run1.log"}, "/home/me/run1.bmk", "/var/log/run1.log", 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        CMessageRecorder recorder;
        const Argv argv(c.args);
        ASSERT_TRUE(ReadCommandLine(argv.Count(), argv.Values()));
        EXPECT_TRUE(recorder.Messages().empty());
        EXPECT_TRUE(recorder.QuitCodes().empty());
        ASSERT_NE(g_pCommandLineOptions, nullptr);
        const CommandLineOptions& o = *g_pCommandLineOptions;
        // EXPECT_STREQ counts two null pointers as equal, so the null cases check that the option
        // was never set.
        EXPECT_STREQ(o.pszTestFile, c.testFile);
        EXPECT_STREQ(o.pszLogFile, c.logFile);
        EXPECT_EQ(o.bUnattended, c.unattended);
        EXPECT_EQ(o.bKeepTestFile, c.keep);
        // None of these command lines sets quiet mode, so it stays 0 in every case.
        EXPECT_EQ(o.bQuiet, 0);
        FreeOptionTables();
    }
}

// -o takes its value as -f does, needs -f as -x does (same code), and
// refuses a name that is neither .json nor .csv before anything runs.
// Without -x it only converts, so -c, -g and -k, which would do nothing
// there, are refused rather than ignored.
TEST_F(CommandLineTest, ExportOptionNeedsATestFileAndAJsonOrCsvName)
{
    // The order shows in the cases: the -f rule comes before the name check (r.txt without -f gets
    // the -f text), and the name check comes before help (the -? case).
    const struct
    {
        std::vector<std::string> args;
        const char* text;
        int code;
    } failures[] = {
        {{"-o", "r.json"}, "Error: -o argument requires -f argument.", -1},
        {{"-o", "r.txt"}, "Error: -o argument requires -f argument.", -1},
        {{"-x", "-o", "r.json"}, "Error: -x argument requires -f argument.", -1},
        {{"-f", "a.bmk", "-o"}, "Option -o requires an argument.", 1},
        {{"-f", "a.bmk", "-o", "r.json", "-o", "s.csv"}, "Multiple -o options are not allowed.", 1},
        {{"-f", "a.bmk", "-x", "-o", "r.txt"}, "Error: -o file name must end in .json or .csv (r.txt).", 1},
        {{"-f", "a.bmk", "-o=results"}, "Error: -o file name must end in .json or .csv (results).", 1},
        {{"-f", "a.bmk", "-o:"}, "Error: -o file name must end in .json or .csv ().", 1},
        {{"-?", "-f", "a.bmk", "-o", "r.bmk"}, "Error: -o file name must end in .json or .csv (r.bmk).", 1},
        {{"--o", "r.json"}, "Multiple '-' specified.", 1},
        {{"-f", "a.bmk", "-o", "r.json", "-c", "b.bmk"},
         "Error: -c does nothing in a conversion (-f FILE -o OUT without -x).",
         1},
        {{"-g", "run.log", "-f", "a.bmk", "-o", "r.json"},
         "Error: -g does nothing in a conversion (-f FILE -o OUT without -x).",
         1},
        {{"-kf", "a.bmk", "-o", "r.csv"}, "Error: -k does nothing in a conversion (-f FILE -o OUT without -x).", 1},
    };
    // Every refusal must leave the record freed, just as the option-letter refusals do.
    for (const auto& c : failures) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        CMessageRecorder recorder;
        const Argv argv(c.args);
        EXPECT_FALSE(ReadCommandLine(argv.Count(), argv.Values()));
        EXPECT_EQ(recorder.Texts(CMessageRecorder::Box::OptionError), std::vector<std::string>{c.text});
        EXPECT_TRUE(recorder.Texts(CMessageRecorder::Box::Usage).empty());
        EXPECT_EQ(recorder.QuitCodes(), std::vector<int>{c.code});
        EXPECT_EQ(g_pCommandLineOptions, nullptr);
    }

    // The extension test ignores case (R.CSV, r.Json), and a value holding a slash or a space is
    // kept whole.
    const struct
    {
        std::vector<std::string> args;
        const char* exportFile;
        int unattended;
    } goods[] = {
        {{"-f", "a.bmk", "-x", "-o", "r.json"}, "r.json", 1},
        {{"-o:R.CSV", "-f", "a.bmk"}, "R.CSV", 0},
        {{"-xo=/tmp/out/r.Json", "-f", "a.bmk"}, "/tmp/out/r.Json", 1},
        {{"-f", "a.bmk", "-o", "/home/me/run 1.csv"}, "/home/me/run 1.csv", 0},
        {{"-f", "a.bmk"}, nullptr, 0},
        {{"-f", "a.bmk", "-x", "-o", "r.json", "-k", "-g", "run.log", "-c", "b.bmk"}, "r.json", 1},
    };
    for (const auto& c : goods) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        CMessageRecorder recorder;
        const Argv argv(c.args);
        ASSERT_TRUE(ReadCommandLine(argv.Count(), argv.Values()));
        EXPECT_TRUE(recorder.Messages().empty());
        // Without -o the field stays null.
        EXPECT_STREQ(g_pCommandLineOptions->pszExportFile, c.exportFile);
        EXPECT_EQ(g_pCommandLineOptions->bUnattended, c.unattended);
        FreeOptionTables();
    }
}

// The same file by any name: a hard link, another spelling, a symbolic link.
// Names that hold nothing yet, or another file, pass.
TEST_F(CommandLineTest, ExportOptionNamingTheTestFileItselfIsRefused)
{
    // The test file holds content so the link below has a real file to share.
    CTempDir dir;
    const std::string bmk = dir.Write("t.bmk", "results");
    const std::string other = dir.Write("other.json", "{}");
    // A hard link gives a second name with the same device and inode; it ends in .json, so only
    // the same-file check can refuse it.
    ASSERT_EQ(::link(bmk.c_str(), dir.File("hard.json").c_str()), 0);
    // The link's target is relative, so it resolves inside the temp folder beside t.bmk.
    ASSERT_EQ(::symlink("t.bmk", dir.File("soft.csv").c_str()), 0);
    // A third spelling reaches the hard link through "/./", so comparing the strings alone would
    // not catch it.
    const std::string same[] = {dir.File("hard.json"), dir.File("soft.csv"), dir.Path().string() + "/./hard.json"};
    for (const std::string& name : same) {
        SCOPED_TRACE(name);
        CMessageRecorder recorder;
        const Argv argv({"-f", bmk, "-x", "-o", name});
        EXPECT_FALSE(ReadCommandLine(argv.Count(), argv.Values()));
        EXPECT_EQ(recorder.Texts(CMessageRecorder::Box::OptionError),
                  std::vector<std::string>{"Error: -o file must not be the -f file (" + name + ")."});
        EXPECT_EQ(recorder.QuitCodes(), std::vector<int>{1});
        EXPECT_EQ(g_pCommandLineOptions, nullptr);
    }
    // Another existing file and a name with nothing there yet both pass; these reads omit -x, so
    // this holds for a conversion too.
    for (const std::string& name : {other, dir.File("new.json")}) {
        SCOPED_TRACE(name);
        CMessageRecorder recorder;
        const Argv argv({"-f", bmk, "-o", name});
        ASSERT_TRUE(ReadCommandLine(argv.Count(), argv.Values()));
        EXPECT_TRUE(recorder.Messages().empty());
        FreeOptionTables();
    }
}

// What the -o name stood for is taken as the command line is read, so the
// export can tell a link put there later; each reading starts afresh.
TEST_F(CommandLineTest, ExportNameIsRecordedAsItWasWhenRead)
{
    // Only the output file is written; t.bmk is named below but never created, and the read still
    // succeeds.
    CTempDir dir;
    const std::string out = dir.Write("out.json", "old");
    struct stat st = {};
    // The file's own device and inode, taken before the read, give the values the recorded
    // identity must match.
    ASSERT_EQ(::stat(out.c_str(), &st), 0);
    {
        CMessageRecorder recorder;
        const Argv argv({"-f", dir.File("t.bmk"), "-x", "-o", out});
        ASSERT_TRUE(ReadCommandLine(argv.Count(), argv.Values()));
        // The identity holds the path as given, whether it existed, whether it was a symbolic
        // link, and its device and inode.
        const FileIdentity& recorded = ExportFileIdentity();
        EXPECT_EQ(recorded.strPath, out);
        EXPECT_TRUE(recorded.bExists);
        EXPECT_FALSE(recorded.bLink);
        EXPECT_EQ(recorded.dev, st.st_dev);
        EXPECT_EQ(recorded.ino, st.st_ino);
        FreeOptionTables();
    }
    CMessageRecorder recorder;
    const Argv argv({"-f", dir.File("t.bmk")});
    // A second read without -o leaves an empty path, so nothing recorded by the first read carries
    // over.
    ASSERT_TRUE(ReadCommandLine(argv.Count(), argv.Values()));
    EXPECT_TRUE(ExportFileIdentity().strPath.empty());
}

// Only an unattended run of a regular file is checked before it starts; a
// file that is missing or no regular file is left to its open to report.
TEST_F(CommandLineTest, UnattendedSaveRefusalNamesTheFileAndTheReason)
{
    CTempDir dir;
    const std::string bmk = dir.Write("t.bmk", "results");
    // A folder with a .bmk name exercises the "no regular file" case.
    std::filesystem::create_directory(dir.File("folder.bmk"));
    const std::string rootsLink = dir.File("link.bmk");
    // The link is owned by the current user at first, so it is not refused in the loop below.
    ASSERT_EQ(::symlink(bmk.c_str(), rootsLink.c_str()), 0);
    // An empty refusal means the run may go ahead; the missing file, the folder and /dev/full are
    // all left for the later open to report.
    const struct
    {
        std::vector<std::string> args;
        std::string refusal;
    } cases[] = {
        {{"-f", bmk, "-x"}, ""},
        {{"-f", bmk}, ""},
        {{"-f", dir.File("missing.bmk"), "-x"}, ""},
        {{"-f", dir.File("folder.bmk"), "-x"}, ""},
        {{"-f", rootsLink, "-x"}, ""},
        {{"-f", "/dev/full", "-x"}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        CMessageRecorder recorder;
        const Argv argv(c.args);
        ASSERT_TRUE(ReadCommandLine(argv.Count(), argv.Values()));
        // The refusal is asked for after a successful read, so it is a check separate from the
        // option walk.
        EXPECT_EQ(UnattendedSaveRefusal(), c.refusal);
        FreeOptionTables();
    }

    // A link another user owns in a folder with the sticky bit.
    if (::geteuid() != 0)
        GTEST_SKIP() << "giving a link to another user needs root";
    // The folder becomes writable by all with the sticky bit set, the shared folder the refusal
    // text speaks of.
    ASSERT_EQ(::chmod(dir.Path().c_str(), 01777), 0);
    // lchown changes the link itself, not t.bmk behind it, so only the link's owner differs from
    // the running user.
    ASSERT_EQ(::lchown(rootsLink.c_str(), 65534, 65534), 0);
    CMessageRecorder recorder;
    const Argv argv({"-f", rootsLink, "-x"});
    ASSERT_TRUE(ReadCommandLine(argv.Count(), argv.Values()));
    // The text names the path as given on the command line and ends by saying the test was not
    // run.
    EXPECT_EQ(UnattendedSaveRefusal(), "Unable to save results to " + rootsLink +
                                           ": the name is a symbolic link another user owns in a shared folder, and "
                                           "such links are never followed. The test was not run.");
    ::chmod(dir.Path().c_str(), 0700);
}

TEST_F(CommandLineTest, TextsPointIntoTheArgumentVector)
{
    CMessageRecorder recorder;
    const Argv argv({"-f", "run1.bmk", "-g", "run1.txt"});
    ASSERT_TRUE(ReadCommandLine(argv.Count(), argv.Values()));
    // Never copied: the record lives as long as argv does.
    EXPECT_EQ(g_pCommandLineOptions->pszTestFile, argv.Values()[2]);
    EXPECT_EQ(g_pCommandLineOptions->pszLogFile, argv.Values()[4]);
}

}
