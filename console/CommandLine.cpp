#include "console/CommandLine.h"

#include "console/HistoryOptions.h"
#include "document/ResultsExport.h"
#include "document/WriteReasons.h"
#include "platform/files/ReplaceFile.h"
#include "util/AsciiCase.h"
#include "util/CommandLineOptions.h"
#include "util/MessageOutput.h"
#include "util/Messages.h"
#include "util/OptionParser.h"
#include "util/OptionTable.h"

#include <filesystem>
#include <sys/stat.h>
#include <system_error>
#include <utility>

namespace {
FileIdentity g_exportIdentity;

// Whether two names lead to one file, whatever their spelling or links: a
// hard link or "./" is the same file.
bool SameExistingFile(const char* pszFirst, const char* pszSecond)
{
    const FileIdentity first = TakeFileIdentity(pszFirst);
    const FileIdentity second = TakeFileIdentity(pszSecond);
    return first.bExists && second.bExists && first.dev == second.dev && first.ino == second.ino;
}

// One entry of the table; false after the check that failed has spoken.
// A failing check ends the program, which frees the table and the record:
// after a false check neither pEntry nor g_pCommandLineOptions may be read.
bool TakeOption(const OptionEntry* pEntry)
{
    if (!CheckUniqueOption(pEntry))
        return false;
    switch (pEntry->cLetter) {
    case 'f':
        if (!CheckHasArgument(pEntry))
            return false;
        g_pCommandLineOptions->pszTestFile = pEntry->pszArgument;
        return true;
    case 'g':
        if (!CheckHasArgument(pEntry))
            return false;
        g_pCommandLineOptions->pszLogFile = pEntry->pszArgument;
        return true;
    case 'k':
        if (!CheckNoArgument(pEntry))
            return false;
        g_pCommandLineOptions->bKeepTestFile = 1;
        return true;
    case 'x':
        if (!CheckNoArgument(pEntry))
            return false;
        g_pCommandLineOptions->bUnattended = 1;
        return true;
    case 'o':
        if (!CheckHasArgument(pEntry))
            return false;
        g_pCommandLineOptions->pszExportFile = pEntry->pszArgument;
        return true;
    case 'c':
        if (!CheckHasArgument(pEntry))
            return false;
        g_pCommandLineOptions->pszReferenceFile = pEntry->pszArgument;
        return true;
    case 'l':
        if (!CheckNoArgument(pEntry))
            return false;
        g_pCommandLineOptions->bListHistory = 1;
        return true;
    case 'r':
        if (!CheckHasArgument(pEntry))
            return false;
        g_pCommandLineOptions->pszHistoryRun = pEntry->pszArgument;
        return true;
    case 't':
        if (!CheckHasArgument(pEntry))
            return false;
        g_pCommandLineOptions->pszTrend = pEntry->pszArgument;
        return true;
    default:
        ReportInvalidOption(pEntry);
        return false;
    }
}

// -o's checks: it needs -f or -r, a name of a format it writes, and never
// the -f file itself. Refused before anything runs: a test must not run
// for an hour and then find that its results cannot be written.
bool CheckExportOption()
{
    const char* pszExport = g_pCommandLineOptions->pszExportFile;
    if (!pszExport)
        return true;
    const char* pszTestFile = g_pCommandLineOptions->pszTestFile;
    const bool bHistoryRun = g_pCommandLineOptions->pszHistoryRun != nullptr;
    if (!pszTestFile && !bHistoryRun) {
        OptionError(-1, "Error: -o argument requires -f argument.");
        return false;
    }
    // A run of the history may also be written as the result file it was.
    if (bHistoryRun && ExportFormatOf(pszExport) == ExportFormat::None && !EndsWithNoCase(pszExport, ".bmk")) {
        OptionError(1, "Error: -o file name must end in .json, .csv or .bmk with -r (%s).", pszExport);
        return false;
    }
    if (!bHistoryRun && ExportFormatOf(pszExport) == ExportFormat::None) {
        OptionError(1, "Error: -o file name must end in .json or .csv (%s).", pszExport);
        return false;
    }
    // The export would replace the result file with text that cannot be
    // opened as one again.
    if (pszTestFile && SameExistingFile(pszExport, pszTestFile)) {
        OptionError(1, "Error: -o file must not be the -f file (%s).", pszExport);
        return false;
    }
    g_exportIdentity = TakeFileIdentity(pszExport);
    // Without -x, -o only converts the -f file: nothing is run, logged or
    // compared, so these would be ignored without a word.
    if (!g_pCommandLineOptions->bUnattended) {
        const CommandLineOptions& options = *g_pCommandLineOptions;
        for (const auto& [cLetter, bGiven] :
             {std::pair{'c', options.pszReferenceFile != nullptr}, std::pair{'g', options.pszLogFile != nullptr},
              std::pair{'k', options.bKeepTestFile != 0}})
            if (bGiven) {
                OptionError(1, "Error: -%c does nothing in a conversion (-f FILE -o OUT without -x).", cLetter);
                return false;
            }
    }
    return true;
}
}

bool ReadCommandLine(int argc, const char* const* argv, bool bImplyUnattended)
{
    g_exportIdentity = FileIdentity();
    // A failed allocation has been reported and the quit requested already.
    if (!CreateOptionTables())
        return false;
    if (!ParseOptions(argc, argv))
        return false;
    // GetOptionEntry reads the table afresh for every slot, so the walk ends
    // cleanly should a check have freed it.
    for (int i = 0; const OptionEntry* pEntry = GetOptionEntry(i); ++i)
        if (!TakeOption(pEntry))
            return false;
    if (IsQuitRequested() || !g_pCommandLineOptions)
        return false;
    // Before -x is implied: a history command runs nothing.
    if (!CheckHistoryOptions())
        return false;
    // Implied, not given: -? alone still shows the options.
    const bool bHelp = g_pOptionTable && g_pOptionTable->bHelpRequested;
    if (bImplyUnattended && !g_pCommandLineOptions->pszExportFile && !bHelp && !HistoryCommandLetter())
        g_pCommandLineOptions->bUnattended = 1;
    if (g_pCommandLineOptions->bUnattended && !g_pCommandLineOptions->pszTestFile) {
        OptionError(-1, "Error: -x argument requires -f argument.");
        return false;
    }
    if (!CheckExportOption())
        return false;
    if (!FinishOptions())
        return false;
    return !IsQuitRequested();
}

std::string FullPathOf(const char* pszPath)
{
    std::error_code error;
    const std::filesystem::path full = std::filesystem::absolute(pszPath, error);
    return error ? std::string(pszPath) : full.lexically_normal().string();
}

const FileIdentity& ExportFileIdentity()
{
    return g_exportIdentity;
}

std::string UnattendedSaveRefusal()
{
    if (!IsUnattended() || !g_pCommandLineOptions->pszTestFile)
        return {};
    // By its full path, as the run will save it, so that the folder named
    // in the reason is never a bare ".".
    const std::string path = FullPathOf(g_pCommandLineOptions->pszTestFile);
    struct stat st = {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return {};
    const ReplaceFailure failure = CheckFileReplaceable(path.c_str());
    if (failure.problem == ReplaceProblem::None)
        return {};
    return "Unable to save results to " + path + ": " +
           ReasonItWasNotWritten(path, failure, "the file changed while it was being checked") +
           ". The test was not run.";
}
