#pragma once

#include "platform/storage/MountList.h"

#include <string>
#include <vector>

// The rules for a test target that are plain text and file system checks.

// Exactly two backslashes, a server name, a backslash and a share name: a
// text test only, so targets saved on Windows keep their meaning.
bool IsUncServerShare(const std::string& strTarget);
// The file or directory exists.
bool TargetExists(const std::string& strTarget);
// The user may create files in the directory.
bool CanWriteInto(const std::string& strDirectory);
// The directory is on a file system that holds files: not a kernel
// interface (/proc, /sys, /dev, cgroup, debugfs, ...) and not mounted
// read-only, where root's permission to write would mean nothing.
bool IsTestableFolder(const std::string& strDirectory);

// The notice for a target that does not exist, before its ending
// (" Information will be loaded." or " Test aborted.").
std::string MissingTargetText(const std::string& strTarget);
// That notice as an unattended run logs it: the target as a field of its
// printed line, then " Test aborted.".
std::string UnattendedMissingTargetText(const std::string& strTarget);

// The mount the Drive list offers for strTarget, whose mount point it is;
// nMountId 0 when strTarget is no listed mount point (a folder).
MountEntry ListedMountAt(const std::vector<MountEntry>& mounts, const std::string& strTarget);
// Why a mount the list offered is refused at Start; empty when it is still
// there as listed.
std::string RefusedMountText(const MountEntry& listed, ListedMountState state);
// The same as a line of an unattended run's log, whose names are fields
// of its printed line, with " Test aborted."; empty when the mount is
// still there as listed (by strMountTable, /proc/self/mountinfo's text).
std::string UnattendedMountRefusal(const MountEntry& listed, std::string_view strMountTable);
