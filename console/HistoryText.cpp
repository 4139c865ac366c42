/*
 * Formats the history's run list and a drive's trend blocks as plain, column-aligned text. For the
 * list, RowOf turns each run into nine cells. Each column's width is the widest of its heading and
 * all its cells. JoinRow then pads numeric columns on the left and text columns on the right, and
 * joins the cells with two spaces. A trend block pads its run ids and rates to the widest in the
 * block, and draws a '#' bar that TrendBarLength scales to the block's largest rate.
 */
#include "console/HistoryText.h"

#include "console/HistoryOptions.h"
#include "platform/base/TerminalText.h"
#include "report/HistoryText.h"
#include "report/RateFormat.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace {

// The heading in HistoryListText, RowOf and RIGHT_ALIGNED each hold exactly this many entries, so
// all three change together.
constexpr int LIST_COLUMNS = 9;
using ListRow = std::array<std::string, LIST_COLUMNS>;

// Columns of numbers are aligned on the right, texts on the left.
constexpr std::array<bool, LIST_COLUMNS> RIGHT_ALIGNED = {true, false, false, false, false, true, true, false, false};

std::string RateOrDash(uint64_t nBps)
{
    // A zero rate prints "-" instead of a formatted zero.
    return nBps ? FormatRateText(nBps, UNITS_DECIMAL) : std::string("-");
}

std::string MarksOrDash(uint32_t nMarks)
{
    const std::string strMarks = HistoryMarksText(nMarks);
    return strMarks.empty() ? std::string("-") : strMarks;
}

ListRow RowOf(const HistoryRun& run)
{
    // Sizes show "-" only when both the first and last size are zero; texts that come from the run
    // pass through TerminalField before they are measured.
    return {std::to_string(run.nId),
            HistoryDateText(run.started),
            TerminalField(run.target),
            run.deviceLabel.empty() ? std::string("-") : TerminalField(run.deviceLabel),
            run.nFirstSize || run.nLastSize ? SizeRangeText(run.nFirstSize, run.nLastSize) : std::string("-"),
            RateOrDash(run.nBestWriteBps),
            RateOrDash(run.nBestReadBps),
            MarksOrDash(run.nMarks),
            TerminalField(run.description)};
}

void AppendPadded(std::string& line, const std::string& text, size_t nWidth, bool bRight)
{
    // A text wider than nWidth gets no padding and is not cut, which is why widths are taken from
    // every row first.
    const std::string padding(nWidth > text.size() ? nWidth - text.size() : 0, ' ');
    line += bRight ? padding + text : text + padding;
}

std::string JoinRow(const ListRow& row, const std::array<size_t, LIST_COLUMNS>& widths)
{
    std::string line;
    for (int i = 0; i < LIST_COLUMNS; ++i) {
        if (i > 0)
            line += "  ";
        AppendPadded(line, row[i], widths[i], RIGHT_ALIGNED[i]);
    }
    // Drops the padding after the last non-blank cell, for example an empty description, so lines
    // carry no trailing spaces.
    line.erase(line.find_last_not_of(' ') + 1);
    return line + "\n";
}

}

std::string HistoryDateText(const std::string& started)
{
    return TerminalField(RunDateText(started));
}

std::string HistoryListText(const std::vector<HistoryRun>& runs)
{
    const ListRow heading = {"ID", "Date", "Target", "Device", "Sizes", "Best write", "Best read", "Marks",
                             "Description"};
    std::vector<ListRow> rows;
    rows.reserve(runs.size());
    for (const HistoryRun& run : runs)
        rows.push_back(RowOf(run));
    // Widths start from the headings, so "Best write" keeps its column 10 wide even when every
    // rate is "-".
    std::array<size_t, LIST_COLUMNS> widths = {};
    for (int i = 0; i < LIST_COLUMNS; ++i)
        widths[i] = heading[i].size();
    for (const ListRow& row : rows)
        for (int i = 0; i < LIST_COLUMNS; ++i)
            widths[i] = std::max(widths[i], row[i].size());
    std::string text = JoinRow(heading, widths);
    for (const ListRow& row : rows)
        text += JoinRow(row, widths);
    return text;
}

int TrendBarLength(uint64_t nBps, uint64_t nLargest)
{
    // A zero rate gets an empty bar, and a zero largest rate would otherwise divide by zero.
    if (nBps == 0 || nLargest == 0)
        return 0;
    const double dShare = static_cast<double>(nBps) / static_cast<double>(nLargest);
    // Rounds half up: with a width of 40, 30 against a largest of 100 gives 0.3*40+0.5 = 12.5,
    // which truncates to 12; the clamp keeps any nonzero rate at least one '#'.
    const int nLength = static_cast<int>(dShare * TREND_BAR_WIDTH + 0.5);
    return std::clamp(nLength, 1, TREND_BAR_WIDTH);
}

std::string TrendBlockText(const std::string& strDevice, uint32_t nSize, BarDirection direction,
                           const std::vector<TrendPoint>& points)
{
    std::string text = TerminalField(strDevice) + ", " + TransferSizeText(nSize) + ", " +
                       (direction == BAR_WRITE ? "write" : "read") + ":\n";
    if (points.empty())
        return text + "  No run of this drive measured it.\n";
    uint64_t nLargest = 0;
    size_t nIdWidth = 0;
    size_t nRateWidth = 0;
    for (const TrendPoint& point : points) {
        nLargest = std::max(nLargest, point.nBps);
        nIdWidth = std::max(nIdWidth, std::to_string(point.nRunId).size());
        // Measures the same text that is printed, so "-" for a zero rate is counted too.
        nRateWidth = std::max(nRateWidth, RateOrDash(point.nBps).size());
    }
    for (const TrendPoint& point : points) {
        std::string line = "  " + HistoryDateText(point.started) + "  ";
        AppendPadded(line, std::to_string(point.nRunId), nIdWidth, true);
        line += "  ";
        AppendPadded(line, RateOrDash(point.nBps), nRateWidth, true);
        line += "  ";
        // The bar is padded to the full TREND_BAR_WIDTH so the marks line up; when there are no
        // marks, the erase below removes that padding.
        AppendPadded(line, std::string(static_cast<size_t>(TrendBarLength(point.nBps, nLargest)), '#'),
                     TREND_BAR_WIDTH, false);
        line += "  " + HistoryMarksText(point.nMarks);
        line.erase(line.find_last_not_of(' ') + 1);
        text += line + "\n";
    }
    return text;
}
