/*
 * Calls pfnWrite repeatedly, moving the pointer past each partial count. EINTR retries, a negative
 * result fails with that call's errno, and a zero result fails with EIO.
 */
#include "platform/files/WriteAll.h"

#include <cerrno>
#include <unistd.h>

bool WriteAll(int fd, const void* pData, size_t nBytes, WriteCall pfnWrite)
{
    if (!pfnWrite)
        pfnWrite = ::write;
    const char* p = static_cast<const char*>(pData);
    while (nBytes > 0) {
        const ssize_t nWritten = pfnWrite(fd, p, nBytes);
        if (nWritten < 0 && errno == EINTR)
            continue;
        if (nWritten < 0)
            return false;
        if (nWritten == 0) {
            errno = EIO;   // no progress and no reason: do not spin
            return false;
        }
        p += nWritten;
        nBytes -= static_cast<size_t>(nWritten);
    }
    return true;
}
