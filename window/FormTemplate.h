#pragma once

#include "window/ControlIds.h"

// The benchmark form as a dialog template: every control with its id, kind,
// text and place in dialog units, in tab order. The builder turns it into
// widgets; the chart and the table rely on these places.
enum class ControlKind
{
    Label,         // left-aligned text
    LabelRight,    // right-aligned text
    LabelCentre,   // centred text
    DropList,      // drop-down list (the height includes the open list)
    PushButton,
    CheckBox,
    NumberEdit,      // digits only, right-aligned, at most 5 characters
    MultiLineEdit,   // vertical scroll bar, Return starts a new line
    Progress,
    GroupBox,     // caption centred
    ChartFrame,   // black frame around a white area
    Picture,      // bordered
    Note,         // left-aligned text from the top, wrapped onto further lines
};

struct FormControl
{
    int id;
    ControlKind kind;
    const char* text;
    int x, y, cx, cy;
    bool hidden;
};

// The Workers row under the queue depth: the description, the run's status
// and everything of the results lie this much lower than the settings'
// original rows left them.
constexpr int WORKERS_ROW_DU = 16;
// The form's size in dialog units.
constexpr int FORM_WIDTH_DU = 349;
constexpr int FORM_HEIGHT_DU = 359 + WORKERS_ROW_DU;
// While a file is compared, a line under the chart says what it is: the
// results group grows by it and the banner moves down by it.
constexpr int REFERENCE_LINE_DU = 10;
constexpr int REFERENCE_LINE_Y_DU = 325 + WORKERS_ROW_DU;

// The controls in tab order, the 63 table labels and 11 axis labels expanded.
struct FormTemplate
{
    const FormControl* controls;
    int count;
};
const FormTemplate& BenchFormTemplate();
