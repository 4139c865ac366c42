#pragma once

#include <QFont>
#include <QSize>

#include <map>
#include <vector>

class QWidget;

// Creates the form's controls on pForm from the template, in tab order, each
// named by its decimal id, placed by converting dialog units with the form
// font's metrics. Returns the form's size in pixels; ids land in controls
// (the id-less static labels are not listed), and every control made, in
// the template's order, in made.
QSize BuildBenchForm(QWidget* pForm, std::map<int, QWidget*>& controls, std::vector<QWidget*>& made);

// Places the controls made again by the dialog units of the form's font as
// it is now (after the form's font changed); returns the form's new size.
// bReferenceLine: a file is compared, and the form makes room for the line
// that says what it is (REFERENCE_LINE_DU under the chart).
QSize PlaceBenchForm(QWidget* pForm, const std::vector<QWidget*>& made, bool bReferenceLine = false);

// How many pixels the comparison's line adds to the form's height at font.
int ReferenceLineRoom(const QFont& font);

// Opens (bOpen) or closes the room for that line on the form as it is
// placed now, whatever font it was placed with: the results group grows or
// shrinks by it and the banner moves with it; the line lies under the
// chart, across the table. Returns the form's new size.
QSize PlaceReferenceLineRoom(QWidget* pForm, const std::map<int, QWidget*>& controls, QSize formSize, bool bOpen);

// A note's font: a little smaller than the form's, and smaller still where
// its text would not fit its box. Again after its text changes.
void FitNoteText(const QWidget* pForm, QWidget* pNote);

// The font at scale times its size, whether it is given in points or pixels.
QFont ScaledFont(const QFont& font, double scale);
