#include "platform/storage/BlockDevices.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <linux/btrfs.h>
#include <linux/magic.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

// The stat file's sectors are always of this size (Documentation/block/stat.rst).
constexpr uint64_t STAT_SECTOR_BYTES = 512;
constexpr int SHARE_MAX = 999;

BlockDeviceList NotMeasured(std::string strReason)
{
    BlockDeviceList list;
    list.strReason = std::move(strReason);
    return list;
}

std::string Errno(const char* pszCall)
{
    return std::string(pszCall) + ": " + std::strerror(errno);
}

// Whether a name under /sys/class/block has a stat file: partitions have
// their own, and a name that is not a block device has none.
bool HasStat(const std::string& strSysClassBlock, const std::string& name)
{
    return access((strSysClassBlock + "/" + name + "/stat").c_str(), R_OK) == 0;
}

// The fsid as sysfs names the file system's directory ("%pU": lower-case,
// hyphenated).
std::string FormatFsid(const unsigned char* pFsid)
{
    std::string str;
    char sz[3];
    for (int i = 0; i < BTRFS_FSID_SIZE; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            str += '-';
        std::snprintf(sz, sizeof(sz), "%02x", pFsid[i]);
        str += sz;
    }
    return str;
}

BlockDeviceList BtrfsDevicesOf(const char* pszPath)
{
    // btrfs gives every file system (and subvolume) an anonymous st_dev, so
    // the members come from the file system itself. The ioctl needs no
    // privilege, and its fsid names the sysfs directory even when the
    // metadata uuid differs.
    const int fd = open(pszPath, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return NotMeasured("btrfs: " + Errno("open"));
    btrfs_ioctl_fs_info_args args = {};
    const int nResult = ioctl(fd, BTRFS_IOC_FS_INFO, &args);
    const int nError = errno;
    close(fd);
    if (nResult != 0) {
        errno = nError;
        return NotMeasured("btrfs: " + Errno("BTRFS_IOC_FS_INFO"));
    }
    return BtrfsMemberDevices("/sys/fs/btrfs/" + FormatFsid(args.fsid) + "/devices");
}

// Skips blanks, then reads one decimal number. False at anything else or on
// overflow.
bool NextNumber(const char*& p, uint64_t& n)
{
    while (*p == ' ' || *p == '\t')
        ++p;
    if (*p < '0' || *p > '9')
        return false;
    n = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        const uint64_t nDigit = static_cast<uint64_t>(*p - '0');
        if (n > (UINT64_MAX - nDigit) / 10)
            return false;
        n = n * 10 + nDigit;
    }
    return true;
}

// One device's /sys/class/block/NAME/stat. False when the name is not one
// path component or the file cannot be read or parsed.
bool ReadDeviceStat(const std::string& name, DeviceStat& stat)
{
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos)
        return false;
    char szPath[256];
    const int nPath = std::snprintf(szPath, sizeof(szPath), "/sys/class/block/%s/stat", name.c_str());
    if (nPath < 0 || static_cast<size_t>(nPath) >= sizeof(szPath))
        return false;
    const int fd = open(szPath, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // Seventeen counters of at most twenty digits and their padding fit.
    char szLine[512];
    size_t nHave = 0;
    for (;;) {
        const ssize_t n = read(fd, szLine + nHave, sizeof(szLine) - 1 - nHave);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        nHave += static_cast<size_t>(n);
        if (nHave == sizeof(szLine) - 1)
            break;
    }
    close(fd);
    szLine[nHave] = '\0';
    return ParseDeviceStatLine(szLine, stat);
}

}

BlockDeviceList BtrfsMemberDevices(const std::string& strDevicesDir, const std::string& strSysClassBlock)
{
    DIR* pDir = opendir(strDevicesDir.c_str());
    if (!pDir)
        return NotMeasured(strDevicesDir + ": " + Errno("opendir"));
    BlockDeviceList list;
    while (dirent* pEntry = readdir(pDir)) {
        const std::string name = pEntry->d_name;
        if (name == "." || name == "..")
            continue;
        if (HasStat(strSysClassBlock, name))
            list.names.push_back(name);
    }
    closedir(pDir);
    std::sort(list.names.begin(), list.names.end());
    if (list.names.empty())
        list.strReason = strDevicesDir + " lists no block device";
    return list;
}

BlockDeviceList BlockDevicesBelow(const char* pszPath)
{
    if (!pszPath || !*pszPath)
        return NotMeasured("no path");
    struct statfs sfs = {};
    if (statfs(pszPath, &sfs) != 0)
        return NotMeasured(Errno("statfs"));
    if (sfs.f_type == BTRFS_SUPER_MAGIC)
        return BtrfsDevicesOf(pszPath);
    // An overlay reports the st_dev of a lower or upper file system for some
    // files and its own for others; none of them alone carries its traffic.
    if (sfs.f_type == OVERLAYFS_SUPER_MAGIC)
        return NotMeasured("overlay file system");

    struct stat st = {};
    if (stat(pszPath, &st) != 0)
        return NotMeasured(Errno("stat"));
    const std::string devLink =
        "/sys/dev/block/" + std::to_string(major(st.st_dev)) + ":" + std::to_string(minor(st.st_dev));
    char szTarget[PATH_MAX];
    const ssize_t nLength = readlink(devLink.c_str(), szTarget, sizeof(szTarget) - 1);
    if (nLength <= 0)
        return NotMeasured("no block device behind " + std::to_string(major(st.st_dev)) + ":" +
                           std::to_string(minor(st.st_dev)));
    szTarget[nLength] = '\0';
    const char* pszName = std::strrchr(szTarget, '/');
    const std::string name = pszName ? pszName + 1 : szTarget;
    if (name.empty() || !HasStat("/sys/class/block", name))
        return NotMeasured("no statistics for block device " + name);
    BlockDeviceList list;
    list.names.push_back(name);
    return list;
}

bool ParseDeviceStatLine(const char* pszLine, DeviceStat& stat)
{
    if (!pszLine)
        return false;
    const char* p = pszLine;
    uint64_t aField[11] = {};
    int nFields = 0;
    for (uint64_t& n : aField) {
        if (!NextNumber(p, n))
            break;
        ++nFields;
    }
    if (nFields < 7)
        return false;
    stat.nReadsCompleted = aField[0];
    stat.nSectorsRead = aField[2];
    stat.nWritesCompleted = aField[4];
    stat.nSectorsWritten = aField[6];
    stat.bQueueMs = nFields == 11;
    stat.nQueueMs = stat.bQueueMs ? aField[10] : 0;
    return true;
}

bool ParseDeviceStat(const char* pszLine, uint64_t& nSectorsRead, uint64_t& nSectorsWritten)
{
    DeviceStat stat;
    if (!ParseDeviceStatLine(pszLine, stat))
        return false;
    nSectorsRead = stat.nSectorsRead;
    nSectorsWritten = stat.nSectorsWritten;
    return true;
}

bool ReadDeviceSectors(const std::vector<std::string>& devices, DeviceCounters& out)
{
    DeviceCounters sum;
    sum.bQueueMs = true;
    for (const std::string& name : devices) {
        DeviceStat stat;
        if (!ReadDeviceStat(name, stat))
            return false;
        sum.nBytesRead += stat.nSectorsRead * STAT_SECTOR_BYTES;
        sum.nBytesWritten += stat.nSectorsWritten * STAT_SECTOR_BYTES;
        sum.nReadsCompleted += stat.nReadsCompleted;
        sum.nWritesCompleted += stat.nWritesCompleted;
        sum.nQueueMs += stat.nQueueMs;
        sum.bQueueMs = sum.bQueueMs && stat.bQueueMs;
    }
    // No device, no time in queue to speak of.
    sum.bQueueMs = sum.bQueueMs && !devices.empty();
    if (!sum.bQueueMs)
        sum.nQueueMs = 0;
    out = sum;
    return true;
}

DeviceLoad LoadBetween(const DeviceCounters& before, const DeviceCounters& after, bool bRead, uint64_t nPhaseMs)
{
    const auto Grown = [](uint64_t nBefore, uint64_t nAfter) { return nAfter > nBefore ? nAfter - nBefore : 0; };
    DeviceLoad load;
    const uint64_t nRequests = bRead ? Grown(before.nReadsCompleted, after.nReadsCompleted)
                                     : Grown(before.nWritesCompleted, after.nWritesCompleted);
    const uint64_t nBytes =
        bRead ? Grown(before.nBytesRead, after.nBytesRead) : Grown(before.nBytesWritten, after.nBytesWritten);
    load.nRequestBytes = nRequests > 0 ? nBytes / nRequests : 0;
    if (before.bQueueMs && after.bQueueMs && nPhaseMs > 0) {
        const uint64_t nHundredths = Grown(before.nQueueMs, after.nQueueMs) * 100 / nPhaseMs;
        load.nInFlightHundredths = nHundredths > INT32_MAX ? INT32_MAX : static_cast<int32_t>(nHundredths);
    }
    return load;
}

int ShareOfRequested(uint64_t nDeviceBytes, uint64_t nRequestedBytes)
{
    if (nRequestedBytes == 0)
        return -1;
    // Exact for any pair: the product of two 64-bit numbers fits in 128 bits.
    __extension__ typedef unsigned __int128 Wide;
    const Wide nPercent = static_cast<Wide>(nDeviceBytes) * 100 / nRequestedBytes;
    return nPercent >= SHARE_MAX ? SHARE_MAX : static_cast<int>(nPercent);
}
