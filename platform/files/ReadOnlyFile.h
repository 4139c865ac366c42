#pragma once

#include <cstdint>
#include <string>

// Opens an existing regular file for reading (close-on-exec, never as a
// controlling terminal); a null path counts as empty. Anything else at the
// path, a FIFO, a device or a directory, is closed again: it could block the
// caller or feed a reader without end. The open itself does not wait for a
// FIFO's writer. The descriptor, with the file's size in nSize, or -1.
int OpenRegularFileForReading(const char* pszPath, uint64_t& nSize);

// Why the path cannot be read as a file at all (the system's words, or "not a
// regular file"); empty when it can be opened for reading and is a regular
// file. Whether it holds results is the reader's to say.
std::string ReasonFileCannotBeRead(const char* pszPath);
