#pragma once

#include "platform/storage/SystemContext.h"

#include <ctime>
#include <string>
#include <string_view>
#include <vector>

// A stack of devices deeper or wider than this is no real system's: no
// more are read, from the system or from a file.
constexpr size_t MAX_CONTEXT_DEVICES = 32;

// Where the system's files are read from; tests point these at a fixture
// tree so that what they check does not depend on the machine's disks.
struct ContextRoots
{
    std::string sys = "/sys";
    std::string proc = "/proc";
};

// What was tested in pszFolder: the mount that holds it and its space, the
// block devices below it, the host, the program (as the caller names it)
// and the start time, now. Cheap (a few small files, a statvfs) and never
// fails: what cannot be read is left out. The devices are the ones
// BlockDevicesBelow names on this machine, described from roots.sys.
SystemContext CaptureSystemContext(const char* pszFolder, const std::string& strProgramVersion,
                                   const std::string& strIoBackend, const ContextRoots& roots = {});

// The parts, each on what has been read, so tests can hand in a fixture.

// The mount that holds strPath (absolute, without symbolic links) in a
// mountinfo table: its mount point, type, source and the file system's
// options. False, with ctx unchanged, when no mount holds it.
bool ReadTargetMount(std::string_view mountInfo, const std::string& strPath, SystemContext& ctx);

// The devices named (as under strSys/class/block) and those below them:
// the slaves of a device-mapper, md or loop device follow the device that
// stands on them. A partition is described by its disk's device and queue
// files and has the disk as the device below it. Names that are not one
// path component, or not there, are left out.
std::vector<ContextDevice> ReadContextDevices(const std::vector<std::string>& names, const std::string& strSys);

// Kernel release (proc/sys/kernel/osrelease), CPU model and count
// (proc/cpuinfo) and memory (proc/meminfo's MemTotal). Under the real
// /proc, what the files do not give comes from uname and sysconf.
void ReadHostContext(const ContextRoots& roots, SystemContext& ctx);

// A text from the system made fit to keep: trailing blanks and line ends
// gone, control characters as spaces, cut at MAX_CONTEXT_TEXT bytes without
// splitting a UTF-8 sequence.
std::string ContextText(std::string_view text);

// ISO 8601 local time with the offset: "2026-12-13T03:10:42+00:00".
std::string FormatIsoTime(std::time_t t);
std::string IsoTimeNow();
