#pragma once

#include "history/RunSummary.h"

#include <cstdint>
#include <sqlite3.h>
#include <string>

class CBenchDoc;

// A run's rows (the run, its devices, its rates) added inside the caller's
// transaction; nId the run's. False where SQLite refused one.
bool InsertRecordedRun(sqlite3* pDb, const CBenchDoc& doc, const RunSummary& summary, const std::string& strBmkText,
                       int64_t& nId);
