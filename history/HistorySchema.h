#pragma once

#include <sqlite3.h>
#include <string>

// The library's tables, version by version. Each step is one transaction
// that also sets PRAGMA user_version, so a library is always at one version
// whole, whatever ends the process.

// The statements that made version 1: what tests build an old library from.
extern const char HISTORY_SCHEMA_1[];

// Brings the library from nFrom up to CHistoryLibrary::SCHEMA_VERSION;
// false with SQLite's reason.
bool MigrateHistory(sqlite3* pDb, int nFrom, std::string& strError);
