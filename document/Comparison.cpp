/*
 * Reads a second result file beside the current one and derives what a comparison of the two
 * needs. ReadResultFile opens the file through the document's OnOpenDocument while a temporary
 * message-box handler catches what that reader would show, and LoadReference turns a failed read
 * or a file without rates into one message for the user. MeasuredRowOf and ComparedRows match rows
 * by transfer size within each document's measured range. ChangeText and RunSettingsText format
 * values, and ReferenceSummary joins the reference's drive, description, settings and context
 * lines into one block of text.
 */
#include "document/Comparison.h"

#include "document/BenchDoc.h"
#include "document/BenchTables.h"
#include "document/ContextLines.h"
#include "platform/base/MessageBox.h"
#include "platform/base/TerminalText.h"
#include "platform/files/ReadOnlyFile.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// Context texts come from the system: one line each, whatever they hold.
std::string OneLine(std::string strText)
{
    // Line feed, carriage return and tab each become a space, so a system text with several lines
    // stays on the one "Key: value" line that AddItem writes; the length of the text does not
    // change.
    std::replace(strText.begin(), strText.end(), '\n', ' ');
    std::replace(strText.begin(), strText.end(), '\r', ' ');
    std::replace(strText.begin(), strText.end(), '\t', ' ');
    return strText;
}

void AddItem(std::string& strText, const char* pszName, const std::string& strValue)
{
    // An empty value adds no line at all, so the summary names only what the file holds.
    if (!strValue.empty())
        strText += std::string(pszName) + ": " + TerminalField(OneLine(strValue)) + "\n";
}

}

bool ReadResultFile(const char* pszPath, CBenchDoc& doc, std::string& strReason)
{
    // A null path is handled as the empty name, so every later call is given a valid string.
    const char* pszName = pszPath ? pszPath : "";
    strReason = ReasonFileCannotBeRead(pszName);
    // A non-empty reason means the file system would not let the file be read; the document is not
    // touched then.
    if (!strReason.empty())
        return false;
    // The reader speaks in boxes; here what it said becomes the reason.
    std::string strSaid;
    // Only the first text shown is kept. The default answer lets the reader carry on as if a user
    // had answered, and the previous handler is put back straight after the read, so only this one
    // read is captured.
    const MessageBoxHandler previous = SetMessageBoxHandler([&strSaid](const char* pszText, unsigned nType) {
        if (strSaid.empty() && pszText)
            strSaid = pszText;
        return DefaultMessageBoxAnswer(nType);
    });
    const bool bRead = doc.OnOpenDocument(pszName);
    SetMessageBoxHandler(previous);
    if (!bRead) {
        // Only the wording of the caught text decides the reason: any text holding "version" gives
        // the version reason, anything else, including no text at all, gives "not a result file".
        strReason =
            strSaid.find("version") != std::string::npos ? "its file version is not supported" : "not a result file";
        return false;
    }
    // Setting the path and clearing the modified flag leaves the reference as a freshly opened,
    // unchanged file.
    doc.SetPathName(pszName);
    doc.SetModifiedFlag(false);
    return true;
}

bool LoadReference(const char* pszPath, CBenchDoc& doc, std::string& strMessage)
{
    const std::string strName = pszPath ? pszPath : "";
    std::string strReason;
    if (!ReadResultFile(strName.c_str(), doc, strReason)) {
        strMessage = "Unable to open reference file " + strName + ": " + strReason + ".";
        return false;
    }
    if (!HasResults(doc)) {
        strMessage = "The reference file " + strName + " holds no results to compare with.";
        return false;
    }
    return true;
}

bool HasResults(const CBenchDoc& doc)
{
    const RowRange rows = MeasuredRows(doc);
    // The range is walked from first to last inclusive, and the loop returns at the first row that
    // holds any rate.
    for (int r = rows.first; r <= rows.last; ++r)
        if (HasAnyRate(doc.rates[r]))
            return true;
    return false;
}

const RateEntry* MeasuredRowOf(const CBenchDoc& doc, uint32_t nSize, RateUnit unit, BarDirection direction)
{
    // A negative index means no row has that size. The row must also lie in the measured range and
    // hold the rate of that unit and direction; otherwise the caller gets null and has nothing to
    // compare.
    const int r = doc.FindRateIndex(nSize);
    if (r < 0 || !MeasuredRows(doc).Contains(r) || !HasRate(doc.rates[r], unit, direction))
        return nullptr;
    return &doc.rates[r];
}

RowRange ComparedRows(const CBenchDoc& current, const CBenchDoc& reference)
{
    const RowRange a = MeasuredRows(current);
    const RowRange b = MeasuredRows(reference);
    // When one range is empty the other is used as it is. Otherwise the span covers both, gaps
    // included: rows 2 to 3 and rows 6 to 8 give 2 to 8, so rows 4 and 5 are compared even though
    // neither document measured them.
    if (a.IsEmpty())
        return b;
    if (b.IsEmpty())
        return a;
    return RowRange{std::min(a.first, b.first), std::max(a.last, b.last)};
}

std::string ChangeText(uint64_t nCurrent, uint64_t nReference)
{
    // A zero reference returns the empty text rather than dividing by zero.
    if (nReference == 0)
        return {};
    // The difference is taken in double, so a current value below the reference cannot wrap as an
    // unsigned subtraction would. For example, 105 against 100 gives 5.0 and then "+5 %", and 88
    // against 100 gives -12.0 and then "-12 %".
    const double dChange =
        (static_cast<double>(nCurrent) - static_cast<double>(nReference)) * 100.0 / static_cast<double>(nReference);
    const long long nPercent = std::llround(dChange);
    char sz[32];
    // "%%" prints a literal percent sign. The plus is added only above zero; a negative number
    // brings its own sign, and zero prints as "0 %".
    std::snprintf(sz, sizeof sz, nPercent > 0 ? "+%lld %%" : "%lld %%", nPercent);
    return sz;
}

std::string RunSettingsText(const CBenchDoc& doc)
{
    std::string strText = doc.directio ? "Direct I/O" : "buffered I/O";
    if (doc.bypasswritecache)
        strText += ", write-through";
    strText += ", queue depth " + std::to_string(doc.queuedepth);
    // A size no list offers (a hand-made file) is given in bytes.
    strText += ", " + (IsListedFileSize(doc.filesize) ? std::string(g_FileSizeLabels[FileSizePosition(doc.filesize)])
                                                      : std::to_string(doc.filesize) + " B");
    strText += " file";
    // Without verification the write buffer stays all zeros, whichever
    // pattern the file names.
    if (!doc.verifydata)
        return strText + ", zeros written, not verified";
    // A pattern number outside the names table is printed as the number itself.
    const bool bListed = doc.pattern >= 0 && doc.pattern < NUM_PATTERNS;
    return strText + ", pattern " + (bListed ? g_PatternNames[doc.pattern] : std::to_string(doc.pattern)) +
           ", verified";
}

std::string ReferenceSummary(const CBenchDoc& reference, const std::string& strName)
{
    // The reference's own target and description, then what it recorded of
    // its test in the lines the current document's context is printed in.
    std::string strText = "Reference: " + TerminalField(strName) + "\n";
    AddItem(strText, "Drive", reference.drive);
    AddItem(strText, "Description", reference.description);
    AddItem(strText, "Settings", RunSettingsText(reference));
    for (const std::string& line : ContextLines(reference.context))
        strText += line + "\n";
    return strText;
}
