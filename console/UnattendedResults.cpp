/*
 * Reports how an unattended run ends. Failures go to the run log, and also to standard error
 * unless that is the same file as standard output. The -o export and the -f/-o conversion both go
 * through WriteResultsFile. Each caller turns success or failure into a process status of 0 or 1.
 */
#include "console/UnattendedResults.h"

#include "console/CommandLine.h"
#include "document/BenchDoc.h"
#include "document/ResultsExport.h"
#include "platform/base/TerminalText.h"
#include "report/RunLog.h"
#include "util/CommandLineOptions.h"

#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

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
    // Flushed first so the log line comes before anything written to standard error.
    std::fflush(stdout);
    struct stat out = {};
    struct stat err = {};
    // Standard output and standard error are one file when device and inode match; the log line
    // has then already reached it.
    const bool bSameFile = fstat(STDOUT_FILENO, &out) == 0 && fstat(STDERR_FILENO, &err) == 0 &&
                           out.st_dev == err.st_dev && out.st_ino == err.st_ino;
    if (bSameFile)
        return;
    std::fprintf(stderr, "%s\n", TerminalLines(strText).c_str());
    std::fflush(stderr);
}

int FinishUnattendedSave(const CBenchDoc& doc, bool bSaved)
{
    int nStatus = 0;
    // Nobody sees the box of an unattended run: its log tells of the failure.
    if (!bSaved) {
        std::string text = "Failed to save results.";
        // The document's reason follows on its own line.
        if (!doc.LastSaveFailure().empty())
            text += "\r\n" + doc.LastSaveFailure();
        WriteLog(doc, text.c_str());
        nStatus = 1;
    }
    // The export is tried whether or not the save worked; without options there is nothing to
    // export.
    if (const char* pszExport = g_pCommandLineOptions ? g_pCommandLineOptions->pszExportFile : nullptr)
        if (!ExportAfterUnattendedRun(doc, pszExport, &ExportFileIdentity()))
            nStatus = 1;
    return nStatus;
}

int ReportNothingSaved(const CBenchDoc& doc)
{
    if (const char* pszExport = g_pCommandLineOptions ? g_pCommandLineOptions->pszExportFile : nullptr)
        ReportUnattendedFailure(doc, std::string("Results not exported to ") + pszExport + ": the test did not run.");
    return 1;
}

bool ConvertResultsFile(CBenchDoc& doc, const char* pszTestFile, const char* pszExportFile,
                        const FileIdentity* pExpected)
{
    // When opening fails, no export is attempted and standard error names the file.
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
