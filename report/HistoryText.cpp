#include "report/HistoryText.h"

#include "document/BenchTables.h"
#include "report/RateFormat.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace {

// The instant of an ISO 8601 time with its offset; false for anything else.
bool ParseIsoTime(const std::string& strText, std::time_t& instant)
{
    int nYear = 0, nMonth = 0, nDay = 0, nHour = 0, nMinute = 0, nSecond = 0, nUsed = 0;
    if (std::sscanf(strText.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%n", &nYear, &nMonth, &nDay, &nHour, &nMinute,
                    &nSecond, &nUsed) != 6)
        return false;
    std::string strZone = strText.substr(static_cast<size_t>(nUsed));
    // Fractions of a second are not shown.
    if (!strZone.empty() && strZone[0] == '.') {
        const size_t nEnd = strZone.find_first_not_of("0123456789", 1);
        strZone = nEnd == std::string::npos ? std::string() : strZone.substr(nEnd);
    }
    long nOffsetSeconds = 0;
    if (strZone == "Z") {
        nOffsetSeconds = 0;
    } else {
        int nZoneHours = 0, nZoneMinutes = 0;
        char cSign = 0;
        if (std::sscanf(strZone.c_str(), "%c%2d:%2d%n", &cSign, &nZoneHours, &nZoneMinutes, &nUsed) != 3 ||
            (cSign != '+' && cSign != '-') || static_cast<size_t>(nUsed) != strZone.size())
            return false;
        nOffsetSeconds = (nZoneHours * 60L + nZoneMinutes) * 60L * (cSign == '-' ? -1 : 1);
    }
    if (nMonth < 1 || nMonth > 12 || nDay < 1 || nDay > 31 || nHour > 23 || nMinute > 59 || nSecond > 60)
        return false;
    std::tm utc{};
    utc.tm_year = nYear - 1900;
    utc.tm_mon = nMonth - 1;
    utc.tm_mday = nDay;
    utc.tm_hour = nHour;
    utc.tm_min = nMinute;
    utc.tm_sec = nSecond;
    instant = timegm(&utc) - nOffsetSeconds;
    return true;
}

}

std::string HistoryDateText(const std::string& strStarted)
{
    std::time_t instant = 0;
    std::tm local{};
    if (!ParseIsoTime(strStarted, instant) || !localtime_r(&instant, &local))
        return strStarted;
    char szText[32];
    std::strftime(szText, sizeof szText, "%Y-%m-%d %H:%M", &local);
    return szText;
}

std::string TransferSizeText(uint32_t nBytes)
{
    for (const TransferSize& size : g_TransferSizes)
        if (size.bytes == nBytes)
            return size.label;
    return std::to_string(nBytes) + " B";
}

std::string SizeRangeText(uint32_t nFirstSize, uint32_t nLastSize)
{
    if (nFirstSize == 0 && nLastSize == 0)
        return "";
    if (nFirstSize == nLastSize || nLastSize == 0)
        return TransferSizeText(nFirstSize ? nFirstSize : nLastSize);
    if (nFirstSize == 0)
        return TransferSizeText(nLastSize);
    return TransferSizeText(nFirstSize) + " - " + TransferSizeText(nLastSize);
}

std::string HistoryRateText(uint64_t nBytesPerSecond, RateUnit unit)
{
    if (nBytesPerSecond == 0)
        return "";
    return FormatRateText(nBytesPerSecond, unit == UNITS_IOPS ? UNITS_DECIMAL : unit);
}

std::vector<std::string> TrendDateLabels(const std::vector<std::string>& started)
{
    std::vector<std::string> dates;
    for (const std::string& strStarted : started)
        dates.push_back(HistoryDateText(strStarted));
    // "YYYY-MM-DD HH:MM": the day is the first ten characters.
    const bool bOneDay = std::all_of(dates.begin(), dates.end(), [&](const std::string& strDate) {
        return strDate.size() == 16 && strDate.compare(0, 10, dates.front(), 0, 10) == 0;
    });
    for (std::string& strDate : dates)
        strDate = bOneDay ? strDate.substr(11) : strDate.substr(0, 10);
    return dates;
}
