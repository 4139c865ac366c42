#pragma once

#include <cstdint>
#include <sqlite3.h>
#include <string>

// One prepared statement, finalized when it goes: every path out of a
// query, the failing ones too, leaves nothing open on the connection.
class CSqlStatement final
{
public:
    CSqlStatement(sqlite3* pDb, const char* pszSql)
    {
        if (sqlite3_prepare_v2(pDb, pszSql, -1, &m_pStmt, nullptr) != SQLITE_OK)
            m_pStmt = nullptr;
    }
    ~CSqlStatement() { sqlite3_finalize(m_pStmt); }
    CSqlStatement(const CSqlStatement&) = delete;
    CSqlStatement& operator=(const CSqlStatement&) = delete;

    bool IsReady() const { return m_pStmt != nullptr; }

    // Parameters count from 1, as SQLite's do; each returns whether it held.
    bool Bind(int n, int64_t nValue) { return sqlite3_bind_int64(m_pStmt, n, nValue) == SQLITE_OK; }
    bool Bind(int n, const std::string& text)
    {
        return sqlite3_bind_text(m_pStmt, n, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT) == SQLITE_OK;
    }

    // SQLITE_ROW with a row to read, SQLITE_DONE at the end, else the error.
    int Step() { return sqlite3_step(m_pStmt); }
    bool Reset() { return sqlite3_reset(m_pStmt) == SQLITE_OK && sqlite3_clear_bindings(m_pStmt) == SQLITE_OK; }

    int64_t Integer(int nColumn) const { return sqlite3_column_int64(m_pStmt, nColumn); }
    std::string Text(int nColumn) const
    {
        const auto* pText = sqlite3_column_text(m_pStmt, nColumn);
        return pText ? std::string(reinterpret_cast<const char*>(pText),
                                   static_cast<size_t>(sqlite3_column_bytes(m_pStmt, nColumn)))
                     : std::string();
    }

private:
    sqlite3_stmt* m_pStmt = nullptr;
};
