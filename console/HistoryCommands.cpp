#include "console/HistoryCommands.h"

#include "console/CommandLine.h"
#include "console/HistoryText.h"
#include "document/BenchDoc.h"
#include "document/ResultsExport.h"
#include "document/RunSettingsText.h"
#include "document/WriteReasons.h"
#include "history/HistoryLibrary.h"
#include "history/HistoryPath.h"
#include "platform/base/TerminalText.h"
#include "platform/files/ReplaceFile.h"
#include "report/ResultsReport.h"
#include "util/AsciiCase.h"
#include "util/CommandLineOptions.h"

#include <filesystem>
#include <system_error>

namespace {

void Say(std::FILE* pStream, const std::string& strText)
{
    std::fprintf(pStream, "%s\n", TerminalLines(strText).c_str());
    std::fflush(pStream);
}

enum class Opened
{
    Yes,
    Missing,   // no library at the path: nothing was ever recorded there
    Failed,    // said on pErr
};

// The library for reading: a missing one is not made, and is no error.
Opened OpenLibrary(const std::string& strPath, CHistoryLibrary& library, std::FILE* pErr)
{
    if (strPath.empty()) {
        Say(pErr, std::string("No history is kept: neither ") + HISTORY_ENVIRONMENT + " nor a home folder names one.");
        return Opened::Failed;
    }
    std::error_code error;
    if (!std::filesystem::exists(strPath, error) && !error)
        return Opened::Missing;
    if (library.Open(strPath, false))
        return Opened::Yes;
    Say(pErr, "Unable to read the history (" + strPath + "): " + library.LastError() + ".");
    return Opened::Failed;
}

std::string NoRunText(int64_t nId, const std::string& strPath)
{
    return "No run " + std::to_string(nId) + " in the history (" + strPath + ").";
}

// The run itself, or the status to end with after saying why there is none.
bool FindRun(const std::string& strPath, CHistoryLibrary& library, int64_t nId, HistoryRun& run, std::FILE* pErr,
             int& nStatus)
{
    nStatus = 1;
    const Opened opened = OpenLibrary(strPath, library, pErr);
    if (opened == Opened::Failed)
        return false;
    if (opened == Opened::Yes && library.Find(nId, run))
        return true;
    // Find says false for a run that is not there and for a query that
    // failed: a library that still lists is one without the run.
    std::vector<HistoryRun> probe;
    HistoryFilter newest;
    newest.nLimit = 1;
    if (opened == Opened::Yes && !library.List(newest, probe))
        Say(pErr, "Unable to read the history (" + strPath + "): " + library.LastError() + ".");
    else
        Say(pErr, NoRunText(nId, strPath));
    return false;
}

// The run read into doc as File > Open reads its file.
bool LoadRun(CHistoryLibrary& library, int64_t nId, CBenchDoc& doc, std::FILE* pErr)
{
    std::string strReason;
    if (LoadHistoryRun(library, nId, doc, strReason))
        return true;
    Say(pErr, "Unable to open run " + std::to_string(nId) + " of the history (" + library.Path() + "): " + strReason +
                  ".");
    return false;
}

bool SameFile(const char* pszFirst, const std::string& strSecond)
{
    const FileIdentity first = TakeFileIdentity(pszFirst);
    const FileIdentity second = TakeFileIdentity(strSecond.c_str());
    return first.bExists && second.bExists && first.dev == second.dev && first.ino == second.ino;
}

// The result file's text as it was saved, through the safe replace.
bool WriteRunText(CHistoryLibrary& library, int64_t nId, const char* pszOut, const FileIdentity* pExpected,
                  std::FILE* pErr)
{
    const std::string strPrefix =
        "Unable to write run " + std::to_string(nId) + " of the history to " + pszOut + ": ";
    // The library and its write-ahead log are never written over.
    for (const char* pszSuffix : {"", "-wal", "-shm", "-journal"})
        if (SameFile(pszOut, library.Path() + pszSuffix)) {
            Say(pErr, strPrefix + "it is the history itself.");
            return false;
        }
    std::string strText;
    if (!library.LoadText(nId, strText)) {
        Say(pErr, strPrefix + library.LastError() + ".");
        return false;
    }
    if (const std::string strReason = ReasonItCannotBeWritten(pszOut); !strReason.empty()) {
        Say(pErr, strPrefix + strReason + ".");
        return false;
    }
    ReplaceFailure failure;
    if (WriteFileReplacing(pszOut, strText, pExpected, nullptr, &failure))
        return true;
    Say(pErr, strPrefix +
                  ReasonItWasNotWritten(pszOut, failure,
                                        "a file or a link was put at the name after the program started, and is "
                                        "left as it is") +
                  ".");
    return false;
}

std::vector<HistoryRate> RatesAsked(const std::vector<HistoryRate>& rates, const TrendRequest& request)
{
    std::vector<HistoryRate> asked;
    if (request.nSize != 0) {
        // A size the run did not measure may still have been measured by
        // the drive's other runs: its block says so when none did.
        for (const BarDirection direction : {BAR_WRITE, BAR_READ})
            if (request.bBothDirections || request.direction == direction)
                asked.push_back(HistoryRate{request.nSize, direction});
        return asked;
    }
    for (const HistoryRate& rate : rates)
        if (request.bBothDirections || request.direction == rate.direction)
            asked.push_back(rate);
    return asked;
}

}

int RunHistoryCommand(std::FILE* pOut, std::FILE* pErr)
{
    const CommandLineOptions& options = *g_pCommandLineOptions;
    const std::string strPath = HistoryPath();
    switch (HistoryCommandLetter()) {
    case 'l':
        return ListHistory(strPath, pOut, pErr);
    case 'r': {
        int64_t nId = 0;
        ParseHistoryRunId(options.pszHistoryRun, nId);
        if (options.pszExportFile)
            return WriteHistoryRun(strPath, nId, options.pszExportFile, &ExportFileIdentity(), pErr);
        return PrintHistoryRun(strPath, nId, pOut, pErr);
    }
    case 't': {
        TrendRequest request;
        std::string strReason;
        ParseTrendRequest(options.pszTrend, request, strReason);
        return PrintHistoryTrend(strPath, request, pOut, pErr);
    }
    default:
        return 0;
    }
}

int ListHistory(const std::string& strPath, std::FILE* pOut, std::FILE* pErr)
{
    CHistoryLibrary library;
    const Opened opened = OpenLibrary(strPath, library, pErr);
    if (opened == Opened::Failed)
        return 1;
    std::vector<HistoryRun> runs;
    if (opened == Opened::Yes && !library.List(HistoryFilter(), runs)) {
        Say(pErr, "Unable to read the history (" + strPath + "): " + library.LastError() + ".");
        return 1;
    }
    if (runs.empty()) {
        Say(pOut, "No runs are recorded in the history (" + strPath + ").");
        return 0;
    }
    // The library gives the newest first.
    std::vector<HistoryRun> oldestFirst(runs.rbegin(), runs.rend());
    std::fputs(HistoryListText(oldestFirst).c_str(), pOut);
    std::fflush(pOut);
    return 0;
}

int PrintHistoryRun(const std::string& strPath, int64_t nId, std::FILE* pOut, std::FILE* pErr)
{
    CHistoryLibrary library;
    HistoryRun run;
    int nStatus = 0;
    if (!FindRun(strPath, library, nId, run, pErr, nStatus))
        return nStatus;
    CBenchDoc doc;
    if (!LoadRun(library, nId, doc, pErr))
        return 1;
    // The table's heading names the run where no file name titles it.
    if (doc.GetTitle().empty())
        doc.SetTitle("run " + std::to_string(nId) + " of the history");
    std::string strText = "Run " + std::to_string(nId) + " of the history, started " +
                          TerminalField(run.started) + ":\n" + RunSettingsLine(doc) + "\n";
    // In the window's first unit, as an unattended run prints its results.
    strText += FormatResultsReport(doc, UNITS_DECIMAL);
    std::fputs(strText.c_str(), pOut);
    std::fflush(pOut);
    return 0;
}

int WriteHistoryRun(const std::string& strPath, int64_t nId, const char* pszOut, const FileIdentity* pExpected,
                    std::FILE* pErr)
{
    CHistoryLibrary library;
    HistoryRun run;
    int nStatus = 0;
    if (!FindRun(strPath, library, nId, run, pErr, nStatus))
        return nStatus;
    if (EndsWithNoCase(pszOut, ".bmk"))
        return WriteRunText(library, nId, pszOut, pExpected, pErr) ? 0 : 1;
    CBenchDoc doc;
    if (!LoadRun(library, nId, doc, pErr))
        return 1;
    // The export of -f FILE -o OUT, word for word.
    std::string strError;
    if (WriteResultsFile(doc, pszOut, strError, pExpected))
        return 0;
    Say(pErr, strError);
    return 1;
}

int PrintHistoryTrend(const std::string& strPath, const TrendRequest& request, std::FILE* pOut, std::FILE* pErr)
{
    CHistoryLibrary library;
    HistoryRun run;
    int nStatus = 0;
    if (!FindRun(strPath, library, request.nRunId, run, pErr, nStatus))
        return nStatus;
    std::vector<HistoryRate> rates;
    if (request.nSize == 0 && !library.Rates(request.nRunId, rates)) {
        Say(pErr, "Unable to read the history (" + strPath + "): " + library.LastError() + ".");
        return 1;
    }
    // A drive the kernel did not name is known by the run's target.
    const std::string strDevice = run.deviceLabel.empty() ? run.target : run.deviceLabel;
    std::string strText;
    for (const HistoryRate& rate : RatesAsked(rates, request)) {
        std::vector<TrendPoint> points;
        if (!library.Trend(run.deviceKey, rate.nSize, rate.direction, points)) {
            Say(pErr, "Unable to read the history (" + strPath + "): " + library.LastError() + ".");
            return 1;
        }
        strText += (strText.empty() ? "" : "\n") + TrendBlockText(strDevice, rate.nSize, rate.direction, points);
    }
    if (strText.empty())
        strText = "Run " + std::to_string(request.nRunId) + " of the history measured no rate.\n";
    std::fputs(strText.c_str(), pOut);
    std::fflush(pOut);
    return 0;
}
