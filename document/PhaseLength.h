#pragma once

#include <cstdint>

// How long each timed phase of a run lasts, in whole seconds of the clock.
// The default is also the shortest a user's run takes: a shorter phase
// measures start-up more than the device.
constexpr uint32_t DEFAULT_PHASE_SECONDS = 4;
// The longest a file may ask for; a larger value marks a damaged file.
constexpr uint32_t MAX_PHASE_SECONDS = 3600;

// The name of the test-only switch: the end-to-end tests set it to run
// short phases (see tests/e2e/ProgramRunner.h). Not a user setting.
constexpr const char* PHASE_SECONDS_TEST_VARIABLE = "TARNWICK_TEST_PHASE_SECONDS";

// The phase length a run takes for the document's setting: never under the
// default, unless the test-only switch names a length from 1 to the maximum,
// which then holds for every run of the process.
uint32_t RunPhaseSeconds(uint32_t nSetting);
