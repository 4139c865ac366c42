/*
 * Builds the Drive list from the kernel's mount table. Each mountinfo line is split into fields
 * and its escaped names are decoded, and a filter keeps only mounts that can hold user data. A
 * mount point seen again replaces its earlier entry in place, or hides that entry when the new
 * mount is filtered out. ListMounts then drops mount points that are not directories and relabels
 * device mounts from the by-label directory, matching both sides by resolved device path.
 */
#include "platform/MountList.h"

#include <array>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Kernel and desktop file systems that hold no user data of their own.
constexpr std::array PSEUDO_TYPES = {
    "proc",          "sysfs",    "cgroup",          "cgroup2",     "devpts",      "devtmpfs",
    "mqueue",        "debugfs",  "tracefs",         "securityfs",  "pstore",      "bpf",
    "autofs",        "configfs", "fusectl",         "hugetlbfs",   "binfmt_misc", "nsfs",
    "rpc_pipefs",    "efivarfs", "selinuxfs",       "overlay",     "aufs",        "ramfs",
    "nfsd",          "rootfs",   "fuse.gvfsd-fuse", "fuse.portal", "fuse.lxcfs",  "fuse.xdg-document-portal",
    "fuse.snapfuse",
};
// Read-only images: nothing can be written there.
constexpr std::array IMAGE_TYPES = {"squashfs", "iso9660", "erofs", "cramfs", "udf"};
// Shares and cluster file systems reached over the network.
constexpr std::array NETWORK_TYPES = {
    "nfs",    "nfs4",   "cifs", "smb3",  "smbfs", "ceph",     "glusterfs", "9p",       "afs",
    "lustre", "beegfs", "gpfs", "ocfs2", "gfs2",  "virtiofs", "davfs",     "orangefs", "fuse.glusterfs",
};
// Files a container runtime bind-mounts one by one.
constexpr std::array CONTAINER_FILES = {"/etc/hosts", "/etc/hostname", "/etc/resolv.conf"};

template <std::size_t N>
bool Contains(const std::array<const char*, N>& list, std::string_view value)
{
    for (const char* item : list)
        if (value == item)
            return true;
    return false;
}

// True for dir itself or for a path under it. "/proc/1" is below "/proc", but "/procfs" is not,
// because its next character is 'f', not '/'.
bool IsBelow(std::string_view path, std::string_view dir)
{
    return path == dir || (path.size() > dir.size() && path.substr(0, dir.size()) == dir && path[dir.size()] == '/');
}

bool HasOption(std::string_view options, std::string_view option)
{
    std::size_t start = 0;
    // The <= keeps the last item in view. For "rw,ro" and "ro", start 0 gives "rw", then start 3
    // finds no comma and gives "ro", which matches.
    while (start <= options.size()) {
        const std::size_t comma = options.find(',', start);
        const std::string_view item =
            options.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
        if (item == option)
            return true;
        if (comma == std::string_view::npos)
            break;
        start = comma + 1;
    }
    return false;
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The checks run in order and the first one that decides wins: place, then container files, then
// pseudo and image types, then tmpfs, then the source.
bool IsListed(const MountInfoLine& m)
{
    if (m.strMountPoint.empty() || m.strMountPoint[0] != '/')
        return false;
    if (IsBelow(m.strMountPoint, "/proc") || IsBelow(m.strMountPoint, "/sys"))
        return false;
    if (Contains(CONTAINER_FILES, m.strMountPoint))
        return false;
    if (Contains(PSEUDO_TYPES, m.strType) || Contains(IMAGE_TYPES, m.strType))
        return false;
    if (m.strType == "tmpfs")
        return !IsBelow(m.strMountPoint, "/dev") && !IsBelow(m.strMountPoint, "/run");
    const bool bBlockDevice = m.strSource.rfind("/dev/", 0) == 0;
    // A loop device mounted read-only is an image (a snap, a disc file).
    if (bBlockDevice && m.strSource.rfind("/dev/loop", 0) == 0 && HasOption(m.strMountOptions, "ro"))
        return false;
    if (Contains(NETWORK_TYPES, m.strType) || m.strType == "zfs")
        return true;
    if (m.strType == "fuseblk" || m.strType.rfind("fuse.", 0) == 0)
        return true;
    // Anything else is kept only when its source is a path under /dev/, such as ext4 on /dev/sda1.
    return bBlockDevice;
}

// A label keyed by the exact source wins. With no source, or "none", the type alone names the
// mount; otherwise source and type do, as in "/dev/sda1 ext4".
std::string ReadableName(const MountInfoLine& m, const VolumeLabels& labels)
{
    if (const auto it = labels.find(m.strSource); it != labels.end() && !it->second.empty())
        return it->second;
    if (m.strSource.empty() || m.strSource == "none")
        return m.strType;
    return m.strSource + " " + m.strType;
}

std::string ResolvedPath(const std::string& path)
{
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) ? std::string(resolved) : path;
}

bool IsDirectory(const std::string& path)
{
    struct stat st = {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}
}

std::string DecodeMountName(std::string_view name)
{
    auto octal = [](char c) { return c >= '0' && c <= '7'; };
    std::string out;
    out.reserve(name.size());
    for (std::size_t i = 0; i < name.size(); ++i) {
        // An escape needs the backslash plus three characters; a shorter tail, or any other
        // backslash, is copied as it is.
        if (name[i] == '\\' && name.size() - i >= 4) {
            const char a = name[i + 1], b = name[i + 2], c = name[i + 3];
            // A leading digit of 0..3 keeps the value within one byte: \040 gives 0*64 + 4*8 + 0 =
            // 32, a space, and i then skips the three digits.
            if (a >= '0' && a <= '3' && octal(b) && octal(c)) {
                out += static_cast<char>((a - '0') * 64 + (b - '0') * 8 + (c - '0'));
                i += 3;
                continue;
            }
            if (a == 'x' && HexValue(b) >= 0 && HexValue(c) >= 0) {
                out += static_cast<char>(HexValue(b) * 16 + HexValue(c));
                i += 3;
                continue;
            }
        }
        out += name[i];
    }
    return out;
}

bool ParseMountInfoLine(std::string_view line, MountInfoLine& out)
{
    std::istringstream in{std::string(line)};
    std::vector<std::string> fields;
    for (std::string field; in >> field;)
        fields.push_back(field);
    // The first six fields are fixed, so the search for "-" starts after them, passing any
    // optional fields. In "36 35 98:0 /a /b rw master:1 - ext3 /dev/root rw" it stops at index 7.
    std::size_t dash = 6;
    while (dash < fields.size() && fields[dash] != "-")
        ++dash;
    // Source and super options may be missing; only the type after the separator is required.
    if (dash + 1 >= fields.size())
        return false;
    out = MountInfoLine{};
    out.nMountId = std::strtoull(fields[0].c_str(), nullptr, 10);
    out.strMountPoint = DecodeMountName(fields[4]);
    out.strMountOptions = fields[5];
    out.strType = fields[dash + 1];
    out.strSource = dash + 2 < fields.size() ? DecodeMountName(fields[dash + 2]) : std::string();
    out.strSuperOptions = dash + 3 < fields.size() ? fields[dash + 3] : std::string();
    return true;
}

std::vector<MountEntry> ParseMountInfo(std::string_view text, const VolumeLabels& labels)
{
    std::vector<MountEntry> entries;
    // Maps each mount point to its index in entries, so a later mount at the same point reuses
    // that index.
    std::map<std::string, std::size_t> seen;
    std::istringstream in{std::string(text)};
    for (std::string line; std::getline(in, line);) {
        MountInfoLine m;
        if (!ParseMountInfoLine(line, m))
            continue;
        const auto known = seen.find(m.strMountPoint);
        if (!IsListed(m)) {
            // Mounted over by something that holds no data: the entry below is hidden.
            if (known != seen.end())
                entries[known->second].strMountPoint.clear();
            continue;
        }
        MountEntry entry;
        entry.strMountPoint = m.strMountPoint;
        entry.strDisplayText = "(" + m.strMountPoint + ") " + ReadableName(m, labels);
        entry.strSource = m.strSource;
        entry.strType = m.strType;
        // A mount on top replaces the entry but keeps its first place, and it refills an entry
        // hidden before.
        if (known != seen.end()) {
            entries[known->second] = std::move(entry);
        } else {
            seen.emplace(m.strMountPoint, entries.size());
            entries.push_back(std::move(entry));
        }
    }
    // Entries cleared by a hiding mount are dropped only at the end, so the indices in seen stay
    // valid while parsing.
    std::erase_if(entries, [](const MountEntry& e) { return e.strMountPoint.empty(); });
    return entries;
}

VolumeLabels ReadVolumeLabels(const std::string& strByLabelDir)
{
    VolumeLabels labels;
    DIR* dir = opendir(strByLabelDir.c_str());
    if (!dir)
        return labels;
    while (const dirent* e = readdir(dir)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..")
            continue;
        // Each link name is a label, keyed by its resolved target, so labels match device paths
        // such as /dev/sdb1.
        labels[ResolvedPath(strByLabelDir + "/" + name)] = DecodeMountName(name);
    }
    closedir(dir);
    return labels;
}

std::vector<MountEntry> ListMounts()
{
    std::ifstream file("/proc/self/mountinfo");
    if (!file)
        return {};
    std::ostringstream text;
    text << file.rdbuf();
    // Labels are keyed by resolved device; sources such as /dev/mapper/x are links.
    const VolumeLabels byDevice = ReadVolumeLabels();
    std::vector<MountEntry> entries;
    for (auto& entry : ParseMountInfo(text.str())) {
        if (!IsDirectory(entry.strMountPoint))
            continue;
        // Only device sources are looked up. A label found replaces the readable name but keeps
        // the "(mount point) " prefix.
        if (entry.strSource.rfind("/dev/", 0) == 0) {
            if (const auto it = byDevice.find(ResolvedPath(entry.strSource)); it != byDevice.end())
                entry.strDisplayText = "(" + entry.strMountPoint + ") " + it->second;
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}
