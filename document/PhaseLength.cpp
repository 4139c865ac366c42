#include "document/PhaseLength.h"

#include <algorithm>
#include <cstdlib>
#include <string>

namespace {

// The test-only switch, read at each Start: the end-to-end tests start the
// program with TARNWICK_TEST_PHASE_SECONDS=1 so that their runs take one
// second a phase instead of four. Anything but whole seconds from 1 to the
// maximum is ignored. 0 when it is not set.
uint32_t TestPhaseSeconds()
{
    const char* pszValue = std::getenv(PHASE_SECONDS_TEST_VARIABLE);
    if (!pszValue || *pszValue < '1' || *pszValue > '9')
        return 0;
    char* pszEnd = nullptr;
    const unsigned long nValue = std::strtoul(pszValue, &pszEnd, 10);
    if (*pszEnd != '\0' || nValue > MAX_PHASE_SECONDS)
        return 0;
    return static_cast<uint32_t>(nValue);
}

}

uint32_t RunPhaseSeconds(uint32_t nSetting)
{
    if (const uint32_t nTest = TestPhaseSeconds(); nTest != 0)
        return nTest;
    return std::clamp(nSetting, DEFAULT_PHASE_SECONDS, MAX_PHASE_SECONDS);
}
