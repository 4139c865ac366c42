#pragma once

#include "document/BenchDoc.h"
#include "document/BenchFileForms.h"
#include "history/HistoryLibrary.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

// An environment variable set for one test and put back after it.
class CScopedEnvironment
{
public:
    CScopedEnvironment(const char* pszName, const std::string& strValue) : m_strName(pszName)
    {
        if (const char* pszOld = std::getenv(pszName)) {
            m_strOld = pszOld;
            m_bHadOld = true;
        }
        setenv(pszName, strValue.c_str(), 1);
    }
    ~CScopedEnvironment()
    {
        if (m_bHadOld)
            setenv(m_strName.c_str(), m_strOld.c_str(), 1);
        else
            unsetenv(m_strName.c_str());
    }
    CScopedEnvironment(const CScopedEnvironment&) = delete;
    CScopedEnvironment& operator=(const CScopedEnvironment&) = delete;

private:
    std::string m_strName;
    std::string m_strOld;
    bool m_bHadOld = false;
};

// A run as a fixture records it: which drive, when, what it says of itself,
// its 4 KiB and 1 MiB write and read rates, and whether it was cancelled
// (which marks its rates "partial").
struct FixtureRun
{
    const char* pszModel;
    const char* pszStarted;
    const char* pszDescription;
    uint64_t nWrite4k, nRead4k, nWrite1m, nRead1m;
    bool bPartial = false;
};

// The document such a run leaves, as a finished run holds it.
inline void BuildFixtureDoc(const FixtureRun& run, CBenchDoc& doc)
{
    doc.OnNewDocument();
    doc.drive = "/tmp";
    doc.description = run.pszDescription;
    doc.iosize1 = doc.runiosize1 = 3;    // 4 KiB
    doc.iosize2 = doc.runiosize2 = 11;   // 1 MiB
    const struct
    {
        int nRow;
        uint64_t nWrite, nRead;
    } rows[] = {{3, run.nWrite4k, run.nRead4k}, {11, run.nWrite1m, run.nRead1m}};
    for (const auto& row : rows) {
        RateEntry& rate = doc.rates[row.nRow];
        rate.writebps = row.nWrite;
        rate.readbps = row.nRead;
        rate.writeiops = row.nWrite / rate.iosize;
        rate.readiops = row.nRead / rate.iosize;
        rate.flags = RATE_WRITEBPS | RATE_READBPS | RATE_WRITEIOPS | RATE_READIOPS;
        doc.maxbps = std::max({doc.maxbps, row.nWrite, row.nRead});
        doc.maxiops = std::max({doc.maxiops, rate.writeiops, rate.readiops});
    }
    doc.partial = run.bPartial ? 1 : 0;
    ContextDevice device;
    device.name = "sdx";
    device.model = run.pszModel;
    doc.context.devices = {device};
    doc.context.mountPoint = "/tmp";
    doc.context.startTime = run.pszStarted;
    doc.context.endTime = run.pszStarted;
}

// Records the run in the library at strPath, as a finished run is; its id.
inline int64_t RecordFixtureRun(const std::string& strPath, const FixtureRun& run)
{
    CBenchDoc doc;
    BuildFixtureDoc(run, doc);
    std::string strText;
    EXPECT_TRUE(BuildXmlText(doc, strText));
    CHistoryLibrary library;
    EXPECT_TRUE(library.Open(strPath, true)) << library.LastError();
    const int64_t nId = library.Record(doc, strText, doc.drive);
    EXPECT_NE(nId, 0) << library.LastError();
    return nId;
}
