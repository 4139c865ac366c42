#pragma once

// Runs as a run would leave them in the document, for the library's tests:
// a drive, the rows 4 KiB (index 3) and 1 MiB (index 11), shares and latency.
#include "document/BenchDoc.h"

#include <cstdint>
#include <sqlite3.h>
#include <string>

// The first value of a query on a library's file, read beside the library;
// empty when it does not open or gives no row.
inline std::string QueryText(const std::string& strPath, const char* pszSql)
{
    sqlite3* pDb = nullptr;
    std::string text;
    if (sqlite3_open_v2(strPath.c_str(), &pDb, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* pStmt = nullptr;
        if (sqlite3_prepare_v2(pDb, pszSql, -1, &pStmt, nullptr) == SQLITE_OK && sqlite3_step(pStmt) == SQLITE_ROW)
            if (const auto* p = sqlite3_column_text(pStmt, 0))
                text = reinterpret_cast<const char*>(p);
        sqlite3_finalize(pStmt);
    }
    sqlite3_close(pDb);
    return text;
}

struct FixtureRun
{
    std::string model = "Fixture SSD 1TB";
    std::string serial = "FX123";
    std::string description = "nightly";
    uint64_t nWriteBps = 400'000'000;
    uint64_t nReadBps = 500'000'000;
    int16_t nReadShare = 100;   // 0 with buffered reads: served from the cache
    bool bDirect = true;
    int32_t nPartial = 0;
    std::string startTime = "2026-12-01T10:00:00+00:00";
};

inline void FillFixtureRun(CBenchDoc& doc, const FixtureRun& run, const std::string& strTarget)
{
    doc.OnNewDocument();
    doc.drive = strTarget;
    doc.description = run.description;
    doc.directio = run.bDirect ? 1 : 0;
    doc.iosize1 = doc.runiosize1 = 3;
    doc.iosize2 = doc.runiosize2 = 11;
    doc.partial = run.nPartial;
    for (int r : {3, 11}) {
        RateEntry& row = doc.rates[r];
        const uint64_t nScale = r == 3 ? 1 : 2;
        row.writebps = run.nWriteBps * nScale;
        row.readbps = run.nReadBps * nScale;
        row.writeiops = row.writebps / row.iosize;
        row.readiops = row.readbps / row.iosize;
        row.flags = RATE_WRITEBPS | RATE_READBPS | RATE_WRITEIOPS | RATE_READIOPS;
        row.writedevice = 100;
        row.readdevice = run.nReadShare;
        row.writephase.latency = LatencySummary{1000, 70'000, 60'000, 90'000, 120'000, 200'000, 300'000, 400'000};
        row.readphase.latency = LatencySummary{1000, 50'000, 40'000, 70'000, 100'000, 150'000, 250'000, 350'000};
    }
    doc.maxbps = run.nReadBps * 2;
    doc.context.mountPoint = strTarget;
    doc.context.fsType = "ext4";
    doc.context.startTime = run.startTime;
    doc.context.programVersion = "5.0.2";
    if (!run.model.empty()) {
        ContextDevice disk;
        disk.name = "nvme0n1";
        disk.model = run.model;
        disk.serial = run.serial;
        disk.firmware = "1B2QEXM7";
        disk.nSizeBytes = 1'000'204'886'016;
        disk.nRotational = 0;
        doc.context.devices.push_back(disk);
    }
}
