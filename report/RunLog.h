#pragma once

#include "engine/EngineGlobals.h"

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

class CBenchDoc;

// The run log: one text file, appended to entry by entry, that holds the
// data-integrity errors of a run or the messages of an unattended run.

// Where the log goes: untitled documents log beside the test ("DataError.log"
// in the target), -g names it for saved ones, otherwise the result file's
// name ending in "log".
std::string LogFileName(const CBenchDoc& doc);
// Where a run's error list goes: LogFileName, unless that file would lie on
// the file system the errors came from (the target) while the other place
// does not; then beside the result file, or for an untitled document in the
// home folder, as "DataError.log". A faulty disk never holds the only
// record of its faults.
std::string ErrorLogFileName(const CBenchDoc& doc);

// The line below the dialog's list: "1125 errors in 12 reads." and, when the
// list holds fewer than were counted, how many it shows. Empty without errors.
std::string ErrorCountText(uint64_t nCounted, uint64_t nReads, size_t nListed);

// A short size text ("512  B", "4 KB", "12.50 KB"); false when it does not fit.
bool FormatSize(char* pszBuffer, size_t nBufferSize, uint64_t nBytes);

// The entries, CR LF ended, as they are appended.
std::string FormatLogTimeLine(std::time_t now);
std::string FormatLogMessage(const std::string& strTitle, const char* pszText);
std::string FormatLogErrorList(const std::string& strTitle, const std::string& strDrive,
                               const DataErrorRecord* pRecords, int nRecords);
// One line of the "Data Integrity Errors" list box.
std::string FormatErrorDialogLine(const DataErrorRecord& record);

// Where the entries go, for the whole process: the file (and its box when
// it cannot be opened) and, while unattended, standard output. Both by
// default; a process that writes no results (one of many running one test)
// keeps its log only where -g asks and prints nothing.
void SetRunLogOutputs(bool bFile, bool bPrinted);

// Appends one entry: the time line, then pszText (null: an empty message). Only a regular file at the name is written to; anything else (a
// FIFO, a directory, a link) is never waited on. Shows "Could not open log
// file." when the file cannot be opened (even unattended) and, interactively,
// the box that names the file when it could. While unattended every entry is
// also printed to standard output, whether or not the file took it. Returns
// false when the entry did not reach the file.
bool WriteLog(const CBenchDoc& doc, const char* pszText, std::time_t now = std::time(nullptr));
// The same with the list of a run's data errors for the entry.
bool WriteErrorLog(const CBenchDoc& doc, const std::vector<DataErrorRecord>& errors,
                   std::time_t now = std::time(nullptr));
