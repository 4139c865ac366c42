#pragma once

#include <string>

class CBenchDoc;

// The results export as the window offers it; the formats and the writing
// itself are document/ResultsExport's, the command line's ends
// console/UnattendedResults'.

// File > "Export Results...": asks for a name (JSON or CSV), writes the
// document's results there; a box says why when it cannot. strTitle is the
// document's title, from which the proposed name comes.
void ExportResultsFromWindow(const CBenchDoc& doc, const std::string& strTitle);

// The proposed name: the title without a final ".bmk", then ".json".
std::string DefaultResultsName(const std::string& strTitle);
