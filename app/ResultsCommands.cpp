/*
 * Carries File > Export Results from the save dialog to the file. The proposed name comes from the
 * title, and the chosen name's extension must give a known format. The writing itself and its
 * error text come from the results exporter.
 */
#include "app/ResultsCommands.h"

#include "document/BenchDoc.h"
#include "document/ResultsExport.h"
#include "platform/base/MessageBox.h"
#include "platform/qt/FileDialogs.h"

namespace {
const char EXPORT_TITLE[] = "Export Results";
const char EXPORT_FILTER[] = "JSON (*.json);;CSV (*.csv)";
const char EXPORT_EXT[] = "json";
}

std::string DefaultResultsName(const std::string& strTitle)
{
    static const std::string bmk = ".bmk";
    std::string name = strTitle;
    // Only a trailing ".bmk" is cut, and case matters: "run.bmk" gives "run.json", while "run.BMK"
    // gives "run.BMK.json".
    if (name.size() >= bmk.size() && name.compare(name.size() - bmk.size(), bmk.size(), bmk) == 0)
        name.erase(name.size() - bmk.size());
    return name + ".json";
}

void ExportResultsFromWindow(const CBenchDoc& doc, const std::string& strTitle)
{
    // The dialog asks before it overwrites a file; a name without an
    // extension gets ".json". Empty: Cancel.
    const std::string path =
        FileDialogs().GetSaveFileName(EXPORT_TITLE, EXPORT_FILTER, EXPORT_EXT, DefaultResultsName(strTitle));
    if (path.empty())
        return;
    // A name whose extension gives no format is refused here with a box, and nothing is written.
    if (ExportFormatOf(path) == ExportFormat::None) {
        const std::string text = "Results can be exported only as JSON or CSV: the file name must end in .json or "
                                 ".csv.\n\n" +
                                 path;
        AfxMessageBox(text.c_str(), MB_ICONEXCLAMATION);
        return;
    }
    std::string strError;
    if (!WriteResultsFile(doc, path, strError))
        AfxMessageBox(strError.c_str(), MB_ICONERROR);
}
