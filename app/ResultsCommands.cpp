#include "app/ResultsCommands.h"

#include "document/BenchDoc.h"
#include "document/ResultsExport.h"
#include "report/RunLog.h"
#include "platform/base/MessageBox.h"
#include "platform/base/TerminalText.h"
#include "platform/qt/FileDialogs.h"

#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace {
const char EXPORT_TITLE[] = "Export Results";
const char EXPORT_FILTER[] = "JSON (*.json);;CSV (*.csv)";
const char EXPORT_EXT[] = "json";
}

std::string DefaultResultsName(const std::string& strTitle)
{
    static const std::string bmk = ".bmk";
    std::string name = strTitle;
    if (name.size() >= bmk.size() && name.compare(name.size() - bmk.size(), bmk.size(), bmk) == 0)
        name.erase(name.size() - bmk.size());
    return name + ".json";
}

void ExportResultsFromWindow(const CBenchDoc& doc, const std::string& strTitle)
{
    // The dialog asks before it overwrites a file; a name without an
    // extension gets ".json". Empty: Cancel.
    const std::string path =
        FileDialogs().GetSaveFileName(EXPORT_TITLE, EXPORT_FILTER, EXPORT_EXT, DefaultResultsName(strTitle));
    if (path.empty())
        return;
    if (ExportFormatOf(path) == ExportFormat::None) {
        const std::string text = "Results can be exported only as JSON or CSV: the file name must end in .json or "
                                 ".csv.\n\n" +
                                 path;
        AfxMessageBox(text.c_str(), MB_ICONEXCLAMATION);
        return;
    }
    std::string strError;
    if (!WriteResultsFile(doc, path, strError))
        AfxMessageBox(strError.c_str(), MB_ICONERROR);
}

bool ExportAfterUnattendedRun(const CBenchDoc& doc, const char* pszPath, const FileIdentity* pExpected)
{
    std::string strError;
    if (WriteResultsFile(doc, pszPath, strError, pExpected))
        return true;
    ReportUnattendedFailure(doc, strError);
    return false;
}

void ReportUnattendedFailure(const CBenchDoc& doc, const std::string& strText)
{
    WriteLog(doc, strText.c_str());
    std::fflush(stdout);
    struct stat out = {};
    struct stat err = {};
    const bool bSameFile = fstat(STDOUT_FILENO, &out) == 0 && fstat(STDERR_FILENO, &err) == 0 &&
                           out.st_dev == err.st_dev && out.st_ino == err.st_ino;
    if (bSameFile)
        return;
    std::fprintf(stderr, "%s\n", TerminalLines(strText).c_str());
    std::fflush(stderr);
}

bool ConvertResultsFile(CBenchDoc& doc, const char* pszTestFile, const char* pszExportFile,
                        const FileIdentity* pExpected)
{
    if (!doc.OnOpenDocument(pszTestFile)) {
        std::fprintf(stderr, "Unable to open %s: no results were exported.\n", TerminalField(pszTestFile).c_str());
        std::fflush(stderr);
        return false;
    }
    std::string strError;
    if (!WriteResultsFile(doc, pszExportFile, strError, pExpected)) {
        std::fprintf(stderr, "%s\n", TerminalLines(strError).c_str());
        std::fflush(stderr);
        return false;
    }
    return true;
}
