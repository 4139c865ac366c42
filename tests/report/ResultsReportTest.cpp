#include "report/ResultsReport.h"

#include "document/BenchDoc.h"
#include "report/RateFormat.h"

#include <gtest/gtest.h>

// The table an unattended run prints: a heading naming the document and its
// target, then one line per size of the range with both rates in the chosen
// unit (bytes per second when the window shows IO/s), both I/O counts and
// the share of each phase that reached the device, "-" for what was not
// measured.
TEST(ResultsReport, OneLinePerSizeOfTheRange)
{
    CBenchDoc doc;
    doc.OnNewDocument();
    doc.drive = "/mnt/disk";
    doc.SetPathName("/tests/t.bmk");
    doc.iosize1 = 3;
    doc.iosize2 = 4;
    doc.rates[3].writebps = 100000000;
    doc.rates[3].writeiops = 24414;
    doc.rates[3].readbps = 250000000;
    doc.rates[3].readiops = 61035;
    doc.rates[3].flags = 15;
    doc.rates[3].writedevice = 100;
    doc.rates[3].readdevice = 98;
    doc.rates[4].writebps = 1500;
    doc.rates[4].writeiops = 1;
    doc.rates[4].flags = RATE_WRITEBPS | RATE_WRITEIOPS;   // its read phase never ran

    const std::string heading =
        "Results for t.bmk (/mnt/disk):\n"
        "Transfer Size            Write             Read   Write IO/s    Read IO/s  Write device    Read device\n";
    const std::string decimal =
        heading +
        "        4 KiB         100 MB/s         250 MB/s        24414        61035         100 %           98 %\n"
        "        8 KiB        1.50 KB/s                -            1            -             -              -\n";
    struct Case
    {
        RateUnit nUnits;
        std::string expected;
    } cases[] = {
        {UNITS_DECIMAL, decimal},
        {UNITS_BINARY,
         heading +
             "        4 KiB      95.37 MiB/s     238.42 MiB/s        24414        61035         100 %           98 %\n"
             "        8 KiB       1.46 KiB/s                -            1            -             -              -\n"},
        {UNITS_IOPS, decimal},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nUnits);
        EXPECT_EQ(FormatResultsReport(doc, c.nUnits), c.expected);
    }

    // A range the sector-size adjustment emptied.
    doc.iosize1 = 3;
    doc.iosize2 = 0;
    const std::string empty = FormatResultsReport(doc, UNITS_DECIMAL);
    EXPECT_NE(empty.find("No transfer size was measured.\n"), std::string::npos) << empty;
}

// Marked shares carry a "*" and the table ends with the run's one sentence;
// a share whose rate was never measured is not shown.
TEST(ResultsReport, MarkedSharesAreFlaggedAndExplainedOnce)
{
    CBenchDoc doc;
    doc.OnNewDocument();
    doc.drive = "/mnt/disk";
    doc.SetPathName("/tests/t.bmk");
    doc.directio = 0;
    doc.iosize1 = 3;
    doc.iosize2 = 4;
    for (int i : {3, 4}) {
        doc.rates[i].writebps = doc.rates[i].readbps = 1000000;
        doc.rates[i].writeiops = doc.rates[i].readiops = 10;
        doc.rates[i].writedevice = 100;
        doc.rates[i].readdevice = 2;
        doc.rates[i].flags = 15;
    }
    doc.rates[4].flags = RATE_WRITEBPS | RATE_WRITEIOPS;

    const std::string text = FormatResultsReport(doc, UNITS_DECIMAL);
    EXPECT_NE(
        text.find(
            "        4 KiB           1 MB/s           1 MB/s           10           10         100 %            2 % *\n"),
        std::string::npos)
        << text;
    EXPECT_NE(
        text.find(
            "        8 KiB           1 MB/s                -           10            -         100 %              -\n"),
        std::string::npos)
        << text;
    EXPECT_NE(text.find(
                  "\n* Reads came from the page cache: turn on Direct I/O or choose a file larger than memory.\n"),
              std::string::npos)
        << text;
}

// A read rate whose data came back wrong carries the "*" too, and below the
// rows each size with errors gets a line with its count and the first
// place in the file, before what the device counters say.
TEST(ResultsReport, DataErrorsArePrintedBelowTheRows)
{
    CBenchDoc doc;
    doc.OnNewDocument();
    doc.drive = "/mnt/disk";
    doc.SetPathName("/tests/t.bmk");
    doc.directio = 0;
    doc.SetVerifyData(true);
    doc.iosize1 = 3;
    doc.iosize2 = 4;
    for (int i : {3, 4}) {
        doc.rates[i].writebps = doc.rates[i].readbps = 1000000;
        doc.rates[i].writeiops = doc.rates[i].readiops = 10;
        doc.rates[i].writedevice = 100;
        doc.rates[i].readdevice = 100;
        doc.rates[i].flags = 15;
        doc.rates[i].readcheck = {0, 0};
    }
    doc.rates[4].readcheck = {7, 12288};
    std::string text = FormatResultsReport(doc, UNITS_DECIMAL);
    EXPECT_NE(
        text.find(
            "        8 KiB           1 MB/s           1 MB/s           10           10         100 %          100 % *\n"),
        std::string::npos)
        << text;
    EXPECT_NE(text.find("        4 KiB           1 MB/s           1 MB/s           10           10         100 %          100 %\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("\n* Data errors in the 8 KiB reads: 7, the first at byte 12288 of the test file.\n"),
              std::string::npos)
        << text;

    // Both say their part: the errors first, then the device's sentence.
    doc.rates[3].readdevice = doc.rates[4].readdevice = 2;
    text = FormatResultsReport(doc, UNITS_DECIMAL);
    EXPECT_NE(text.find("\n* Data errors in the 8 KiB reads: 7, the first at byte 12288 of the test file.\n"
                        "* Reads came from the page cache: turn on Direct I/O or choose a file larger than memory.\n"),
              std::string::npos)
        << text;
}

namespace {

// Every item of what was tested, as a run on a device-mapper target over
// two disks reads it; a model text that looks like a format.
SystemContext FullContext()
{
    SystemContext ctx;
    ctx.mountPoint = "/mnt/disk";
    ctx.fsType = "xfs";
    ctx.mountSource = "/dev/dm-0";
    ctx.mountOptions = "rw,noatime";
    ctx.nTotalBytes = 1000204886016;
    ctx.nFreeBytes = 512;
    ContextDevice dm;
    dm.name = "dm-0";
    dm.nLogicalSectorBytes = 512;
    dm.nPhysicalSectorBytes = 4096;
    dm.nRotational = 0;
    dm.scheduler = "none";
    dm.nSizeBytes = 3ull << 30;
    dm.below = {"sda2", "sdb2"};
    ContextDevice sda;
    sda.name = "sda2";
    sda.model = "ST4000DM004 %s%n";
    sda.vendor = "ATA";
    sda.firmware = "0001";
    sda.nLogicalSectorBytes = 512;
    ctx.devices = {dm, sda};
    ctx.kernel = "6.1.0-18-amd64";
    ctx.cpuModel = "Intel(R) Core(TM) i5";
    ctx.nCpuCount = 8;
    ctx.nMemoryBytes = 16ull << 30;
    ctx.programVersion = "5.00.2";
    ctx.ioBackend = "io_uring";
    ctx.startTime = "2026-12-13T03:10:42+00:00";
    ctx.endTime = "2026-12-13T03:12:01+00:00";
    return ctx;
}

// How FullContext is printed above the heading.
const std::string FULL_CONTEXT_LINES =
    "Target: /mnt/disk (xfs on /dev/dm-0)\n"
    "Mount options: rw,noatime\n"
    "Space: 931.5 GiB, 512 bytes free\n"
    "Device dm-0: 512/4096-byte sectors, not rotational, scheduler none, 3.0 GiB, on "
    "sda2, sdb2\n"
    "Device sda2: ST4000DM004 %s%n (vendor ATA, firmware 0001), 512-byte sectors\n"
    "Host: Linux 6.1.0-18-amd64, 8 x Intel(R) Core(TM) i5, 16.0 GiB memory\n"
    "Program: version 5.00.2, io_uring\n"
    "Run: from 2026-12-13T03:10:42+00:00 to 2026-12-13T03:12:01+00:00\n";

}

// What was tested comes above the heading, one "Key: value" line per item
// that was read; a document without it prints exactly as before.
TEST(ResultsReport, ContextLinesComeAboveTheHeading)
{
    CBenchDoc doc;
    doc.OnNewDocument();
    doc.drive = "/mnt/disk";
    doc.SetPathName("/tests/t.bmk");
    doc.iosize1 = doc.iosize2 = 3;
    const std::string without = FormatResultsReport(doc, UNITS_DECIMAL);
    ASSERT_EQ(without.rfind("Results for t.bmk (/mnt/disk):\n", 0), 0u) << without;

    doc.context = FullContext();
    EXPECT_EQ(FormatResultsReport(doc, UNITS_DECIMAL), FULL_CONTEXT_LINES + without);

    // A cancelled run's table says so under its rows, pasted or printed.
    doc.partial = 1;
    const std::string partial = FormatResultsReport(doc, UNITS_DECIMAL);
    EXPECT_NE(partial.find("\nPartial results: the run was cancelled before it measured every size.\n"),
              std::string::npos)
        << partial;
    doc.partial = 0;

    // Random rates are not sequential ones: the heading says so, and how to repeat them.
    doc.access = AccessOrder::Random;
    doc.accessseed = 7;
    EXPECT_NE(FormatResultsReport(doc, UNITS_DECIMAL).find("Results for t.bmk (/mnt/disk), random access, seed 7:\n"),
              std::string::npos);
    doc.access = AccessOrder::Sequential;

    // Only what was read; a control character from a file is no escape sequence.
    SystemContext few;
    few.fsType = "btrfs";
    few.nCpuCount = 2;
    few.endTime = "2026-12-13T03:12:01+00:00";
    few.devices = {ContextDevice{}};
    few.devices[0].model = "a\x1b[2Jb";
    doc.context = few;
    EXPECT_EQ(FormatResultsReport(doc, UNITS_DECIMAL), "Target: btrfs\n"
                                                       "Device: a [2Jb\n"
                                                       "Host: 2 CPUs\n"
                                                       "Run: to 2026-12-13T03:12:01+00:00\n" +
                                                           without);
    doc.context = SystemContext{};
    EXPECT_EQ(FormatResultsReport(doc, UNITS_DECIMAL), without);
}

// The heading's file name and target come from the file and the file
// system: a terminal shows their control characters, tabs and line breaks,
// C1 controls (some terminals' 8-bit ESC) and bytes that are no UTF-8 as
// escapes, and takes none as a command; accents and CJK stay.
TEST(ResultsReport, ControlsFromTheFileAreShownAsEscapes)
{
    CBenchDoc doc;
    doc.OnNewDocument();
    doc.iosize1 = doc.iosize2 = 3;
    doc.SetPathName("/tests/a\x1b[2J\x07\xc3\xa9.bmk");
    doc.drive = "/mnt/\xe6\xb8\xac\t\n\xc2\x9b"
                "2J\xff";
    doc.context.mountPoint = "/mnt/x\xc2\x85y";
    const std::string report = FormatResultsReport(doc, UNITS_DECIMAL);
    EXPECT_EQ(report.rfind("Target: /mnt/x\\u0085y\n"
                           "Results for a\\x1b[2J\\x07\xc3\xa9.bmk (/mnt/\xe6\xb8\xac\\x09\\x0a\\u009b2J\\xff):\n",
                           0),
              0u)
        << report;
}

namespace {

// A result file's rows: write and read bytes per second (0: not measured)
// from the first row on; the range is exactly these rows.
void FillRows(CBenchDoc& doc, int nFirst, std::initializer_list<std::pair<uint64_t, uint64_t>> rows)
{
    doc.OnNewDocument();
    doc.iosize1 = nFirst;
    doc.iosize2 = nFirst + static_cast<int>(rows.size()) - 1;
    int r = nFirst;
    for (const auto& [nWrite, nRead] : rows) {
        RateEntry& row = doc.rates[r++];
        row.writebps = nWrite;
        row.writeiops = nWrite / row.iosize;
        row.readbps = nRead;
        row.readiops = nRead / row.iosize;
        row.flags = static_cast<uint8_t>((nWrite ? RATE_WRITEBPS | RATE_WRITEIOPS : 0) |
                                         (nRead ? RATE_READBPS | RATE_READIOPS : 0));
    }
}

}

// Compared with a reference of another size range, the rows run over the
// sizes of both files; what one file did not measure is "-", and the
// reference's rates and the change follow the report's own columns, which
// are as they are without a reference.
TEST(ResultsReport, ComparisonOfDifferentSizeRanges)
{
    CBenchDoc doc;
    FillRows(doc, 3, {{100000000, 200000000}, {150000000, 0}, {300000000, 300000000}});   // 4, 8, 16 KiB
    doc.drive = "/mnt/new";
    doc.SetPathName("/runs/new.bmk");
    CBenchDoc reference;
    FillRows(reference, 4, {{100000000, 250000000}, {400000000, 250000000}, {500000000, 500000000}});   // 8..32 KiB
    reference.drive = "/mnt/old";
    reference.description = "Before the\nfirmware update";
    reference.context.fsType = "ext4";
    reference.context.mountSource = "/dev/nvme0n1p2";
    reference.context.kernel = "6.1.0-18-amd64";

    const std::string text = FormatResultsReport(doc, UNITS_DECIMAL, ReportReference{&reference, "old/ref.bmk"});
    const std::string expected =
        "Results for new.bmk (/mnt/new):\n"
        "Transfer Size            Write             Read   Write IO/s    Read IO/s  Write device    Read device  "
        "   Reference write   Reference read  Write change   Read change\n"
        "        4 KiB         100 MB/s         200 MB/s        24414        48828             -              -  "
        "                 -                -             -             -\n"
        "        8 KiB         150 MB/s                -        18310            -             -              -  "
        "          100 MB/s         250 MB/s         +50 %             -\n"
        "       16 KiB         300 MB/s         300 MB/s        18310        18310             -              -  "
        "          400 MB/s         250 MB/s         -25 %         +20 %\n"
        "       32 KiB                -                -            -            -             -              -  "
        "          500 MB/s         500 MB/s             -             -\n"
        "Reference: old/ref.bmk\n"
        "Drive: /mnt/old\n"
        "Description: Before the firmware update\n"
        "Settings: Direct I/O, queue depth 4, 256 MiB file, zeros written, not verified\n"
        "Target: ext4 on /dev/nvme0n1p2\n"
        "Host: Linux 6.1.0-18-amd64\n";
    EXPECT_EQ(text, expected);

    // Each row's line is the report's, for the progress of a run.
    for (int r = 3; r <= 5; ++r)
        EXPECT_NE(text.find(FormatResultsRow(doc, UNITS_DECIMAL, doc.rates[r], ReportReference{&reference, "x"})),
                  std::string::npos)
            << r;
    // Without a reference the one-row line is the plain report's line.
    const std::string plain = FormatResultsReport(doc, UNITS_DECIMAL);
    EXPECT_EQ(plain.find("Reference"), std::string::npos);
    EXPECT_NE(plain.find(FormatResultsRow(doc, UNITS_DECIMAL, doc.rates[4])), std::string::npos);
    EXPECT_EQ(
        FormatResultsRow(doc, UNITS_DECIMAL, doc.rates[4]),
        "        8 KiB         150 MB/s                -        18310            -             -              -\n");
}
