#pragma once

// Runs recorded in a private library for the tests of what reads it: real
// documents saved to their text and added with CHistoryLibrary::Record, as
// a finished run is. Only for test programs that link the history library.

#include "document/BenchDoc.h"
#include "document/BenchFileForms.h"
#include "history/HistoryLibrary.h"

#include <cstdint>
#include <string>
#include <vector>

namespace history_fixture {

// One fixture run: its target, start, description, and write and read
// rates for each size from the first (an index of the transfer sizes).
struct FixtureRun
{
    std::string target;
    std::string started;   // "2026-12-01T10:00:00+00:00"
    std::string description;
    int nFirstSize = 3;    // 4 KiB
    std::vector<uint64_t> writeBps;
    std::vector<uint64_t> readBps;
    std::string model;     // the drive's model; empty: the drive is known by its target
};

// The document a run of fixture would have saved.
inline void FillFixtureDoc(const FixtureRun& fixture, CBenchDoc& doc)
{
    doc.drive = fixture.target;
    doc.description = fixture.description;
    doc.context.startTime = fixture.started;
    doc.context.endTime = fixture.started;
    if (!fixture.model.empty()) {
        ContextDevice device;
        device.name = "nvme0n1";
        device.model = fixture.model;
        doc.context.devices.push_back(device);
    }
    doc.iosize1 = doc.runiosize1 = fixture.nFirstSize;
    doc.iosize2 = doc.runiosize2 = fixture.nFirstSize + static_cast<int32_t>(fixture.writeBps.size()) - 1;
    for (size_t i = 0; i < fixture.writeBps.size(); ++i) {
        RateEntry& row = doc.rates[fixture.nFirstSize + static_cast<int>(i)];
        row.writebps = fixture.writeBps[i];
        row.readbps = i < fixture.readBps.size() ? fixture.readBps[i] : 0;
        row.writeiops = row.writebps / row.iosize;
        row.readiops = row.readbps / row.iosize;
        row.flags = RATE_WRITEBPS | RATE_WRITEIOPS | (row.readbps ? RATE_READBPS | RATE_READIOPS : 0);
        doc.maxbps = std::max({doc.maxbps, row.writebps, row.readbps});
        doc.maxiops = std::max({doc.maxiops, row.writeiops, row.readiops});
    }
}

// The result file's text as a save writes it: CR LF line ends.
inline std::string SavedText(const CBenchDoc& doc)
{
    std::string saved;
    return BuildSavedBytes(doc, saved) ? saved : std::string();
}

// Adds the run to the library; its id, 0 on failure.
inline int64_t RecordFixture(CHistoryLibrary& library, const FixtureRun& fixture)
{
    CBenchDoc doc;
    FillFixtureDoc(fixture, doc);
    return library.Record(doc, SavedText(doc), fixture.target);
}

}   // namespace history_fixture
