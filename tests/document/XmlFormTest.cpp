// Saving and opening the ".bmk" XML form through the document's overrides.
#include "ArchiveTestSupport.h"

#include "document/BenchDoc.h"
#include "document/BenchFileForms.h"
#include "document/Rates.h"
#include "platform/files/ReplaceFile.h"
#include "util/CommandLineOptions.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Box = std::pair<std::string, unsigned>;
// The box for a file that breaks the form, and, as the archive cases show, for an archive whose
// bytes end early.
const Box UNEXPECTED{"Unexpected file format.", MB_ICONWARNING};

// Every line of the example file, ended by CR LF.
std::string Lines(std::initializer_list<const char*> lines)
{
    // Each line gets CR LF, as the saved file has; Settings and File below build LF-only text,
    // which the reader takes as well.
    std::string s;
    for (const char* line : lines)
        s += std::string(line) + "\r\n";
    return s;
}

// Exactly the bytes ExampleDocument saves: the new document's description, escaped, its default
// queue depth and file size, iosize1 and iosize2 of rows 0 and 1, and only row 0 under rates.
const std::string EXAMPLE = Lines({
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>",
    "<benchmark>",
    "  <drive>C:</drive>",
    "  <description>&lt;&lt; Description &gt;&gt;</description>",
    "  <verifydata>false</verifydata>",
    "  <directio>true</directio>",
    "  <bypasswritecache>false</bypasswritecache>",
    "  <continuousio>false</continuousio>",
    "  <ioruntime>30</ioruntime>",
    "  <queuedepth>4</queuedepth>",
    "  <pattern>0</pattern>",
    "  <iosize1>512</iosize1>",
    "  <iosize2>1024</iosize2>",
    "  <filesize>268435456</filesize>",
    "  <rates>",
    "    <rate>",
    "      <iosize>512</iosize>",
    "      <writebps>10485760</writebps>",
    "      <writeiops>20480</writeiops>",
    "      <readbps>20971520</readbps>",
    "      <readiops>40960</readiops>",
    "    </rate>",
    "  </rates>",
    "</benchmark>",
});

// The settings part of a file, with one element replaced or left out.
std::string Settings(const std::string& name = "", const char* replacement = nullptr)
{
    // The settings in the order they are written; a name with no replacement drops that element, a
    // name with one puts the replacement text in its place.
    const std::pair<const char*, const char*> elements[] = {
        {"drive", "/mnt/disk"}, {"description", "fast one"},  {"verifydata", "false"},
        {"directio", "true"},   {"bypasswritecache", "true"}, {"continuousio", "true"},
        {"ioruntime", "15"},    {"queuedepth", "32"},         {"pattern", "10"},
        {"iosize1", "4096"},    {"iosize2", "1048576"},       {"filesize", "1073741824"},
    };
    // No rates and no closing tag here: File appends both, so a case can put any rates text
    // between them.
    std::string s = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<benchmark>\n";
    for (const auto& [element, text] : elements) {
        // The default empty name matches no element, so Settings() gives all twelve settings as
        // written.
        if (element == name) {
            if (replacement)
                s += replacement;
            continue;
        }
        s += std::string("  <") + element + ">" + text + "</" + element + ">\n";
    }
    return s;
}

std::string File(const std::string& settings, const std::string& rates)
{
    return settings + rates + "</benchmark>\n";
}

CBenchDoc& ExampleDocument(CBenchDoc& doc)
{
    // iosize1 and iosize2 hold row indexes, 0 and 1, that is 512 and 1024 bytes; the run copies
    // matter as well, because the saved range and the saved iosize1 and iosize2 come from
    // runiosize1 and runiosize2.
    doc.drive = "C:";
    doc.runiosize1 = doc.iosize1 = 0;
    doc.runiosize2 = doc.iosize2 = 1;
    RateEntry& row = doc.rates[0];
    row.writebps = 10485760;
    row.writeiops = 20480;
    row.readbps = 20971520;
    row.readiops = 40960;
    // All four flags make row 0 a complete write pair and a complete read pair, the only row
    // written.
    row.flags = RATE_WRITEBPS | RATE_READBPS | RATE_WRITEIOPS | RATE_READIOPS;
    return doc;
}

// Rate values are compared only under their flag, since a value whose flag is clear is not written
// and cannot come back; flags and device shares are always compared.
void ExpectSameDocument(const CBenchDoc& a, const CBenchDoc& b)
{
    EXPECT_EQ(a.drive, b.drive);
    EXPECT_EQ(a.description, b.description);
    EXPECT_EQ(a.verifydata, b.verifydata);
    EXPECT_EQ(a.directio, b.directio);
    EXPECT_EQ(a.bypasswritecache, b.bypasswritecache);
    EXPECT_EQ(a.continuousio, b.continuousio);
    EXPECT_EQ(a.ioruntime, b.ioruntime);
    EXPECT_EQ(a.queuedepth, b.queuedepth);
    EXPECT_EQ(a.pattern, b.pattern);
    EXPECT_EQ(a.filesize, b.filesize);
    EXPECT_EQ(a.runiosize1, b.runiosize1);
    EXPECT_EQ(a.runiosize2, b.runiosize2);
    for (int i = 0; i < NUM_TRANSFER_SIZES; ++i) {
        SCOPED_TRACE(testing::Message() << "row " << i);
        const RateEntry &x = a.rates[i], &y = b.rates[i];
        EXPECT_EQ(x.flags, y.flags);
        if (x.flags & RATE_WRITEBPS) {
            EXPECT_EQ(x.writebps, y.writebps);
        }
        if (x.flags & RATE_WRITEIOPS) {
            EXPECT_EQ(x.writeiops, y.writeiops);
        }
        if (x.flags & RATE_READBPS) {
            EXPECT_EQ(x.readbps, y.readbps);
        }
        if (x.flags & RATE_READIOPS) {
            EXPECT_EQ(x.readiops, y.readiops);
        }
        EXPECT_EQ(x.writedevice, y.writedevice);
        EXPECT_EQ(x.readdevice, y.readdevice);
    }
}

TEST(XmlForm, ExampleRunIsSavedByteForByteAndOpensAgain)
{
    CTempDir dir;
    CMessageBoxRecorder boxes;
    CBenchDoc doc;
    ExampleDocument(doc);
    // Set so that the save clearing the flag can be seen.
    doc.SetModifiedFlag(true);
    const std::string path = dir.File("example.bmk");
    ASSERT_TRUE(doc.OnSaveDocument(path.c_str()));
    EXPECT_FALSE(doc.IsModified());
    EXPECT_EQ(ReadFile(path), EXAMPLE);

    CBenchDoc back;
    // Values the open must overwrite: maxbps is taken from the file alone (20971520, row 0's read
    // bytes per second), while maxiops only rises, here from 7 to 40960.
    back.maxbps = 99999999999;
    back.maxiops = 7;
    ASSERT_TRUE(back.OnOpenDocument(path.c_str()));
    EXPECT_TRUE(boxes.Boxes().empty());
    ExpectSameDocument(doc, back);
    EXPECT_EQ(back.iosize1, 0);
    EXPECT_EQ(back.runiosize1, 0);
    EXPECT_EQ(back.iosize2, 1);
    EXPECT_EQ(back.runiosize2, 1);
    // The open sets the chosen queue depth along with the queue depth, from the file's 4.
    EXPECT_EQ(back.chosenqueuedepth, 4);
    // Rows the file does not hold open with no flags.
    EXPECT_EQ(back.rates[1].flags, 0);
    EXPECT_EQ(back.maxbps, 20971520u);
    EXPECT_EQ(back.maxiops, 40960u);
}

TEST(XmlForm, OnlyRowsOfTheRecordedRangeWithAValidRateAreWrittenPairByPair)
{
    CBenchDoc doc;
    doc.drive = "C:";
    // A range of rows 2 to 6, that is 2048 to 32768 bytes; rows 1 and 7 carry all four flags and
    // must still not be written.
    doc.runiosize1 = 2;
    doc.runiosize2 = 6;
    auto set = [&](int i, uint8_t flags) {
        // The aggregate after label and iosize runs readbps, writebps, readiops, writeiops, flags,
        // as the expected text shows: row 2's readbps is 100 + 2 = 102 and its readiops 302.
        doc.rates[i] = {doc.rates[i].label, doc.rates[i].iosize, 100u + i, 200u + i, 300u + i, 400u + i, flags};
    };
    set(1, 15);                               // before the range
    set(2, RATE_READBPS | RATE_READIOPS);     // read values only
    set(3, RATE_WRITEIOPS | RATE_READIOPS);   // IO/s without bytes per second: no valid rate
    set(4, RATE_WRITEBPS);                    // the old list's bytes per second
    set(5, 0);
    set(6, RATE_READBPS | RATE_WRITEIOPS);
    set(7, 15);   // after the range
    std::string text;
    ASSERT_TRUE(BuildXmlText(doc, text));
    const std::string rates = text.substr(text.find("  <rates>"));
    // A row is written only with some bytes-per-second flag, and then each pair with either of its
    // flags: row 6 has RATE_READBPS and RATE_WRITEIOPS and writes both pairs, while row 3, with
    // only IO/s flags, writes nothing.
    EXPECT_EQ(
        rates,
        "  <rates>\n"
        "    <rate>\n      <iosize>2048</iosize>\n      <readbps>102</readbps>\n      <readiops>302</readiops>\n    </rate>\n"
        "    <rate>\n      <iosize>8192</iosize>\n      <writebps>204</writebps>\n      <writeiops>404</writeiops>\n    </rate>\n"
        "    <rate>\n      <iosize>32768</iosize>\n      <writebps>206</writebps>\n      <writeiops>406</writeiops>\n"
        "      <readbps>106</readbps>\n      <readiops>306</readiops>\n    </rate>\n"
        "  </rates>\n"
        "</benchmark>\n");
    // BuildXmlText gives LF lines, while the saved file has CR LF; iosize1 and iosize2 are written
    // as sizes, 512 << 2 = 2048 and 512 << 6 = 32768.
    EXPECT_NE(text.find("  <iosize1>2048</iosize1>\n  <iosize2>32768</iosize2>\n"), std::string::npos);
}

TEST(XmlForm, DocumentWithoutResultsHasASelfClosedRates)
{
    CBenchDoc doc;
    doc.rates[0].flags = RATE_WRITEIOPS;   // no bytes per second: not a valid rate
    std::string text;
    ASSERT_TRUE(BuildXmlText(doc, text));
    // With no valid rate, rates is written self-closed right after the default file size.
    EXPECT_NE(text.find("  <filesize>268435456</filesize>\n  <rates/>\n</benchmark>\n"), std::string::npos);
}

// One way to fill in a document before it is saved and read back.
struct RoundTripCase
{
    const char* name;
    // Run on a fresh document before it is saved; the test then copies the run range into iosize1
    // and iosize2.
    std::function<void(CBenchDoc&)> edit;
};

// Every choice of each setting.
void AddSettingCases(std::vector<RoundTripCase>& cases)
{
    for (int p = 0; p < NUM_PATTERNS; ++p)
        cases.push_back({"pattern", [p](CBenchDoc& d) { d.pattern = p; }});
    for (int v : {0, 1}) {
        cases.push_back({"verifydata", [v](CBenchDoc& d) {
                             d.verifydata = v;
                             d.queuedepth = v ? 1 : 8;
                         }});
        cases.push_back({"directio", [v](CBenchDoc& d) { d.directio = v; }});
        cases.push_back({"bypasswritecache", [v](CBenchDoc& d) { d.bypasswritecache = v; }});
        cases.push_back({"continuousio", [v](CBenchDoc& d) { d.continuousio = v; }});
    }
    // Every queue depth of g_QueueDepths and every file size of the list must survive the trip.
    for (uint16_t q : g_QueueDepths)
        cases.push_back({"queue depth", [q](CBenchDoc& d) { d.queuedepth = q; }});
    for (int i = 0; i < NUM_FILE_SIZES; ++i)
        cases.push_back({"file size", [i](CBenchDoc& d) { d.filesize = FileSizeAt(i); }});
}

// Texts that need escaping, left empty or kept as typed, and result rows
// across the whole range, read values only and at the top.
void AddTextAndRowCases(std::vector<RoundTripCase>& cases)
{
    cases.push_back(
        {"escaped description", [](CBenchDoc& d) { d.description = "a & b < c > d \"q\" 'single' &amp;"; }});
    // LF and CR LF inside the description must come back as they were, not turned into the file's
    // line ends.
    cases.push_back({"multi-line description", [](CBenchDoc& d) { d.description = "first line\nsecond\r\nthird"; }});
    cases.push_back({"UTF-8 texts", [](CBenchDoc& d) {
                         d.description = "Gr\xc3\xb6\xc3\x9f"
                                         "e \xe2\x9c\x93";
                         d.drive = "/media/\xc3\xa9t\xc3\xa9";
                     }});
    cases.push_back({"empty description", [](CBenchDoc& d) { d.description.clear(); }});
    // ioruntime is text: empty and "1x5", which is no number, are both saved and read back
    // unchanged.
    cases.push_back({"empty minutes", [](CBenchDoc& d) { d.ioruntime.clear(); }});
    cases.push_back({"minutes as typed", [](CBenchDoc& d) { d.ioruntime = "1x5"; }});
    cases.push_back({"whole range, every row", [](CBenchDoc& d) {
                         // Rows 0 to 20, every row of the table, each with all four flags.
                         d.runiosize1 = 0, d.runiosize2 = 20;
                         // The largest rates a file may hold, and small ones.
                         for (RateEntry& r : d.rates) {
                             const int i = static_cast<int>(&r - d.rates);
                             // In the aggregate's order this gives readbps just under
                             // MAX_BYTES_PER_SECOND, writebps doubling from 1, readiops 3 * i and
                             // writeiops 0; row 0 thus has zero IO/s for both pairs and must still
                             // round-trip.
                             r = {r.label, r.iosize, MAX_BYTES_PER_SECOND - i, uint64_t{1} << i, 3u * i, 0, 15};
                         }
                     }});
    cases.push_back({"a row with read values only", [](CBenchDoc& d) {
                         // Row 5 alone is valid in a range of 3 to 9; the other rows of the range
                         // have no flags.
                         d.runiosize1 = 3, d.runiosize2 = 9;
                         d.rates[5].readbps = 555;
                         d.rates[5].readiops = 55;
                         d.rates[5].flags = RATE_READBPS | RATE_READIOPS;
                     }});
    cases.push_back({"one-row range at the top", [](CBenchDoc& d) {
                         // A one-row range at index 20, the last row, checks the top end of the
                         // range.
                         d.runiosize1 = d.runiosize2 = 20;
                         d.rates[20].writebps = 67108864;
                         d.rates[20].writeiops = 1;
                         d.rates[20].flags = RATE_WRITEBPS | RATE_WRITEIOPS;
                     }});
}

TEST(XmlForm, SavedDocumentsOpenAgainUnchanged)
{
    std::vector<RoundTripCase> cases;
    AddSettingCases(cases);
    AddTextAndRowCases(cases);

    CTempDir dir;
    CMessageBoxRecorder boxes;
    for (const RoundTripCase& c : cases) {
        SCOPED_TRACE(c.name);
        CBenchDoc doc;
        doc.drive = "/srv/bench";
        c.edit(doc);
        // The open sets iosize1 and iosize2 from the file's range, so the document saved must have
        // them equal to compare them afterwards.
        doc.iosize1 = doc.runiosize1;
        doc.iosize2 = doc.runiosize2;
        const std::string path = dir.File("round.bmk");
        ASSERT_TRUE(doc.OnSaveDocument(path.c_str()));
        const std::string first = ReadFile(path);
        CBenchDoc back;
        // Stale values a reader that forgot a field would leave behind.
        back.pattern = 3;
        back.description = "stale";
        ASSERT_TRUE(back.OnOpenDocument(path.c_str()));
        ExpectSameDocument(doc, back);
        EXPECT_EQ(back.iosize1, doc.runiosize1);
        EXPECT_EQ(back.iosize2, doc.runiosize2);
        EXPECT_EQ(back.chosenqueuedepth, doc.queuedepth);
        // Writing what was read gives the same bytes.
        ASSERT_TRUE(back.OnSaveDocument(path.c_str()));
        EXPECT_EQ(ReadFile(path), first);
    }
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST(XmlForm, TextTheReaderCannotTakeIsMadeReadableSoTheFileOpensAgain)
{
    CTempDir dir;
    CMessageBoxRecorder boxes;
    CBenchDoc doc;
    // On saving, a control character is dropped and bytes that are not UTF-8 are written so that
    // the reader can take them.
    doc.description = "bell\x07 tab\t caf\xe9 end";   // a control character and a Windows-1252 byte
    doc.drive = "/mnt/\xff";
    const std::string path = dir.File("odd.bmk");
    ASSERT_TRUE(doc.OnSaveDocument(path.c_str()));
    CBenchDoc back;
    ASSERT_TRUE(back.OnOpenDocument(path.c_str()));
    EXPECT_TRUE(boxes.Boxes().empty());
    // Not UTF-8: read as Windows-1252, as the archive reader reads old text.
    EXPECT_EQ(back.description, "bell tab\t caf\xc3\xa9 end");
    EXPECT_EQ(back.drive, "/mnt/\xc3\xbf");
}

struct OpenCase
{
    const char* name;
    std::string text;
    bool bOpens;
};

// Each call writes a fresh file; a refused file must show exactly the UNEXPECTED box, an opened
// one none. The caller passes the document in so it can check its fields afterwards.
void ExpectOpens(const OpenCase& c, CBenchDoc& doc, CMessageBoxRecorder& boxes)
{
    CTempDir dir;
    const std::string path = dir.Write("case.bmk", c.text);
    EXPECT_EQ(doc.OnOpenDocument(path.c_str()), c.bOpens);
    if (c.bOpens)
        EXPECT_TRUE(boxes.Boxes().empty());
    else
        EXPECT_EQ(boxes.Only(), UNEXPECTED);
}

TEST(XmlForm, OpeningToleratesWhatTheFormAllowsAndRefusesTheRest)
{
    const std::string rate512 =
        "    <rate><iosize>512</iosize><writebps>10</writebps><writeiops>2</writeiops></rate>\n";
    // Size 3000 is not a table size and a rate without iosize has no row, so each is skipped while
    // the 512 row beside it is still read; a comment or another element inside rates refuses the
    // file.
    const OpenCase cases[] = {
        {"missing rates", File(Settings(), ""), true},
        {"rates with text", File(Settings(), "  <rates>text</rates>\n"), true},
        {"rate of size 3000 skipped",
         File(Settings(),
              "  <rates>\n    <rate><iosize>3000</iosize><writebps>1</writebps><writeiops>1</writeiops></rate>\n" +
                  rate512 + "  </rates>\n"),
         true},
        {"rate without size skipped",
         File(Settings(), "  <rates>\n    <rate><writebps>1</writebps></rate>\n" + rate512 + "  </rates>\n"), true},
        {"TRUE is on", File(Settings("verifydata", "  <verifydata>TRUE</verifydata>\n"), ""), true},
        {"main element of any name",
         [] {
             std::string s = File(Settings(), "");
             // 11 and 12 are the lengths of "<benchmark>" and "</benchmark>"; the reader does not
             // check the main element's name.
             s.replace(s.find("<benchmark>"), 11, "<results>");
             s.replace(s.find("</benchmark>"), 12, "</results>");
             return s;
         }(),
         true},
        {"1 is not a boolean", File(Settings("verifydata", "  <verifydata>1</verifydata>\n"), ""), false},
        {"comment inside rates", File(Settings(), "  <rates>\n" + rate512 + "    <!-- a note -->\n  </rates>\n"),
         false},
        {"other element inside rates", File(Settings(), "  <rates>\n    <row/>\n  </rates>\n"), false},
        {"drive written empty", File(Settings("drive", "  <drive></drive>\n"), ""), true},
        {"minutes self-closed", File(Settings("ioruntime", "  <ioruntime/>\n"), ""), true},
        {"minutes holding an element", File(Settings("ioruntime", "  <ioruntime><m>5</m></ioruntime>\n"), ""), false},
        {"drive nested deeper", File(Settings("drive", "  <x><drive>C:</drive></x>\n"), ""), false},
        {"queue depth past 65535", File(Settings("queuedepth", "  <queuedepth>65536</queuedepth>\n"), ""), false},
        {"queue depth 0", File(Settings("queuedepth", "  <queuedepth>0</queuedepth>\n"), ""), false},
        {"queue depth past the ring", File(Settings("queuedepth", "  <queuedepth>257</queuedepth>\n"), ""), false},
        // A pattern the list does not have fails only a run that needs it.
        {"pattern past the list", File(Settings("pattern", "  <pattern>13</pattern>\n"), ""), true},
        {"negative pattern", File(Settings("pattern", "  <pattern>-1</pattern>\n"), ""), true},
        {"file size not a number", File(Settings("filesize", "  <filesize>big</filesize>\n"), ""), false},
        {"iosize1 not a table size", File(Settings("iosize1", "  <iosize1>3000</iosize1>\n"), ""), false},
        {"iosize2 not a table size", File(Settings("iosize2", "  <iosize2>0</iosize2>\n"), ""), false},
        {"iosize2 of 4 GiB", File(Settings("iosize2", "  <iosize2>4294967296</iosize2>\n"), ""), false},
        {"iosize1 in hexadecimal", File(Settings("iosize1", "  <iosize1>0x1000</iosize1>\n"), ""), true},
    };
    for (const OpenCase& c : cases) {
        SCOPED_TRACE(c.name);
        CMessageBoxRecorder boxes;
        CBenchDoc doc;
        ExpectOpens(c, doc, boxes);
    }
}

// Any whole number opens as the pattern and is saved back as it was; only
// what is no number (or none this form can hold) makes the file damaged.
TEST(XmlForm, PatternTheListDoesNotHaveIsKeptAndSavedBack)
{
    struct Case
    {
        const char* text;
        bool bOpens;
        // The pattern is held as a 64-bit number: every value that fits opens and is kept,
        // INT64_MIN included, while one past INT64_MAX, a word, an empty text or a fraction
        // refuses the file.
        int64_t pattern;
    } const cases[] = {
        {"0", true, 0},
        {"12", true, 12},
        {"13", true, 13},
        {"1000", true, 1000},
        {"-1", true, -1},
        {"2147483648", true, 2147483648},
        {"4294967296", true, 4294967296},
        {"-9223372036854775808", true, INT64_MIN},
        {"9223372036854775808", false, 0},
        {"five", false, 0},
        {"", false, 0},
        {"1.5", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string pattern = std::string("  <pattern>") + c.text + "</pattern>\r\n";
        std::string original = EXAMPLE;
        // 24 is the length of "  <pattern>0</pattern>\r\n", the line replaced in EXAMPLE.
        original.replace(original.find("  <pattern>0</pattern>\r\n"), 24, pattern);
        CTempDir dir;
        const std::string path = dir.Write("pattern.bmk", original);
        CMessageBoxRecorder boxes;
        CBenchDoc doc;
        ASSERT_EQ(doc.OnOpenDocument(path.c_str()), c.bOpens);
        if (!c.bOpens) {
            EXPECT_EQ(boxes.Only(), UNEXPECTED);
            continue;
        }
        EXPECT_EQ(doc.pattern, c.pattern);
        // Only the pattern differs from EXAMPLE, so the description still reads as the default
        // text, unescaped.
        EXPECT_EQ(doc.description, "<< Description >>");   // the rest is read as usual
        EXPECT_EQ(doc.rates[0].readiops, 40960u);
        ASSERT_TRUE(doc.OnSaveDocument(path.c_str()));
        // The save writes the pattern back as it was read, 13 or -1 included, so the whole file is
        // the original bytes.
        EXPECT_EQ(ReadFile(path), original);
        EXPECT_TRUE(boxes.Boxes().empty());
    }
}

TEST(XmlForm, OpenedSettingsAndRatesFollowTheFile)
{
    // The 4096 row has readbps without readiops, so only its write pair is kept; the 8192 row is
    // read only; the 3000 row is skipped whatever it holds.
    const std::string rates =
        "  <rates>\n"
        "    <rate><iosize>4096</iosize><writebps>4096000</writebps><writeiops>1000</writeiops>"
        "<readbps>8192000</readbps></rate>\n"   // read pair incomplete
        "    <rate><iosize>8192</iosize><readbps>900</readbps><readiops>70000</readiops></rate>\n"
        "    <rate><iosize>3000</iosize><writebps>99999999999</writebps><writeiops>99999999</writeiops></rate>\n"
        "  </rates>\n";
    CTempDir dir;
    const std::string path =
        dir.Write("open.bmk", File(Settings("verifydata", "  <verifydata>TRUE</verifydata>\n"), rates));
    CMessageBoxRecorder boxes;
    CBenchDoc doc;
    doc.maxbps = 123456789012;
    doc.maxiops = 50;
    doc.rates[0].flags = 15;   // cleared by the open
    ASSERT_TRUE(doc.OnOpenDocument(path.c_str()));
    // Every setting of Settings() comes back; TRUE reads as 1 for verifydata.
    EXPECT_EQ(doc.drive, "/mnt/disk");
    EXPECT_EQ(doc.description, "fast one");
    EXPECT_EQ(doc.verifydata, 1);
    EXPECT_EQ(doc.directio, 1);
    EXPECT_EQ(doc.bypasswritecache, 1);
    EXPECT_EQ(doc.continuousio, 1);
    EXPECT_EQ(doc.ioruntime, "15");
    EXPECT_EQ(doc.queuedepth, 32);
    EXPECT_EQ(doc.chosenqueuedepth, 32);
    EXPECT_EQ(doc.pattern, 10);
    // The range is read as row indexes: iosize1 of 4096 is row 3 and iosize2 of 1048576 is row 11,
    // since 512 << 11 = 1048576.
    EXPECT_EQ(doc.iosize1, 3);
    EXPECT_EQ(doc.runiosize1, 3);
    EXPECT_EQ(doc.iosize2, 11);
    EXPECT_EQ(doc.runiosize2, 11);
    EXPECT_EQ(doc.filesize, 1073741824u);
    EXPECT_EQ(doc.rates[0].flags, 0);
    EXPECT_EQ(doc.rates[3].flags, RATE_WRITEBPS | RATE_WRITEIOPS);
    EXPECT_EQ(doc.rates[3].writebps, 4096000u);
    EXPECT_EQ(doc.rates[4].flags, RATE_READBPS | RATE_READIOPS);
    EXPECT_EQ(doc.rates[4].readiops, 70000u);
    // maxbps starts again from the file; maxiops only rises.
    EXPECT_EQ(doc.maxbps, 4096000u);
    EXPECT_EQ(doc.maxiops, 70000u);
}

TEST(XmlForm, OpeningKeepsALargerMaxIopsAndTakesMaxBpsFromTheFileAlone)
{
    // Only complete pairs of table sizes count: the incomplete read pair and
    // the row of size 3000 carry larger numbers that must not reach the maxima.
    const std::string rates =
        "  <rates>\n"
        "    <rate><iosize>4096</iosize><writebps>4096000</writebps><writeiops>1000</writeiops>"
        "<readbps>99999999</readbps></rate>\n"
        "    <rate><iosize>8192</iosize><readbps>8192000</readbps><readiops>70000</readiops></rate>\n"
        "    <rate><iosize>3000</iosize><writebps>99999999999</writebps><writeiops>99999999</writeiops></rate>\n"
        "  </rates>\n";
    // Here writebps has no writeiops and readiops no readbps, so neither pair is complete and
    // maxbps reads as 0.
    const std::string incomplete =
        "  <rates>\n    <rate><iosize>512</iosize><writebps>777</writebps><readiops>9</readiops></rate>\n  </rates>\n";
    struct Case
    {
        const char* name;
        std::string text;
        uint64_t maxbpsBefore, maxiopsBefore;
        bool bOpens;
        uint64_t maxbps, maxiops;
    } const cases[] = {
        {"larger maxima before", File(Settings(), rates), 123456789012, 1000000, true, 8192000, 1000000},
        {"smaller maxima before", File(Settings(), rates), 1, 2, true, 8192000, 70000},
        {"maxiops equal to the largest", File(Settings(), rates), 5, 70000, true, 8192000, 70000},
        {"no rates", File(Settings(), ""), 123456789012, 1000000, true, 0, 1000000},
        {"only incomplete pairs", File(Settings(), incomplete), 123456789012, 1000000, true, 0, 1000000},
        {"pattern past the list", File(Settings("pattern", "  <pattern>13</pattern>\n"), rates), 123456789012, 1000000,
         true, 8192000, 1000000},
        // Refused while reading the settings: neither maximum is touched.
        {"queue depth 0", File(Settings("queuedepth", "  <queuedepth>0</queuedepth>\n"), rates), 123456789012, 1000000,
         false, 123456789012, 1000000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CMessageBoxRecorder boxes;
        CBenchDoc doc;
        doc.maxbps = c.maxbpsBefore;
        doc.maxiops = c.maxiopsBefore;
        ExpectOpens({c.name, c.text, c.bOpens}, doc, boxes);
        EXPECT_EQ(doc.maxbps, c.maxbps);
        EXPECT_EQ(doc.maxiops, c.maxiops);
    }
}

TEST(XmlForm, ReadingStopsAtTheFirstMissingSettingKeepingWhatCameBefore)
{
    // The order the reader takes the settings in, which is not the order they are written in:
    // ioruntime is written seventh but read last.
    const char* const order[] = {"drive",   "verifydata", "directio", "bypasswritecache", "continuousio", "queuedepth",
                                 "pattern", "iosize1",    "iosize2",  "filesize",         "ioruntime"};
    for (size_t k = 0; k < std::size(order); ++k) {
        SCOPED_TRACE(testing::Message() << "without " << order[k]);
        CMessageBoxRecorder boxes;
        CBenchDoc doc;
        doc.drive = "old";
        doc.description = "old";
        doc.verifydata = doc.continuousio = 0;
        doc.directio = 0;
        doc.ioruntime = "old";
        const OpenCase c{order[k],
                         File(Settings(order[k]),
                              "  <rates>\n    <rate><iosize>512</iosize>"
                              "<writebps>1</writebps><writeiops>1</writeiops></rate>\n  </rates>\n"),
                         false};
        ExpectOpens(c, doc, boxes);
        const auto before = [&](const char* name) {
            // True when the named setting comes before the missing one and so was stored before
            // the open was refused.
            return std::find(order, order + k, std::string_view(name)) != order + k;
        };
        EXPECT_EQ(doc.drive, before("drive") ? "/mnt/disk" : "old");
        // The description is stored after drive, so it is read whenever drive is not the one
        // missing.
        EXPECT_EQ(doc.description, k > 0 ? "fast one" : "old");
        EXPECT_EQ(doc.directio, before("directio") ? 1 : 0);
        EXPECT_EQ(doc.continuousio, before("continuousio") ? 1 : 0);
        // 4, 0, 268435456 and 20 are the values of a new document, kept when the reader stops
        // before their setting.
        EXPECT_EQ(doc.queuedepth, before("queuedepth") ? 32 : 4);
        EXPECT_EQ(doc.pattern, before("pattern") ? 10 : 0);
        EXPECT_EQ(doc.filesize, before("filesize") ? 1073741824u : 268435456u);
        // The range is stored only when both sizes and the file size were read.
        EXPECT_EQ(doc.iosize1, before("filesize") ? 3 : 0);
        EXPECT_EQ(doc.runiosize2, before("filesize") ? 11 : 20);
        // ioruntime is read last, so in every case of this loop the open is refused first and the
        // old text stays.
        EXPECT_EQ(doc.ioruntime, "old");
        // The rows are cleared before the settings are read, so a refused file leaves none.
        EXPECT_EQ(doc.rates[0].flags, 0);
    }
    // A missing description reads as empty and the file opens.
    CMessageBoxRecorder boxes;
    CBenchDoc doc;
    // A missing description alone does not refuse the file; it reads as empty.
    ExpectOpens({"without description", File(Settings("description"), ""), true}, doc, boxes);
    EXPECT_EQ(doc.description, "");
}

TEST(XmlForm, FileThatIsNotXmlIsTriedAsAnArchiveOnlyByItsName)
{
    // A 'tst' archive: drive, three ignored fields, options, description, one rate.
    ArchiveBytes archive;
    // The drive byte 'f' is expected to open as "F:"; the remaining fields follow the layout named
    // above this line.
    archive.Byte('f').Word(0).Word(0).Dword(0).Word(0x0403).Str("legacy").Word(1).Qword(777);
    CTempDir dir;
    struct Case
    {
        const char* name;
        std::string bytes;
        bool bOpens;
        Box box;
    } const cases[] = {
        {"old.tst", archive.Bytes(), true, {}},
        {"OLD.TST", archive.Bytes(), true, {}},
        {"old.dat", archive.Bytes(), false, {"Invalid file.", MB_ICONERROR}},
        {"broken.txt", "<a><b></a>", false, {"Invalid file.", MB_ICONERROR}},
        {"broken.bmk", "<a><b></a>", false, UNEXPECTED},   // read as an archive, which ends early
        {"empty.bmk", "", false, UNEXPECTED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CMessageBoxRecorder boxes;
        CBenchDoc doc;
        // Set before each open to show that rows are cleared even when the open fails.
        doc.rates[5].flags = 15;
        EXPECT_EQ(doc.OnOpenDocument(dir.Write(c.name, c.bytes).c_str()), c.bOpens);
        if (c.bOpens) {
            EXPECT_TRUE(boxes.Boxes().empty());
            EXPECT_EQ(doc.drive, "F:");
            EXPECT_EQ(doc.description, "legacy");
            EXPECT_EQ(doc.rates[0].writebps, 777u);
        } else {
            EXPECT_EQ(boxes.Only(), c.box);
        }
        EXPECT_EQ(doc.rates[5].flags, 0);   // the rows are cleared first
    }
    CMessageBoxRecorder boxes;
    CBenchDoc doc;
    // A file that does not exist gets a box of its own, apart from the format boxes.
    EXPECT_FALSE(doc.OnOpenDocument(dir.File("absent.bmk").c_str()));
    EXPECT_EQ(boxes.Only(), Box("Failed to open document.", MB_ICONWARNING));
}

TEST(XmlForm, ParseErrorsAreNeverShownWhileOpeningWithOrWithoutTheCommandLineRecord)
{
    CTempDir dir;
    // "&foo;" is an entity never declared, so the XML parse fails on a name not read as an
    // archive.
    const std::string path = dir.Write("bad.txt", "<a>&foo;</a>");
    CommandLineOptions options{};
    for (CommandLineOptions* pOptions : {static_cast<CommandLineOptions*>(nullptr), &options}) {
        SCOPED_TRACE(pOptions ? "with a record" : "without a record");
        // Both without a command-line record and with one, the open must show its one box and
        // leave the pointer and the record's bQuiet as they were.
        g_pCommandLineOptions = pOptions;
        CMessageBoxRecorder boxes;
        CBenchDoc doc;
        EXPECT_FALSE(doc.OnOpenDocument(path.c_str()));
        EXPECT_EQ(boxes.Only(), Box("Invalid file.", MB_ICONERROR));
        EXPECT_EQ(g_pCommandLineOptions, pOptions);
        if (pOptions) {
            EXPECT_EQ(pOptions->bQuiet, 0);
        }
    }
    // Reset so later tests run without a record.
    g_pCommandLineOptions = nullptr;
}

TEST(XmlForm, SavingNeedsTheBmkNameUnlessUnattended)
{
    CTempDir dir;
    CommandLineOptions options{};
    struct Case
    {
        const char* name;
        int bUnattended;
        bool bSaves;
    } const cases[] = {
        {"results.bmk", 0, true}, {"RESULTS.BMK", 0, true}, {"resultsbmk", 0, true}, {"results.txt", 0, false},
        {"results.bm", 0, false}, {"results.txt", 1, true}, {"test.tst", 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << (c.bUnattended ? " unattended" : ""));
        options.bUnattended = c.bUnattended;
        g_pCommandLineOptions = &options;
        CMessageBoxRecorder boxes;
        CBenchDoc doc;
        doc.SetModifiedFlag(true);
        const std::string path = dir.File(c.name);
        // Cases share names, so a file from an earlier case is removed first; a refused save must
        // then leave no file behind.
        std::filesystem::remove(path);
        EXPECT_EQ(doc.OnSaveDocument(path.c_str()), c.bSaves);
        EXPECT_EQ(std::filesystem::exists(path), c.bSaves);
        // A refused save keeps the document modified; one that works clears the flag.
        EXPECT_EQ(doc.IsModified(), !c.bSaves);
        if (c.bSaves)
            EXPECT_TRUE(boxes.Boxes().empty());
        else
            EXPECT_EQ(boxes.Only(), Box("Please save test results as\nBenchmark Results (*.bmk)", MB_ICONERROR));
    }
    g_pCommandLineOptions = nullptr;
}

TEST(XmlForm, SavingTakesTheFormsTextsFirst)
{
    CTempDir dir;
    CMessageBoxRecorder boxes;
    CBenchDoc doc;
    int nCalls = 0;
    // The hook stands for the form's texts being copied into the document; it must run exactly
    // once, before the text is built, so the typed texts reach the file.
    doc.m_pfnUpdateFromForm = [&](CBenchDoc& d) {
        ++nCalls;
        d.description = "typed in the box";
        d.ioruntime = "120";
    };
    const std::string path = dir.File("form.bmk");
    ASSERT_TRUE(doc.OnSaveDocument(path.c_str()));
    EXPECT_EQ(nCalls, 1);
    CBenchDoc back;
    ASSERT_TRUE(back.OnOpenDocument(path.c_str()));
    EXPECT_EQ(back.description, "typed in the box");
    EXPECT_EQ(back.ioruntime, "120");
}

TEST(XmlForm, FailedSaveSaysSoAndKeepsTheFileItWasReplacing)
{
    CTempDir dir;
    CBenchDoc original;
    ExampleDocument(original);
    const std::string path = dir.File("keep.bmk");
    {
        CMessageBoxRecorder boxes;
        ASSERT_TRUE(original.OnSaveDocument(path.c_str()));
    }
    CBenchDoc doc;
    doc.description = "the new results";
    doc.SetModifiedFlag(true);
    int nCalls = 0;
    // The first two writes each pass at most 100 bytes, so the writer must go on after a short
    // write; the third write fails with ENOSPC.
    const FileWriteHook old = SetFileWriteHook([&](int fd, const void* p, size_t n) -> long {
        if (++nCalls > 2) {
            errno = ENOSPC;
            return -1;
        }
        return ::write(fd, p, std::min<size_t>(n, 100));
    });
    CMessageBoxRecorder boxes;
    const bool bSaved = doc.OnSaveDocument(path.c_str());
    // Put back before the checks so the later saves in this test write normally.
    SetFileWriteHook(old);
    EXPECT_FALSE(bSaved);
    // The familiar line, then why.
    EXPECT_EQ(boxes.Only(), Box("Failed to save results.\nNo space left on device.", MB_ICONERROR));
    EXPECT_EQ(doc.LastSaveFailure(), "No space left on device.");
    EXPECT_TRUE(doc.IsModified());
    // The file being replaced keeps the bytes of the earlier save, and the folder holds just that
    // one file, so nothing written on the way is left.
    EXPECT_EQ(ReadFile(path), EXAMPLE);
    size_t nEntries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.Path()))
        ++nEntries;
    EXPECT_EQ(nEntries, 1u);

    // A target that cannot be written at all.
    boxes.clear();
    std::filesystem::create_directory(dir.File("folder.bmk"));
    // A folder under a name ending in bmk passes the name check and fails when written, with its
    // own reason.
    EXPECT_FALSE(doc.OnSaveDocument(dir.File("folder.bmk").c_str()));
    EXPECT_EQ(boxes.Only(), Box("Failed to save results.\nThe name is a folder.", MB_ICONERROR));

    // A save that works forgets the last failure.
    boxes.clear();
    ASSERT_TRUE(doc.OnSaveDocument(path.c_str()));
    // After a save that works, LastSaveFailure is empty again.
    EXPECT_EQ(doc.LastSaveFailure(), "");
}

TEST(XmlForm, SaveThatCannotBeWrittenSaysSoAndTouchesNothing)
{
    CTempDir dir;
    const std::string readOnlyDir = dir.File("locked");
    std::filesystem::create_directory(readOnlyDir);
    const std::string kept = dir.Write("locked/kept.bmk", "old bytes");
    ASSERT_EQ(::chmod(readOnlyDir.c_str(), 0555), 0);
    // Root can write into a read-only directory, so the cases inside it are skipped under root.
    const bool bRoot = ::geteuid() == 0;   // root writes into a read-only directory
    CommandLineOptions options{};
    // The directory and /dev/full have names not ending in bmk, so these cases run unattended to
    // reach the write.
    options.bUnattended = 1;   // so that /dev/full passes the name check
    struct Case
    {
        const char* name;
        std::string path;
        bool bUnattended;
        std::string reason;   // the box's second line
    } const cases[] = {
        {"read-only directory, new file", readOnlyDir + "/new.bmk", false,
         "No permission to write in the folder " + readOnlyDir + "."},
        {"read-only directory, over a file", kept, false, "No permission to write in the folder " + readOnlyDir + "."},
        {"missing directory", dir.File("absent/x.bmk"), false, "The folder " + dir.File("absent") + " does not exist."},
        {"a directory", readOnlyDir, true, "The name is a folder."},
        {"a full device", "/dev/full", true, "The name is not a regular file."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // rfind with position 0 finds the prefix only at the start, so this tests whether the path
        // lies inside the read-only directory.
        if (bRoot && c.path.rfind(readOnlyDir + "/", 0) == 0)
            continue;
        g_pCommandLineOptions = c.bUnattended ? &options : nullptr;
        CMessageBoxRecorder boxes;
        CBenchDoc doc;
        doc.SetModifiedFlag(true);
        EXPECT_FALSE(doc.OnSaveDocument(c.path.c_str()));
        EXPECT_EQ(boxes.Only(), Box("Failed to save results.\n" + c.reason, MB_ICONERROR));
        // The failure kept on the document is the box's second line alone, without "Failed to save
        // results."
        EXPECT_EQ(doc.LastSaveFailure(), c.reason);
        EXPECT_TRUE(doc.IsModified());
    }
    g_pCommandLineOptions = nullptr;
    ::chmod(readOnlyDir.c_str(), 0755);
    // After all cases, the file in the read-only folder holds its old bytes and the folder holds
    // nothing new.
    EXPECT_EQ(ReadFile(kept), "old bytes");
    EXPECT_FALSE(std::filesystem::exists(readOnlyDir + "/new.bmk"));
    size_t nEntries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(readOnlyDir))
        ++nEntries;
    EXPECT_EQ(nEntries, 1u);
    // /dev/full is still a character device: the save was refused before it could put a file in
    // its place.
    EXPECT_TRUE(std::filesystem::is_character_file("/dev/full"));
}

// A version-3.00 ".bmk" archive: every field, the second list with IO/s.
ArchiveBytes BmkArchive(int32_t nMajor = 3, int32_t nMinor = 0)
{
    // Version major and minor are the two words after the three texts; the tests take 3.00 and
    // refuse 2.99 and 3.01.
    ArchiveBytes a;
    a.Byte('e').Word(0).Word(0).Dword(0).Word(0x081B).Str("archived").Word(2).Qword(1000).Qword(2000);
    a.Dword(7).Str("x").Str("y").Dword(static_cast<uint32_t>(nMajor)).Dword(static_cast<uint32_t>(nMinor));
    a.Str("45").Dword(1).Dword(4).Qword(1073741824).Word(6);
    // Six rates for the three rows from 0 to 2, each row's write bytes per second then its read.
    for (uint64_t q : {2048000u, 4096000u, 0u, 0u, 0u, 5120000u})
        a.Qword(q);
    return a;
}

TEST(XmlForm, ArchivesOpenThroughTheDocumentByTheirNames)
{
    const std::string full = BmkArchive().Bytes();
    // Dropping the last three bytes cuts the last rate, so the read ends early and gets
    // UNEXPECTED.
    const std::string cut = full.substr(0, full.size() - 3);
    struct Case
    {
        const char* name;
        std::string bytes;
        bool bOpens;
        bool bFullLayout;
        Box box;
    } const cases[] = {
        {"new.bmk", full, true, true, {}},
        {"NEW.BMK", full, true, true, {}},
        {"renamed.tst", full, true, false, {}},
        {"old-version.bmk",
         BmkArchive(2, 99).Bytes(),
         false,
         false,
         {"Invalid .bmk file version.\nPlease use files created by version 3.00 or later.", MB_OK}},
        {"newer.bmk",
         BmkArchive(3, 1).Bytes(),
         false,
         false,
         {"Invalid .bmk file version.\nThis file was created by a newer version of Vessary Tarnwick.", MB_OK}},
        {"cut.bmk", cut, false, false, UNEXPECTED},
        {"new.dat", full, false, false, {"Invalid file.", MB_ICONERROR}},
    };
    CTempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CMessageBoxRecorder boxes;
        CBenchDoc doc;
        // A pattern and a set row before the open show what the open overwrites or clears.
        doc.pattern = 12;
        doc.rates[10].flags = 15;
        EXPECT_EQ(doc.OnOpenDocument(dir.Write(c.name, c.bytes).c_str()), c.bOpens);
        EXPECT_EQ(doc.rates[10].flags, 0);
        if (!c.bOpens) {
            EXPECT_EQ(boxes.Only(), c.box);
            continue;
        }
        EXPECT_TRUE(boxes.Boxes().empty());
        EXPECT_EQ(doc.drive, "E:");
        EXPECT_EQ(doc.description, "archived");
        EXPECT_EQ(doc.continuousio, 1);
        // The short layout does not reach the pattern, so it keeps the 12 set before the open.
        EXPECT_EQ(doc.pattern, c.bFullLayout ? 7 : 12);
        if (c.bFullLayout) {
            EXPECT_EQ(doc.ioruntime, "45");
            EXPECT_EQ(doc.iosize1, 0);
            EXPECT_EQ(doc.iosize2, 2);
            // The IO/s come from bytes per second over the row's size: 2048000 / 512 = 4000, and
            // 5120000 / 2048 = 2500 for row 2.
            EXPECT_EQ(doc.rates[0].writeiops, 4000u);
            EXPECT_EQ(doc.rates[2].readiops, 2500u);
        } else {
            // The short layout gives row 0 only its bytes per second, write 1000 and read 2000,
            // without IO/s flags.
            EXPECT_EQ(doc.rates[0].flags, RATE_WRITEBPS | RATE_READBPS);
            EXPECT_EQ(doc.rates[0].readbps, 2000u);
        }
    }
}

TEST(XmlForm, FileSavedHereOpensAgainWithTheSameValuesAfterASecondSave)
{
    // What an unattended run does: open the test, run, save over it.
    CTempDir dir;
    CMessageBoxRecorder boxes;
    CBenchDoc doc;
    ExampleDocument(doc);
    doc.description = "quick";
    const std::string path = dir.File("quick.bmk");
    ASSERT_TRUE(doc.OnSaveDocument(path.c_str()));
    CBenchDoc opened;
    ASSERT_TRUE(opened.OnOpenDocument(path.c_str()));
    // Row 1 keeps its label and is given its real size, 1024, with all four values and flags,
    // lying inside the range the file already holds.
    opened.rates[1] = {opened.rates[1].label, 1024, 1, 2, 3, 4, 15};
    ASSERT_TRUE(opened.OnSaveDocument(path.c_str()));
    CBenchDoc again;
    ASSERT_TRUE(again.OnOpenDocument(path.c_str()));
    // The third document must equal the second, so a file saved over the one it was opened from
    // keeps every value.
    ExpectSameDocument(opened, again);
    EXPECT_TRUE(boxes.Boxes().empty());
}

}

// The device shares of a row follow its four rates, each only where it was
// measured, so the rest of the file is byte for byte what it was; they open
// again as they were saved.
TEST(XmlForm, DeviceSharesFollowTheRatesOnlyWhereMeasured)
{
    CTempDir dir;
    CMessageBoxRecorder boxes;
    CBenchDoc doc;
    ExampleDocument(doc);
    const std::string path = dir.File("shares.bmk");
    ASSERT_TRUE(doc.OnSaveDocument(path.c_str()));
    // A new document's shares are SHARE_NOT_MEASURED, and then nothing beyond EXAMPLE is written.
    ASSERT_EQ(ReadFile(path), EXAMPLE);   // not measured: nothing new is written

    doc.rates[0].writedevice = 100;
    doc.rates[0].readdevice = 2;
    ASSERT_TRUE(doc.OnSaveDocument(path.c_str()));
    const std::string text = ReadFile(path);
    // The two shares follow the row's four rates, write share first, just before the closing rate
    // tag.
    const std::string shares = "      <readiops>40960</readiops>\r\n"
                               "      <writedevice>100</writedevice>\r\n"
                               "      <readdevice>2</readdevice>\r\n"
                               "    </rate>\r\n";
    EXPECT_NE(text.find(shares), std::string::npos) << text;
    // Without the two lines, the file is the one a reader of the four rates knows.
    std::string stripped = text;
    for (const char* line : {"      <writedevice>100</writedevice>\r\n", "      <readdevice>2</readdevice>\r\n"})
        stripped.erase(stripped.find(line), std::strlen(line));
    // Removing only the two share lines gives EXAMPLE back, so the rest of the file did not move.
    EXPECT_EQ(stripped, EXAMPLE);

    CBenchDoc back;
    ASSERT_TRUE(back.OnOpenDocument(path.c_str()));
    ExpectSameDocument(doc, back);
    EXPECT_EQ(back.rates[0].writedevice, 100);
    EXPECT_EQ(back.rates[0].readdevice, 2);

    doc.rates[0].readdevice = SHARE_NOT_MEASURED;
    ASSERT_TRUE(doc.OnSaveDocument(path.c_str()));
    ASSERT_TRUE(back.OnOpenDocument(path.c_str()));
    // With readdevice not measured again its element goes, while writedevice stays in the file and
    // in the document.
    EXPECT_EQ(ReadFile(path).find("<readdevice>"), std::string::npos);
    EXPECT_EQ(back.rates[0].writedevice, 100);
    EXPECT_EQ(back.rates[0].readdevice, SHARE_NOT_MEASURED);
    // A new run clears them with the rates.
    back.ResetRates();
    EXPECT_EQ(back.rates[0].writedevice, SHARE_NOT_MEASURED);
    EXPECT_TRUE(boxes.Boxes().empty());
}

// A share that is no whole percentage in range is dropped, and the file
// still opens with its rates; the other share of the row is kept.
TEST(XmlForm, ABadDeviceShareIsDroppedAndTheFileStillOpens)
{
    // A word, a negative number, 1000, a fraction, an empty text and a number past 64 bits are
    // each dropped, while readdevice 999 in the same row is kept.
    for (const char* value : {"abc", "-1", "1000", "12.5", "", "99999999999999999999"}) {
        SCOPED_TRACE(value);
        const std::string rates =
            "  <rates>\n"
            "    <rate><iosize>4096</iosize><writebps>4096000</writebps><writeiops>1000</writeiops>"
            "<writedevice>" +
            std::string(value) +
            "</writedevice><readdevice>999</readdevice></rate>\n"
            "  </rates>\n";
        CTempDir dir;
        const std::string path = dir.Write("bad.bmk", File(Settings(), rates));
        CMessageBoxRecorder boxes;
        CBenchDoc doc;
        ASSERT_TRUE(doc.OnOpenDocument(path.c_str()));
        EXPECT_TRUE(boxes.empty());
        // The row is 4096 bytes, row 3, and its rate still reads beside the dropped share.
        EXPECT_EQ(doc.rates[3].writebps, 4096000u);
        EXPECT_EQ(doc.rates[3].writedevice, SHARE_NOT_MEASURED);
        EXPECT_EQ(doc.rates[3].readdevice, 999);
    }
}

namespace {

PhaseDetail ExampleDetail()
{
    PhaseDetail detail;
    detail.latency = {.nCount = 81920, .nMeanNs = 48'000, .nP50Ns = 45'100, .nP90Ns = 60'000, .nP99Ns = 99'500,
                      .nP999Ns = 250'000, .nP9999Ns = 1'200'000, .nMaxNs = 3'500'000};
    detail.nIntervalMs = 100;
    // Each interval holds five numbers; the all-zero second interval must still be written, as
    // five zeros in the course.
    detail.intervals = {{4096000, 1000, 1000, 48'000'000, 90'000},
                        {0, 0, 0, 0, 0},
                        {8192000, 2000, 1900, 96'000'000, 3'500'000}};
    detail.nLongestGapNs = 3'600'000;
    detail.nCpuPercent = 37;
    detail.nDeviceInFlightHundredths = 295;
    detail.nDeviceRequestBytes = 4096;
    detail.nTempStartMilliC = 41850;
    // An end temperature below zero is kept.
    detail.nTempEndMilliC = -500;
    detail.temperatures = {{1000, 42000}, {2001, 0}};
    detail.workerRates = {1024000, 3072000};
    detail.ranks = {{4096000, 1000}, {2048000, 990}};
    return detail;
}

} // namespace

// A phase's detail goes into its rate after everything described, so a
// reader of the described file finds what it knows in its place; it opens
// again as it was, and a new run clears it with the rates.
TEST(XmlForm, PhaseDetailIsSavedAfterTheDescribedValuesAndOpensAgain)
{
    CTempDir dir;
    CMessageBoxRecorder boxes;
    CBenchDoc doc;
    ExampleDocument(doc);
    doc.rates[0].writephase = ExampleDetail();
    // Only the device fields are set, so the read phase writes just devicequeue and devicerequest
    // and none of the timing elements.
    PhaseDetail device;   // a phase without timing: only the devices' view
    device.nDeviceInFlightHundredths = 12;
    device.nDeviceRequestBytes = 65536;
    doc.rates[0].readphase = device;
    const std::string path = dir.File("detail.bmk");
    ASSERT_TRUE(doc.OnSaveDocument(path.c_str()));
    const std::string text = ReadFile(path);
    // The detail order in the file: latency, cpu, longestgap, the device pair, the temperatures,
    // intervalms, the course of 3 × 5 = 15 numbers, worker rates, then ranks.
    const std::string expected = Lines({
        "      <readiops>40960</readiops>",
        "      <writephase>",
        "        <latency>",
        "          <count>81920</count>",
        "          <mean>48000</mean>",
        "          <p50>45100</p50>",
        "          <p90>60000</p90>",
        "          <p99>99500</p99>",
        "          <p999>250000</p999>",
        "          <p9999>1200000</p9999>",
        "          <max>3500000</max>",
        "        </latency>",
        "        <cpu>37</cpu>",
        "        <longestgap>3600000</longestgap>",
        "        <devicequeue>295</devicequeue>",
        "        <devicerequest>4096</devicerequest>",
        "        <tempstart>41850</tempstart>",
        "        <tempend>-500</tempend>",
        "        <temps>1000 42000 2001 0</temps>",
        "        <intervalms>100</intervalms>",
        "        <course>4096000 1000 1000 48000000 90000 0 0 0 0 0 8192000 2000 1900 96000000 3500000</course>",
        "        <workerrates>1024000 3072000</workerrates>",
        "        <ranks>4096000 1000 2048000 990</ranks>",
        "      </writephase>",
        "      <readphase>",
        "        <devicequeue>12</devicequeue>",
        "        <devicerequest>65536</devicerequest>",
        "      </readphase>",
        "    </rate>",
    });
    ASSERT_NE(text.find(expected), std::string::npos) << text;
    // Without the new elements the file is the described one.
    std::string stripped = text;
    // The length removed is the expected text less its first readiops line and its last closing
    // rate line, so only the two phase blocks go.
    stripped.erase(stripped.find("      <writephase>"), expected.size() - std::strlen("      <readiops>40960</readiops>\r\n") -
                                                       std::strlen("    </rate>\r\n"));
    EXPECT_EQ(stripped, EXAMPLE);

    CBenchDoc back;
    ASSERT_TRUE(back.OnOpenDocument(path.c_str()));
    EXPECT_TRUE(boxes.Boxes().empty());
    ExpectSameDocument(doc, back);
    // Each phase must compare equal as a whole, so no field of the detail is lost on the way.
    EXPECT_EQ(back.rates[0].writephase, doc.rates[0].writephase);
    EXPECT_EQ(back.rates[0].readphase, doc.rates[0].readphase);
    back.ResetRates();
    // ResetRates puts the phase detail back to a default PhaseDetail.
    EXPECT_EQ(back.rates[0].writephase, PhaseDetail{});
}

// Whatever is damaged is dropped alone: the rates, and the parts of the
// detail that read well, still open.
TEST(XmlForm, ADamagedPhaseDetailIsDroppedPartByPart)
{
    const std::string latency = "<latency><count>10</count><mean>5</mean><p50>4</p50><p90>6</p90><p99>8</p99>"
                                "<p999>9</p999><p9999>9</p9999><max>9</max></latency>";
    // One interval of five numbers: bytes, then two counts where the third may not exceed the
    // second, then two times.
    const std::string course = "<intervalms>100</intervalms><course>4096 1 1 5 5</course>";
    const struct
    {
        const char* pszName;
        std::string strPhase;
        bool bLatency;
        size_t nIntervals;
        int32_t nCpu;
    } cases[] = {
        {"whole", latency + "<cpu>12</cpu>" + course, true, 1, 12},
        {"percentiles out of order", "<latency><count>10</count><mean>5</mean><p50>7</p50><p90>6</p90><p99>8</p99>"
                                     "<p999>9</p999><p9999>9</p9999><max>9</max></latency>" + course, false, 0, -1},
        {"a field missing", "<latency><count>10</count><mean>5</mean></latency><cpu>3</cpu>", false, 0, 3},
        {"a negative cpu", latency + "<cpu>-5</cpu>" + course, true, 1, -1},
        {"a course of four numbers", latency + "<intervalms>100</intervalms><course>4096 1 1 5</course>", true, 0, -1},
        {"a course with words", latency + "<intervalms>100</intervalms><course>4096 one 1 5 5</course>", true, 0, -1},
        {"more timed than done", latency + "<intervalms>100</intervalms><course>4096 1 2 5 5</course>", true, 0, -1},
        {"no interval", latency + "<course>4096 1 1 5 5</course>", true, 0, -1},
        {"a temperature no drive reaches", latency + "<tempstart>300000</tempstart><tempend>40000</tempend>", true, 0, -1},
        {"a text instead of elements", "garbage", false, 0, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszName);
        const std::string rates = "  <rates>\n"
                                  "    <rate><iosize>4096</iosize><writebps>4096000</writebps><writeiops>1000</writeiops>"
                                  "<writephase>" + c.strPhase + "</writephase></rate>\n"
                                  "  </rates>\n";
        CTempDir dir;
        const std::string path = dir.Write("bad.bmk", File(Settings(), rates));
        CMessageBoxRecorder boxes;
        CBenchDoc doc;
        ASSERT_TRUE(doc.OnOpenDocument(path.c_str()));
        EXPECT_TRUE(boxes.empty());
        const RateEntry& row = doc.rates[3];
        EXPECT_EQ(row.writebps, 4096000u);
        EXPECT_EQ(row.writephase.latency.IsMeasured(), c.bLatency);
        EXPECT_EQ(row.writephase.intervals.size(), c.nIntervals);
        EXPECT_EQ(row.writephase.nCpuPercent, c.nCpu);
        // No case holds a temperature that is kept, so none of them has one.
        EXPECT_FALSE(row.writephase.HasTemperature());
    }
}

namespace {

// A context as a run leaves it: a partition under a device-mapper target,
// the host, the program and both times.
SystemContext ExampleContext()
{
    SystemContext ctx;
    ctx.mountPoint = "/srv/data";
    ctx.fsType = "ext4";
    ctx.mountSource = "/dev/mapper/vg-data";
    ctx.mountOptions = "rw,relatime";
    ctx.nTotalBytes = 1000204886016;
    ctx.nFreeBytes = 123456789;
    ContextDevice dm;
    dm.name = "dm-0";
    dm.nLogicalSectorBytes = 512;
    dm.nPhysicalSectorBytes = 4096;
    dm.nRotational = 0;
    dm.scheduler = "none";
    dm.nSizeBytes = 998579896320;
    // The mapped device names one device below it, the partition two, so lists of one and of more
    // than one are both saved.
    dm.below = {"nvme0n1p2"};
    ContextDevice part;
    part.name = "nvme0n1p2";
    part.model = "Samsung SSD 980 PRO 1TB";
    part.firmware = "5B2QGXA7";
    part.serial = "S5GXNF0R123456K";
    part.vendor = "ATA";
    part.nLogicalSectorBytes = 512;
    part.nPhysicalSectorBytes = 512;
    // The partition leaves nRotational at its default, which is not written, as the check after
    // the save shows.
    part.scheduler = "mq-deadline";
    part.nSizeBytes = 998579896320;
    part.below = {"nvme0n1", "other"};
    ctx.devices = {dm, part};
    ctx.kernel = "6.1.0-18-amd64";
    ctx.cpuModel = "Intel(R) Core(TM) i5-8250U CPU @ 1.60GHz";
    ctx.nCpuCount = 8;
    ctx.nMemoryBytes = 16710123520;
    ctx.programVersion = "5.00.2";
    ctx.ioBackend = "io_uring";
    ctx.startTime = "2026-12-13T03:10:42+01:00";
    ctx.endTime = "2026-12-13T03:12:01+01:00";
    return ctx;
}

void ExpectSameContext(const SystemContext& a, const SystemContext& b)
{
    EXPECT_EQ(a.mountPoint, b.mountPoint);
    EXPECT_EQ(a.fsType, b.fsType);
    EXPECT_EQ(a.mountSource, b.mountSource);
    EXPECT_EQ(a.mountOptions, b.mountOptions);
    EXPECT_EQ(a.nTotalBytes, b.nTotalBytes);
    EXPECT_EQ(a.nFreeBytes, b.nFreeBytes);
    // ASSERT so the loop below never indexes past the shorter list.
    ASSERT_EQ(a.devices.size(), b.devices.size());
    for (size_t i = 0; i < a.devices.size(); ++i) {
        SCOPED_TRACE(a.devices[i].name);
        const ContextDevice &x = a.devices[i], &y = b.devices[i];
        EXPECT_EQ(x.name, y.name);
        EXPECT_EQ(x.model, y.model);
        EXPECT_EQ(x.firmware, y.firmware);
        EXPECT_EQ(x.serial, y.serial);
        EXPECT_EQ(x.vendor, y.vendor);
        EXPECT_EQ(x.nLogicalSectorBytes, y.nLogicalSectorBytes);
        EXPECT_EQ(x.nPhysicalSectorBytes, y.nPhysicalSectorBytes);
        EXPECT_EQ(x.nRotational, y.nRotational);
        EXPECT_EQ(x.scheduler, y.scheduler);
        EXPECT_EQ(x.nSizeBytes, y.nSizeBytes);
        EXPECT_EQ(x.below, y.below);
    }
    EXPECT_EQ(a.kernel, b.kernel);
    EXPECT_EQ(a.cpuModel, b.cpuModel);
    EXPECT_EQ(a.nCpuCount, b.nCpuCount);
    EXPECT_EQ(a.nMemoryBytes, b.nMemoryBytes);
    EXPECT_EQ(a.programVersion, b.programVersion);
    EXPECT_EQ(a.ioBackend, b.ioBackend);
    EXPECT_EQ(a.startTime, b.startTime);
    EXPECT_EQ(a.endTime, b.endTime);
}

// The system element's lines of a saved file, from its start tag to its end tag.
std::string SystemBlock(const std::string& text)
{
    const size_t nStart = text.find("  <system>\r\n");
    const size_t nEnd = text.find("  </system>\r\n");
    // An empty result when either tag is missing lets the caller's check on an empty block catch a
    // save with no context.
    if (nStart == std::string::npos || nEnd == std::string::npos)
        return {};
    return text.substr(nStart, nEnd + std::strlen("  </system>\r\n") - nStart);
}

}

// The context follows the rates as one element and opens again as it was
// saved; without it the file is byte for byte the one a reader of the
// settings and rates knows, and that reader gets the same settings and rates.
TEST(XmlForm, ContextFollowsTheRatesAndOpensAgain)
{
    CTempDir dir;
    CMessageBoxRecorder boxes;
    CBenchDoc doc;
    ExampleDocument(doc);
    doc.context = ExampleContext();
    const std::string path = dir.File("context.bmk");
    ASSERT_TRUE(doc.OnSaveDocument(path.c_str()));
    const std::string text = ReadFile(path);
    const std::string block = SystemBlock(text);
    ASSERT_FALSE(block.empty()) << text;
    // The block sits between the closing rates tag and the closing benchmark tag, after everything
    // else.
    EXPECT_NE(text.find("  </rates>\r\n" + block + "</benchmark>\r\n"), std::string::npos) << text;
    EXPECT_NE(block.find("    <device>\r\n"
                         "      <name>dm-0</name>\r\n"
                         "      <logicalsector>512</logicalsector>\r\n"
                         "      <physicalsector>4096</physicalsector>\r\n"
                         "      <rotational>false</rotational>\r\n"
                         "      <scheduler>none</scheduler>\r\n"
                         "      <sizebytes>998579896320</sizebytes>\r\n"
                         "      <below>nvme0n1p2</below>\r\n"
                         "    </device>\r\n"),
              std::string::npos)
        << block;
    EXPECT_NE(block.find("<starttime>2026-12-13T03:10:42+01:00</starttime>"), std::string::npos);
    // Not read: no element. The second device's rotation is unknown.
    EXPECT_EQ(block.find("<rotational>true"), std::string::npos);

    std::string stripped = text;
    stripped.erase(stripped.find(block), block.size());
    // Removing the block gives EXAMPLE, so the context changes no other byte.
    EXPECT_EQ(stripped, EXAMPLE);

    CBenchDoc back;
    ASSERT_TRUE(back.OnOpenDocument(path.c_str()));
    ExpectSameDocument(doc, back);
    ExpectSameContext(doc.context, back.context);

    // The file without the context opens to the same settings and rates and an empty context.
    const std::string oldPath = dir.Write("old.bmk", stripped);
    CBenchDoc old;
    ASSERT_TRUE(old.OnOpenDocument(oldPath.c_str()));
    ExpectSameDocument(back, old);
    EXPECT_TRUE(old.context.IsEmpty());

    // Saved again, the file is the same bytes.
    ASSERT_TRUE(back.OnSaveDocument(path.c_str()));
    // Saving what was read writes the same bytes, context included.
    EXPECT_EQ(ReadFile(path), text);
    EXPECT_TRUE(boxes.Boxes().empty());
}

// Without results the context follows the self-closed rates; a context of
// which nothing was read (or only blanks) writes nothing.
TEST(XmlForm, ContextAfterEmptyRatesAndNothingForAnEmptyContext)
{
    CTempDir dir;
    CMessageBoxRecorder boxes;
    CBenchDoc doc;
    ExampleDocument(doc);
    const std::string path = dir.File("empty.bmk");
    // A mount point of blanks and a device with nothing set write no system element; the file is
    // EXAMPLE exactly.
    doc.context.mountPoint = "   ";
    doc.context.devices.push_back(ContextDevice{});
    ASSERT_TRUE(doc.OnSaveDocument(path.c_str()));
    EXPECT_EQ(ReadFile(path), EXAMPLE);

    // With no valid rate, rates is self-closed, and the system element still follows it, holding
    // only the kernel.
    doc.ResetRates();
    doc.context = SystemContext{};
    doc.context.kernel = "6.1.0";
    ASSERT_TRUE(doc.OnSaveDocument(path.c_str()));
    EXPECT_NE(ReadFile(path).find("  <rates/>\r\n"
                                  "  <system>\r\n"
                                  "    <kernel>6.1.0</kernel>\r\n"
                                  "  </system>\r\n"
                                  "</benchmark>\r\n"),
              std::string::npos)
        << ReadFile(path);
    CBenchDoc back;
    ASSERT_TRUE(back.OnOpenDocument(path.c_str()));
    EXPECT_EQ(back.context.kernel, "6.1.0");
    // A CPU count never written reads as 0, and no device is made up.
    EXPECT_EQ(back.context.nCpuCount, 0u);
    EXPECT_TRUE(back.context.devices.empty());
    EXPECT_TRUE(boxes.Boxes().empty());
}

// Texts from the system are data: markup, format directives, control
// characters and overlong texts are saved so that the file opens again with
// them as text, cut at the context's length.
TEST(XmlForm, HostileContextTextsAreSavedAndReadBackAsText)
{
    struct Case
    {
        std::string stored;
        std::string expected;
    };
    // Markup and quotes must come back as text, format directives unchanged, the control
    // characters of "a\x01\x1b[2Jb\x7f" as the text "a  [2Jb", 5000 characters cut to
    // MAX_CONTEXT_TEXT, and UTF-8 kept.
    const Case cases[] = {
        {"<model>&amp;</model> ]]> \"'", "<model>&amp;</model> ]]> \"'"},
        {"%s%n%x%%", "%s%n%x%%"},
        {"a\x01\x1b[2Jb\x7f", "a  [2Jb"},
        {std::string(5000, 'x'), std::string(MAX_CONTEXT_TEXT, 'x')},
        {"caf\xc3\xa9 \xe2\x82\xac", "caf\xc3\xa9 \xe2\x82\xac"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected.substr(0, 40));
        CTempDir dir;
        CMessageBoxRecorder boxes;
        CBenchDoc doc;
        ExampleDocument(doc);
        doc.context.mountOptions = c.stored;
        doc.context.devices.push_back(ContextDevice{});
        doc.context.devices[0].name = "sda";
        doc.context.devices[0].model = c.stored;
        doc.context.devices[0].below = {c.stored};
        const std::string path = dir.File("hostile.bmk");
        ASSERT_TRUE(doc.OnSaveDocument(path.c_str()));
        const std::string text = ReadFile(path);
        // The text is escaped when written, so its markup never shows raw in the file.
        EXPECT_EQ(text.find("<model>&amp;"), std::string::npos);
        CBenchDoc back;
        ASSERT_TRUE(back.OnOpenDocument(path.c_str())) << text;
        ExpectSameDocument(doc, back);
        EXPECT_EQ(back.context.mountOptions, c.expected);
        ASSERT_EQ(back.context.devices.size(), 1u);
        EXPECT_EQ(back.context.devices[0].model, c.expected);
        // A device's list of names below it goes through the same handling as the other texts.
        EXPECT_EQ(back.context.devices[0].below, std::vector<std::string>{c.expected});
        EXPECT_TRUE(boxes.Boxes().empty());
    }
}

// What a later version may add is passed over, a number that does not read
// or does not fit is dropped, an overlong text is cut; the rest opens.
TEST(XmlForm, ContextItemsThatDoNotReadAreDroppedAndTheFileStillOpens)
{
    // abc and -5 do not read as byte counts, 99999999999 does not fit the CPU count, 4294967296
    // does not fit a sector size, "maybe" is no boolean, future and colour are unknown elements,
    // and the kernel text is too long.
    const std::string rates = "  <rates/>\n"
                              "  <system>\n"
                              "    <mountpoint>/srv</mountpoint>\n"
                              "    <totalbytes>abc</totalbytes>\n"
                              "    <freebytes>-5</freebytes>\n"
                              "    <cpucount>99999999999</cpucount>\n"
                              "    <memorybytes>1048576</memorybytes>\n"
                              "    <future><x>1</x></future>\n"
                              "    <device><name>sda</name><rotational>maybe</rotational>"
                              "<logicalsector>4294967296</logicalsector><physicalsector>4096</physicalsector>"
                              "<colour>red</colour></device>\n"
                              "    <kernel>" +
                              std::string(1000, 'k') +
                              "</kernel>\n"
                              "  </system>\n";
    CTempDir dir;
    const std::string path = dir.Write("odd.bmk", File(Settings(), rates));
    CMessageBoxRecorder boxes;
    CBenchDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(path.c_str()));
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(doc.drive, "/mnt/disk");
    EXPECT_EQ(doc.context.mountPoint, "/srv");
    // Each number that does not read is left at 0 while the memory size beside it reads.
    EXPECT_EQ(doc.context.nTotalBytes, 0u);
    EXPECT_EQ(doc.context.nFreeBytes, 0u);
    EXPECT_EQ(doc.context.nCpuCount, 0u);
    EXPECT_EQ(doc.context.nMemoryBytes, 1048576u);
    EXPECT_EQ(doc.context.kernel, std::string(MAX_CONTEXT_TEXT, 'k'));
    ASSERT_EQ(doc.context.devices.size(), 1u);
    EXPECT_EQ(doc.context.devices[0].name, "sda");
    // -1 is the value of a rotation that did not read.
    EXPECT_EQ(doc.context.devices[0].nRotational, -1);
    EXPECT_EQ(doc.context.devices[0].nLogicalSectorBytes, 0u);
    EXPECT_EQ(doc.context.devices[0].nPhysicalSectorBytes, 4096u);
}

// Opening another file, or New, leaves nothing of the context before.
TEST(XmlForm, OpeningOrNewForgetsTheContextOfTheDocumentBefore)
{
    CTempDir dir;
    CMessageBoxRecorder boxes;
    CBenchDoc doc;
    ExampleDocument(doc);
    doc.context = ExampleContext();
    const std::string withPath = dir.File("with.bmk");
    ASSERT_TRUE(doc.OnSaveDocument(withPath.c_str()));
    const std::string withoutPath = dir.Write("without.bmk", EXAMPLE);

    CBenchDoc opened;
    ASSERT_TRUE(opened.OnOpenDocument(withPath.c_str()));
    EXPECT_EQ(opened.context.kernel, "6.1.0-18-amd64");
    // A file without a system element leaves the context empty, not the one of the file before.
    ASSERT_TRUE(opened.OnOpenDocument(withoutPath.c_str()));
    EXPECT_TRUE(opened.context.IsEmpty());

    ASSERT_TRUE(opened.OnOpenDocument(withPath.c_str()));
    // A file that does not open leaves no context of the one before either.
    const std::string badPath = dir.Write("bad.bmk", "<benchmark><drive>x</drive></benchmark>");
    EXPECT_FALSE(opened.OnOpenDocument(badPath.c_str()));
    EXPECT_TRUE(opened.context.IsEmpty());

    ASSERT_TRUE(opened.OnOpenDocument(withPath.c_str()));
    // New clears the context too.
    ASSERT_TRUE(opened.OnNewDocument());
    EXPECT_TRUE(opened.context.IsEmpty());
}

namespace {

// What a reader that knows only the described elements makes of a file:
// every element of another name is left out, with all it holds.
std::string DescribedElementsOnly(const std::string& text)
{
    // Every element of the described form; any other element on a line is dropped with all it
    // holds.
    static const char* const DESCRIBED[] = {
        "benchmark",   "drive",  "description", "verifydata", "directio", "bypasswritecache", "continuousio",
        "ioruntime",   "queuedepth", "pattern", "iosize1",    "iosize2",  "filesize",         "rates",
        "rate",        "iosize", "writebps",    "writeiops",  "readbps",  "readiops",
    };
    std::string result;
    size_t nPos = 0;
    // Empty while no element is being left out; otherwise the name whose closing tag ends the
    // skip.
    std::string strSkipping;   // the element left out, until it closes
    while (nPos < text.size()) {
        const size_t nEnd = text.find('\n', nPos);
        const std::string line = text.substr(nPos, nEnd == std::string::npos ? std::string::npos : nEnd + 1 - nPos);
        nPos = nEnd == std::string::npos ? text.size() : nEnd + 1;
        if (!strSkipping.empty()) {
            if (line.find("</" + strSkipping + ">") != std::string::npos)
                strSkipping.clear();
            continue;
        }
        const size_t nOpen = line.find('<');
        // Lines with no tag, and lines that start with a closing tag or a declaration, are kept as
        // they are.
        if (nOpen == std::string::npos || line[nOpen + 1] == '/' || line[nOpen + 1] == '?') {
            result += line;
            continue;
        }
        // The name ends at '>', '/' or a space, so "<rates/>" gives "rates" and "<x a>" gives "x".
        const size_t nNameEnd = line.find_first_of(">/ ", nOpen + 1);
        const std::string name = line.substr(nOpen + 1, nNameEnd - nOpen - 1);
        if (std::find(std::begin(DESCRIBED), std::end(DESCRIBED), name) != std::end(DESCRIBED)) {
            result += line;
            continue;
        }
        // One line (<x>1</x> or <x/>), or a block to its closing tag.
        if (line.find("</" + name + ">") == std::string::npos && line.find("/>") == std::string::npos)
            strSkipping = name;
    }
    return result;
}

}

// Everything this program writes beyond the described form at once: the
// device shares, a phase's detail, the data check, the context, the phase
// length, a random order and the partial mark. Left out by a reader that
// knows only the described elements, the file is the described one, and it
// opens with the same settings and rates.
TEST(XmlForm, EveryAddedElementIsLeftOutByAReaderOfTheDescribedForm)
{
    CTempDir dir;
    CMessageBoxRecorder boxes;
    CBenchDoc doc;
    ExampleDocument(doc);
    doc.rates[0].writedevice = 100;
    doc.rates[0].readdevice = 2;
    doc.rates[0].writephase.latency = {.nCount = 10, .nMeanNs = 5000, .nP50Ns = 4000, .nP90Ns = 6000,
                                       .nP99Ns = 9000, .nP999Ns = 9500, .nP9999Ns = 9900, .nMaxNs = 10000};
    doc.rates[0].writephase.nIntervalMs = 100;
    doc.rates[0].writephase.intervals = {{4096, 1, 1, 5000, 5000}};
    // Read errors of the data check, written as the readerrors element.
    doc.rates[0].readcheck = {3, 8192};
    doc.context = ExampleContext();
    doc.phaseseconds = 30;
    doc.access = AccessOrder::Random;
    doc.accessseed = 9;
    doc.partial = 1;
    const std::string path = dir.File("all.bmk");
    ASSERT_TRUE(doc.OnSaveDocument(path.c_str()));
    const std::string text = ReadFile(path);
    for (const char* pszElement : {"<writedevice>", "<writephase>", "<readerrors>", "<system>", "<phaseseconds>",
                                   "<access>", "<accessseed>", "<partial>"})
        EXPECT_NE(text.find(pszElement), std::string::npos) << pszElement << " in\n" << text;
    // Each added element and all it holds is dropped, and what is left is EXAMPLE exactly.
    EXPECT_EQ(DescribedElementsOnly(text), EXAMPLE);

    const std::string strippedPath = dir.Write("described.bmk", DescribedElementsOnly(text));
    CBenchDoc described;
    ASSERT_TRUE(described.OnOpenDocument(strippedPath.c_str()));
    CBenchDoc example;
    ExampleDocument(example);
    ExpectSameDocument(example, described);
    // A file without access and partial elements opens as sequential and not partial.
    EXPECT_EQ(described.access, AccessOrder::Sequential);
    EXPECT_EQ(described.partial, 0);
    EXPECT_TRUE(boxes.Boxes().empty());
}
