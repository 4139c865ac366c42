#include "report/ResultsReport.h"

#include "document/BenchDoc.h"
#include "document/DataCheck.h"
#include "document/Comparison.h"
#include "document/Evidence.h"
#include "document/PhaseEvidence.h"
#include "document/RunResults.h"
#include "document/ContextLines.h"
#include "platform/base/TerminalText.h"
#include "report/LatencyFormat.h"
#include "report/RateFormat.h"

#include <cinttypes>
#include <cstdio>

namespace {

struct ReportLine
{
    const char* pszSize;
    std::string strWrite, strRead, strWriteIops, strReadIops, strWriteDevice, strReadDevice;
};

// strMore: the reference's columns, after the report's own.
std::string Line(const ReportLine& line, const std::string& strMore = {})
{
    char szLine[200];
    std::snprintf(szLine, sizeof szLine, "%13s %16s %16s %12s %12s  %14s %14s", line.pszSize, line.strWrite.c_str(),
                  line.strRead.c_str(), line.strWriteIops.c_str(), line.strReadIops.c_str(),
                  line.strWriteDevice.c_str(), line.strReadDevice.c_str());
    std::string text = szLine;
    text += strMore;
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
    return strShare + (IsRateMarked(row, direction, context) ? " *" : "  ");
}

std::string ReferenceColumns(const std::string& strWrite, const std::string& strRead, const std::string& strWriteChange,
                             const std::string& strReadChange)
{
    char szMore[120];
    std::snprintf(szMore, sizeof szMore, "  %16s %16s %13s %13s", strWrite.c_str(), strRead.c_str(),
                  strWriteChange.c_str(), strReadChange.c_str());
    return szMore;
}

// The reference's rate of the same transfer size, and the change to the
// current one; "-" where either file did not measure it.
void CompareRate(const RateEntry& row, bool bMeasured, const CBenchDoc& reference, RateUnit unit,
                 BarDirection direction, std::string& strRate, std::string& strChange)
{
    strRate = strChange = "-";
    const RateEntry* pRef = MeasuredRowOf(reference, row.iosize, unit, direction);
    if (!pRef)
        return;
    strRate = FormatRateText(RateOf(*pRef, unit, direction), unit);
    if (bMeasured && HasRate(row, unit, direction))
        if (std::string strText = ChangeText(RateOf(row, unit, direction), RateOf(*pRef, unit, direction));
            !strText.empty())
            strChange = strText;
}

const LatencySummary& LatencyOf(const RateEntry& row, BarDirection direction)
{
    return (direction == BAR_WRITE ? row.writephase : row.readphase).latency;
}

bool HasLatency(const RateEntry& row)
{
    return row.writephase.latency.IsMeasured() || row.readphase.latency.IsMeasured();
}

// Whether any row of the table has a latency, so that tables of files from
// before latency was measured keep their columns as they were.
bool AnyLatency(const CBenchDoc& doc, const RowRange& rows, const ReportReference& reference)
{
    for (int i = rows.first; i <= rows.last; ++i)
        if (HasLatency(doc.rates[i]) || (reference.pDoc && HasLatency(reference.pDoc->rates[i])))
            return true;
    return false;
}

std::string P99(const RateEntry* pRow, BarDirection direction)
{
    if (!pRow || !HasRate(*pRow, UNITS_DECIMAL, direction) || !LatencyOf(*pRow, direction).IsMeasured())
        return "-";
    return LatencyText(LatencyOf(*pRow, direction).nP99Ns);
}

// The p99 columns, after every other: the row's, then the reference's.
std::string LatencyColumns(const RateEntry* pRow, const RateEntry* pWriteRef, const RateEntry* pReadRef,
                           bool bReference)
{
    char szColumns[120];
    std::snprintf(szColumns, sizeof szColumns, "  %10s %10s", P99(pRow, BAR_WRITE).c_str(),
                  P99(pRow, BAR_READ).c_str());
    std::string text = szColumns;
    if (bReference) {
        std::snprintf(szColumns, sizeof szColumns, "  %14s %14s", P99(pWriteRef, BAR_WRITE).c_str(),
                      P99(pReadRef, BAR_READ).c_str());
        text += szColumns;
    }
    return text;
}

// The IO/s columns follow; in that unit the first two show bytes per second.
RateUnit ReportRateUnit(RateUnit unit)
{
    return RateUnitAt(unit) == UNITS_IOPS ? UNITS_DECIMAL : RateUnitAt(unit);
}

std::string RowLine(RateEntry row, bool bMeasured, RateUnit rateUnit, const EvidenceContext& context,
                    const ReportReference& reference, bool bLatency)
{
    // A size outside the document's range shows "-" throughout: only the
    // reference measured it.
    if (!bMeasured) {
        row.flags = 0;
        row.writedevice = row.readdevice = SHARE_NOT_MEASURED;
    }
    std::string strMore;
    if (reference.pDoc) {
        std::string strWrite, strRead, strWriteChange, strReadChange;
        CompareRate(row, bMeasured, *reference.pDoc, rateUnit, BAR_WRITE, strWrite, strWriteChange);
        CompareRate(row, bMeasured, *reference.pDoc, rateUnit, BAR_READ, strRead, strReadChange);
        strMore = ReferenceColumns(strWrite, strRead, strWriteChange, strReadChange);
    }
    if (bLatency) {
        const RateEntry* pWriteRef =
            reference.pDoc ? MeasuredRowOf(*reference.pDoc, row.iosize, UNITS_DECIMAL, BAR_WRITE) : nullptr;
        const RateEntry* pReadRef =
            reference.pDoc ? MeasuredRowOf(*reference.pDoc, row.iosize, UNITS_DECIMAL, BAR_READ) : nullptr;
        strMore += LatencyColumns(bMeasured ? &row : nullptr, pWriteRef, pReadRef, reference.pDoc != nullptr);
    }
    return Line({row.label, Rate(HasRate(row, rateUnit, BAR_WRITE), RateOf(row, rateUnit, BAR_WRITE), rateUnit),
                 Rate(HasRate(row, rateUnit, BAR_READ), RateOf(row, rateUnit, BAR_READ), rateUnit),
                 Count(row, BAR_WRITE), Count(row, BAR_READ), Share(row, BAR_WRITE, context),
                 Share(row, BAR_READ, context)},
                strMore);
}

}

std::string FormatResultsRow(const CBenchDoc& doc, RateUnit unit, const RateEntry& row,
                             const ReportReference& reference)
{
    return RowLine(row, true, ReportRateUnit(unit), EvidenceContextOf(doc), reference, HasLatency(row));
}

std::string FormatResultsReport(const CBenchDoc& doc, RateUnit unit, const ReportReference& reference)
{
    const RateUnit rateUnit = ReportRateUnit(unit);

    // What was tested comes first, where the file or the run recorded it.
    std::string text;
    for (const std::string& line : ContextLines(doc.context))
        text += line + "\n";
    // The file's name and target may hold anything; the report is printed.
    text += "Results for " + TerminalField(doc.GetTitle()) + " (" + TerminalField(doc.TargetPath()) + ")";
    // A random order is said where the numbers are: random rates are not
    // comparable with sequential ones.
    if (doc.access == AccessOrder::Random)
        text += ", random access, seed " + std::to_string(doc.accessseed);
    // So are the rates of several workers, which add up.
    if (doc.workers != DEFAULT_WORKERS)
        text += ", " + std::to_string(doc.workers) + " workers";
    text += ":\n";
    const RowRange rows = reference.pDoc ? ComparedRows(doc, *reference.pDoc) : MeasuredRows(doc);
    const bool bLatency = AnyLatency(doc, rows, reference);
    std::string strHeadings =
        reference.pDoc ? ReferenceColumns("Reference write", "Reference read", "Write change", "Read change")
                       : std::string();
    if (bLatency) {
        char szHeadings[120];
        std::snprintf(szHeadings, sizeof szHeadings, "  %10s %10s", "Write p99", "Read p99");
        strHeadings += szHeadings;
        if (reference.pDoc) {
            std::snprintf(szHeadings, sizeof szHeadings, "  %14s %14s", "Ref. write p99", "Ref. read p99");
            strHeadings += szHeadings;
        }
    }
    text += Line({"Transfer Size", "Write", "Read", "Write IO/s", "Read IO/s", "Write device  ", "Read device  "},
                 strHeadings);
    const EvidenceContext context = EvidenceContextOf(doc);
    for (int i = rows.first; i <= rows.last; ++i)
        text += RowLine(doc.rates[i], MeasuredRows(doc).Contains(i), rateUnit, context, reference, bLatency);
    if (rows.IsEmpty())
        text += "No transfer size was measured.\n";
    // The device columns: the share of each phase's bytes the storage below
    // the file system transferred; what a "*" means is said once.
    // Data errors a size at a time, each with its count and first place.
    const std::string strNotes = DataErrorNotes(doc);
    for (size_t pos = 0; pos < strNotes.size();) {
        const size_t end = strNotes.find('\n', pos);
        text += "* " + strNotes.substr(pos, end - pos) + "\n";
        pos = end + 1;
    }
    if (const std::string strSentence = SpeedEvidenceSentence(doc); !strSentence.empty())
        text += "* " + strSentence + "\n";
    // A cancelled run's table says so, pasted or printed.
    if (const std::string strPartial = PartialResultsSentence(doc); !strPartial.empty())
        text += strPartial + "\n";
    if (reference.pDoc)
        text += ReferenceSummary(*reference.pDoc, reference.strName);
    return text;
}
