#pragma once

#include <QString>

// Whether one of the program's own windows was open when the user last left
// it, kept in the settings beside the recent files (an empty path: the
// program's own settings) so that the next start opens it again.
bool ReadWindowOpen(const QString& strSettingsPath, const char* pszWindow);
void WriteWindowOpen(const QString& strSettingsPath, const char* pszWindow, bool bOpen);
