#pragma once

#include <string>

// Where the results library lives and whether runs are recorded in it.
// TARNWICK_HISTORY in the environment names another library, or with "off"
// records nothing (for unattended runs, scripts and tests); otherwise it is
// $XDG_DATA_HOME/tarnwick/history.sqlite, or ~/.local/share/tarnwick/...
constexpr const char HISTORY_ENVIRONMENT[] = "TARNWICK_HISTORY";

// The library's path; empty when neither the environment nor a home
// folder names one.
std::string HistoryPath();
// Whether the environment turned recording off.
bool HistoryOffByEnvironment();
