/*
 * Builds the one-line summary of the settings that a copied or exported table carries, naming the
 * file size by its list label where it has one and the pattern by what is really written.
 */
#include "document/RunSettingsText.h"

#include "document/BenchDoc.h"
#include "document/BenchTables.h"
#include "platform/base/ByteSizeText.h"

namespace {
const char* OnOff(int32_t nFlag)
{
    return nFlag != 0 ? "on" : "off";
}

// The form's list label where the size is one it offers; any other size a
// file may hold in the program's usual byte text.
std::string FileSizeText(uint64_t nBytes)
{
    // FileSizePosition is only asked once IsListedFileSize has held.
    return IsListedFileSize(nBytes) ? g_FileSizeLabels[FileSizePosition(nBytes)] : ByteSizeText(nBytes);
}
}

std::string WrittenPatternName(const CBenchDoc& doc)
{
    // Without Verify Data the name at index 0 is returned whatever pattern is chosen.
    if (doc.verifydata == 0)
        return g_PatternNames[0];
    // An index outside the list gives an empty name, which RunSettingsLine shows as "unknown".
    if (doc.pattern < 0 || doc.pattern >= NUM_PATTERNS)
        return {};
    return g_PatternNames[doc.pattern];
}

std::string RunSettingsLine(const CBenchDoc& doc)
{
    std::string strPattern = WrittenPatternName(doc);
    if (strPattern.empty())
        strPattern = "unknown";
    std::string line = std::string("Settings: Direct I/O ") + OnOff(doc.directio) + ", Bypass Write Cache " +
                       OnOff(doc.bypasswritecache) + ", Queue Depth " + std::to_string(doc.queuedepth) +
                       ", File Size " + FileSizeText(doc.filesize) + ", Test Pattern " + strPattern + ", Verify Data " +
                       OnOff(doc.verifydata);
    // Phase length and worker count are added only when they differ from the defaults. Example:
    // phaseseconds 8 and workers 4 add ", 8 s phases, 4 workers".
    if (doc.phaseseconds != DEFAULT_PHASE_SECONDS)
        line += ", " + std::to_string(doc.phaseseconds) + " s phases";
    if (doc.workers != DEFAULT_WORKERS)
        line += ", " + std::to_string(doc.workers) + " workers";
    return line;
}
