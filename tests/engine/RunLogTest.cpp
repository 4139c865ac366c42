/*
 * Tests the run log's pieces: how the log file's name follows the document and the -g option, how
 * sizes, error records, the time line and messages are formatted, and how WriteLog appends
 * entries. Each test that touches options swaps the global command-line options for a local set
 * through OptionsScope, and message boxes are caught by a recorder rather than shown. The WriteLog
 * tests check appending in order, console output with no box when unattended, a box for a log that
 * cannot be opened or is a symbolic link, and that an earlier log is kept.
 */
#include "engine/RunLog.h"

#include "document/BenchDoc.h"
#include "platform/MessageBox.h"
#include "tests/support/CompiledLocale.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/ReadFile.h"
#include "tests/support/TempDir.h"
#include "util/CommandLineOptions.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Points the global options at a zeroed local set for the test's lifetime. old is read before the
// constructor body runs, so the destructor restores whatever was there before.
struct OptionsScope
{
    CommandLineOptions options{};
    CommandLineOptions* old = g_pCommandLineOptions;
    OptionsScope() { g_pCommandLineOptions = &options; }
    ~OptionsScope() { g_pCommandLineOptions = old; }
};

}

// An untitled document logs to DataError.log in its drive's folder. A titled one uses the -g file
// if set, or else its own path with the extension replaced by .log.
TEST(RunLog, FileNameFollowsTheDocument)
{
    OptionsScope scope;
    CBenchDoc doc;
    doc.drive = "/mnt/bench";
    EXPECT_EQ(LogFileName(doc), "/mnt/bench/DataError.log");
    doc.drive = "/mnt/bench/";   // a separator already there is not doubled
    EXPECT_EQ(LogFileName(doc), "/mnt/bench/DataError.log");

    scope.options.pszLogFile = "/var/log/other.txt";   // untitled: -g is not used
    EXPECT_EQ(LogFileName(doc), "/mnt/bench/DataError.log");

    doc.SetPathName("/tests/run1.bmk");
    EXPECT_EQ(LogFileName(doc), "/var/log/other.txt");
    scope.options.pszLogFile = nullptr;
    EXPECT_EQ(LogFileName(doc), "/tests/run1.log");
    doc.SetPathName("/tests/old.tst");
    EXPECT_EQ(LogFileName(doc), "/tests/old.log");
}

// Below 1024 the unit follows two spaces. Whole multiples print with no decimals, others with two:
// 1280000 / 1048576 = 1.2207, hence "1.22 MB", and 1034 / 1024 = 1.0097 gives "1.01 KB".
TEST(RunLog, SizeTexts)
{
    const struct
    {
        uint64_t bytes;
        const char* text;
    } cases[] = {
        {512, "512  B"},
        {0, "0  B"},
        {1023, "1023  B"},
        {1024, "1 KB"},
        {4096, "4 KB"},
        {524288, "512 KB"},
        {1048576, "1 MB"},
        {67108864, "64 MB"},
        {12582912, "12 MB"},
        {1280000, "1.22 MB"},
        {1280, "1.25 KB"},
        {12800, "12.50 KB"},
        {1034, "1.01 KB"},
        {uint64_t{1} << 30, "1 GB"},
        {uint64_t{3} << 40, "3 TB"},
        {1536, "1.50 KB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        char buffer[20];
        ASSERT_TRUE(FormatSize(buffer, sizeof buffer, c.bytes));
        EXPECT_STREQ(buffer, c.text);
    }
    char tiny[4];
    // 4608 bytes would give "4.50 KB", which does not fit four bytes, so FormatSize returns false.
    EXPECT_FALSE(FormatSize(tiny, sizeof tiny, 4096 + 512));
}

TEST(RunLog, ErrorRecordLinesAreFormattedExactly)
{
    // The fields are transfer size, buffer index, expected and actual value. The dialog line
    // separates them with tabs, while the log list pads each value to its header's width: "4 KB"
    // to the 14 characters of "Transfer Size:".
    const DataErrorRecord record{4096, 3, 0xAA55AA55, 0xAA55AA54};
    EXPECT_EQ(FormatErrorDialogLine(record), "4 KB\t3\tAA55AA55\tAA55AA54");
    const std::string list = FormatLogErrorList("run1.bmk", "/mnt/bench", &record, 1);
    EXPECT_EQ(list, "Running run1.bmk....\r\nTarnwick logged 1 errors for drive (/mnt/bench)\r\n\r\n"
                    "Transfer Size:\tBuffer Index:\tExpected Value:\tActual Value:\r\n"
                    "4 KB          \t3            \tAA55AA55       \tAA55AA54     \r\n");
}

TEST(RunLog, TimeLineHasTwoEmptyLinesAndNoLeadingZeros)
{
    // TZ is set to UTC so the fixed timestamp gives the same hour everywhere. The hour has no
    // leading zero and is padded with spaces.
    setenv("TZ", "UTC", 1);
    tzset();
    // Thursday, March 5, 2026 at 09:07 UTC.
    EXPECT_EQ(FormatLogTimeLine(1772701620), "\r\n\r\nThursday, March 5, 2026   9:07 AM\r\n");
    EXPECT_EQ(FormatLogMessage("Untitled", " Test aborted."), "Running Untitled....\r\n Test aborted.\r\n");
}

// The process may run in the user's locale (the window toolkit adopts it):
// the time line keeps the C locale's names.
TEST(RunLog, TimeLineIgnoresTheProcessLocale)
{
    setenv("TZ", "UTC", 1);
    tzset();
    // The locale is saved here and restored before any assertion or skip, so a German locale never
    // leaks into later tests.
    const std::string before = setlocale(LC_ALL, nullptr);
    CTempDir folder;
    ASSERT_FALSE(folder.Path().empty());
    const bool bGerman = UseGermanLocale(LC_ALL, folder.Path());
    char szDay[64] = "";
    const std::time_t t = 1772701620;
    // strftime follows the process locale, which proves the German locale really took effect
    // before the log line is checked against English names.
    std::strftime(szDay, sizeof szDay, "%A", std::gmtime(&t));
    const std::string line = FormatLogTimeLine(t);
    setlocale(LC_ALL, before.c_str());
    if (!bGerman)
        GTEST_SKIP() << "no German locale to be had on this machine";
    ASSERT_STREQ(szDay, "Donnerstag");   // the process really names days in German
    EXPECT_EQ(line, "\r\n\r\nThursday, March 5, 2026   9:07 AM\r\n");
}

TEST(RunLog, EntriesAreAppendedInOrderAndTheFileIsNamed)
{
    OptionsScope scope;
    CMessageBoxRecorder boxes;
    CTempDir dir;
    CBenchDoc doc;
    doc.drive = dir.Path().string();
    // The two records come from the globals. The count is reset after both writes so later tests
    // see no errors.
    g_nDataErrors = 2;
    g_DataErrors[0] = {512, 0, 0, 1};
    g_DataErrors[1] = {4096, 3, 0xAA55AA55, 0xAA55AA54};
    ASSERT_TRUE(WriteLog(doc, nullptr, 1772701620));
    ASSERT_TRUE(WriteLog(doc, nullptr, 1772701680));
    g_nDataErrors = 0;

    const std::string text = ReadFile(dir.Path() / "DataError.log");
    const auto first = text.find("Tarnwick logged 2 errors");
    ASSERT_NE(first, std::string::npos);
    EXPECT_NE(text.find("Tarnwick logged 2 errors", first + 1), std::string::npos);
    // The file begins with the time line's two empty lines, so each entry opens with its time.
    EXPECT_EQ(text.rfind("\r\n\r\n", 0), 0u);
    EXPECT_NE(text.find("512  B        \t0            \t00000000       \t00000001     \r\n"), std::string::npos);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, "Errors have been logged to\r\n" + (dir.Path() / "DataError.log").string());
    EXPECT_EQ(boxes[0].type, unsigned{MB_ICONINFORMATION});
}

TEST(RunLog, UnattendedEntriesGoToTheConsoleWithoutABox)
{
    OptionsScope scope;
    // Unattended, the message goes to stdout with plain newlines and no box, while the file still
    // gets CR LF line ends.
    scope.options.bUnattended = 1;
    CMessageBoxRecorder boxes;
    CTempDir dir;
    CBenchDoc doc;
    doc.drive = dir.Path().string();
    testing::internal::CaptureStdout();
    ASSERT_TRUE(WriteLog(doc, "Testing completed sucessfully.", 1772701620));
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Running Untitled....\nTesting completed sucessfully.\n"), std::string::npos);
    EXPECT_TRUE(boxes.empty());
    EXPECT_NE(ReadFile(dir.Path() / "DataError.log").find("Testing completed sucessfully.\r\n"), std::string::npos);
}

TEST(RunLog, AnUnopenableLogSaysSoEvenUnattended)
{
    OptionsScope scope;
    scope.options.bUnattended = 1;
    CMessageBoxRecorder boxes;
    CTempDir dir;
    CBenchDoc doc;
    // A folder that does not exist cannot hold the log, so the open fails.
    doc.drive = (dir.Path() / "missing").string();
    EXPECT_FALSE(WriteLog(doc, "x"));

    // A link planted at the log's name is refused, not followed.
    doc.drive = dir.Path().string();
    fs::create_symlink(dir.Path() / "elsewhere.txt", dir.Path() / "DataError.log");
    EXPECT_FALSE(WriteLog(doc, "x"));
    // The link's target must not appear, which shows the open did not follow the link.
    EXPECT_FALSE(fs::exists(dir.Path() / "elsewhere.txt"));

    // One error box per failed open, even unattended.
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, "Could not open log file.");
    EXPECT_EQ(boxes[0].type, unsigned{MB_ICONERROR});
}

TEST(RunLog, ExistingLogIsNeverTruncated)
{
    OptionsScope scope;
    scope.options.bUnattended = 1;
    CTempDir dir;
    {
        // The inner scope closes the stream before WriteLog opens the same file.
        std::ofstream(dir.Path() / "DataError.log") << "earlier entry\r\n";
    }
    CBenchDoc doc;
    doc.drive = dir.Path().string();
    testing::internal::CaptureStdout();
    ASSERT_TRUE(WriteLog(doc, "later", 1772701620));
    testing::internal::GetCapturedStdout();
    const std::string text = ReadFile(dir.Path() / "DataError.log");
    // rfind from position 0 matches only at the start, so the earlier entry is still first.
    EXPECT_EQ(text.rfind("earlier entry\r\n", 0), 0u);
    EXPECT_NE(text.find("later\r\n"), std::string::npos);
}
