#pragma once

#include <string>

class CBenchDoc;
struct FileIdentity;

// The results export as the window and the command line offer it; the
// formats and the writing itself are document/ResultsExport's.

// File > "Export Results...": asks for a name (JSON or CSV), writes the
// document's results there; a box says why when it cannot. strTitle is the
// document's title, from which the proposed name comes.
void ExportResultsFromWindow(const CBenchDoc& doc, const std::string& strTitle);

// The proposed name: the title without a final ".bmk", then ".json".
std::string DefaultResultsName(const std::string& strTitle);

// After an unattended run's save: writes the results to pszPath, only where
// the name led as recorded in pExpected; a failure is reported as
// ReportUnattendedFailure does.
bool ExportAfterUnattendedRun(const CBenchDoc& doc, const char* pszPath, const FileIdentity* pExpected);

// A failure of an unattended run's end: to the run log (and so to standard
// output), and to standard error unless that is where standard output goes
// (a terminal, 2>&1), where it would only stand twice.
void ReportUnattendedFailure(const CBenchDoc& doc, const std::string& strText);

// -f FILE -o OUT without -x: opens FILE into doc and writes its results to
// OUT, only where the name led as recorded in pExpected. False when either
// failed; the reason is on standard error (the document's own messages,
// then a line naming the file).
bool ConvertResultsFile(CBenchDoc& doc, const char* pszTestFile, const char* pszExportFile,
                        const FileIdentity* pExpected);
