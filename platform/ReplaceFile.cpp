// Saving over a result file without ever losing it: an unattended run saves
// over the very file it opened, so a full disk must not cost the test itself.
// Such a run may be started by a privileged user on a file in a directory
// others can write to, so what it replaces must be the file it opened.
#include "platform/ReplaceFile.h"

#include "platform/WriteAll.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <random>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
FileWriteHook& WriteHook()
{
    static FileWriteHook hook;
    return hook;
}

ssize_t WriteSome(int fd, const void* pData, size_t nBytes)
{
    if (const FileWriteHook& hook = WriteHook())
        return hook(fd, pData, nBytes);
    return ::write(fd, pData, nBytes);
}

// The file the bytes replace: its directory, its name there, and what is
// there now.
struct Target
{
    std::string strDir;
    std::string strName;
    bool bExists = false;
    bool bThroughLink = false;
    struct stat st = {};
};

void SplitPath(const std::string& strPath, Target& target)
{
    const auto slash = strPath.find_last_of('/');
    if (slash == std::string::npos) {
        target.strDir = ".";
        target.strName = strPath;
    } else {
        target.strDir = slash == 0 ? "/" : strPath.substr(0, slash);
        target.strName = strPath.substr(slash + 1);
    }
}

bool SameFile(const struct stat& st, const FileIdentity& id)
{
    return id.bExists && st.st_dev == id.dev && st.st_ino == id.ino;
}

// The name itself, or the file that the user's own link led to when the
// document was opened and still leads to. A name that holds nothing now gets
// a new file of its own, never one behind a link.
bool ChooseTarget(const std::string& strPath, const FileIdentity& expected, Target& target)
{
    std::string strTarget = strPath;
    if (::lstat(strPath.c_str(), &target.st) != 0) {
        if (errno != ENOENT)
            return false;
    } else {
        if (S_ISLNK(target.st.st_mode)) {
            if (!expected.bLink || !expected.bExists)
                return false;
            char* pszReal = ::realpath(strPath.c_str(), nullptr);
            if (!pszReal)
                return false;
            strTarget = pszReal;
            std::free(pszReal);
            if (strTarget != expected.strResolved || ::lstat(strTarget.c_str(), &target.st) != 0)
                return false;
            target.bThroughLink = true;
        }
        target.bExists = true;
        // The old way of saving (truncate and write) needed write permission
        // on the file, and so does this one.
        if (!SameFile(target.st, expected) || !S_ISREG(target.st.st_mode) || ::access(strTarget.c_str(), W_OK) != 0)
            return false;
    }
    SplitPath(strTarget, target);
    return !target.strName.empty();
}

// Checked again just before the rename: the name in the directory opened
// still holds what was chosen (a rename replaces a link, never its target).
bool StillTheSame(int dirFd, const Target& target)
{
    struct stat st = {};
    if (::fstatat(dirFd, target.strName.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT && !target.bExists;
    return target.bExists && S_ISREG(st.st_mode) && st.st_dev == target.st.st_dev && st.st_ino == target.st.st_ino;
}

std::string TemporaryName(const std::string& strName)
{
    static std::random_device random;
    char szSuffix[16];
    std::snprintf(szSuffix, sizeof szSuffix, ".%08x", static_cast<unsigned>(random()));
    return "." + strName + szSuffix + ".tmp";
}

// ".NAME.xxxxxxxx.tmp" with eight lower-case hex digits, as TemporaryName makes them.
bool IsTemporaryOf(const std::string& strEntry, const std::string& strName)
{
    const std::string strPrefix = "." + strName + ".";
    const std::string strSuffix = ".tmp";
    if (strEntry.size() != strPrefix.size() + 8 + strSuffix.size() ||
        strEntry.compare(0, strPrefix.size(), strPrefix) != 0 ||
        strEntry.compare(strEntry.size() - strSuffix.size(), strSuffix.size(), strSuffix) != 0)
        return false;
    for (size_t i = strPrefix.size(); i < strPrefix.size() + 8; ++i) {
        const char c = strEntry[i];
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    }
    return true;
}

// Temporaries of the same target that a crashed save left. A save under way
// holds a lock on its temporary, so another instance's is never taken.
void RemoveStaleTemporaries(int dirFd, const std::string& strName)
{
    const int listFd = ::openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listFd < 0)
        return;
    DIR* pDir = ::fdopendir(listFd);
    if (!pDir) {
        ::close(listFd);
        return;
    }
    while (const dirent* pEntry = ::readdir(pDir)) {
        const char* pszEntry = pEntry->d_name;
        if (!IsTemporaryOf(pszEntry, strName))
            continue;
        struct stat st = {};
        if (::fstatat(dirFd, pszEntry, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) ||
            st.st_uid != ::geteuid())
            continue;
        const int fd = ::openat(dirFd, pszEntry, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat stOpen = {};
        if (::fstat(fd, &stOpen) == 0 && stOpen.st_dev == st.st_dev && stOpen.st_ino == st.st_ino &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlinkat(dirFd, pszEntry, 0);
        ::close(fd);
    }
    ::closedir(pDir);
}

// The bytes, the old file's permissions, on disk; the lock stays until the
// descriptor closes, after the rename.
bool Fill(int fd, std::string_view bytes, const Target& target)
{
    if (::flock(fd, LOCK_EX) != 0)
        return false;
    if (target.bExists && ::fchmod(fd, target.st.st_mode & 07777) != 0)
        return false;
    return WriteAll(fd, bytes.data(), bytes.size(), WriteSome) && ::fsync(fd) == 0;
}

// A file without a name, named only once complete: a crash before that
// leaves nothing. bUnsupported: the file system cannot do it, the caller
// goes the named way.
int WriteUnnamed(int dirFd, std::string_view bytes, const Target& target, std::string& strTemp, bool& bUnsupported)
{
    // 0666 lets the umask decide as for any new file.
    const int fd = ::openat(dirFd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd < 0) {
        bUnsupported = errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL;
        return -1;
    }
    if (!Fill(fd, bytes, target)) {
        ::close(fd);
        return -1;
    }
    // linkat cannot replace a name, so the file gets a temporary one first.
    const std::string strProc = "/proc/self/fd/" + std::to_string(fd);
    for (int nTry = 0; nTry < 100; ++nTry) {
        strTemp = TemporaryName(target.strName);
        if (::linkat(AT_FDCWD, strProc.c_str(), dirFd, strTemp.c_str(), AT_SYMLINK_FOLLOW) == 0 ||
            ::linkat(fd, "", dirFd, strTemp.c_str(), AT_EMPTY_PATH) == 0)
            return fd;
        if (errno != EEXIST)
            break;
    }
    // Without /proc (and without the right to link by descriptor).
    ::close(fd);
    bUnsupported = true;
    return -1;
}

// A new named file beside the target, created exclusively so nothing else is hit.
int WriteNamed(int dirFd, std::string_view bytes, const Target& target, std::string& strTemp)
{
    int fd = -1;
    for (int nTry = 0; nTry < 100 && fd < 0; ++nTry) {
        strTemp = TemporaryName(target.strName);
        fd = ::openat(dirFd, strTemp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd < 0 && errno != EEXIST)
            return -1;
    }
    if (fd >= 0 && !Fill(fd, bytes, target)) {
        ::unlinkat(dirFd, strTemp.c_str(), 0);
        ::close(fd);
        return -1;
    }
    return fd;
}
}

FileWriteHook SetFileWriteHook(FileWriteHook hook)
{
    std::swap(WriteHook(), hook);
    return hook;
}

bool WriteFileReplacing(const char* pszPathName, std::string_view bytes, const FileIdentity* pExpected,
                        FileIdentity* pWritten)
{
    if (!pszPathName || !*pszPathName)
        return false;
    const std::string strPath = pszPathName;
    const FileIdentity now = pExpected ? FileIdentity() : TakeFileIdentity(pszPathName);
    Target target;
    if (!ChooseTarget(strPath, pExpected ? *pExpected : now, target))
        return false;
    const int dirFd = ::open(target.strDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0)
        return false;
    if (!StillTheSame(dirFd, target)) {
        ::close(dirFd);
        return false;
    }
    RemoveStaleTemporaries(dirFd, target.strName);

    std::string strTemp;
    bool bUnsupported = false;
    int fd = WriteUnnamed(dirFd, bytes, target, strTemp, bUnsupported);
    if (fd < 0 && bUnsupported)
        fd = WriteNamed(dirFd, bytes, target, strTemp);
    if (fd < 0) {
        ::close(dirFd);
        return false;
    }
    struct stat stNew = {};
    const bool bOk = ::fstat(fd, &stNew) == 0 && StillTheSame(dirFd, target) &&
                     ::renameat(dirFd, strTemp.c_str(), dirFd, target.strName.c_str()) == 0;
    if (!bOk)
        ::unlinkat(dirFd, strTemp.c_str(), 0);
    // The data reached the disk with fsync; closing now only drops the lock.
    ::close(fd);
    if (bOk) {
        // The new name must survive a crash too; a directory that cannot be
        // synced (some network file systems) still holds the complete file.
        ::fsync(dirFd);
        if (pWritten) {
            *pWritten = FileIdentity();
            pWritten->strPath = strPath;
            pWritten->bExists = true;
            pWritten->bLink = target.bThroughLink;
            pWritten->dev = stNew.st_dev;
            pWritten->ino = stNew.st_ino;
            if (target.bThroughLink)
                pWritten->strResolved =
                    target.strDir == "/" ? "/" + target.strName : target.strDir + "/" + target.strName;
        }
    }
    ::close(dirFd);
    return bOk;
}
