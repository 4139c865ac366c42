/*
 * Defines the library's tables and brings an older library up to the current schema one version at
 * a time. MigrateHistory walks the versions after nFrom. For each one, RunStepOnce takes the write
 * lock, rereads user_version, and runs RunStep and raises the version only when no other process
 * already has. Version 2 adds the settings column and indexes, then FillSettings opens each run's
 * stored result text to fill that column. On a failure, MigrateHistory rolls back the open
 * transaction.
 */
#include "history/HistorySchema.h"

#include "document/BenchDoc.h"
#include "document/Comparison.h"
#include "history/HistoryLibrary.h"
#include "history/SqlStatement.h"

// One row per run, with its result file's text in bmk, plus its devices by position and its rates
// by size and direction, both declared to go with their run on delete.
const char HISTORY_SCHEMA_1[] = R"(
CREATE TABLE runs(
    id INTEGER PRIMARY KEY,
    started TEXT NOT NULL,
    recorded INTEGER NOT NULL,
    target TEXT NOT NULL,
    mount_point TEXT NOT NULL,
    fs_type TEXT NOT NULL,
    device_key TEXT NOT NULL,
    device_label TEXT NOT NULL,
    description TEXT NOT NULL,
    program TEXT NOT NULL,
    first_size INTEGER NOT NULL,
    last_size INTEGER NOT NULL,
    best_write_bps INTEGER NOT NULL,
    best_read_bps INTEGER NOT NULL,
    marks INTEGER NOT NULL,
    bmk TEXT NOT NULL);
CREATE TABLE devices(
    run_id INTEGER NOT NULL REFERENCES runs(id) ON DELETE CASCADE,
    position INTEGER NOT NULL,
    name TEXT NOT NULL,
    model TEXT NOT NULL,
    serial TEXT NOT NULL,
    firmware TEXT NOT NULL,
    vendor TEXT NOT NULL,
    size_bytes INTEGER NOT NULL,
    rotational INTEGER NOT NULL,
    PRIMARY KEY(run_id, position)) WITHOUT ROWID;
CREATE TABLE rates(
    run_id INTEGER NOT NULL REFERENCES runs(id) ON DELETE CASCADE,
    size INTEGER NOT NULL,
    direction INTEGER NOT NULL,
    bps INTEGER NOT NULL,
    iops INTEGER NOT NULL,
    device_share INTEGER NOT NULL,
    marks INTEGER NOT NULL,
    latency_mean_ns INTEGER NOT NULL,
    latency_p50_ns INTEGER NOT NULL,
    latency_p99_ns INTEGER NOT NULL,
    latency_p999_ns INTEGER NOT NULL,
    latency_max_ns INTEGER NOT NULL,
    cpu_percent INTEGER NOT NULL,
    device_queue_hundredths INTEGER NOT NULL,
    PRIMARY KEY(run_id, size, direction)) WITHOUT ROWID;
)";

namespace {
// Version 2: how each run was measured, for the list and its search, and
// the indexes that keep a drive's or a folder's runs quick to find in a
// large library. The new column is filled from each run's own file, so
// nothing is guessed.
const char SCHEMA_2[] = R"(
ALTER TABLE runs ADD COLUMN settings TEXT NOT NULL DEFAULT '';
CREATE INDEX runs_by_device ON runs(device_key, id);
CREATE INDEX runs_by_target ON runs(target, id);
)";

bool FillSettings(sqlite3* pDb)
{
    CSqlStatement select(pDb, "SELECT id, bmk FROM runs");
    CSqlStatement update(pDb, "UPDATE runs SET settings = ?1 WHERE id = ?2");
    if (!select.IsReady() || !update.IsReady())
        return false;
    int nStep;
    // Stepping stops at the first result that is not a row, and only SQLITE_DONE there counts as
    // success.
    while ((nStep = select.Step()) == SQLITE_ROW) {
        CBenchDoc doc;
        // A run whose file no longer reads keeps an empty text; it stays listed.
        if (!doc.OpenSavedBytes(select.Text(1)))
            continue;
        // The update is reset after each row so it can be bound again for the next one.
        if (!update.Bind(1, RunSettingsText(doc)) || !update.Bind(2, select.Integer(0)) || update.Step() != SQLITE_DONE ||
            !update.Reset())
            return false;
    }
    return nStep == SQLITE_DONE;
}

bool RunStep(sqlite3* pDb, int nVersion)
{
    switch (nVersion) {
    case 1:
        return sqlite3_exec(pDb, HISTORY_SCHEMA_1, nullptr, nullptr, nullptr) == SQLITE_OK;
    case 2:
        // FillSettings runs only after the ALTER has succeeded, because its UPDATE names the new
        // column.
        return sqlite3_exec(pDb, SCHEMA_2, nullptr, nullptr, nullptr) == SQLITE_OK && FillSettings(pDb);
    default:
        // A version with no case here fails the migration, so SCHEMA_VERSION must not run ahead of
        // these cases.
        return false;
    }
}

int UserVersion(sqlite3* pDb)
{
    CSqlStatement version(pDb, "PRAGMA user_version");
    return version.IsReady() && version.Step() == SQLITE_ROW ? static_cast<int>(version.Integer(0)) : -1;
}

// One version's step, unless another process took the library past it
// while this one waited for the write lock.
bool RunStepOnce(sqlite3* pDb, int nVersion)
{
    // The write lock is taken before user_version is read, so two processes cannot both run the
    // same step.
    if (sqlite3_exec(pDb, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK)
        return false;
    const int nNow = UserVersion(pDb);
    const std::string setVersion = "PRAGMA user_version = " + std::to_string(nVersion);
    // When migrating from 1 while another process already reached 2, nNow is 2 and this commits
    // without running anything.
    const bool bOk = nNow >= 0 && (nNow >= nVersion || (RunStep(pDb, nVersion) &&
                                                       sqlite3_exec(pDb, setVersion.c_str(), nullptr, nullptr,
                                                                    nullptr) == SQLITE_OK));
    return bOk && sqlite3_exec(pDb, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
}
}

bool MigrateHistory(sqlite3* pDb, int nFrom, std::string& strError)
{
    // From nFrom 0 this runs steps 1 and 2; from SCHEMA_VERSION it runs none and returns true.
    for (int nVersion = nFrom + 1; nVersion <= CHistoryLibrary::SCHEMA_VERSION; ++nVersion)
        if (!RunStepOnce(pDb, nVersion)) {
            // The message is read before ROLLBACK can replace it.
            strError = sqlite3_errmsg(pDb);
            sqlite3_exec(pDb, "ROLLBACK", nullptr, nullptr, nullptr);
            return false;
        }
    return true;
}
