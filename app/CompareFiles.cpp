/*
 * Compares a saved result file with a reference outside the window: both are read into documents,
 * and the window's results report, with the reference attached, goes to pOut.
 */
#include "app/CompareFiles.h"

#include "document/BenchDoc.h"
#include "document/Comparison.h"
#include "platform/TerminalText.h"
#include "window/ResultsReport.h"

#include <string>

int PrintFileComparison(const char* pszFile, const char* pszReference, std::FILE* pOut, std::FILE* pErr)
{
    CBenchDoc doc;
    std::string strReason;
    if (!ReadResultFile(pszFile, doc, strReason)) {
        std::fprintf(pErr, "Unable to open result file %s: %s.\n", TerminalField(pszFile).c_str(),
                     TerminalLines(strReason).c_str());
        // Either unreadable file gives exit code 1 after one message on pErr; 0 comes only once
        // the report is written and flushed.
        return 1;
    }
    CBenchDoc reference;
    std::string strMessage;
    if (!LoadReference(pszReference, reference, strMessage)) {
        std::fprintf(pErr, "%s\n", TerminalLines(strMessage).c_str());
        return 1;
    }
    // In the window's first unit, as an unattended run prints its results.
    std::fputs(FormatResultsReport(doc, UNITS_DECIMAL, ReportReference{&reference, pszReference}).c_str(), pOut);
    std::fflush(pOut);
    return 0;
}
