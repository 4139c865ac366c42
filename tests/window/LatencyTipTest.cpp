// A rate's tooltip says how long its phase's requests took, below what the
// device counters say and above the reference's line.
#include "document/BenchDoc.h"
#include "window/ResultsTable.h"

#include <gtest/gtest.h>

namespace {

void SetLatency(PhaseDetail& phase, uint64_t nP50Ns, uint64_t nP99Ns, uint64_t nMaxNs)
{
    phase.latency.nCount = 100;
    phase.latency.nP50Ns = nP50Ns;
    phase.latency.nP99Ns = nP99Ns;
    phase.latency.nMaxNs = nMaxNs;
}

std::string LastLine(const std::string& strText)
{
    const size_t at = strText.rfind('\n');
    return at == std::string::npos ? strText : strText.substr(at + 1);
}

}

TEST(LatencyTip, EachMeasuredPhaseShowsItsPercentilesInItsRatesTooltip)
{
    CBenchDoc doc;
    doc.OnNewDocument();
    doc.iosize1 = doc.iosize2 = 3;
    RateEntry& row = doc.rates[3];
    row.writebps = 100'000'000;
    row.readbps = 200'000'000;
    row.writeiops = 24'414;
    row.readiops = 48'828;
    row.flags = RATE_WRITEBPS | RATE_READBPS | RATE_WRITEIOPS | RATE_READIOPS;
    SetLatency(row.writephase, 45'100, 1'204'000, 3'500'000);

    for (const RateUnit unit : {UNITS_DECIMAL, UNITS_BINARY, UNITS_IOPS}) {
        SCOPED_TRACE(unit);
        const TableTexts texts = BuildFilledTable(doc, unit, nullptr);
        EXPECT_EQ(LastLine(texts[0].writeTip), "Latency: p50 45.1 \u00b5s, p99 1.20 ms, max 3.50 ms");
        // A phase without latency (a file from before it was measured) keeps its tooltip.
        EXPECT_EQ(texts[0].readTip.find("Latency"), std::string::npos) << texts[0].readTip;
    }

    // With a comparison, the reference's line comes last.
    CBenchDoc reference;
    reference.OnNewDocument();
    reference.rates[3] = row;
    reference.rates[3].writebps = 50'000'000;
    const TableTexts texts = BuildFilledTable(doc, UNITS_DECIMAL, &reference);
    const std::string strEnd = "\nLatency: p50 45.1 \u00b5s, p99 1.20 ms, max 3.50 ms\nReference: 50 MB/s (+100 %)";
    ASSERT_GT(texts[0].writeTip.size(), strEnd.size());
    EXPECT_EQ(texts[0].writeTip.substr(texts[0].writeTip.size() - strEnd.size()), strEnd);
}
