#include "platform/storage/Compression.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <linux/fs.h>
#include <linux/stat.h>
#include <mutex>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace {

// `zfs get` asks the kernel through /dev/zfs and answers in milliseconds; a
// pool that hangs must not hold up the start of a run.
constexpr int ZFS_DEADLINE_MS = 2000;
// How long a killed zfs gets to go before it is left to be reaped later.
constexpr int KILLED_CHILD_MS = 100;
// Where zfs is looked for: the system's own folders only.
const std::vector<std::string> SYSTEM_PROGRAM_FOLDERS = {"/usr/sbin", "/sbin", "/usr/bin", "/bin"};

CompressionInfo Unknown(std::string strWhy)
{
    CompressionInfo info;
    info.strUnknown = std::move(strWhy);
    return info;
}

CompressionInfo Compresses(std::string strWhat)
{
    CompressionInfo info;
    info.bCompresses = true;
    info.strWhat = std::move(strWhat);
    return info;
}

std::string Errno(const char* pszCall)
{
    return std::string(pszCall) + ": " + std::strerror(errno);
}

bool StartsWith(std::string_view text, std::string_view prefix)
{
    return text.substr(0, prefix.size()) == prefix;
}

std::string_view Trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\n'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\n' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

// The btrfs mount's compression as the kernel shows it, and whether it is
// forced. Later options win, as they do when the kernel parses them.
struct BtrfsMountOptions
{
    std::string strCompress;   // the option itself; empty when off
    bool bForce = false;
    bool bNoDataCow = false;   // nodatacow or nodatasum: new files can never be compressed
};

BtrfsMountOptions ParseBtrfsOptions(std::string_view options)
{
    BtrfsMountOptions parsed;
    while (!options.empty()) {
        const size_t nComma = options.find(',');
        const std::string_view item = options.substr(0, nComma);
        options = nComma == std::string_view::npos ? std::string_view() : options.substr(nComma + 1);
        if (item == "nodatacow" || item == "nodatasum") {
            parsed.bNoDataCow = true;
            continue;
        }
        const bool bForce = StartsWith(item, "compress-force");
        const std::string_view name = bForce ? "compress-force" : "compress";
        if (!StartsWith(item, name))
            continue;
        const std::string_view rest = item.substr(name.size());
        if (!rest.empty() && rest[0] != '=')
            continue;   // another option that starts alike
        const std::string_view value = rest.empty() ? rest : rest.substr(1);
        if (value == "no" || value == "none") {
            parsed.strCompress.clear();
            parsed.bForce = false;
        } else {
            parsed.strCompress = item;
            parsed.bForce = bForce;
            // Asking for compression turns nodatacow and nodatasum off.
            parsed.bNoDataCow = false;
        }
    }
    return parsed;
}

bool IsBelowOrAt(const std::string& path, std::string_view dir)
{
    if (dir == "/")
        return true;
    return StartsWith(path, dir) && (path.size() == dir.size() || path[dir.size()] == '/');
}

// The whole of a small file in /proc, which reports no size.
bool ReadProcFile(const char* pszPath, std::string& text)
{
    const int fd = open(pszPath, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    char buf[4096];
    for (;;) {
        const ssize_t n = read(fd, buf, sizeof(buf));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            close(fd);
            return n == 0;
        }
        text.append(buf, static_cast<size_t>(n));
    }
}

// The mount id of the mount that holds path; 0 where the kernel gives none.
// The raw call, since the C library's struct statx hides the field.
uint64_t MountIdOf(const char* pszPath)
{
    struct statx stx = {};
    if (syscall(SYS_statx, AT_FDCWD, pszPath, 0, STATX_MNT_ID, &stx) != 0 || !(stx.stx_mask & STATX_MNT_ID))
        return 0;
    return stx.stx_mnt_id;
}

// The program's path after its links when only root (or we ourselves) can
// change it: the file and the folder that holds it are owned by root or by
// us and writable by no one else; empty otherwise. A zfs planted anywhere
// else would run with our rights, as root for a root run.
std::string TrustedProgram(const std::string& program)
{
    char szResolved[PATH_MAX];
    if (!realpath(program.c_str(), szResolved))
        return {};
    const std::string resolved = szResolved;
    const std::string folder = resolved.substr(0, std::max<size_t>(resolved.rfind('/'), 1));
    const auto trusted = [](const struct stat& st) {
        return (st.st_uid == 0 || st.st_uid == geteuid()) && !(st.st_mode & (S_IWGRP | S_IWOTH));
    };
    struct stat stFile = {}, stFolder = {};
    const bool bTrusted = stat(resolved.c_str(), &stFile) == 0 && S_ISREG(stFile.st_mode) && trusted(stFile) &&
                          stat(folder.c_str(), &stFolder) == 0 && trusted(stFolder) &&
                          access(resolved.c_str(), X_OK) == 0;
    return bTrusted ? resolved : std::string();
}

// The first trusted "zfs" in the folders, never one found through the
// caller's PATH.
std::string FindZfsProgram(const std::vector<std::string>& folders)
{
    for (const std::string& folder : folders) {
        if (folder.empty() || folder[0] != '/')
            continue;
        const std::string program = folder + "/zfs";
        if (access(program.c_str(), X_OK) != 0)
            continue;
        if (std::string trusted = TrustedProgram(program); !trusted.empty())
            return trusted;
    }
    return {};
}

int64_t MonotonicMs()
{
    timespec ts = {};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// Reaps pid if it has ended, with its status; true also when it is not ours
// to reap (SIGCHLD ignored).
bool Reaped(pid_t pid, int* pStatus)
{
    int nStatus = 0;
    pid_t nResult;
    do
        nResult = waitpid(pid, &nStatus, WNOHANG);
    while (nResult < 0 && errno == EINTR);
    if (nResult == pid && pStatus)
        *pStatus = nStatus;
    return nResult == pid || (nResult < 0 && errno == ECHILD);
}

// Waits until the child has ended and is reaped, or the deadline has passed.
bool WaitForChild(pid_t pid, int pidfd, int64_t nDeadline, int& nStatus)
{
    nStatus = -1;   // not known: counts as failed
    for (;;) {
        if (Reaped(pid, &nStatus))
            return true;
        const int64_t nLeft = nDeadline - MonotonicMs();
        if (nLeft <= 0)
            return false;
        if (pidfd >= 0) {
            pollfd pfd = {pidfd, POLLIN, 0};
            poll(&pfd, 1, static_cast<int>(nLeft));
        } else {
            usleep(static_cast<useconds_t>(std::min<int64_t>(nLeft, 10) * 1000));
        }
    }
}

// Children killed but not yet reaped, which a later call reaps.
struct UnreapedChildren
{
    std::mutex mutex;
    std::vector<pid_t> pids;
};

UnreapedChildren& Unreaped()
{
    static UnreapedChildren* pUnreaped = new UnreapedChildren;   // never destroyed: calls may come until exit
    return *pUnreaped;
}

}

bool FindMountOf(std::string_view mountInfo, uint64_t nMountId, const std::string& strPath, MountInfoLine& out)
{
    bool bFound = false;
    size_t nBestLength = 0;
    while (!mountInfo.empty()) {
        const size_t nEnd = mountInfo.find('\n');
        const std::string_view line = mountInfo.substr(0, nEnd);
        mountInfo = nEnd == std::string_view::npos ? std::string_view() : mountInfo.substr(nEnd + 1);
        MountInfoLine m;
        if (!ParseMountInfoLine(line, m))
            continue;
        if (nMountId != 0) {
            if (m.nMountId == nMountId) {
                out = std::move(m);
                return true;
            }
        } else if (IsBelowOrAt(strPath, m.strMountPoint) && m.strMountPoint.size() >= nBestLength) {
            nBestLength = m.strMountPoint.size();
            out = std::move(m);
            bFound = true;
        }
    }
    return bFound;
}

CompressionInfo BtrfsMountCompression(std::string_view superOptions)
{
    const BtrfsMountOptions parsed = ParseBtrfsOptions(superOptions);
    if (parsed.bNoDataCow || parsed.strCompress.empty())
        return {};
    return Compresses("btrfs " + parsed.strCompress);
}

CompressionInfo BtrfsFolderCompression(std::string_view superOptions, unsigned nFlags, std::string_view property)
{
    // Mirrors the kernel's choice for a new file, whose flags come from its
    // folder: no copy-on-write rules compression out, forcing beats the
    // "do not compress" flag, and either flag beats the plain mount option.
    const BtrfsMountOptions parsed = ParseBtrfsOptions(superOptions);
    if (parsed.bNoDataCow || (nFlags & FS_NOCOW_FL))
        return {};
    if (parsed.bForce)
        return Compresses("btrfs " + parsed.strCompress);
    if (nFlags & FS_NOCOMP_FL)
        return {};
    property = Trimmed(property);
    if (!property.empty() && property != "no" && property != "none")
        return Compresses("btrfs folder compression=" + std::string(property));
    if (nFlags & FS_COMPR_FL)
        return Compresses("btrfs folder compression flag (chattr +c)");
    return BtrfsMountCompression(superOptions);
}

CompressionInfo ZfsCompression(std::string_view output)
{
    const std::string_view value = Trimmed(output);
    if (value.empty() || value == "-")
        return Unknown("ZFS: zfs get printed no compression value");
    if (value == "off")
        return {};
    return Compresses("ZFS compression=" + std::string(value));
}

CompressionInfo ZfsDatasetCompression(const std::string& dataset)
{
    return ZfsDatasetCompression(dataset, SYSTEM_PROGRAM_FOLDERS);
}

namespace {

// Starts `zfs get -H -o value compression DATASET` with its output on
// nOutput, in a process group of its own; 0 or an errno.
int SpawnZfsGet(const std::string& program, const std::string& dataset, int nOutput, pid_t& pid)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, nOutput, 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // Nothing of ours beyond its output: a zfs that hangs must not hold a pipe a log reader waits on.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    // A group of its own, so that a kill ends whatever it started as well.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    char szGet[] = "get", szH[] = "-H", szO[] = "-o", szValue[] = "value", szCompression[] = "compression";
    std::string datasetArg = dataset;
    std::string programArg = program;
    char* argv[] = {programArg.data(), szGet, szH, szO, szValue, szCompression, datasetArg.data(), nullptr};
    // The caller's environment stays out: no PATH, LD_PRELOAD or locale of theirs.
    char szPath[] = "PATH=/usr/sbin:/usr/bin:/sbin:/bin", szLocale[] = "LC_ALL=C";
    char* envp[] = {szPath, szLocale, nullptr};
    const int nSpawn = posix_spawn(&pid, program.c_str(), &actions, &attributes, argv, envp);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return nSpawn;
}

// What the child writes on fd until it closes it or the deadline passes.
std::string ReadUntil(int fd, int64_t nDeadline)
{
    std::string output;
    for (;;) {
        const int64_t nLeft = nDeadline - MonotonicMs();
        if (nLeft <= 0)
            break;
        pollfd pfd = {fd, POLLIN, 0};
        const int nReady = poll(&pfd, 1, static_cast<int>(nLeft));
        if (nReady < 0 && errno == EINTR)
            continue;
        if (nReady <= 0)
            break;
        char buf[256];
        const ssize_t n = read(fd, buf, sizeof(buf));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        // One word is expected; a program that talks on is cut off.
        if (output.size() < 4096)
            output.append(buf, static_cast<size_t>(n));
    }
    return output;
}

}

CompressionInfo ZfsDatasetCompression(const std::string& dataset, const std::vector<std::string>& programFolders)
{
    UnreapedChildren& unreaped = Unreaped();
    std::lock_guard lock(unreaped.mutex);
    std::erase_if(unreaped.pids, [](pid_t pid) { return Reaped(pid, nullptr); });
    // One zfs stuck in the kernel is enough: asking again would only add another.
    if (!unreaped.pids.empty())
        return Unknown("ZFS: an earlier zfs get has not ended");
    const std::string program = FindZfsProgram(programFolders);
    if (program.empty())
        return Unknown("ZFS dataset " + dataset + ": no zfs program to ask");
    int aPipe[2];
    if (pipe2(aPipe, O_CLOEXEC) != 0)
        return Unknown("ZFS: " + Errno("pipe2"));
    pid_t pid = -1;
    const int nSpawn = SpawnZfsGet(program, dataset, aPipe[1], pid);
    close(aPipe[1]);
    if (nSpawn != 0) {
        close(aPipe[0]);
        return Unknown("ZFS: cannot run " + program + ": " + std::strerror(nSpawn));
    }
    // Our own child, not yet reaped: its number cannot have been reused.
    const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));

    const int64_t nDeadline = MonotonicMs() + ZFS_DEADLINE_MS;
    const std::string output = ReadUntil(aPipe[0], nDeadline);
    close(aPipe[0]);
    // The bound holds for the program, not only for its output: one that
    // closed its output and went on is killed at the deadline all the same.
    int nStatus = 0;
    bool bExited = WaitForChild(pid, pidfd, nDeadline, nStatus);
    if (!bExited) {
        kill(-pid, SIGKILL);
        // Killed, it goes at once, unless stuck in the kernel: then it is
        // reaped on a later call.
        if (!WaitForChild(pid, pidfd, MonotonicMs() + KILLED_CHILD_MS, nStatus))
            unreaped.pids.push_back(pid);
    }
    if (pidfd >= 0)
        close(pidfd);
    if (!bExited)
        return Unknown("ZFS: zfs get gave no answer within " + std::to_string(ZFS_DEADLINE_MS / 1000) + " s");
    if (!WIFEXITED(nStatus) || WEXITSTATUS(nStatus) != 0)
        return Unknown("ZFS: zfs get failed for dataset " + dataset);
    return ZfsCompression(output);
}

CompressionInfo CompressionBelow(const char* pszFolder)
{
    if (!pszFolder || !*pszFolder)
        return Unknown("no folder");
    std::string mountInfo;
    if (!ReadProcFile("/proc/self/mountinfo", mountInfo))
        return Unknown("/proc/self/mountinfo: " + std::string(std::strerror(errno)));
    const uint64_t nMountId = MountIdOf(pszFolder);
    std::string path;
    if (nMountId == 0) {
        char szResolved[PATH_MAX];
        if (!realpath(pszFolder, szResolved))
            return Unknown(Errno("realpath"));
        path = szResolved;
    }
    MountInfoLine mount;
    if (!FindMountOf(mountInfo, nMountId, path, mount))
        return Unknown(std::string("no mount holds ") + pszFolder);

    if (mount.strType == "btrfs") {
        unsigned nFlags = 0;
        char szProperty[64] = {};
        std::string strFolderUnread;
        const int fd = open(pszFolder, O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        if (fd < 0) {
            strFolderUnread = "btrfs folder flags: " + Errno("open");
        } else {
            int nInodeFlags = 0;
            if (ioctl(fd, FS_IOC_GETFLAGS, &nInodeFlags) == 0)
                nFlags = static_cast<unsigned>(nInodeFlags);
            else
                strFolderUnread = "btrfs folder flags: " + Errno("FS_IOC_GETFLAGS");
            // The property names the algorithm; its absence is no error.
            const ssize_t nProperty = fgetxattr(fd, "btrfs.compression", szProperty, sizeof(szProperty) - 1);
            szProperty[nProperty > 0 ? nProperty : 0] = '\0';
            close(fd);
        }
        CompressionInfo info = BtrfsFolderCompression(mount.strSuperOptions, nFlags, szProperty);
        // Only the mount's options were read: the folder may still turn compression on.
        if (!info.bCompresses)
            info.strUnknown = strFolderUnread;
        return info;
    }
    if (mount.strType == "zfs")
        return ZfsDatasetCompression(mount.strSource);
    return {};
}
