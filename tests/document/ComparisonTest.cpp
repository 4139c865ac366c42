// Reading a reference to compare with: the reader of File > Open, quiet, with
// a reason for every file it refuses; and the change in percent.
#include "document/Comparison.h"

#include "document/BenchDoc.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

// Writes a new document into dir under the given name. With bResults, the 4 KiB row gets one write
// rate and its flag; without it, every row stays unmeasured.
std::string Saved(const std::filesystem::path& dir, const char* pszName, bool bResults)
{
    CBenchDoc doc;
    doc.OnNewDocument();
    doc.iosize1 = 3;
    doc.iosize2 = 4;
    if (bResults) {
        doc.rates[3].writebps = 100000000;
        doc.rates[3].flags = RATE_WRITEBPS;
    }
    const std::string path = (dir / pszName).string();
    // EXPECT rather than ASSERT, because googletest's ASSERT macros can only be used in functions
    // returning void.
    EXPECT_TRUE(doc.OnSaveDocument(path.c_str()));
    return path;
}

TEST(Comparison, ReferencesThatCannotBeComparedSayWhyWithoutABox)
{
    CTempDir dir;
    const std::string good = Saved(dir.Path(), "good.bmk", true);
    const std::string empty = Saved(dir.Path(), "empty.bmk", false);
    const std::string text = (dir.Path() / "notes.bmk").string();
    // Plain text under the result extension, so the refusal must come from the content rather than
    // the name.
    std::ofstream(text) << "not a benchmark\n";
    // Never created, so opening it fails with the system's no-such-file text.
    const std::string missing = (dir.Path() / "missing.bmk").string();

    const struct
    {
        std::string path;
        bool bLoads;
        std::string message;
    } cases[] = {
        {good, true, ""},
        {missing, false, "Unable to open reference file " + missing + ": No such file or directory."},
        {dir.Path().string(), false, "Unable to open reference file " + dir.Path().string() + ": Is a directory."},
        {text, false, "Unable to open reference file " + text + ": not a result file."},
        {empty, false, "The reference file " + empty + " holds no results to compare with."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // A fresh recorder per case, so a box raised in one case is never counted against the
        // next.
        CMessageBoxRecorder boxes;
        CBenchDoc reference;
        std::string strMessage;
        EXPECT_EQ(LoadReference(c.path.c_str(), reference, strMessage), c.bLoads);
        EXPECT_EQ(strMessage, c.message);
        EXPECT_TRUE(boxes.empty()) << "the reader's boxes are caught";
        if (c.bLoads) {
            EXPECT_TRUE(HasResults(reference));
            // The title comes from the file name alone, not from the full path.
            EXPECT_EQ(reference.GetTitle(), "good.bmk");
        }
    }
}

TEST(Comparison, ChangeInWholePercent)
{
    const struct
    {
        uint64_t nCurrent, nReference;
        const char* pszText;
    } cases[] = {
        {110, 100, "+10 %"}, {88, 100, "-12 %"}, {100, 100, "0 %"},      {1004, 1000, "0 %"},
        {0, 100, "-100 %"},  {5, 0, ""},         {3000, 1000, "+200 %"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ChangeText(c.nCurrent, c.nReference), c.pszText) << c.nCurrent << " " << c.nReference;
}

// The settings that change what a rate means, as a reader of a comparison
// needs them: a run without verification wrote zeros, whatever pattern its
// file names; a file size no list offers is given in bytes.
TEST(Comparison, SettingsSayHowTheRatesWereMeasured)
{
    const struct
    {
        int32_t directio, bypass, verify;
        uint16_t depth;
        uint64_t filesize;
        int64_t pattern;
        const char* pszText;
    } cases[] = {
        {1, 0, 0, 4, 67108864, 12, "Direct I/O, queue depth 4, 64 MiB file, zeros written, not verified"},
        {0, 1, 1, 1, 1073741824, 12,
         "buffered I/O, write-through, queue depth 1, 1 GiB file, pattern Random, verified"},
        {1, 1, 1, 1, 65536, 4, "Direct I/O, write-through, queue depth 1, 64 KiB file, pattern AA55AA55, verified"},
        {0, 0, 1, 1, 100000, 99, "buffered I/O, queue depth 1, 100000 B file, pattern 99, verified"},
    };
    for (const auto& c : cases) {
        // In the first case verification is off, so pattern 12 goes unnamed and the text says
        // zeros were written.
        CBenchDoc doc;
        doc.directio = c.directio;
        doc.bypasswritecache = c.bypass;
        doc.verifydata = c.verify;
        doc.queuedepth = c.depth;
        doc.filesize = c.filesize;
        doc.pattern = c.pattern;
        // The fourth case has pattern 99 and 100000 bytes, which the text shows as a bare number
        // and as a size in bytes.
        EXPECT_EQ(RunSettingsText(doc), c.pszText);
        // The same text must also appear inside the reference summary as a line that starts with
        // "Settings: " and ends with a newline.
        EXPECT_NE(ReferenceSummary(doc, "r.bmk").find(std::string("Settings: ") + c.pszText + "\n"), std::string::npos);
    }
}

}
