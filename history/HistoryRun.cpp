/*
 * Turns HistoryMark bits into readable words, joined by commas.
 */
#include "history/HistoryRun.h"

std::string HistoryMarksText(uint32_t nMarks)
{
    static const struct
    {
        HistoryMark mark;
        const char* pszWords;
    } s_aWords[] = {
        {HISTORY_MARK_CACHED, "cached"},         {HISTORY_MARK_COMPRESSED, "compressed"},
        {HISTORY_MARK_STALLED, "stalled"},       {HISTORY_MARK_AMPLIFIED, "amplified"},
        {HISTORY_MARK_CPU_BOUND, "CPU-bound"},   {HISTORY_MARK_MERGED, "merged"},
        {HISTORY_MARK_DATA_ERRORS, "data errors"}, {HISTORY_MARK_PARTIAL, "partial"},
    };
    std::string text;
    // Walking the table rather than the bits keeps the words in the table's order, and bits
    // missing from it add nothing; nMarks 5 gives "cached, stalled".
    for (const auto& word : s_aWords)
        if (nMarks & word.mark) {
            if (!text.empty())
                text += ", ";
            text += word.pszWords;
        }
    return text;
}
