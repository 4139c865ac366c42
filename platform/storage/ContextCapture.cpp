#include "platform/storage/ContextCapture.h"

#include "platform/storage/BlockDevices.h"
#include "platform/storage/Compression.h"
#include "platform/storage/MountList.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/statvfs.h>
#include <sys/utsname.h>
#include <unistd.h>

namespace {

// Sysfs attributes are a page at most; mountinfo and cpuinfo can be larger.
constexpr size_t SMALL_FILE_BYTES = 4096;
constexpr size_t TABLE_FILE_BYTES = 4 * 1024 * 1024;
constexpr uint64_t SIZE_SECTOR_BYTES = 512;   // the unit of a block device's "size"

// Up to nLimit bytes of a file; false when it cannot be opened or read.
bool ReadWholeFile(const std::string& strPath, size_t nLimit, std::string& text)
{
    const int fd = open(strPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return false;
    text.clear();
    char buf[4096];
    bool bOk = true;
    while (text.size() < nLimit) {
        const ssize_t n = read(fd, buf, std::min(sizeof(buf), nLimit - text.size()));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            bOk = false;
        if (n <= 0)
            break;
        text.append(buf, static_cast<size_t>(n));
    }
    close(fd);
    return bOk;
}

// A one-line attribute made fit to keep; empty when it cannot be read.
std::string ReadAttribute(const std::string& strPath)
{
    std::string text;
    return ReadWholeFile(strPath, SMALL_FILE_BYTES, text) ? ContextText(text) : std::string();
}

// A decimal attribute; 0 when it cannot be read or is no number.
uint64_t ReadNumber(const std::string& strPath)
{
    const std::string text = ReadAttribute(strPath);
    if (text.empty() || text[0] < '0' || text[0] > '9')
        return 0;
    errno = 0;
    char* pEnd = nullptr;
    const unsigned long long n = std::strtoull(text.c_str(), &pEnd, 10);
    if (errno != 0 || (pEnd && *pEnd != '\0'))
        return 0;
    return n;
}

bool IsOneComponent(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

bool Exists(const std::string& strPath)
{
    return access(strPath.c_str(), F_OK) == 0;
}

// The scheduler in use: the one a queue's "scheduler" file shows in brackets
// ("mq-deadline kyber [bfq] none"), or its only word.
std::string ActiveScheduler(const std::string& text)
{
    const size_t nOpen = text.find('[');
    const size_t nClose = nOpen == std::string::npos ? std::string::npos : text.find(']', nOpen);
    if (nClose != std::string::npos)
        return text.substr(nOpen + 1, nClose - nOpen - 1);
    return text.find(' ') == std::string::npos ? text : std::string();
}

// The entries of a directory, sorted; none when it cannot be read.
std::vector<std::string> DirectoryNames(const std::string& strDir)
{
    std::vector<std::string> names;
    DIR* pDir = opendir(strDir.c_str());
    if (!pDir)
        return names;
    while (const dirent* pEntry = readdir(pDir)) {
        const std::string name = pEntry->d_name;
        if (IsOneComponent(name))
            names.push_back(name);
    }
    closedir(pDir);
    std::sort(names.begin(), names.end());
    return names;
}

// The last component of the directory that holds a partition's entry: its
// disk, as sysfs links /class/block/PART to .../DISK/PART.
std::string DiskOfPartition(const std::string& strEntry)
{
    char szResolved[PATH_MAX];
    if (!realpath((strEntry + "/..").c_str(), szResolved))
        return {};
    const char* pszName = std::strrchr(szResolved, '/');
    return pszName ? pszName + 1 : std::string();
}

// The serial number where any user may read it: NVMe and MMC show it in
// the device's folder, virtio on the disk itself, SCSI and SATA disks in
// the unit serial number page (bytes 4 on). Without it a drive is known by
// its model alone.
std::string ReadSerial(const std::string& strDescribed)
{
    for (const char* pszFile : {"/device/serial", "/serial"})
        if (std::string serial = ReadAttribute(strDescribed + pszFile); !serial.empty())
            return serial;
    std::string page;   // binary: its header holds zeros
    if (!ReadWholeFile(strDescribed + "/device/vpd_pg80", SMALL_FILE_BYTES, page) || page.size() <= 4)
        return {};
    std::string serial;
    for (const char c : page.substr(4))
        if (c > ' ' && c < 127 && serial.size() < MAX_CONTEXT_TEXT)
            serial += c;
    return serial;
}

ContextDevice ReadDevice(const std::string& strEntry, const std::string& name)
{
    ContextDevice device;
    device.name = name;
    // A partition has no device or queue files of its own: its disk's describe it.
    std::string strDescribed = strEntry;
    if (Exists(strEntry + "/partition")) {
        const std::string disk = DiskOfPartition(strEntry);
        if (IsOneComponent(disk)) {
            strDescribed = strEntry + "/..";
            device.below.push_back(disk);
        }
    }
    device.model = ReadAttribute(strDescribed + "/device/model");
    device.firmware = ReadAttribute(strDescribed + "/device/rev");
    if (device.firmware.empty())
        device.firmware = ReadAttribute(strDescribed + "/device/firmware_rev");
    device.vendor = ReadAttribute(strDescribed + "/device/vendor");
    device.serial = ReadSerial(strDescribed);
    const uint64_t nLogical = ReadNumber(strDescribed + "/queue/logical_block_size");
    const uint64_t nPhysical = ReadNumber(strDescribed + "/queue/physical_block_size");
    device.nLogicalSectorBytes = nLogical <= UINT32_MAX ? static_cast<uint32_t>(nLogical) : 0;
    device.nPhysicalSectorBytes = nPhysical <= UINT32_MAX ? static_cast<uint32_t>(nPhysical) : 0;
    const std::string rotational = ReadAttribute(strDescribed + "/queue/rotational");
    if (rotational == "0" || rotational == "1")
        device.nRotational = rotational == "1" ? 1 : 0;
    device.scheduler = ActiveScheduler(ReadAttribute(strDescribed + "/queue/scheduler"));
    const uint64_t nSectors = ReadNumber(strEntry + "/size");
    if (nSectors <= UINT64_MAX / SIZE_SECTOR_BYTES)
        device.nSizeBytes = nSectors * SIZE_SECTOR_BYTES;
    // dm, md and loop devices list what they stand on here.
    for (std::string& slave : DirectoryNames(strEntry + "/slaves"))
        device.below.push_back(std::move(slave));
    return device;
}

// Walks a cpuinfo text: the first "model name" (or what other
// architectures call it) and the number of "processor" entries.
void ParseCpuInfo(const std::string& text, std::string& strModel, uint32_t& nCount)
{
    std::string strOther;
    size_t nPos = 0;
    while (nPos < text.size()) {
        size_t nEnd = text.find('\n', nPos);
        if (nEnd == std::string::npos)
            nEnd = text.size();
        const std::string_view line(text.data() + nPos, nEnd - nPos);
        nPos = nEnd + 1;
        const size_t nColon = line.find(':');
        if (nColon == std::string_view::npos)
            continue;
        std::string_view key = line.substr(0, nColon);
        while (!key.empty() && (key.back() == ' ' || key.back() == '\t'))
            key.remove_suffix(1);
        std::string_view value = line.substr(nColon + 1);
        while (!value.empty() && (value.front() == ' ' || value.front() == '\t'))
            value.remove_prefix(1);
        if (key == "processor")
            ++nCount;
        else if (key == "model name" && strModel.empty())
            strModel = ContextText(value);
        else if ((key == "Hardware" || key == "cpu model" || key == "cpu") && strOther.empty())
            strOther = ContextText(value);
    }
    if (strModel.empty())
        strModel = strOther;
}

// MemTotal of a meminfo text, in bytes; 0 when absent.
uint64_t ParseMemTotal(const std::string& text)
{
    const size_t nKey = text.find("MemTotal:");
    if (nKey == std::string::npos || (nKey > 0 && text[nKey - 1] != '\n'))
        return 0;
    const char* p = text.c_str() + nKey + std::strlen("MemTotal:");
    while (*p == ' ' || *p == '\t')
        ++p;
    if (*p < '0' || *p > '9')
        return 0;
    errno = 0;
    char* pEnd = nullptr;
    const unsigned long long nKiB = std::strtoull(p, &pEnd, 10);
    if (errno != 0 || nKiB > UINT64_MAX / 1024)
        return 0;
    return nKiB * 1024;
}

}

std::string ContextText(std::string_view text)
{
    std::string out(text.substr(0, std::min(text.size(), MAX_CONTEXT_TEXT + 4)));
    for (char& c : out) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x20 || b == 0x7f)
            c = ' ';
    }
    if (out.size() > MAX_CONTEXT_TEXT) {
        size_t nCut = MAX_CONTEXT_TEXT;
        // Back to the first byte of a sequence, which is then cut off whole.
        while (nCut > 0 && (static_cast<unsigned char>(out[nCut]) & 0xC0) == 0x80)
            --nCut;
        out.resize(nCut);
    }
    out.erase(out.find_last_not_of(' ') + 1);
    return out;
}

std::string FormatIsoTime(std::time_t t)
{
    std::tm local = {};
    if (!localtime_r(&t, &local))
        return {};
    char sz[40];
    if (std::strftime(sz, sizeof(sz), "%Y-%m-%dT%H:%M:%S%z", &local) == 0)
        return {};
    // strftime gives "+0100"; ISO 8601's extended form wants "+01:00".
    const size_t nLength = std::strlen(sz);
    if (nLength < 5 || (sz[nLength - 5] != '+' && sz[nLength - 5] != '-'))
        return sz;
    return std::string(sz, nLength - 2) + ":" + std::string(sz + nLength - 2);
}

std::string IsoTimeNow()
{
    return FormatIsoTime(std::time(nullptr));
}

bool ReadTargetMount(std::string_view mountInfo, const std::string& strPath, SystemContext& ctx)
{
    MountInfoLine mount;
    if (!FindMountOf(mountInfo, 0, strPath, mount))
        return false;
    ctx.mountPoint = ContextText(mount.strMountPoint);
    ctx.fsType = ContextText(mount.strType);
    ctx.mountSource = ContextText(mount.strSource);
    // The file system's options (where btrfs shows its compression), after
    // the mount's own: both say how the target behaves. One said by both
    // ("rw") is said once.
    std::string options = mount.strMountOptions;
    const std::string mine = "," + mount.strMountOptions + ",";
    size_t nPos = 0;
    while (nPos <= mount.strSuperOptions.size()) {
        size_t nEnd = mount.strSuperOptions.find(',', nPos);
        if (nEnd == std::string::npos)
            nEnd = mount.strSuperOptions.size();
        const std::string option = mount.strSuperOptions.substr(nPos, nEnd - nPos);
        nPos = nEnd + 1;
        if (!option.empty() && mine.find("," + option + ",") == std::string::npos)
            options += (options.empty() ? "" : ",") + option;
    }
    ctx.mountOptions = ContextText(options);
    return true;
}

std::vector<ContextDevice> ReadContextDevices(const std::vector<std::string>& names, const std::string& strSys)
{
    std::vector<ContextDevice> devices;
    std::vector<std::string> pending(names.rbegin(), names.rend());
    std::vector<std::string> seen;
    while (!pending.empty() && devices.size() < MAX_CONTEXT_DEVICES) {
        const std::string name = pending.back();
        pending.pop_back();
        if (!IsOneComponent(name) || std::find(seen.begin(), seen.end(), name) != seen.end())
            continue;
        seen.push_back(name);
        const std::string strEntry = strSys + "/class/block/" + name;
        if (!Exists(strEntry))
            continue;
        ContextDevice device = ReadDevice(strEntry, name);
        // A partition's disk is described in the partition; the slaves of
        // dm, md and loop devices get entries of their own, in order.
        const bool bPartition = Exists(strEntry + "/partition");
        for (auto it = device.below.rbegin(); it != device.below.rend(); ++it)
            if (!bPartition || *it != device.below.front())
                pending.push_back(*it);
        devices.push_back(std::move(device));
    }
    return devices;
}

void ReadHostContext(const ContextRoots& roots, SystemContext& ctx)
{
    const bool bRealProc = roots.proc == "/proc";
    ctx.kernel = ReadAttribute(roots.proc + "/sys/kernel/osrelease");
    if (ctx.kernel.empty() && bRealProc) {
        utsname names = {};
        if (uname(&names) == 0)
            ctx.kernel = ContextText(names.release);
    }
    std::string text;
    if (ReadWholeFile(roots.proc + "/cpuinfo", TABLE_FILE_BYTES, text))
        ParseCpuInfo(text, ctx.cpuModel, ctx.nCpuCount);
    if (ctx.nCpuCount == 0 && bRealProc) {
        const long nOnline = sysconf(_SC_NPROCESSORS_ONLN);
        if (nOnline > 0 && nOnline <= UINT32_MAX)
            ctx.nCpuCount = static_cast<uint32_t>(nOnline);
    }
    if (ReadWholeFile(roots.proc + "/meminfo", SMALL_FILE_BYTES, text))
        ctx.nMemoryBytes = ParseMemTotal(text);
}

SystemContext CaptureSystemContext(const char* pszFolder, const std::string& strProgramVersion,
                                   const std::string& strIoBackend, const ContextRoots& roots)
{
    SystemContext ctx;
    ctx.startTime = IsoTimeNow();
    ctx.programVersion = ContextText(strProgramVersion);
    ctx.ioBackend = ContextText(strIoBackend);
    ReadHostContext(roots, ctx);
    if (!pszFolder || !*pszFolder)
        return ctx;

    char szResolved[PATH_MAX];
    std::string mountInfo;
    if (realpath(pszFolder, szResolved) && ReadWholeFile(roots.proc + "/self/mountinfo", TABLE_FILE_BYTES, mountInfo))
        ReadTargetMount(mountInfo, szResolved, ctx);

    struct statvfs fs = {};
    if (statvfs(pszFolder, &fs) == 0) {
        const uint64_t nUnit = fs.f_frsize ? fs.f_frsize : fs.f_bsize;
        if (nUnit != 0 && fs.f_blocks <= UINT64_MAX / nUnit) {
            ctx.nTotalBytes = static_cast<uint64_t>(fs.f_blocks) * nUnit;
            // What a user can still write, as df shows it.
            ctx.nFreeBytes = static_cast<uint64_t>(fs.f_bavail) * nUnit;
        }
    }

    ctx.devices = ReadContextDevices(BlockDevicesBelow(pszFolder).names, roots.sys);
    return ctx;
}
