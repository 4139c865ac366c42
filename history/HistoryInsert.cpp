/*
 * Writes one recorded run into the history database as three kinds of rows. The runs row comes
 * first, and its new row id then keys one devices row per system device and one rates row per
 * summarized rate. Each kind uses one prepared statement, rebound and reset per row. Every helper
 * stops at the first bind or step SQLite refuses, so the caller can roll the whole transaction
 * back.
 */
#include "history/HistoryInsert.h"

#include "document/BenchDoc.h"
#include "history/SqlStatement.h"

#include <ctime>

namespace {
// SQLite keeps signed 64-bit integers; no rate or size comes near the top.
int64_t Stored(uint64_t nValue)
{
    // Values above INT64_MAX are clamped to it instead of wrapping to a negative number in the
    // cast.
    return nValue > static_cast<uint64_t>(INT64_MAX) ? INT64_MAX : static_cast<int64_t>(nValue);
}

bool InsertRun(sqlite3* pDb, const CBenchDoc& doc, const HistoryRun& run, const std::string& strBmkText)
{
    CSqlStatement insert(pDb, "INSERT INTO runs(started, recorded, target, mount_point, fs_type, device_key, "
                              "device_label, description, program, first_size, last_size, best_write_bps, "
                              "best_read_bps, marks, bmk, settings) "
                              "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16)");
    // The && chain binds in order and stops at the first failure; the step must return
    // SQLITE_DONE, since an INSERT yields no rows. Column 2 records the time of the insert, beside
    // the run's own start in column 1.
    return insert.IsReady() && insert.Bind(1, run.started) && insert.Bind(2, std::time(nullptr)) &&
           insert.Bind(3, run.target) && insert.Bind(4, doc.context.mountPoint) && insert.Bind(5, doc.context.fsType) &&
           insert.Bind(6, run.deviceKey) && insert.Bind(7, run.deviceLabel) && insert.Bind(8, run.description) &&
           insert.Bind(9, doc.context.programVersion) && insert.Bind(10, run.nFirstSize) &&
           insert.Bind(11, run.nLastSize) && insert.Bind(12, Stored(run.nBestWriteBps)) &&
           insert.Bind(13, Stored(run.nBestReadBps)) && insert.Bind(14, run.nMarks) && insert.Bind(15, strBmkText) &&
           insert.Bind(16, run.settings) &&
           insert.Step() == SQLITE_DONE;
}

bool InsertDevices(sqlite3* pDb, int64_t nRun, const SystemContext& context)
{
    CSqlStatement insert(pDb, "INSERT INTO devices(run_id, position, name, model, serial, firmware, vendor, "
                              "size_bytes, rotational) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)");
    if (!insert.IsReady())
        return false;
    // Positions count from 0 in the order of context.devices, so a run's devices keep their listed
    // order; an empty list inserts nothing and succeeds.
    int64_t nPosition = 0;
    for (const ContextDevice& device : context.devices) {
        // Reset after each step readies the same statement for the next device's bindings.
        if (!(insert.Bind(1, nRun) && insert.Bind(2, nPosition++) && insert.Bind(3, device.name) &&
              insert.Bind(4, device.model) && insert.Bind(5, device.serial) && insert.Bind(6, device.firmware) &&
              insert.Bind(7, device.vendor) && insert.Bind(8, Stored(device.nSizeBytes)) &&
              insert.Bind(9, device.nRotational) && insert.Step() == SQLITE_DONE && insert.Reset()))
            return false;
    }
    return true;
}

bool InsertRate(CSqlStatement& insert, int64_t nRun, const SummarizedRate& rate)
{
    const RateEntry& row = *rate.pRow;
    const bool bWrite = rate.direction == BAR_WRITE;
    // One rates row holds one direction: the write fields for BAR_WRITE, the read fields for any
    // other direction.
    const PhaseDetail& phase = bWrite ? row.writephase : row.readphase;
    const LatencySummary& latency = phase.latency;
    return insert.Bind(1, nRun) && insert.Bind(2, row.iosize) && insert.Bind(3, rate.direction) &&
           insert.Bind(4, Stored(bWrite ? row.writebps : row.readbps)) &&
           insert.Bind(5, Stored(bWrite ? row.writeiops : row.readiops)) &&
           insert.Bind(6, bWrite ? row.writedevice : row.readdevice) && insert.Bind(7, rate.nMarks) &&
           insert.Bind(8, Stored(latency.nMeanNs)) && insert.Bind(9, Stored(latency.nP50Ns)) &&
           insert.Bind(10, Stored(latency.nP99Ns)) && insert.Bind(11, Stored(latency.nP999Ns)) &&
           insert.Bind(12, Stored(latency.nMaxNs)) && insert.Bind(13, phase.nCpuPercent) &&
           insert.Bind(14, phase.nDeviceInFlightHundredths) && insert.Step() == SQLITE_DONE && insert.Reset();
}

bool InsertRates(sqlite3* pDb, int64_t nRun, const RunSummary& summary)
{
    CSqlStatement insert(pDb, "INSERT INTO rates(run_id, size, direction, bps, iops, device_share, marks, "
                              "latency_mean_ns, latency_p50_ns, latency_p99_ns, latency_p999_ns, latency_max_ns, "
                              "cpu_percent, device_queue_hundredths) "
                              "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14)");
    // The statement is prepared once and reused for every rate; InsertRate resets it after each
    // row.
    if (!insert.IsReady())
        return false;
    for (const SummarizedRate& rate : summary.rates)
        if (!InsertRate(insert, nRun, rate))
            return false;
    return true;
}

}

bool InsertRecordedRun(sqlite3* pDb, const CBenchDoc& doc, const RunSummary& summary, const std::string& strBmkText,
                       int64_t& nId)
{
    if (!InsertRun(pDb, doc, summary.run, strBmkText))
        return false;
    // Read straight after the runs insert, before the devices and rates inserts change the last
    // row id; those rows carry it as their run_id.
    nId = sqlite3_last_insert_rowid(pDb);
    return InsertDevices(pDb, nId, doc.context) && InsertRates(pDb, nId, summary);
}
