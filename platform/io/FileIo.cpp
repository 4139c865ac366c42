#include "platform/io/FileIo.h"

#include "platform/files/WriteAll.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

int CreateTestFile(const char* pszPath, bool bDirect, bool bSync)
{
    if (!pszPath || !*pszPath)
        return -ENOENT;
    // No O_TRUNC: the file is emptied only once it is held, so a file another
    // run is using is left as it is.
    int flags = O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC;
    if (bDirect)
        flags |= O_DIRECT;
    if (bSync)
        flags |= O_DSYNC;
    int fd = open(pszPath, flags, 0600);
    if (fd < 0)
        return -errno;
    // A device node or a FIFO planted at the name is not a test file.
    struct stat st = {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return -EINVAL;
    }
    // Two runs on one kept file would each read the other's pattern as data
    // errors. Only a lock held elsewhere refuses the file: a file system
    // that cannot lock at all still gets its run.
    int nLock;
    do
        nLock = flock(fd, LOCK_EX | LOCK_NB);
    while (nLock != 0 && errno == EINTR);
    if (nLock != 0 && errno == EWOULDBLOCK) {
        close(fd);
        return -EWOULDBLOCK;
    }
    if (ftruncate(fd, 0) != 0) {
        const int error = errno;
        close(fd);
        return -error;
    }
    return fd;
}

int LockFolder(const char* pszFolder)
{
    const int fd = open(pszFolder && *pszFolder ? pszFolder : ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return -errno;
    int nLock;
    do
        nLock = flock(fd, LOCK_EX | LOCK_NB);
    while (nLock != 0 && errno == EINTR);
    if (nLock != 0) {
        const int error = errno;
        close(fd);
        return -error;
    }
    return fd;
}

int RemoveFile(const char* pszPath)
{
    return unlink(pszPath) == 0 ? 0 : -errno;
}

int SetFileSize(int fd, uint64_t nBytes)
{
    return ftruncate(fd, static_cast<off_t>(nBytes)) == 0 ? 0 : -errno;
}

int SeekFile(int fd, uint64_t nOffset)
{
    return lseek(fd, static_cast<off_t>(nOffset), SEEK_SET) < 0 ? -errno : 0;
}

int64_t FileWrite(int fd, const void* pBuffer, uint32_t nBytes)
{
    if (!WriteAll(fd, pBuffer, nBytes))
        return -errno;
    return nBytes;
}

int64_t FileRead(int fd, void* pBuffer, uint32_t nBytes)
{
    // A file system may serve part of a read anywhere in the file; only one
    // that serves nothing has reached the end.
    auto* p = static_cast<uint8_t*>(pBuffer);
    uint32_t nDone = 0;
    while (nDone < nBytes) {
        const ssize_t n = read(fd, p + nDone, nBytes - nDone);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return -errno;
        }
        if (n == 0)
            break;
        nDone += static_cast<uint32_t>(n);
    }
    return nDone;
}

void CloseFile(int fd)
{
    if (fd >= 0)
        close(fd);
}
