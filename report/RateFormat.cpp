/*
 * Formats a 64-bit rate into a fixed buffer as decimal bytes, binary bytes or requests. Each
 * family picks the largest unit the value reaches, scales the value into it, and passes the
 * quotient to FormatNumber, which writes two fixed decimals, drops a trailing ".00" and appends
 * the suffix. FormatRateText wraps the buffer form in a string, and WorkerSpreadText uses that for
 * a phase's slowest and fastest workers.
 */
#include "report/RateFormat.h"

#include <charconv>
#include <cstring>

namespace {

// "%.2f" with '.' whatever the process locale (Qt sets the user's locale at
// start-up, which would turn the point into a comma), a trailing ".00"
// dropped, then the suffix.
void FormatNumber(char* pszBuffer, double dNumber, const char* pszSuffix)
{
    // One byte is kept back for the terminator, which to_chars does not write.
    char* const pEnd = pszBuffer + RATE_TEXT_SIZE - 1;
    auto [p, ec] = std::to_chars(pszBuffer, pEnd, dNumber, std::chars_format::fixed, 2);
    // A number that does not fit leaves an empty string.
    if (ec != std::errc()) {
        pszBuffer[0] = '\0';
        return;
    }
    // So 2.00 prints as "2", while 2.50 keeps its decimals.
    if (p - pszBuffer >= 3 && std::memcmp(p - 3, ".00", 3) == 0)
        p -= 3;
    const size_t nSuffix = std::strlen(pszSuffix);
    // If the suffix would not fit, the number is ended without it.
    if (p + nSuffix > pEnd)
        return (void)(*p = '\0');
    // Copying nSuffix + 1 bytes brings the suffix's terminator along.
    std::memcpy(p, pszSuffix, nSuffix + 1);
}

}

void FormatDecimalRate(char* pszBuffer, uint64_t nValue)
{
    const double d = static_cast<double>(nValue);
    // For example, 1500000 is at least 1e6, giving 1.5 and then "1.50 MB/s".
    if (nValue >= 1000000000000ull)
        FormatNumber(pszBuffer, d / 1e12, " TB/s");
    else if (nValue >= 1000000000ull)
        FormatNumber(pszBuffer, d / 1e9, " GB/s");
    else if (nValue >= 1000000ull)
        FormatNumber(pszBuffer, d / 1e6, " MB/s");
    else if (nValue >= 1000ull)
        FormatNumber(pszBuffer, d / 1e3, " KB/s");
    else
        FormatNumber(pszBuffer, d, " B");
}

void FormatBinaryRate(char* pszBuffer, uint64_t nValue)
{
    const double d = static_cast<double>(nValue);
    // Multiplying by an exact power of two scales without rounding error; 1536 becomes "1.50
    // KiB/s".
    if (nValue >= (1ull << 40))
        FormatNumber(pszBuffer, d * 0x1p-40, " TiB/s");
    else if (nValue >= (1ull << 30))
        FormatNumber(pszBuffer, d * 0x1p-30, " GiB/s");
    else if (nValue >= (1ull << 20))
        FormatNumber(pszBuffer, d * 0x1p-20, " MiB/s");
    else if (nValue >= (1ull << 10))
        FormatNumber(pszBuffer, d * 0x1p-10, " KiB/s");
    else
        FormatNumber(pszBuffer, d, " B");
}

void FormatIoRate(char* pszBuffer, uint64_t nValue)
{
    static const char* const kSuffixes[] = {" IO/s", "K IO/s", "M IO/s", "B IO/s", "T IO/s"};
    double d = static_cast<double>(nValue);
    int i = 0;
    // At most four divisions, since "T IO/s" is the last suffix; 2500 gives "2.50K IO/s".
    while (i < 4 && d / 1000 >= 1) {
        d /= 1000;
        ++i;
    }
    FormatNumber(pszBuffer, d, kSuffixes[i]);
}

void FormatRate(char* pszBuffer, uint64_t nValue, RateUnit unit)
{
    switch (unit) {
    case UNITS_DECIMAL:
        FormatDecimalRate(pszBuffer, nValue);
        break;
    case UNITS_BINARY:
        FormatBinaryRate(pszBuffer, nValue);
        break;
    case UNITS_IOPS:
        FormatIoRate(pszBuffer, nValue);
        break;
    default:
        break;
    }
}

std::string FormatRateText(uint64_t nValue, RateUnit unit)
{
    // Starts empty, so a unit FormatRate does not handle yields "".
    char szText[RATE_TEXT_SIZE] = "";
    FormatRate(szText, nValue, unit);
    return szText;
}

uint64_t WorkerRateIn(uint64_t nBytesPerSecond, uint32_t nTransferSize, RateUnit unit)
{
    if (unit != UNITS_IOPS)
        return nBytesPerSecond;
    // A zero transfer size gives 0 rather than a division by zero.
    return nTransferSize == 0 ? 0 : nBytesPerSecond / nTransferSize;
}

std::string WorkerSpreadText(const PhaseDetail& detail, uint32_t nTransferSize, RateUnit unit)
{
    if (detail.workerRates.size() < 2)
        return "";
    const RateSpread spread = WorkerRateSpread(detail);
    return std::to_string(detail.workerRates.size()) + " workers: slowest " +
           FormatRateText(WorkerRateIn(spread.nMin, nTransferSize, unit), unit) + ", fastest " +
           FormatRateText(WorkerRateIn(spread.nMax, nTransferSize, unit), unit);
}
