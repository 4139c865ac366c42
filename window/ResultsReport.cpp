#include "window/ResultsReport.h"

#include "document/BenchDoc.h"
#include "document/Evidence.h"
#include "window/ContextLines.h"
#include "window/RateFormat.h"

#include <cinttypes>
#include <cstdio>

namespace {

struct ReportLine
{
    const char* pszSize;
    std::string strWrite, strRead, strWriteIops, strReadIops, strWriteDevice, strReadDevice;
};

std::string Line(const ReportLine& line)
{
    char szLine[200];
    std::snprintf(szLine, sizeof szLine, "%13s %16s %16s %12s %12s  %14s %14s", line.pszSize, line.strWrite.c_str(),
                  line.strRead.c_str(), line.strWriteIops.c_str(), line.strReadIops.c_str(),
                  line.strWriteDevice.c_str(), line.strReadDevice.c_str());
    std::string text = szLine;
    text.erase(text.find_last_not_of(' ') + 1);
    return text + "\n";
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

// A marked share carries a "*", explained below the table; the numbers stay
// lined up with the unmarked ones.
std::string Share(const RateEntry& row, BarDirection direction, const EvidenceContext& context)
{
    if (!HasRate(row, UNITS_DECIMAL, direction))
        return "-  ";
    const std::string strShare = ShareText(direction == BAR_WRITE ? row.writedevice : row.readdevice);
    return strShare + (IsMarked(EvidenceOf(row, direction, context)) ? " *" : "  ");
}

}

std::string FormatResultsReport(const CBenchDoc& doc, RateUnit unit)
{
    // The IO/s columns follow; in that unit the first two show bytes per second.
    const RateUnit rateUnit = RateUnitAt(unit) == UNITS_IOPS ? UNITS_DECIMAL : RateUnitAt(unit);

    // What was tested comes first, where the file or the run recorded it.
    std::string text;
    for (const std::string& line : ContextLines(doc.context))
        text += line + "\n";
    text += "Results for " + doc.GetTitle() + " (" + doc.drive + "):\n";
    text += Line({"Transfer Size", "Write", "Read", "Write IO/s", "Read IO/s", "Write device  ", "Read device  "});
    const EvidenceContext context = EvidenceContextOf(doc);
    const RowRange rows = MeasuredRows(doc);
    for (int i = rows.first; i <= rows.last; ++i) {
        const RateEntry& row = doc.rates[i];
        text += Line({row.label, Rate(HasRate(row, rateUnit, BAR_WRITE), RateOf(row, rateUnit, BAR_WRITE), rateUnit),
                      Rate(HasRate(row, rateUnit, BAR_READ), RateOf(row, rateUnit, BAR_READ), rateUnit),
                      Count(row, BAR_WRITE), Count(row, BAR_READ), Share(row, BAR_WRITE, context),
                      Share(row, BAR_READ, context)});
    }
    if (rows.IsEmpty())
        text += "No transfer size was measured.\n";
    // The device columns: the share of each phase's bytes the storage below
    // the file system transferred; what a "*" means is said once.
    if (const std::string strSentence = EvidenceSentence(doc); !strSentence.empty())
        text += "* " + strSentence + "\n";
    return text;
}
