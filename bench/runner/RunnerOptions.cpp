/*
 * Turns the runner's command line into RunnerOptions. ParseRunnerOptions walks argv, SetFlag takes
 * options without a value, TakesValue decides whether the next argument is consumed, and SetValue
 * checks that value and stores it. Byte counts go through ParseByteCount, and a transfer size must
 * equal a row of g_TransferSizes exactly, so sizes are kept as row indexes. Every failure leaves a
 * message in strError, except --help, which returns false with strError empty.
 */
#include "RunnerOptions.h"

#include "document/BenchTables.h"
#include "document/PhaseLength.h"
#include "util/AsciiCase.h"

#include <cctype>
#include <cstring>
#include <string_view>
#include <utility>

namespace {

// A transfer size by its byte count or its label: the row of the size table.
int32_t TransferSizeRow(const std::string& strText)
{
    // Any form ParseByteCount accepts names the same row: "4096", "4k" and "4 KiB" are all 4096
    // bytes. A count between table entries, such as 3000, matches no row and gives -1.
    uint64_t nBytes = 0;
    if (!ParseByteCount(strText, nBytes))
        return -1;
    for (int32_t i = 0; i < NUM_TRANSFER_SIZES; ++i)
        if (g_TransferSizes[i].bytes == nBytes)
            return i;
    return -1;
}

// One size, or FIRST-LAST split at the first dash. Without a dash both ends are that size, so
// "64KiB" tests only the 64 KiB row. options changes only when both ends name rows.
bool ParseSizeRange(const std::string& strText, RunnerOptions& options, std::string& strError)
{
    const size_t nDash = strText.find('-');
    const std::string strFirst = strText.substr(0, nDash);
    const std::string strLast = nDash == std::string::npos ? strFirst : strText.substr(nDash + 1);
    const int32_t nFirst = TransferSizeRow(strFirst);
    const int32_t nLast = TransferSizeRow(strLast);
    if (nFirst < 0 || nLast < 0) {
        strError = "--sizes: \"" + strText + "\" is not a range of transfer sizes (512B .. 64MiB, such as 4KiB-1MiB)";
        return false;
    }
    options.nFirstSize = nFirst;
    options.nLastSize = nLast;
    return true;
}

// Base ten, and the whole text must be the number. pEnd at the start rejects an empty text, a
// character after the digits ("12x") rejects the rest, and both bounds are inclusive.
bool ParseInt(const char* pszText, long nMin, long nMax, long& nValue)
{
    char* pEnd = nullptr;
    nValue = std::strtol(pszText, &pEnd, 10);
    return pEnd != pszText && *pEnd == '\0' && nValue >= nMin && nValue <= nMax;
}

}

bool ParseByteCount(const std::string& strText, uint64_t& nBytes)
{
    // Overflow is checked before each step: nValue * 10 + nDigit fits only while nValue is at most
    // (UINT64_MAX - nDigit) / 10.
    size_t n = 0;
    uint64_t nValue = 0;
    while (n < strText.size() && std::isdigit(static_cast<unsigned char>(strText[n]))) {
        const uint64_t nDigit = static_cast<uint64_t>(strText[n] - '0');
        if (nValue > (UINT64_MAX - nDigit) / 10)
            return false;
        nValue = nValue * 10 + nDigit;
        ++n;
    }
    if (n == 0)
        return false;
    // Blanks between number and suffix are skipped, so "64 MiB" parses like "64MiB"; other
    // whitespace is not skipped.
    while (n < strText.size() && strText[n] == ' ')
        ++n;
    const std::string_view strSuffix = std::string_view(strText).substr(n);
    struct Suffix
    {
        const char* text;
        unsigned shift;
    } const suffixes[] = {
        {"", 0},    {"b", 0},    {"k", 10}, {"kb", 10}, {"kib", 10}, {"m", 20},
        {"mb", 20}, {"mib", 20}, {"g", 30}, {"gb", 30}, {"gib", 30},
    };
    // The suffix must match an entry whole, compared with EqualsNoCase, and the empty entry takes
    // a bare number as bytes. Every suffix is a power of two, so "KB" and "KiB" both mean 1024:
    // "4KiB" gives 4 << 10 = 4096.
    for (const Suffix& s : suffixes) {
        if (EqualsNoCase(strSuffix, s.text)) {
            // A left shift would drop high bits silently, so any value above UINT64_MAX >> shift
            // is refused.
            if (s.shift && nValue > (UINT64_MAX >> s.shift))
                return false;
            nBytes = nValue << s.shift;
            return true;
        }
    }
    return false;
}

const char* RunnerUsage()
{
    // Printed for --help, and after the error message for a bad option. The ranges it states are
    // the ones SetValue enforces.
    return "usage: tarnwick-runner [options]\n"
           "  --target DIR          directory that gets the test file (default .)\n"
           "  --sizes FIRST[-LAST]  transfer sizes by bytes or label, e.g. 4KiB-1MiB (default)\n"
           "  --file SIZE           test file size, e.g. 256MiB (default 64MiB)\n"
           "  --qd N                queue depth 1..256; N-1 requests in flight (default 4)\n"
           "  --direct              direct I/O (O_DIRECT)\n"
           "  --write-through       bypass the write cache (O_DSYNC)\n"
           "  --verify              compare what is read (runs at queue depth 1)\n"
           "  --pattern N           test pattern 0..12 (default 0)\n"
           "  --phase SECONDS       length of each write and read phase, 4..3600 (default 4)\n"
           "  --backend B           auto, io_uring or threads (default auto)\n"
           "  --access A            sequential or random: every block of the transfer size\n"
           "                        once a pass, in a shuffled order (default sequential)\n"
           "  --seed N              the seed of a random order, 0..4294967295 (default 1)\n"
           "  --workers N           workers measuring at once, 1..64, each with its own test\n"
           "                        file and queue; the rate is all of theirs (default 1)\n"
           "  --keep                keep the test file after the run\n"
           "  --untimed             time no request (no latency): what timing costs\n"
           "  --machine             print \"rate BYTES WBPS WIOPS RBPS RIOPS\" lines\n"
           "                        and before them \"phase BYTES write|read CPU_US REQUESTS\n"
           "                        DEVICE_SHARE\" (CPU microseconds of the phase, the share\n"
           "                        in percent of its bytes that reached the device, -1 if\n"
           "                        not measured), then the device's requests in flight and\n"
           "                        request bytes, latency mean, p50, p99, p99.9 and max in\n"
           "                        ns, the worker's CPU percent and the longest time\n"
           "                        without a completion in ns; at the end \"peak_rss_kib KIB\"\n";
}

namespace {

// An option without a value; false when strArg is none of them.
bool SetFlag(const std::string& strArg, RunnerOptions& options)
{
    // These are tested before TakesValue, so they never consume the next argument. --untimed is
    // the one flag that clears a setting.
    if (strArg == "--direct")
        options.bDirect = true;
    else if (strArg == "--write-through")
        options.bWriteThrough = true;
    else if (strArg == "--verify")
        options.bVerify = true;
    else if (strArg == "--keep")
        options.bKeep = true;
    else if (strArg == "--machine")
        options.bMachine = true;
    else if (strArg == "--untimed")
        options.bTimed = false;
    else
        return false;
    return true;
}

bool ParseBackend(const std::string& strBackend, RunnerOptions& options, std::string& strError)
{
    if (strBackend == "auto")
        options.backend = IoBackend::Automatic;
    else if (strBackend == "io_uring")
        options.backend = IoBackend::IoUring;
    else if (strBackend == "threads")
        options.backend = IoBackend::Threads;
    else {
        strError = "--backend: \"" + strBackend + "\" is not auto, io_uring or threads";
        return false;
    }
    return true;
}

// An option with its value; false with a message in strError when the
// option is unknown or its value wrong.
bool SetValue(const std::string& strArg, const char* pszValue, RunnerOptions& options, std::string& strError)
{
    long nValue = 0;
    if (strArg == "--target") {
        options.strTarget = pszValue;
    } else if (strArg == "--sizes") {
        return ParseSizeRange(pszValue, options, strError);
    } else if (strArg == "--file") {
        // ParseByteCount writes nFileSize only on success. A count of zero parses, but it is
        // refused here.
        if (!ParseByteCount(pszValue, options.nFileSize) || options.nFileSize == 0) {
            strError = std::string("--file: \"") + pszValue + "\" is not a file size";
            return false;
        }
    } else if (strArg == "--qd") {
        if (!ParseInt(pszValue, 1, MAX_QUEUE_DEPTH, nValue)) {
            strError = std::string("--qd: \"") + pszValue + "\" is not a queue depth from 1 to 256";
            return false;
        }
        options.nQueueDepth = static_cast<uint16_t>(nValue);
    } else if (strArg == "--pattern") {
        if (!ParseInt(pszValue, 0, NUM_PATTERNS - 1, nValue)) {
            strError = std::string("--pattern: \"") + pszValue + "\" is not a pattern from 0 to 12";
            return false;
        }
        options.nPattern = static_cast<int32_t>(nValue);
    } else if (strArg == "--phase") {
        // The lower bound is DEFAULT_PHASE_SECONDS, so the default phase is also the shortest one
        // allowed.
        if (!ParseInt(pszValue, DEFAULT_PHASE_SECONDS, MAX_PHASE_SECONDS, nValue)) {
            strError = std::string("--phase: \"") + pszValue + "\" is not a phase length from 4 to 3600 seconds";
            return false;
        }
        options.nPhaseSeconds = static_cast<uint32_t>(nValue);
    } else if (strArg == "--backend") {
        return ParseBackend(pszValue, options, strError);
    } else if (strArg == "--access") {
        if (!ParseAccessOrder(pszValue, options.access)) {
            strError = std::string("--access: \"") + pszValue + "\" is not sequential or random";
            return false;
        }
    } else if (strArg == "--seed") {
        // The seed is read into a long of its own and narrowed to uint32_t only after the full
        // 0..UINT32_MAX range check.
        long nSeed = 0;
        if (!ParseInt(pszValue, 0, UINT32_MAX, nSeed)) {
            strError = std::string("--seed: \"") + pszValue + "\" is not a seed from 0 to 4294967295";
            return false;
        }
        options.nSeed = static_cast<uint32_t>(nSeed);
    } else if (strArg == "--workers") {
        if (!ParseInt(pszValue, 1, MAX_WORKERS, nValue)) {
            strError = std::string("--workers: \"") + pszValue + "\" is not a number of workers from 1 to 64";
            return false;
        }
        options.nWorkers = static_cast<uint32_t>(nValue);
    } else {
        strError = "unknown option " + strArg;
        return false;
    }
    return true;
}

bool TakesValue(const std::string& strArg)
{
    // This list must name the same options as SetValue's branches. An option listed here but not
    // there is refused there as unknown; one missing here is refused before SetValue sees it.
    for (const char* pszName :
         {"--target", "--sizes", "--file", "--qd", "--pattern", "--phase", "--backend", "--access", "--seed", "--workers"})
        if (strArg == pszName)
            return true;
    return false;
}

}

bool ParseRunnerOptions(int argc, char** argv, RunnerOptions& options, std::string& strError)
{
    // Arguments apply left to right, so a repeated option keeps its last value.
    for (int i = 1; i < argc; ++i) {
        const std::string strArg = argv[i];
        // --help stops the walk at once, even after options already stored, and arguments after it
        // are never checked.
        if (strArg == "--help" || strArg == "-h") {
            strError.clear();
            return false;
        }
        if (SetFlag(strArg, options))
            continue;
        if (!TakesValue(strArg)) {
            strError = "unknown option " + strArg;
            return false;
        }
        // The value is the next argument, whatever it looks like: "--target --direct" sets the
        // target directory to "--direct" and skips the flag.
        if (i + 1 >= argc) {
            strError = strArg + " needs a value";
            return false;
        }
        if (!SetValue(strArg, argv[++i], options, strError))
            return false;
    }
    return true;
}
