// A copied or exported table says how it was measured: the settings line
// and the pattern the run really wrote.
#include "document/RunSettingsText.h"

#include "document/BenchDoc.h"
#include "document/ResultsExport.h"

#include <gtest/gtest.h>

namespace {

TEST(RunSettingsText, TheLineNamesWhatChangesAResultsMeaning)
{
    // 268435456 bytes prints as 256 MiB, while 100000 bytes is no whole power of two and prints as
    // 97.7 KiB, 100000/1024 to one decimal. Four-second phases add nothing to the line, while 10
    // appends "10 s phases". Pattern 12 is named only when verified, and 99 gives "unknown".
    const struct
    {
        const char* name;
        int32_t directio, bypass, verify;
        uint16_t depth;
        uint64_t fileBytes;
        int64_t pattern;
        uint32_t phaseSeconds;
        const char* line;
    } cases[] = {
        {"new document", 1, 0, 0, 4, 268435456, 0, 4,
         "Settings: Direct I/O on, Bypass Write Cache off, Queue Depth 4, File Size 256 MiB, Test Pattern 00000000, "
         "Verify Data off"},
        // Without verifying the buffers stay zero, whatever the list says.
        {"buffered, random chosen but not verified", 0, 1, 0, 32, 1073741824, 12, 4,
         "Settings: Direct I/O off, Bypass Write Cache on, Queue Depth 32, File Size 1 GiB, Test Pattern 00000000, "
         "Verify Data off"},
        {"verified random, longer phases", 1, 0, 1, 1, 65536, 12, 10,
         "Settings: Direct I/O on, Bypass Write Cache off, Queue Depth 1, File Size 64 KiB, Test Pattern Random, "
         "Verify Data on, 10 s phases"},
        {"a size and a pattern the lists do not have", 1, 0, 1, 1, 100000, 99, 4,
         "Settings: Direct I/O on, Bypass Write Cache off, Queue Depth 1, File Size 97.7 KiB, Test Pattern unknown, "
         "Verify Data on"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CBenchDoc doc;
        doc.directio = c.directio;
        doc.bypasswritecache = c.bypass;
        doc.verifydata = c.verify;
        doc.queuedepth = c.depth;
        doc.filesize = c.fileBytes;
        doc.pattern = c.pattern;
        // Set in every case, so 4 is shown to be the value the line leaves unmentioned.
        doc.phaseseconds = c.phaseSeconds;
        EXPECT_EQ(RunSettingsLine(doc), c.line);
    }
}

TEST(RunSettingsText, JsonNamesThePatternTheRunWrote)
{
    // written_pattern follows verifydata. Unverified runs wrote zeros whatever the index, verified
    // runs name the chosen pattern, and a verified index outside the list gives null.
    const struct
    {
        int32_t verify;
        int64_t pattern;
        const char* written;   // the JSON value
    } cases[] = {
        {0, 12, "\"00000000\""}, {1, 12, "\"Random\""}, {1, 4, "\"AA55AA55\""},
        {0, 99, "\"00000000\""}, {1, 99, "null"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.written);
        CBenchDoc doc;
        doc.verifydata = c.verify;
        doc.pattern = c.pattern;
        // The trailing comma and newline are part of the match, so the value is compared whole and
        // cannot match as a prefix of a longer one.
        EXPECT_NE(ResultsJson(doc).find(std::string("\"written_pattern\": ") + c.written + ",\n"), std::string::npos)
            << ResultsJson(doc);
    }
}

}
