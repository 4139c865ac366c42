#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// One line of a mountinfo table, its names decoded.
struct MountInfoLine
{
    uint64_t nMountId = 0;   // as statx's STATX_MNT_ID gives it
    std::string strMountPoint;
    std::string strMountOptions;   // of this mount: "rw,relatime"
    std::string strType;           // "btrfs", "zfs", "fuse.sshfs"
    std::string strSource;         // device, share or dataset
    std::string strSuperOptions;   // of the file system: where btrfs shows "compress=zstd:3"
};

// The size of a mounted file system, as statvfs gives it.
struct MountSpace
{
    uint64_t nTotalBytes = 0;
    uint64_t nFreeBytes = 0;   // what a user who is not root may still write
};

// One place a benchmark can write to, for the Drive list.
struct MountEntry
{
    std::string strMountPoint;         // the target the entry stands for
    std::string strDisplayText;        // "(" + mount point + ") " + name, type and free space
    std::string strSource;             // device, share or dataset, as the kernel names it
    std::string strType;               // file system type
    std::optional<MountSpace> space;   // none when it could not be read
    uint64_t nMountId = 0;             // of the mount on top at the mount point when listed
};

// Volume labels by device path ("/dev/sdb1" -> "BACKUP").
using VolumeLabels = std::map<std::string, std::string>;

// The size of a mount the list is about to offer; none when it cannot be read.
using MountSpaceLookup = std::function<std::optional<MountSpace>(const MountInfoLine&)>;

// Smaller file systems have no room for a test and are left out of the list.
constexpr uint64_t MIN_LISTED_MOUNT_BYTES = uint64_t(1) << 20;

// The mounts of a /proc/self/mountinfo text a user can test: writable file
// systems that hold user data (on block devices, network file systems, ZFS
// datasets and FUSE mounts, "fuse", "fuse.*" and "fuseblk"), in the order of
// the table; a mount point mounted over again is listed once, at its first
// place, with the mount on top (the one that is written to). Left out: mounts
// read-only by their own or their file system's options, pseudo file systems
// and the desktop's own FUSE helpers, memory file systems under /dev and /run
// (tmpfs elsewhere, such as /tmp, is kept), read-only images (squashfs,
// iso9660, erofs), anything below /proc and /sys, the single-file bind mounts
// a container gets (/etc/hosts, /etc/hostname, /etc/resolv.conf), and, once
// space has looked up the size of what remains, file systems smaller than
// MIN_LISTED_MOUNT_BYTES. A mount whose size is not known (no lookup, none
// read, or a total of 0, which FUSE and network file systems report when
// they do not know) is kept.
//
// The display text reads "(/home) nvme0n1p2, ext4, 412.0 GiB free": the mount
// point in brackets, then the volume label or else the source (without
// /dev/ or /dev/mapper/; left out when it only repeats the type or is
// "none"), the type, and the free space when it is known.
std::vector<MountEntry> ParseMountInfo(std::string_view text, const VolumeLabels& labels = {},
                                       const MountSpaceLookup& space = {});

// File systems whose answers come from a server or a FUSE process, which may
// never come: a dead NFS share blocks statvfs and even stat.
bool MayNotAnswer(const MountInfoLine& m);

// Whether a list asks the file systems that may not answer for their size.
enum class RemoteSizes
{
    Asked,
    NotAsked,   // listed as if they had not answered in time
};

// The mounts of this process: /proc/self/mountinfo with the labels of
// /dev/disk/by-label and the sizes statvfs gives, without mount points that
// are not directories (any other file bind-mounted into a container). Local
// file systems are asked directly; those that may not answer are asked in
// processes of their own (CMountProbes) and given a short wait in all, so a
// share whose server is gone is listed without its size instead of hanging
// the list or this process. With RemoteSizes::NotAsked they are not asked at
// all: for a list nobody looks at, which then costs neither the wait nor a
// stuck process. Empty when the table cannot be read.
std::vector<MountEntry> ListMounts(RemoteSizes remote = RemoteSizes::Asked);

// The text of /proc/self/mountinfo; empty when it cannot be read.
std::string ReadMountTable();

// What has become of a mount the list offered, by the table as it is now.
enum class ListedMountState
{
    Mounted,    // still the mount on top at its mount point
    Gone,       // nothing is mounted there any more: a test would write underneath
    Replaced,   // another file system is mounted there now
};

// The mount on top at strMountPoint in a mountinfo text (later lines mount
// over earlier ones); none when nothing is mounted there.
std::optional<MountInfoLine> MountOnTopAt(std::string_view text, std::string_view strMountPoint);

// Compares a listed entry with the table: the same mount id, source and type
// is the same file system. An id the kernel reused for a new mount of another
// source or type reads as Replaced.
ListedMountState CheckListedMount(std::string_view text, const MountEntry& listed);

// Labels found under a by-label directory, keyed by the resolved device path.
VolumeLabels ReadVolumeLabels(const std::string& strByLabelDir = "/dev/disk/by-label");

// Splits a line: id parent maj:min root mountpoint options [optional...] -
// type source superoptions. False when it has no type after the separator.
bool ParseMountInfoLine(std::string_view line, MountInfoLine& out);

// Undoes the kernel's octal escapes (\040 space, \011 tab, \012 line feed,
// \134 backslash) and udev's \xHH escapes in a name.
std::string DecodeMountName(std::string_view name);
