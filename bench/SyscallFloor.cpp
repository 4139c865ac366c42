// tarnwick-syscall-floor: the least a request can cost on this machine. A
// bare loop of pwrite and then pread calls of one size over a small buffered
// file, in passes from offset 0 like the engine's phases, so the engine's
// rate at that size can be put beside the rate of the system calls alone.
//   tarnwick-syscall-floor DIR [FILE_BYTES [REQUEST_BYTES [SECONDS]]]
// Prints "floor write IOPS CPU_US REQUESTS" and "floor read ...".
// Plain POSIX on purpose: nothing of the engine may stand in the way.

#include <cerrno>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr uint32_t CLOCK_CHECKPOINT = 1000;   // requests between clock readings

double Seconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

int64_t CpuMicroseconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return (static_cast<int64_t>(usage.ru_utime.tv_sec) + usage.ru_stime.tv_sec) * 1000000 + usage.ru_utime.tv_usec +
           usage.ru_stime.tv_usec;
}

bool ParseCount(const char* pszText, uint64_t& nValue)
{
    char* pEnd = nullptr;
    errno = 0;
    const unsigned long long n = std::strtoull(pszText, &pEnd, 10);
    if (errno != 0 || pEnd == pszText || *pEnd != '\0' || n == 0)
        return false;
    nValue = n;
    return true;
}

// One direction: passes over the file until the time is up. False on an
// I/O error.
bool Phase(int fd, bool bRead, std::vector<char>& buffer, uint64_t nFileBytes, uint32_t nRequestBytes, double dSeconds)
{
    const int64_t nCpuStart = CpuMicroseconds();
    const double dStart = Seconds();
    double dNow = dStart;
    uint64_t nCount = 0;
    uint32_t nCheckpoint = CLOCK_CHECKPOINT;
    while (dNow - dStart < dSeconds) {
        for (uint64_t nOffset = 0; nOffset + nRequestBytes <= nFileBytes; nOffset += nRequestBytes) {
            const ssize_t nDone = bRead ? pread(fd, buffer.data(), nRequestBytes, static_cast<off_t>(nOffset))
                                        : pwrite(fd, buffer.data(), nRequestBytes, static_cast<off_t>(nOffset));
            if (nDone != static_cast<ssize_t>(nRequestBytes)) {
                std::fprintf(stderr, "tarnwick-syscall-floor: %s failed: %s\n", bRead ? "pread" : "pwrite",
                             nDone < 0 ? std::strerror(errno) : "short transfer");
                return false;
            }
            ++nCount;
            if (--nCheckpoint == 0) {
                nCheckpoint = CLOCK_CHECKPOINT;
                dNow = Seconds();
                if (dNow - dStart >= dSeconds)
                    break;
            }
        }
        dNow = Seconds();
    }
    const double dElapsed = dNow - dStart;
    std::printf("floor %s %.0f %" PRId64 " %" PRIu64 "\n", bRead ? "read" : "write",
                static_cast<double>(nCount) / dElapsed, CpuMicroseconds() - nCpuStart, nCount);
    std::fflush(stdout);
    return true;
}

}

int main(int argc, char** argv)
{
    uint64_t nFileBytes = 64 * 1024;
    uint64_t nRequestBytes = 512;
    uint64_t nSeconds = 4;
    if (argc < 2 || argc > 5 || (argc > 2 && !ParseCount(argv[2], nFileBytes)) ||
        (argc > 3 && !ParseCount(argv[3], nRequestBytes)) || (argc > 4 && !ParseCount(argv[4], nSeconds)) ||
        nRequestBytes > nFileBytes || nRequestBytes > (1u << 30)) {
        std::fprintf(stderr, "usage: tarnwick-syscall-floor DIR [FILE_BYTES [REQUEST_BYTES [SECONDS]]]\n");
        return 2;
    }
    const std::string strPath = std::string(argv[1]) + "/floor.tst";
    const int fd = open(strPath.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) {
        std::fprintf(stderr, "tarnwick-syscall-floor: cannot create %s: %s\n", strPath.c_str(), std::strerror(errno));
        return 1;
    }
    unlink(strPath.c_str());

    // Filled once with a single write, as the engine fills a file this small.
    std::vector<char> fill(nFileBytes, '\x5a');
    if (pwrite(fd, fill.data(), fill.size(), 0) != static_cast<ssize_t>(fill.size())) {
        std::fprintf(stderr, "tarnwick-syscall-floor: cannot fill the file\n");
        close(fd);
        return 1;
    }
    std::vector<char> buffer(nRequestBytes, '\x5a');
    const bool bOk =
        Phase(fd, false, buffer, nFileBytes, static_cast<uint32_t>(nRequestBytes), static_cast<double>(nSeconds)) &&
        Phase(fd, true, buffer, nFileBytes, static_cast<uint32_t>(nRequestBytes), static_cast<double>(nSeconds));
    close(fd);
    return bOk ? 0 : 1;
}
