// tarnwick -f test.bmk -x on a machine without a display, end to end.
#include "ProgramRunner.h"

#include <gtest/gtest.h>

using namespace e2e;

namespace {
// Run once with tarnwick -x and once with tarnwick-run.
class UnattendedRun : public UnattendedProgram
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

}

// A one-size test runs by itself, saves its results over the file it
// opened, logs its closing line beside it, prints the log line and the
// results table, exits with status 0 and leaves no test file behind.
TEST_P(UnattendedRun, CompletesSavesLogsAndLeavesNoTestFile)
{
    CTempDir dir;
    const auto bmk = dir.Path() / "t.bmk";
    BmkSettings settings;
    settings.drive = dir.Path().string();
    WriteFile(bmk, BmkText(settings));

    // Named by its full path here, relative to the working directory below.
    const ProgramResult run = RunProgram({"-f", bmk.string(), "-x"}, dir.Path());
    ASSERT_TRUE(run.bEnded) << run.err;
    EXPECT_EQ(run.nStatus, 0) << run.err;

    const std::string saved = ReadFile(bmk);
    EXPECT_EQ(saved.find("<rates/>"), std::string::npos) << saved;
    EXPECT_NE(saved.find("    <rate>\r\n      <iosize>4096</iosize>\r\n      <writebps>"), std::string::npos) << saved;
    EXPECT_NE(saved.find("<writeiops>"), std::string::npos);
    EXPECT_NE(saved.find("<readbps>"), std::string::npos);
    EXPECT_NE(saved.find("<readiops>"), std::string::npos);
    EXPECT_NE(saved.find("<drive>" + settings.drive + "</drive>"), std::string::npos);

    const std::string log = ReadFile(dir.Path() / "t.log");
    EXPECT_EQ(Count(log, "Running t.bmk....\r\nTesting completed sucessfully.\r\n"), 1u) << log;
    EXPECT_EQ(log.rfind("\r\n\r\n", 0), 0u);   // the entry opens with two empty lines

    EXPECT_NE(run.out.find("Running t.bmk...."), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("Testing completed sucessfully."), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("Transfer Size"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("4 KiB"), std::string::npos) << run.out;
    EXPECT_LT(run.out.find("Testing completed sucessfully."), run.out.find("Transfer Size"));

    EXPECT_FALSE(std::filesystem::exists(dir.Path() / "benchtst.$$$"));
}

// The phase length is the file's: a run saves it back after everything else
// where the file has one, and adds none where it has not. (These runs take
// the tests' one-second phases, which leave no trace in the file either.)
TEST_P(UnattendedRun, ThePhaseLengthOfTheFileIsSavedBackAndNoneIsAdded)
{
    for (const std::string element : {"", "  <phaseseconds>9</phaseseconds>\r\n"}) {
        SCOPED_TRACE(element.empty() ? "without" : "with");
        CTempDir dir;
        const auto bmk = dir.Path() / "t.bmk";
        BmkSettings settings;
        settings.drive = dir.Path().string();
        std::string text = BmkText(settings);
        text.insert(text.rfind("</benchmark>"), element);
        WriteFile(bmk, text);

        const ProgramResult run = RunProgram({"-f", bmk.string(), "-x"}, dir.Path());
        ASSERT_TRUE(run.bEnded) << run.err;
        EXPECT_EQ(run.nStatus, 0) << run.err;
        const std::string saved = ReadFile(bmk);
        EXPECT_NE(saved.find("<readbps>"), std::string::npos) << saved;
        if (element.empty())
            EXPECT_EQ(saved.find("phaseseconds"), std::string::npos) << saved;
        else
            EXPECT_NE(saved.find("  </system>\r\n" + element + "</benchmark>\r\n"), std::string::npos) << saved;
    }
}

// Runs that cannot start save nothing: a target that does not exist is
// logged with " Test aborted." and a test file that cannot be created with
// the reason; the result file stays byte for byte as it was and the status
// is 1, so that a scheduler sees that nothing was measured.
TEST_P(UnattendedRun, RunsThatCannotStartLogAndSaveNothing)
{
    struct Case
    {
        const char* name;
        bool bMissingTarget;
        const char* logLine;
    } cases[] = {
        {"missing target", true, " not found.\n Test aborted.\r\n"},
        {"test file cannot be created", false, "Cannot open file benchtst.$$$.\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CTempDir dir;
        const auto bmk = dir.Path() / "t.bmk";
        BmkSettings settings;
        settings.drive = (c.bMissingTarget ? dir.Path() / "gone" : dir.Path()).string();
        const std::string original = BmkText(settings);
        WriteFile(bmk, original);
        if (!c.bMissingTarget)
            std::filesystem::create_directory(dir.Path() / "benchtst.$$$");   // the name is taken

        const ProgramResult run = RunProgram({"-x", "-f", "t.bmk"}, dir.Path());
        ASSERT_TRUE(run.bEnded) << run.err;
        EXPECT_EQ(run.nStatus, 1) << run.err;
        EXPECT_EQ(ReadFile(bmk), original);
        const std::string log = ReadFile(dir.Path() / "t.log");
        EXPECT_NE(log.find("Running t.bmk....\r\n"), std::string::npos) << log;
        EXPECT_NE(log.find(c.logLine), std::string::npos) << log;
        EXPECT_EQ(log.find("Testing completed"), std::string::npos) << log;
        EXPECT_EQ(run.out.find("Transfer Size"), std::string::npos) << run.out;
        if (c.bMissingTarget) {
            EXPECT_FALSE(std::filesystem::exists(dir.Path() / "gone"));
        }
    }
}

// A result file may name a pattern the list does not have: a run that
// verifies cannot start ("Unable to load test pattern.", nothing saved,
// status 1 as for any run that cannot start); one that does not verify runs
// and saves the pattern back as it was.
TEST_P(UnattendedRun, PatternTheListDoesNotHaveFailsOnlyAVerifyingRun)
{
    struct Case
    {
        const char* pattern;
        bool bVerify;
    } const cases[] = {
        {"13", true},
        {"-1", true},
        {"4294967296", true},
        {"1000", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + (c.bVerify ? " verify" : ""));
        CTempDir dir;
        const auto bmk = dir.Path() / "t.bmk";
        BmkSettings settings;
        settings.drive = dir.Path().string();
        settings.verifydata = c.bVerify;
        settings.pattern = c.pattern;
        const std::string original = BmkText(settings);
        WriteFile(bmk, original);

        const ProgramResult run = RunProgram({"-f", "t.bmk", "-x"}, dir.Path());
        ASSERT_TRUE(run.bEnded) << run.err;
        EXPECT_EQ(run.nStatus, c.bVerify ? 1 : 0) << run.err;
        const std::string log = ReadFile(dir.Path() / "t.log");
        const std::string saved = ReadFile(bmk);
        if (c.bVerify) {
            EXPECT_NE(log.find("Running t.bmk....\r\nUnable to load test pattern.\r\n"), std::string::npos) << log;
            EXPECT_NE(run.out.find("Unable to load test pattern."), std::string::npos) << run.out;
            EXPECT_EQ(saved, original);
        } else {
            EXPECT_NE(log.find("Testing completed sucessfully."), std::string::npos) << log;
            EXPECT_NE(saved.find(std::string("<pattern>") + c.pattern + "</pattern>"), std::string::npos) << saved;
            EXPECT_NE(saved.find("<writebps>"), std::string::npos) << saved;
        }
        EXPECT_FALSE(std::filesystem::exists(dir.Path() / "benchtst.$$$"));
    }
}

// -g names the log; the result file is still saved.
TEST_P(UnattendedRun, LogOptionNamesTheLog)
{
    CTempDir dir;
    const auto bmk = dir.Path() / "t.bmk";
    const auto logPath = dir.Path() / "chosen.txt";
    BmkSettings settings;
    settings.drive = (dir.Path() / "gone").string();   // logs at once and ends
    WriteFile(bmk, BmkText(settings));
    const ProgramResult run = RunProgram({"-f", "t.bmk", "-g", "chosen.txt", "-x"}, dir.Path());
    ASSERT_TRUE(run.bEnded);
    EXPECT_EQ(run.nStatus, 1) << run.err;   // the run never started
    EXPECT_NE(ReadFile(logPath).find(" Test aborted."), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / "t.log"));
}

// A result file that is not there ends the program with a failure status and
// the reason on standard error, naming the file; nothing is created.
TEST_P(UnattendedRun, MissingResultFileFails)
{
    CTempDir dir;
    const auto bmk = dir.Path() / "absent.bmk";
    const ProgramResult run = RunProgram({"-f", "absent.bmk", "-x"}, dir.Path());
    ASSERT_TRUE(run.bEnded);
    EXPECT_EQ(run.nStatus, 1);
    EXPECT_NE(run.err.find("Failed to open document.\n"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("Unable to open result file absent.bmk: No such file or directory.\n"), std::string::npos)
        << run.err;
    EXPECT_FALSE(std::filesystem::exists(bmk));
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / "absent.log"));
}

// The saved results record what was tested, in place of what the file said
// of an earlier run elsewhere, and the printed table starts with it.
TEST_P(UnattendedRun, SavesAndPrintsWhatWasTested)
{
    CTempDir dir;
    const auto bmk = dir.Path() / "t.bmk";
    BmkSettings settings;
    settings.drive = dir.Path().string();
    settings.queuedepth = 4;
    std::string text = BmkText(settings);
    const size_t nEnd = text.rfind("</benchmark>");
    ASSERT_NE(nEnd, std::string::npos);
    text.insert(nEnd, "<system><kernel>another machine</kernel><cpumodel>old</cpumodel></system>\n");
    WriteFile(bmk, text);

    const ProgramResult run = RunProgram({"-f", bmk.string(), "-x"}, dir.Path());
    ASSERT_TRUE(run.bEnded) << run.err;
    EXPECT_EQ(run.nStatus, 0) << run.err;

    const std::string saved = ReadFile(bmk);
    const size_t nSystem = saved.find("  </rates>\r\n  <system>\r\n");
    ASSERT_NE(nSystem, std::string::npos) << saved;
    EXPECT_EQ(saved.find("another machine"), std::string::npos) << saved;
    EXPECT_EQ(saved.find("<cpumodel>old</cpumodel>"), std::string::npos) << saved;
    for (const char* element : {"<mountpoint>", "<fstype>", "<kernel>", "<cpucount>", "<memorybytes>",
                                "<programversion>5.00.2</programversion>", "<starttime>", "<endtime>"})
        EXPECT_NE(saved.find(element, nSystem), std::string::npos) << element << "\n" << saved;
    const bool bBackend = saved.find("<iobackend>io_uring</iobackend>") != std::string::npos ||
                          saved.find("<iobackend>threads</iobackend>") != std::string::npos;
    EXPECT_TRUE(bBackend) << saved;

    const size_t nHeading = run.out.find("Results for t.bmk");
    ASSERT_NE(nHeading, std::string::npos) << run.out;
    const size_t nProgram = run.out.find("Program: version 5.00.2, ");
    EXPECT_LT(nProgram, nHeading) << run.out;
    EXPECT_LT(run.out.find("Host: Linux "), nHeading) << run.out;
    EXPECT_LT(run.out.find("Run: from "), nHeading) << run.out;
}

INSTANTIATE_TEST_SUITE_P(Programs, UnattendedRun, ::testing::ValuesIn(UNATTENDED_PROGRAMS), ProgramTestName);
