#pragma once

#include "platform/files/FileIdentity.h"

#include <string>

// Reads the command line into CommandLineOptions: creates the option tables,
// splits the arguments, checks -f, -g, -k and -x in table order, then the -x
// rule, then help. False when the program is to end now; the reason has been
// shown and the exit code is GetQuitExitCode() (util/MessageOutput.h).
// -o is checked with the others, then after the -x rule: it needs -f
// (code -1, as -x does), a name ending in .json or .csv (code 1), and a file
// other than the -f file, however it is named (code 1). The history's
// commands (-l, -r, -t: console/HistoryOptions.h) are checked before the
// -x rule and never imply -x; -r may take -o, which may then also end in
// .bmk.
// The option texts point into argv, which must outlive the program's use of them.
// With bImplyUnattended (a program without a window) -x is taken as given
// unless -o asks for a conversion (-o without -x) or -? for the options.
bool ReadCommandLine(int argc, const char* const* argv, bool bImplyUnattended = false);

// pszPath made absolute and normal, as the Open dialog gives a name and as
// a run saves its file; the name as given when that cannot be worked out.
std::string FullPathOf(const char* pszPath);

// What the -o name stood for when the command line was read: the export
// writes only where it led then, so a link put there later is not followed.
const FileIdentity& ExportFileIdentity();

// For -f FILE -x: a message naming FILE and why the run's results could not
// be saved over it (no permission, read-only file system, a link another
// user put in a shared folder), found before anything runs; empty when
// nothing stands in the way, or when FILE is no regular file (its open
// says why).
std::string UnattendedSaveRefusal();
