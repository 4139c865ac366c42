/*
 * Copies a document's results into a BenchResults and back, and counts the rates stored over the
 * range MeasuredRows gives. ResultsOf and RestoreResults mirror each other field by field, so a
 * document restored after a run that measured nothing gets back its rates, maxima, context,
 * partial mark and modified flag. FileHoldsMoreResults uses the same count on the saved file, read
 * into a second document.
 */
#include "document/RunResults.h"

#include "document/Comparison.h"
#include "document/Rates.h"

#include <algorithm>

BenchResults ResultsOf(const CBenchDoc& doc)
{
    BenchResults results;
    std::copy(std::begin(doc.rates), std::end(doc.rates), std::begin(results.rates));
    results.maxbps = doc.maxbps;
    results.maxiops = doc.maxiops;
    results.runiosize1 = doc.runiosize1;
    results.runiosize2 = doc.runiosize2;
    results.context = doc.context;
    results.bTargetCompresses = doc.m_bTargetCompresses;
    results.partial = doc.partial;
    // Kept so that RestoreResults can put back the modified flag the document had before the run.
    results.bModified = doc.IsModified();
    return results;
}

void RestoreResults(CBenchDoc& doc, const BenchResults& results)
{
    std::copy(std::begin(results.rates), std::end(results.rates), std::begin(doc.rates));
    doc.maxbps = results.maxbps;
    doc.maxiops = results.maxiops;
    doc.runiosize1 = results.runiosize1;
    doc.runiosize2 = results.runiosize2;
    doc.context = results.context;
    doc.m_bTargetCompresses = results.bTargetCompresses;
    doc.partial = results.partial;
    doc.SetModifiedFlag(results.bModified);
}

int CountMeasuredRates(const CBenchDoc& doc)
{
    const RowRange rows = MeasuredRows(doc);
    int nRates = 0;
    for (int r = rows.first; r <= rows.last; ++r) {
        // A direction counts once if either of its flags is set. Example: a row with RATE_WRITEBPS
        // and RATE_READIOPS adds 2, a row with only RATE_WRITEIOPS adds 1.
        nRates += (doc.rates[r].flags & (RATE_WRITEBPS | RATE_WRITEIOPS)) != 0 ? 1 : 0;
        nRates += (doc.rates[r].flags & (RATE_READBPS | RATE_READIOPS)) != 0 ? 1 : 0;
    }
    return nRates;
}

bool MeasuredWholeRange(const CBenchDoc& doc)
{
    const RowRange rows = MeasuredRows(doc);
    // The first test refuses an empty range, where both sides would be 0. Example: rows 2 to 5
    // need 8 rates.
    return rows.last >= rows.first && CountMeasuredRates(doc) == 2 * (rows.last - rows.first + 1);
}

std::string PartialResultsSentence(const CBenchDoc& doc)
{
    if (!doc.partial)
        return {};
    return "Partial results: the run was cancelled before it measured every size.";
}

bool CBenchDoc::FileHoldsMoreResults() const
{
    // Only a cancelled run's results can be fewer than a whole run's file.
    if (!partial || GetPathName().empty())
        return false;
    // A file that cannot be read counts as holding no more results.
    CBenchDoc onDisk;
    std::string strReason;
    if (!ReadResultFile(GetPathName().c_str(), onDisk, strReason))
        return false;
    return CountMeasuredRates(onDisk) > CountMeasuredRates(*this);
}
