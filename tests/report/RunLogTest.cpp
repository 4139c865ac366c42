/*
 * Tests how a bench document's run log is named, formatted and written, and where a run's error
 * list lands. Each test swaps in fresh command-line options through OptionsScope, catches message
 * boxes with CMessageBoxRecorder, and works in a temporary folder that stands in for the
 * document's drive. The formatting tests pin exact bytes: the file takes CRLF line ends, while the
 * console copy of an unattended run uses bare newlines. The writing tests plant links, FIFOs,
 * directories, read-only folders and full tmpfs mounts at the log's name; each must be refused
 * without blocking, and the console copy must still appear. Tests that change TZ, HOME or the
 * locale restore them before they end, except TZ.
 */
#include "report/RunLog.h"

#include "document/BenchDoc.h"
#include "platform/base/MessageBox.h"
#include "tests/support/CompiledLocale.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/ReadFile.h"
#include "tests/support/TempDir.h"
#include "util/CommandLineOptions.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <future>
#include <optional>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Points the global options at a default-built CommandLineOptions for the scope's lifetime, so
// each test starts with no -g file and an attended run, and its changes to options do not reach
// later tests.
struct OptionsScope
{
    CommandLineOptions options{};
    // Initialised before the constructor body runs, so it holds whatever pointer was global before
    // this scope replaced it.
    CommandLineOptions* old = g_pCommandLineOptions;
    OptionsScope() { g_pCommandLineOptions = &options; }
    ~OptionsScope() { g_pCommandLineOptions = old; }
};

// WriteLog on a thread of its own, so that an open that blocks on the FIFO at
// fifo fails the test instead of hanging it. A blocked thread cannot be
// cancelled: a reader opened here releases it before the test goes on.
// Empty when WriteLog did not return in time.
std::optional<bool> WriteLogOrRelease(const CBenchDoc& doc, const char* pszText, const fs::path& fifo)
{
    // The lambda holds doc by reference and pszText by pointer; both outlive the thread because
    // every path below waits for it. The fixed time keeps the entry's time line the same on every
    // run.
    auto result = std::async(std::launch::async, [&doc, pszText] { return WriteLog(doc, pszText, 1772701620); });
    if (result.wait_for(std::chrono::seconds(10)) == std::future_status::ready)
        return result.get();
    // Opening the read end without blocking lets a write-open stuck on the FIFO complete, so the
    // thread can return and the wait below ends.
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    result.wait();
    // The reader is closed only after the thread has returned, so the writer's open is not left
    // waiting again.
    if (reader >= 0)
        ::close(reader);
    // An empty result tells the caller that WriteLog blocked.
    return std::nullopt;
}

// The console copy ends lines with bare newlines; the same text goes into the file with CRLF.
constexpr const char* CONSOLE_LINES = "Running Untitled....\nTesting completed sucessfully.\n";

}

// An untitled document logs to DataError.log on its drive and ignores -g. A titled one uses -g
// when it is set, and otherwise its own path with the extension changed to .log.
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

    // Once the document has a path, the -g file set above takes effect.
    doc.SetPathName("/tests/run1.bmk");
    EXPECT_EQ(LogFileName(doc), "/var/log/other.txt");
    scope.options.pszLogFile = nullptr;
    EXPECT_EQ(LogFileName(doc), "/tests/run1.log");
    // Any extension is replaced, not only .bmk.
    doc.SetPathName("/tests/old.tst");
    EXPECT_EQ(LogFileName(doc), "/tests/old.log");
}

// Whole multiples of a unit print with no decimals; others print with two. 1280000 / 1048576 =
// 1.2207 gives "1.22 MB", and 1034 / 1024 = 1.0098 gives "1.01 KB". Sizes under 1024 put two
// spaces before B.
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
    // 4608 bytes is 4.5 KB, which prints as "4.50 KB": seven characters plus a terminator do not
    // fit in four, so FormatSize reports failure.
    char tiny[4];
    EXPECT_FALSE(FormatSize(tiny, sizeof tiny, 4096 + 512));
}

TEST(RunLog, ErrorRecordLinesAreFormattedExactly)
{
    // Transfer size, buffer index, expected value, actual value; the values print as eight
    // uppercase hex digits.
    const DataErrorRecord record{4096, 3, 0xAA55AA55, 0xAA55AA54};
    EXPECT_EQ(FormatErrorDialogLine(record), "4 KB\t3\tAA55AA55\tAA55AA54");
    // In the log list each field is padded to its header's width. "Transfer Size:" is 14
    // characters, so "4 KB" gets ten spaces, and "Expected Value:" is 15, so the eight hex digits
    // get seven.
    const std::string list = FormatLogErrorList("run1.bmk", "/mnt/bench", &record, 1);
    EXPECT_EQ(list, "Running run1.bmk....\r\nTarnwick logged 1 errors for drive (/mnt/bench)\r\n\r\n"
                    "Transfer Size:\tBuffer Index:\tExpected Value:\tActual Value:\r\n"
                    "4 KB          \t3            \tAA55AA55       \tAA55AA54     \r\n");
}

TEST(RunLog, TimeLineHasTwoEmptyLinesAndNoLeadingZeros)
{
    // With TZ at UTC, local-time formatting of the fixed timestamp gives the same hour on any
    // machine.
    setenv("TZ", "UTC", 1);
    tzset();
    // Thursday, March 5, 2026 at 09:07 UTC.
    EXPECT_EQ(FormatLogTimeLine(1772701620), "\r\n\r\nThursday, March 5, 2026   9:07 AM\r\n");
    // The message is kept as given, leading space included, under the "Running <name>...." line.
    EXPECT_EQ(FormatLogMessage("Untitled", " Test aborted."), "Running Untitled....\r\n Test aborted.\r\n");
}

// The process may run in the user's locale (the window toolkit adopts it):
// the time line keeps the C locale's names.
TEST(RunLog, TimeLineIgnoresTheProcessLocale)
{
    setenv("TZ", "UTC", 1);
    tzset();
    // Copied into a string, because the next setlocale call may overwrite the buffer the returned
    // pointer refers to.
    const std::string before = setlocale(LC_ALL, nullptr);
    CTempDir folder;
    ASSERT_FALSE(folder.Path().empty());
    const bool bGerman = UseGermanLocale(LC_ALL, folder.Path());
    char szDay[64] = "";
    const std::time_t t = 1772701620;
    // Formatted with the process's own locale, to prove below that the switch took effect before
    // FormatLogTimeLine is judged.
    std::strftime(szDay, sizeof szDay, "%A", std::gmtime(&t));
    const std::string line = FormatLogTimeLine(t);
    // Restored before any skip or assertion can return early, so later tests keep the locale they
    // started with.
    setlocale(LC_ALL, before.c_str());
    if (!bGerman)
        GTEST_SKIP() << "no German locale to be had on this machine";
    ASSERT_STREQ(szDay, "Donnerstag");   // the process really names days in German
    EXPECT_EQ(line, "\r\n\r\nThursday, March 5, 2026   9:07 AM\r\n");
}

// Two calls append two entries to one file. The file begins with the first entry's blank-line
// pair, and each call raises one information box that names the file.
TEST(RunLog, EntriesAreAppendedInOrderAndTheFileIsNamed)
{
    OptionsScope scope;
    CMessageBoxRecorder boxes;
    CTempDir dir;
    CBenchDoc doc;
    doc.drive = dir.Path().string();
    const std::vector<DataErrorRecord> errors = {{512, 0, 0, 1}, {4096, 3, 0xAA55AA55, 0xAA55AA54}};
    ASSERT_TRUE(WriteErrorLog(doc, errors, 1772701620));
    ASSERT_TRUE(WriteErrorLog(doc, errors, 1772701680));

    const std::string text = ReadFile(dir.Path() / "DataError.log");
    const auto first = text.find("Tarnwick logged 2 errors");
    ASSERT_NE(first, std::string::npos);
    EXPECT_NE(text.find("Tarnwick logged 2 errors", first + 1), std::string::npos);
    // rfind from position 0 tests whether the text starts with the pair.
    EXPECT_EQ(text.rfind("\r\n\r\n", 0), 0u);
    // A size under 1 KB keeps its "512  B" form, padded to the 14-character column like any other.
    EXPECT_NE(text.find("512  B        \t0            \t00000000       \t00000001     \r\n"), std::string::npos);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, "Errors have been logged to\r\n" + (dir.Path() / "DataError.log").string());
    EXPECT_EQ(boxes[0].type, unsigned{MB_ICONINFORMATION});
}

// An unattended run copies the entry to stdout with newline ends and shows no box, yet still
// appends to the file.
TEST(RunLog, UnattendedEntriesGoToTheConsoleWithoutABox)
{
    OptionsScope scope;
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

// Even unattended, a log that cannot be opened raises an error box: two refused opens give two
// boxes.
TEST(RunLog, AnUnopenableLogSaysSoEvenUnattended)
{
    OptionsScope scope;
    scope.options.bUnattended = 1;
    CMessageBoxRecorder boxes;
    CTempDir dir;
    CBenchDoc doc;
    // The folder does not exist, so the log cannot be created there.
    doc.drive = (dir.Path() / "missing").string();
    EXPECT_FALSE(WriteLog(doc, "x"));

    // A link planted at the log's name is refused, not followed.
    doc.drive = dir.Path().string();
    // The link dangles; following it with a create would make elsewhere.txt, which the next check
    // rules out.
    fs::create_symlink(dir.Path() / "elsewhere.txt", dir.Path() / "DataError.log");
    EXPECT_FALSE(WriteLog(doc, "x"));
    EXPECT_FALSE(fs::exists(dir.Path() / "elsewhere.txt"));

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
        // The temporary stream is closed at the end of this statement, before WriteLog opens the
        // file.
        std::ofstream(dir.Path() / "DataError.log") << "earlier entry\r\n";
    }
    CBenchDoc doc;
    doc.drive = dir.Path().string();
    testing::internal::CaptureStdout();
    ASSERT_TRUE(WriteLog(doc, "later", 1772701620));
    testing::internal::GetCapturedStdout();
    const std::string text = ReadFile(dir.Path() / "DataError.log");
    EXPECT_EQ(text.rfind("earlier entry\r\n", 0), 0u);
    EXPECT_NE(text.find("later\r\n"), std::string::npos);
}

// A FIFO planted at the log's name must neither stall the run (or the window)
// nor take the entry; the console copy of an unattended run still appears.
TEST(RunLog, AFifoAtTheLogsNameIsRefusedWithoutWaiting)
{
    // Both modes must refuse at once. Only the unattended one writes the console lines, and the
    // attended one writes nothing to stdout.
    for (bool bUnattended : {true, false}) {
        SCOPED_TRACE(bUnattended ? "unattended" : "with a window");
        OptionsScope scope;
        scope.options.bUnattended = bUnattended;
        CMessageBoxRecorder boxes;
        CTempDir dir;
        const fs::path fifo = dir.Path() / "DataError.log";
        // No reader is open, so a blocking open for writing would wait forever.
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0) << std::strerror(errno);
        CBenchDoc doc;
        doc.drive = dir.Path().string();

        testing::internal::CaptureStdout();
        const std::optional<bool> written = WriteLogOrRelease(doc, "Testing completed sucessfully.", fifo);
        const std::string out = testing::internal::GetCapturedStdout();
        ASSERT_TRUE(written.has_value()) << "WriteLog waited for a reader of the FIFO";
        EXPECT_FALSE(*written);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, "Could not open log file.");
        EXPECT_EQ(boxes[0].type, unsigned{MB_ICONERROR});
        if (bUnattended)
            EXPECT_NE(out.find(CONSOLE_LINES), std::string::npos) << out;
        else
            EXPECT_EQ(out.find("Testing completed"), std::string::npos) << out;
        // The refusal leaves no temporary or fallback file beside the FIFO.
        EXPECT_EQ(dir.Entries(), std::vector<std::string>{"DataError.log"}) << "nothing was created beside it";
        EXPECT_TRUE(fs::is_fifo(fifo));
    }
}

// With a reader at the other end the FIFO opens at once: it is still not a
// log file, and nothing is written into it.
TEST(RunLog, AFifoWithAReaderIsRefusedToo)
{
    OptionsScope scope;
    scope.options.bUnattended = 1;
    CMessageBoxRecorder boxes;
    CTempDir dir;
    const fs::path fifo = dir.Path() / "DataError.log";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0) << std::strerror(errno);
    // With a reader already open, a write-open on the FIFO would succeed at once, so only an
    // explicit check on the file's type keeps the entry out.
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0) << std::strerror(errno);
    CBenchDoc doc;
    doc.drive = dir.Path().string();

    testing::internal::CaptureStdout();
    const std::optional<bool> written = WriteLogOrRelease(doc, "Testing completed sucessfully.", fifo);
    const std::string out = testing::internal::GetCapturedStdout();
    char byte;
    const ssize_t nRead = ::read(reader, &byte, 1);   // 0 (no writer left) or -1 EAGAIN: empty
    ::close(reader);
    ASSERT_TRUE(written.has_value()) << "WriteLog did not return";
    EXPECT_FALSE(*written);
    EXPECT_LE(nRead, 0) << "the entry went into the FIFO";
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Could not open log file.");
    EXPECT_NE(out.find(CONSOLE_LINES), std::string::npos) << out;
}

// A directory at the log's name is neither written into nor replaced; it stays there and stays
// empty.
TEST(RunLog, ADirectoryAtTheLogsNameIsRefusedAndTheConsoleStillGetsTheLines)
{
    OptionsScope scope;
    scope.options.bUnattended = 1;
    CMessageBoxRecorder boxes;
    CTempDir dir;
    ASSERT_TRUE(fs::create_directory(dir.Path() / "DataError.log"));
    CBenchDoc doc;
    doc.drive = dir.Path().string();

    testing::internal::CaptureStdout();
    const bool bWritten = WriteLog(doc, "Testing completed sucessfully.", 1772701620);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(bWritten);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Could not open log file.");
    EXPECT_NE(out.find(CONSOLE_LINES), std::string::npos) << out;
    EXPECT_TRUE(fs::is_directory(dir.Path() / "DataError.log"));
    EXPECT_TRUE(fs::is_empty(dir.Path() / "DataError.log"));
}

TEST(RunLog, AFolderThatCannotBeWrittenStillLeavesTheLinesOnTheConsole)
{
    OptionsScope scope;
    scope.options.bUnattended = 1;
    CMessageBoxRecorder boxes;
    CTempDir dir;
    const fs::path folder = dir.Path() / "target";
    ASSERT_TRUE(fs::create_directory(folder));
    CBenchDoc doc;
    doc.drive = folder.string();

    bool bMounted = false;
    // Mode 0500 forbids creating entries for an ordinary user. Root ignores modes, so it gets a
    // read-only tmpfs instead.
    if (geteuid() == 0) {
        // Root writes anywhere a mode would forbid; a read-only mount refuses it too.
        if (mount("tarnwick", folder.c_str(), "tmpfs", MS_RDONLY, "size=64k") != 0)
            GTEST_SKIP() << "running as root and mounting a read-only tmpfs is not allowed: " << std::strerror(errno);
        bMounted = true;
    } else {
        ASSERT_EQ(chmod(folder.c_str(), 0500), 0);
    }
    testing::internal::CaptureStdout();
    const bool bWritten = WriteLog(doc, "Testing completed sucessfully.", 1772701620);
    const std::string out = testing::internal::GetCapturedStdout();
    // Checked while the folder is still read-only or mounted; after the unmount the underlying
    // folder would show instead.
    const bool bCreated = fs::exists(folder / "DataError.log");
    // Undone before the expectations, so an ASSERT that returns early still leaves the folder
    // writable for CTempDir to remove.
    if (bMounted)
        umount2(folder.c_str(), MNT_DETACH);
    else
        chmod(folder.c_str(), 0700);

    EXPECT_FALSE(bWritten);
    EXPECT_FALSE(bCreated);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Could not open log file.");
    EXPECT_NE(out.find(CONSOLE_LINES), std::string::npos) << out;
}

// A log that opens but cannot take the entry (a full disk) keeps the console
// copy too.
TEST(RunLog, ALogThatCannotBeWrittenStillLeavesTheLinesOnTheConsole)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "mounting a size-limited tmpfs needs root";
    OptionsScope scope;
    scope.options.bUnattended = 1;
    CMessageBoxRecorder boxes;
    CTempDir dir;
    const fs::path folder = dir.Path() / "target";
    ASSERT_TRUE(fs::create_directory(folder));
    // A 4 KiB tmpfs lets the log be created but leaves no room for its contents.
    if (mount("tarnwick", folder.c_str(), "tmpfs", 0, "size=4k") != 0)
        GTEST_SKIP() << "mounting a tmpfs is not allowed here: " << std::strerror(errno);
    {
        // Fill the disk to its last byte.
        std::ofstream filler(folder / "filler", std::ios::binary);
        const std::string block(4096, 'f');
        // Writes 4 KiB blocks until the stream fails or 64 have gone, so the tmpfs is full
        // whatever its block accounting.
        for (int i = 0; i < 64 && filler; ++i)
            filler.write(block.data(), static_cast<std::streamsize>(block.size()));
    }
    CBenchDoc doc;
    doc.drive = folder.string();

    testing::internal::CaptureStdout();
    const bool bWritten = WriteLog(doc, "Testing completed sucessfully.", 1772701620);
    const std::string out = testing::internal::GetCapturedStdout();
    umount2(folder.c_str(), MNT_DETACH);

    EXPECT_FALSE(bWritten);
    // No box shows that the open succeeded and only the write failed.
    EXPECT_TRUE(boxes.empty()) << "the file opened";
    EXPECT_NE(out.find(CONSOLE_LINES), std::string::npos) << out;
}

namespace {

// A target on a file system of its own (a tmpfs), beside a home folder and
// a folder for result files on the temporary directory's; HOME points at
// the home folder for the test's length.
class ErrorLogPlace
{
public:
    // Creates the three folders, saves HOME and points it at the home folder. The target gets its
    // own tmpfs only when running as root and the mount succeeds; tests skip when Mounted() is
    // false.
    ErrorLogPlace()
    {
        fs::create_directories(m_home);
        fs::create_directories(m_results);
        fs::create_directories(m_target);
        if (const char* pszHome = std::getenv("HOME"))
            m_oldHome = pszHome;
        setenv("HOME", m_home.c_str(), 1);
        // The mount is what puts the target on a different file system from the home and results
        // folders.
        m_bMounted = geteuid() == 0 && mount("tarnwick", m_target.c_str(), "tmpfs", 0, "size=64k") == 0;
    }
    // The destructor body runs before the members are destroyed, so the unmount comes before
    // CTempDir removes the folders.
    ~ErrorLogPlace()
    {
        if (m_bMounted)
            umount2(m_target.c_str(), MNT_DETACH);
        if (m_oldHome)
            setenv("HOME", m_oldHome->c_str(), 1);
        else
            unsetenv("HOME");
    }
    ErrorLogPlace(const ErrorLogPlace&) = delete;
    ErrorLogPlace& operator=(const ErrorLogPlace&) = delete;

    bool Mounted() const { return m_bMounted; }
    // Declared before the paths, because they are built from its Path() in declaration order.
    CTempDir m_dir;
    const fs::path m_home = m_dir.Path() / "home";
    const fs::path m_results = m_dir.Path() / "results";
    const fs::path m_target = m_dir.Path() / "target";

private:
    // Empty means HOME was unset, so the destructor unsets it instead of setting it empty.
    std::optional<std::string> m_oldHome;
    bool m_bMounted = false;
};

}

// Where a run's error list goes: where the log always went, unless that
// lies on the file system the errors came from and another place does not;
// then beside the result file, or in the home folder for an untitled
// document. Notices keep their place whatever the target.
TEST(RunLog, ErrorListIsNeverLeftOnlyOnTheTargetThatGaveTheErrors)
{
    ErrorLogPlace place;
    if (!place.Mounted())
        GTEST_SKIP() << "mounting a tmpfs needs root and the right to mount";
    OptionsScope scope;
    // A -g file on the target is passed over for the result file's folder, while one elsewhere is
    // used as given.
    const std::string onTarget = (place.m_target / "other.log").string();
    const std::string besideResults = (place.m_results / "notes.log").string();
    const struct
    {
        const char* pszName;
        fs::path drive;
        const char* pszResult;   // in the results folder; null: untitled
        const char* pszLogOption;
        fs::path expected;
    } cases[] = {
        {"untitled, tested on the faulty target", place.m_target, nullptr, nullptr, place.m_home / "DataError.log"},
        {"untitled, tested beside the home folder", place.m_results, nullptr, nullptr,
         place.m_results / "DataError.log"},
        {"saved, -g on the target", place.m_target, "run1.bmk", onTarget.c_str(), place.m_results / "run1.log"},
        {"saved, -g elsewhere", place.m_target, "run1.bmk", besideResults.c_str(), besideResults},
        {"saved, no -g", place.m_target, "run1.bmk", nullptr, place.m_results / "run1.log"},
    };
    // An untitled document on the target falls back to HOME, and one tested beside the home folder
    // keeps its usual name.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszName);
        CBenchDoc doc;
        doc.drive = c.drive.string();
        // A null result leaves the document untitled.
        if (c.pszResult)
            doc.SetPathName((place.m_results / c.pszResult).string());
        // The pointers come from strings declared before the loop, so they stay valid for every
        // case.
        scope.options.pszLogFile = c.pszLogOption;
        EXPECT_EQ(ErrorLogFileName(doc), c.expected.string());
    }

    // A result file saved on the target itself: nowhere safer, the
    // described name; and notices always go to the described name.
    CBenchDoc saved;
    saved.drive = place.m_target.string();
    // The result folder is on the target too, so no place is safer and the usual .log name stands.
    saved.SetPathName((place.m_target / "run1.bmk").string());
    scope.options.pszLogFile = nullptr;
    EXPECT_EQ(ErrorLogFileName(saved), (place.m_target / "run1.log").string());
    CBenchDoc untitled;
    untitled.drive = place.m_target.string();
    // Notices use LogFileName, which ignores where the errors came from.
    EXPECT_EQ(LogFileName(untitled), (place.m_target / "DataError.log").string());

    // Written there, and the box names the file written.
    CMessageBoxRecorder boxes;
    const std::vector<DataErrorRecord> errors = {{4096, 3, 0xAA55AA55, 0xAA55AA54}};
    // WriteErrorLog writes to ErrorLogFileName's choice, here the home folder, and creates nothing
    // on the target.
    ASSERT_TRUE(WriteErrorLog(untitled, errors, 1772701620));
    EXPECT_FALSE(fs::exists(place.m_target / "DataError.log"));
    EXPECT_NE(ReadFile(place.m_home / "DataError.log").find("Tarnwick logged 1 errors for drive ("), std::string::npos);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Errors have been logged to\r\n" + (place.m_home / "DataError.log").string());
}

// A home folder on the target itself leaves nothing safer: the described name.
TEST(RunLog, ErrorListStaysWhereItWentWhenTheHomeIsOnTheTargetToo)
{
    ErrorLogPlace place;
    if (!place.Mounted())
        GTEST_SKIP() << "mounting a tmpfs needs root and the right to mount";
    OptionsScope scope;
    const fs::path home = place.m_target / "home";
    fs::create_directories(home);
    // Overrides the HOME that ErrorLogPlace set; its destructor still restores the original.
    setenv("HOME", home.c_str(), 1);
    CBenchDoc doc;
    doc.drive = place.m_target.string();
    // The drive, the home folder and the untitled name all lie on the tmpfs, so the described name
    // on the target is kept.
    EXPECT_EQ(ErrorLogFileName(doc), (place.m_target / "DataError.log").string());
}

// The line below the dialog's list.
TEST(RunLog, ErrorCountTexts)
{
    // Zero errors gives empty text, and a count of one takes the singular. A read count of zero
    // drops the "in N reads" part, and a listed count below the total adds the note on how many
    // are shown.
    const struct
    {
        uint64_t nCounted, nReads;
        size_t nListed;
        const char* pszText;
    } cases[] = {
        {0, 0, 0, ""},
        {1, 1, 1, "1 error in 1 read."},
        {1125, 23, 1125, "1125 errors in 23 reads."},
        {2, 0, 2, "2 errors."},
        {12000, 30, 5000, "12000 errors in 30 reads; the first 5000 are listed."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ErrorCountText(c.nCounted, c.nReads, c.nListed), c.pszText);
}
