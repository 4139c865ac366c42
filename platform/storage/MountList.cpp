/*
 * Turns the text of /proc/self/mountinfo into the mounts a benchmark may write to.
 * ParseMountInfoLine splits each line, IsListed filters by path, type and options, and
 * ParseMountInfo keeps the mount on top at each point before asking sizes through a lookup and
 * building the display text. ListMounts ties this to the running system: it reads the table, maps
 * by-label labels onto sources, starts CMountProbes for mounts that may not answer, and drops
 * mount points that turn out not to be directories. CheckListedMount later compares a chosen entry
 * against a fresh table.
 */
#include "platform/storage/MountList.h"

#include "platform/base/ByteSizeText.h"
#include "platform/storage/MountProbe.h"

#include <array>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <set>
#include <sstream>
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

// Compares by content: the string_view is compared with each C string, not its pointer.
template <std::size_t N>
bool Contains(const std::array<const char*, N>& list, std::string_view value)
{
    for (const char* item : list)
        if (value == item)
            return true;
    return false;
}

// True for dir itself or a path continuing with '/' after it: "/sys" and "/sys/fs" are below
// "/sys", "/system" is not.
bool IsBelow(std::string_view path, std::string_view dir)
{
    return path == dir || (path.size() > dir.size() && path.substr(0, dir.size()) == dir && path[dir.size()] == '/');
}

// Compares whole comma-separated items, so "ro" matches "ro,relatime" but not "errors=remount-ro".
bool HasOption(std::string_view options, std::string_view option)
{
    std::size_t start = 0;
    // The <= lets the empty item after a trailing comma be compared too: for "rw," start reaches
    // 3, the size, and "" is checked.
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

// -1 marks a non-hex character, which makes DecodeMountName copy the backslash as it is.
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

bool IsFuse(const std::string& strType)
{
    return strType == "fuse" || strType == "fuseblk" || strType.rfind("fuse.", 0) == 0;
}

bool IsListed(const MountInfoLine& m)
{
    // A mount point that is empty or not absolute cannot be offered as a target.
    if (m.strMountPoint.empty() || m.strMountPoint[0] != '/')
        return false;
    if (IsBelow(m.strMountPoint, "/proc") || IsBelow(m.strMountPoint, "/sys"))
        return false;
    if (Contains(CONTAINER_FILES, m.strMountPoint))
        return false;
    // These go before the read-only and type checks, so a squashfs snap is dropped whatever its
    // options say.
    if (Contains(PSEUDO_TYPES, m.strType) || Contains(IMAGE_TYPES, m.strType))
        return false;
    // Nothing can be written there: a snap, a disc image, a file system mounted read-only.
    if (HasOption(m.strMountOptions, "ro") || HasOption(m.strSuperOptions, "ro"))
        return false;
    // tmpfs at /tmp is kept; /dev/shm and /run/user/... are dropped.
    if (m.strType == "tmpfs")
        return !IsBelow(m.strMountPoint, "/dev") && !IsBelow(m.strMountPoint, "/run");
    // The read-only check above runs first, so a share mounted ro is already gone by here.
    if (Contains(NETWORK_TYPES, m.strType) || m.strType == "zfs" || IsFuse(m.strType))
        return true;
    // Any other type counts only on a device, such as ext4 from /dev/sda1.
    return m.strSource.rfind("/dev/", 0) == 0;
}

// The label, else the source as people name it; "" when it would only repeat the type.
std::string ShownName(const MountInfoLine& m, const VolumeLabels& labels)
{
    // Looked up by the source as the table gives it; ListMounts builds the map under that key.
    if (const auto it = labels.find(m.strSource); it != labels.end() && !it->second.empty())
        return it->second;
    // Source "tmpfs" of type "tmpfs" gives "", so the text reads "(/tmp) tmpfs" without a repeated
    // name.
    if (m.strSource.empty() || m.strSource == "none" || m.strSource == m.strType)
        return {};
    // /dev/mapper/ is tried first, so "/dev/mapper/vg-root" shows "vg-root" rather than
    // "mapper/vg-root"; a bare "/dev/" stays whole.
    for (std::string_view prefix : {"/dev/mapper/", "/dev/"})
        if (m.strSource.size() > prefix.size() && m.strSource.rfind(prefix, 0) == 0)
            return m.strSource.substr(prefix.size());
    return m.strSource;
}

std::string DisplayText(const MountInfoLine& m, const VolumeLabels& labels, const std::optional<MountSpace>& space)
{
    std::string text = "(" + m.strMountPoint + ") ";
    if (const std::string name = ShownName(m, labels); !name.empty())
        text += name + ", ";
    text += m.strType;
    if (space)
        text += ", " + ByteSizeText(space->nFreeBytes) + " free";
    return text;
}

// Follows links such as /dev/mapper/x to the real device node; when realpath fails the path is
// returned unchanged.
std::string ResolvedPath(const std::string& path)
{
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) ? std::string(resolved) : path;
}

}

// An escape needs four characters from the backslash; an octal first digit of 0–3 keeps the value
// within a byte: "\040" is 4*8 = 32, a space.
std::string DecodeMountName(std::string_view name)
{
    auto octal = [](char c) { return c >= '0' && c <= '7'; };
    std::string out;
    out.reserve(name.size());
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (name[i] == '\\' && name.size() - i >= 4) {
            const char a = name[i + 1], b = name[i + 2], c = name[i + 3];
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
    // Splitting on whitespace holds because the kernel escapes spaces inside names.
    std::istringstream in{std::string(line)};
    std::vector<std::string> fields;
    for (std::string field; in >> field;)
        fields.push_back(field);
    // Fields 0 to 5 are fixed; the optional fields between them and "-" vary in number, so the
    // separator is searched from 6 on.
    std::size_t dash = 6;
    while (dash < fields.size() && fields[dash] != "-")
        ++dash;
    // A line without "-" ends with dash equal to the field count and is rejected, as is one with
    // nothing after it.
    if (dash + 1 >= fields.size())
        return false;
    out = MountInfoLine{};
    out.nMountId = std::strtoull(fields[0].c_str(), nullptr, 10);
    out.strMountPoint = DecodeMountName(fields[4]);
    out.strMountOptions = fields[5];
    out.strType = fields[dash + 1];
    // Source and super options may be missing; they become empty.
    out.strSource = dash + 2 < fields.size() ? DecodeMountName(fields[dash + 2]) : std::string();
    out.strSuperOptions = dash + 3 < fields.size() ? fields[dash + 3] : std::string();
    return true;
}

// Two passes: the first settles which mount is on top at each point, the second asks sizes, so
// only survivors cost a lookup.
std::vector<MountEntry> ParseMountInfo(std::string_view text, const VolumeLabels& labels, const MountSpaceLookup& space)
{
    // The mount on top at each listed mount point, in table order.
    std::vector<MountInfoLine> listed;
    // Maps a mount point to its index in listed, so a mount over it replaces the entry in its
    // first place.
    std::map<std::string, std::size_t> seen;
    std::istringstream in{std::string(text)};
    for (std::string line; std::getline(in, line);) {
        MountInfoLine m;
        if (!ParseMountInfoLine(line, m))
            continue;
        const auto known = seen.find(m.strMountPoint);
        // An unlisted mount over a listed one blanks that slot but leaves it in seen: ext4 at
        // /mnt, then squashfs over it, hides /mnt; an nfs mount after that fills the slot again.
        if (!IsListed(m)) {
            // Mounted over by something that cannot be tested: the entry below is hidden.
            if (known != seen.end())
                listed[known->second].strMountPoint.clear();
            continue;
        }
        if (known != seen.end()) {
            listed[known->second] = std::move(m);
        } else {
            seen.emplace(m.strMountPoint, listed.size());
            listed.push_back(std::move(m));
        }
    }
    // Sizes are asked last, and only of what is left, since asking a share can be slow.
    std::vector<MountEntry> entries;
    for (const MountInfoLine& m : listed) {
        // Blanked slots are those hidden by an unlisted mount on top.
        if (m.strMountPoint.empty())
            continue;
        std::optional<MountSpace> size = space ? space(m) : std::nullopt;
        if (size && size->nTotalBytes == 0)
            size.reset();   // not known, rather than empty
        // A file system below 1 MiB (1 << 20 bytes), such as 512 KiB, has no room for a test.
        if (size && size->nTotalBytes < MIN_LISTED_MOUNT_BYTES)
            continue;
        // The mount id is kept so CheckListedMount can tell a later remount apart.
        entries.push_back({m.strMountPoint, DisplayText(m, labels, size), m.strSource, m.strType, size, m.nMountId});
    }
    return entries;
}

// The network list plus every FUSE type, including desktop helpers IsListed already drops.
bool MayNotAnswer(const MountInfoLine& m)
{
    return Contains(NETWORK_TYPES, m.strType) || IsFuse(m.strType);
}

// A missing directory gives an empty map, not an error.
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
        // Keyed by the device the link points to; the link name is decoded, since udev escapes
        // characters such as spaces.
        labels[ResolvedPath(strByLabelDir + "/" + name)] = DecodeMountName(name);
    }
    closedir(dir);
    return labels;
}

std::string ReadMountTable()
{
    // The whole table is read at once, so parsing works on one text rather than a file that
    // changes while read.
    std::ifstream file("/proc/self/mountinfo");
    if (!file)
        return {};
    std::ostringstream stream;
    stream << file.rdbuf();
    return stream.str();
}

std::optional<MountInfoLine> MountOnTopAt(std::string_view text, std::string_view strMountPoint)
{
    // Later lines mount over earlier ones, so the last match wins.
    std::optional<MountInfoLine> top;
    std::istringstream in{std::string(text)};
    for (std::string line; std::getline(in, line);) {
        MountInfoLine m;
        if (ParseMountInfoLine(line, m) && m.strMountPoint == strMountPoint)
            top = std::move(m);
    }
    return top;
}

ListedMountState CheckListedMount(std::string_view text, const MountEntry& listed)
{
    const std::optional<MountInfoLine> top = MountOnTopAt(text, listed.strMountPoint);
    if (!top)
        return ListedMountState::Gone;
    // The id alone is not enough, since the kernel may reuse it; source and type must match too.
    if (top->nMountId != listed.nMountId || top->strSource != listed.strSource || top->strType != listed.strType)
        return ListedMountState::Replaced;
    return ListedMountState::Mounted;
}

std::vector<MountEntry> ListMounts(RemoteSizes remote)
{
    const std::string text = ReadMountTable();
    if (text.empty())
        return {};

    // Labels are keyed by resolved device; sources such as /dev/mapper/x are links.
    const VolumeLabels byDevice = ReadVolumeLabels();
    VolumeLabels bySource;
    // A share that does not answer gets this long, all of them together.
    CMountProbes probes(std::chrono::milliseconds(500));
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        MountInfoLine m;
        if (!ParseMountInfoLine(line, m))
            continue;
        // Only device sources are resolved; labels keyed by the resolved node are moved onto the
        // source as written.
        if (m.strSource.rfind("/dev/", 0) == 0)
            if (const auto it = byDevice.find(ResolvedPath(m.strSource)); it != byDevice.end())
                bySource[m.strSource] = it->second;
        // Only mounts IsListed keeps are probed, and only when remote sizes are asked.
        if (remote == RemoteSizes::Asked && IsListed(m) && MayNotAnswer(m))
            probes.Start(m.strMountPoint);
    }

    std::set<std::string> notDirectories;
    // Called by ParseMountInfo only for mounts that survived filtering; it collects
    // non-directories as a side effect.
    const auto lookup = [&](const MountInfoLine& m) -> std::optional<MountSpace> {
        // Not started when not asked: then no answer, as from a share that gives none.
        const std::optional<MountProbe> probe =
            MayNotAnswer(m) ? probes.Answer(m.strMountPoint) : ProbeMountPoint(m.strMountPoint);
        if (!probe)
            return std::nullopt;   // no answer in time: listed, without its size
        if (!probe->bDirectory)
            notDirectories.insert(m.strMountPoint);
        return probe->space;
    };
    std::vector<MountEntry> entries = ParseMountInfo(text, bySource, lookup);
    // Removed afterwards, since ParseMountInfo's lookup can report a size but not drop an entry.
    std::erase_if(entries, [&](const MountEntry& e) { return notDirectories.count(e.strMountPoint) != 0; });
    return entries;
}
