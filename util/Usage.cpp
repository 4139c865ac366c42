/*
 * Holds the help text for the command-line options and hands it to the installed usage output, or
 * to the default information box when none is installed. ShowUsage tests only the USAGE_SHOW_TEXT
 * bit of its flags. Other bits change nothing here.
 */
#include "util/Usage.h"

#include "util/MessageOutput.h"

// One literal, so the whole text goes out in a single box. It opens with a line feed, and every
// entry ends in a blank line. The text covers -f, -g, -k, -x, -o, -c, -l, -r and -t plus the
// history file, but not the help options -? and -h. Editing it changes only what is displayed,
// never how options are parsed.
const char USAGE_TEXT[] =
    "\nOptions:\n\n"
    "-f {filename}  :Open a benchmark test file.\n\n"
    "-g {filename}  :Log errors to the specified file. If a log file is not specified, a log will be "
    "created in the same directory as the test file with the same filename, but with the .log "
    "extension.\n\n"
    "-k  :Leave the test file on the drive after the test completes.  It will be overwritten if "
    "another test is started.\n\n"
    "-x  :Automatically run the specified test (-f {filename}), save the results and exit the "
    "program.  This allows tests to be scripted.\n\n"
    "-o {filename}  :Write the results to the file as JSON or CSV, chosen by its extension (.json or "
    ".csv). With -x after the test has run and its results are saved; without -x the results already "
    "in the test file (-f {filename}) are written and the program exits.\n\n"
    "-c {filename}  :Compare with the results in the specified file. With -x the printed results gain "
    "its rates and the change; with -f and no display the two files' results are printed and the program "
    "exits.\n\n"
    "-c last  :With -x, compare with the newest earlier run of the same target in the history. A file named "
    "last in the current folder is compared with instead, as before; ./last always names the file.\n\n"
    "-l  :List the runs of the history, oldest first, and exit.\n\n"
    "-r {number}  :Print the results of run {number} of the history and exit. With -o {filename} write "
    "them instead: as JSON or CSV (.json, .csv), or the run's own result file (.bmk).\n\n"
    "-t {number}[:{size}][:write|read]  :Print the trend of the drive run {number} measured: its rate at each "
    "size and direction over all its runs, oldest first, and exit.\n\n"
    "The history is kept in $XDG_DATA_HOME/tarnwick/history.sqlite (~/.local/share/...); TARNWICK_HISTORY "
    "names another file, or with off stops recording. -l, -r and -t read it either way.\n\n";

void ShowUsage(unsigned nFlags)
{
    // Without the text bit, nothing is shown.
    if (nFlags & USAGE_SHOW_TEXT)
        OutputUsageBox(USAGE_TEXT);
}
