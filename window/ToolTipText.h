#pragma once

#include <QString>

#include <string>
#include <string_view>
#include <vector>

// Tooltips of a readable width. Qt shows a plain-text tooltip on one line
// however long it is, and wraps rich text wherever it likes, a device's or
// a mount's name included; so the lines are broken here, and shown as they
// are.

// About as wide as a line of a book: wider tips are read line by line with
// the head moving.
constexpr size_t TOOLTIP_LINE_CHARS = 60;

enum class ToolTipBreaks
{
    Words,     // prose: a line breaks at any space
    Phrases,   // "Key: a, b, c" lines: only after ", " (or, in a part too long
               // for a line and without spaces, after its commas), continued indented
};

// text's lines (split at '\n'), each broken into lines of at most nWidth
// characters (UTF-8 sequences count one). A word or phrase longer than a
// line stays whole on a line of its own: a name is never cut.
std::vector<std::string> WrapToolTipLines(std::string_view text, ToolTipBreaks breaks,
                                          size_t nWidth = TOOLTIP_LINE_CHARS);

// The tooltip for text: its wrapped lines as escaped rich text that Qt
// shows line for line (markup in the text is shown, never rendered); empty
// for an empty text, which removes a tooltip.
QString ToolTipText(std::string_view text, ToolTipBreaks breaks = ToolTipBreaks::Words);
