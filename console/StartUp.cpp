#include "console/StartUp.h"

#include "console/CommandLine.h"
#include "console/HistoryCommands.h"
#include "console/LastRunReference.h"
#include "console/UnattendedResults.h"
#include "document/BenchDoc.h"
#include "document/Comparison.h"
#include "platform/base/TerminalText.h"
#include "util/CommandLineOptions.h"

#include <csignal>
#include <cstdio>
#include <string>

namespace {
void OnPipeSignal(int) {}
}

void KeepRunningWithoutReader()
{
    // A handler rather than SIG_IGN, since an ignored signal would stay
    // ignored in the programs we start (the browser).
    struct sigaction action = {};
    action.sa_handler = OnPipeSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGPIPE, &action, nullptr);
}

void PrintUsageText(const char* pszText)
{
    std::printf("%s\n", pszText ? pszText : "");
    std::fflush(stdout);
}

bool EndsBeforeRun(CBenchDoc& doc, std::unique_ptr<CBenchDoc>& pReference, int& nExitCode, bool bSaves)
{
    const CommandLineOptions& options = *g_pCommandLineOptions;
    // The history's commands read the library and end, display or not.
    if (HistoryCommandLetter()) {
        nExitCode = RunHistoryCommand(stdout, stderr);
        return true;
    }
    // -f FILE -o OUT without -x converts and ends, display or not: a script
    // behaves the same on a desktop and on a server.
    if (!IsUnattended() && options.pszExportFile) {
        const bool bConverted =
            ConvertResultsFile(doc, options.pszTestFile, options.pszExportFile, &ExportFileIdentity());
        nExitCode = bConverted ? 0 : 1;
        return true;
    }
    // A run whose results cannot be saved is not started: it would run for
    // nothing and say so only at the end.
    if (const std::string strRefusal = bSaves ? UnattendedSaveRefusal() : std::string(); !strRefusal.empty()) {
        std::fprintf(stderr, "%s\n", TerminalLines(strRefusal).c_str());
        nExitCode = 1;
        return true;
    }
    // -c last: the newest earlier run of the target, taken before this run
    // is recorded, for a run or the window; without one the run goes on
    // uncompared.
    if (options.pszTestFile && NamesLastRun(options.pszReferenceFile)) {
        pReference = std::make_unique<CBenchDoc>();
        if (!TakeLastRunReference(options.pszTestFile, *pReference))
            pReference.reset();
        return false;
    }
    // An unattended run that cannot compare as asked does not start: the
    // script learns it at once, and nothing is run, logged or saved.
    if (options.pszReferenceFile && IsUnattended()) {
        pReference = std::make_unique<CBenchDoc>();
        std::string strMessage;
        if (!LoadReference(options.pszReferenceFile, *pReference, strMessage)) {
            std::fprintf(stderr, "%s\n", TerminalLines(strMessage).c_str());
            nExitCode = 1;
            return true;
        }
    }
    return false;
}
