/*
 * Keeps the recent paths in memory and mirrors them into the "Recent File List" group of the
 * settings, one key per entry. The constructor caps the size and loads. Add and Remove edit the
 * vector, rewrite the whole group and then call the changed handler. Each load or save opens its
 * own QSettings, either an INI file or the program's default.
 */
#include "platform/qt/RecentFiles.h"

#include <QSettings>

#include <algorithm>
#include <memory>

namespace {
const char SECTION[] = "Recent File List";

std::unique_ptr<QSettings> OpenSettings(const QString& strPath)
{
    if (strPath.isEmpty())
        return std::make_unique<QSettings>();
    return std::make_unique<QSettings>(strPath, QSettings::IniFormat);
}

// Keys are one-based: index 0 is stored as File1 and index 3 as File4.
QString Key(int nIndex)
{
    return QStringLiteral("File%1").arg(nIndex + 1);
}
}

// Members are set before Load runs, since it reads both; a cap of 0 clamps to 1.
CRecentFileList::CRecentFileList(const QString& strSettingsPath, int nMaxFiles)
    : m_strSettingsPath(strSettingsPath), m_nMaxFiles(std::clamp(nMaxFiles, 1, MAX_RECENT_FILES))
{
    Load();
}

void CRecentFileList::Add(const std::string& strPath)
{
    if (strPath.empty() || m_bReadOnly)
        return;
    // Erasing first moves a repeated path to the front: with A,B,C,D and a cap of 4, adding C
    // gives C,A,B,D and adding E gives E,A,B,C.
    std::erase(m_paths, strPath);
    m_paths.insert(m_paths.begin(), strPath);
    if (static_cast<int>(m_paths.size()) > m_nMaxFiles)
        m_paths.resize(m_nMaxFiles);
    Save();
    if (m_onChanged)
        m_onChanged();
}

void CRecentFileList::Remove(int nIndex)
{
    if (nIndex < 0 || nIndex >= static_cast<int>(m_paths.size()) || m_bReadOnly)
        return;
    m_paths.erase(m_paths.begin() + nIndex);
    Save();
    if (m_onChanged)
        m_onChanged();
}

QString CRecentFileList::MenuText(int nIndex, const std::string& strPath)
{
    QString path = QString::fromStdString(strPath);
    // A single & would make the next letter a mnemonic; the leading & before the number makes the
    // digit one.
    path.replace(QLatin1Char('&'), QLatin1String("&&"));
    return QStringLiteral("&%1 %2").arg(nIndex + 1).arg(path);
}

void CRecentFileList::Load()
{
    auto settings = OpenSettings(m_strSettingsPath);
    settings->beginGroup(QLatin1String(SECTION));
    // Only keys up to the cap are read, and blanks and repeats are skipped, so File1 and File3
    // alone load as two entries.
    for (int i = 0; i < m_nMaxFiles; ++i) {
        const std::string path = settings->value(Key(i)).toString().toStdString();
        if (!path.empty() && std::find(m_paths.begin(), m_paths.end(), path) == m_paths.end())
            m_paths.push_back(path);
    }
    settings->endGroup();
}

void CRecentFileList::Save() const
{
    auto settings = OpenSettings(m_strSettingsPath);
    // Clearing the group first drops keys past the new size, such as File4 after one of four
    // entries is removed.
    settings->remove(QLatin1String(SECTION));
    settings->beginGroup(QLatin1String(SECTION));
    for (int i = 0; i < static_cast<int>(m_paths.size()); ++i)
        settings->setValue(Key(i), QString::fromStdString(m_paths[i]));
    settings->endGroup();
    settings->sync();
}
