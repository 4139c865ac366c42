// What a verifying run's reads found, kept with the rate: saved after every
// other element of the rate and read back, a damaged value dropped alone,
// and the words the window, the log and the printed table use for it.
#include "document/DataCheck.h"

#include "document/BenchDoc.h"
#include "document/Evidence.h"
#include "document/PhaseEvidence.h"
#include "document/Rates.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/ReadFile.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr int ROW_4K = 3;
constexpr int ROW_8K = 4;
constexpr uint8_t ALL_RATES = RATE_WRITEBPS | RATE_READBPS | RATE_WRITEIOPS | RATE_READIOPS;

// A verifying document with the 4 KiB and 8 KiB rows measured.
void Measured(CBenchDoc& doc)
{
    doc.drive = "/mnt/disk";
    doc.verifydata = 1;
    doc.queuedepth = 1;
    doc.runiosize1 = doc.iosize1 = ROW_4K;
    doc.runiosize2 = doc.iosize2 = ROW_8K;
    for (const int i : {ROW_4K, ROW_8K}) {
        RateEntry& row = doc.rates[i];
        row.writebps = row.readbps = 4096000;
        row.writeiops = row.readiops = 1000;
        row.flags = ALL_RATES;
        row.readcheck = {0, 0};
    }
}

std::string RatesOf(const std::string& strRate)
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<benchmark>\n"
           "  <drive>/mnt/disk</drive>\n  <description>x</description>\n  <verifydata>true</verifydata>\n"
           "  <directio>false</directio>\n  <bypasswritecache>false</bypasswritecache>\n"
           "  <continuousio>false</continuousio>\n  <ioruntime>30</ioruntime>\n  <queuedepth>1</queuedepth>\n"
           "  <pattern>12</pattern>\n  <iosize1>4096</iosize1>\n  <iosize2>4096</iosize2>\n"
           "  <filesize>1048576</filesize>\n"
           "  <rates>\n    <rate><iosize>4096</iosize><writebps>4096000</writebps><writeiops>1000</writeiops>"
           "<readbps>8192000</readbps><readiops>2000</readiops>" +
           strRate + "</rate>\n  </rates>\n</benchmark>\n";
}

}

// The count and first place follow everything else of the rate, so the
// described elements keep their bytes and order; a row whose reads were
// not compared writes nothing; all of it opens again as it was.
TEST(DataCheck, SavedAfterTheRateAndOpensAgain)
{
    CTempDir dir;
    CMessageBoxRecorder boxes;
    CBenchDoc doc;
    Measured(doc);
    doc.rates[ROW_4K].readcheck = {1125, 40960};
    const std::string path = dir.File("errors.bmk");
    ASSERT_TRUE(doc.OnSaveDocument(path.c_str()));
    const std::string text = ReadFile(path);
    const std::string expected = "      <readiops>1000</readiops>\r\n"
                                 "      <readerrors>\r\n"
                                 "        <count>1125</count>\r\n"
                                 "        <firstoffset>40960</firstoffset>\r\n"
                                 "      </readerrors>\r\n"
                                 "    </rate>\r\n";
    EXPECT_NE(text.find(expected), std::string::npos) << text;
    EXPECT_NE(text.find("      <readerrors>\r\n        <count>0</count>\r\n      </readerrors>\r\n"), std::string::npos)
        << text;

    CBenchDoc back;
    ASSERT_TRUE(back.OnOpenDocument(path.c_str()));
    EXPECT_TRUE(boxes.Boxes().empty());
    EXPECT_EQ(back.rates[ROW_4K].readcheck.nErrors, 1125);
    EXPECT_EQ(back.rates[ROW_4K].readcheck.nFirstOffset, 40960u);
    EXPECT_EQ(back.rates[ROW_8K].readcheck.nErrors, 0);

    // Not verified: nothing of it in the file.
    CBenchDoc plain;
    Measured(plain);
    plain.verifydata = 0;
    for (RateEntry& row : plain.rates)
        row.readcheck = DataCheck{};
    ASSERT_TRUE(plain.OnSaveDocument(path.c_str()));
    EXPECT_EQ(ReadFile(path).find("readerrors"), std::string::npos);
    back.ResetRates();
    EXPECT_FALSE(back.rates[ROW_4K].readcheck.IsChecked());
}

// Whatever does not read as a count this program wrote is dropped: the
// rates and the rest of the file still open, without a box.
TEST(DataCheck, ADamagedCountIsDroppedAndTheFileStillOpens)
{
    const struct
    {
        const char* pszName;
        std::string strRate;
        int64_t nErrors;
        uint64_t nFirstOffset;
    } cases[] = {
        {"whole", "<readerrors><count>7</count><firstoffset>4096</firstoffset></readerrors>", 7, 4096},
        {"none found", "<readerrors><count>0</count></readerrors>", 0, 0},
        {"none found, an offset beside", "<readerrors><count>0</count><firstoffset>9</firstoffset></readerrors>", 0, 0},
        {"absent", "", DATA_NOT_CHECKED, 0},
        {"negative", "<readerrors><count>-3</count><firstoffset>4096</firstoffset></readerrors>", DATA_NOT_CHECKED, 0},
        {"a word", "<readerrors><count>many</count></readerrors>", DATA_NOT_CHECKED, 0},
        {"too many", "<readerrors><count>999999999999999999999</count></readerrors>", DATA_NOT_CHECKED, 0},
        {"errors without a place", "<readerrors><count>5</count></readerrors>", DATA_NOT_CHECKED, 0},
        {"a place past any file",
         "<readerrors><count>5</count><firstoffset>18446744073709551615</firstoffset></readerrors>", DATA_NOT_CHECKED,
         0},
        {"text instead of elements", "<readerrors>garbage</readerrors>", DATA_NOT_CHECKED, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszName);
        CTempDir dir;
        const std::string path = dir.Write("bad.bmk", RatesOf(c.strRate));
        CMessageBoxRecorder boxes;
        CBenchDoc doc;
        ASSERT_TRUE(doc.OnOpenDocument(path.c_str()));
        EXPECT_TRUE(boxes.Boxes().empty());
        const RateEntry& row = doc.rates[ROW_4K];
        EXPECT_EQ(row.readbps, 8192000u);
        EXPECT_EQ(row.readcheck.nErrors, c.nErrors);
        if (c.nErrors > 0) {
            EXPECT_EQ(row.readcheck.nFirstOffset, c.nFirstOffset);
        }
    }
}

// A read rate with errors is marked like a doubtful one, its tooltip says
// the count and the first place before anything else, the sentence beside
// Start (and in the log) names them, and the number itself stays.
TEST(DataCheck, MarkToolTipAndSentence)
{
    CBenchDoc doc;
    Measured(doc);
    const EvidenceContext context = EvidenceContextOf(doc);
    EXPECT_FALSE(IsRateMarked(doc.rates[ROW_4K], BAR_READ, context));
    EXPECT_EQ(EvidenceSentence(doc), "");
    EXPECT_EQ(DataErrorNotes(doc), "");

    doc.rates[ROW_4K].readcheck = {1125, 40960};
    EXPECT_TRUE(IsRateMarked(doc.rates[ROW_4K], BAR_READ, context));
    EXPECT_FALSE(IsRateMarked(doc.rates[ROW_4K], BAR_WRITE, context));
    EXPECT_EQ(RateToolTip(doc.rates[ROW_4K], BAR_READ, context),
              "Data errors: 1125 words read back differed from what was written, the first at byte 40960 of the "
              "test file.\nRead: what reached the device was not measured (no block device below this file system).");
    EXPECT_EQ(EvidenceSentence(doc), "Data errors were found: 1125 words read back differed, the first at byte 40960 "
                                     "of the test file (4 KiB reads).");
    EXPECT_EQ(DataErrorNotes(doc), "Data errors in the 4 KiB reads: 1125, the first at byte 40960 of the test file.\n");

    doc.rates[ROW_8K].readcheck = {1, 8192};
    EXPECT_EQ(EvidenceSentence(doc), "Data errors were found: 1126 words read back differed in 2 sizes, the first at "
                                     "byte 40960 of the test file (4 KiB reads).");
    EXPECT_EQ(DataErrorNotes(doc), "Data errors in the 4 KiB reads: 1125, the first at byte 40960 of the test file.\n"
                                   "Data errors in the 8 KiB reads: 1, the first at byte 8192 of the test file.\n");
    // What the device says still has its own sentence for the printed table.
    EXPECT_EQ(SpeedEvidenceSentence(doc), "");

    // A row whose read rate was not measured says nothing of its reads.
    doc.rates[ROW_8K].flags = RATE_WRITEBPS | RATE_WRITEIOPS;
    EXPECT_FALSE(ReadCheckOf(doc.rates[ROW_8K]).IsChecked());
    EXPECT_TRUE(HasDataErrors(doc));
}
