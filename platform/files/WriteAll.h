#pragma once

#include <cstddef>
#include <sys/types.h>

// The call that writes one part: write(2), or a test's stand-in for it.
using WriteCall = ssize_t (*)(int fd, const void* pData, size_t nBytes);

// Writes all nBytes at the file position, going on after a partial write or
// an interrupted call, so that a full disk shows as its error rather than as
// a short file. False when a call failed (errno says why) or wrote nothing
// (errno EIO). A null pfnWrite means write(2).
bool WriteAll(int fd, const void* pData, size_t nBytes, WriteCall pfnWrite = nullptr);
