#pragma once

#include "document/Rates.h"

#include <string>

class CBenchDoc;

// The results of a run as plain text lines, for the standard output of an
// unattended run: one line per transfer size of the range, the rates in the
// window's unit and in IO/s, "-" where nothing was measured. Above them, the
// "Key: value" lines of what was tested, when the document has a context.
std::string FormatResultsReport(const CBenchDoc& doc, RateUnit unit);
