// The seam a program of many processes uses: one that writes no results
// still runs and says how it ran, and may add to the run the worker reads.
#include "console/CommandLine.h"
#include "console/UnattendedRun.h"
#include "report/RunLog.h"

#include "tests/support/ReadFile.h"
#include "tests/support/TempDir.h"
#include "util/CommandLineOptions.h"
#include "util/OptionTable.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/mount.h>
#include <unistd.h>
#include <vector>

namespace {

// Binary mode keeps the CRLF bytes of the settings text as written.
void WriteText(const std::string& strPath, const std::string& strText)
{
    std::ofstream(strPath, std::ios::binary) << strText;
}

// The same settings file the history tests use, with the description "seam".
std::string QuickTest(const std::string& strDrive)
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<benchmark>\r\n  <drive>" + strDrive +
           "</drive>\r\n  <description>seam</description>\r\n  <verifydata>false</verifydata>\r\n"
           "  <directio>false</directio>\r\n  <bypasswritecache>false</bypasswritecache>\r\n"
           "  <continuousio>false</continuousio>\r\n  <ioruntime>30</ioruntime>\r\n"
           "  <queuedepth>1</queuedepth>\r\n  <pattern>0</pattern>\r\n  <iosize1>4096</iosize1>\r\n"
           "  <iosize2>4096</iosize2>\r\n  <filesize>65536</filesize>\r\n  <rates/>\r\n</benchmark>\r\n";
}

}

// A process that writes no results runs the test, leaves the result file
// and -o alone, prints nothing, and keeps its run log only where -g asks.
TEST(UnattendedRunSeam, AProcessThatWritesNoResultsRunsAndKeepsOnlyTheLogAskedFor)
{
    // One-second phases, as the end-to-end tests run them.
    setenv("TARNWICK_TEST_PHASE_SECONDS", "1", 1);
    // The same run is made once without -g and once with it. Only the second pass may leave a log
    // behind.
    for (const bool bNamedLog : {false, true}) {
        SCOPED_TRACE(bNamedLog ? "with -g" : "without -g");
        CTempDir dir;
        const std::string bmk = dir.Write("t.bmk", QuickTest(dir.Path().string()));
        const std::string original = ReadFile(bmk);
        const std::string json = dir.File("t.json");
        const std::string log = dir.File("rank.txt");
        // Asks for results both in the settings file and in t.json. With bWritesResults false,
        // neither may change or appear.
        std::vector<const char*> argv = {"tarnwick-run", "-f", bmk.c_str(), "-x", "-o", json.c_str()};
        if (bNamedLog)
            argv.insert(argv.end(), {"-g", log.c_str()});
        ASSERT_TRUE(ReadCommandLine(static_cast<int>(argv.size()), argv.data(), true));

        UnattendedRunOptions options;
        // This process is not the one that saves: the settings file, the -o file and stdout must
        // all stay untouched.
        options.bWritesResults = false;
        int nAdjusted = 0;
        // The hook must run exactly once, with the run's context, test file and events already
        // set.
        options.adjustRun = [&nAdjusted](BenchRun& run) {
            ++nAdjusted;
            EXPECT_NE(run.pContext, nullptr);
            EXPECT_NE(run.pTestFile, nullptr);
            EXPECT_NE(run.pEvents, nullptr);
        };
        ::testing::internal::CaptureStdout();
        const int nStatus = CUnattendedRun(options).Execute();
        const std::string out = ::testing::internal::GetCapturedStdout();
        FreeOptionTables();
        // Puts back the option tables and log outputs before the next pass or test.
        SetRunLogOutputs(true, true);

        EXPECT_EQ(nStatus, 0);
        EXPECT_EQ(nAdjusted, 1);
        EXPECT_EQ(out, "");
        // The settings file is the same byte for byte, with no rates added.
        EXPECT_EQ(ReadFile(bmk), original);
        EXPECT_FALSE(std::filesystem::exists(json));
        // No default log is made next to the settings file.
        EXPECT_FALSE(std::filesystem::exists(dir.File("t.log")));
        EXPECT_EQ(std::filesystem::exists(log), bNamedLog);
        if (bNamedLog) {
            EXPECT_NE(ReadFile(log).find("Testing completed sucessfully."), std::string::npos);
        }
        // No benchtst.$$$ file may be left in the drive's directory after the run.
        EXPECT_FALSE(std::filesystem::exists(dir.File("benchtst.$$$")));
    }
    unsetenv("TARNWICK_TEST_PHASE_SECONDS");
}

// A result file on a read-only file system refuses the run of the process
// that saves, before anything runs; one that saves nothing runs from it.
TEST(UnattendedRunSeam, OnlyTheProcessThatSavesNeedsTheResultFileWritable)
{
    // Mounting needs root. Other users skip the test instead of failing it.
    if (geteuid() != 0)
        GTEST_SKIP() << "mounting a read-only tmpfs needs root";
    CTempDir dir;
    const std::filesystem::path readOnly = dir.Path() / "ro";
    std::filesystem::create_directory(readOnly);
    // Mounts an empty tmpfs over the "ro" directory, so the settings file can be written there
    // first.
    if (mount("tarnwick", readOnly.c_str(), "tmpfs", 0, "size=1m") != 0)
        GTEST_SKIP() << "cannot mount a tmpfs: " << std::strerror(errno);
    const std::string bmk = (readOnly / "t.bmk").string();
    WriteText(bmk, QuickTest(dir.Path().string()));
    // Remounts read-only after the file is written. If that fails, the loop below does nothing and
    // the last check reports errno.
    const bool bReadOnly = mount("tarnwick", readOnly.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, "size=1m") == 0;
    setenv("TARNWICK_TEST_PHASE_SECONDS", "1", 1);
    for (const bool bWrites : {true, false}) {
        SCOPED_TRACE(bWrites ? "saves" : "saves nothing");
        if (!bReadOnly)
            break;
        // Each pass keeps its own log, so one pass's text cannot satisfy the other's check.
        const std::string log = dir.File(bWrites ? "saves.txt" : "rank.txt");
        const std::vector<const char*> argv = {"tarnwick-run", "-f", bmk.c_str(), "-g", log.c_str()};
        ASSERT_TRUE(ReadCommandLine(static_cast<int>(argv.size()), argv.data(), true));
        UnattendedRunOptions options;
        options.bWritesResults = bWrites;
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        const int nStatus = CUnattendedRun(options).Execute();
        ::testing::internal::GetCapturedStdout();
        const std::string err = ::testing::internal::GetCapturedStderr();
        FreeOptionTables();
        SetRunLogOutputs(true, true);
        // A process that saves is refused before running (status 1, "The test was not run.", no
        // completion line). One that saves nothing runs and completes.
        EXPECT_EQ(nStatus, bWrites ? 1 : 0) << err;
        EXPECT_EQ(err.find("The test was not run.") != std::string::npos, bWrites) << err;
        EXPECT_EQ(ReadFile(log).find("Testing completed sucessfully.") != std::string::npos, !bWrites);
    }
    unsetenv("TARNWICK_TEST_PHASE_SECONDS");
    // MNT_DETACH unmounts lazily, so the temporary directory can be removed even if the mount is
    // still busy.
    umount2(readOnly.c_str(), MNT_DETACH);
    EXPECT_TRUE(bReadOnly) << "cannot make the tmpfs read-only: " << std::strerror(errno);
}
