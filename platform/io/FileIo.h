#pragma once

#include <cstdint>

// The test file's descriptor-level calls. Results follow liburing's
// convention: a value >= 0, or -errno naming why the call failed.

// Creates the file at pszPath anew (an existing one is truncated), read and
// write, mode 0600, and holds it exclusively (flock) until the descriptor is
// closed. A symbolic link at the path is refused (-ELOOP), never followed;
// anything but a regular file there is refused too; so is a file another
// descriptor holds (-EWOULDBLOCK), which is left untouched. bDirect adds
// O_DIRECT, bSync O_DSYNC. The descriptor, or -errno.
int CreateTestFile(const char* pszPath, bool bDirect, bool bSync);

// Holds the folder for one run: an exclusive lock on the folder itself, so
// that two runs on one target cannot measure each other unknowingly; it
// goes with the descriptor however the process ends, and leaves nothing in
// the folder. The descriptor; -EWOULDBLOCK when another descriptor holds
// the lock; another -errno when the folder cannot be locked here (a file
// system without locks), which the caller may let pass.
int LockFolder(const char* pszFolder);

// Removes the name; the open descriptor keeps the data until it is closed.
int RemoveFile(const char* pszPath);

// Sets the file's length. 0 or -errno.
int SetFileSize(int fd, uint64_t nBytes);

// Moves the file position to nOffset. 0 or -errno.
int SeekFile(int fd, uint64_t nOffset);

// Writes nBytes at the file position, continuing after a partial write so
// that a full disk shows as its error rather than as a short file. Bytes
// written (nBytes), or -errno.
int64_t FileWrite(int fd, const void* pBuffer, uint32_t nBytes);

// Reads nBytes at the file position, continuing after a partial read; fewer
// only where a read transfers nothing, at the end of the file. Bytes read,
// or -errno (also when continuing is refused, as O_DIRECT does at an
// unaligned offset).
int64_t FileRead(int fd, void* pBuffer, uint32_t nBytes);

// Closes a descriptor >= 0; others are ignored.
void CloseFile(int fd);
