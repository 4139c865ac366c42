#pragma once

#include "platform/files/FileIdentity.h"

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
// A link owned by another user in a folder with the sticky bit (a shared
// folder such as /tmp, where anyone may put one) is never followed.
// pWritten, when given, receives what the name stands for after the save;
// pFailure, when given, why it failed.
enum class ReplaceProblem
{
    None,
    Changed,       // the name no longer leads where it did when it was recorded
    ForeignLink,   // a link another user owns, in a folder with the sticky bit
    NotRegular,    // a folder, a device or the like is at the name
    System,        // a call failed; nErrno says why (EACCES, EROFS, ENOSPC, ENAMETOOLONG...)
};
struct ReplaceFailure
{
    ReplaceProblem problem = ReplaceProblem::None;
    int nErrno = 0;
};
bool WriteFileReplacing(const char* pszPathName, std::string_view bytes, const FileIdentity* pExpected = nullptr,
                        FileIdentity* pWritten = nullptr, ReplaceFailure* pFailure = nullptr);

// What WriteFileReplacing would refuse before writing anything (the name's
// rules above, write permission on the file and its folder), without
// writing: a long run asks before it starts. A full disk shows only later.
ReplaceFailure CheckFileReplaceable(const char* pszPathName, const FileIdentity* pExpected = nullptr);

// Test seam for WriteFileReplacing: called instead of write(2) when set.
using FileWriteHook = std::function<long(int fd, const void* pData, size_t nBytes)>;
FileWriteHook SetFileWriteHook(FileWriteHook hook);
