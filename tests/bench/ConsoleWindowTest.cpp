#include "ConsoleWindow.h"

#include "document/BenchDoc.h"
#include "engine/BenchmarkThread.h"
#include "engine/RunContext.h"
#include "engine/TestFile.h"
#include "tests/engine/BenchRunSupport.h"

#include <gtest/gtest.h>

#include <ctime>
#include <sstream>
#include <string>
#include <vector>

using namespace benchtest;

namespace {

constexpr int32_t ROW_4KIB = 3;

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::vector<std::vector<std::string>> LinesStartingWith(const std::string& text, const std::string& word)
{
    std::vector<std::vector<std::string>> result;
    for (const std::string& line : Lines(text)) {
        std::istringstream in(line);
        std::vector<std::string> fields;
        for (std::string field; in >> field;)
            fields.push_back(field);
        if (!fields.empty() && fields[0] == word)
            result.push_back(fields);
    }
    return result;
}

double ThreadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Keeps this thread busy for the given CPU time.
void BurnCpu(double dSeconds)
{
    const double dStart = ThreadCpuSeconds();
    volatile uint64_t nSink = 0;
    while (ThreadCpuSeconds() - dStart < dSeconds)
        for (int i = 0; i < 10000; ++i)
            nSink = nSink + static_cast<uint64_t>(i);
}

// A phase of the 4 KiB row measured with the row's rates of its direction
// and nRequests requests.
PhaseMeasured Measured(const RateEntry& row, BarDirection direction, uint32_t nRequests)
{
    PhaseMeasured phase{ROW_4KIB, 0, direction, {}};
    const bool bRead = direction == BAR_READ;
    phase.rates.nBytesPerSecond = bRead ? row.readbps : row.writebps;
    phase.rates.nIoPerSecond = bRead ? row.readiops : row.writeiops;
    phase.rates.nDeviceShare = bRead ? row.readdevice : row.writedevice;
    phase.rates.nCount = nRequests;
    return phase;
}

}

// Each measured phase prints, in machine form, the CPU the process used
// since the last phase boundary, the phase's requests and its device share
// (-1 where nothing was measured); the rate line follows the read phase,
// with the rates the phases reported.
TEST(ConsoleWindow, MachineFormPrintsEachPhaseCpuRequestsAndShare)
{
    struct Case
    {
        int16_t nWriteShare;
        int16_t nReadShare;
    };
    for (const Case& c : {Case{100, -1}, Case{0, 103}}) {
        SCOPED_TRACE(std::to_string(c.nWriteShare) + " " + std::to_string(c.nReadShare));
        CBenchDoc doc;
        doc.iosize1 = ROW_4KIB;
        doc.iosize2 = ROW_4KIB;
        RateEntry row = doc.rates[ROW_4KIB];
        row.writedevice = c.nWriteShare;
        row.readdevice = c.nReadShare;
        row.writebps = 4096000;
        row.writeiops = 1000;
        row.readbps = 8192000;
        row.readiops = 2000;
        row.flags = RATE_WRITEBPS | RATE_WRITEIOPS | RATE_READBPS | RATE_READIOPS;

        CConsoleWindow window(doc, true);
        testing::internal::CaptureStdout();
        window.Emit(RunPrepared{});
        BurnCpu(0.05);
        window.Emit(Measured(row, BAR_WRITE, 4100));
        window.Emit(Measured(row, BAR_READ, 8200));
        const std::string out = testing::internal::GetCapturedStdout();

        const auto phases = LinesStartingWith(out, "phase");
        ASSERT_EQ(phases.size(), 2u) << out;
        EXPECT_EQ(phases[0][1], "4096");
        EXPECT_EQ(phases[0][2], "write");
        // Accounting, not speed: the CPU burnt in the phase is all counted.
        EXPECT_GE(std::stoll(phases[0][3]), 45000) << out;
        EXPECT_EQ(phases[0][4], "4100");
        EXPECT_EQ(phases[0][5], std::to_string(c.nWriteShare));
        EXPECT_EQ(phases[1][2], "read");
        EXPECT_GE(std::stoll(phases[1][3]), 0);
        EXPECT_EQ(phases[1][4], "8200");
        EXPECT_EQ(phases[1][5], std::to_string(c.nReadShare));
        const auto lines = Lines(out);
        ASSERT_EQ(lines.size(), 3u) << out;
        EXPECT_EQ(lines[2], "rate 4096 4096000 1000 8192000 2000");
        EXPECT_EQ(doc.rates[ROW_4KIB].flags, row.flags) << "the rates went into the runner's document";
    }
}

// The table form is as it was: no phase lines.
TEST(ConsoleWindow, TableFormPrintsNoPhaseLines)
{
    CBenchDoc doc;
    doc.iosize1 = ROW_4KIB;
    const RateEntry row = doc.rates[ROW_4KIB];
    CConsoleWindow window(doc, false);
    testing::internal::CaptureStdout();
    window.Emit(RunPrepared{});
    window.Emit(Measured(row, BAR_WRITE, 1));
    window.Emit(Measured(row, BAR_READ, 1));
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(LinesStartingWith(out, "phase").empty()) << out;
    ASSERT_EQ(Lines(out).size(), 1u) << out;
    EXPECT_NE(out.find("4 KiB"), std::string::npos) << out;
}

// A real run on a real file, wired as the runner wires it: the requests
// printed for a phase are that phase's own, and its rates those it stored, so over its whole seconds of the
// clock (a clock that moves a second per reading) they agree with its rate.
TEST(ConsoleWindow, RunnerCountsArePerPhase)
{
    CRunScope scope;
    CBenchDoc doc;
    SmallTest(doc, ROW_4KIB, ROW_4KIB + 1);
    doc.ResetRates();
    CTestFile file;
    file.Reset();
    CRunContext context;
    context.settings = RunSettingsOf(doc, "");
    context.strTestFile = scope.TestFile();
    CConsoleWindow window(doc, true);
    CFakeClock clock(1000);

    testing::internal::CaptureStdout();
    const uint32_t nResult = BenchmarkThread({&context, &file, &window, &clock});
    file.Close();
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_EQ(nResult, 0u) << out;

    const auto phases = LinesStartingWith(out, "phase");
    ASSERT_EQ(phases.size(), 4u) << out;
    for (int k = 0; k < 2; ++k) {
        const RateEntry& row = doc.rates[ROW_4KIB + k];
        for (int d = 0; d < 2; ++d) {
            const auto& phase = phases[static_cast<size_t>(2 * k + d)];
            SCOPED_TRACE(phase[1] + " " + phase[2]);
            EXPECT_EQ(phase[1], std::to_string(row.iosize));
            EXPECT_EQ(phase[2], d == 0 ? "write" : "read");
            const uint64_t nIops = d == 0 ? row.writeiops : row.readiops;
            const uint64_t nCount = std::stoull(phase[4]);
            ASSERT_GT(nIops, 0u);
            // Four whole seconds and the reading that ends the phase.
            EXPECT_GE(nCount / nIops, 4u);
            EXPECT_LE(nCount / nIops, 6u);
        }
    }
    EXPECT_EQ(LinesStartingWith(out, "rate").size(), 2u) << out;
}
