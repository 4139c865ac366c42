/*
 * Prints a byte count: under 1024 as whole bytes, otherwise divided by 1024 until under 1024 or at
 * the last unit, with one decimal.
 */
#include "platform/base/ByteSizeText.h"

#include <cinttypes>
#include <cstdio>

std::string ByteSizeText(uint64_t nBytes)
{
    static const char* const UNITS[] = {"KiB", "MiB", "GiB", "TiB", "PiB", "EiB"};
    char sz[40];
    if (nBytes < 1024) {
        std::snprintf(sz, sizeof sz, "%" PRIu64 " bytes", nBytes);
        return sz;
    }
    double dValue = static_cast<double>(nBytes) / 1024;
    size_t nUnit = 0;
    // The bound keeps nUnit inside UNITS; e.g. 1572864 bytes is 1536 KiB, then 1.5, printed "1.5
    // MiB".
    while (dValue >= 1024 && nUnit + 1 < sizeof(UNITS) / sizeof(UNITS[0])) {
        dValue /= 1024;
        ++nUnit;
    }
    std::snprintf(sz, sizeof sz, "%.1f %s", dValue, UNITS[nUnit]);
    return sz;
}
