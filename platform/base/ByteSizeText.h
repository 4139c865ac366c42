#pragma once

#include <cstdint>
#include <string>

// A byte count in binary units with one decimal, as the program shows sizes
// and free space: "931.5 GiB", "64.0 MiB", "512 bytes".
std::string ByteSizeText(uint64_t nBytes);
