/*
 * Reports and stores what the verification of read phases found. ReadCheckOf gives a row's check
 * only where its read rate was measured, and HasDataErrors, DataErrorSentence and DataErrorNotes
 * walk the document's measured rows through it. AddDataCheck and ReadDataCheck write and read the
 * check as a child element holding "count" and, when the count is above zero, "firstoffset".
 */
#include "document/DataCheck.h"

#include "document/BenchDoc.h"
#include "document/Rates.h"
#include "document/XmlCount.h"
#include "xml/Xml.h"

namespace {

std::string Number(uint64_t n)
{
    return std::to_string(n);
}

std::string WordsText(uint64_t nErrors)
{
    return Number(nErrors) + (nErrors == 1 ? " word" : " words");
}

std::string FirstAt(uint64_t nOffset)
{
    return "the first at byte " + Number(nOffset) + " of the test file";
}

}

DataCheck ReadCheckOf(const RateEntry& row)
{
    // A row without a measured read rate gives a default check, which counts as not checked, so a
    // check left on such a row is never counted.
    return (row.flags & RATE_READBPS) ? row.readcheck : DataCheck{};
}

bool HasDataErrors(const CBenchDoc& doc)
{
    const RowRange rows = MeasuredRows(doc);
    for (int i = rows.first; i <= rows.last; ++i)
        if (ReadCheckOf(doc.rates[i]).HasErrors())
            return true;
    return false;
}

std::string DataCheckToolTip(const DataCheck& check)
{
    // Both a check that was not made and one that found no errors give the empty text.
    if (!check.HasErrors())
        return "";
    const auto nErrors = static_cast<uint64_t>(check.nErrors);
    return "Data errors: " + WordsText(nErrors) + " read back differed from what was written, " +
           FirstAt(check.nFirstOffset) + ".";
}

std::string DataErrorSentence(const CBenchDoc& doc)
{
    // The error counts are summed over every row with errors; the first such row in range order
    // supplies the offset and the label named at the end of the sentence.
    uint64_t nTotal = 0;
    int nRows = 0;
    const RateEntry* pFirst = nullptr;
    const RowRange rows = MeasuredRows(doc);
    for (int i = rows.first; i <= rows.last; ++i) {
        const DataCheck check = ReadCheckOf(doc.rates[i]);
        if (!check.HasErrors())
            continue;
        nTotal += static_cast<uint64_t>(check.nErrors);
        ++nRows;
        if (!pFirst)
            pFirst = &doc.rates[i];
    }
    if (!pFirst)
        return "";
    // A row without a label is named by its size in bytes, for example "4096 B".
    const std::string strLabel = pFirst->label ? pFirst->label : Number(pFirst->iosize) + " B";
    // With one row the place is left out. Rows with 3 and 5 errors give "8 words read back
    // differed in 2 sizes".
    const std::string strWhere = nRows == 1 ? "" : " in " + std::to_string(nRows) + " sizes";
    return "Data errors were found: " + WordsText(nTotal) + " read back differed" + strWhere + ", " +
           FirstAt(pFirst->readcheck.nFirstOffset) + " (" + strLabel + " reads).";
}

std::string DataErrorNotes(const CBenchDoc& doc)
{
    std::string strNotes;
    const RowRange rows = MeasuredRows(doc);
    for (int i = rows.first; i <= rows.last; ++i) {
        const RateEntry& row = doc.rates[i];
        const DataCheck check = ReadCheckOf(row);
        if (!check.HasErrors())
            continue;
        const std::string strLabel = row.label ? row.label : Number(row.iosize) + " B";
        strNotes += "Data errors in the " + strLabel + " reads: " + Number(static_cast<uint64_t>(check.nErrors)) +
                    ", " + FirstAt(check.nFirstOffset) + ".\n";
    }
    return strNotes;
}

bool AddDataCheck(XmlNode* pRate, const char* pszName, const DataCheck& check)
{
    // A check that was not made writes nothing. A check with a count of 0 is written with its
    // count and without "firstoffset".
    if (!check.IsChecked())
        return true;
    XmlNode* pCheck = XmlAddElement(pRate, pszName);
    if (!pCheck || !XmlAddUInt64(pCheck, "count", static_cast<uint64_t>(check.nErrors)))
        return false;
    return !check.HasErrors() || XmlAddUInt64(pCheck, "firstoffset", check.nFirstOffset);
}

DataCheck ReadDataCheck(XmlNode* pRate, const char* pszName)
{
    XmlNode* pCheck = XmlFindChild(pRate, pszName);
    uint64_t nErrors = 0;
    // A missing element, or a count that is missing or above MAX_DATA_ERROR_COUNT, gives a default
    // check, which counts as not checked.
    if (!pCheck || !ReadCount(XmlFindChild(pCheck, "count"), MAX_DATA_ERROR_COUNT, nErrors))
        return {};
    DataCheck check;
    check.nErrors = static_cast<int64_t>(nErrors);
    // A count of errors without the place of the first is no check this
    // program wrote: dropped whole rather than shown with a made-up place.
    if (nErrors > 0 && !ReadCount(XmlFindChild(pCheck, "firstoffset"), MAX_DATA_ERROR_OFFSET, check.nFirstOffset))
        return {};
    return check;
}
