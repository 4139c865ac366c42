// tarnwick-run: a saved test run as tarnwick -f FILE -x runs it, on a
// machine without Qt or a display.
#include "console/CommandLine.h"
#include "console/StartUp.h"
#include "console/UnattendedRun.h"
#include "console/VersionInfo.h"
#include "platform/base/MessageBox.h"
#include "util/MessageOutput.h"

int main(int argc, char** argv)
{
    KeepRunningWithoutReader();
    // Nobody can see a box here: its text goes to standard error, its
    // default answer comes back at once, as in the window program without
    // a display.
    SetMessageBoxHandler(AnswerOnStandardError);
    MessageOutput output;
    output.pfnUsageBox = PrintUsageText;
    SetMessageOutput(std::move(output));
    // The option texts point into argv, which lives as long as main.
    if (!ReadCommandLine(argc, argv, true))
        return GetQuitExitCode();
    UnattendedRunOptions options;
    options.strProgramVersion = GetVersionText();
    CUnattendedRun run(std::move(options));
    return run.Execute();
}
