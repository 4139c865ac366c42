/*
 * Checks on a test target that need only its text or a file system query: whether it has the shape
 * of a Windows server share, whether it exists or can take new files, and whether a folder lies on
 * a real, writable file system. It also builds the notices for a missing target and for a listed
 * mount that has since gone or been replaced. The unattended forms pass the names through
 * TerminalField and end with " Test aborted.".
 */
#include "report/TargetRules.h"

#include "document/BenchDoc.h"
#include "platform/base/TerminalText.h"

#include <climits>
#include <cstdlib>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <unistd.h>

bool IsUncServerShare(const std::string& strTarget)
{
    // Five characters is the shortest shape that can pass, for example "\\a\b".
    if (strTarget.size() < 5 || strTarget[0] != '\\' || strTarget[1] != '\\')
        return false;
    const size_t nSep = strTarget.find('\\', 2);
    // nSep == 2 means the server name is empty, and nSep + 1 >= size means the share name is. For
    // example, "\\srv\share" gives nSep 5 and passes, while "\\srv\" fails here.
    if (nSep == std::string::npos || nSep == 2 || nSep + 1 >= strTarget.size())
        return false;
    // A further backslash means a folder inside the share, for example "\\srv\share\dir", which is
    // refused.
    return strTarget.find('\\', nSep + 1) == std::string::npos;
}

bool TargetExists(const std::string& strTarget)
{
    struct stat st;
    return !strTarget.empty() && ::stat(strTarget.c_str(), &st) == 0;
}

bool CanWriteInto(const std::string& strDirectory)
{
    struct stat st;
    // Creating a file in a directory needs both write and search permission on it, hence W_OK |
    // X_OK.
    return ::stat(strDirectory.c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
           ::access(strDirectory.c_str(), W_OK | X_OK) == 0;
}

namespace {
// Kernel interfaces that look like folders: a test file there is refused by
// the kernel at best, and changes a setting of the system at worst.
bool IsPseudoFileSystem(long nType)
{
    switch (static_cast<unsigned long>(nType)) {
    case PROC_SUPER_MAGIC:
    case SYSFS_MAGIC:
    case CGROUP_SUPER_MAGIC:
    case CGROUP2_SUPER_MAGIC:
    case DEVPTS_SUPER_MAGIC:
    case DEBUGFS_MAGIC:
    case TRACEFS_MAGIC:
    case SECURITYFS_MAGIC:
    case SELINUX_MAGIC:
    case SMACK_MAGIC:
    case BPF_FS_MAGIC:
    case PSTOREFS_MAGIC:
    case EFIVARFS_MAGIC:
    case BINFMTFS_MAGIC:
    case NSFS_MAGIC:
    case 0x62656570:   // configfs
    case 0x65735543:   // fusectl
    case 0x19800202:   // mqueue
    case HUGETLBFS_MAGIC:
        return true;
    default:
        return false;
    }
}

bool IsBelow(const std::string& strPath, const char* pszRoot)
{
    const std::string root = pszRoot;
    // The root plus "/" is matched as a prefix, so "/device" is not below "/dev", while "/dev"
    // itself and "/dev/shm" are.
    return strPath == root || strPath.rfind(root + "/", 0) == 0;
}
}

bool IsTestableFolder(const std::string& strDirectory)
{
    // /dev is a memory file system like /tmp, told apart only by its place;
    // /proc and /sys by their place too, whatever is mounted below them.
    char szReal[PATH_MAX];
    // A path that cannot be resolved is refused. Resolving symlinks first means a link that points
    // into /proc is caught by the place test below.
    if (!::realpath(strDirectory.c_str(), szReal))
        return false;
    for (const char* pszRoot : {"/proc", "/sys", "/dev"})
        if (IsBelow(szReal, pszRoot))
            return false;
    struct statfs fs;
    struct statvfs vfs;
    if (::statfs(szReal, &fs) != 0 || ::statvfs(szReal, &vfs) != 0)
        return false;
    // Both queries are needed: statfs gives the file system type, and statvfs gives the read-only
    // flag.
    return !IsPseudoFileSystem(fs.f_type) && (vfs.f_flag & ST_RDONLY) == 0;
}

std::string MissingTargetText(const std::string& strTarget)
{
    // "C:", or an archive drive code, is named as a drive; any other text is named as a path.
    if ((strTarget.size() == 2 && strTarget[1] == ':') || CBenchDoc::IsArchiveDriveCode(strTarget))
        return "Drive (" + strTarget + ") not found.\n";
    if (strTarget.size() >= 2 && strTarget[0] == '\\' && strTarget[1] == '\\')
        return strTarget + " is not a network share.";
    return "Path " + strTarget + " not found.\n";
}

MountEntry ListedMountAt(const std::vector<MountEntry>& mounts, const std::string& strTarget)
{
    // The first entry whose mount point matches exactly wins.
    for (const MountEntry& mount : mounts)
        if (mount.strMountPoint == strTarget)
            return mount;
    return {};
}

std::string RefusedMountText(const MountEntry& listed, ListedMountState state)
{
    const std::string strWhere = "(" + listed.strMountPoint + ")";
    const char* pszAgain = " Nothing was measured; choose the drive again from the Drive list.";
    if (state == ListedMountState::Gone)
        return strWhere + " is no longer mounted, so a test there would write to the file system underneath it." +
               pszAgain;
    if (state == ListedMountState::Replaced)
        return strWhere + " now holds another file system than the one listed (" + listed.strSource + ", " +
               listed.strType + ")." + pszAgain;
    // Any other state, such as Mounted, yields no text.
    return {};
}

std::string UnattendedMountRefusal(const MountEntry& listed, std::string_view strMountTable)
{
    const ListedMountState state = CheckListedMount(strMountTable, listed);
    if (state == ListedMountState::Mounted)
        return {};
    // Printed on standard output: the names as fields of its line.
    MountEntry shown = listed;
    // Only the mount point and the source are made into terminal fields; the rest of the entry is
    // copied unchanged.
    shown.strMountPoint = TerminalField(listed.strMountPoint);
    shown.strSource = TerminalField(listed.strSource);
    return RefusedMountText(shown, state) + " Test aborted.";
}

std::string UnattendedMissingTargetText(const std::string& strTarget)
{
    return MissingTargetText(TerminalField(strTarget)) + " Test aborted.";
}
