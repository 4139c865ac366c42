/*
 * Turns a document's results into one of three export texts and writes it to a file whose name
 * picks the format: JSON, a CSV table with one line per transfer size, or a CSV of each phase's
 * course by interval. ResultsJson drives CJsonWriter through the settings, hosts, context and one
 * object per measured row. ResultsCsv and ResultsCourseCsv build their lines directly. All text
 * passes through JsonString or CsvField, which both walk ForEachCharacter, so any byte that is not
 * well-formed UTF-8 comes out as U+FFFD. WriteResultsFile checks the name and the path before it
 * builds the text, then hands the whole text to WriteFileReplacing.
 */
#include "document/ResultsExport.h"

#include "document/BenchDoc.h"
#include "document/DataCheck.h"
#include "document/Rates.h"
#include "document/RunSettingsText.h"
#include "document/WriteReasons.h"
#include "platform/files/ReplaceFile.h"

#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <vector>

namespace {
// The length of the well-formed UTF-8 sequence at the start of text, or 0:
// overlong forms, surrogates and code points past U+10FFFF are not UTF-8.
size_t Utf8SequenceLength(std::string_view text)
{
    // Precondition: text is not empty, since byte 0 is read unchecked; ForEachCharacter only calls
    // this while text remains.
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char c = byte(0);
    if (c < 0x80)
        return 1;
    size_t nLength = 0;
    // The lead byte narrows the second byte's range: E0 needs A0..BF (lower would be overlong), ED
    // allows only 80..9F (higher would be a surrogate), F0 needs 90..BF and F4 allows only 80..8F
    // (higher is past U+10FFFF). C0, C1, F5..FF and lone continuation bytes fall to the final
    // else.
    unsigned char lo = 0x80, hi = 0xBF;   // the range of the second byte
    if (c >= 0xC2 && c <= 0xDF)
        nLength = 2;
    else if (c >= 0xE0 && c <= 0xEF) {
        nLength = 3;
        if (c == 0xE0)
            lo = 0xA0;
        else if (c == 0xED)
            hi = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        nLength = 4;
        if (c == 0xF0)
            lo = 0x90;
        else if (c == 0xF4)
            hi = 0x8F;
    } else
        return 0;
    // A sequence cut short by the end of the text is rejected, so the caller replaces only its
    // first byte and retries at the next. Example: "\xC3\xA9" gives 2, while "\xC3" alone gives 0.
    if (text.size() < nLength || byte(1) < lo || byte(1) > hi)
        return 0;
    for (size_t i = 2; i < nLength; ++i)
        if (byte(i) < 0x80 || byte(i) > 0xBF)
            return 0;
    return nLength;
}

const char REPLACEMENT_CHARACTER[] = "\xEF\xBF\xBD";

// Calls onChar for each character (a whole UTF-8 sequence), with each byte
// that is not part of one replaced by U+FFFD.
template <typename F>
void ForEachCharacter(std::string_view text, F onChar)
{
    // Each invalid byte gets its own replacement and the walk advances by one. A bad run such as
    // E0 80 80 therefore yields three U+FFFD, and valid text after it is kept intact.
    while (!text.empty()) {
        const size_t nLength = Utf8SequenceLength(text);
        if (nLength == 0) {
            onChar(std::string_view(REPLACEMENT_CHARACTER));
            text.remove_prefix(1);
        } else {
            onChar(text.substr(0, nLength));
            text.remove_prefix(nLength);
        }
    }
}

// Pretty-printed JSON, two spaces a level; the caller writes keys and
// values in order, the writer the commas, line breaks and indentation.
class CJsonWriter
{
public:
    void BeginObject(const char* pszKey = nullptr) { Open(pszKey, '{'); }
    void EndObject() { Close('}'); }
    void BeginArray(const char* pszKey = nullptr) { Open(pszKey, '['); }
    void EndArray() { Close(']'); }

    void String(const char* pszKey, std::string_view value)
    {
        Item(pszKey);
        m_text += JsonString(value);
    }
    void Number(const char* pszKey, uint64_t nValue)
    {
        Item(pszKey);
        m_text += std::to_string(nValue);
    }
    void Bool(const char* pszKey, bool bValue)
    {
        Item(pszKey);
        m_text += bValue ? "true" : "false";
    }
    void Null(const char* pszKey)
    {
        Item(pszKey);
        m_text += "null";
    }
    // Omitted when empty: an empty text is one that could not be read.
    void StringIfSet(const char* pszKey, const std::string& value)
    {
        if (!value.empty())
            String(pszKey, value);
    }
    // Zero is taken as not read, so a real zero is omitted as well.
    void NumberIfSet(const char* pszKey, uint64_t nValue)
    {
        if (nValue != 0)
            Number(pszKey, nValue);
    }
    // nValue is ignored when bMeasured is false.
    void NumberOrNull(const char* pszKey, bool bMeasured, uint64_t nValue)
    {
        if (bMeasured)
            Number(pszKey, nValue);
        else
            Null(pszKey);
    }

    // Hundredths as a number with two decimals: 295 is 2.95.
    void Hundredths(const char* pszKey, uint64_t nHundredths)
    {
        Item(pszKey);
        // Examples: 7 gives 0.07 and 1200 gives 12.00; the %02 keeps the leading zero of the
        // fraction.
        char sz[32];
        std::snprintf(sz, sizeof sz, "%llu.%02llu", static_cast<unsigned long long>(nHundredths / 100),
                      static_cast<unsigned long long>(nHundredths % 100));
        m_text += sz;
    }
    void Signed(const char* pszKey, int64_t nValue)
    {
        Item(pszKey);
        m_text += std::to_string(nValue);
    }
    void SignedRow(int64_t nFirst, int64_t nSecond)
    {
        Item(nullptr);
        // Always on one line, unlike Number inside an array, so a long list of pairs shows one
        // pair a line.
        m_text += '[' + std::to_string(nFirst) + ", " + std::to_string(nSecond) + ']';
    }
    // A short array of numbers on one line: [1, 2, 3].
    void NumberRow(std::initializer_list<uint64_t> values)
    {
        Item(nullptr);
        m_text += '[';
        for (auto it = values.begin(); it != values.end(); ++it) {
            if (it != values.begin())
                m_text += ", ";
            m_text += std::to_string(*it);
        }
        m_text += ']';
    }

    // The text ends in a line break and is complete only once every opened level has been closed.
    std::string Text() const { return m_text + "\n"; }

private:
    // Every value and bracket passes through here. Inside a container it adds a comma unless this
    // is the level's first item, then a line break and two spaces per open level. At the top level
    // (empty stack) nothing comes before the value. Example: BeginObject(), Number("a", 1),
    // Number("b", 2), EndObject() yields "{\n  \"a\": 1,\n  \"b\": 2\n}".
    void Item(const char* pszKey)
    {
        if (!m_bFirst.empty()) {
            if (!m_bFirst.back())
                m_text += ',';
            m_bFirst.back() = false;
            m_text += '\n';
            m_text.append(2 * m_bFirst.size(), ' ');
        }
        if (pszKey) {
            m_text += JsonString(pszKey);
            m_text += ": ";
        }
    }
    // The new level is pushed only after the bracket is written, so the bracket's line keeps the
    // outer depth.
    void Open(const char* pszKey, char cBracket)
    {
        Item(pszKey);
        m_text += cBracket;
        m_bFirst.push_back(true);
    }
    // Every Close must match an earlier Open. An empty container closes right after its bracket,
    // giving {} or []. Otherwise the closing bracket goes on its own line, at the depth of the
    // line that opened it.
    void Close(char cBracket)
    {
        const bool bEmpty = m_bFirst.back();
        m_bFirst.pop_back();
        if (!bEmpty) {
            m_text += '\n';
            m_text.append(2 * m_bFirst.size(), ' ');
        }
        m_text += cBracket;
    }

    std::string m_text;
    std::vector<bool> m_bFirst;   // per open level: nothing written in it yet
};

uint32_t TransferBytesAt(int32_t nIndex)
{
    // Clamps an out-of-range index to the nearest end of the table, so a damaged iosize1 or
    // iosize2 still names a real size instead of reading outside g_TransferSizes.
    if (nIndex < 0)
        nIndex = 0;
    if (nIndex >= NUM_TRANSFER_SIZES)
        nIndex = NUM_TRANSFER_SIZES - 1;
    return g_TransferSizes[nIndex].bytes;
}

// The minutes box holds text; only a plain whole number is a number.
bool ParseMinutes(const std::string& strText, uint64_t& nMinutes)
{
    // Only spaces, not tabs, may surround the digits. Examples: " 15 " gives 15, while "", "1.5"
    // and "-3" give false.
    size_t i = 0;
    while (i < strText.size() && strText[i] == ' ')
        ++i;
    size_t nDigits = 0;
    nMinutes = 0;
    for (; i < strText.size() && strText[i] >= '0' && strText[i] <= '9'; ++i, ++nDigits) {
        // More than nine digits is refused, which keeps the value under a billion and far from
        // overflow.
        if (nDigits >= 9)
            return false;
        nMinutes = nMinutes * 10 + static_cast<uint64_t>(strText[i] - '0');
    }
    while (i < strText.size() && strText[i] == ' ')
        ++i;
    return nDigits > 0 && i == strText.size();
}

// Keys are written in a fixed order. The transfer sizes come out in bytes through the clamped
// table lookup, not as the stored indexes.
void WriteSettings(CJsonWriter& json, const CBenchDoc& doc)
{
    json.BeginObject("settings");
    json.String("target", doc.drive);
    json.String("description", doc.description);
    json.Number("transfer_size_min_bytes", TransferBytesAt(doc.iosize1));
    json.Number("transfer_size_max_bytes", TransferBytesAt(doc.iosize2));
    json.Number("file_size_bytes", doc.filesize);
    json.Number("queue_depth", doc.queuedepth);
    // A file may hold an index the list does not have: it has no name.
    if (doc.pattern >= 0 && doc.pattern < NUM_PATTERNS) {
        json.Number("pattern_index", static_cast<uint64_t>(doc.pattern));
        json.String("pattern_name", g_PatternNames[doc.pattern]);
    } else {
        json.Null("pattern_index");
        json.Null("pattern_name");
    }
    // The chosen pattern is written only when the run verifies; otherwise
    // the data is zeros, which a compressing or deduplicating target shrinks.
    if (const std::string strWritten = WrittenPatternName(doc); !strWritten.empty())
        json.String("written_pattern", strWritten);
    else
        json.Null("written_pattern");
    // The stored flags are tested against zero, so any non-zero value is written as true.
    json.Bool("direct_io", doc.directio != 0);
    json.Bool("bypass_write_cache", doc.bypasswritecache != 0);
    json.Bool("verify_data", doc.verifydata != 0);
    json.Bool("continuous", doc.continuousio != 0);
    uint64_t nMinutes = 0;
    // Minutes that are not a plain number, an empty box included, are written as null rather than
    // dropped.
    if (ParseMinutes(doc.ioruntime, nMinutes))
        json.Number("minutes", nMinutes);
    else
        json.Null("minutes");
    json.Number("phase_seconds", doc.phaseseconds);
    json.String("access", AccessOrderName(doc.access));
    // The seed has meaning only for random order, so the key is absent otherwise.
    if (doc.access == AccessOrder::Random)
        json.Number("access_seed", doc.accessseed);
    json.Number("workers", doc.workers);
    json.EndObject();
}

void WriteDevice(CJsonWriter& json, const ContextDevice& device)
{
    json.BeginObject();
    json.StringIfSet("name", device.name);
    json.StringIfSet("model", device.model);
    json.StringIfSet("firmware", device.firmware);
    json.StringIfSet("vendor", device.vendor);
    json.StringIfSet("serial", device.serial);
    json.NumberIfSet("logical_sector_bytes", device.nLogicalSectorBytes);
    json.NumberIfSet("physical_sector_bytes", device.nPhysicalSectorBytes);
    // Any other value of nRotational is taken as unknown, and the key is left out.
    if (device.nRotational == 0 || device.nRotational == 1)
        json.Bool("rotational", device.nRotational == 1);
    json.StringIfSet("scheduler", device.scheduler);
    json.NumberIfSet("size_bytes", device.nSizeBytes);
    // The array is left out rather than written empty.
    if (!device.below.empty()) {
        json.BeginArray("below");
        for (const std::string& name : device.below)
            json.String(nullptr, name);
        json.EndArray();
    }
    json.EndObject();
}

// A run across processes: where each rank ran. Absent for one process.
void WriteHosts(CJsonWriter& json, const std::vector<RankHost>& hosts)
{
    if (hosts.empty())
        return;
    json.BeginArray("ranks");
    for (const RankHost& host : hosts) {
        json.BeginObject();
        json.Number("rank", static_cast<uint64_t>(host.nRank));
        json.String("host", host.strHost);
        json.String("target", host.strTarget);
        // The context array is written even when it has no lines, unlike a device's below list.
        json.BeginArray("context");
        for (const std::string& strLine : host.contextLines)
            json.String(nullptr, strLine);
        json.EndArray();
        json.EndObject();
    }
    json.EndArray();
}

// Keys whose values are empty or zero are left out, so a context that was only partly read keeps
// just the parts that were read.
void WriteContext(CJsonWriter& json, const SystemContext& context)
{
    json.BeginObject("context");
    json.StringIfSet("mount_point", context.mountPoint);
    json.StringIfSet("fs_type", context.fsType);
    json.StringIfSet("mount_source", context.mountSource);
    json.StringIfSet("mount_options", context.mountOptions);
    json.NumberIfSet("total_bytes", context.nTotalBytes);
    json.NumberIfSet("free_bytes", context.nFreeBytes);
    if (!context.devices.empty()) {
        json.BeginArray("devices");
        for (const ContextDevice& device : context.devices)
            WriteDevice(json, device);
        json.EndArray();
    }
    json.StringIfSet("kernel", context.kernel);
    json.StringIfSet("cpu_model", context.cpuModel);
    json.NumberIfSet("cpu_count", context.nCpuCount);
    json.NumberIfSet("memory_bytes", context.nMemoryBytes);
    json.StringIfSet("program_version", context.programVersion);
    json.StringIfSet("io_backend", context.ioBackend);
    json.StringIfSet("start_time", context.startTime);
    json.StringIfSet("end_time", context.endTime);
    json.EndObject();
}

void WriteLatency(CJsonWriter& json, const LatencySummary& latency)
{
    // IsMeasured chooses between a single null and the full object; there is no partly filled
    // latency object.
    if (!latency.IsMeasured()) {
        json.Null("latency_ns");
        return;
    }
    json.BeginObject("latency_ns");
    json.Number("count", latency.nCount);
    json.Number("mean", latency.nMeanNs);
    json.Number("p50", latency.nP50Ns);
    json.Number("p90", latency.nP90Ns);
    json.Number("p99", latency.nP99Ns);
    json.Number("p99_9", latency.nP999Ns);
    json.Number("p99_99", latency.nP9999Ns);
    json.Number("max", latency.nMaxNs);
    json.EndObject();
}

// A phase's detail; null for a phase that was not measured, and each part
// null where the phase did not measure it.
void WritePhase(CJsonWriter& json, const char* pszKey, bool bMeasured, const PhaseDetail& detail)
{
    if (!bMeasured) {
        json.Null(pszKey);
        return;
    }
    json.BeginObject(pszKey);
    WriteLatency(json, detail.latency);
    // A negative cpu percent or gap means not measured. The max only keeps the cast from wrapping
    // the value that is not used.
    json.NumberOrNull("cpu_percent", detail.nCpuPercent >= 0, static_cast<uint64_t>(std::max(detail.nCpuPercent, 0)));
    json.NumberOrNull("longest_gap_ns", detail.nLongestGapNs >= 0,
                      static_cast<uint64_t>(std::max<int64_t>(detail.nLongestGapNs, 0)));
    // A negative in-flight count marks both device figures as unmeasured, and then both keys are
    // null together.
    if (detail.nDeviceInFlightHundredths >= 0) {
        json.Hundredths("device_queue", static_cast<uint64_t>(detail.nDeviceInFlightHundredths));
        json.Number("device_request_bytes", detail.nDeviceRequestBytes);
    } else {
        json.Null("device_queue");
        json.Null("device_request_bytes");
    }
    // HasTemperature chooses between the object and null. When the object is written, the samples
    // array is written too, even if it holds no entries.
    if (detail.HasTemperature()) {
        json.BeginObject("temperature_mc");
        json.Signed("start", detail.nTempStartMilliC);
        json.Signed("end", detail.nTempEndMilliC);
        json.BeginArray("samples");
        // Each sample becomes one [milliseconds, millidegrees] pair on its own line, in stored
        // order.
        for (const TemperatureSample& sample : detail.temperatures)
            json.SignedRow(sample.nAtMs, sample.nMilliC);
        json.EndArray();
        json.EndObject();
    } else {
        json.Null("temperature_mc");
    }
    // The course needs both an interval length and at least one interval. Each interval then
    // becomes [bytes, requests, requests timed, latency sum ns, latency max ns].
    if (detail.nIntervalMs == 0 || detail.intervals.empty()) {
        json.Null("interval_ms");
        json.Null("course");
    } else {
        json.Number("interval_ms", detail.nIntervalMs);
        json.BeginArray("course");
        for (const PhaseInterval& interval : detail.intervals)
            json.NumberRow({interval.nBytes, interval.nCount, interval.nTimed, interval.nLatencySumNs,
                            interval.nLatencyMaxNs});
        json.EndArray();
    }
    if (detail.ranks.empty()) {
        json.Null("ranks");
    } else {
        json.BeginArray("ranks");
        // Each rank becomes [bytes, elapsed ms].
        for (const RankPhase& rank : detail.ranks)
            json.NumberRow({rank.nBytes, rank.nElapsedMs});
        json.EndArray();
    }
    if (detail.workerRates.empty()) {
        json.Null("worker_bytes_per_second");
    } else {
        json.BeginArray("worker_bytes_per_second");
        for (const uint64_t nRate : detail.workerRates)
            json.Number(nullptr, nRate);
        json.EndArray();
    }
    json.EndObject();
}

void WriteRow(CJsonWriter& json, int nRow, const RateEntry& row)
{
    json.BeginObject();
    // nRow indexes g_TransferSizes directly, so callers pass only indexes below
    // NUM_TRANSFER_SIZES, as the loop in ResultsJson does.
    json.Number("size_bytes", g_TransferSizes[nRow].bytes);
    json.String("label", g_TransferSizes[nRow].label);
    // Byte rates and request rates have flags of their own, so either may be null while the other
    // is set. UNITS_DECIMAL here only selects the byte flags.
    json.NumberOrNull("write_bytes_per_second", HasRate(row, UNITS_DECIMAL, BAR_WRITE), row.writebps);
    json.NumberOrNull("read_bytes_per_second", HasRate(row, UNITS_DECIMAL, BAR_READ), row.readbps);
    json.NumberOrNull("write_io_per_second", HasRate(row, UNITS_IOPS, BAR_WRITE), row.writeiops);
    json.NumberOrNull("read_io_per_second", HasRate(row, UNITS_IOPS, BAR_READ), row.readiops);
    // A share outside 0..MAX_DEVICE_SHARE, such as SHARE_NOT_MEASURED, becomes null.
    json.NumberOrNull("write_device_share", IsDeviceShare(row.writedevice),
                      static_cast<uint64_t>(IsDeviceShare(row.writedevice) ? row.writedevice : 0));
    json.NumberOrNull("read_device_share", IsDeviceShare(row.readdevice),
                      static_cast<uint64_t>(IsDeviceShare(row.readdevice) ? row.readdevice : 0));
    // The phases follow the byte-rate flags, so a phase that has request rates but no byte rate is
    // written as null.
    WritePhase(json, "write_phase", HasRate(row, UNITS_DECIMAL, BAR_WRITE), row.writephase);
    WritePhase(json, "read_phase", HasRate(row, UNITS_DECIMAL, BAR_READ), row.readphase);
    // Only where the reads were compared with what was written, so the
    // results of a run that did not verify read as before.
    if (const DataCheck check = ReadCheckOf(row); check.IsChecked()) {
        json.Number("read_data_errors", static_cast<uint64_t>(check.nErrors));
        // The first error's offset is null when the comparison found no errors.
        json.NumberOrNull("read_first_error_offset", check.HasErrors(), check.nFirstOffset);
    }
    json.EndObject();
}

std::string CsvNumber(bool bMeasured, uint64_t nValue)
{
    return bMeasured ? std::to_string(nValue) : std::string();
}

// Empty for SHARE_NOT_MEASURED or any value past MAX_DEVICE_SHARE, so an empty field means what
// null means in the JSON.
std::string CsvShare(int16_t nShare)
{
    return IsDeviceShare(nShare) ? std::to_string(nShare) : std::string();
}

std::string CsvHundredths(int32_t nHundredths)
{
    // A negative value means not measured and gives an empty field.
    if (nHundredths < 0)
        return {};
    char sz[32];
    // Examples: 1234 gives 12.34 and 5 gives 0.05.
    std::snprintf(sz, sizeof sz, "%d.%02d", nHundredths / 100, nHundredths % 100);
    return sz;
}

// The detail's columns of one phase, in the order of CSV_PHASE_COLUMNS;
// empty fields where the phase did not measure them.
std::vector<std::string> CsvPhaseFields(bool bMeasured, const PhaseDetail& detail)
{
    const LatencySummary& l = detail.latency;
    // Latency needs both a measured phase and a measured summary. An unmeasured phase empties all
    // thirteen fields, whatever the stored detail holds.
    const bool bLatency = bMeasured && l.IsMeasured();
    const bool bDevice = bMeasured && detail.nDeviceInFlightHundredths >= 0;
    // The order here must match CSV_PHASE_COLUMNS, since the header is built from that array and
    // each line from this list.
    return {CsvNumber(bLatency, l.nMeanNs),
            CsvNumber(bLatency, l.nP50Ns),
            CsvNumber(bLatency, l.nP90Ns),
            CsvNumber(bLatency, l.nP99Ns),
            CsvNumber(bLatency, l.nP999Ns),
            CsvNumber(bLatency, l.nP9999Ns),
            CsvNumber(bLatency, l.nMaxNs),
            CsvNumber(bMeasured && detail.nCpuPercent >= 0, static_cast<uint64_t>(std::max(detail.nCpuPercent, 0))),
            CsvNumber(bMeasured && detail.nLongestGapNs >= 0,
                      static_cast<uint64_t>(std::max<int64_t>(detail.nLongestGapNs, 0))),
            bDevice ? CsvHundredths(detail.nDeviceInFlightHundredths) : std::string(),
            CsvNumber(bDevice, detail.nDeviceRequestBytes),
            bMeasured && detail.HasTemperature() ? std::to_string(detail.nTempStartMilliC) : std::string(),
            bMeasured && detail.HasTemperature() ? std::to_string(detail.nTempEndMilliC) : std::string()};
}

// The slowest and the fastest worker of a phase; empty with one worker.
std::vector<std::string> CsvSpreadFields(bool bMeasured, const PhaseDetail& detail)
{
    const bool bSpread = bMeasured && !detail.workerRates.empty();
    // The spread is computed in every case; its values are written only when the phase was
    // measured and has worker rates.
    const RateSpread spread = WorkerRateSpread(detail);
    return {CsvNumber(bSpread, spread.nMin), CsvNumber(bSpread, spread.nMax)};
}

// After the described columns, for each direction (write, then read).
constexpr const char* CSV_PHASE_COLUMNS[] = {
    "latency_mean_ns", "latency_p50_ns",   "latency_p90_ns", "latency_p99_ns",    "latency_p99_9_ns",
    "latency_p99_99_ns", "latency_max_ns", "cpu_percent",    "longest_gap_ns", "device_queue",
    "device_request_bytes", "temperature_start_mc", "temperature_end_mc",
};

// Last, for each direction: the spread of a run with several workers.
constexpr const char* CSV_SPREAD_COLUMNS[] = {
    "worker_min_bytes_per_second",
    "worker_max_bytes_per_second",
};

// After those, on every line: the settings that change what the row's
// numbers mean, so a table pasted on its own still says how it was measured.
constexpr const char* CSV_SETTINGS_COLUMNS[] = {
    "direct_io", "bypass_write_cache", "queue_depth", "file_size_bytes", "written_pattern", "verify_data",
    "phase_seconds", "access", "workers",
};

std::vector<std::string> CsvSettingsFields(const CBenchDoc& doc)
{
    // Booleans become 1 or 0, because std::to_string receives them as integers. The order must
    // match CSV_SETTINGS_COLUMNS, and the same values repeat on every line.
    return {std::to_string(doc.directio != 0),     std::to_string(doc.bypasswritecache != 0),
            std::to_string(doc.queuedepth),        std::to_string(doc.filesize),
            WrittenPatternName(doc),               std::to_string(doc.verifydata != 0),
            std::to_string(doc.phaseseconds),      AccessOrderName(doc.access),
            std::to_string(doc.workers)};
}

bool EndsWithNoCase(std::string_view text, std::string_view suffix)
{
    // Only the text's letters are lowered, so suffix must be given in lower case; "RUN.JSON"
    // matches ".json".
    if (text.size() < suffix.size())
        return false;
    const std::string_view tail = text.substr(text.size() - suffix.size());
    for (size_t i = 0; i < suffix.size(); ++i) {
        char c = tail[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != suffix[i])
            return false;
    }
    return true;
}
}

ExportFormat ExportFormatOf(std::string_view path)
{
    // Only the part after the last '/' is checked, so a directory named with a suffix does not
    // count.
    const size_t slash = path.find_last_of('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    if (EndsWithNoCase(name, ".json"))
        return ExportFormat::Json;
    // Tested before .csv because every .course.csv name also ends in .csv: "run.Course.CSV" is
    // CourseCsv, while "run.csv" is Csv.
    if (EndsWithNoCase(name, ".course.csv"))
        return ExportFormat::CourseCsv;
    if (EndsWithNoCase(name, ".csv"))
        return ExportFormat::Csv;
    return ExportFormat::None;
}

std::string JsonString(std::string_view text)
{
    std::string out = "\"";
    ForEachCharacter(text, [&](std::string_view character) {
        // Only the first byte decides. Every multi-byte sequence starts at 0xC2 or above, so it is
        // copied whole, and a replaced byte arrives here as U+FFFD.
        const unsigned char c = static_cast<unsigned char>(character[0]);
        if (c == '"')
            out += "\\\"";
        else if (c == '\\')
            out += "\\\\";
        else if (c < 0x20 || c == 0x7F) {
            // DEL is allowed raw, but escaped it survives any terminal.
            char szEscape[8];
            std::snprintf(szEscape, sizeof szEscape, "\\u%04x", c);
            out += szEscape;
        } else
            out += character;
    });
    out += '"';
    return out;
}

std::string CsvField(std::string_view text)
{
    std::string field;
    bool bQuote = false;
    ForEachCharacter(text, [&](std::string_view character) {
        const char c = character[0];
        // Quoting is needed only for a comma, quote, CR or LF. An embedded quote is doubled, so
        // a"b becomes "a""b".
        if (c == ',' || c == '"' || c == '\r' || c == '\n')
            bQuote = true;
        if (c == '"')
            field += '"';
        field += character;
    });
    // The quotes are added only after the whole text is scanned, because a comma anywhere in the
    // text means the field must be quoted from its start.
    return bQuote ? "\"" + field + "\"" : field;
}

// The top-level keys come in this order: format_version, partial when set, settings, ranks when
// there are any, context, then results.
std::string ResultsJson(const CBenchDoc& doc)
{
    CJsonWriter json;
    json.BeginObject();
    json.Number("format_version", RESULTS_FORMAT_VERSION);
    // Only where a cancel left sizes unmeasured: a whole run's file is as before.
    if (doc.partial)
        json.Bool("partial", true);
    WriteSettings(json, doc);
    WriteHosts(json, doc.hosts);
    WriteContext(json, doc.context);
    json.BeginArray("results");
    // Rows with no rate at all are left out, so results lists only measured sizes, in table order.
    for (int nRow = 0; nRow < NUM_TRANSFER_SIZES; ++nRow)
        if (HasAnyRate(doc.rates[nRow]))
            WriteRow(json, nRow, doc.rates[nRow]);
    json.EndArray();
    json.EndObject();
    return json.Text();
}

std::string ResultsCsv(const CBenchDoc& doc)
{
    // The header is built in the same order as each line's fields below. That is eight rate
    // columns, thirteen phase columns per direction, two data-check columns, nine settings and two
    // spread columns per direction, forty-nine in all.
    std::string csv = "size_bytes,label,write_bytes_per_second,read_bytes_per_second,write_io_per_second,"
                      "read_io_per_second,write_device_share,read_device_share";
    for (const char* pszDirection : {"write_", "read_"})
        for (const char* pszColumn : CSV_PHASE_COLUMNS)
            csv += std::string(",") + pszDirection + pszColumn;
    csv += ",read_data_errors,read_first_error_offset";
    for (const char* pszColumn : CSV_SETTINGS_COLUMNS)
        csv += std::string(",") + pszColumn;
    for (const char* pszDirection : {"write_", "read_"})
        for (const char* pszColumn : CSV_SPREAD_COLUMNS)
            csv += std::string(",") + pszDirection + pszColumn;
    csv += "\r\n";
    for (int nRow = 0; nRow < NUM_TRANSFER_SIZES; ++nRow) {
        const RateEntry& row = doc.rates[nRow];
        if (!HasAnyRate(row))
            continue;
        std::vector<std::string> fields = {
            std::to_string(g_TransferSizes[nRow].bytes),
            g_TransferSizes[nRow].label,
            CsvNumber(HasRate(row, UNITS_DECIMAL, BAR_WRITE), row.writebps),
            CsvNumber(HasRate(row, UNITS_DECIMAL, BAR_READ), row.readbps),
            CsvNumber(HasRate(row, UNITS_IOPS, BAR_WRITE), row.writeiops),
            CsvNumber(HasRate(row, UNITS_IOPS, BAR_READ), row.readiops),
            CsvShare(row.writedevice),
            CsvShare(row.readdevice),
        };
        // Pairs each direction with its byte-rate flag. The pairs are used twice: once for the
        // phase columns and again, after the settings, for the spread columns.
        const auto phases = {std::pair{HasRate(row, UNITS_DECIMAL, BAR_WRITE), &row.writephase},
                             std::pair{HasRate(row, UNITS_DECIMAL, BAR_READ), &row.readphase}};
        for (const auto& [bMeasured, pDetail] : phases)
            for (std::string& field : CsvPhaseFields(bMeasured, *pDetail))
                fields.push_back(std::move(field));
        const DataCheck check = ReadCheckOf(row);
        // The error count is empty when the reads were not compared; the offset is empty then too,
        // and also when the comparison found no errors.
        fields.push_back(CsvNumber(check.IsChecked(), static_cast<uint64_t>(check.IsChecked() ? check.nErrors : 0)));
        fields.push_back(CsvNumber(check.HasErrors(), check.nFirstOffset));
        for (std::string& field : CsvSettingsFields(doc))
            fields.push_back(std::move(field));
        for (const auto& [bMeasured, pDetail] : phases)
            for (std::string& field : CsvSpreadFields(bMeasured, *pDetail))
                fields.push_back(std::move(field));
        // Every field, numbers included, passes through CsvField, which leaves plain text
        // unquoted.
        for (size_t i = 0; i < fields.size(); ++i) {
            if (i > 0)
                csv += ',';
            csv += CsvField(fields[i]);
        }
        csv += "\r\n";
    }
    return csv;
}

namespace {

// The lines of one phase's course.
void AddCourseLines(std::string& csv, int nRow, const char* pszDirection, const PhaseDetail& detail)
{
    // nSample only moves forward across intervals, so the samples are read as ordered by time.
    // Each interval gets the first sample at or after its start and before its end.
    size_t nSample = 0;
    for (size_t i = 0; i < detail.intervals.size(); ++i) {
        const PhaseInterval& interval = detail.intervals[i];
        // Intervals run on from zero, so with nIntervalMs 500 interval 2 starts at 1000 ms.
        // Samples at 120 and 740 give interval 0 the first, interval 1 the second and interval 2
        // none.
        const uint64_t nStartMs = static_cast<uint64_t>(i) * detail.nIntervalMs;
        // The reading taken in this interval, if one was.
        std::string strTemperature;
        while (nSample < detail.temperatures.size() && detail.temperatures[nSample].nAtMs < nStartMs)
            ++nSample;
        if (nSample < detail.temperatures.size() && detail.temperatures[nSample].nAtMs < nStartMs + detail.nIntervalMs)
            strTemperature = std::to_string(detail.temperatures[nSample].nMilliC);
        // The mean divides the latency sum by the timed count. When no request was timed, both the
        // mean and the maximum are left empty, which also avoids dividing by zero.
        const bool bTimed = interval.nTimed != 0;
        const std::string fields[] = {
            std::to_string(g_TransferSizes[nRow].bytes),
            g_TransferSizes[nRow].label,
            pszDirection,
            std::to_string(nStartMs),
            std::to_string(interval.nBytes),
            std::to_string(interval.nCount),
            std::to_string(interval.nTimed),
            CsvNumber(bTimed, bTimed ? interval.nLatencySumNs / interval.nTimed : 0),
            CsvNumber(bTimed, interval.nLatencyMaxNs),
            strTemperature,
        };
        for (size_t k = 0; k < std::size(fields); ++k) {
            if (k > 0)
                csv += ',';
            csv += CsvField(fields[k]);
        }
        csv += "\r\n";
    }
}

} // namespace

// Writes one line per interval of each phase that has a byte rate, write before read within a
// size. A phase with no intervals adds nothing.
std::string ResultsCourseCsv(const CBenchDoc& doc)
{
    std::string csv = "size_bytes,label,direction,start_ms,bytes,requests,requests_timed,latency_mean_ns,"
                      "latency_max_ns,temperature_mc\r\n";
    for (int nRow = 0; nRow < NUM_TRANSFER_SIZES; ++nRow) {
        const RateEntry& row = doc.rates[nRow];
        // Each phase follows its byte-rate flag, as in the other two exports.
        if (HasRate(row, UNITS_DECIMAL, BAR_WRITE))
            AddCourseLines(csv, nRow, "write", row.writephase);
        if (HasRate(row, UNITS_DECIMAL, BAR_READ))
            AddCourseLines(csv, nRow, "read", row.readphase);
    }
    return csv;
}

bool WriteResultsFile(const CBenchDoc& doc, const std::string& path, std::string& strError,
                      const FileIdentity* pExpected)
{
    // strError is cleared first, so it is empty after a true return.
    strError.clear();
    const std::string strPrefix = "Unable to export results to " + path + ": ";
    const ExportFormat format = ExportFormatOf(path);
    // The name is checked before any text is built, so a bad name costs no export work.
    if (format == ExportFormat::None) {
        strError = strPrefix + "the name must end in .json or .csv.";
        return false;
    }
    // A non-empty reason from ReasonItCannotBeWritten ends the call before the text is built.
    if (const std::string strReason = ReasonItCannotBeWritten(path); !strReason.empty()) {
        strError = strPrefix + strReason + ".";
        return false;
    }
    const std::string bytes = format == ExportFormat::Json        ? ResultsJson(doc)
                              : format == ExportFormat::CourseCsv ? ResultsCourseCsv(doc)
                                                                  : ResultsCsv(doc);
    ReplaceFailure failure;
    // pExpected is passed on to WriteFileReplacing. On failure, the filled ReplaceFailure and a
    // fallback text go to ReasonItWasNotWritten to build the message.
    if (WriteFileReplacing(path.c_str(), bytes, pExpected, nullptr, &failure))
        return true;
    strError = strPrefix +
               ReasonItWasNotWritten(path, failure,
                                     "a file or a link was put at the name after the program started, and is left "
                                     "as it is") +
               ".";
    return false;
}
