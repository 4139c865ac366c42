#pragma once

#include <QString>

// Whether one of the program's own windows was open when the user last left
// it, kept in the settings beside the recent files (an empty path: the
// program's own settings) so that the next start opens it again.
bool ReadWindowOpen(const QString& strSettingsPath, const char* pszWindow);
void WriteWindowOpen(const QString& strSettingsPath, const char* pszWindow, bool bOpen);

// A choice of the user's kept the same way (File > Record Runs in History):
// pszKey's value, or bDefault when it was never set.
bool ReadChoice(const QString& strSettingsPath, const char* pszKey, bool bDefault);
void WriteChoice(const QString& strSettingsPath, const char* pszKey, bool bValue);
