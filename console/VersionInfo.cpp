#include "console/VersionInfo.h"

#include <cstdio>
#include <cstring>

namespace {

const VersionTranslation g_Translations[] = {{0x0409, 0x04B0}};

const VersionString g_EnglishStrings[] = {
    {"CompanyName", "Vessary"},
    {"FileDescription", "Tarnwick disk benchmark"},
    {"FileVersion", "5.00.2"},
    {"InternalName", "tarnwick"},
    {"LegalCopyright", "Copyright (C) 2026 Vessary. All rights reserved."},
    {"ProductName", "Vessary Tarnwick"},
    {"ProductVersion", "5.00.2"},
};

// This key must equal the first translation's two numbers printed as four lower-case hex digits
// each, or GetLegalNotice finds no table and returns UNKNOWN.
const VersionStringTable g_StringTables[] = {
    {"040904b0", g_EnglishStrings, sizeof g_EnglishStrings / sizeof g_EnglishStrings[0]},
};

const VersionInfoRecord g_ProgramVersionInfo = {
    g_Translations,
    sizeof g_Translations / sizeof g_Translations[0],
    g_StringTables,
    sizeof g_StringTables / sizeof g_StringTables[0],
};

constexpr const char* TRANSLATION_PATH = "\\VarFileInfo\\Translation";
constexpr const char* STRING_PREFIX = "\\StringFileInfo\\";

}

const VersionInfoRecord* GetProgramVersionInfo()
{
    return &g_ProgramVersionInfo;
}

bool QueryVersionTranslation(const VersionInfoRecord& record, const char* pszPath, VersionTranslation& first)
{
    // Only the exact translation path answers, and a record with no translations fails instead of
    // reading an empty array.
    if (!pszPath || std::strcmp(pszPath, TRANSLATION_PATH) != 0 || !record.translations || record.translationCount == 0)
        return false;
    first = record.translations[0];
    return true;
}

bool QueryVersionString(const VersionInfoRecord& record, const char* pszPath, std::string& value)
{
    const size_t prefix = std::strlen(STRING_PREFIX);
    if (!pszPath || std::strncmp(pszPath, STRING_PREFIX, prefix) != 0)
        return false;
    // The table key runs up to the next backslash, and everything after that backslash, including
    // any further backslashes, is taken as the string's name.
    const char* table = pszPath + prefix;
    const char* slash = std::strchr(table, '\\');
    if (!slash)
        return false;
    const std::string tableKey(table, slash);
    for (size_t t = 0; t < record.tableCount && record.tables; ++t) {
        const VersionStringTable& strings = record.tables[t];
        // Tables with a null key are skipped. The first table whose key matches and holds the name
        // wins, and a null value reads as an empty string.
        if (!strings.langCodePage || tableKey != strings.langCodePage)
            continue;
        for (size_t i = 0; i < strings.count; ++i) {
            if (strings.strings[i].key && std::strcmp(strings.strings[i].key, slash + 1) == 0) {
                value = strings.strings[i].value ? strings.strings[i].value : "";
                return true;
            }
        }
    }
    return false;
}

const char* GetVersionText()
{
    return "5.00.2";
}

std::string GetLegalNotice(const VersionInfoRecord* pRecord)
{
    std::string result = "UNKNOWN";
    if (!pRecord)
        return result;
    VersionTranslation first{};
    if (!QueryVersionTranslation(*pRecord, TRANSLATION_PATH, first))
        return result;
    char path[64];
    // Each number is printed as four lower-case hex digits, so only lower-case table keys match,
    // and 64 bytes hold the prefix, the eight digits and the name.
    std::snprintf(path, sizeof path, "\\StringFileInfo\\%04x%04x\\LegalCopyright", first.language, first.codePage);
    std::string notice;
    if (QueryVersionString(*pRecord, path, notice))
        result = notice;
    return result;
}

std::string GetLegalNotice()
{
    return GetLegalNotice(GetProgramVersionInfo());
}
