#pragma once

#include <cstdint>

// Workers measuring at once in a run, each with its own test file, queue
// and buffers. One is the run as it always was.
constexpr uint32_t DEFAULT_WORKERS = 1;
constexpr uint32_t MAX_WORKERS = 64;
// The most processes (MPI ranks) a file's results may name.
constexpr uint32_t MAX_RANKS = 65536;
