/*
 * Finds the temp1_input files of the hwmon sensors of the drives under some named block devices,
 * then reads the hottest of them. DriveTemperatureFiles sends each name through AddDevice, which
 * follows the slaves of stacked devices down to the drives and hands each drive's device directory
 * to AddSensorsOf. That collects canonical paths, each at most once, up to MAX_SENSORS.
 * ReadHottestTemperature reads every file through ReadMilliC and keeps the highest value, skipping
 * files that fail or hold an implausible number.
 */
#include "platform/storage/DriveTemperature.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Deeper stacks than this are no real system's.
constexpr int MAX_DEPTH = 8;
// Caps the list DriveTemperatureFiles returns; sensors found beyond it are dropped without notice.
constexpr size_t MAX_SENSORS = 32;

bool IsOneComponent(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

// The sensor files in a drive's device directory: hwmonN/ (NVMe) or
// hwmon/hwmonN/ (drivetemp).
void AddSensorsOf(const fs::path& device, std::vector<std::string>& files)
{
    std::error_code ec;
    for (const fs::path& dir : {device, device / "hwmon"}) {
        for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
            const std::string name = it->path().filename().string();
            // The plain "hwmon" entry is the drivetemp folder, searched as the second directory,
            // not a sensor itself.
            if (name.rfind("hwmon", 0) != 0 || name == "hwmon")
                continue;
            // One drive may be reached by several names (a disk and its partition).
            const fs::path input = fs::canonical(it->path() / "temp1_input", ec);
            // Canonical paths let a disk and its partition, which reach the same sensor, add it
            // only once.
            if (!ec && std::find(files.begin(), files.end(), input.string()) == files.end() &&
                files.size() < MAX_SENSORS)
                files.push_back(input.string());
            ec.clear();
        }
        ec.clear();
    }
}

void AddDevice(const std::string& strSys, const std::string& name, int nDepth, std::vector<std::string>& files)
{
    // nDepth counts hops through slaves from a named device, so a cycle or very deep stack ends
    // after MAX_DEPTH levels.
    if (nDepth > MAX_DEPTH || !IsOneComponent(name))
        return;
    std::error_code ec;
    const fs::path block = fs::path(strSys) / "class" / "block" / name;
    if (!fs::exists(block, ec))
        return;
    // The devices a dm, md or loop device stands on.
    bool bSlaves = false;
    for (fs::directory_iterator it(block / "slaves", ec), end; !ec && it != end; it.increment(ec)) {
        bSlaves = true;
        AddDevice(strSys, it->path().filename().string(), nDepth + 1, files);
    }
    // A stacked device has no sensors: only the drives it stands on are searched.
    if (bSlaves)
        return;
    // A partition's directory is inside its disk's.
    const fs::path disk = fs::exists(block / "partition", ec) ? fs::canonical(block, ec).parent_path() : block;
    if (!ec)
        AddSensorsOf(disk / "device", files);
}

bool ReadMilliC(const std::string& file, int32_t& nMilliC)
{
    const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    char sz[32] = {};
    // One byte is kept free so the zero-filled buffer stays terminated for strtol.
    const ssize_t n = read(fd, sz, sizeof sz - 1);
    close(fd);
    if (n <= 0)
        return false;
    char* pEnd = nullptr;
    errno = 0;
    const long nValue = std::strtol(sz, &pEnd, 10);
    // A drive between -60 and 200 degrees; anything else is no reading.
    if (errno != 0 || pEnd == sz || nValue < -60'000 || nValue > 200'000)
        return false;
    nMilliC = static_cast<int32_t>(nValue);
    return true;
}

} // namespace

std::vector<std::string> DriveTemperatureFiles(const std::vector<std::string>& names, const std::string& strSys)
{
    std::vector<std::string> files;
    for (const std::string& name : names)
        AddDevice(strSys, name, 0, files);
    return files;
}

bool ReadHottestTemperature(const std::vector<std::string>& files, int32_t& nMilliC)
{
    bool bAny = false;
    int32_t nHottest = INT32_MIN;
    for (const std::string& file : files) {
        int32_t n = 0;
        if (ReadMilliC(file, n)) {
            nHottest = std::max(nHottest, n);
            bAny = true;
        }
    }
    // When no file gives a reading, nMilliC keeps the value it had.
    if (bAny)
        nMilliC = nHottest;
    return bAny;
}
