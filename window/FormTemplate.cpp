#include "window/FormTemplate.h"

#include "window/ResultsTable.h"

#include <vector>

namespace {

void AddResultsControls(std::vector<FormControl>& c);

// The settings, the description and the run's status, in tab order.
std::vector<FormControl> BuildControls()
{
    using K = ControlKind;
    constexpr int R = WORKERS_ROW_DU;
    std::vector<FormControl> c = {
        {IDC_DRIVE_LABEL, K::Label, "&Drive:", 3, 6, 21, 8, false},
        {IDC_DRIVE, K::DropList, "", 58, 4, 190, 276, false},
        {IDC_BROWSE, K::PushButton, "...", 39, 4, 17, 13, false},
        {IDC_IOSIZE_LABEL, K::Label, "I/O Si&ze:", 3, 22, 47, 8, false},
        {IDC_IOSIZE1, K::DropList, "", 58, 20, 52, 260, false},
        {IDC_TO_LABEL, K::Label, "&to", 112, 22, 8, 8, false},
        {IDC_IOSIZE2, K::DropList, "", 122, 20, 52, 260, false},
        {IDC_ACCESS_LABEL, K::Label, "&Access:", 177, 22, 26, 8, false},
        {IDC_ACCESS, K::DropList, "", 204, 20, 56, 40, false},
        {IDC_FILESIZE_LABEL, K::Label, "&File Size:", 3, 38, 45, 8, false},
        {IDC_FILESIZE, K::DropList, "", 58, 36, 52, 244, false},
        {IDC_PHASE_LABEL, K::Label, "Measure each size f&or:", 122, 38, 80, 8, false},
        {IDC_PHASE, K::DropList, "", 204, 36, 40, 80, false},
        {IDC_PATTERN_LABEL, K::Label, "Test &Pattern:", 3, 54, 42, 8, false},
        {IDC_PATTERN, K::DropList, "", 58, 52, 52, 228, false},
        {IDC_CONTINUOUS, K::CheckBox, "R&un Continuously for:", 122, 54, 83, 10, false},
        {IDC_RUNTIME, K::NumberEdit, "", 204, 53, 22, 12, false},
        {IDC_MINUTES_LABEL, K::Label, "&minutes", 227, 55, 25, 8, false},
        {IDC_DIRECTIO, K::CheckBox, "Di&rect I/O", 265, 6, 44, 10, false},
        {IDC_WRITECACHE, K::CheckBox, "Bypass &Write Cache", 265, 22, 80, 10, false},
        {IDC_VERIFY, K::CheckBox, "&Verify Data", 265, 38, 51, 10, false},
        {IDC_QUEUEDEPTH_LABEL, K::Label, "&Queue Depth:", 265, 55, 47, 8, false},
        {IDC_QUEUEDEPTH, K::DropList, "", 316, 52, 30, 227, false},
        // A row of its own under the queue depth, the other setting of how
        // much runs at once; everything below moves down by it.
        {IDC_WORKERS_LABEL, K::Label, "Wor&kers:", 265, 71, 47, 8, false},
        {IDC_WORKERS, K::DropList, "", 316, 68, 30, 110, false},
        {IDC_DESCRIPTION, K::MultiLineEdit, "", 3, R + 69, 220, 28, false},
        {IDC_STATUS, K::Label, "Initializing Benchmark...", 226, R + 75, 78, 9, true},
        {IDC_PROGRESS, K::Progress, "", 225, R + 87, 122, 10, true},
        {IDC_START, K::PushButton, "&Start", 305, R + 71, 42, 12, false},
        // Where the status line and progress bar are during a run.
        {IDC_EVIDENCE, K::Note, "", 226, R + 68, 77, 30, true},
        {IDC_RESULTS_GROUP, K::GroupBox, "Test Results", 3, R + 98, 344, 228, false},
    };
    AddResultsControls(c);
    return c;
}

// The results group's contents after the settings: the table's columns
// around the chart, the axis, the legend, the units and the banner.
void AddResultsControls(std::vector<FormControl>& c)
{
    using K = ControlKind;
    constexpr int R = WORKERS_ROW_DU;
    for (int k = 0; k < NUM_TABLE_SLOTS; ++k)
        c.push_back({IDC_TABLE_SIZE + k, K::LabelRight, "", 7, R + 118 + 9 * k, 27, 8, false});
    c.push_back({IDC_CHART, K::ChartFrame, "", 37, R + 115, 200, 193, false});
    for (int k = 0; k < NUM_TABLE_SLOTS; ++k)
        c.push_back({IDC_TABLE_WRITE + k, K::LabelRight, "", 238, R + 118 + 9 * k, 49, 8, false});
    for (int k = 0; k < NUM_TABLE_SLOTS; ++k)
        c.push_back({IDC_TABLE_READ + k, K::LabelRight, "", 289, R + 118 + 9 * k, 49, 8, false});
    static const char* const kAxis[] = {"0", "10", "20", "30", "40", "50", "60", "70", "80", "90", "100"};
    c.push_back({IDC_AXIS_FIRST, K::LabelCentre, kAxis[0], 30, R + 308, 14, 8, false});
    for (int i = 0; i < 10; ++i)
        c.push_back({IDC_AXIS_FIRST + 1 + i, K::LabelCentre, kAxis[i + 1], 48 + 20 * i, R + 308, 18, 8, false});
    const FormControl tail[] = {
        {IDC_AXIS_CAPTION, K::Label, "Transfer Rate - MB/s", 95, R + 316, 116, 8, false},
        {IDC_BANNER, K::Picture, "", 3, R + 325, 343, 30, false},
        {IDC_LEGEND_WRITE, K::Label, "Write", 102, R + 106, 19, 8, false},
        {IDC_LEGEND_READ, K::Label, "Read", 157, R + 106, 19, 8, false},
        {IDC_STATIC, K::LabelCentre, "Write", 265, R + 109, 22, 8, false},
        {IDC_STATIC, K::LabelCentre, "Read", 317, R + 109, 21, 8, false},
        // Wide enough for "p99 latency", its last entry.
        {IDC_UNITS, K::DropList, "", 281, R + 308, 54, 40, false},
        {IDC_STATIC, K::LabelCentre, "Units:", 258, R + 311, 19, 8, false},
        // Only while a file is compared, in the room the form then grows by.
        {IDC_REFERENCE_LINE, K::Label, "", 7, REFERENCE_LINE_Y_DU, 336, 8, true},
    };
    c.insert(c.end(), std::begin(tail), std::end(tail));
}

}

const FormTemplate& BenchFormTemplate()
{
    static const std::vector<FormControl> controls = BuildControls();
    static const FormTemplate form{controls.data(), static_cast<int>(controls.size())};
    return form;
}
