/*
 * Turns a run's stage, transfer size, pass and remaining time into one line of progress text.
 * RunProgressText builds the stage part and, only when bTimeKnown is set, appends TimeLeftText.
 * TimeLeftText rounds the milliseconds to seconds, coarsens them by size and spells them out
 * through DurationText.
 */
#include "report/ProgressText.h"

namespace {

// Rounds to the nearest multiple, halves upward: 3725 s with a granule of 300 gives (3725 + 150) /
// 300 = 12, so 3600 s.
int64_t RoundTo(int64_t nSeconds, int64_t nGranule)
{
    return (nSeconds + nGranule / 2) / nGranule * nGranule;
}

// The non-zero parts of a rounded duration: at most two follow from the rounding.
std::string DurationText(int64_t nSeconds)
{
    struct Part
    {
        int64_t nSeconds;
        const char* pszUnit;
    };
    // Taken from largest to smallest with zero parts skipped, so 5400 s reads "1 h 30 min".
    static constexpr Part PARTS[] = {{86400, "d"}, {3600, "h"}, {60, "min"}, {1, "s"}};
    std::string text;
    for (const Part& part : PARTS) {
        const int64_t n = nSeconds / part.nSeconds;
        nSeconds %= part.nSeconds;
        if (n == 0)
            continue;
        if (!text.empty())
            text += ' ';
        text += std::to_string(n) + ' ' + part.pszUnit;
    }
    return text;
}

}

std::string TimeLeftText(int64_t nMs)
{
    // Rounds to the nearest second, so 499 ms and any negative time give 0, which reads as under a
    // second.
    const int64_t nSeconds = nMs <= 0 ? 0 : (nMs + 500) / 1000;
    if (nSeconds < 1)
        return "less than a second left";
    // Coarser as the time grows: a countdown of hours in seconds would
    // promise a precision the estimate does not have.
    int64_t nRounded = nSeconds;
    // For example, 4000 s rounds to 300 s steps: (4000 + 150) / 300 = 13, so 3900 s, "about 1 h 5
    // min left".
    if (nSeconds >= 86400)
        nRounded = RoundTo(nSeconds, 3600);
    else if (nSeconds >= 3600)
        nRounded = RoundTo(nSeconds, 300);
    else if (nSeconds >= 600)
        nRounded = RoundTo(nSeconds, 60);
    else if (nSeconds >= 60)
        nRounded = RoundTo(nSeconds, 5);
    return "about " + DurationText(nRounded) + " left";
}

std::string RunProgressText(const RunProgress& progress)
{
    std::string text;
    if (progress.stage == RunStage::Filling) {
        text = "Filling the test file";
    } else {
        text = progress.stage == RunStage::Writing ? "Writing " : "Reading ";
        // A null size pointer adds nothing instead of being read.
        text += progress.pszSize ? progress.pszSize : "";
        text += " (" + std::to_string(progress.nSize) + " of " + std::to_string(progress.nSizes) + ")";
        // Pass 0 marks a single-pass run, which shows no pass.
        if (progress.nPass > 0)
            text += ", pass " + std::to_string(progress.nPass);
    }
    if (progress.bTimeKnown)
        text += ", " + TimeLeftText(progress.nLeftMs);
    return text;
}
