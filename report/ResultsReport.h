#pragma once

#include "document/Rates.h"

#include <string>

class CBenchDoc;
struct RateEntry;

// A reference the report compares with: its rates and the change in percent
// follow the columns of the results, and what it is follows the table.
struct ReportReference
{
    const CBenchDoc* pDoc = nullptr;   // null: no comparison, the report as without one
    std::string strName;               // the file's name as the user gave it
};

// The results of a run as plain text lines, for the standard output of an
// unattended run: one line per transfer size of the range, the rates in the
// window's unit and in IO/s, "-" where nothing was measured. Above them, the
// "Key: value" lines of what was tested, when the document has a context.
// With a reference the rows run over the sizes of both files, "-" where one
// did not measure.
std::string FormatResultsReport(const CBenchDoc& doc, RateUnit unit, const ReportReference& reference = {});

// One row's line of that table, as the report prints it for a row of the
// document's range: an unattended run prints each size's line as soon as
// the size is measured.
std::string FormatResultsRow(const CBenchDoc& doc, RateUnit unit, const RateEntry& row,
                             const ReportReference& reference = {});
