#pragma once

#include <filesystem>
#include <string>

// The whole file as it is on disk, byte for byte; empty when it cannot be read.
std::string ReadFile(const std::filesystem::path& path);

// Everything a descriptor gives until its end (a pipe from a child whose
// writers are gone), then closes it.
std::string ReadToEndAndClose(int fd);
