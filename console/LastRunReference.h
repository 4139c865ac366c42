#pragma once

#include <string>

class CBenchDoc;

// -c last: an unattended run compared with the newest run of the same
// target in the history, as -c REFERENCE.bmk compares with a file.

// Whether -c's name asks for the history: "last", unless something of that
// name is in the current folder. A file named last keeps the meaning it
// always had, and ./last names the file whatever the history holds.
bool NamesLastRun(const char* pszReference);

// The newest run of strTarget (the run's folder, as a full path) in the
// library at strPath, read into reference as File > Open reads its file,
// with strName its name for the printed comparison: "run 12 of the
// history (2026-12-13 03:10)". False with strWhy, the one line the run says
// before it goes on without a comparison, when there is no such run or the
// library cannot be read.
bool LoadLastRun(const std::string& strPath, const std::string& strTarget, CBenchDoc& reference,
                 std::string& strName, std::string& strWhy);

// For -f FILE -x -c last, before the run starts (and so before it is
// recorded): the newest earlier run of FILE's target into reference, and
// -c's name made the run's, which the window and the printed comparison
// show. Without one, -c is dropped, so that nothing looks for a file named
// last, and the reason is said once on standard error. False when there is
// nothing to compare with.
bool TakeLastRunReference(const char* pszTestFile, CBenchDoc& reference);
