#pragma once

#include "history/HistoryRun.h"

#include <cstdint>
#include <string>
#include <vector>

class CBenchDoc;
class CSqlStatement;
struct sqlite3;

// The results library: every run that measured something, in one SQLite
// database with a write-ahead log. A run is written in one transaction, so
// a process killed at any moment leaves every earlier run and none half.
// Each call returns false, with LastError() saying why, when SQLite or the
// file system refused; nothing here shows a box or ends the program.
class CHistoryLibrary final
{
public:
    // The schema this version reads and writes (PRAGMA user_version). An
    // older library is brought up to it when opened for writing.
    static constexpr int SCHEMA_VERSION = 2;

    CHistoryLibrary() = default;
    ~CHistoryLibrary();
    CHistoryLibrary(const CHistoryLibrary&) = delete;
    CHistoryLibrary& operator=(const CHistoryLibrary&) = delete;

    // Opens the library at strPath. bWrite: its folder and the file are made
    // where missing; without it a missing library is an error. An older
    // schema is migrated wherever the file may be written; a library of a
    // newer schema opens for reading only.
    bool Open(const std::string& strPath, bool bWrite);
    void Close();
    bool IsOpen() const { return m_pDb != nullptr; }
    const std::string& Path() const { return m_strPath; }
    const std::string& LastError() const { return m_strError; }

    // Adds a run: doc's settings, context, rates and evidence, with
    // strBmkText (the result file's text, as saving doc writes it) and the
    // folder it tested. Its id, or 0 on failure.
    int64_t Record(const CBenchDoc& doc, const std::string& strBmkText, const std::string& strTarget);

    // The runs the filter selects, newest first.
    bool List(const HistoryFilter& filter, std::vector<HistoryRun>& runs);
    // The drives of every run, the one with the most runs first.
    bool Devices(std::vector<HistoryDevice>& devices);
    // One run; false when there is none with the id.
    bool Find(int64_t nId, HistoryRun& run);
    // Its rates, by size, write before read.
    bool Rates(int64_t nId, std::vector<HistoryRate>& rates);
    // The text of its result file, which opens as the file did.
    bool LoadText(int64_t nId, std::string& strBmkText);
    // The newest run of the folder before nBefore (0: of all); 0 when none.
    int64_t LastRunOf(const std::string& strTarget, int64_t nBefore = 0);
    // The rate of one size and direction over a drive's runs, oldest first.
    bool Trend(const std::string& strDeviceKey, uint32_t nSize, BarDirection direction,
               std::vector<TrendPoint>& points);
    // Removes runs; ids that are not there are passed over.
    bool Delete(const std::vector<int64_t>& ids);
    // The number of runs.
    int64_t Count();

private:
    bool Fail(const char* pszWhat);
    bool Execute(const char* pszSql);
    // The statement's row of run nId; false, saying why, without one.
    bool StepToRun(CSqlStatement& select, int64_t nId);
    bool Migrate(bool bWritable);

    sqlite3* m_pDb = nullptr;
    std::string m_strPath;
    std::string m_strError;
    bool m_bReadOnly = false;
};

// Which drive a run measured, as its key and its label (HistoryRun).
void HistoryDeviceOf(const CBenchDoc& doc, const std::string& strTarget, std::string& strKey,
                     std::string& strLabel);

// A run of the library read into doc as File > Open reads its file; false
// with the reason when there is no such run or its text does not open.
bool LoadHistoryRun(CHistoryLibrary& library, int64_t nId, CBenchDoc& doc, std::string& strReason);
