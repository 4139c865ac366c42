/*
 * Turns a run's stored start time, transfer sizes and best rate into the history window's texts,
 * and shortens the trend axis's dates to a day or, within one day, a time.
 */
#include "report/HistoryText.h"

#include "document/BenchTables.h"
#include "report/RateFormat.h"

#include <algorithm>

std::string RunDateText(const std::string& strStarted)
{
    // "YYYY-MM-DDTHH:MM", the clock where the run ran (as the command line
    // prints it): anything else is shown as the library holds it.
    if (strStarted.size() < 16 || strStarted[4] != '-' || strStarted[10] != 'T' || strStarted[13] != ':')
        return strStarted;
    // Only the date, hours and minutes are kept; the seconds and the offset are dropped without
    // being applied, so the time stays the run's own clock.
    std::string strText = strStarted.substr(0, 16);
    strText[10] = ' ';
    return strText;
}

std::string HistoryRunName(int64_t nId, const std::string& strStarted)
{
    const std::string strName = "run " + std::to_string(nId) + " of the history";
    return strStarted.empty() ? strName : strName + " (" + RunDateText(strStarted) + ")";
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
    // A zero end counts as missing, so either end alone gives a single size, as do two equal ends.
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
        dates.push_back(RunDateText(strStarted));
    // "YYYY-MM-DD HH:MM": the day is the first ten characters.
    const bool bOneDay = std::all_of(dates.begin(), dates.end(), [&](const std::string& strDate) {
        // One day only when every date kept the 16-character form and shares the first one's first
        // ten characters; one text RunDateText left unchanged makes all the labels days.
        return strDate.size() == 16 && strDate.compare(0, 10, dates.front(), 0, 10) == 0;
    });
    for (std::string& strDate : dates)
        strDate = bOneDay ? strDate.substr(11) : strDate.substr(0, 10);
    return dates;
}
