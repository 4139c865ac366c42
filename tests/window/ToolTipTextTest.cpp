// Tooltips are read at about sixty characters a line; a name in a line of
// parts ("Device nvme0n1: model, sectors, ...") is never cut.
#include "window/ToolTipText.h"

#include <QTextDocument>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Counts UTF-16 units as a QString holds them rather than bytes, so a two-byte UTF-8 sequence
// counts as one; this is the measure the wrap's width is checked against.
size_t Chars(const std::string& text)
{
    return static_cast<size_t>(QString::fromStdString(text).size());
}

// The wrapped lines joined again: a break took the place of a space (and
// a carried-over part is indented), so nothing but line ends may differ.
std::string Unwrapped(const std::vector<std::string>& lines, ToolTipBreaks breaks)
{
    // Rebuilds the one-line text from wrapped lines: each break took the place of exactly one
    // space, so each line after the first is joined back with a single space.
    std::string text;
    for (const std::string& line : lines) {
        // rfind with start position 0 can only match at the front, so this is a starts-with test;
        // only Phrases mode marks a carried-over part with a two-space indent, and in Words mode
        // leading spaces are left alone.
        const bool bContinued = breaks == ToolTipBreaks::Phrases && line.rfind("  ", 0) == 0;
        // The first line goes in as it is; a carried-over line loses its two-space indent before
        // the space goes back, so "(vendor Samsung," and "  firmware" rejoin as "(vendor Samsung,
        // firmware".
        text += text.empty() ? line : bContinued ? " " + line.substr(2) : " " + line;
    }
    return text;
}

// The expected side of the lossless check: the input's own line ends become spaces, just as
// Unwrapped joins lines, so a text that already had lines ("lines kept") still compares equal.
std::string OneLine(std::string text)
{
    std::replace(text.begin(), text.end(), '\n', ' ');
    return text;
}

// Each case checks the exact lines and also that joining them back gives the input, so a wrap may
// turn spaces into breaks but may not drop, add or change any other character.
TEST(ToolTipText, LinesBreakAtSpacesOrBetweenPartsAndLoseNothing)
{
    const struct
    {
        const char* name;
        const char* text;
        // Words may break at any space; Phrases breaks only after a comma and indents each
        // carried-over line by two spaces. The "Run:" line is 64 characters long but holds no
        // comma, so it stays whole.
        ToolTipBreaks breaks;
        std::vector<std::string> lines;
    } cases[] = {
        {"short", "Only the display changes.", ToolTipBreaks::Words, {"Only the display changes."}},
        {"prose",
         "Opens the test file with O_DSYNC: each write returns only once its data is on stable storage.",
         ToolTipBreaks::Words,
         {"Opens the test file with O_DSYNC: each write returns only", "once its data is on stable storage."}},
        {"lines kept",
         "Read: 2 % of the requested bytes\nReference: 100 MB/s",
         ToolTipBreaks::Words,
         {"Read: 2 % of the requested bytes", "Reference: 100 MB/s"}},
        {"a word longer than a line stays whole",
         "at /mnt/a-very-long-mount-point-name/that-no-line-of-sixty-characters-holds here",
         ToolTipBreaks::Words,
         {"at", "/mnt/a-very-long-mount-point-name/that-no-line-of-sixty-characters-holds", "here"}},
        {"parts: a model name stays on its line",
         "Device nvme0n1: Samsung SSD 980 PRO 1TB (vendor Samsung, firmware 3B4QFXO7), 512/512-byte sectors, not "
         "rotational, scheduler none, 931.5 GiB",
         ToolTipBreaks::Phrases,
         {"Device nvme0n1: Samsung SSD 980 PRO 1TB (vendor Samsung,",
          "  firmware 3B4QFXO7), 512/512-byte sectors, not rotational,", "  scheduler none, 931.5 GiB"}},
        {"parts: a line without a comma is never broken",
         "Run: from 2026-12-13T03:10:42+00:00 to 2026-12-13T03:10:43+00:00",
         ToolTipBreaks::Phrases,
         {"Run: from 2026-12-13T03:10:42+00:00 to 2026-12-13T03:10:43+00:00"}},
        {"characters, not bytes",
         "\xC3\xA9\xC3\xA9\xC3\xA9 \xC3\xA9\xC3\xA9",
         ToolTipBreaks::Words,
         {"\xC3\xA9\xC3\xA9\xC3\xA9 \xC3\xA9\xC3\xA9"}},
    };
    // SCOPED_TRACE tags any failure inside the loop with the case's name.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::string> lines = WrapToolTipLines(c.text, c.breaks);
        EXPECT_EQ(lines, c.lines);
        EXPECT_EQ(Unwrapped(lines, c.breaks), OneLine(c.text));
    }
    // Mount options are one part without ", ": broken after their commas.
    const std::string options = "Mount options: rw,relatime,discard,no_prefetch_block_bitmaps,resv_strict,"
                                "resuid=65534,resgid=65534";
    // The first line "Mount options: rw,relatime,discard," is 35 characters, and the 26-character
    // "no_prefetch_block_bitmaps," would bring it to 61. The second line reaches 53, and
    // "resgid=65534" would bring it to 65, so that part goes to a third line.
    EXPECT_EQ(WrapToolTipLines(options, ToolTipBreaks::Phrases),
              (std::vector<std::string>{"Mount options: rw,relatime,discard,",
                                        "  no_prefetch_block_bitmaps,resv_strict,resuid=65534,", "  resgid=65534"}));
    // Five two-byte characters and a space fit in six.
    EXPECT_EQ(WrapToolTipLines("\xC3\xA9\xC3\xA9\xC3\xA9 \xC3\xA9\xC3\xA9", ToolTipBreaks::Words, 6).size(), 1u);
    // One two-byte sequence counts as one character; that is why the eleven bytes above, five
    // characters and a space, fit in a width of six.
    EXPECT_EQ(Chars("\xC3\xA9"), 1u);
}

// Qt shows the lines as they are: no wrapping of its own, markup as text.
TEST(ToolTipText, RichTextShowsTheLinesAndEscapesMarkup)
{
    // Holds markup that must be shown literally, and is long enough in Phrases mode to wrap onto
    // more than one line.
    const std::string text = "Device sdb1: <b>Disk</b> & co, a model whose name is long enough to wrap, rotational";
    const QString tip = ToolTipText(text, ToolTipBreaks::Phrases);
    // A white-space:pre paragraph keeps Qt from wrapping the lines again and keeps the two-space
    // indents of carried-over parts.
    EXPECT_TRUE(tip.startsWith(QStringLiteral("<p style='white-space:pre'>"))) << tip.toStdString();
    // No raw <b> may appear in the HTML: the text's markup must arrive escaped, so that Qt shows
    // it as characters.
    EXPECT_EQ(tip.indexOf(QStringLiteral("<b>")), -1);
    QTextDocument document;
    document.setHtml(tip);
    std::string expected;
    for (const std::string& line : WrapToolTipLines(text, ToolTipBreaks::Phrases))
        expected += (expected.empty() ? "" : "\n") + line;
    // Parsing the HTML back must give exactly the wrapped lines joined by newlines, so the
    // escaping adds nothing that is visible.
    EXPECT_EQ(document.toPlainText().toStdString(), expected);
    // Checks every line as shown against TOOLTIP_LINE_CHARS after Qt has parsed it, so entity
    // escapes such as &amp; do not count against the width.
    for (const QString& line : document.toPlainText().split(u'\n'))
        EXPECT_LE(line.size(), static_cast<qsizetype>(TOOLTIP_LINE_CHARS)) << line.toStdString();
    // Empty text gives an empty string, not an empty styled paragraph.
    EXPECT_TRUE(ToolTipText("").isEmpty());
}

}
