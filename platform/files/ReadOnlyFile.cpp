/*
 * Opens without waiting on a FIFO or taking a terminal, then checks the opened descriptor with
 * fstat, so the type checked is the file actually open, not whatever the path names later.
 */
#include "platform/files/ReadOnlyFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

int OpenRegularFileForReading(const char* pszPath, uint64_t& nSize)
{
    int fd;
    do
        fd = ::open(pszPath ? pszPath : "", O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return -1;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    nSize = static_cast<uint64_t>(st.st_size);
    return fd;
}

std::string ReasonFileCannotBeRead(const char* pszPath)
{
    int fd;
    do
        fd = ::open(pszPath ? pszPath : "", O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return std::strerror(errno);
    struct stat st;
    const bool bStat = ::fstat(fd, &st) == 0;
    // errno is kept before close can overwrite it.
    const int nError = errno;
    ::close(fd);
    if (!bStat)
        return std::strerror(nError);
    if (S_ISDIR(st.st_mode))
        return std::strerror(EISDIR);
    if (!S_ISREG(st.st_mode))
        return "not a regular file";
    return {};
}
