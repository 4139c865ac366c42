#pragma once

#include <cstdio>

class CBenchDoc;

// tarnwick -f FILE -c REFERENCE without a display: the two files' results
// side by side on standard output. Returns the program's status: 0, or 1
// after a message on pErr when either file does not open or the reference
// holds no results.
int PrintFileComparison(const char* pszFile, const char* pszReference, std::FILE* pOut, std::FILE* pErr);
// The same with a reference already read (a run of the history), named
// pszName in the comparison.
int PrintComparisonWith(const char* pszFile, const CBenchDoc& reference, const char* pszName, std::FILE* pOut,
                        std::FILE* pErr);

// "Unable to open result file NAME: reason." on pErr, for a file that did
// not open; the reason is the file system's, or that it is no result file.
// Nothing when it opens after all.
void PrintOpenFailure(const char* pszFile, std::FILE* pErr);
