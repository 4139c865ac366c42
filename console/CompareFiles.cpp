/*
 * Prints result files on the console without a display. Each file is read into its own CBenchDoc
 * through ReadOrSayWhy, which either fills the document or prints why it could not.
 * PrintComparisonWith prints one file's results table beside a reference that has already been
 * read. PrintFileComparison first checks the file, then reads the reference with LoadReference,
 * then hands both on.
 */
#include "console/CompareFiles.h"

#include "document/BenchDoc.h"
#include "document/Comparison.h"
#include "platform/base/TerminalText.h"
#include "report/ResultsReport.h"

#include <string>

namespace {
// True with doc filled; otherwise prints one line naming the file and the reader's reason, and
// flushes it at once.
bool ReadOrSayWhy(const char* pszFile, CBenchDoc& doc, std::FILE* pErr)
{
    std::string strReason;
    if (ReadResultFile(pszFile, doc, strReason))
        return true;
    std::fprintf(pErr, "Unable to open result file %s: %s.\n", TerminalField(pszFile).c_str(),
                 TerminalLines(strReason).c_str());
    std::fflush(pErr);
    return false;
}
}

void PrintOpenFailure(const char* pszFile, std::FILE* pErr)
{
    CBenchDoc doc;
    ReadOrSayWhy(pszFile, doc, pErr);
}

int PrintComparisonWith(const char* pszFile, const CBenchDoc& reference, const char* pszName, std::FILE* pOut,
                        std::FILE* pErr)
{
    CBenchDoc doc;
    if (!ReadOrSayWhy(pszFile, doc, pErr))
        return 1;
    // In the window's first unit, as an unattended run prints its results.
    std::fputs(FormatResultsReport(doc, UNITS_DECIMAL, ReportReference{&reference, pszName}).c_str(), pOut);
    std::fflush(pOut);
    return 0;
}

int PrintFileComparison(const char* pszFile, const char* pszReference, std::FILE* pOut, std::FILE* pErr)
{
    CBenchDoc doc;
    if (!ReadOrSayWhy(pszFile, doc, pErr))
        return 1;
    CBenchDoc reference;
    std::string strMessage;
    if (!LoadReference(pszReference, reference, strMessage)) {
        std::fprintf(pErr, "%s\n", TerminalLines(strMessage).c_str());
        return 1;
    }
    // Reads pszFile again, this time into PrintComparisonWith's own document.
    return PrintComparisonWith(pszFile, reference, pszReference, pOut, pErr);
}
