#pragma once

#include <cstdint>
#include <string>

// How a phase walks its test file: from start to end, or every block of the
// transfer size once a pass in a shuffled order that a seed repeats.
enum class AccessOrder : int32_t
{
    Sequential = 0,
    Random = 1,
};

// The seed of a new document: runs repeat their order unless the user (or
// a file) asks for another.
constexpr uint32_t DEFAULT_ACCESS_SEED = 1;

// "sequential" or "random": the word a result file and the exports use.
const char* AccessOrderName(AccessOrder order);
// The order a word names; false for any other text (nothing is changed).
bool ParseAccessOrder(const std::string& strText, AccessOrder& order);
