// Opening result files of older versions: the framework's archive encoding
// and the two layouts ("tst" files and version-3.00 ".bmk" files).
#include "ArchiveTestSupport.h"

#include "document/ArchiveReader.h"
#include "document/BenchDoc.h"
#include "document/BenchFileForms.h"
#include "document/Rates.h"

#include <atomic>
#include <cstdlib>
#include <new>

// The largest single allocation since the last reset, to prove that a length
// read from a file sizes nothing before it is checked.
namespace {
// Raised by the operator new below. Tests set it to 0 before a read and compare it with a bound
// afterwards.
std::atomic<size_t> g_nLargestAllocation{0};
}

// Replacing the global pair is the standard's own hook; GCC cannot tell that
// the replaced new is malloc.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(size_t n)
{
    // Only ever raises the stored value. When the exchange fails, nSeen is reloaded, and the loop
    // ends as soon as the stored value is at least n.
    size_t nSeen = g_nLargestAllocation.load(std::memory_order_relaxed);
    while (n > nSeen && !g_nLargestAllocation.compare_exchange_weak(nSeen, n)) {
    }
    // malloc(0) may return null, so a zero-size new asks for one byte and still gets a pointer of
    // its own.
    if (void* p = std::malloc(n ? n : 1))
        return p;
    throw std::bad_alloc();
}
// Memory from the replaced new comes from malloc, so both deletes hand it to free.
void operator delete(void* p) noexcept
{
    std::free(p);
}
// The sized form ignores the size and frees the same way as the unsized one.
void operator delete(void* p, size_t) noexcept
{
    std::free(p);
}
#pragma GCC diagnostic pop

namespace {

// Field values of an archive that reads as valid: the letter 'd' opens as "D:", and the option
// word 0x0403 gives direct I/O, bypassed write cache and depth 4. Version is 3.00. The second list
// holds pairs of write and read rates, with row 0 first.
struct Fields
{
    uint8_t letter = 'd';
    uint16_t options = 0x0403;
    std::string description = "old disk";
    std::vector<uint64_t> first = {1000, 2000};
    uint16_t firstCount = 0xFFFF;   // 0xFFFF: the size of first
    int32_t pattern = 5;
    int32_t major = 3;
    int32_t minor = 0;
    std::string runtime = "45";
    uint32_t firstSize = 1;   // 512 B
    uint32_t lastSize = 4;    // 2 KiB
    uint64_t fileSize = 1073741824;
    // Entries 0 and 1 fill row 0, entries 2 and 3 (zeros) row 1, and entries 4 and 5 row 2.
    std::vector<uint64_t> second = {2048000, 4096000, 0, 0, 0, 5120000};
};

// Writes the fields in archive order and puts a Mark after each, so Marks() holds every field
// boundary. The three filler values after the letter are read but checked by no test. With
// bFullLayout false the bytes stop after the first list, which is the "tst" layout.
ArchiveBytes Build(const Fields& f, bool bFullLayout = true)
{
    ArchiveBytes a;
    a.Byte(f.letter).Mark().Word(0x1111).Mark().Word(0x2222).Mark().Dword(0x33333333).Mark();
    a.Word(f.options).Mark().Str(f.description).Mark();
    // Lets a test store a count that differs from the number of entries actually written.
    a.Word(f.firstCount == 0xFFFF ? static_cast<uint16_t>(f.first.size()) : f.firstCount).Mark();
    for (uint64_t v : f.first)
        a.Qword(v).Mark();
    if (!bFullLayout)
        return a;
    // Two strings after the pattern are written only to be skipped by the reader.
    a.Dword(static_cast<uint32_t>(f.pattern)).Mark().Str("ignored one").Mark().Str("ignored two").Mark();
    a.Dword(static_cast<uint32_t>(f.major)).Mark().Dword(static_cast<uint32_t>(f.minor)).Mark();
    a.Str(f.runtime).Mark().Dword(f.firstSize).Mark().Dword(f.lastSize).Mark().Qword(f.fileSize).Mark();
    a.Word(static_cast<uint16_t>(f.second.size())).Mark();
    for (uint64_t v : f.second)
        a.Qword(v).Mark();
    return a;
}

// The name's extension chooses the layout, whatever the case: ".tst" reads only up to the first
// list, while ".bmk" reads everything.
ArchiveResult ReadBytes(CBenchDoc& doc, const std::string& bytes, const std::string& name)
{
    CArchiveReader ar(bytes.data(), bytes.size(), name);
    return doc.Serialize(ar);
}

// A document whose every field differs from what the fixtures hold.
void Scramble(CBenchDoc& doc)
{
    doc.drive = "/mnt/before";
    doc.pattern = 12;
    doc.iosize1 = doc.runiosize1 = 7;
    doc.iosize2 = doc.runiosize2 = 9;
    doc.filesize = 65536;
    doc.description = "before";
    doc.directio = 0;
    doc.bypasswritecache = 0;
    doc.verifydata = 1;
    doc.continuousio = 1;
    doc.ioruntime = "99";
    doc.queuedepth = doc.chosenqueuedepth = 256;
}

// The cases show the option word's bits: bit 0 is direct I/O, and bit 3 turns the bypassed write
// cache off. Bit 4 is continuous I/O. Bit 1 takes the depth from the high byte, raised to 4 and
// limited to 10. Bit 2 verifies at depth 1, but only when bit 1 is clear. Without bit 1 the depth
// is 1.
TEST(ArchiveForm, OptionWordSetsEveryOptionAndTheDepth)
{
    struct Case
    {
        uint16_t options;
        int directio, verifydata, bypasswritecache, continuousio;
        uint16_t depth;
    } const cases[] = {
        {0x0403, 1, 0, 1, 0, 4},                              // depth from the high byte
        {0x0C02, 0, 0, 1, 0, 10},                             // 12 is clamped to 10
        {0x0104, 0, 1, 1, 0, 1},                              // verifying runs one request at a time
        {0x0000, 0, 0, 1, 0, 1},                              // neither depth nor verify bit
        {0x0102, 0, 0, 1, 0, 4},                              // depth 1 becomes 4
        {0x0002, 0, 0, 1, 0, 4},                              // depth 0 becomes 4
        {0xFF02, 0, 0, 1, 0, 10}, {0x0A06, 0, 0, 1, 0, 10},   // the depth bit wins over verify
        {0x0519, 1, 0, 0, 1, 1},                              // continuous, cached writes, no depth bit
        {0x071B, 1, 0, 0, 1, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "option word 0x" << std::hex << c.options);
        Fields f;
        f.options = c.options;
        CBenchDoc doc;
        Scramble(doc);
        // A ".tst" name stops after the first list, so only the header fields affect the result.
        ASSERT_EQ(ReadBytes(doc, Build(f, false).Bytes(), "/x/old.tst"), ArchiveResult::Loaded);
        EXPECT_EQ(doc.directio, c.directio);
        EXPECT_EQ(doc.verifydata, c.verifydata);
        EXPECT_EQ(doc.bypasswritecache, c.bypasswritecache);
        EXPECT_EQ(doc.continuousio, c.continuousio);
        EXPECT_EQ(doc.queuedepth, c.depth);
        EXPECT_EQ(doc.chosenqueuedepth, c.depth);
    }
}

// In the short layout, pairs of the first list become rows of write and read bytes per second,
// with no IO/s. Maxbps becomes the largest entry (20971520), while maxiops keeps its earlier 77.
TEST(ArchiveForm, TstFileReadsOnlyUpToTheFirstListAsBytesPerSecond)
{
    Fields f;
    f.first = {10485760, 20971520, 3, 4};
    CBenchDoc doc;
    Scramble(doc);
    doc.maxbps = 1;
    doc.maxiops = 77;
    ASSERT_EQ(ReadBytes(doc, Build(f, false).Bytes(), "/x/OLD.TST"), ArchiveResult::Loaded);
    EXPECT_EQ(doc.drive, "D:");
    EXPECT_EQ(doc.description, "old disk");
    EXPECT_EQ(doc.rates[0].writebps, 10485760u);
    EXPECT_EQ(doc.rates[0].readbps, 20971520u);
    EXPECT_EQ(doc.rates[0].flags, RATE_WRITEBPS | RATE_READBPS);
    EXPECT_EQ(doc.rates[0].writeiops | doc.rates[0].readiops, 0u);
    EXPECT_EQ(doc.rates[1].writebps, 3u);
    EXPECT_EQ(doc.rates[1].readbps, 4u);
    EXPECT_EQ(doc.maxbps, 20971520u);
    EXPECT_EQ(doc.maxiops, 77u);
    // Everything after the first list keeps the document's values.
    EXPECT_EQ(doc.pattern, 12);
    EXPECT_EQ(doc.ioruntime, "99");
    EXPECT_EQ(doc.iosize1, 7);
    EXPECT_EQ(doc.runiosize1, 7);
    EXPECT_EQ(doc.iosize2, 9);
    EXPECT_EQ(doc.runiosize2, 9);
    EXPECT_EQ(doc.filesize, 65536u);
}

TEST(ArchiveForm, BmkArchiveRenamedToTstIsReadOnlyUpToTheFirstList)
{
    const std::string bytes = Build(Fields{}).Bytes();
    CBenchDoc doc;
    Scramble(doc);
    // A full ".bmk" archive read under a ".tst" name stops after the first list. The pattern stays
    // 12, and row 2, which only the second list fills, keeps flags 0.
    ASSERT_EQ(ReadBytes(doc, bytes, "/x/renamed.tst"), ArchiveResult::Loaded);
    EXPECT_EQ(doc.pattern, 12);
    EXPECT_EQ(doc.rates[0].writebps, 1000u);
    EXPECT_EQ(doc.rates[0].flags, RATE_WRITEBPS | RATE_READBPS);
    EXPECT_EQ(doc.rates[2].flags, 0);
}

// The full layout stores both sizes as table indexes: a firstSize of 1 (512 B) becomes 0 and a
// lastSize of 4 (2 KiB) becomes 2. The IO/s of each row is its rate divided by the row's size:
// 2048000 / 512 = 4000.
TEST(ArchiveForm, BmkArchiveReadsEverySettingAndTheSecondList)
{
    Fields f;
    f.first = {1000, 9000000000};
    CBenchDoc doc;
    Scramble(doc);
    doc.maxiops = 1;
    ASSERT_EQ(ReadBytes(doc, Build(f).Bytes(), "/x/new.Bmk"), ArchiveResult::Loaded);
    EXPECT_EQ(doc.pattern, 5);
    EXPECT_EQ(doc.ioruntime, "45");
    EXPECT_EQ(doc.iosize1, 0);
    EXPECT_EQ(doc.runiosize1, 0);
    EXPECT_EQ(doc.iosize2, 2);
    EXPECT_EQ(doc.runiosize2, 2);
    EXPECT_EQ(doc.filesize, 1073741824u);
    // The second list overwrites row 0 and adds IO/s.
    EXPECT_EQ(doc.rates[0].writebps, 2048000u);
    EXPECT_EQ(doc.rates[0].writeiops, 4000u);
    EXPECT_EQ(doc.rates[0].readbps, 4096000u);
    EXPECT_EQ(doc.rates[0].readiops, 8000u);
    EXPECT_EQ(doc.rates[0].flags, RATE_WRITEBPS | RATE_READBPS | RATE_WRITEIOPS | RATE_READIOPS);
    // Entry 5 (odd) is row 2's read rate: 5120000 / 2048 = 2500 IO/s.
    EXPECT_EQ(doc.rates[2].readbps, 5120000u);
    EXPECT_EQ(doc.rates[2].readiops, 2500u);
    EXPECT_EQ(doc.rates[2].flags & (RATE_READBPS | RATE_READIOPS), RATE_READBPS | RATE_READIOPS);
    // The first list's maximum is forgotten before the second is read.
    EXPECT_EQ(doc.maxbps, 5120000u);
    EXPECT_EQ(doc.maxiops, 8000u);
}

// At most 24 entries (12 rows) are read from the first list, whatever the count says. The pattern
// is then read right after the 24th entry, so it is 5 and not one of the extra entries.
TEST(ArchiveForm, FirstListBeyondTwentyFourEntriesIsCutAndTheNextFieldFollowsTheLastEntryRead)
{
    Fields f;
    f.first.assign(24, 0);
    for (unsigned i = 0; i < 24; ++i)
        f.first[i] = 100 + i;
    // Entry 23 (value 123) is row 11's read rate, and row 12 stays empty.
    f.firstCount = 30;   // only 24 are stored before the pattern
    CBenchDoc doc;
    ASSERT_EQ(ReadBytes(doc, Build(f).Bytes(), "x.bmk"), ArchiveResult::Loaded);
    EXPECT_EQ(doc.pattern, 5);
    EXPECT_EQ(doc.rates[11].readbps, 123u);
    EXPECT_EQ(doc.rates[12].flags, 0);
}

// Only the first 42 entries of the second list reach a row: 21 rows, index 0 to 20.
TEST(ArchiveForm, SecondListIsCutAfterFortyTwoEntries)
{
    Fields f;
    f.second.assign(50, 0);
    for (unsigned i = 0; i < 50; ++i)
        f.second[i] = uint64_t{67108864} * (i + 1);
    CBenchDoc doc;
    ASSERT_EQ(ReadBytes(doc, Build(f).Bytes(), "x.bmk"), ArchiveResult::Loaded);
    // Entry 41 is row 20's read rate, on the 64 MiB row: 67108864 × 42 / 64 MiB = 42 IO/s. It is
    // also the largest rate kept, so it becomes maxbps.
    EXPECT_EQ(doc.rates[20].readbps, uint64_t{67108864} * 42);
    EXPECT_EQ(doc.rates[20].readiops, 42u);
    EXPECT_EQ(doc.maxbps, uint64_t{67108864} * 42);
}

// A rate no device can reach is dropped; in the second list it also takes
// the first list's value of that rate with it. The file still opens.
TEST(ArchiveForm, RatesNoDeviceCanReachAreDroppedAndTheFileOpens)
{
    // One past the largest rate accepted. ~uint64_t{0} in the cases is past it too.
    const uint64_t nPast = MAX_BYTES_PER_SECOND + 1;
    const struct
    {
        const char* name;
        std::vector<uint64_t> first, second;
        uint8_t flags0;   // row 0 (512 B) afterwards
        uint64_t writebps, readbps, maxbps;
    } cases[] = {
        {"at the bound", {}, {MAX_BYTES_PER_SECOND, 1024}, 15, MAX_BYTES_PER_SECOND, 1024, MAX_BYTES_PER_SECOND},
        {"past it in the second list", {}, {nPast, 1024}, RATE_READBPS | RATE_READIOPS, 0, 1024, 1024},
        {"minus one in the second list", {}, {1024, ~uint64_t{0}}, RATE_WRITEBPS | RATE_WRITEIOPS, 1024, 0, 1024},
        {"past it in the first list only", {nPast, 2048}, {}, RATE_READBPS, 0, 2048, 0},
        {"first list sound, second past it", {4096, 2048}, {nPast}, RATE_READBPS, 0, 2048, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fields f;
        f.first = c.first;
        f.second = c.second;
        CBenchDoc doc;
        ASSERT_EQ(ReadBytes(doc, Build(f).Bytes(), "x.bmk"), ArchiveResult::Loaded);
        const RateEntry& row = doc.rates[0];
        EXPECT_EQ(row.flags, c.flags0);
        EXPECT_EQ(row.writebps, c.writebps);
        EXPECT_EQ(row.readbps, c.readbps);
        // Holds in every case: the write IO/s is the write rate over the 512-byte row, and 0 when
        // the rate was dropped.
        EXPECT_EQ(row.writeiops, c.writebps / 512);
        if (row.flags & RATE_READIOPS) {
            EXPECT_EQ(row.readiops, c.readbps / 512);
        }
        EXPECT_EQ(doc.maxbps, c.maxbps);
    }
}

// Versions below 3.00 get the "older" text and versions above it the "newer" one, each in an MB_OK
// box. The smallest 32-bit values are not taken for 3.00. The pattern, which comes before the
// version, is already stored when the file is refused.
TEST(ArchiveForm, VersionOtherThanThreeHundredIsRefusedWithItsMessage)
{
    struct Case
    {
        int32_t major, minor;
        const char* text;
    } const cases[] = {
        {2, 99, "Invalid .bmk file version.\nPlease use files created by version 3.00 or later."},
        {3, 1, "Invalid .bmk file version.\nThis file was created by a newer version of Vessary Tarnwick."},
        {0, 0, "Invalid .bmk file version.\nPlease use files created by version 3.00 or later."},
        // Would wrap around to 300 in 32 bits.
        {42949676, 4, "Invalid .bmk file version.\nThis file was created by a newer version of Vessary Tarnwick."},
        {-2147483647 - 1, -2147483647 - 1,
         "Invalid .bmk file version.\nPlease use files created by version 3.00 or later."},
    };
    CTempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.major << "." << c.minor);
        Fields f;
        f.major = c.major;
        f.minor = c.minor;
        CMessageBoxRecorder boxes;
        CBenchDoc doc;
        EXPECT_FALSE(ReadArchiveForm(doc, dir.Write("v.bmk", Build(f).Bytes()).c_str()));
        EXPECT_EQ(boxes.Only(), std::make_pair(std::string(c.text), unsigned{MB_OK}));
        EXPECT_EQ(doc.pattern, 5);   // read before the version
    }
}

// Every prefix, from zero bytes up to one short of the whole archive, fails as InvalidFormat. This
// includes a cut inside a field.
TEST(ArchiveForm, FileEndingInsideAnyFieldIsAnUnexpectedFormat)
{
    const ArchiveBytes full = Build(Fields{});
    const std::string& bytes = full.Bytes();
    for (size_t n = 0; n < bytes.size(); ++n) {
        SCOPED_TRACE(testing::Message() << "first " << n << " bytes");
        CBenchDoc doc;
        EXPECT_EQ(ReadBytes(doc, bytes.substr(0, n), "cut.bmk"), ArchiveResult::InvalidFormat);
    }
    CTempDir dir;
    // A file cut exactly at a field boundary also shows the single "Unexpected file format."
    // warning box.
    for (size_t nMark : full.Marks()) {
        if (nMark == bytes.size())
            continue;
        SCOPED_TRACE(testing::Message() << "cut at field boundary " << nMark);
        CMessageBoxRecorder boxes;
        CBenchDoc doc;
        EXPECT_FALSE(ReadArchiveForm(doc, dir.Write("cut.bmk", bytes.substr(0, nMark)).c_str()));
        EXPECT_EQ(boxes.Only(), std::make_pair(std::string("Unexpected file format."), unsigned{MB_ICONWARNING}));
    }
}

// A letter byte that is no printable character is kept as its code, so no
// control character gets into the target and from there into a text.
TEST(ArchiveForm, DriveLetterThatIsNotPrintableBecomesItsCode)
{
    struct Case
    {
        uint8_t letter;
        const char* drive;
        bool bCode;
    } const cases[] = {
        {'Q', "Q:", false},    {'q', "Q:", false},    {' ', " :", false},    {'~', "~:", false},
        {0x00, "0x00:", true}, {0x07, "0x07:", true}, {0x1F, "0x1F:", true}, {0x7F, "0x7F:", true},
        {0x80, "0x80:", true}, {0xFF, "0xFF:", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "letter 0x" << std::hex << unsigned{c.letter});
        Fields f;
        f.letter = c.letter;
        CBenchDoc doc;
        ASSERT_EQ(ReadBytes(doc, Build(f, false).Bytes(), "/x/old.tst"), ArchiveResult::Loaded);
        EXPECT_EQ(doc.drive, c.drive);
        EXPECT_EQ(CBenchDoc::IsArchiveDriveCode(doc.drive), c.bCode);
        EXPECT_EQ(doc.description, "old disk");   // what follows is read as before
    }
    // Only the codes of letters that are not printable count as such.
    for (const char* target : {"0x41:", "0x0g:", "0x7f:", "0x00", "0x000:", "Q:"})
        EXPECT_FALSE(CBenchDoc::IsArchiveDriveCode(target)) << target;
}

TEST(ArchiveForm, WhatWasReadBeforeTheEndStaysInTheDocument)
{
    const ArchiveBytes full = Build(Fields{});
    const std::vector<size_t>& marks = full.Marks();
    CBenchDoc doc;
    Scramble(doc);
    // Marks: 0 letter, 4 options, 5 description, 6 count, 7 and 8 the entries.
    EXPECT_EQ(ReadBytes(doc, full.Bytes().substr(0, marks[5] + 1), "cut.bmk"), ArchiveResult::InvalidFormat);
    EXPECT_EQ(doc.drive, "D:");
    EXPECT_EQ(doc.description, "old disk");
    EXPECT_EQ(doc.directio, 1);
    EXPECT_EQ(doc.queuedepth, 4);
    EXPECT_EQ(doc.ioruntime, "99");

    CBenchDoc doc2;
    Scramble(doc2);
    // marks[9] ends the pattern, so this cut is two bytes into the first ignored string. The first
    // list and the pattern are already stored.
    EXPECT_EQ(ReadBytes(doc2, full.Bytes().substr(0, marks[9] + 2), "cut.bmk"), ArchiveResult::InvalidFormat);
    EXPECT_EQ(doc2.rates[0].writebps, 1000u);
    EXPECT_EQ(doc2.rates[0].readbps, 2000u);
    EXPECT_EQ(doc2.pattern, 5);
}

// Each bad size refuses the file before either size is stored, even when the other size is valid.
// The runtime, read before the sizes, already holds 45. 3 units is 1.5 KiB, which is no row, and
// 131073 is one past the last row.
TEST(ArchiveForm, SizeOutsideTheTableRefusesTheFileAndKeepsTheRows)
{
    const uint32_t badSizes[] = {0, 3, 0x00800000 /* 4 GiB / 512 */, 0xFFFFFFFF, 131073};
    for (uint32_t nSize : badSizes) {
        for (bool bFirst : {true, false}) {
            SCOPED_TRACE(testing::Message() << nSize << (bFirst ? " as first size" : " as last size"));
            Fields f;
            (bFirst ? f.firstSize : f.lastSize) = nSize;
            CBenchDoc doc;
            Scramble(doc);
            EXPECT_EQ(ReadBytes(doc, Build(f).Bytes(), "x.bmk"), ArchiveResult::InvalidFormat);
            EXPECT_EQ(doc.iosize1, 7);
            EXPECT_EQ(doc.iosize2, 9);
            EXPECT_EQ(doc.runiosize1, 7);
            EXPECT_EQ(doc.runiosize2, 9);
            EXPECT_EQ(doc.ioruntime, "45");
        }
    }
    Fields f;
    f.firstSize = f.lastSize = 131072;   // 64 MiB, the last row
    CBenchDoc doc;
    EXPECT_EQ(ReadBytes(doc, Build(f).Bytes(), "x.bmk"), ArchiveResult::Loaded);
    // 131072 units of 512 bytes is 64 MiB, the last row, index 20.
    EXPECT_EQ(doc.iosize1, 20);
    EXPECT_EQ(doc.iosize2, 20);
}

// A pattern outside 0 to 12 refuses the file. The fresh document keeps its pattern of 0.
TEST(ArchiveForm, PatternOutsideTheListRefusesTheFile)
{
    for (int32_t nPattern : {-1, 13, 2147483647}) {
        SCOPED_TRACE(nPattern);
        Fields f;
        f.pattern = nPattern;
        CBenchDoc doc;
        EXPECT_EQ(ReadBytes(doc, Build(f).Bytes(), "x.bmk"), ArchiveResult::InvalidFormat);
        EXPECT_EQ(doc.pattern, 0);
    }
}

// The version is checked before the pattern. A wrong version shows its own text in an MB_OK box
// even when the pattern is also bad, and only a right version lets the pattern's format warning
// show.
TEST(ArchiveForm, WrongVersionIsReportedBeforeAPatternOutsideTheList)
{
    const std::string older = "Invalid .bmk file version.\nPlease use files created by version 3.00 or later.";
    const std::string newer =
        "Invalid .bmk file version.\nThis file was created by a newer version of Vessary Tarnwick.";
    const std::string damaged = "Unexpected file format.";
    struct Case
    {
        int32_t pattern, major, minor;
        const std::string& text;
        unsigned type;
    } const cases[] = {
        {13, 2, 99, older, MB_OK},
        {-1, 3, 1, newer, MB_OK},
        {2147483647, 0, 0, older, MB_OK},
        // With the right version the pattern alone refuses the file.
        {13, 3, 0, damaged, MB_ICONWARNING},
        {-1, 3, 0, damaged, MB_ICONWARNING},
    };
    CTempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "pattern " << c.pattern << ", version " << c.major << "." << c.minor);
        Fields f;
        f.pattern = c.pattern;
        f.major = c.major;
        f.minor = c.minor;
        CMessageBoxRecorder boxes;
        CBenchDoc doc;
        Scramble(doc);
        EXPECT_FALSE(ReadArchiveForm(doc, dir.Write("p.bmk", Build(f).Bytes()).c_str()));
        EXPECT_EQ(boxes.Only(), std::make_pair(c.text, c.type));
        // The bad pattern is never stored, nor anything after the version.
        EXPECT_EQ(doc.pattern, 12);
        EXPECT_EQ(doc.ioruntime, "99");
        EXPECT_EQ(doc.iosize1, 7);
        EXPECT_EQ(doc.filesize, 65536u);
    }
}

// Length prefixes widen in steps: a byte, then 0xFF and a word, then 0xFFFF and a dword, then
// 0xFFFFFFFF and a qword. 0xFF followed by 0xFFFE marks UTF-16 text, whose length counts 16-bit
// units.
TEST(ArchiveForm, StringsOfEveryPrefixWidthAndUtf16AreReadAsUtf8)
{
    struct Case
    {
        const char* name;
        ArchiveBytes bytes;
        std::string expected;
    };
    const std::string s300(300, 'a'), s70000(70000, 'b');
    std::vector<Case> cases;
    // Each reader must use up all of its bytes (Remaining 0) and give valid UTF-8.
    cases.push_back({"empty", ArchiveBytes().Str(""), ""});
    cases.push_back({"one-byte length", ArchiveBytes().Str("disk"), "disk"});
    cases.push_back({"word length", ArchiveBytes().Str(s300), s300});
    cases.push_back({"dword length", ArchiveBytes().Str(s70000), s70000});
    cases.push_back(
        {"qword length", ArchiveBytes().Byte(0xFF).Word(0xFFFF).Dword(0xFFFFFFFF).Qword(3).Raw("xyz"), "xyz"});
    cases.push_back({"UTF-16", ArchiveBytes().WStr(u"Gr\u00f6\u00dfe \u2713 \U0001D11E"),
                     "Gr\xc3\xb6\xc3\x9f"
                     "e \xe2\x9c\x93 \xf0\x9d\x84\x9e"});
    cases.push_back({"UTF-16 word length", ArchiveBytes().WStr(std::u16string(300, u'\u00e9')), [] {
                         std::string s;
                         for (int i = 0; i < 300; ++i)
                             s += "\xc3\xa9";
                         return s;
                     }()});
    // A lone high surrogate becomes U+FFFD, and the 'x' after it is still read.
    cases.push_back({"UTF-16 lone surrogate", ArchiveBytes().Byte(0xFF).Word(0xFFFE).Byte(2).Word(0xD800).Word('x'),
                     "\xef\xbf\xbdx"});
    // 8-bit text that is not UTF-8 is read as Windows-1252: 0xE9 becomes é and 0x80 becomes the
    // euro sign. Text that is already valid UTF-8 is kept as it is.
    cases.push_back({"8-bit ANSI text", ArchiveBytes().Str("caf\xe9 \x80"), "caf\xc3\xa9 \xe2\x82\xac"});
    cases.push_back({"8-bit UTF-8 text kept", ArchiveBytes().Str("caf\xc3\xa9"), "caf\xc3\xa9"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CArchiveReader ar(c.bytes.Bytes().data(), c.bytes.Bytes().size());
        std::string s = "unchanged";
        ASSERT_TRUE(ar.ReadString(s));
        EXPECT_EQ(s, c.expected);
        EXPECT_EQ(ar.Remaining(), 0u);
        EXPECT_TRUE(IsValidUtf8(s));
    }
}

TEST(ArchiveForm, Utf16DescriptionOpensAsUtf8)
{
    ArchiveBytes a;
    // The header fields, then a UTF-16 description and a first list with a count of 0.
    a.Byte('e').Word(0).Word(0).Dword(0).Word(0x0403).WStr(u"\u65e5\u672c \u00e9").Word(0);
    CBenchDoc doc;
    ASSERT_EQ(ReadBytes(doc, a.Bytes(), "x.tst"), ArchiveResult::Loaded);
    EXPECT_EQ(doc.description, "\xe6\x97\xa5\xe6\x9c\xac \xc3\xa9");
    EXPECT_EQ(doc.drive, "E:");
}

// In every case the largest allocation stays under 4096 bytes. A length past the reader's limit
// fails as Generic, whatever bytes follow. A length within it but longer than the data left fails
// as EndOfFile. The target string is left untouched.
TEST(ArchiveForm, ImpossibleOrOverlongStringLengthAllocatesNothing)
{
    struct Case
    {
        const char* name;
        ArchiveBytes bytes;
        ArchiveError error;
    };
    const Case cases[] = {
        {"4 GiB in a qword", ArchiveBytes().Byte(0xFF).Word(0xFFFF).Dword(0xFFFFFFFF).Qword(0x100000000).Raw("abc"),
         ArchiveError::Generic},
        {"largest qword", ArchiveBytes().Byte(0xFF).Word(0xFFFF).Dword(0xFFFFFFFF).Qword(~uint64_t{0}),
         ArchiveError::Generic},
        {"4 GiB - 2 in a dword", ArchiveBytes().Byte(0xFF).Word(0xFFFF).Dword(0xFFFFFFFE), ArchiveError::Generic},
        {"UTF-16 past the limit", ArchiveBytes().Byte(0xFF).Word(0xFFFE).Byte(0xFF).Word(0xFFFF).Dword(0x80000000),
         ArchiveError::Generic},
        {"2 GiB - 1 in a small file", ArchiveBytes().Byte(0xFF).Word(0xFFFF).Dword(0x7FFFFFFF).Raw("abc"),
         ArchiveError::EndOfFile},
        {"UTF-16 twice the bytes left", ArchiveBytes().Byte(0xFF).Word(0xFFFE).Byte(3).Raw("abcd"),
         ArchiveError::EndOfFile},
        {"prefix cut", ArchiveBytes().Byte(0xFF).Word(0xFFFF).Byte(1), ArchiveError::EndOfFile},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CArchiveReader ar(c.bytes.Bytes().data(), c.bytes.Bytes().size());
        std::string s = "unchanged";
        g_nLargestAllocation = 0;
        EXPECT_FALSE(ar.ReadString(s));
        EXPECT_LT(g_nLargestAllocation.load(), size_t{4096});
        EXPECT_EQ(ar.Error(), c.error);
        EXPECT_EQ(s, "unchanged");
        // The first failure sticks.
        uint8_t b;
        EXPECT_FALSE(ar.ReadByte(b));
        EXPECT_EQ(ar.Error(), c.error);
    }
}

TEST(ArchiveForm, ImpossibleDescriptionLengthFailsTheOpen)
{
    ArchiveBytes a;
    // A ".tst" header whose description claims a 4 GiB qword length.
    a.Byte('c').Word(0).Word(0).Dword(0).Word(0x0403).Byte(0xFF).Word(0xFFFF).Dword(0xFFFFFFFF).Qword(0x100000000);
    CTempDir dir;
    CMessageBoxRecorder boxes;
    CBenchDoc doc;
    g_nLargestAllocation = 0;
    EXPECT_FALSE(ReadArchiveForm(doc, dir.Write("huge.tst", a.Bytes()).c_str()));
    EXPECT_LT(g_nLargestAllocation.load(), size_t{1} << 20);
    // A failed read of the length shows "Failed to open document.", not the format warning.
    EXPECT_EQ(boxes.Only(), std::make_pair(std::string("Failed to open document."), unsigned{MB_ICONWARNING}));
    // The letter 'c' was already stored as "C:" before the failure.
    EXPECT_EQ(doc.drive, "C:");   // read before the failure
}

TEST(ArchiveForm, FileReaderCrossesItsBlocksLikeTheMemoryReader)
{
    Fields f;
    // A 200000-byte description makes the file reader read across its blocks, and its result is
    // compared with the memory reader field by field.
    f.description = std::string(200000, 'q');
    const std::string bytes = Build(f).Bytes();
    CTempDir dir;
    CMessageBoxRecorder boxes;
    CBenchDoc fromFile, fromMemory;
    ASSERT_TRUE(ReadArchiveForm(fromFile, dir.Write("big.bmk", bytes).c_str()));
    ASSERT_EQ(ReadBytes(fromMemory, bytes, "big.bmk"), ArchiveResult::Loaded);
    EXPECT_TRUE(boxes.Boxes().empty());
    EXPECT_EQ(fromFile.description, f.description);
    EXPECT_EQ(fromFile.rates[2].readbps, fromMemory.rates[2].readbps);
    EXPECT_EQ(fromFile.filesize, fromMemory.filesize);
    EXPECT_EQ(fromFile.ioruntime, "45");
}

TEST(ArchiveForm, MissingFileOrDirectoryFailsToOpen)
{
    CTempDir dir;
    std::filesystem::create_directory(dir.File("folder.bmk"));
    // A missing file and a directory with a ".bmk" name both show the same "Failed to open
    // document." warning.
    for (const std::string& path : {dir.File("absent.bmk"), dir.File("folder.bmk")}) {
        SCOPED_TRACE(path);
        CMessageBoxRecorder boxes;
        CBenchDoc doc;
        EXPECT_FALSE(ReadArchiveForm(doc, path.c_str()));
        EXPECT_EQ(boxes.Only(), std::make_pair(std::string("Failed to open document."), unsigned{MB_ICONWARNING}));
    }
}

}
