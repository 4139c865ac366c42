/*
 * Parses and checks the history's options. CheckHistoryOptions allows at most one of -l, -r and
 * -t, refuses any option that command would ignore, and checks its argument with ParseHistoryRunId
 * or ParseTrendRequest. ParseTrendRequest splits RUN at the first colon and passes the rest to
 * ParseTrendTail, which looks up a size in the results table's sizes.
 */
#include "console/HistoryOptions.h"

#include "console/LastRunReference.h"
#include "document/BenchTables.h"
#include "util/AsciiCase.h"
#include "util/CommandLineOptions.h"
#include "util/Messages.h"

#include <charconv>
#include <string>
#include <utility>

namespace {

// The label without its spaces, for the forms a shell passes unquoted.
std::string WithoutSpaces(std::string_view text)
{
    std::string result;
    for (const char c : text)
        if (c != ' ')
            result += c;
    return result;
}

bool ParseDirection(std::string_view text, BarDirection& direction)
{
    if (EqualsNoCase(text, "write"))
        direction = BAR_WRITE;
    else if (EqualsNoCase(text, "read"))
        direction = BAR_READ;
    else
        return false;
    return true;
}

// RUN's part after the first ':': SIZE, DIRECTION or SIZE:DIRECTION.
bool ParseTrendTail(std::string_view tail, TrendRequest& request, std::string& strReason)
{
    // A tail with no colon may be a direction or a size, tried in that order: "read" sets the
    // direction alone, while "4096" falls through to the size.
    const size_t nColon = tail.find(':');
    const std::string_view first = tail.substr(0, nColon);
    if (nColon == std::string_view::npos && ParseDirection(first, request.direction)) {
        request.bBothDirections = false;
        return true;
    }
    request.nSize = TransferSizeNamed(first);
    // 0 means no size of the table matched, so the tail is refused.
    if (request.nSize == 0) {
        strReason = first.empty() ? std::string("the size is missing")
                                  : std::string(first) + " is not a transfer size (4KiB, 1MiB or 4096)";
        return false;
    }
    if (nColon == std::string_view::npos)
        return true;
    // Everything after the second colon must be a direction, so "4KiB:read:x" fails here with last
    // set to "read:x".
    const std::string_view last = tail.substr(nColon + 1);
    if (!ParseDirection(last, request.direction)) {
        strReason = "the direction must be write or read";
        return false;
    }
    request.bBothDirections = false;
    return true;
}

// Letters a history command leaves no use for, with the one each may take.
bool RefuseIgnoredOptions(char cCommand)
{
    const CommandLineOptions& options = *g_pCommandLineOptions;
    const std::pair<char, bool> others[] = {
        {'f', options.pszTestFile != nullptr},  {'x', options.bUnattended != 0},
        {'g', options.pszLogFile != nullptr},   {'k', options.bKeepTestFile != 0},
        {'c', options.pszReferenceFile != nullptr}, {'o', options.pszExportFile != nullptr},
    };
    for (const auto& [cLetter, bGiven] : others) {
        // -r with -o is the only pairing allowed; any other option that was given is refused,
        // naming the first one found in the order above.
        if (!bGiven || (cCommand == 'r' && cLetter == 'o'))
            continue;
        OptionError(1, "Error: -%c does nothing with -%c, which reads the history and runs nothing.", cLetter,
                    cCommand);
        return false;
    }
    return true;
}

bool CheckCommandArgument(char cCommand)
{
    const CommandLineOptions& options = *g_pCommandLineOptions;
    int64_t nId = 0;
    // Both parses only check the text. Their values are dropped, and RunHistoryCommand parses the
    // same text again.
    if (cCommand == 'r' && !ParseHistoryRunId(options.pszHistoryRun, nId)) {
        OptionError(1, "Error: -r argument must be the number of a run in the history (%s).", options.pszHistoryRun);
        return false;
    }
    TrendRequest request;
    std::string strReason;
    if (cCommand == 't' && !ParseTrendRequest(options.pszTrend, request, strReason)) {
        OptionError(1, "Error: -t argument must be RUN[:SIZE[:write|read]] (%s): %s.", options.pszTrend,
                    strReason.c_str());
        return false;
    }
    return true;
}

}

bool ParseHistoryRunId(std::string_view text, int64_t& nId)
{
    // std::from_chars would accept a leading minus, so a first character that is no digit ("-3", "
    // 12", "+5") is refused before the parse.
    if (text.empty() || text.front() < '0' || text.front() > '9')
        return false;
    int64_t nValue = 0;
    const auto [pEnd, error] = std::from_chars(text.data(), text.data() + text.size(), nValue);
    // A value out of range, trailing characters ("12a") and 0 all fail here.
    if (error != std::errc() || pEnd != text.data() + text.size() || nValue < 1)
        return false;
    nId = nValue;
    return true;
}

bool ParseTrendRequest(std::string_view text, TrendRequest& request, std::string& strReason)
{
    // Reset first, so a size of 0 and both directions stand unless the tail says otherwise.
    request = TrendRequest();
    const size_t nColon = text.find(':');
    // substr with npos takes the whole text: "7" is a run alone, while "7:4KiB:read" splits into
    // "7" and "4KiB:read".
    if (!ParseHistoryRunId(text.substr(0, nColon), request.nRunId)) {
        strReason = "RUN must be the number of a run in the history";
        return false;
    }
    return nColon == std::string_view::npos || ParseTrendTail(text.substr(nColon + 1), request, strReason);
}

uint32_t TransferSizeNamed(std::string_view text)
{
    uint64_t nBytes = 0;
    const auto [pEnd, error] = std::from_chars(text.data(), text.data() + text.size(), nBytes);
    // "4096" parses fully and is matched by bytes. "4 KiB" stops at the space, so it is matched by
    // label instead, with spaces removed on both sides and in any case. The first match in table
    // order wins.
    const bool bNumber = !text.empty() && error == std::errc() && pEnd == text.data() + text.size();
    const std::string strWanted = WithoutSpaces(text);
    for (const TransferSize& size : g_TransferSizes)
        if (bNumber ? size.bytes == nBytes : EqualsNoCase(WithoutSpaces(size.label), strWanted))
            return size.bytes;
    return 0;
}

char HistoryCommandLetter()
{
    // With no options record there is no command.
    if (!g_pCommandLineOptions)
        return 0;
    if (g_pCommandLineOptions->bListHistory)
        return 'l';
    if (g_pCommandLineOptions->pszHistoryRun)
        return 'r';
    return g_pCommandLineOptions->pszTrend ? 't' : 0;
}

bool CheckHistoryOptions()
{
    // Reads the record without a null check: ReadCommandLine calls this only after seeing that
    // g_pCommandLineOptions is set.
    const CommandLineOptions& options = *g_pCommandLineOptions;
    const std::pair<char, bool> commands[] = {
        {'l', options.bListHistory != 0}, {'r', options.pszHistoryRun != nullptr}, {'t', options.pszTrend != nullptr}};
    char cCommand = 0;
    for (const auto& [cLetter, bGiven] : commands) {
        if (!bGiven)
            continue;
        // The first command given in table order is kept, so -t with -l reports "-l and -t".
        if (cCommand) {
            OptionError(1, "Error: -%c and -%c cannot be combined: each is a command of its own.", cCommand, cLetter);
            return false;
        }
        cCommand = cLetter;
    }
    return !cCommand || (RefuseIgnoredOptions(cCommand) && CheckCommandArgument(cCommand));
}

bool RefuseHistoryOnRanks()
{
    if (const char cCommand = HistoryCommandLetter()) {
        OptionError(1, "Error: -%c reads this computer's history: run it with tarnwick or tarnwick-run, not on the "
                       "ranks of a job.", cCommand);
        return false;
    }
    if (g_pCommandLineOptions && NamesLastRun(g_pCommandLineOptions->pszReferenceFile)) {
        OptionError(1, "Error: -c last compares with this computer's history: in a job of many ranks, name a "
                       "result file.");
        return false;
    }
    return true;
}
