// The access order in the ".bmk" XML form: after everything else, only when
// random, and a value this program does not know dropped with the file
// still open.
#include "ArchiveTestSupport.h"
#include "SettingsFileSupport.h"

#include "document/AccessOrder.h"
#include "document/BenchDoc.h"

// Sequential leaves no trace; random is written after the phase length with
// its seed and opens again as saved; another file or a new document forgets it.
TEST(AccessOrderFile, SavedAfterTheRestOnlyWhenRandom)
{
    CTempDir dir;
    CMessageBoxRecorder boxes;
    const std::string plain = dir.Write("plain.bmk", SettingsFileWith(""));
    CBenchDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(plain.c_str()));
    EXPECT_EQ(doc.access, AccessOrder::Sequential);
    const std::string saved = dir.File("saved.bmk");
    ASSERT_TRUE(doc.OnSaveDocument(saved.c_str()));
    EXPECT_EQ(ReadFile(saved), SettingsFileWith(""));

    doc.access = AccessOrder::Random;
    doc.accessseed = 42;
    doc.phaseseconds = 10;
    ASSERT_TRUE(doc.OnSaveDocument(saved.c_str()));
    EXPECT_EQ(ReadFile(saved), SettingsFileWith("  <phaseseconds>10</phaseseconds>\r\n"
                                        "  <access>random</access>\r\n"
                                        "  <accessseed>42</accessseed>\r\n"));
    CBenchDoc back;
    ASSERT_TRUE(back.OnOpenDocument(saved.c_str()));
    EXPECT_EQ(back.access, AccessOrder::Random);
    EXPECT_EQ(back.accessseed, 42u);
    EXPECT_EQ(back.rates[3].writebps, 1000u);

    ASSERT_TRUE(back.OnOpenDocument(plain.c_str()));
    EXPECT_EQ(back.access, AccessOrder::Sequential);
    EXPECT_EQ(back.accessseed, DEFAULT_ACCESS_SEED);
    doc.OnNewDocument();
    EXPECT_EQ(doc.access, AccessOrder::Sequential);
    EXPECT_EQ(doc.accessseed, DEFAULT_ACCESS_SEED);
    EXPECT_TRUE(boxes.Boxes().empty());
}

// What the file says, as far as it makes sense; the rest is dropped and the
// file opens with its rates.
TEST(AccessOrderFile, UnknownOrDamagedValuesAreDropped)
{
    struct Case
    {
        const char* pszExtra;
        AccessOrder access;
        uint32_t nSeed;
    };
    const Case cases[] = {
        {"  <access>random</access>\r\n", AccessOrder::Random, DEFAULT_ACCESS_SEED},
        {"  <access>sequential</access>\r\n  <accessseed>9</accessseed>\r\n", AccessOrder::Sequential, 9},
        {"  <access>zigzag</access>\r\n  <accessseed>9</accessseed>\r\n", AccessOrder::Sequential, 9},
        {"  <access>RANDOM</access>\r\n", AccessOrder::Sequential, DEFAULT_ACCESS_SEED},
        {"  <access></access>\r\n", AccessOrder::Sequential, DEFAULT_ACCESS_SEED},
        {"  <access>random</access>\r\n  <accessseed>-1</accessseed>\r\n", AccessOrder::Random, DEFAULT_ACCESS_SEED},
        {"  <access>random</access>\r\n  <accessseed>4294967296</accessseed>\r\n", AccessOrder::Random,
         DEFAULT_ACCESS_SEED},
        {"  <access>random</access>\r\n  <accessseed>4294967295</accessseed>\r\n", AccessOrder::Random, 4294967295u},
        {"  <access>random</access>\r\n  <accessseed>x</accessseed>\r\n", AccessOrder::Random, DEFAULT_ACCESS_SEED},
    };
    CTempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszExtra);
        CMessageBoxRecorder boxes;
        const std::string path = dir.Write("a.bmk", SettingsFileWith(c.pszExtra));
        CBenchDoc doc;
        ASSERT_TRUE(doc.OnOpenDocument(path.c_str()));
        EXPECT_EQ(doc.access, c.access);
        EXPECT_EQ(doc.accessseed, c.nSeed);
        EXPECT_EQ(doc.rates[3].writebps, 1000u);
        EXPECT_TRUE(boxes.Boxes().empty());
    }
}
