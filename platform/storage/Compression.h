#pragma once

#include "platform/storage/MountList.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Whether the file system compresses what is newly written in a folder. A
// compressing file system stores a zero-filled test file in almost nothing,
// so the rates measured on it say little about the device.
struct CompressionInfo
{
    bool bCompresses = false;   // true only when known for certain
    std::string strWhat;        // how, when it does: "btrfs compress-force=zstd:3", "ZFS compression=lz4"
    std::string strUnknown;     // why it could not be told, when it could not; empty otherwise
};

// New files in pszFolder: btrfs mount options and the folder's own flags
// (chattr +c, the btrfs compression property), or a ZFS dataset's
// compression property. Cheap (a statx, /proc/self/mountinfo, an ioctl; on
// ZFS one `zfs get` that is given two seconds at most) and never fails: what
// cannot be read counts as not compressing, with the reason in strUnknown.
CompressionInfo CompressionBelow(const char* pszFolder);

// The parts, each on what has been read, so tests can hand in text.

// The line of a mountinfo table for the mount with id nMountId (statx's
// STATX_MNT_ID); with nMountId 0, the one whose mount point is the longest
// that holds strPath (an absolute path without symbolic links), the last
// mounted where several are. False when none matches.
bool FindMountOf(std::string_view mountInfo, uint64_t nMountId, const std::string& strPath, MountInfoLine& out);

// What a btrfs mount's options say of files written without folder flags:
// "compress", "compress=zstd:3", "compress-force=lzo" compress; "compress=no",
// none of them, or "nodatacow" / "nodatasum" (new files are never
// compressed then) do not.
CompressionInfo BtrfsMountCompression(std::string_view superOptions);

// What the files made in a btrfs folder get, from its mount's options, the
// folder's flags (FS_IOC_GETFLAGS; new files inherit them) and its
// compression property (empty when it has none): a folder without
// copy-on-write gives files that are never compressed; compress-force
// overrides the folder's "do not compress" flag; the folder's compression
// flag or property turns compression on where the mount has it off.
CompressionInfo BtrfsFolderCompression(std::string_view superOptions, unsigned nFlags, std::string_view property);

// Asks `zfs get -H -o value compression DATASET`: the first zfs program in
// /usr/sbin, /sbin, /usr/bin or /bin that only root (or we) can change, never
// one found through the caller's PATH, run with PATH and LC_ALL=C as its
// only environment and none of our descriptors beyond its output. The
// program as a whole gets two seconds: then it is killed, and one that still
// cannot be reaped is reaped by a later call (which meanwhile does not start
// another). Unknown when there is no such program, it fails, says nothing or
// is killed.
CompressionInfo ZfsDatasetCompression(const std::string& dataset);
// The same, with the folders to look in for zfs.
CompressionInfo ZfsDatasetCompression(const std::string& dataset, const std::vector<std::string>& programFolders);

// What `zfs get -H -o value compression DATASET` printed: "off" compresses
// nothing, any other value compresses; nothing or "-" is unknown.
CompressionInfo ZfsCompression(std::string_view output);
