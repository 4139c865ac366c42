/*
 * Turns "-c last" into a reference document read from the history library. NamesLastRun decides
 * whether the name means the history. TakeLastRunReference reads the test file to learn its target
 * and asks LoadLastRun for that target's newest run. It then sets the global reference name to
 * that run's name, or clears it. Every failure becomes a single sentence on standard error, and
 * the run goes on uncompared.
 */
#include "console/LastRunReference.h"

#include "console/CommandLine.h"
#include "console/HistoryText.h"
#include "document/BenchDoc.h"
#include "document/Comparison.h"
#include "history/HistoryLibrary.h"
#include "history/HistoryPath.h"
#include "platform/base/TerminalText.h"
#include "report/HistoryText.h"
#include "util/CommandLineOptions.h"

#include <cstdio>
#include <cstring>
#include <sys/stat.h>

namespace {
constexpr char LAST_RUN[] = "last";

// After the sentence's reason, which may hold a colon of its own.
const char NOT_COMPARED[] = "; the results are not compared.";
}

bool NamesLastRun(const char* pszReference)
{
    struct stat st = {};
    // lstat also sees a dangling link named last, which still keeps the file meaning.
    return pszReference && std::strcmp(pszReference, LAST_RUN) == 0 && ::lstat(LAST_RUN, &st) != 0;
}

bool LoadLastRun(const std::string& strPath, const std::string& strTarget, CBenchDoc& reference,
                 std::string& strName, std::string& strWhy)
{
    const std::string strNone =
        "No earlier run of " + strTarget + " in the history (" + strPath + "): the results are not compared.";
    if (strPath.empty()) {
        strWhy = std::string("No history is kept: neither ") + HISTORY_ENVIRONMENT +
                 " nor a home folder names one; the results are not compared.";
        return false;
    }
    struct stat st = {};
    // A library file that does not exist counts as no earlier run, not as an error.
    if (::stat(strPath.c_str(), &st) != 0) {
        strWhy = strNone;
        return false;
    }
    CHistoryLibrary library;
    HistoryRun run;
    if (!library.Open(strPath, false)) {
        strWhy = "Unable to read the history (" + strPath + "): " + library.LastError() + NOT_COMPARED;
        return false;
    }
    const int64_t nId = library.LastRunOf(strTarget);
    // Zero means either no run or a failure; an empty LastError tells the two apart.
    if (nId == 0) {
        strWhy = library.LastError().empty() ? strNone
                                             : "Unable to read the history (" + strPath + "): " + library.LastError() +
                                                   NOT_COMPARED;
        return false;
    }
    std::string strReason;
    if (!library.Find(nId, run) || !LoadHistoryRun(library, nId, reference, strReason)) {
        strWhy = "Unable to open run " + std::to_string(nId) + " of the history (" + strPath + "): " +
                 (strReason.empty() ? library.LastError() : strReason) + NOT_COMPARED;
        return false;
    }
    strName = TerminalField(HistoryRunName(nId, run.started));
    return true;
}

bool TakeLastRunReference(const char* pszTestFile, CBenchDoc& reference)
{
    // The run's target, as the run will take it from its file: a file that
    // does not open is said by the run's own open, which follows.
    CBenchDoc doc;
    std::string strReason;
    const std::string strFile = FullPathOf(pszTestFile);
    std::string strName;
    std::string strWhy;
    // When the test file does not read, LoadLastRun is not called and strWhy stays empty, so
    // nothing is printed here.
    const bool bFound = ReadResultFile(strFile.c_str(), doc, strReason) &&
                        LoadLastRun(HistoryPath(), doc.TargetPath(), reference, strName, strWhy);
    // Kept for the program's life, as the option texts in argv are.
    static std::string s_strName;
    // The static string keeps the c_str pointer stored in the global valid after this function
    // returns.
    s_strName = strName;
    g_pCommandLineOptions->pszReferenceFile = bFound ? s_strName.c_str() : nullptr;
    if (!strWhy.empty()) {
        std::fprintf(stderr, "%s\n", TerminalLines(strWhy).c_str());
        std::fflush(stderr);
    }
    return bFound;
}
