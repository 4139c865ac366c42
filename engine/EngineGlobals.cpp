/*
 * Defines the process-wide stop flag, which starts cleared.
 */
#include "engine/EngineGlobals.h"

std::atomic<bool> g_bStopTest{false};
