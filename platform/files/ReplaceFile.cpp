// Saving over a result file without ever losing it: an unattended run saves
// over the very file it opened, so a full disk must not cost the test itself.
// Such a run may be started by a privileged user on a file in a directory
// others can write to, so what it replaces must be the file it opened.
#include "platform/files/ReplaceFile.h"

#include "platform/files/WriteAll.h"

#include <cerrno>
#include <climits>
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
// there now; strStem is the part of the name its temporaries carry.
struct Target
{
    std::string strDir;
    std::string strName;
    std::string strStem;
    bool bExists = false;
    bool bThroughLink = false;
    struct stat st = {};
};

ReplaceFailure Failed(ReplaceProblem problem, int nErrno = 0)
{
    return ReplaceFailure{problem, nErrno};
}

ReplaceFailure SystemFailure(int nErrno)
{
    return Failed(ReplaceProblem::System, nErrno != 0 ? nErrno : EIO);
}

std::string DirectoryOf(const std::string& strPath)
{
    const auto slash = strPath.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : strPath.substr(0, slash);
}

void SplitPath(const std::string& strPath, Target& target)
{
    const auto slash = strPath.find_last_of('/');
    target.strDir = DirectoryOf(strPath);
    target.strName = slash == std::string::npos ? strPath : strPath.substr(slash + 1);
}

bool SameFile(const struct stat& st, const FileIdentity& id)
{
    return id.bExists && st.st_dev == id.dev && st.st_ino == id.ino;
}

// Anyone may put a link into a shared folder (the sticky bit keeps only
// renames and removals to the owner), so one that another user owns there
// may lead a privileged save into any file.
bool IsForeignLinkInSharedFolder(const std::string& strPath, const struct stat& stLink)
{
    if (stLink.st_uid == ::geteuid())
        return false;
    struct stat stDir = {};
    return ::stat(DirectoryOf(strPath).c_str(), &stDir) == 0 && (stDir.st_mode & S_ISVTX) != 0;
}

// The name itself, or the file that the user's own link led to when the
// document was opened and still leads to. A name that holds nothing now gets
// a new file of its own, never one behind a link.
ReplaceFailure ChooseTarget(const std::string& strPath, const FileIdentity& expected, Target& target)
{
    std::string strTarget = strPath;
    if (::lstat(strPath.c_str(), &target.st) != 0) {
        if (errno != ENOENT)
            return SystemFailure(errno);
    } else {
        if (S_ISLNK(target.st.st_mode)) {
            if (IsForeignLinkInSharedFolder(strPath, target.st))
                return Failed(ReplaceProblem::ForeignLink);
            if (!expected.bLink || !expected.bExists)
                return Failed(ReplaceProblem::Changed);
            char* pszReal = ::realpath(strPath.c_str(), nullptr);
            if (!pszReal)
                return Failed(ReplaceProblem::Changed);
            strTarget = pszReal;
            std::free(pszReal);
            if (strTarget != expected.strResolved || ::lstat(strTarget.c_str(), &target.st) != 0)
                return Failed(ReplaceProblem::Changed);
            target.bThroughLink = true;
        }
        target.bExists = true;
        if (!SameFile(target.st, expected))
            return Failed(ReplaceProblem::Changed);
        if (!S_ISREG(target.st.st_mode))
            return Failed(ReplaceProblem::NotRegular);
        // The old way of saving (truncate and write) needed write permission
        // on the file, and so does this one.
        if (::access(strTarget.c_str(), W_OK) != 0)
            return SystemFailure(errno);
    }
    SplitPath(strTarget, target);
    if (target.strName.empty())
        return Failed(ReplaceProblem::NotRegular);
    return {};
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

// "." + stem + "." + eight hex digits + ".tmp"
constexpr size_t TEMPORARY_EXTRA_BYTES = 14;

// The target's name as its temporaries carry it: whole where it leaves room
// for the 14 bytes they add within the folder's longest name, else cut (at
// a UTF-8 character's start) so that a name of any allowed length saves.
std::string TemporaryStem(const std::string& strName, int dirFd)
{
    long nNameMax = ::fpathconf(dirFd, _PC_NAME_MAX);
    if (nNameMax <= 0)
        nNameMax = NAME_MAX;
    const size_t nRoom = static_cast<size_t>(nNameMax) > TEMPORARY_EXTRA_BYTES
                             ? static_cast<size_t>(nNameMax) - TEMPORARY_EXTRA_BYTES
                             : 0;
    if (strName.size() <= nRoom)
        return strName;
    size_t nBytes = nRoom;
    while (nBytes > 0 && (static_cast<unsigned char>(strName[nBytes]) & 0xC0) == 0x80)
        --nBytes;
    return strName.substr(0, nBytes);
}

std::string TemporaryName(const std::string& strStem)
{
    static std::random_device random;
    char szSuffix[16];
    std::snprintf(szSuffix, sizeof szSuffix, ".%08x", static_cast<unsigned>(random()));
    return "." + strStem + szSuffix + ".tmp";
}

// ".STEM.xxxxxxxx.tmp" with eight lower-case hex digits, as TemporaryName makes them.
bool IsTemporaryOf(const std::string& strEntry, const std::string& strStem)
{
    const std::string strPrefix = "." + strStem + ".";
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
void RemoveStaleTemporaries(int dirFd, const std::string& strStem)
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
        if (!IsTemporaryOf(pszEntry, strStem))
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
// descriptor closes, after the rename. 0, or the errno of the step that failed.
int Fill(int fd, std::string_view bytes, const Target& target)
{
    if (::flock(fd, LOCK_EX) != 0)
        return errno;
    if (target.bExists && ::fchmod(fd, target.st.st_mode & 07777) != 0)
        return errno;
    errno = 0;
    if (!WriteAll(fd, bytes.data(), bytes.size(), WriteSome))
        return errno != 0 ? errno : EIO;
    return ::fsync(fd) == 0 ? 0 : errno;
}

// A file without a name, named only once complete: a crash before that
// leaves nothing. bUnsupported: the file system cannot do it, the caller
// goes the named way. -1 with nError set when it failed.
int WriteUnnamed(int dirFd, std::string_view bytes, const Target& target, std::string& strTemp, bool& bUnsupported,
                 int& nError)
{
    // 0666 lets the umask decide as for any new file.
    const int fd = ::openat(dirFd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd < 0) {
        nError = errno;
        bUnsupported = nError == EOPNOTSUPP || nError == EISDIR || nError == EINVAL;
        return -1;
    }
    if ((nError = Fill(fd, bytes, target)) != 0) {
        ::close(fd);
        return -1;
    }
    // linkat cannot replace a name, so the file gets a temporary one first.
    const std::string strProc = "/proc/self/fd/" + std::to_string(fd);
    for (int nTry = 0; nTry < 100; ++nTry) {
        strTemp = TemporaryName(target.strStem);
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
int WriteNamed(int dirFd, std::string_view bytes, const Target& target, std::string& strTemp, int& nError)
{
    int fd = -1;
    for (int nTry = 0; nTry < 100 && fd < 0; ++nTry) {
        strTemp = TemporaryName(target.strStem);
        fd = ::openat(dirFd, strTemp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd < 0 && errno != EEXIST) {
            nError = errno;
            return -1;
        }
    }
    if (fd < 0) {
        nError = EEXIST;
        return -1;
    }
    if ((nError = Fill(fd, bytes, target)) != 0) {
        ::unlinkat(dirFd, strTemp.c_str(), 0);
        ::close(fd);
        return -1;
    }
    return fd;
}

// The target chosen and its directory opened and checked; -1 with the
// failure set when the name may not be written.
int OpenTargetDirectory(const char* pszPathName, const FileIdentity* pExpected, Target& target, ReplaceFailure& failure)
{
    if (!pszPathName || !*pszPathName) {
        failure = SystemFailure(ENOENT);
        return -1;
    }
    const FileIdentity now = pExpected ? FileIdentity() : TakeFileIdentity(pszPathName);
    failure = ChooseTarget(pszPathName, pExpected ? *pExpected : now, target);
    if (failure.problem != ReplaceProblem::None)
        return -1;
    const int dirFd = ::open(target.strDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0) {
        failure = SystemFailure(errno);
        return -1;
    }
    if (!StillTheSame(dirFd, target)) {
        ::close(dirFd);
        failure = Failed(ReplaceProblem::Changed);
        return -1;
    }
    target.strStem = TemporaryStem(target.strName, dirFd);
    return dirFd;
}
}

FileWriteHook SetFileWriteHook(FileWriteHook hook)
{
    std::swap(WriteHook(), hook);
    return hook;
}

ReplaceFailure CheckFileReplaceable(const char* pszPathName, const FileIdentity* pExpected)
{
    Target target;
    ReplaceFailure failure;
    const int dirFd = OpenTargetDirectory(pszPathName, pExpected, target, failure);
    if (dirFd < 0)
        return failure;
    // Effective ids, as the save's own calls are checked; a read-only file
    // system refuses even root here.
    if (::faccessat(dirFd, ".", W_OK | X_OK, AT_EACCESS) != 0)
        failure = SystemFailure(errno);
    ::close(dirFd);
    return failure;
}

bool WriteFileReplacing(const char* pszPathName, std::string_view bytes, const FileIdentity* pExpected,
                        FileIdentity* pWritten, ReplaceFailure* pFailure)
{
    ReplaceFailure ignored;
    ReplaceFailure& failure = pFailure ? *pFailure : ignored;
    Target target;
    const int dirFd = OpenTargetDirectory(pszPathName, pExpected, target, failure);
    if (dirFd < 0)
        return false;
    RemoveStaleTemporaries(dirFd, target.strStem);

    std::string strTemp;
    bool bUnsupported = false;
    int nError = 0;
    int fd = WriteUnnamed(dirFd, bytes, target, strTemp, bUnsupported, nError);
    if (fd < 0 && bUnsupported)
        fd = WriteNamed(dirFd, bytes, target, strTemp, nError);
    if (fd < 0) {
        ::close(dirFd);
        failure = SystemFailure(nError);
        return false;
    }
    struct stat stNew = {};
    bool bOk = ::fstat(fd, &stNew) == 0;
    if (!bOk)
        failure = SystemFailure(errno);
    else if (!(bOk = StillTheSame(dirFd, target)))
        failure = Failed(ReplaceProblem::Changed);
    else if (!(bOk = ::renameat(dirFd, strTemp.c_str(), dirFd, target.strName.c_str()) == 0))
        failure = SystemFailure(errno);
    if (!bOk)
        ::unlinkat(dirFd, strTemp.c_str(), 0);
    // The data reached the disk with fsync; closing now only drops the lock.
    ::close(fd);
    if (bOk) {
        // The new name must survive a crash too; a directory that cannot be
        // synced (some network file systems) still holds the complete file.
        ::fsync(dirFd);
        failure = {};
        if (pWritten) {
            *pWritten = FileIdentity();
            pWritten->strPath = pszPathName;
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
