#pragma once

// Ending what a test left stuck on a fault file system whose statfs was made
// to hang: any process waiting there sleeps uninterruptibly, even through
// SIGKILL, until the file system answers or its connection is aborted.

#include "tests/support/FaultFs.h"

#include <string>
#include <sys/types.h>
#include <vector>

// Whether statfs on dir returns within nSeconds. Asked in a child process,
// so the caller is never the one stuck; a child still stuck is left behind.
bool StatfsAnswers(const std::string& dir, int nSeconds);

// The processes blocked in a system call on path (statfs, stat), as /proc
// tells them (needs the right to read other processes' memory, as root has).
std::vector<pid_t> ProcessesBlockedOn(const std::string& path);

// Clears the file system's switches and waits, bounded, until statfs on it
// answers again; where it still does not, aborts its FUSE connection
// (through fusectl, mounted for that in a private mount namespace), which
// ends every request waiting on it. False, with why, when neither worked.
bool ReleaseStuckMount(CFaultFs& fs, std::string& why);
