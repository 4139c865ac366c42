/*
 * Chooses the results library's file from the environment: the named variable first, then an
 * absolute XDG_DATA_HOME, then HOME, with "off" read as a switch rather than as a path.
 */
#include "history/HistoryPath.h"

#include <cstdlib>
#include <cstring>

namespace {
const char* Environment(const char* pszName)
{
    const char* pszValue = std::getenv(pszName);
    // A variable that is set but empty counts as unset.
    return pszValue && *pszValue ? pszValue : nullptr;
}
}

std::string HistoryPath()
{
    // With "off" this still returns the default path; only HistoryOffByEnvironment reports that
    // recording is off.
    if (const char* pszChosen = Environment(HISTORY_ENVIRONMENT); pszChosen && !HistoryOffByEnvironment())
        return pszChosen;
    // XDG: a relative XDG_DATA_HOME is invalid and to be ignored.
    if (const char* pszData = Environment("XDG_DATA_HOME"); pszData && pszData[0] == '/')
        return std::string(pszData) + "/tarnwick/history.sqlite";
    if (const char* pszHome = Environment("HOME"))
        return std::string(pszHome) + "/.local/share/tarnwick/history.sqlite";
    return {};
}

bool HistoryOffByEnvironment()
{
    const char* pszChosen = Environment(HISTORY_ENVIRONMENT);
    return pszChosen && std::strcmp(pszChosen, "off") == 0;
}
