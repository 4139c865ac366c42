#pragma once

#include <string>
#include <string_view>

// Text from a file, the command line or the system, made fit to print on a
// terminal: a description or a file name holding ESC [ 2 J must not clear
// the screen, nor a BEL ring or an OSC sequence retitle the window. Control
// characters become visible escapes; valid UTF-8 text (accents, CJK) stays
// as it is. Only for what is printed: files keep their data as it is.
//
// C0 controls and DEL become "\x1b", C1 controls (U+0080..U+009F, which some
// terminals take as ESC sequences) "\u009b", and a byte that is no part of
// valid UTF-8 "\xNN" too.

// One field of a line, such as a file name or a target: tabs and line ends
// are escaped as well, so the field stays on its line.
std::string TerminalField(std::string_view text);

// Lines the program composed, which may hold fields: their line ends (LF,
// CR LF) and tabs stay, everything else is escaped as in a field.
std::string TerminalLines(std::string_view text);
