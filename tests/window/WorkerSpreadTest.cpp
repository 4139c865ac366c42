// A phase run by several workers shows its rate as all of them together;
// how far their own rates lay apart is said in the rate's tooltip, in the
// phase view and, with their number, in what Copy Results puts on the
// clipboard.
#include "document/BenchDoc.h"
#include "report/RateFormat.h"
#include "window/BenchView.h"
#include "window/PhaseView.h"
#include "window/ResultsTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

constexpr int ROW_4K = 3;

// A document whose 4 KiB row was measured, each direction by these workers.
void MeasureRow(CBenchDoc& doc, const std::vector<uint64_t>& writers, const std::vector<uint64_t>& readers)
{
    doc.OnNewDocument();
    doc.iosize1 = doc.iosize2 = ROW_4K;
    doc.workers = static_cast<uint32_t>(std::max(writers.size(), size_t(1)));
    RateEntry& row = doc.rates[ROW_4K];
    row.writebps = 600'000'000;
    row.readbps = 800'000'000;
    row.writeiops = row.writebps / row.iosize;
    row.readiops = row.readbps / row.iosize;
    row.flags = RATE_WRITEBPS | RATE_READBPS | RATE_WRITEIOPS | RATE_READIOPS;
    row.writephase.workerRates = writers;
    row.readphase.workerRates = readers;
}

bool EndsWith(const std::string& strText, const std::string& strEnd)
{
    return strText.size() >= strEnd.size() &&
           strText.compare(strText.size() - strEnd.size(), strEnd.size(), strEnd) == 0;
}

}

TEST(WorkerSpread, TheRatesTooltipEndsWithTheSlowestAndFastestWorkerInTheUnitShown)
{
    const std::vector<uint64_t> three = {180'200'000, 220'900'000, 199'000'000};
    const std::vector<uint64_t> threeRead = {266'000'000, 270'000'000, 264'000'000};
    const struct
    {
        std::vector<uint64_t> writers;
        RateUnit unit;
        const char* writeEnd;   // the tooltip's last line; null: no line on workers
        const char* readEnd;
    } cases[] = {
        {{}, UNITS_DECIMAL, nullptr, nullptr},
        {three, UNITS_DECIMAL, "3 workers: slowest 180.20 MB/s, fastest 220.90 MB/s",
         "3 workers: slowest 264 MB/s, fastest 270 MB/s"},
        {three, UNITS_BINARY, "3 workers: slowest 171.85 MiB/s, fastest 210.67 MiB/s",
         "3 workers: slowest 251.77 MiB/s, fastest 257.49 MiB/s"},
        {three, UNITS_IOPS, "3 workers: slowest 43.99K IO/s, fastest 53.93K IO/s",
         "3 workers: slowest 64.45K IO/s, fastest 65.92K IO/s"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.writers.size()) + " workers, unit " + std::to_string(c.unit));
        CBenchDoc doc;
        MeasureRow(doc, c.writers, c.writers.empty() ? std::vector<uint64_t>{} : threeRead);
        const TableTexts texts = BuildFilledTable(doc, c.unit, nullptr);
        if (!c.writeEnd) {
            EXPECT_EQ(texts[0].writeTip.find("workers"), std::string::npos) << texts[0].writeTip;
            EXPECT_EQ(texts[0].readTip.find("workers"), std::string::npos) << texts[0].readTip;
            continue;
        }
        EXPECT_TRUE(EndsWith(texts[0].writeTip, c.writeEnd)) << texts[0].writeTip;
        EXPECT_TRUE(EndsWith(texts[0].readTip, c.readEnd)) << texts[0].readTip;
        // The rate itself stays the aggregate.
        EXPECT_EQ(texts[0].write,
                  FormatRateText(c.unit == UNITS_IOPS ? doc.rates[ROW_4K].writeiops : doc.rates[ROW_4K].writebps,
                                 c.unit));
    }
}

// The stored phases show the spread under their latencies, in the view's
// unit; a phase under way says its course is the first worker's.
TEST(WorkerSpread, ThePhaseViewShowsTheSpreadAndSaysTheLiveCourseIsTheFirstWorkers)
{
    CBenchDoc doc;
    MeasureRow(doc, {180'200'000, 220'900'000, 199'000'000, 200'000'000}, {264'000'000, 270'000'000});
    CPhaseView view;
    view.SetDocument(&doc);
    view.SelectRow(ROW_4K);
    EXPECT_EQ(view.Plot().WorkersLine(false), "4 workers: slowest 180.20 MB/s, fastest 220.90 MB/s");
    EXPECT_EQ(view.Plot().WorkersLine(true), "2 workers: slowest 264 MB/s, fastest 270 MB/s");
    EXPECT_EQ(view.Plot().PanelTitle(false), "Write - no course recorded");
    view.SetUnit(UNITS_IOPS);
    EXPECT_EQ(view.Plot().WorkersLine(false), "4 workers: slowest 43.99K IO/s, fastest 53.93K IO/s");

    // One worker: nothing on workers.
    CBenchDoc single;
    MeasureRow(single, {}, {});
    view.SetDocument(&single);
    view.SelectRow(ROW_4K);
    EXPECT_EQ(view.Plot().WorkersLine(false), "");
    EXPECT_EQ(view.Plot().WorkersLine(true), "");

    const struct
    {
        uint32_t workers;
        const char* title;
    } live[] = {{1, "Write - under way"}, {4, "Write - under way, first of 4 workers"}};
    for (const auto& c : live) {
        SCOPED_TRACE(c.workers);
        ShownPhase write;
        write.bUnderWay = true;
        write.nLiveWorkers = c.workers;
        write.intervals.resize(3);
        view.Plot().SetPhases(write, ReadPhase(), "4 KiB");
        EXPECT_EQ(view.Plot().PanelTitle(false), c.title);
        EXPECT_EQ(view.Plot().WorkersLine(false), "");
    }
}

// Copy Results says how many workers ran, in the heading and in the
// settings line; one worker is said nowhere, as before.
TEST(WorkerSpread, CopyResultsNamesTheWorkers)
{
    for (const uint32_t nWorkers : {1u, 4u}) {
        SCOPED_TRACE(nWorkers);
        CBenchDoc doc;
        MeasureRow(doc, {}, {});
        doc.workers = nWorkers;
        CBenchView view;
        view.SetMountSource([] { return std::vector<MountEntry>{}; });
        view.SetDocument(&doc);
        view.OnInitialUpdate();
        const std::string strText = view.ResultsText();
        const std::string strHeading = strText.substr(0, strText.find('\n'));
        const size_t nLast = strText.rfind('\n', strText.size() - 2);
        const std::string strSettings = strText.substr(nLast + 1);
        if (nWorkers == 1) {
            EXPECT_EQ(strText.find("workers"), std::string::npos) << strText;
            continue;
        }
        EXPECT_TRUE(EndsWith(strHeading, ", 4 workers:")) << strHeading;
        EXPECT_NE(strSettings.find(", 4 workers"), std::string::npos) << strSettings;
    }
}
