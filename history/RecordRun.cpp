/*
 * Records a finished run in the library and loads a recorded run back into a document, turning any
 * failure into a reason a user can read.
 */
#include "history/RecordRun.h"

#include "document/BenchDoc.h"
#include "document/BenchFileForms.h"
#include "document/Comparison.h"
#include "history/HistoryLibrary.h"

std::string RecordRunInHistory(const CBenchDoc& doc, const std::string& strTarget, const std::string& strPath)
{
    if (!HasResults(doc))
        return {};
    CHistoryLibrary library;
    std::string bytes;
    std::string strReason;
    // The library is opened only after the result text has been built, and Record runs only if
    // Open succeeded.
    if (!BuildSavedBytes(doc, bytes))
        strReason = "out of memory";
    else if (!library.Open(strPath, true) || library.Record(doc, bytes, strTarget) == 0)
        strReason = library.LastError();
    if (strReason.empty())
        return {};
    // With an empty path, the reason from the library is replaced by one about the missing home
    // folder.
    if (strPath.empty())
        return "The run was not recorded in the history: there is no home folder to keep it in.";
    return "The run was not recorded in the history (" + strPath + ": " + strReason + ").";
}

bool LoadHistoryRun(CHistoryLibrary& library, int64_t nId, CBenchDoc& doc, std::string& strReason)
{
    std::string bytes;
    if (!library.LoadText(nId, bytes)) {
        strReason = library.LastError();
        return false;
    }
    if (!doc.OpenSavedBytes(bytes)) {
        strReason = "its results no longer read as a result file";
        return false;
    }
    // A run loaded from the library starts unmodified, as a file does when it has just been
    // opened.
    doc.SetModifiedFlag(false);
    return true;
}
