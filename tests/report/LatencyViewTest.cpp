// The latency view's axis: a round full scale for the largest p99, ten
// labels in the caption's unit; and which rates have a p99 to show.
#include "report/LatencyView.h"

#include "document/BenchDoc.h"

#include <gtest/gtest.h>

TEST(LatencyAxis, RoundFullScaleLabelsAndCaptionByTable)
{
    const struct
    {
        uint64_t nMaxNs;
        uint64_t nFullScaleNs;
        const char* pszFirst;   // the first of the ten labels
        const char* pszLast;
        const char* pszCaption;
    } cases[] = {
        {0, 1'000, "0.1", "1", "p99 Latency - us"},
        {850, 1'000, "0.1", "1", "p99 Latency - us"},
        {1'000, 1'000, "0.1", "1", "p99 Latency - us"},
        {1'001, 2'000, "0.2", "2", "p99 Latency - us"},
        {45'100, 50'000, "5", "50", "p99 Latency - us"},
        {120'000, 200'000, "20", "200", "p99 Latency - us"},
        {999'999, 1'000'000, "0.1", "1", "p99 Latency - ms"},
        {1'204'000, 2'000'000, "0.2", "2", "p99 Latency - ms"},
        {3'500'000, 5'000'000, "0.5", "5", "p99 Latency - ms"},
        {450'000'000, 500'000'000, "50", "500", "p99 Latency - ms"},
        {3'500'000'000, 5'000'000'000, "0.5", "5", "p99 Latency - s"},
        {UINT64_MAX, 1'000'000'000'000, "100", "1000", "p99 Latency - s"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.nMaxNs);
        const uint64_t F = LatencyFullScale(c.nMaxNs);
        EXPECT_EQ(F, c.nFullScaleNs);
        EXPECT_GE(F, std::min<uint64_t>(c.nMaxNs, F));
        const auto labels = LatencyAxisLabels(F);
        EXPECT_EQ(labels.front(), c.pszFirst);
        EXPECT_EQ(labels.back(), c.pszLast);
        EXPECT_EQ(LatencyAxisCaption(F), c.pszCaption);
    }
    EXPECT_EQ(LatencyAxisCaption(50'000, "\u00b5s"), "p99 Latency - \u00b5s");
    EXPECT_EQ(LatencyAxisLabels(5'000'000)[2], "1.5");
}

TEST(LatencyAxis, OnlyMeasuredRatesWithTimedRequestsHaveAP99)
{
    CBenchDoc doc;
    doc.OnNewDocument();
    doc.iosize1 = 3;
    doc.iosize2 = 5;
    doc.rates[3].flags = RATE_WRITEBPS | RATE_WRITEIOPS | RATE_READBPS | RATE_READIOPS;
    doc.rates[3].writephase.latency.nCount = 10;
    doc.rates[3].writephase.latency.nP99Ns = 1'204'000;
    // A read whose phase timed nothing (a file from before latency was kept).
    doc.rates[4].flags = RATE_READBPS | RATE_READIOPS;
    // A latency without a rate (never measured) is not shown.
    doc.rates[5].readphase.latency.nCount = 10;
    doc.rates[5].readphase.latency.nP99Ns = 9'000'000;
    EXPECT_TRUE(HasP99(doc.rates[3], BAR_WRITE));
    EXPECT_FALSE(HasP99(doc.rates[3], BAR_READ));
    EXPECT_FALSE(HasP99(doc.rates[4], BAR_READ));
    EXPECT_FALSE(HasP99(doc.rates[5], BAR_READ));
    EXPECT_EQ(P99Of(doc.rates[3], BAR_WRITE), 1'204'000u);
    EXPECT_EQ(P99MaximumOf(doc), 1'204'000u);
}
