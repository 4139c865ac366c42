// Rates read from a ".bmk" file: a sign, a text that is no whole number, or
// a value no device can reach is dropped with its partner, and the file
// still opens with the rest of its results.
#include "ArchiveTestSupport.h"

#include "document/BenchDoc.h"
#include "document/Rates.h"

#include <string>

namespace {

// A file of the 4 KiB row alone: the write pair as given, a sound read pair.
std::string FileWithWritePair(const std::string& bps, const std::string& iops)
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<benchmark>\n"
           "  <drive>/mnt/disk</drive>\n  <description>bounds</description>\n"
           "  <verifydata>false</verifydata>\n  <directio>true</directio>\n"
           "  <bypasswritecache>false</bypasswritecache>\n  <continuousio>false</continuousio>\n"
           "  <ioruntime>30</ioruntime>\n  <queuedepth>4</queuedepth>\n  <pattern>0</pattern>\n"
           "  <iosize1>4096</iosize1>\n  <iosize2>4096</iosize2>\n  <filesize>67108864</filesize>\n"
           "  <rates>\n    <rate>\n      <iosize>4096</iosize>\n"
           "      <writebps>" +
           bps + "</writebps>\n      <writeiops>" + iops +
           "</writeiops>\n"
           "      <readbps>409600</readbps>\n      <readiops>100</readiops>\n"
           "    </rate>\n  </rates>\n</benchmark>\n";
}

TEST(RateBounds, ImpossibleOrSignedRatesInAnXmlFileAreDroppedAndTheFileOpens)
{
    const std::string max = std::to_string(MAX_BYTES_PER_SECOND);
    const std::string maxIops = std::to_string(MAX_IO_PER_SECOND);
    const struct
    {
        const char* name;
        std::string bps, iops;
        bool bKept;
        uint64_t nBps, nIops;
    } cases[] = {
        {"plain", "4096000", "1000", true, 4096000, 1000},
        {"zero", "0", "0", true, 0, 0},
        {"hexadecimal, as the library reads it", "0x1000", "0x10", true, 4096, 16},
        {"bytes at the bound", max, "1000", true, MAX_BYTES_PER_SECOND, 1000},
        {"requests at the bound", "4096000", maxIops, true, 4096000, MAX_IO_PER_SECOND},
        {"bytes past the bound", std::to_string(MAX_BYTES_PER_SECOND + 1), "1000", false, 0, 0},
        {"requests past the bound", "4096000", std::to_string(MAX_IO_PER_SECOND + 1), false, 0, 0},
        {"minus one, 2^64 - 1 to the library", "-1", "1000", false, 0, 0},
        {"negative requests", "4096000", "-5", false, 0, 0},
        {"plus sign", "+5", "1000", false, 0, 0},
        {"minus zero", "-0", "1000", false, 0, 0},
        {"exponent", "1e3", "1000", false, 0, 0},
        {"fraction", "4096000.5", "1000", false, 0, 0},
        {"largest 64-bit number", "18446744073709551615", "1000", false, 0, 0},
        {"past 64 bits", "99999999999999999999", "1000", false, 0, 0},
        {"empty", "", "1000", false, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CTempDir dir;
        CMessageBoxRecorder boxes;
        CBenchDoc doc;
        ASSERT_TRUE(doc.OnOpenDocument(dir.Write("bounds.bmk", FileWithWritePair(c.bps, c.iops)).c_str()));
        EXPECT_TRUE(boxes.Boxes().empty());
        const RateEntry& row = doc.rates[3];
        const uint8_t nWrite = c.bKept ? RATE_WRITEBPS | RATE_WRITEIOPS : 0;
        EXPECT_EQ(row.flags, nWrite | RATE_READBPS | RATE_READIOPS);
        EXPECT_EQ(row.writebps, c.nBps);
        EXPECT_EQ(row.writeiops, c.nIops);
        EXPECT_EQ(row.readbps, 409600u);
        // A dropped rate raises no maximum: the scale fits what is shown.
        EXPECT_EQ(doc.maxbps, std::max<uint64_t>(c.nBps, 409600));
        EXPECT_EQ(doc.maxiops, std::max<uint64_t>(c.nIops, 100));
    }
}

}
