#pragma once

#include <cstddef>
#include <functional>
#include <string_view>

// Writes the bytes to pszPathName so that the old file survives any failure:
// a temporary file in the same directory, flushed to disk, renamed over the
// target only when complete, removed otherwise.
bool WriteFileReplacing(const char* pszPathName, std::string_view bytes);

// Test seam for WriteFileReplacing: called instead of write(2) when set.
using FileWriteHook = std::function<long(int fd, const void* pData, size_t nBytes)>;
FileWriteHook SetFileWriteHook(FileWriteHook hook);
