#include "util/Usage.h"

#include "util/MessageOutput.h"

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
    "exits.\n\n";

void ShowUsage(unsigned nFlags)
{
    if (nFlags & USAGE_SHOW_TEXT)
        OutputUsageBox(USAGE_TEXT);
}
