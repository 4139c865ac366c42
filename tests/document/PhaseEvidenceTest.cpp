/*
 * Checks the phase marks (stalled, CPU-bound, merged) that PhaseMarksOf derives from a
 * PhaseDetail, together with the I/O size and the evidence context. Each mark becomes one tool tip
 * line. The test also covers how these marks rank against the device-share marks in a document's
 * sentence and a rate's tool tip. Detail builds a phase from a few numbers, and the tables show
 * which bounds each mark keeps. The last test edits one document step by step, so each expected
 * sentence depends on the edits before it.
 */
#include "document/PhaseEvidence.h"

#include "document/BenchDoc.h"

#include <gtest/gtest.h>

namespace {

// Nanoseconds per millisecond.
constexpr int64_t MS = 1'000'000;

// Builds 1000 samples with the 99th percentile as given, the mean and median at half of it, and
// the maximum at p99 plus the gap. The defaults -1 and 0 mean no device figures, the "no device"
// case.
PhaseDetail Detail(uint64_t nP99Ns, int64_t nGapNs, int32_t nCpu, int32_t nInFlight = -1, uint64_t nRequest = 0)
{
    PhaseDetail detail;
    detail.latency = {.nCount = 1000, .nMeanNs = nP99Ns / 2, .nP50Ns = nP99Ns / 2, .nP90Ns = nP99Ns, .nP99Ns = nP99Ns,
                      .nP999Ns = nP99Ns, .nP9999Ns = nP99Ns, .nMaxNs = nP99Ns + static_cast<uint64_t>(nGapNs)};
    detail.nLongestGapNs = nGapNs;
    detail.nCpuPercent = nCpu;
    // In hundredths: 2100 is 21 requests in flight on average, and 70 is 0.7.
    detail.nDeviceInFlightHundredths = nInFlight;
    detail.nDeviceRequestBytes = nRequest;
    return detail;
}

TEST(PhaseEvidence, MarksFollowTheirBounds)
{
    const EvidenceContext direct{.bDirect = true, .nQueueDepth = 32};
    const EvidenceContext buffered{.bDirect = false, .nQueueDepth = 32};
    const struct
    {
        const char* pszName;
        PhaseDetail detail;
        EvidenceContext context;
        uint32_t nMarks;
        bool bOnDevice = true;
    } cases[] = {
        {"a normal direct phase", Detail(400'000, 3 * MS, 30, 2100, 4096), direct, 0},
        {"paused 3 s", Detail(400'000, 3000 * MS, 30, 2100, 4096), direct, PHASE_STALLED},
        {"a gap under a second", Detail(100'000, 900 * MS, 30), direct, 0},
        {"a device slow throughout", Detail(200'000'000, 1500 * MS, 30), direct, 0},
        {"no latency, no stall", [] { PhaseDetail d; d.nLongestGapNs = 5000 * MS; return d; }(), direct, 0},
        {"busy 95 %", Detail(300, 1 * MS, 95), buffered, PHASE_CPU_BOUND},
        {"busy 89 %", Detail(300, 1 * MS, 89), buffered, 0},
        {"busy on tmpfs or from the cache: not the CPU's mark", Detail(300, 1 * MS, 99), buffered, 0, false},
        {"merged 4 KiB into 48 KiB", Detail(400'000, 3 * MS, 30, 2100, 48 * 1024), direct, PHASE_MERGED},
        {"buffered writes are not merges", Detail(400'000, 3 * MS, 30, 2100, 512 * 1024), buffered, 0},
        {"a device that held few of the requests: shown, not marked", Detail(400'000, 3 * MS, 30, 70, 4096), direct,
         0},
        {"no device", Detail(400'000, 3 * MS, 30, -1, 0), direct, 0},
        {"everything", Detail(400'000, 2000 * MS, 99, 70, 64 * 1024), direct,
         PHASE_STALLED | PHASE_CPU_BOUND | PHASE_MERGED},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszName);
        // 4096 is the I/O size the device request bytes are compared with.
        EXPECT_EQ(PhaseMarksOf(c.detail, 4096, c.context, c.bOnDevice), c.nMarks);
    }
}

TEST(PhaseEvidence, TheToolTipHasALinePerMark)
{
    const EvidenceContext direct{.bDirect = true, .nQueueDepth = 32};
    const PhaseDetail detail = Detail(400'000, 3200 * MS, 97, 70, 48 * 1024);
    const uint32_t nMarks = PhaseMarksOf(detail, 4096, direct, true);
    // The lines follow a fixed order (stall, CPU, merge), joined by newlines with none at the end.
    // 3200 ms prints as 3.2 s.
    EXPECT_EQ(PhaseMarksToolTip(detail, nMarks, 4096),
              "Nothing completed for 3.2 s during this phase: the program or the system was paused.\n"
              "The program was busy 97 % of this phase: limited by the CPU, not the disk.\n"
              "The kernel merged these 4.0 KiB requests into requests of 48.0 KiB on average before the device.");
    EXPECT_EQ(PhaseMarksToolTip(detail, 0, 4096), "");
}

// The rows of a document mark and tell as the window, the printed table and
// the log show them: the device share's sentence first, then the phases'.
TEST(PhaseEvidence, TheSentenceComesAfterTheDeviceSharesAndNamesTheFirstMark)
{
    CBenchDoc doc;
    doc.directio = 1;
    doc.queuedepth = 32;
    // Rows 3 and 4 are measured. Each has all four rate flags, a device share of 100 and a phase
    // whose requests equal its I/O size, so nothing is marked yet.
    doc.iosize1 = doc.runiosize1 = 3;
    doc.iosize2 = doc.runiosize2 = 4;
    for (int i : {3, 4}) {
        RateEntry& row = doc.rates[i];
        row.writebps = row.readbps = 1000;
        row.writeiops = row.readiops = 1;
        row.flags = RATE_WRITEBPS | RATE_WRITEIOPS | RATE_READBPS | RATE_READIOPS;
        row.writedevice = row.readdevice = 100;
        row.writephase = row.readphase = Detail(400'000, 3 * MS, 30, 2100, row.iosize);
    }
    const EvidenceContext context = EvidenceContextOf(doc);
    EXPECT_EQ(EvidenceSentence(doc), "");
    EXPECT_FALSE(IsRateMarked(doc.rates[3], BAR_WRITE, context));

    // Eight times the I/O size on row 4's read: the merge mark alone gives the merge sentence.
    doc.rates[4].readphase = Detail(400'000, 3 * MS, 30, 70, 8 * doc.rates[4].iosize);
    EXPECT_EQ(EvidenceSentence(doc), "The kernel merged requests before the device: those rates are of larger transfers.");
    // A CPU mark takes over the sentence from the merge.
    doc.rates[3].writephase.nCpuPercent = 96;
    EXPECT_EQ(EvidenceSentence(doc), "Some rates were limited by the CPU, not the disk: use larger transfers or a deeper "
                                     "queue.");
    // A stall takes over from both, with its gap, 3.1 s.
    doc.rates[3].readphase.nLongestGapNs = 3100 * MS;
    EXPECT_EQ(EvidenceSentence(doc), "The program was paused for 3.1 s during a phase: run the test again.");
    EXPECT_TRUE(IsRateMarked(doc.rates[3], BAR_READ, context));
    // The rate's tool tip is the device-share line, then one line per phase mark.
    EXPECT_EQ(RateToolTip(doc.rates[3], BAR_READ, context),
              EvidenceToolTip(100, BAR_READ, DeviceEvidence::OnDevice) +
                  "\nNothing completed for 3.1 s during this phase: the program or the system was paused.");
    // What the device share says comes first.
    doc.rates[4].writedevice = 2;
    doc.directio = 0;
    // A buffered write share of 2 outranks every phase mark, the stall included.
    EXPECT_EQ(EvidenceSentence(doc), "Writes stayed in memory, not on the device: turn on Direct I/O or Bypass Write Cache.");
    // A rate that was not measured says nothing.
    doc.rates[3].flags = RATE_WRITEBPS | RATE_WRITEIOPS;
    EXPECT_EQ(PhaseMarksOf(doc.rates[3], BAR_READ, context), 0u);
}

} // namespace
