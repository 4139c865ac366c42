#pragma once

#include <memory>

class CBenchDoc;

// What the window program and tarnwick-run do alike at start-up, before any
// document is shown or run.

// A reader that goes away (`tarnwick -f t.bmk -x | head -1`) must end the
// printing, not the run and its save: writes to the pipe then fail with
// EPIPE instead.
void KeepRunningWithoutReader();

// The options as -? shows them where there is no box to show them in:
// standard output, where help on a terminal belongs (`tarnwick -? | less`).
void PrintUsageText(const char* pszText);

// The ends that come before a document opens: the history's commands
// (-l, -r, -t) print or write and end; -f FILE -o OUT without -x
// converts and ends, display or not; an unattended run whose results could
// not be saved, or whose reference (-c) does not open, does not start; -c
// last takes the target's newest run in the history, or none. True
// when the program is to end now with nExitCode; an unattended run's
// reference is read into pReference. doc: the program's one document.
// bSaves: whether this process saves the run's results (one of many
// processes running one test may not), and so needs FILE writable.
bool EndsBeforeRun(CBenchDoc& doc, std::unique_ptr<CBenchDoc>& pReference, int& nExitCode, bool bSaves = true);
