/*
 * Runs one table of inputs through two escapers of text bound for a terminal. TerminalField shows
 * every control byte, C1 control and invalid UTF-8 byte as a visible escape. TerminalLines does
 * the same but leaves newline, CR-LF and tab as they are, while a lone carriage return is still
 * escaped. Valid UTF-8 outside the control ranges passes through unchanged in both.
 */
#include "platform/base/TerminalText.h"

#include <gtest/gtest.h>

#include <string>

using namespace std::string_literals;

// What a terminal would act on is shown, not done; text stays as it was.
TEST(TerminalText, ControlsBecomeVisibleEscapesAndUtf8TextStays)
{
    const struct
    {
        const char* name;
        // field is the expected TerminalField output and lines the expected TerminalLines output
        // for text.
        std::string text, field, lines;
    } cases[] = {
        {"plain", "/mnt/disk run 1", "/mnt/disk run 1", "/mnt/disk run 1"},
        {"clear screen and bell", "\x1b[2J\a", "\\x1b[2J\\x07", "\\x1b[2J\\x07"},
        {"window title", "\x1b]0;owned\x07", "\\x1b]0;owned\\x07", "\\x1b]0;owned\\x07"},
        {"NUL, backspace, DEL", "a\0b\bc\x7f"s, "a\\x00b\\x08c\\x7f", "a\\x00b\\x08c\\x7f"},
        {"line ends and tab", "a\nb\r\nc\td", "a\\x0ab\\x0d\\x0ac\\x09d", "a\nb\r\nc\td"},
        {"carriage return alone", "done\rfake", "done\\x0dfake", "done\\x0dfake"},
        {"C1 CSI and NEL",
         "\xc2\x9b"
         "2J \xc2\x85 \xc2\x80",
         "\\u009b2J \\u0085 \\u0080", "\\u009b2J \\u0085 \\u0080"},
        {"next to C1: NBSP and e-acute", "\xc2\xa0\xc3\xa9", "\xc2\xa0\xc3\xa9", "\xc2\xa0\xc3\xa9"},
        {"accents, CJK, emoji",
         "Gr\xc3\xb6\xc3\x9f"
         "e \xe6\xb8\xac\xe8\xa9\xa6 \xf0\x9f\x92\xbe",
         "Gr\xc3\xb6\xc3\x9f"
         "e \xe6\xb8\xac\xe8\xa9\xa6 \xf0\x9f\x92\xbe",
         "Gr\xc3\xb6\xc3\x9f"
         "e \xe6\xb8\xac\xe8\xa9\xa6 \xf0\x9f\x92\xbe"},
        {"a raw 8-bit CSI byte",
         "a\x9b"
         "2J",
         "a\\x9b2J", "a\\x9b2J"},
        {"overlong ESC", "\xc0\x9b", "\\xc0\\x9b", "\\xc0\\x9b"},
        {"cut sequence at the end", "ok\xe6\xb8", "ok\\xe6\\xb8", "ok\\xe6\\xb8"},
        {"surrogate half", "\xed\xa0\x80", "\\xed\\xa0\\x80", "\\xed\\xa0\\x80"},
        {"past U+10FFFF", "\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80", "\\xf4\\x90\\x80\\x80"},
        {"backslash stays", "C:\\x1b", "C:\\x1b", "C:\\x1b"},
        {"empty", "", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TerminalField(c.text), c.field);
        EXPECT_EQ(TerminalLines(c.text), c.lines);
        // Escaping what was escaped changes nothing more.
        EXPECT_EQ(TerminalField(c.field), c.field);
    }
}
