#include "window/ResultsReport.h"

#include "document/BenchDoc.h"
#include "window/RateFormat.h"

#include <cinttypes>
#include <cstdio>

namespace {

std::string Line(const char* pszSize, const std::string& strWrite, const std::string& strRead,
                 const std::string& strWriteIops, const std::string& strReadIops)
{
    char szLine[160];
    std::snprintf(szLine, sizeof szLine, "%13s %16s %16s %12s %12s\n", pszSize, strWrite.c_str(), strRead.c_str(),
                  strWriteIops.c_str(), strReadIops.c_str());
    return szLine;
}

std::string Count(bool bValid, uint64_t nValue)
{
    if (!bValid)
        return "-";
    char sz[24];
    std::snprintf(sz, sizeof sz, "%" PRIu64, nValue);
    return sz;
}

std::string Rate(bool bValid, uint64_t nValue, RateUnit unit)
{
    return bValid ? FormatRateText(nValue, unit) : std::string("-");
}

std::string Count(const RateEntry& row, BarDirection direction)
{
    return Count(HasRate(row, UNITS_IOPS, direction), RateOf(row, UNITS_IOPS, direction));
}

}

std::string FormatResultsReport(const CBenchDoc& doc, RateUnit unit)
{
    // The IO/s columns follow; in that unit the first two show bytes per second.
    const RateUnit rateUnit = RateUnitAt(unit) == UNITS_IOPS ? UNITS_DECIMAL : RateUnitAt(unit);

    std::string text = "Results for " + doc.GetTitle() + " (" + doc.drive + "):\n";
    text += Line("Transfer Size", "Write", "Read", "Write IO/s", "Read IO/s");
    const RowRange rows = MeasuredRows(doc);
    for (int i = rows.first; i <= rows.last; ++i) {
        const RateEntry& row = doc.rates[i];
        text += Line(row.label, Rate(HasRate(row, rateUnit, BAR_WRITE), RateOf(row, rateUnit, BAR_WRITE), rateUnit),
                     Rate(HasRate(row, rateUnit, BAR_READ), RateOf(row, rateUnit, BAR_READ), rateUnit),
                     Count(row, BAR_WRITE), Count(row, BAR_READ));
    }
    if (rows.IsEmpty())
        text += "No transfer size was measured.\n";
    return text;
}
