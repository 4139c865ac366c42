#pragma once

#include "document/Rates.h"

#include <cstdint>
#include <string>

class CBenchDoc;
struct RateEntry;

// A second result file read beside the current one, so that two runs can be
// compared: opened as File > Open reads a file, matched row by row on the
// transfer size. Plain C++: the window and the command line share it.

// Reads pszPath into doc with the reader of File > Open; the boxes that
// reader would show are caught, not shown. False with the reason (the file
// system's error text, or "not a result file") when the file did not open.
bool ReadResultFile(const char* pszPath, CBenchDoc& doc, std::string& strReason);

// Reads a reference: false with the message for the user, "Unable to open
// reference file NAME: reason." or the one for a file without results.
bool LoadReference(const char* pszPath, CBenchDoc& doc, std::string& strMessage);

// Whether any size of the document's range holds a rate.
bool HasResults(const CBenchDoc& doc);

// The document's row of nSize when that rate was measured there; else null.
const RateEntry* MeasuredRowOf(const CBenchDoc& doc, uint32_t nSize, RateUnit unit, BarDirection direction);

// The rows either document measured, from the first of both to the last of
// both; empty when neither has a range.
RowRange ComparedRows(const CBenchDoc& current, const CBenchDoc& reference);

// The change from the reference to the current value in whole percent:
// "+5 %", "-12 %", "0 %"; empty when the reference is zero.
std::string ChangeText(uint64_t nCurrent, uint64_t nReference);

// How a file's rates were measured, the settings that change what they
// mean: "Direct I/O, write-through, queue depth 4, 64 MiB file, pattern
// Random, verified", or "buffered I/O, ..., zeros written, not verified".
std::string RunSettingsText(const CBenchDoc& doc);

// What the reference is, for a reader who did not make it: its name and
// target, its description on one line, its settings, and what its context
// holds, one item a line; nothing for what the file does not hold.
std::string ReferenceSummary(const CBenchDoc& reference, const std::string& strName);
