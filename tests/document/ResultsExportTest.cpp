// The JSON and CSV exports: their exact text, escaping and quoting, the
// JSON checked against docs/results.schema.json by a real validator, and
// writing to files where that fails for a reason the user can fix.
#include "document/ResultsExport.h"

#include "document/BenchDoc.h"
#include "document/Rates.h"
#include "platform/files/FileIdentity.h"
#include "tests/support/ReadFile.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A document as a run leaves it: the 4 KiB and 1 MiB rows measured, the
// 4 KiB row with its shares, the 1 MiB row read only.
void FillRates(CBenchDoc& doc)
{
    // Row 3 is the 4 KiB size and row 11 the 1 MiB size, as the expected exports label them. The
    // flags say which of the four rates hold a measurement, so a rate without its flag comes out
    // as null in the JSON and as an empty field in the CSV, as row 11's write columns show.
    RateEntry& small = doc.rates[3];
    small.writebps = 123456789;
    small.readbps = 987654321;
    small.writeiops = 30141;
    small.readiops = 241126;
    small.flags = RATE_WRITEBPS | RATE_READBPS | RATE_WRITEIOPS | RATE_READIOPS;
    small.writedevice = 100;
    small.readdevice = 0;
    RateEntry& large = doc.rates[11];
    // The JSON expectation prints this value digit for digit, so integers are not passed through a
    // double on the way out; the schema tests lower it to MAX_BYTES_PER_SECOND before validating.
    large.readbps = 18446744073709551615ull;   // the largest a row holds
    large.readiops = 17;
    large.flags = RATE_READBPS | RATE_READIOPS;
}

// Every item of the context, with texts a system might hand over.
SystemContext FullContext()
{
    SystemContext context;
    // The quotes in the mount point, and the tab, control byte, backslash and malformed bytes in
    // the model and vendor, make the schema check see escaped and repaired strings as well as
    // plain ones.
    context.mountPoint = "/mnt/test \"disk\"";
    context.fsType = "ext4";
    context.mountSource = "/dev/mapper/vg-lv";
    context.mountOptions = "rw,relatime,errors=remount-ro";
    context.nTotalBytes = 1000204886016;
    context.nFreeBytes = 52428800;
    // There are two devices, and the mapped one lists the other under below, so the nested device
    // list and its below array both reach the validator. dm leaves model, firmware and vendor
    // unset, while disk sets them and leaves the sector and size items unset.
    ContextDevice dm;
    dm.name = "dm-0";
    dm.nLogicalSectorBytes = 512;
    dm.nPhysicalSectorBytes = 4096;
    // Both 0 and 1 are real answers and are written out; FillSettingsContextAndRates shows that -1
    // is left out.
    dm.nRotational = 0;
    dm.scheduler = "none";
    dm.nSizeBytes = 1000204886016;
    dm.below = {"nvme0n1p2"};
    ContextDevice disk;
    disk.name = "nvme0n1p2";
    disk.model = "Model\twith\x01 control\\chars";
    disk.firmware = "1B2QEXP7";
    disk.vendor = "\xC3\xA9tude \xFF";   // "étude" and a byte that is not UTF-8
    disk.nRotational = 1;
    context.devices = {dm, disk};
    context.kernel = "6.1.0-18-amd64";
    context.cpuModel = "AMD EPYC 7B13";
    context.nCpuCount = 2;
    context.nMemoryBytes = 8342003712;
    context.programVersion = "1.0";
    context.ioBackend = "io_uring";
    context.startTime = "2026-12-13T03:10:42+01:00";
    context.endTime = "2026-12-13T03:12:07+01:00";
    return context;
}

// Runs the schema check of tests/document/validate_results.py on the text.
// Returns the validator's exit status; 77 (and why) when it cannot check.
int Validate(const std::string& json, std::string& strWhy)
{
    CTempDir dir;
    const std::string instance = dir.Write("results.json", json);
    const std::string errors = dir.File("errors.txt");
    // Each path is wrapped in single quotes so that spaces in the source or temporary directory do
    // not split shell words. Standard error goes to a file, so the validator's reasons can be
    // attached to a failed expectation or a skip.
    const std::string command = std::string("'") + TARNWICK_PYTHON + "' '" + TARNWICK_SOURCE_DIR +
                                "/tests/document/validate_results.py' '" + TARNWICK_SOURCE_DIR +
                                "/docs/results.schema.json' '" + instance + "' 2>'" + errors + "'";
    // std::system returns a wait status, not an exit code. WIFEXITED separates a normal exit from
    // a signal, and a run killed by a signal maps to -1, which can never match 0, 1 or 77.
    const int nStatus = std::system(command.c_str());
    strWhy = ReadFile(errors);
    return WIFEXITED(nStatus) ? WEXITSTATUS(nStatus) : -1;
}

// Wrapped in do/while(false) so it behaves as one statement, even after an if. GTEST_SKIP returns
// from the enclosing function, so the macro skips the test only when it is used directly in a test
// body. Status 77 skips with the validator's reason. Any status other than 0 fails and prints both
// the reason and the whole JSON.
#define EXPECT_VALID(json)                                                                                             \
    do {                                                                                                               \
        std::string strWhy;                                                                                            \
        const int nValid = Validate(json, strWhy);                                                                     \
        if (nValid == 77)                                                                                              \
            GTEST_SKIP() << strWhy;                                                                                    \
        EXPECT_EQ(nValid, 0) << strWhy << json;                                                                        \
    } while (false)

// The fixture for tests that run the external validator. SetUp only records why they would have to
// skip. Each test decides where to skip, so a test can check the exported text first and skip only
// the validation.
class ResultsExportSchema : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // TARNWICK_PYTHON is a string the build defines; an empty string means configuration found
        // no interpreter.
        if (std::string(TARNWICK_PYTHON).empty())
            m_strNoPython = "python3 was not found when the build was configured";
    }
    std::string m_strNoPython;
};

TEST(ResultsExport, JsonStringsAreEscapedAndValidUtf8)
{
    const struct
    {
        std::string text;
        std::string json;
    } cases[] = {
        {"", "\"\""},
        {"plain", "\"plain\""},
        {"say \"hi\"", "\"say \\\"hi\\\"\""},
        {"C:\\dir", "\"C:\\\\dir\""},
        {"a\nb\r\tc", "\"a\\u000ab\\u000d\\u0009c\""},
        {std::string("nul\0end", 7), "\"nul\\u0000end\""},
        {"\x1f\x7f", "\"\\u001f\\u007f\""},
        {"%s%n", "\"%s%n\""},   // data, never a format
        {"\xC3\xA9t\xC3\xA9 \xE6\x97\xA5 \xF0\x9F\x92\xBE", "\"\xC3\xA9t\xC3\xA9 \xE6\x97\xA5 \xF0\x9F\x92\xBE\""},
        {"bad \xFF byte", "\"bad \xEF\xBF\xBD byte\""},
        {"cut \xC3", "\"cut \xEF\xBF\xBD\""},
        {"overlong \xC0\xAF", "\"overlong \xEF\xBF\xBD\xEF\xBF\xBD\""},
        {"surrogate \xED\xA0\x80", "\"surrogate \xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
        {"too high \xF4\x90\x80\x80", "\"too high \xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(JsonString(c.text), c.json);
    }
}

TEST(ResultsExport, CsvFieldsAreQuotedOnlyWhenTheyMustBe)
{
    // In these cases a field is quoted only when it holds a comma, a double quote, a CR or an LF,
    // and a quote inside it is doubled, so a lone quote becomes four. Spaces, semicolons, tabs and
    // single quotes stay bare. A malformed byte is repaired to the same three bytes as in JSON,
    // and the comma still forces quotes.
    const struct
    {
        std::string text;
        std::string field;
    } cases[] = {
        {"", ""},
        {"4 KiB", "4 KiB"},
        {"123456789", "123456789"},
        {"a,b", "\"a,b\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"\"", "\"\"\"\""},
        {"line\r\nbreak", "\"line\r\nbreak\""},
        {"lf\nonly", "\"lf\nonly\""},
        {"cr\ronly", "\"cr\ronly\""},
        {" spaces kept ", " spaces kept "},
        {"semi;colon\ttab", "semi;colon\ttab"},
        {"'single'", "'single'"},
        {"\xC3\xA9,\xFF", "\"\xC3\xA9,\xEF\xBF\xBD\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(CsvField(c.text), c.field);
    }
}

TEST(ResultsExport, TheExtensionChoosesTheFormat)
{
    // Case is ignored, and only the final path component counts, as "dir.json/run" and
    // "dir.json/run.csv" show. ".course.csv" is told apart from ".csv", so "run.course.csv" is
    // CourseCsv while "runcourse.csv" has no dot before course and stays Csv. A bare ".csv"
    // counts; "json" without a dot, "run.jsonl" and "run.json.txt" do not.
    const struct
    {
        const char* path;
        ExportFormat format;
    } cases[] = {
        {"run.json", ExportFormat::Json},     {"/tmp/x/RUN.JSON", ExportFormat::Json},
        {"run.Csv", ExportFormat::Csv},       {"dir.json/run.csv", ExportFormat::Csv},
        {".csv", ExportFormat::Csv},          {"run.bmk", ExportFormat::None},
        {"run.json.txt", ExportFormat::None}, {"run.jsonl", ExportFormat::None},
        {"run.course.csv", ExportFormat::CourseCsv}, {"RUN.Course.CSV", ExportFormat::CourseCsv},
        {"run.course", ExportFormat::None},   {"runcourse.csv", ExportFormat::Csv},
        {"run", ExportFormat::None},          {"dir.json/run", ExportFormat::None},
        {"json", ExportFormat::None},         {"", ExportFormat::None},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(ExportFormatOf(c.path), c.format);
    }
}

// Every setting away from its default, a context with an unknown item, and
// the rows FillRates fills in.
void FillSettingsContextAndRates(CBenchDoc& doc)
{
    doc.drive = "/mnt/test";
    doc.description = "nightly\r\n\"fast\" disk";
    // iosize1 and iosize2 are row indices: 3 and 11 come out as transfer_size_min_bytes 4096 and
    // transfer_size_max_bytes 1048576, the same sizes as rows 3 and 11.
    doc.iosize1 = 3;
    doc.iosize2 = 11;
    doc.filesize = 1073741824;
    doc.queuedepth = 32;
    // Pattern 12 gives pattern_name "Random", yet written_pattern is "00000000", because
    // verifydata is 0.
    doc.pattern = 12;
    doc.directio = 1;
    doc.bypasswritecache = 1;
    doc.verifydata = 0;
    doc.continuousio = 1;
    // ioruntime is text; "45" is exported as the number 45 under minutes.
    doc.ioruntime = "45";
    doc.access = AccessOrder::Random;
    doc.accessseed = 7;
    FillRates(doc);
    // Only some context items are set, and the expected JSON omits the rest rather than writing
    // null for them.
    doc.context.fsType = "ext4";
    doc.context.kernel = "6.1.0-18-amd64";
    ContextDevice device;
    device.name = "sda1";
    device.nRotational = -1;   // unknown: left out
    doc.context.devices = {device};
    doc.context.startTime = "2026-12-13T03:10:42+01:00";
    // Only row 3's write phase gets detail. Its read phase still exports an object with every
    // detail key null, and row 11's write_phase is null as a whole, matching its missing write
    // flags.
    PhaseDetail& detail = doc.rates[3].writephase;
    detail.latency = {.nCount = 120564, .nMeanNs = 33'100, .nP50Ns = 31'000, .nP90Ns = 40'000, .nP99Ns = 90'000,
                      .nP999Ns = 200'000, .nP9999Ns = 700'000, .nMaxNs = 1'500'000};
    detail.nCpuPercent = 12;
    detail.nLongestGapNs = 1'600'000;
    // Kept in hundredths: 3105 is exported as device_queue 31.05.
    detail.nDeviceInFlightHundredths = 3105;
    detail.nDeviceRequestBytes = 4096;
    detail.nIntervalMs = 100;
    // The fourth value is the summed latency: 99'763'400 ns over 3014 timed requests is the 33100
    // ns mean the course CSV prints for this interval, and the fifth is the maximum. The all-zero
    // second interval checks an interval in which nothing completed.
    detail.intervals = {{12345678, 3014, 3014, 99'763'400, 1'500'000}, {0, 0, 0, 0, 0}};
    detail.nTempStartMilliC = 41850;
    detail.nTempEndMilliC = 43000;
    // Each sample is a time in milliseconds and a reading in millidegrees. At 1001 ms this one
    // falls after both 100 ms intervals, so it appears among the JSON samples but on no course CSV
    // line.
    detail.temperatures = {{1001, 42850}};
}

// The whole JSON export of a document FillSettingsContextAndRates filled.
const char* const SETTINGS_CONTEXT_AND_RATES_JSON = R"({
  "format_version": 2,
  "settings": {
    "target": "/mnt/test",
    "description": "nightly\u000d\u000a\"fast\" disk",
    "transfer_size_min_bytes": 4096,
    "transfer_size_max_bytes": 1048576,
    "file_size_bytes": 1073741824,
    "queue_depth": 32,
    "pattern_index": 12,
    "pattern_name": "Random",
    "written_pattern": "00000000",
    "direct_io": true,
    "bypass_write_cache": true,
    "verify_data": false,
    "continuous": true,
    "minutes": 45,
    "phase_seconds": 4,
    "access": "random",
    "access_seed": 7,
    "workers": 1
  },
  "context": {
    "fs_type": "ext4",
    "devices": [
      {
        "name": "sda1"
      }
    ],
    "kernel": "6.1.0-18-amd64",
    "start_time": "2026-12-13T03:10:42+01:00"
  },
  "results": [
    {
      "size_bytes": 4096,
      "label": "4 KiB",
      "write_bytes_per_second": 123456789,
      "read_bytes_per_second": 987654321,
      "write_io_per_second": 30141,
      "read_io_per_second": 241126,
      "write_device_share": 100,
      "read_device_share": 0,
      "write_phase": {
        "latency_ns": {
          "count": 120564,
          "mean": 33100,
          "p50": 31000,
          "p90": 40000,
          "p99": 90000,
          "p99_9": 200000,
          "p99_99": 700000,
          "max": 1500000
        },
        "cpu_percent": 12,
        "longest_gap_ns": 1600000,
        "device_queue": 31.05,
        "device_request_bytes": 4096,
        "temperature_mc": {
          "start": 41850,
          "end": 43000,
          "samples": [
            [1001, 42850]
          ]
        },
        "interval_ms": 100,
        "course": [
          [12345678, 3014, 3014, 99763400, 1500000],
          [0, 0, 0, 0, 0]
        ],
        "ranks": null,
        "worker_bytes_per_second": null
      },
      "read_phase": {
        "latency_ns": null,
        "cpu_percent": null,
        "longest_gap_ns": null,
        "device_queue": null,
        "device_request_bytes": null,
        "temperature_mc": null,
        "interval_ms": null,
        "course": null,
        "ranks": null,
        "worker_bytes_per_second": null
      }
    },
    {
      "size_bytes": 1048576,
      "label": "1 MiB",
      "write_bytes_per_second": null,
      "read_bytes_per_second": 18446744073709551615,
      "write_io_per_second": null,
      "read_io_per_second": 17,
      "write_device_share": null,
      "read_device_share": null,
      "write_phase": null,
      "read_phase": {
        "latency_ns": null,
        "cpu_percent": null,
        "longest_gap_ns": null,
        "device_queue": null,
        "device_request_bytes": null,
        "temperature_mc": null,
        "interval_ms": null,
        "course": null,
        "ranks": null,
        "worker_bytes_per_second": null
      }
    }
  ]
}
)";

TEST(ResultsExport, JsonHoldsSettingsContextAndMeasuredSizes)
{
    CBenchDoc doc;
    FillSettingsContextAndRates(doc);
    // The comparison is of the whole text, so key order, two-space indentation, the null phases
    // and the final newline are all part of the format.
    EXPECT_EQ(ResultsJson(doc), SETTINGS_CONTEXT_AND_RATES_JSON);
}

// The described columns first, then each direction's latency and evidence.
const char CSV_HEADER[] =
    "size_bytes,label,write_bytes_per_second,read_bytes_per_second,write_io_per_second,read_io_per_second,"
    "write_device_share,read_device_share,"
    "write_latency_mean_ns,write_latency_p50_ns,write_latency_p90_ns,write_latency_p99_ns,write_latency_p99_9_ns,"
    "write_latency_p99_99_ns,write_latency_max_ns,write_cpu_percent,write_longest_gap_ns,write_device_queue,"
    "write_device_request_bytes,write_temperature_start_mc,write_temperature_end_mc,"
    "read_latency_mean_ns,read_latency_p50_ns,read_latency_p90_ns,read_latency_p99_ns,read_latency_p99_9_ns,"
    "read_latency_p99_99_ns,read_latency_max_ns,read_cpu_percent,read_longest_gap_ns,read_device_queue,"
    "read_device_request_bytes,read_temperature_start_mc,read_temperature_end_mc,"
    "read_data_errors,read_first_error_offset,"
    "direct_io,bypass_write_cache,queue_depth,file_size_bytes,written_pattern,verify_data,phase_seconds,access,workers,"
    "write_worker_min_bytes_per_second,write_worker_max_bytes_per_second,"
    "read_worker_min_bytes_per_second,read_worker_max_bytes_per_second\r\n";

TEST(ResultsExport, CsvHasAHeaderAndOneLinePerMeasuredSize)
{
    CBenchDoc doc;
    FillSettingsContextAndRates(doc);
    // Per row: 8 rate columns, 13 write-phase columns, 13 read-phase columns, 2 data-error
    // columns, 9 settings and 4 worker columns. The 4 KiB row fills the write group, then leaves
    // 15 fields empty (13 read plus 2 data-error) before the settings. The settings are repeated
    // on every row and each line ends in CRLF.
    EXPECT_EQ(ResultsCsv(doc), std::string(CSV_HEADER) +
                                   "4096,4 KiB,123456789,987654321,30141,241126,100,0,"
                                   "33100,31000,40000,90000,200000,700000,1500000,12,1600000,31.05,4096,41850,43000,"
                                   ",,,,,,,,,,,,,,,1,1,32,1073741824,00000000,0,4,random,1,,,,\r\n"
                                   "1048576,1 MiB,,18446744073709551615,,17,,,"
                                   ",,,,,,,,,,,,,"
                                   ",,,,,,,,,,,,,,,1,1,32,1073741824,00000000,0,4,random,1,,,,\r\n");
    CBenchDoc empty;
    // A document with nothing measured gives the header alone, with no rows.
    EXPECT_EQ(ResultsCsv(empty), CSV_HEADER);
}

// One line per interval of each measured phase, write before read, sizes in
// order; latency empty where nothing was timed, the temperature where a
// reading fell in the interval.
TEST(ResultsExport, CourseCsvHasALinePerIntervalOfEachPhase)
{
    CBenchDoc doc;
    FillSettingsContextAndRates(doc);
    // Moved to 150 ms so that the reading falls in the second write interval, 100 to 200 ms, and
    // fills its temperature_mc; the interval starting at 0 has none and ends in an empty field.
    doc.rates[3].writephase.temperatures = {{150, 42850}};
    doc.rates[3].readphase.nIntervalMs = 200;
    // A read interval with one of its two requests timed: mean is 900 ns summed over 1 timed
    // request, so 900. The read phase uses its own 200 ms length, and its first line starts again
    // at 0.
    doc.rates[3].readphase.intervals = {{8192, 2, 1, 900, 900}};
    // start_ms is the interval's position times the phase's interval length (0, then 100). The
    // latency fields stay empty on the all-zero interval, because no request was timed.
    EXPECT_EQ(ResultsCourseCsv(doc), "size_bytes,label,direction,start_ms,bytes,requests,requests_timed,"
                                     "latency_mean_ns,latency_max_ns,temperature_mc\r\n"
                                     "4096,4 KiB,write,0,12345678,3014,3014,33100,1500000,\r\n"
                                     "4096,4 KiB,write,100,0,0,0,,,42850\r\n"
                                     "4096,4 KiB,read,0,8192,2,1,900,900,\r\n");
    CBenchDoc empty;
    EXPECT_EQ(ResultsCourseCsv(empty), "size_bytes,label,direction,start_ms,bytes,requests,requests_timed,"
                                       "latency_mean_ns,latency_max_ns,temperature_mc\r\n");
}

TEST_F(ResultsExportSchema, JsonWithEverythingValidatesAgainstTheSchema)
{
    // Every check in this test needs the validator, so it skips before building anything.
    if (!m_strNoPython.empty())
        GTEST_SKIP() << m_strNoPython;
    CBenchDoc doc;
    doc.description = "tab\there, quote \" and \x02 and \xFE";
    FillRates(doc);
    // The largest rate a result file may hold; past it the schema refuses.
    doc.rates[11].readbps = MAX_BYTES_PER_SECOND;
    doc.rates[11].readiops = MAX_IO_PER_SECOND;
    // Row 20 gets every detail, with large or unusual values: the largest device share, full CPU,
    // a 3 s gap, 3000 intervals and a start temperature below zero. This way each detail key
    // reaches the validator with a number in it.
    doc.rates[20].writebps = 1;
    doc.rates[20].flags = RATE_WRITEBPS;
    doc.rates[20].writedevice = MAX_DEVICE_SHARE;
    doc.rates[20].writephase.latency = {.nCount = 1, .nMeanNs = 5, .nP50Ns = 5, .nP90Ns = 5, .nP99Ns = 5,
                                        .nP999Ns = 5, .nP9999Ns = 5, .nMaxNs = 5};
    doc.rates[20].writephase.nCpuPercent = 100;
    doc.rates[20].writephase.nLongestGapNs = 3'000'000'000;
    // 25'600 hundredths is a device queue of 256.
    doc.rates[20].writephase.nDeviceInFlightHundredths = 25'600;
    // 64 MiB, shifted in unsigned arithmetic.
    doc.rates[20].writephase.nDeviceRequestBytes = 64u << 20;
    doc.rates[20].writephase.nIntervalMs = 1200;
    doc.rates[20].writephase.intervals.assign(3000, PhaseInterval{1, 1, 1, 5, 5});
    doc.rates[20].writephase.nTempStartMilliC = -5000;
    doc.rates[20].writephase.nTempEndMilliC = 85000;
    doc.rates[20].writephase.temperatures = {{1000, 20000}, {2000, 21000}};
    doc.context = FullContext();
    const std::string json = ResultsJson(doc);
    // Every item of the context made it.
    for (const char* pszKey : {"mount_point",
                               "fs_type",
                               "mount_source",
                               "mount_options",
                               "total_bytes",
                               "free_bytes",
                               "devices",
                               "model",
                               "firmware",
                               "vendor",
                               "logical_sector_bytes",
                               "physical_sector_bytes",
                               "rotational",
                               "scheduler",
                               "size_bytes",
                               "below",
                               "kernel",
                               "cpu_model",
                               "cpu_count",
                               "memory_bytes",
                               "program_version",
                               "io_backend",
                               "start_time",
                               "end_time"})
        EXPECT_NE(json.find(std::string("\"") + pszKey + "\": "), std::string::npos) << pszKey;
    // Reached only after the key checks, so those still report when the validation is skipped.
    EXPECT_VALID(json);
}

// A verifying run's reads: the count of words that differed and the place of
// the first, in JSON only where the reads were compared and in the CSV's
// last two columns; the JSON still validates.
TEST_F(ResultsExportSchema, DataErrorsAreExportedWhereTheReadsWereCompared)
{
    // This test checks the exported text before deciding to skip, so it runs even without python.
    CBenchDoc doc;
    FillRates(doc);
    // Without this, row 11's read rate from FillRates is past what the validator accepts, and the
    // final check would fail for that reason rather than for the data-error keys.
    doc.rates[11].readbps = MAX_BYTES_PER_SECOND;   // the most the schema allows
    // The pair is the count of words that differed and the offset of the first one. With no
    // errors, the offset is exported as null in the JSON and as an empty CSV field, never as 0.
    doc.rates[3].readcheck = {1125, 40960};
    doc.rates[11].readcheck = {0, 0};
    const std::string json = ResultsJson(doc);
    // The match includes the newline and the indentation after the offset, pinning the two keys as
    // the last pair in that row's object.
    EXPECT_NE(json.find("\"read_data_errors\": 1125,\n      \"read_first_error_offset\": 40960\n"), std::string::npos)
        << json;
    EXPECT_NE(json.find("\"read_data_errors\": 0,\n      \"read_first_error_offset\": null\n"), std::string::npos)
        << json;
    const std::string csv = ResultsCsv(doc);
    const size_t nSmall = csv.find("\r\n4096,");
    ASSERT_NE(nSmall, std::string::npos) << csv;
    // Before the settings, which begin with direct_io.
    const std::string strSmall = csv.substr(nSmall, csv.find("\r\n", nSmall + 2) - nSmall);
    EXPECT_NE(strSmall.find(",1125,40960,1,"), std::string::npos) << csv;
    // Searched across the whole CSV; the zero-error row gives 0 followed by an empty offset and
    // then direct_io.
    EXPECT_NE(csv.find(",0,,1,"), std::string::npos) << csv;
    // A row whose reads were not compared exports nothing of them.
    doc.rates[3].readcheck = DataCheck{};
    EXPECT_EQ(ResultsJson(doc).find("\"read_data_errors\": 1125"), std::string::npos);
    if (!m_strNoPython.empty())
        GTEST_SKIP() << m_strNoPython;
    EXPECT_VALID(json);
}

// A cancelled run's results say so at the top; a whole run's have no such key.
TEST_F(ResultsExportSchema, PartialResultsSaySo)
{
    CBenchDoc doc;
    FillRates(doc);
    // Without this, row 11's read rate from FillRates is past what the validator accepts.
    doc.rates[11].readbps = MAX_BYTES_PER_SECOND;   // the most the schema allows
    EXPECT_EQ(ResultsJson(doc).find("\"partial\""), std::string::npos);
    doc.partial = 1;
    const std::string json = ResultsJson(doc);
    // rfind with position 0 checks for a prefix: partial must sit right after format_version,
    // before settings.
    EXPECT_EQ(json.rfind("{\n  \"format_version\": 2,\n  \"partial\": true,\n  \"settings\"", 0), 0u) << json;
    if (!m_strNoPython.empty())
        GTEST_SKIP() << m_strNoPython;
    EXPECT_VALID(json);
}

TEST_F(ResultsExportSchema, JsonWithNothingMeasuredValidatesAgainstTheSchema)
{
    if (!m_strNoPython.empty())
        GTEST_SKIP() << m_strNoPython;
    const struct
    {
        const char* name;
        int64_t nPattern;
        const char* minutes;
    } cases[] = {
        {"new document", 0, "30"},
        {"pattern the list does not have, minutes not a number", 99, "half an hour"},
        {"negative pattern, empty minutes", -1, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CBenchDoc doc;
        doc.pattern = c.nPattern;
        doc.ioruntime = c.minutes;
        const std::string json = ResultsJson(doc);
        // Even with an unknown pattern or minutes that are not a number, an empty context exports
        // as {} and no measured rows as [], and the whole text must still validate.
        EXPECT_NE(json.find("\"context\": {},"), std::string::npos) << json;
        EXPECT_NE(json.find("\"results\": []"), std::string::npos) << json;
        EXPECT_VALID(json);
    }
}

// The check is worth something only if it can fail: what a careless
// writer could produce is refused.
TEST_F(ResultsExportSchema, TheSchemaRefusesWhatTheFormatDoesNotAllow)
{
    if (!m_strNoPython.empty())
        GTEST_SKIP() << m_strNoPython;
    CBenchDoc doc;
    FillSettingsContextAndRates(doc);
    doc.context = FullContext();
    const std::string good = ResultsJson(doc);
    std::string strWhy;
    // The unaltered text is validated once, so that a validator that cannot run skips the test
    // instead of failing every case below.
    if (Validate(good, strWhy) == 77)
        GTEST_SKIP() << strWhy;
    const struct
    {
        const char* name;
        std::string from;
        std::string to;
    } cases[] = {
        {"another version", "\"format_version\": 2", "\"format_version\": 1"},
        {"a key nobody knows", "\"format_version\": 2,", "\"format_version\": 2, \"extra\": 0,"},
        {"a phase missing", "\"read_phase\": {", "\"other_phase\": {"},
        {"a course entry of four", "[12345678, 3014, 3014, 99763400, 1500000]", "[12345678, 3014, 3014, 99763400]"},
        {"a negative latency", "\"p99\": 90000", "\"p99\": -1"},
        {"a latency without its count", "\"count\": 120564,", ""},
        {"a drive hotter than any", "\"end\": 43000", "\"end\": 430000"},
        {"a rate as a string", "\"write_bytes_per_second\": 123456789", "\"write_bytes_per_second\": \"123456789\""},
        {"a share past the scale", "\"write_device_share\": 100", "\"write_device_share\": 1000"},
        {"bytes a second no device reaches", "\"write_bytes_per_second\": 123456789",
         "\"write_bytes_per_second\": 1000000000000001"},
        {"requests a second no device reaches", "\"read_io_per_second\": 241126",
         "\"read_io_per_second\": 1953125000001"},
        {"a negative rate", "\"write_io_per_second\": 30141", "\"write_io_per_second\": -1"},
        {"a missing rate", "\"read_io_per_second\": 241126,", ""},
        {"an empty context text", "\"kernel\": \"6.1.0-18-amd64\"", "\"kernel\": \"\""},
        {"a duplicate key", "\"format_version\": 2,", "\"format_version\": 2, \"format_version\": 2,"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string bad = good;
        const size_t pos = bad.find(c.from);
        // Asserted so that a search string that no longer matches the export stops the test,
        // rather than validating the unaltered text.
        ASSERT_NE(pos, std::string::npos);
        bad.replace(pos, c.from.size(), c.to);
        // Only status 1 counts as a refusal; a crash, a signal (-1) or the 77 "cannot check"
        // status fails the expectation.
        EXPECT_EQ(Validate(bad, strWhy), 1) << bad;
    }
}

TEST(ResultsExport, FileIsWrittenInTheFormatOfItsExtensionAndReplacesAnOldOne)
{
    CTempDir dir;
    CBenchDoc doc;
    FillRates(doc);
    std::string strError;
    // File only names the path, while Write creates one with contents. So the JSON target starts
    // missing and has an uppercase extension, and the CSV target already holds text that must be
    // replaced.
    const std::string json = dir.File("run.JSON");
    const std::string csv = dir.Write("run.csv", "old contents");
    ASSERT_TRUE(WriteResultsFile(doc, json, strError)) << strError;
    ASSERT_TRUE(WriteResultsFile(doc, csv, strError)) << strError;
    EXPECT_EQ(ReadFile(json), ResultsJson(doc));
    EXPECT_EQ(ReadFile(csv), ResultsCsv(doc));
    // No temporary stays beside them.
    std::vector<std::string> entries = dir.Entries();
    std::sort(entries.begin(), entries.end());
    EXPECT_EQ(entries, (std::vector<std::string>{"run.JSON", "run.csv"}));
}

TEST(ResultsExport, FailuresSayWhyAndLeaveWhatWasThere)
{
    CTempDir dir;
    CBenchDoc doc;
    FillRates(doc);
    // A directory whose name has a valid extension, so only the check for a folder can refuse it.
    std::filesystem::create_directory(dir.File("folder.json"));
    const std::string old = dir.Write("old.txt", "keep me");
    // old.txt is refused by its extension before anything touches it. Used as a parent, it is
    // reported as a folder that does not exist, since it is a file.
    const struct
    {
        std::string path;
        std::string error;
    } cases[] = {
        {dir.File("run.txt"),
         "Unable to export results to " + dir.File("run.txt") + ": the name must end in .json or .csv."},
        {old, "Unable to export results to " + old + ": the name must end in .json or .csv."},
        {dir.File("missing/run.json"), "Unable to export results to " + dir.File("missing/run.json") + ": the folder " +
                                           dir.File("missing") + " does not exist."},
        {dir.File("old.txt/run.csv"),
         "Unable to export results to " + dir.File("old.txt/run.csv") + ": the folder " + old + " does not exist."},
        {dir.File("folder.json"), "Unable to export results to " + dir.File("folder.json") + ": the name is a folder."},
        {"", "Unable to export results to : the name must end in .json or .csv."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        std::string strError;
        EXPECT_FALSE(WriteResultsFile(doc, c.path, strError));
        EXPECT_EQ(strError, c.error);
    }
    // After every failure, the old file keeps its text and the folder holds only what the test put
    // there.
    EXPECT_EQ(ReadFile(old), "keep me");
    std::vector<std::string> entries = dir.Entries();
    std::sort(entries.begin(), entries.end());
    EXPECT_EQ(entries, (std::vector<std::string>{"folder.json", "old.txt"}));
}

// The export goes only where its name led when it was recorded (as the
// command line is read): a link or file put there since is left alone, and
// a link another user owns in a shared folder is never followed at all.
TEST(ResultsExport, ANameThatChangedOrAnotherUsersLinkIsLeftAlone)
{
    const std::string victimText = "a file nobody meant to export over\n";
    struct Case
    {
        const char* name;
        bool bExistedBefore;   // out.json held a file when recorded
        bool bForeign;         // a link owned by nobody, there when recorded
        std::string reason;
    } const cases[] = {
        {"link put at a name that held nothing", false, false,
         "a file or a link was put at the name after the program started, and is left as it is"},
        {"file moved over the recorded one", true, false,
         "a file or a link was put at the name after the program started, and is left as it is"},
        {"another user's link in a shared folder", false, true,
         "the name is a symbolic link another user owns in a shared folder, and such links are never followed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // With continue rather than a skip, the other cases still run for an ordinary user.
        if (c.bForeign && ::geteuid() != 0)
            continue;   // giving a link to another user needs root
        CTempDir dir;
        // 01777 makes the folder writable by all, with the sticky bit set: the shared folder the
        // foreign-link rule refers to.
        ASSERT_EQ(::chmod(dir.Path().c_str(), 01777), 0);
        const std::string path = dir.File("out.json");
        const std::string victim = dir.Write("victim", victimText);
        if (c.bExistedBefore)
            dir.Write("out.json", "old");
        if (c.bForeign) {
            ASSERT_EQ(::symlink(victim.c_str(), path.c_str()), 0);
            // lchown changes the owner of the link itself, not of the victim it points to.
            ASSERT_EQ(::lchown(path.c_str(), 65534, 65534), 0);
        }
        // Taken after the state that existed when the name was recorded and before the swap below,
        // the same order as recording at command-line time and writing later.
        const FileIdentity recorded = TakeFileIdentity(path.c_str());
        // The second case renames a different file over the recorded one. The first puts a link
        // where nothing was. The foreign case changes nothing after recording.
        if (c.bExistedBefore)
            std::filesystem::rename(dir.Write("other", victimText), path);
        else if (!c.bForeign)
            std::filesystem::create_symlink(victim, path);
        CBenchDoc doc;
        FillRates(doc);
        std::string strError;
        // Passing the recorded identity makes the write compare what the name refers to now
        // against what was recorded.
        EXPECT_FALSE(WriteResultsFile(doc, path, strError, &recorded));
        EXPECT_EQ(strError, "Unable to export results to " + path + ": " + c.reason + ".");
        // Both reads must give the victim's text: the victim is untouched, and the name still
        // holds the link or the moved-in file rather than an export.
        EXPECT_EQ(ReadFile(victim), victimText);
        EXPECT_EQ(ReadFile(path), victimText);
        ::chmod(dir.Path().c_str(), 0700);
    }
}

// A folder the user may not write in: checked as an ordinary user, since
// root may write anywhere.
TEST(ResultsExport, AFolderWithoutWritePermissionIsNamedAsTheReason)
{
    CTempDir dir;
    const std::string locked = dir.File("locked");
    std::filesystem::create_directory(locked);
    // 0755 on the temporary folder lets the unprivileged child reach locked. 0555 on locked lets
    // it look inside but not create anything.
    ASSERT_EQ(::chmod(dir.Path().c_str(), 0755), 0);
    ASSERT_EQ(::chmod(locked.c_str(), 0555), 0);
    const std::string path = locked + "/run.json";
    CBenchDoc doc;
    FillRates(doc);

    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    // The fork confines dropping privileges to the child, so the parent keeps its rights to
    // restore permissions and check the result.
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    // The child reports through its exit status and the pipe, since expectations made in the child
    // would not reach the parent's results. _exit skips the exit handlers and buffers copied from
    // the parent. Status 2 means the child could not drop root.
    if (pid == 0) {
        ::close(pipeFds[0]);
        // 65534: nobody.
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(2);
        std::string strError;
        const bool bWritten = WriteResultsFile(doc, path, strError);
        [[maybe_unused]] const ssize_t n = ::write(pipeFds[1], strError.data(), strError.size());
        ::_exit(bWritten ? 0 : 1);
    }
    ::close(pipeFds[1]);
    // Reading to the end works because the parent closed its copy of the write end: the child's
    // exit closes the last one and ends the read.
    const std::string strError = ReadToEndAndClose(pipeFds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::chmod(locked.c_str(), 0755);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 2)
        GTEST_SKIP() << "cannot become the user nobody to lose root's rights";
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(strError,
              "Unable to export results to " + path + ": no permission to write in the folder " + locked + ".");
    EXPECT_FALSE(std::filesystem::exists(path));
}

// A full file system shows itself only while writing: its reason comes
// from the system, and the old file stays whole.
TEST(ResultsExport, AFullFileSystemKeepsTheOldFile)
{
    CTempDir dir;
    const std::string mountPoint = dir.File("mnt");
    std::filesystem::create_directory(mountPoint);
    // Mounting needs privileges, so the test skips where it is refused. The 16k size makes a file
    // system small enough to fill.
    if (::mount("tarnwick-test", mountPoint.c_str(), "tmpfs", 0, "size=16k") != 0)
        GTEST_SKIP() << "cannot mount a small tmpfs here: " << std::strerror(errno);
    const std::string path = mountPoint + "/run.json";
    {
        // The temporary stream is closed at the end of the statement, so "old" is on disk before
        // the export runs.
        std::ofstream(path, std::ios::binary) << "old";
    }
    CBenchDoc doc;
    FillRates(doc);
    // A 64 KiB description makes the JSON larger than the whole 16 KiB file system, so the write
    // fails partway through.
    doc.description = std::string(64 * 1024, 'd');
    std::string strError;
    const bool bWritten = WriteResultsFile(doc, path, strError);
    // The file is read and the entries are counted before unmounting; afterwards the path would
    // name the plain directory underneath.
    const std::string after = ReadFile(path);
    size_t nEntries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(mountPoint))
        ++nEntries;
    ::umount(mountPoint.c_str());
    EXPECT_FALSE(bWritten);
    // The reason is the system's text for the failed write, not one of the export's own messages.
    EXPECT_EQ(strError, "Unable to export results to " + path + ": No space left on device.");
    EXPECT_EQ(after, "old");
    // A single entry means the old file alone: no partial temporary file remains.
    EXPECT_EQ(nEntries, 1u);
}

// A read-only file system is named as such, even for root.
TEST(ResultsExport, AReadOnlyFileSystemIsNamedAsTheReason)
{
    CTempDir dir;
    const std::string mountPoint = dir.File("ro");
    std::filesystem::create_directory(mountPoint);
    if (::mount("tarnwick-test", mountPoint.c_str(), "tmpfs", MS_RDONLY, "size=16k") != 0)
        GTEST_SKIP() << "cannot mount a read-only tmpfs here: " << std::strerror(errno);
    const std::string path = mountPoint + "/run.csv";
    // An empty document is enough, because a read-only folder is refused before any data is
    // written.
    CBenchDoc doc;
    std::string strError;
    const bool bWritten = WriteResultsFile(doc, path, strError);
    // Checked before unmounting, for the same reason as in the full file system test.
    const bool bExists = std::filesystem::exists(path);
    ::umount(mountPoint.c_str());
    EXPECT_FALSE(bWritten);
    EXPECT_EQ(strError,
              "Unable to export results to " + path + ": the folder " + mountPoint + " is on a read-only file system.");
    EXPECT_FALSE(bExists);
}

}
