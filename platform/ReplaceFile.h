#pragma once

#include "platform/FileIdentity.h"

#include <cstddef>
#include <functional>
#include <string_view>

// Writes the bytes to pszPathName so that the old file survives any failure:
// a temporary file in the same directory, flushed to disk, renamed over the
// target only when complete, removed otherwise. The temporary has no name
// until it is complete where the file system allows it, so a crash leaves
// nothing; named temporaries that earlier crashed saves of the same target
// left behind are removed.
//
// pExpected is what the name stood for when the document was opened or last
// saved (null: what it stands for as the save begins). The save is refused
// when the name now leads to another file, or is a symbolic link that was
// not one then; a link that was already there is written through and kept.
// pWritten, when given, receives what the name stands for after the save.
bool WriteFileReplacing(const char* pszPathName, std::string_view bytes, const FileIdentity* pExpected = nullptr,
                        FileIdentity* pWritten = nullptr);

// Test seam for WriteFileReplacing: called instead of write(2) when set.
using FileWriteHook = std::function<long(int fd, const void* pData, size_t nBytes)>;
FileWriteHook SetFileWriteHook(FileWriteHook hook);
