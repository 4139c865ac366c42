#pragma once

#include <cstdint>
#include <string>

// What a run is doing and how long it has still to go, as the progress bar
// and an unattended run's terminal show it.

// "about 1 min 20 s left": rounded to the nearest second under a minute, to
// 5 s under ten minutes, to the minute under an hour, to 5 min under a day,
// to the hour beyond; "less than a second left" below half a second.
std::string TimeLeftText(int64_t nMs);

enum class RunStage
{
    Filling,   // the test file is being written before the first phase
    Writing,
    Reading,
};

struct RunProgress
{
    RunStage stage = RunStage::Filling;
    const char* pszSize = "";   // the transfer size under way (not while filling)
    int nSize = 0;              // its place in the run's range, from 1
    int nSizes = 0;             // the sizes of the range
    int nPass = 0;              // a continuous run's pass, from 1; 0 for a single pass
    bool bTimeKnown = false;    // false while the fill has not shown its rate yet
    int64_t nLeftMs = 0;        // of the whole run
};

// "Writing 64 KiB (7 of 21), about 1 min 20 s left",
// "Reading 64 KiB (7 of 21), pass 2, about 12 min left",
// "Filling the test file, about 2 min left", "Filling the test file".
std::string RunProgressText(const RunProgress& progress);
