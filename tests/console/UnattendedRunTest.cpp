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

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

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
    for (const bool bNamedLog : {false, true}) {
        SCOPED_TRACE(bNamedLog ? "with -g" : "without -g");
        CTempDir dir;
        const std::string bmk = dir.Write("t.bmk", QuickTest(dir.Path().string()));
        const std::string original = ReadFile(bmk);
        const std::string json = dir.File("t.json");
        const std::string log = dir.File("rank.txt");
        std::vector<const char*> argv = {"tarnwick-run", "-f", bmk.c_str(), "-x", "-o", json.c_str()};
        if (bNamedLog)
            argv.insert(argv.end(), {"-g", log.c_str()});
        ASSERT_TRUE(ReadCommandLine(static_cast<int>(argv.size()), argv.data(), true));

        UnattendedRunOptions options;
        options.bWritesResults = false;
        int nAdjusted = 0;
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
        SetRunLogOutputs(true, true);

        EXPECT_EQ(nStatus, 0);
        EXPECT_EQ(nAdjusted, 1);
        EXPECT_EQ(out, "");
        EXPECT_EQ(ReadFile(bmk), original);
        EXPECT_FALSE(std::filesystem::exists(json));
        EXPECT_FALSE(std::filesystem::exists(dir.File("t.log")));
        EXPECT_EQ(std::filesystem::exists(log), bNamedLog);
        if (bNamedLog) {
            EXPECT_NE(ReadFile(log).find("Testing completed sucessfully."), std::string::npos);
        }
        EXPECT_FALSE(std::filesystem::exists(dir.File("benchtst.$$$")));
    }
    unsetenv("TARNWICK_TEST_PHASE_SECONDS");
}
