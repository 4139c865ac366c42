/*
 * Writes a phase's detail into its rate's XML element and reads it back, checking each part. Lists
 * (course, temperatures, worker rates, ranks) are stored as one text of blank-separated decimal
 * numbers built by the *Text helpers and split again through ParseField; single values go through
 * XmlAddUInt64, XmlAddInt and ReadCount. Reading handles each part on its own: a part that is
 * missing, out of range or malformed stays at its not-measured default while the others are still
 * taken, and a list is replaced only once all of it has parsed.
 */
#include "document/PhaseDetailXml.h"

#include "document/WorkerCount.h"
#include "document/XmlCount.h"
#include "xml/Xml.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

// The most intervals a course read from a file may have: a phase of an
// hour keeps 3000.
constexpr size_t MAX_COURSE_INTERVALS = 3600;
constexpr int32_t MAX_CPU_PERCENT = 100 * 1024;   // a worker of many threads

// Adds all eight fields under one latency element; the && chain stops at the first child that
// cannot be added and returns false without removing the children already added.
bool AddLatency(XmlNode* pPhase, const LatencySummary& latency)
{
    XmlNode* pLatency = XmlAddElement(pPhase, "latency");
    return pLatency && XmlAddUInt64(pLatency, "count", latency.nCount) &&
           XmlAddUInt64(pLatency, "mean", latency.nMeanNs) && XmlAddUInt64(pLatency, "p50", latency.nP50Ns) &&
           XmlAddUInt64(pLatency, "p90", latency.nP90Ns) && XmlAddUInt64(pLatency, "p99", latency.nP99Ns) &&
           XmlAddUInt64(pLatency, "p999", latency.nP999Ns) && XmlAddUInt64(pLatency, "p9999", latency.nP9999Ns) &&
           XmlAddUInt64(pLatency, "max", latency.nMaxNs);
}

// Five numbers an interval: bytes, requests, requests timed, their latency
// sum and maximum (ns).
std::string CourseText(const std::vector<PhaseInterval>& intervals)
{
    std::string strText;
    // About 32 characters per interval is a first guess for five numbers and their blanks; the
    // string grows past it as needed.
    strText.reserve(intervals.size() * 32);
    for (const PhaseInterval& interval : intervals) {
        // Intervals are separated by a blank, as the numbers within them are, so the text is one
        // flat run that ReadCourse takes five at a time: two intervals give "4096 1 1 900 900 8192
        // 2 2 2000 1100".
        if (!strText.empty())
            strText += ' ';
        strText += std::to_string(interval.nBytes) + ' ' + std::to_string(interval.nCount) + ' ' +
                   std::to_string(interval.nTimed) + ' ' + std::to_string(interval.nLatencySumNs) + ' ' +
                   std::to_string(interval.nLatencyMaxNs);
    }
    return strText;
}

// Past the blanks and line ends a text may hold (the writer may wrap it).
void SkipBlanks(const char*& psz)
{
    // Tabs and line ends are skipped as well as spaces, so a wrapped value still parses; any other
    // character stops the skip and is left for the caller to judge.
    while (*psz == ' ' || *psz == '\t' || *psz == '\r' || *psz == '\n')
        ++psz;
}

// Every field present, and the percentiles in order up to the maximum;
// anything else is no summary of a phase.
bool ReadLatency(XmlNode* pLatency, LatencySummary& latency)
{
    // Fields are read into a local copy, so latency changes only when the whole summary passes.
    LatencySummary l;
    const struct
    {
        const char* pszName;
        uint64_t* pValue;
    } fields[] = {{"count", &l.nCount}, {"mean", &l.nMeanNs},   {"p50", &l.nP50Ns},     {"p90", &l.nP90Ns},
                  {"p99", &l.nP99Ns},   {"p999", &l.nP999Ns}, {"p9999", &l.nP9999Ns}, {"max", &l.nMaxNs}};
    for (const auto& field : fields)
        if (!ReadCount(XmlFindChild(pLatency, field.pszName), INT64_MAX, *field.pValue))
            return false;
    // A count of 0 means not measured, so it is refused. The percentiles must not fall as the rank
    // rises, and mean and p9999 must not exceed max: p50 100 with p90 80 is refused.
    if (l.nCount == 0 || l.nMeanNs > l.nMaxNs || l.nP50Ns > l.nP90Ns || l.nP90Ns > l.nP99Ns ||
        l.nP99Ns > l.nP999Ns || l.nP999Ns > l.nP9999Ns || l.nP9999Ns > l.nMaxNs)
        return false;
    latency = l;
    return true;
}

// Reads one unsigned decimal after optional blanks and moves psz past it; nValue is left unchanged
// on failure.
bool ParseField(const char*& psz, uint64_t& nValue)
{
    SkipBlanks(psz);
    // strtoull would accept a sign and turn a minus into a huge value, so the first character must
    // be a digit.
    if (*psz < '0' || *psz > '9')
        return false;
    char* pEnd = nullptr;
    // strtoull reports overflow with ERANGE but never clears errno, so errno is reset first.
    errno = 0;
    const unsigned long long n = std::strtoull(psz, &pEnd, 10);
    // Values above INT64_MAX are refused so that each one fits a signed 64-bit field such as the
    // longest gap.
    if (errno != 0 || pEnd == psz || n > INT64_MAX)
        return false;
    psz = pEnd;
    nValue = n;
    return true;
}

// Pairs of the time since the phase's start (ms) and the reading (m°C).
std::string TemperaturesText(const std::vector<TemperatureSample>& samples)
{
    std::string strText;
    for (const TemperatureSample& sample : samples) {
        if (!strText.empty())
            strText += ' ';
        strText += std::to_string(sample.nAtMs) + ' ' + std::to_string(sample.nMilliC);
    }
    return strText;
}

// A reading of a drive: -60 to 200 degrees, in millidegrees, maybe signed.
bool ParseMilliC(const char*& psz, int32_t& nMilliC)
{
    SkipBlanks(psz);
    // The minus is handled here because ParseField accepts only digits, and the bound depends on
    // the sign: "-60000" is the lowest reading and "200000" the highest.
    const bool bNegative = *psz == '-';
    const char* pDigits = bNegative ? psz + 1 : psz;
    uint64_t n = 0;
    if (!ParseField(pDigits, n) || n > (bNegative ? 60'000u : 200'000u))
        return false;
    psz = pDigits;
    // n is at most 200000 here, so neither the cast nor the negation can overflow int32_t.
    nMilliC = bNegative ? -static_cast<int32_t>(n) : static_cast<int32_t>(n);
    return true;
}

bool ReadTemperature(XmlNode* pNode, int32_t& nMilliC)
{
    const char* psz = XmlGetValue(pNode);
    if (!psz || !ParseMilliC(psz, nMilliC))
        return false;
    // Nothing but blanks may follow the reading: "45000 1" is refused.
    SkipBlanks(psz);
    return *psz == '\0';
}

bool ReadTemperatures(const char* psz, std::vector<TemperatureSample>& samples)
{
    // Samples collect in a local vector and replace samples only after the whole text has parsed,
    // so one bad pair drops them all.
    std::vector<TemperatureSample> read;
    for (;;) {
        SkipBlanks(psz);
        if (*psz == '\0')
            break;
        uint64_t nAt = 0;
        TemperatureSample sample;
        // The cap on course length also limits the samples, and a time above UINT32_MAX ms is
        // refused before the cast below.
        if (read.size() >= MAX_COURSE_INTERVALS || !ParseField(psz, nAt) || nAt > UINT32_MAX ||
            !ParseMilliC(psz, sample.nMilliC))
            return false;
        sample.nAtMs = static_cast<uint32_t>(nAt);
        read.push_back(sample);
    }
    samples = std::move(read);
    return true;
}

bool ReadCourse(const char* psz, std::vector<PhaseInterval>& intervals)
{
    std::vector<PhaseInterval> read;
    for (;;) {
        SkipBlanks(psz);
        if (*psz == '\0')
            break;
        PhaseInterval interval;
        uint64_t nCount = 0;
        uint64_t nTimed = 0;
        // nTimed is compared with nCount before either is narrowed, and since nTimed cannot exceed
        // nCount, the 32-bit check on nCount covers both. A text whose number count is not a
        // multiple of five fails on the missing field, and the course is dropped whole.
        if (read.size() >= MAX_COURSE_INTERVALS || !ParseField(psz, interval.nBytes) || !ParseField(psz, nCount) ||
            !ParseField(psz, nTimed) || nTimed > nCount || nCount > UINT32_MAX ||
            !ParseField(psz, interval.nLatencySumNs) || !ParseField(psz, interval.nLatencyMaxNs))
            return false;
        interval.nCount = static_cast<uint32_t>(nCount);
        interval.nTimed = static_cast<uint32_t>(nTimed);
        read.push_back(interval);
    }
    intervals = std::move(read);
    return true;
}

// Numbers separated by blanks.
std::string NumbersText(const std::vector<uint64_t>& numbers)
{
    std::string strText;
    for (const uint64_t n : numbers)
        strText += (strText.empty() ? "" : " ") + std::to_string(n);
    return strText;
}

// Up to nMax numbers; false for anything else.
bool ReadNumbers(const char* psz, size_t nMax, std::vector<uint64_t>& numbers)
{
    // The list is cleared first, so on failure it holds the numbers before the bad field; the
    // callers here read into a local vector and keep their own list.
    numbers.clear();
    for (;;) {
        SkipBlanks(psz);
        if (*psz == '\0')
            return true;
        uint64_t n = 0;
        if (numbers.size() >= nMax || !ParseField(psz, n))
            return false;
        numbers.push_back(n);
    }
}

// Each worker's rate (bytes per second), in the workers' order: two to
// MAX_WORKERS of them; anything else is no list of this program's.
bool ReadWorkerRates(const char* psz, std::vector<uint64_t>& rates)
{
    std::vector<uint64_t> read;
    // A single rate is refused, because a run with one worker keeps no list.
    if (!ReadNumbers(psz, MAX_WORKERS, read) || read.size() < 2)
        return false;
    rates = std::move(read);
    return true;
}

// Per rank its bytes and milliseconds, in rank order, for two ranks or more.
std::string RanksText(const std::vector<RankPhase>& ranks)
{
    std::vector<uint64_t> numbers;
    for (const RankPhase& rank : ranks)
        numbers.insert(numbers.end(), {rank.nBytes, rank.nElapsedMs});
    return NumbersText(numbers);
}

bool ReadRanks(const char* psz, std::vector<RankPhase>& ranks)
{
    std::vector<uint64_t> read;
    // The numbers come in pairs, bytes then milliseconds, so there must be an even count of at
    // least four, that is two ranks: "100 5 200" is refused.
    if (!ReadNumbers(psz, 2 * size_t{MAX_RANKS}, read) || read.size() < 4 || read.size() % 2 != 0)
        return false;
    ranks.clear();
    for (size_t i = 0; i < read.size(); i += 2)
        ranks.push_back({read[i], read[i + 1]});
    return true;
}

bool AddCourse(XmlNode* pPhase, const PhaseDetail& detail)
{
    // A course is written only with an interval length and at least one interval, and
    // ReadPhaseDetail takes intervals only with a non-zero length.
    if (detail.nIntervalMs == 0 || detail.intervals.empty())
        return true;
    std::string strCourse = CourseText(detail.intervals);
    return XmlAddUInt64(pPhase, "intervalms", detail.nIntervalMs) &&
           XmlAddValue(pPhase, "course", strCourse.data(), 1) != nullptr;
}

} // namespace

bool AddPhaseDetail(XmlNode* pRate, const char* pszName, const PhaseDetail& detail)
{
    const bool bLatency = detail.latency.IsMeasured();
    const bool bDevice = detail.nDeviceInFlightHundredths >= 0;
    // When no part was measured, no element is added and the call still succeeds; a longest gap
    // alone does not cause one to be added.
    if (!bLatency && !bDevice && detail.nCpuPercent < 0 && !detail.HasTemperature() && detail.workerRates.empty() &&
        detail.ranks.empty())
        return true;
    XmlNode* pPhase = XmlAddElement(pRate, pszName);
    if (!pPhase || (bLatency && !AddLatency(pPhase, detail.latency)))
        return false;
    if (detail.nCpuPercent >= 0 && !XmlAddUInt64(pPhase, "cpu", static_cast<uint64_t>(detail.nCpuPercent)))
        return false;
    if (detail.nLongestGapNs >= 0 && !XmlAddUInt64(pPhase, "longestgap", static_cast<uint64_t>(detail.nLongestGapNs)))
        return false;
    // Queue and request size are written as a pair, and ReadPhaseDetail takes them only as a pair.
    if (bDevice && !(XmlAddUInt64(pPhase, "devicequeue", static_cast<uint64_t>(detail.nDeviceInFlightHundredths)) &&
                     XmlAddUInt64(pPhase, "devicerequest", detail.nDeviceRequestBytes)))
        return false;
    if (detail.HasTemperature() &&
        !(XmlAddInt(pPhase, "tempstart", detail.nTempStartMilliC) && XmlAddInt(pPhase, "tempend", detail.nTempEndMilliC)))
        return false;
    // Samples are written only with both end readings, which the reader requires before it reads
    // them.
    if (detail.HasTemperature() && !detail.temperatures.empty()) {
        std::string strTemps = TemperaturesText(detail.temperatures);
        if (!XmlAddValue(pPhase, "temps", strTemps.data(), 1))
            return false;
    }
    if (!AddCourse(pPhase, detail))
        return false;
    if (!detail.workerRates.empty()) {
        std::string strRates = NumbersText(detail.workerRates);
        if (!XmlAddValue(pPhase, "workerrates", strRates.data(), 1))
            return false;
    }
    if (detail.ranks.empty())
        return true;
    std::string strRanks = RanksText(detail.ranks);
    return XmlAddValue(pPhase, "ranks", strRanks.data(), 1) != nullptr;
}

PhaseDetail ReadPhaseDetail(XmlNode* pRate, const char* pszName)
{
    PhaseDetail detail;
    XmlNode* pPhase = XmlFindChild(pRate, pszName);
    // A default PhaseDetail means not measured in every field, so an absent or non-element child
    // returns that unchanged.
    if (!pPhase || XmlGetType(pPhase) != XML_ELEMENT)
        return detail;
    if (XmlNode* pLatency = XmlFindChild(pPhase, "latency"))
        ReadLatency(pLatency, detail.latency);
    uint64_t n = 0;
    // The cap lets a worker of many threads exceed 100 % and keeps the cast to int32_t in range.
    if (ReadCount(XmlFindChild(pPhase, "cpu"), MAX_CPU_PERCENT, n))
        detail.nCpuPercent = static_cast<int32_t>(n);
    if (ReadCount(XmlFindChild(pPhase, "longestgap"), INT64_MAX, n))
        detail.nLongestGapNs = static_cast<int64_t>(n);
    uint64_t nRequestBytes = 0;
    // Both device values must read, or neither is taken and the in-flight count stays -1.
    if (ReadCount(XmlFindChild(pPhase, "devicequeue"), INT32_MAX, n) &&
        ReadCount(XmlFindChild(pPhase, "devicerequest"), UINT32_MAX, nRequestBytes)) {
        detail.nDeviceInFlightHundredths = static_cast<int32_t>(n);
        detail.nDeviceRequestBytes = nRequestBytes;
    }
    const char* pszCourse = XmlGetValue(XmlFindChild(pPhase, "course"));
    // The course needs a measured latency and an interval length from 1 to 3,600,000 ms. Because n
    // > 0 is tested before ReadCourse, intervals are filled only when nIntervalMs is also set.
    if (detail.latency.IsMeasured() && pszCourse && ReadCount(XmlFindChild(pPhase, "intervalms"), 3'600'000, n) &&
        n > 0 && ReadCourse(pszCourse, detail.intervals))
        detail.nIntervalMs = static_cast<uint32_t>(n);
    // This keeps intervals empty whenever no interval length was accepted.
    if (detail.nIntervalMs == 0)
        detail.intervals.clear();
    int32_t nStart = 0, nEnd = 0;
    // Start and end are taken only as a pair, which is what HasTemperature requires, and the
    // samples are read only with them.
    if (ReadTemperature(XmlFindChild(pPhase, "tempstart"), nStart) && ReadTemperature(XmlFindChild(pPhase, "tempend"), nEnd)) {
        detail.nTempStartMilliC = nStart;
        detail.nTempEndMilliC = nEnd;
        if (const char* pszTemps = XmlGetValue(XmlFindChild(pPhase, "temps")))
            ReadTemperatures(pszTemps, detail.temperatures);
    }
    // A list that fails leaves workerRates or ranks empty, the same as with one worker or one
    // process.
    if (const char* pszRates = XmlGetValue(XmlFindChild(pPhase, "workerrates")))
        ReadWorkerRates(pszRates, detail.workerRates);
    if (const char* pszRanks = XmlGetValue(XmlFindChild(pPhase, "ranks")))
        ReadRanks(pszRanks, detail.ranks);
    return detail;
}
