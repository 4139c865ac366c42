#pragma once

#include <string>

class CBenchDoc;
struct FileIdentity;

// How an unattended run (tarnwick -f FILE -x, and tarnwick-run) ends with
// its results: the save's failure logged, the -o export, the failure of a
// run that saved nothing, and -f FILE -o OUT's conversion. Each says what
// went wrong in the run log and on standard error, and returns the process
// status it calls for (0 or 1).

// After an unattended run's save: writes the results to pszPath, only where
// the name led as recorded in pExpected; a failure is reported as
// ReportUnattendedFailure does.
bool ExportAfterUnattendedRun(const CBenchDoc& doc, const char* pszPath, const FileIdentity* pExpected);

// A failure of an unattended run's end: to the run log (and so to standard
// output), and to standard error unless that is where standard output goes
// (a terminal, 2>&1), where it would only stand twice.
void ReportUnattendedFailure(const CBenchDoc& doc, const std::string& strText);

// What follows an unattended run's save (bSaved: whether the document was
// written): a failure logged with the document's reason, then -o, whether
// or not the save worked, to where the name led when the program started.
// 1 when either failed.
int FinishUnattendedSave(const CBenchDoc& doc, bool bSaved);

// An unattended run that ended without saving (no target, no test file, a
// fill that failed, a refusal): a script must not take that for success,
// with -o or without it; -o says that it has nothing to write. Returns 1.
int ReportNothingSaved(const CBenchDoc& doc);

// -f FILE -o OUT without -x: opens FILE into doc and writes its results to
// OUT, only where the name led as recorded in pExpected. False when either
// failed; the reason is on standard error (the document's own messages,
// then a line naming the file).
bool ConvertResultsFile(CBenchDoc& doc, const char* pszTestFile, const char* pszExportFile,
                        const FileIdentity* pExpected);
