#pragma once

#include "platform/qt/Commands.h"

#include <QString>

#include <functional>
#include <string>
#include <vector>

// The recent-file list of the File menu: at most four paths, most recent
// first, kept in the program's settings so the next start shows them again.
class CRecentFileList
{
public:
    // An empty settings path uses the program's own settings (QSettings with
    // the organisation and application names); tests give an INI file.
    explicit CRecentFileList(const QString& strSettingsPath = {}, int nMaxFiles = MAX_RECENT_FILES);

    // Puts the path first; an entry with the same path moves instead of doubling.
    void Add(const std::string& strPath);
    // Drops the entry at the index (a file that no longer opens).
    void Remove(int nIndex);
    // Read-only, Add and Remove change nothing, in memory or in the settings:
    // an unattended run is a script's, and its file (often a temporary one)
    // does not belong in the user's File menu.
    void SetReadOnly(bool bReadOnly) { m_bReadOnly = bReadOnly; }
    const std::vector<std::string>& Paths() const { return m_paths; }
    bool IsReadOnly() const { return m_bReadOnly; }
    // Where the list is kept; other remembered choices go beside it.
    const QString& SettingsPath() const { return m_strSettingsPath; }

    // The menu text of an entry: "&1 /path/run1.bmk", ampersands doubled.
    static QString MenuText(int nIndex, const std::string& strPath);

    // Called after every change, so the menu follows.
    void SetChangedHandler(std::function<void()> handler) { m_onChanged = std::move(handler); }

private:
    void Load();
    void Save() const;

    QString m_strSettingsPath;
    int m_nMaxFiles;
    bool m_bReadOnly = false;
    std::vector<std::string> m_paths;
    std::function<void()> m_onChanged;
};
