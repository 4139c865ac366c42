/*
 * Keeps a history of benchmark runs in an SQLite database. Open creates or opens it, sets
 * write-ahead logging, foreign keys and full syncs, and lets Migrate bring an older schema up to
 * date. Record writes a run in one transaction; List, Devices, Find, Rates, LoadText, LastRunOf
 * and Trend read runs back, and Delete removes runs with their rows. A failure leaves its reason
 * in m_strError through Fail, and a file that is read-only or of a newer schema is opened for
 * reads only.
 */
#include "history/HistoryLibrary.h"

#include "document/BenchDoc.h"
#include "history/HistoryInsert.h"
#include "history/HistorySchema.h"
#include "history/RunSummary.h"
#include "history/SqlStatement.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <sqlite3.h>
#include <sys/statvfs.h>
#include <system_error>
#include <unistd.h>

namespace {
// How long a run waits for another process that is writing the library
// (another run finishing, a history window deleting) before it gives up
// recording: long enough for any one transaction, short enough that the
// end of a run never seems to hang.
constexpr int BUSY_WAIT_MS = 2000;

// RunFrom reads these columns by position, so this order and its indices must change together.
constexpr const char RUN_COLUMNS[] = "id, started, target, device_key, device_label, description, settings, "
                                     "first_size, last_size, best_write_bps, best_read_bps, marks";

HistoryRun RunFrom(const CSqlStatement& row)
{
    HistoryRun run;
    run.nId = row.Integer(0);
    run.started = row.Text(1);
    run.target = row.Text(2);
    run.deviceKey = row.Text(3);
    run.deviceLabel = row.Text(4);
    run.description = row.Text(5);
    run.settings = row.Text(6);
    // SQLite returns integers as signed 64-bit values; each is cast back to its field's type.
    run.nFirstSize = static_cast<uint32_t>(row.Integer(7));
    run.nLastSize = static_cast<uint32_t>(row.Integer(8));
    run.nBestWriteBps = static_cast<uint64_t>(row.Integer(9));
    run.nBestReadBps = static_cast<uint64_t>(row.Integer(10));
    run.nMarks = static_cast<uint32_t>(row.Integer(11));
    return run;
}

// "%word%" for LIKE, with the wildcards of the word itself taken literally.
std::string LikePattern(const std::string& word)
{
    std::string pattern = "%";
    for (const char c : word) {
        // E.g. the word "50%_a" becomes "%50\%\_a%"; List pairs it with ESCAPE '\' so only the
        // outer % signs match anything.
        if (c == '%' || c == '_' || c == '\\')
            pattern += '\\';
        pattern += c;
    }
    return pattern + "%";
}

bool OnReadOnlyDisk(const std::string& strPath)
{
    struct statvfs st = {};
    // A failed statvfs counts as a writable disk.
    return ::statvfs(strPath.c_str(), &st) == 0 && (st.f_flag & ST_RDONLY) != 0;
}

// "file:/path?immutable=1", with what a URI reads as its own escaped.
std::string ImmutableUri(const std::string& strPath)
{
    std::string uri = "file:";
    for (const char c : strPath) {
        if (c == '%' || c == '?' || c == '#') {
            char sz[4];
            // E.g. "/data/a?b" becomes "file:/data/a%3Fb?immutable=1", so the ? stays part of the
            // path instead of starting the query.
            std::snprintf(sz, sizeof sz, "%%%02X", static_cast<unsigned char>(c));
            uri += sz;
        } else {
            uri += c;
        }
    }
    return uri + "?immutable=1";
}

std::vector<std::string> Words(const std::string& text)
{
    std::vector<std::string> words;
    size_t i = 0;
    while (i < text.size()) {
        // Words are split at spaces and tabs only: "  ab\tc " gives "ab" and "c", and an empty or
        // blank text gives none.
        const size_t nStart = text.find_first_not_of(" \t", i);
        if (nStart == std::string::npos)
            break;
        const size_t nEnd = text.find_first_of(" \t", nStart);
        words.push_back(text.substr(nStart, nEnd == std::string::npos ? std::string::npos : nEnd - nStart));
        i = nEnd == std::string::npos ? text.size() : nEnd;
    }
    return words;
}
}

CHistoryLibrary::~CHistoryLibrary()
{
    Close();
}

void CHistoryLibrary::Close()
{
    if (m_pDb)
        sqlite3_close_v2(m_pDb);
    // Clearing the handle and the read-only flag lets Open start afresh and makes every reader see
    // a closed library.
    m_pDb = nullptr;
    m_bReadOnly = false;
}

bool CHistoryLibrary::Fail(const char* pszWhat)
{
    // Returns false in every case, so callers can end with "|| Fail(nullptr)"; with a null pszWhat
    // the error is SQLite's message alone.
    m_strError = pszWhat ? pszWhat : "";
    if (m_pDb) {
        if (!m_strError.empty())
            m_strError += ": ";
        m_strError += sqlite3_errmsg(m_pDb);
        // SQLite's own words do not say why the system refused.
        if (const int nErrno = sqlite3_system_errno(m_pDb); nErrno != 0)
            m_strError += std::string(" (") + std::strerror(nErrno) + ")";
    }
    return false;
}

bool CHistoryLibrary::StepToRun(CSqlStatement& select, int64_t nId)
{
    const int nStep = select.Step();
    if (nStep == SQLITE_ROW)
        return true;
    // No row means the id is unknown, which is no SQLite error, so the message names the id, e.g.
    // "there is no run 7".
    if (nStep == SQLITE_DONE)
        m_strError = "there is no run " + std::to_string(nId);
    else
        Fail(nullptr);
    return false;
}

bool CHistoryLibrary::Execute(const char* pszSql)
{
    // True on success; otherwise false through Fail, with SQLite's message.
    return sqlite3_exec(m_pDb, pszSql, nullptr, nullptr, nullptr) == SQLITE_OK || Fail(nullptr);
}

bool CHistoryLibrary::Open(const std::string& strPath, bool bWrite)
{
    Close();
    m_strPath = strPath;
    m_strError.clear();
    if (strPath.empty()) {
        m_strError = "no home folder to keep it in";
        return false;
    }
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::path(strPath).parent_path();
    // Only a write makes the folder; is_directory is checked first because create_directories
    // returns false for a folder that already exists.
    if (bWrite && !folder.empty() && !std::filesystem::is_directory(folder, error) &&
        !std::filesystem::create_directories(folder, error)) {
        m_strError = "cannot make " + folder.string() + " (" + error.message() + ")";
        return false;
    }
    // A read needs an existing file; checking first reports the plain system reason instead of an
    // SQLite open error.
    if (!bWrite && ::access(strPath.c_str(), F_OK) != 0) {
        m_strError = std::strerror(errno);
        return false;
    }
    // Written where it may be: an older library is brought up to date by
    // whoever opens it first, a list as well as a run.
    const bool bWritable = bWrite || ::access(strPath.c_str(), W_OK) == 0;
    // CREATE is added only for a write, so listing never leaves an empty database behind.
    int nFlags = (bWritable ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY) | (bWrite ? SQLITE_OPEN_CREATE : 0);
    // A log's shared memory cannot be made on a read-only disk, and nothing
    // can change the file there: it is read as it stands.
    std::string name = strPath;
    if (!bWritable && OnReadOnlyDisk(strPath)) {
        name = ImmutableUri(strPath);
        nFlags |= SQLITE_OPEN_URI;
    }
    // The handle may be set even when the open fails, so Fail reads its message before Close
    // releases it.
    if (sqlite3_open_v2(name.c_str(), &m_pDb, nFlags, nullptr) != SQLITE_OK) {
        Fail(nullptr);
        Close();
        return false;
    }
    // SQLite retries a locked database for up to BUSY_WAIT_MS instead of failing at once.
    sqlite3_busy_timeout(m_pDb, BUSY_WAIT_MS);
    // A write-ahead log: a run's transaction is whole or absent after a
    // kill, readers never block the writer, and FULL makes a committed run
    // survive a power cut too; a run commits once, so its cost is one sync.
    const bool bOk = (!bWritable || Execute("PRAGMA journal_mode = WAL")) && Execute("PRAGMA foreign_keys = ON") &&
                     Execute("PRAGMA synchronous = FULL") && Migrate(bWritable);
    if (!bOk)
        Close();
    return bOk;
}

bool CHistoryLibrary::Migrate(bool bWritable)
{
    CSqlStatement version(m_pDb, "PRAGMA user_version");
    // The first read of the file: a file that is no database fails here.
    if (!version.IsReady() || version.Step() != SQLITE_ROW)
        return Fail(nullptr);
    // A fresh database has user_version 0, so a new file is migrated from 0.
    const int nVersion = static_cast<int>(version.Integer(0));
    if (nVersion > SCHEMA_VERSION) {
        // Read as far as this version knows it; written only by the newer one.
        m_bReadOnly = true;
        return true;
    }
    // At or below the current version the library is writable exactly when the file is.
    m_bReadOnly = !bWritable;
    if (nVersion == SCHEMA_VERSION)
        return true;
    if (!bWritable) {
        m_strError = "it is of an older version and cannot be updated here (read-only)";
        return false;
    }
    // MigrateHistory gets the writable handle and leaves its own message in m_strError on failure.
    return MigrateHistory(m_pDb, nVersion, m_strError);
}

int64_t CHistoryLibrary::Record(const CBenchDoc& doc, const std::string& strBmkText, const std::string& strTarget)
{
    if (!m_pDb) {
        m_strError = "it is not open";
        // Returns 0 for every failure, with the reason in m_strError.
        return 0;
    }
    if (m_bReadOnly) {
        m_strError = "it is read-only, or of a newer version of Tarnwick";
        return 0;
    }
    const RunSummary summary = SummarizeRun(doc, strTarget);
    // One transaction: the run with its devices and rates, or nothing.
    if (!Execute("BEGIN IMMEDIATE"))
        return 0;
    int64_t nId = 0;
    if (!(InsertRecordedRun(m_pDb, doc, summary, strBmkText, nId) &&
          sqlite3_exec(m_pDb, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK)) {
        // Fail reads the message of the failed insert or commit before ROLLBACK can replace it.
        Fail(nullptr);
        sqlite3_exec(m_pDb, "ROLLBACK", nullptr, nullptr, nullptr);
        return 0;
    }
    return nId;
}

bool CHistoryLibrary::List(const HistoryFilter& filter, std::vector<HistoryRun>& runs)
{
    runs.clear();
    if (!m_pDb)
        return false;
    // "WHERE 1" lets each condition begin with AND, whether or not another came before it.
    std::string sql = std::string("SELECT ") + RUN_COLUMNS + " FROM runs WHERE 1";
    std::vector<std::string> texts;
    auto condition = [&](const char* pszSql, std::string value) {
        texts.push_back(std::move(value));
        const std::string n = "?" + std::to_string(texts.size());
        std::string clause = pszSql;
        // Every ?N in a clause becomes the number of its one value, so the four LIKEs of a word
        // share a parameter; a device key and one word give ?1 and ?2.
        for (size_t i; (i = clause.find("?N")) != std::string::npos;)
            clause.replace(i, 2, n);
        sql += clause;
    };
    if (!filter.deviceKey.empty())
        condition(" AND device_key = ?N", filter.deviceKey);
    if (!filter.target.empty())
        condition(" AND target = ?N", filter.target);
    for (const std::string& word : Words(filter.search))
        condition(" AND (target LIKE ?N ESCAPE '\\' OR device_label LIKE ?N ESCAPE '\\' OR "
                  "description LIKE ?N ESCAPE '\\' OR settings LIKE ?N ESCAPE '\\')",
                  LikePattern(word));
    sql += " ORDER BY id DESC";
    // A limit of 0 lists every run; otherwise only the newest nLimit are listed.
    if (filter.nLimit != 0)
        sql += " LIMIT " + std::to_string(filter.nLimit);
    CSqlStatement select(m_pDb, sql.c_str());
    if (!select.IsReady())
        return Fail(nullptr);
    // Values bind in the order their conditions were added, which matches their numbers.
    for (size_t i = 0; i < texts.size(); ++i)
        if (!select.Bind(static_cast<int>(i + 1), texts[i]))
            return Fail(nullptr);
    int nStep;
    while ((nStep = select.Step()) == SQLITE_ROW)
        runs.push_back(RunFrom(select));
    return nStep == SQLITE_DONE || Fail(nullptr);
}

bool CHistoryLibrary::Devices(std::vector<HistoryDevice>& devices)
{
    devices.clear();
    if (!m_pDb)
        return false;
    // Each drive by the label of its newest run: a serial read later names it better.
    CSqlStatement select(m_pDb, "SELECT device_key, (SELECT device_label FROM runs AS newest WHERE newest.device_key "
                                "= runs.device_key ORDER BY id DESC LIMIT 1), COUNT(*) AS n FROM runs "
                                "GROUP BY device_key ORDER BY n DESC, device_key");
    if (!select.IsReady())
        return Fail(nullptr);
    int nStep;
    while ((nStep = select.Step()) == SQLITE_ROW) {
        HistoryDevice device{select.Text(0), select.Text(1), select.Integer(2)};
        // A key with TARGET_KEY_PREFIX is shown as the target after the prefix instead of a stored
        // label.
        if (device.deviceKey.rfind(TARGET_KEY_PREFIX, 0) == 0)
            device.deviceLabel = device.deviceKey.substr(std::strlen(TARGET_KEY_PREFIX));
        devices.push_back(std::move(device));
    }
    return nStep == SQLITE_DONE || Fail(nullptr);
}

bool CHistoryLibrary::Find(int64_t nId, HistoryRun& run)
{
    if (!m_pDb)
        return false;
    const std::string sql = std::string("SELECT ") + RUN_COLUMNS + " FROM runs WHERE id = ?1";
    CSqlStatement select(m_pDb, sql.c_str());
    if (!select.IsReady() || !select.Bind(1, nId))
        return Fail(nullptr);
    if (!StepToRun(select, nId))
        return false;
    run = RunFrom(select);
    return true;
}

bool CHistoryLibrary::Rates(int64_t nId, std::vector<HistoryRate>& rates)
{
    rates.clear();
    if (!m_pDb)
        return false;
    CSqlStatement select(m_pDb, "SELECT size, direction, bps, iops, device_share, marks, latency_p50_ns, "
                                "latency_p99_ns, latency_max_ns FROM rates WHERE run_id = ?1 ORDER BY size, direction");
    if (!select.IsReady() || !select.Bind(1, nId))
        return Fail(nullptr);
    int nStep;
    while ((nStep = select.Step()) == SQLITE_ROW) {
        HistoryRate rate;
        rate.nSize = static_cast<uint32_t>(select.Integer(0));
        // Any stored direction other than BAR_READ reads as BAR_WRITE.
        rate.direction = select.Integer(1) == BAR_READ ? BAR_READ : BAR_WRITE;
        rate.nBps = static_cast<uint64_t>(select.Integer(2));
        rate.nIops = static_cast<uint64_t>(select.Integer(3));
        rate.nDeviceShare = static_cast<int16_t>(select.Integer(4));
        rate.nMarks = static_cast<uint32_t>(select.Integer(5));
        rate.nLatencyP50Ns = static_cast<uint64_t>(select.Integer(6));
        rate.nLatencyP99Ns = static_cast<uint64_t>(select.Integer(7));
        rate.nLatencyMaxNs = static_cast<uint64_t>(select.Integer(8));
        rates.push_back(rate);
    }
    return nStep == SQLITE_DONE || Fail(nullptr);
}

bool CHistoryLibrary::LoadText(int64_t nId, std::string& strBmkText)
{
    if (!m_pDb)
        return false;
    CSqlStatement select(m_pDb, "SELECT bmk FROM runs WHERE id = ?1");
    if (!select.IsReady() || !select.Bind(1, nId))
        return Fail(nullptr);
    if (!StepToRun(select, nId))
        return false;
    strBmkText = select.Text(0);
    return true;
}

int64_t CHistoryLibrary::LastRunOf(const std::string& strTarget, int64_t nBefore)
{
    if (!m_pDb)
        return 0;
    // "?2 = 0" switches the bound off: nBefore 0 gives the target's newest run, any other value
    // the newest run before that id.
    CSqlStatement select(m_pDb, "SELECT id FROM runs WHERE target = ?1 AND (?2 = 0 OR id < ?2) ORDER BY id DESC LIMIT 1");
    if (!select.IsReady() || !select.Bind(1, strTarget) || !select.Bind(2, nBefore))
        return Fail(nullptr), 0;
    const int nStep = select.Step();
    if (nStep == SQLITE_ROW)
        return select.Integer(0);
    if (nStep != SQLITE_DONE)
        Fail(nullptr);
    // 0 both when the target has no run and when the query fails; only a failure sets m_strError.
    return 0;
}

bool CHistoryLibrary::Trend(const std::string& strDeviceKey, uint32_t nSize, BarDirection direction,
                            std::vector<TrendPoint>& points)
{
    points.clear();
    if (!m_pDb)
        return false;
    // The mask keeps only the run's HISTORY_MARK_PARTIAL bit, merged into each rate's own marks;
    // points come oldest first by id.
    CSqlStatement select(m_pDb, "SELECT runs.id, runs.started, rates.bps, rates.marks | (runs.marks & ?4) "
                                "FROM runs JOIN rates ON rates.run_id = runs.id WHERE runs.device_key = ?1 "
                                "AND rates.size = ?2 AND rates.direction = ?3 ORDER BY runs.id");
    if (!select.IsReady() || !select.Bind(1, strDeviceKey) || !select.Bind(2, nSize) || !select.Bind(3, direction) ||
        !select.Bind(4, HISTORY_MARK_PARTIAL))
        return Fail(nullptr);
    int nStep;
    while ((nStep = select.Step()) == SQLITE_ROW)
        points.push_back(TrendPoint{select.Integer(0), select.Text(1), static_cast<uint64_t>(select.Integer(2)),
                                    static_cast<uint32_t>(select.Integer(3))});
    return nStep == SQLITE_DONE || Fail(nullptr);
}

bool CHistoryLibrary::Delete(const std::vector<int64_t>& ids)
{
    if (!m_pDb)
        return false;
    if (m_bReadOnly) {
        m_strError = "it is read-only, or of a newer version of Tarnwick";
        return false;
    }
    if (!Execute("BEGIN IMMEDIATE"))
        return false;
    bool bOk = true;
    // Rates and devices go before their runs because foreign keys are on; all three share one
    // transaction, so a failure leaves every run as it was.
    for (const char* pszSql : {"DELETE FROM rates WHERE run_id = ?1", "DELETE FROM devices WHERE run_id = ?1",
                               "DELETE FROM runs WHERE id = ?1"}) {
        CSqlStatement remove(m_pDb, pszSql);
        bOk = bOk && remove.IsReady();
        // Once a statement fails, bOk skips every later one; Reset readies the statement for the
        // next id. An empty list commits without a change.
        for (size_t i = 0; bOk && i < ids.size(); ++i)
            bOk = remove.Bind(1, ids[i]) && remove.Step() == SQLITE_DONE && remove.Reset();
    }
    if (!bOk || !Execute("COMMIT")) {
        Fail(nullptr);
        sqlite3_exec(m_pDb, "ROLLBACK", nullptr, nullptr, nullptr);
        return false;
    }
    return true;
}

int64_t CHistoryLibrary::Count()
{
    if (!m_pDb)
        return 0;
    CSqlStatement count(m_pDb, "SELECT COUNT(*) FROM runs");
    // A failed query also gives 0, so an unreadable library counts as empty.
    return count.IsReady() && count.Step() == SQLITE_ROW ? count.Integer(0) : 0;
}
