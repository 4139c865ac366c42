// The number of workers in the ".bmk" XML form: after everything else, only
// when more than one, and a count this program cannot run dropped with the
// file still open. Each phase's workers' rates go with its detail.
#include "ArchiveTestSupport.h"
#include "SettingsFileSupport.h"

#include "document/BenchDoc.h"
#include "document/WorkerCount.h"

// A file with no workers element opens at DEFAULT_WORKERS and, saved again, is byte for byte the
// file it was, so the default count writes no element at all.
TEST(WorkersFile, SavedAfterTheRestOnlyWhenMoreThanOne)
{
    CTempDir dir;
    CMessageBoxRecorder boxes;
    const std::string plain = dir.Write("plain.bmk", SettingsFileWith(""));
    CBenchDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(plain.c_str()));
    EXPECT_EQ(doc.workers, DEFAULT_WORKERS);
    const std::string saved = dir.File("saved.bmk");
    ASSERT_TRUE(doc.OnSaveDocument(saved.c_str()));
    // Equal bytes here also mean the workers element is the only thing the default would have
    // added; SettingsFileWith gives the exact CR LF text the writer produces.
    EXPECT_EQ(ReadFile(saved), SettingsFileWith(""));

    // Access order and seed are set along with the count so the expected text pins the order:
    // access, then accessseed, then workers, all just before the closing tag.
    doc.workers = 8;
    doc.access = AccessOrder::Random;
    doc.accessseed = 5;
    ASSERT_TRUE(doc.OnSaveDocument(saved.c_str()));
    EXPECT_EQ(ReadFile(saved), SettingsFileWith("  <access>random</access>\r\n"
                                                "  <accessseed>5</accessseed>\r\n"
                                                "  <workers>8</workers>\r\n"));
    CBenchDoc back;
    ASSERT_TRUE(back.OnOpenDocument(saved.c_str()));
    EXPECT_EQ(back.workers, 8u);
    // Opening the plain file into a document that already holds 8 must bring the count back to the
    // default, so an open never carries a count over from the file before.
    ASSERT_TRUE(back.OnOpenDocument(plain.c_str()));
    EXPECT_EQ(back.workers, DEFAULT_WORKERS);
    // New resets the count the same way an open of a file without the element does.
    doc.OnNewDocument();
    EXPECT_EQ(doc.workers, DEFAULT_WORKERS);
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST(WorkersFile, CountsThatCannotRunAndDamagedRatesAreDropped)
{
    struct Case
    {
        const char* pszExtra;
        uint32_t nWorkers;
    };
    // 64 is the largest count kept; 65, 0, a negative number and a word all open at
    // DEFAULT_WORKERS and show no box, so a bad count never refuses the file.
    const Case cases[] = {
        {"  <workers>64</workers>\r\n", 64},
        {"  <workers>65</workers>\r\n", DEFAULT_WORKERS},
        {"  <workers>0</workers>\r\n", DEFAULT_WORKERS},
        {"  <workers>-2</workers>\r\n", DEFAULT_WORKERS},
        {"  <workers>four</workers>\r\n", DEFAULT_WORKERS},
    };
    CTempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszExtra);
        CMessageBoxRecorder boxes;
        const std::string path = dir.Write("a.bmk", SettingsFileWith(c.pszExtra));
        CBenchDoc doc;
        ASSERT_TRUE(doc.OnOpenDocument(path.c_str()));
        EXPECT_EQ(doc.workers, c.nWorkers);
        // The file's one rate has iosize 4096, which lands in row 3 (512 << 3); its bytes per
        // second must still read when the count beside it is dropped.
        EXPECT_EQ(doc.rates[3].writebps, 1000u);
        EXPECT_TRUE(boxes.Boxes().empty());
    }

    // A list of the workers' rates needs two to 64 numbers.
    const struct
    {
        const char* pszRates;
        size_t nRates;
    } lists[] = {{"10 20 30", 3}, {"10", 0}, {"10 x", 0}, {"", 0}, {"10 -20", 0}};
    for (const auto& list : lists) {
        SCOPED_TRACE(list.pszRates);
        std::string text = SettingsFileWith("");
        const std::string strAfter = "      <writeiops>2</writeiops>\r\n";
        // The phase element goes right after the row's writeiops line, inside the rate element,
        // where the writer puts a phase's detail.
        text.insert(text.find(strAfter) + strAfter.size(), std::string("      <writephase><cpu>5</cpu><workerrates>") +
                                                               list.pszRates + "</workerrates></writephase>\r\n");
        const std::string path = dir.Write("b.bmk", text);
        CBenchDoc doc;
        ASSERT_TRUE(doc.OnOpenDocument(path.c_str()));
        EXPECT_EQ(doc.rates[3].writephase.workerRates.size(), list.nRates);
        // The cpu of 5 in the same phase reads even when the list beside it is dropped, so damage
        // stays with the one part.
        EXPECT_EQ(doc.rates[3].writephase.nCpuPercent, 5);
    }

    // Each rank's bytes and milliseconds: pairs, two ranks or more.
    const struct
    {
        const char* pszRanks;
        size_t nRanks;
    } rankLists[] = {{"100 4000 200 4010", 2}, {"100 4000 200", 0}, {"100 4000", 0}, {"100 x 200 4010", 0}};
    for (const auto& list : rankLists) {
        SCOPED_TRACE(list.pszRanks);
        std::string text = SettingsFileWith("");
        const std::string strAfter = "      <writeiops>2</writeiops>\r\n";
        text.insert(text.find(strAfter) + strAfter.size(),
                    std::string("      <writephase><cpu>5</cpu><ranks>") + list.pszRanks + "</ranks></writephase>\r\n");
        const std::string path = dir.Write("c.bmk", text);
        CBenchDoc doc;
        ASSERT_TRUE(doc.OnOpenDocument(path.c_str()));
        EXPECT_EQ(doc.rates[3].writephase.ranks.size(), list.nRanks);
    }
}
