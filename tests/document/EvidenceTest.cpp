/*
 * Checks how a phase's device share (the percent of requested bytes that reached the device)
 * becomes a DeviceEvidence mark, the tool tip that explains it, the one sentence for a whole run,
 * and which settings write compressible data. The mark and tool tip tests call the free functions
 * directly with tables of cases. EvidenceSentence reads a CBenchDoc whose measured range, rate
 * flags, Direct I/O and compression settings the cases arrange. Each case starts from rates reset
 * and compression and Direct I/O turned off.
 */
#include "document/Evidence.h"

#include "document/BenchDoc.h"

#include <gtest/gtest.h>

#include <functional>

// The share of a phase that reached the device decides the mark; the
// direction, Direct I/O and a compressing target decide what it is called.
TEST(Evidence, ShareAndSettingsDecideTheMark)
{
    using E = DeviceEvidence;
    // The default context has no Direct I/O, no write-through and no compressing target, so a low
    // share can only mean the cache.
    const EvidenceContext buffered{};
    const EvidenceContext direct{.bDirect = true};
    // A compressed mark needs all three: Direct I/O, a compressing target and a compressible
    // pattern. randomData drops the pattern, and its share of 3 falls back to DirectIgnored.
    const EvidenceContext compressing{.bDirect = true, .bCompressingTarget = true, .bCompressiblePattern = true};
    // Without Direct I/O a compressing target changes nothing for a zero share: buffered writes
    // stay NotOnDeviceYet. With write-through, 67 is still Compressed.
    const EvidenceContext compressingBuffered{.bCompressingTarget = true, .bCompressiblePattern = true};
    const EvidenceContext compressingWriteThrough{.bWriteThrough = true,
                                                  .bCompressingTarget = true,
                                                  .bCompressiblePattern = true};
    const EvidenceContext randomData{.bDirect = true, .bCompressingTarget = true, .bCompressiblePattern = false};
    struct Case
    {
        // -1 means not measured. 1000 is also NotMeasured, while MAX_DEVICE_SHARE is the top of
        // the scale and counts as Amplified.
        int64_t nShare;
        BarDirection direction;
        EvidenceContext context;
        // The bands these cases pin: below LOW_DEVICE_SHARE is FromCache for buffered reads, LOW
        // to HIGH_DEVICE_SHARE is OnDevice, above HIGH is Amplified. Compressed applies below
        // COMPRESSED_WRITE_SHARE.
        DeviceEvidence expected;
    } cases[] = {
        {-1, BAR_WRITE, buffered, E::NotMeasured},
        {1000, BAR_READ, buffered, E::NotMeasured},   // not a share at all
        {100, BAR_WRITE, direct, E::OnDevice},
        {LOW_DEVICE_SHARE, BAR_READ, buffered, E::OnDevice},
        {HIGH_DEVICE_SHARE, BAR_WRITE, direct, E::OnDevice},
        {LOW_DEVICE_SHARE - 1, BAR_READ, buffered, E::FromCache},
        {0, BAR_WRITE, buffered, E::NotOnDeviceYet},
        {2, BAR_READ, direct, E::DirectIgnored},
        {2, BAR_WRITE, direct, E::DirectIgnored},
        // What a compressing btrfs made of zeros and of counting words.
        {3, BAR_WRITE, compressing, E::Compressed},
        {67, BAR_WRITE, compressing, E::Compressed},
        {67, BAR_WRITE, compressingWriteThrough, E::Compressed},
        {COMPRESSED_WRITE_SHARE, BAR_WRITE, compressing, E::OnDevice},
        {67, BAR_WRITE, direct, E::OnDevice},           // without compression a half-way share is no mark
        {0, BAR_READ, compressing, E::DirectIgnored},   // compressed extents are read through the cache
        {0, BAR_WRITE, compressingBuffered, E::NotOnDeviceYet},
        {3, BAR_WRITE, randomData, E::DirectIgnored},
        {HIGH_DEVICE_SHARE + 1, BAR_WRITE, buffered, E::Amplified},
        {MAX_DEVICE_SHARE, BAR_READ, direct, E::Amplified},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.nShare << " " << c.direction);
        EXPECT_EQ(EvidenceOf(c.nShare, c.direction, c.context), c.expected);
        // Every mark leaves the rate marked except NotMeasured and OnDevice.
        EXPECT_EQ(IsMarked(c.expected), c.expected != E::NotMeasured && c.expected != E::OnDevice);
    }
}

TEST(Evidence, ToolTipSaysTheShareAndWhatItMeans)
{
    // The share is printed, then the meaning. For NotMeasured (68) no number appears, only the
    // reason.
    EXPECT_EQ(EvidenceToolTip(12, BAR_WRITE, DeviceEvidence::NotOnDeviceYet),
              "Write: 12 % of the requested bytes reached the device during the phase: not on the device yet "
              "(buffered writes still in memory).");
    EXPECT_EQ(EvidenceToolTip(100, BAR_READ, DeviceEvidence::OnDevice),
              "Read: 100 % of the requested bytes reached the device during the phase: the rate is the device's.");
    // The top of the scale may hide more, and other programs count too.
    const std::string capped = EvidenceToolTip(MAX_DEVICE_SHARE, BAR_WRITE, DeviceEvidence::Amplified);
    // Only a part is matched, since the capped text continues past this phrase.
    EXPECT_NE(capped.find("999 % or more (other programs using the device count too"), std::string::npos) << capped;
    EXPECT_EQ(EvidenceToolTip(-1, BAR_READ, DeviceEvidence::NotMeasured),
              "Read: what reached the device was not measured (no block device below this file system).");
}

// One sentence for the whole run, from the rows of its range whose rates
// were measured; a share without its rate is not evidence of anything.
TEST(Evidence, OneSentencePerRun)
{
    CBenchDoc doc;
    doc.OnNewDocument();
    // iosize1 and iosize2 act as row indices, so only rows 2 and 3 are judged. Row 4 in "outside
    // the range" is ignored.
    doc.iosize1 = 2;
    doc.iosize2 = 3;
    doc.directio = 0;
    // Sets one row's device shares and rate flags. The flags decide whether a share counts: in
    // "share without its rate" the read flags are missing, so row 2's read share of 1 says
    // nothing.
    const auto set = [&doc](int i, int16_t nWrite, int16_t nRead, uint8_t flags) {
        doc.rates[i].writedevice = nWrite;
        doc.rates[i].readdevice = nRead;
        doc.rates[i].flags = flags;
    };
    struct Case
    {
        const char* name;
        std::function<void()> arrange;
        // A prefix of the sentence, or empty when no sentence is expected.
        std::string expected;   // its start
    } cases[] = {
        {"all on the device",
         [&] {
             set(2, 100, 100, 15);
             set(3, 101, 99, 15);
         },
         ""},
        {"not measured",
         [&] {
             set(2, -1, -1, 15);
             set(3, -1, -1, 15);
         },
         ""},
        {"reads from cache",
         [&] {
             set(2, 100, 1, 15);
             set(3, 100, 60, 15);
         },
         "Reads came from the page cache: "},
        {"both buffered",
         [&] {
             set(2, 0, 1, 15);
             set(3, 100, 100, 15);
         },
         "Reads came from the page cache and writes"},
        {"writes in memory",
         [&] {
             set(2, 0, 100, 15);
             set(3, 100, 100, 15);
         },
         "Writes stayed in memory"},
        {"share without its rate",
         [&] {
             set(2, 100, 1, RATE_WRITEBPS | RATE_WRITEIOPS);
             set(3, 100, 100, 15);
         },
         ""},
        {"outside the range",
         [&] {
             set(2, 100, 100, 15);
             set(3, 100, 100, 15);
             set(4, 0, 0, 15);
         },
         ""},
        {"amplified",
         [&] {
             set(2, 300, 100, 15);
             set(3, 100, 100, 15);
         },
         "The device moved far more than asked"},
        {"compression first",
         [&] {
             // Compression and Direct I/O are set inside this case only; the loop clears both
             // before each case. Here the compressed row 2 is named before the amplified row 3.
             doc.m_bTargetCompresses = true;
             doc.directio = 1;
             set(2, 3, 1, 15);
             set(3, 300, 100, 15);
         },
         "The file system compressed the test data: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the previous case's rows so its shares cannot leak into this one.
        doc.ResetRates();
        doc.m_bTargetCompresses = false;
        doc.directio = 0;
        c.arrange();
        const std::string sentence = EvidenceSentence(doc);
        if (c.expected.empty())
            EXPECT_EQ(sentence, "");
        else
            EXPECT_EQ(sentence.rfind(c.expected, 0), 0u) << sentence;
    }
}

// Verify off writes zeros; of the patterns only the random one resists compression.
TEST(Evidence, CompressibleData)
{
    CBenchDoc doc;
    doc.OnNewDocument();
    doc.pattern = RANDOM_PATTERN;
    // With verify off zeros are written, so even the random pattern counts as compressible.
    EXPECT_TRUE(WritesCompressibleData(doc));   // verify off: zeros
    doc.SetVerifyData(true);
    EXPECT_FALSE(WritesCompressibleData(doc));
    // Any other pattern counts as compressible even with verify on.
    doc.pattern = 1;
    EXPECT_TRUE(WritesCompressibleData(doc));
}
