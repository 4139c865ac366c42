/*
 * Reads and writes boolean flags in the settings: a window's open flag under the Windows group,
 * and a choice under its bare key. Each call opens its own QSettings, the default one or an INI
 * file, and each write syncs at once.
 */
#include "platform/qt/WindowSettings.h"

#include <QSettings>

#include <memory>

namespace {
const char SECTION[] = "Windows";

std::unique_ptr<QSettings> OpenSettings(const QString& strPath)
{
    if (strPath.isEmpty())
        return std::make_unique<QSettings>();
    return std::make_unique<QSettings>(strPath, QSettings::IniFormat);
}

QString Key(const char* pszWindow)
{
    // A window named Log is kept under Windows/Log.
    return QString::fromLatin1(SECTION) + QLatin1Char('/') + QString::fromLatin1(pszWindow);
}
}

bool ReadWindowOpen(const QString& strSettingsPath, const char* pszWindow)
{
    // A key that was never written reads as false, so a window opens only after it was recorded as
    // open.
    return OpenSettings(strSettingsPath)->value(Key(pszWindow), false).toBool();
}

void WriteWindowOpen(const QString& strSettingsPath, const char* pszWindow, bool bOpen)
{
    const auto pSettings = OpenSettings(strSettingsPath);
    pSettings->setValue(Key(pszWindow), bOpen);
    pSettings->sync();
}

bool ReadChoice(const QString& strSettingsPath, const char* pszKey, bool bDefault)
{
    return OpenSettings(strSettingsPath)->value(QString::fromLatin1(pszKey), bDefault).toBool();
}

void WriteChoice(const QString& strSettingsPath, const char* pszKey, bool bValue)
{
    const auto pSettings = OpenSettings(strSettingsPath);
    pSettings->setValue(QString::fromLatin1(pszKey), bValue);
    pSettings->sync();
}
