#pragma once

#include <cstdint>
#include <string>

class CBenchDoc;
struct RateEntry;
struct XmlNode;

// What comparing a read phase's data with what was written found: kept with
// the rate, so that a verifying run's errors stay with its results (the
// file, the exports, the window's mark) and not only in a dialog.

constexpr int64_t DATA_NOT_CHECKED = -1;
// More words than any phase can read: a larger count read from a file is
// no count of this program's.
constexpr uint64_t MAX_DATA_ERROR_COUNT = uint64_t{1} << 56;
// Past any test file (at most 32 GiB), with room for larger ones.
constexpr uint64_t MAX_DATA_ERROR_OFFSET = uint64_t{1} << 56;

struct DataCheck
{
    // 32-bit words read back that differed from those written, every one
    // counted (the list of a run keeps only the first few thousand);
    // DATA_NOT_CHECKED where the phase compared nothing.
    int64_t nErrors = DATA_NOT_CHECKED;
    // The byte of the test file at which the phase's first error lay; only
    // meaningful when nErrors > 0.
    uint64_t nFirstOffset = 0;

    bool IsChecked() const { return nErrors >= 0; }
    bool HasErrors() const { return nErrors > 0; }
};

// The check of a row's read phase, where its read rate was measured.
DataCheck ReadCheckOf(const RateEntry& row);
// Whether any measured row of the document read back data that differed.
bool HasDataErrors(const CBenchDoc& doc);

// "Data errors: 1125 words read back differed, the first at byte 40960 of
// the test file." Empty without errors.
std::string DataCheckToolTip(const DataCheck& check);
// The one sentence a run with data errors ends with; empty without.
std::string DataErrorSentence(const CBenchDoc& doc);
// One line per row with errors, for a printed table's notes: "Data errors
// in the 4 KiB reads: 1125, the first at byte 40960 of the test file."
std::string DataErrorNotes(const CBenchDoc& doc);

// The check as an element of its rate ("readerrors"), after everything
// else the rate holds; nothing where nothing was compared. False only
// where the element could not be added.
bool AddDataCheck(XmlNode* pRate, const char* pszName, const DataCheck& check);
// The check kept in pRate; one the file does not hold, or holds out of
// range, is not checked, and the rate opens either way.
DataCheck ReadDataCheck(XmlNode* pRate, const char* pszName);
