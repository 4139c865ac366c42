/*
 * Builds a mountable block device for a test in stages and tears it down in reverse. Make sizes an
 * image file, can write a partition table into it, attaches it with losetup, can add a partition
 * or device-mapper layer, then formats the top node and mounts it through Mount. Each stage stores
 * what it created in a member before a later stage can fail, so the destructor undoes exactly what
 * exists.
 */
#include "tests/support/LoopMount.h"

#include "tests/support/FileDescriptor.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <system_error>
#include <unistd.h>

namespace {

// A DOS partition table with one partition from 1 MiB to the end, so the
// test needs no partitioning tool.
bool WritePartitionTable(const std::string& image, uint64_t nImageBytes)
{
    // The 16-byte entry goes at offset 446 of the first sector, where the table starts; byte 4
    // holds the partition type.
    unsigned char entry[16] = {};
    entry[4] = 0x83;
    // Start and length count 512-byte sectors: 2048 sectors is 1 MiB, and a 64 MiB image gives
    // 131072 - 2048 = 129024 sectors. Each is written little-endian, one byte per shift.
    const uint32_t nFirst = 2048;
    const uint32_t nCount = static_cast<uint32_t>(nImageBytes / 512) - nFirst;
    for (int i = 0; i < 4; ++i) {
        entry[8 + i] = static_cast<unsigned char>(nFirst >> (8 * i));
        entry[12 + i] = static_cast<unsigned char>(nCount >> (8 * i));
    }
    // These two bytes at offset 510 end the sector and mark it as holding a partition table.
    const unsigned char signature[2] = {0x55, 0xaa};
    CFileDescriptor file(open(image.c_str(), O_WRONLY | O_CLOEXEC));
    return file.Get() >= 0 && pwrite(file.Get(), entry, sizeof(entry), 446) == sizeof(entry) &&
           pwrite(file.Get(), signature, sizeof(signature), 510) == sizeof(signature);
}

}

bool RunCommand(const std::string& command, std::string& out)
{
    out.clear();
    // Standard error is merged into the pipe so a failing command's message reaches out.
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe)
        return false;
    char buf[256];
    while (std::fgets(buf, sizeof(buf), pipe))
        out += buf;
    // pclose gives 0 only when the command exited with status 0.
    return pclose(pipe) == 0;
}

bool HaveCommand(const std::string& name)
{
    std::string out;
    // The shell's command -v fails when name is neither a program on PATH nor a builtin.
    return RunCommand("command -v " + name, out);
}

std::string BlockDeviceName(const std::string& path)
{
    struct stat st = {};
    if (stat(path.c_str(), &st) != 0 || !S_ISBLK(st.st_mode))
        return {};
    std::error_code error;
    // /sys/dev/block/MAJOR:MINOR is a symlink whose last component is the kernel's name for the
    // device, such as "loop3".
    const std::filesystem::path target =
        std::filesystem::read_symlink("/sys/dev/block/" + std::to_string(major(st.st_rdev)) + ":" +
                                          std::to_string(minor(st.st_rdev)),
                                      error);
    return error ? std::string() : target.filename().string();
}

CLoopMount::~CLoopMount()
{
    std::string out;
    // Reverse of Make's order, since the mapper target sits on the loop device; failures are
    // ignored here.
    if (m_bMounted)
        umount2(m_mountDir.c_str(), 0);
    if (!m_mapperName.empty())
        RunCommand("dmsetup remove --noudevsync " + m_mapperName, out);
    if (!m_loopDevice.empty())
        RunCommand("losetup -d " + m_loopDevice, out);
}

std::string CLoopMount::Unavailable(LoopLayer layer, const std::string& mkfsCommand)
{
    if (geteuid() != 0)
        return "a loop device needs root";
    if (!HaveCommand("losetup"))
        return "losetup is not installed";
    // "mkfs.ext4 -q" gives "mkfs.ext4"; with no space, find returns npos and the whole string is
    // kept.
    const std::string mkfs = mkfsCommand.substr(0, mkfsCommand.find(' '));
    if (!HaveCommand(mkfs))
        return mkfs + " is not installed";
    if (layer == LoopLayer::DEVICE_MAPPER && !HaveCommand("dmsetup"))
        return "dmsetup is not installed";
    return {};
}

std::string CLoopMount::Make(LoopLayer layer, const std::string& fsType, const std::string& mkfsCommand,
                             uint64_t nImageBytes, const std::string& mountData)
{
    const std::string image = m_dir.Write("image", "");
    if (truncate(image.c_str(), static_cast<off_t>(nImageBytes)) != 0)
        return std::string("cannot size the image: ") + std::strerror(errno);
    if (layer == LoopLayer::PARTITION && !WritePartitionTable(image, nImageBytes))
        return std::string("cannot write a partition table: ") + std::strerror(errno);
    std::string out;
    if (!RunCommand(std::string("losetup --find --show ") + (layer == LoopLayer::PARTITION ? "--partscan " : "") +
                        image,
                    out))
        return "cannot attach a loop device: " + out;
    // losetup --show prints the chosen node, such as "/dev/loop3\n", and only its first line is
    // kept. It is stored at once so the destructor detaches it even if a later step fails.
    m_loopDevice = out.substr(0, out.find('\n'));

    m_device = m_loopDevice;
    if (layer == LoopLayer::PARTITION) {
        // --partscan made the kernel read the table, so the first partition's node carries the p1
        // suffix.
        m_device = m_loopDevice + "p1";
        if (BlockDeviceName(m_device).empty())
            return "no partition device " + m_device + " appeared (the kernel may not read DOS partition tables)";
    } else if (layer == LoopLayer::DEVICE_MAPPER) {
        // The process id keeps the names of test processes running at once apart.
        const std::string name = "tarnwick-test-" + std::to_string(getpid());
        // Maps every sector linearly onto the loop device from sector 0; a 64 MiB image gives "0
        // 131072 linear /dev/loop3 0".
        if (!RunCommand("dmsetup create --noudevsync " + name + " --table '0 " + std::to_string(nImageBytes / 512) +
                            " linear " + m_loopDevice + " 0'",
                        out))
            return "cannot create a device-mapper target: " + out;
        // Set only once creation succeeded, so the destructor removes only a target that exists.
        m_mapperName = name;
        m_device = "/dev/mapper/" + name;
    }
    m_deviceName = BlockDeviceName(m_device);
    if (m_deviceName.empty())
        return "no block device node " + m_device;

    if (!RunCommand(mkfsCommand + " " + m_device, out))
        return "cannot format " + m_device + ": " + out;
    m_fsType = fsType;
    m_mountDir = m_dir.File("mnt");
    std::filesystem::create_directory(m_mountDir);
    return Mount(mountData);
}

std::string CLoopMount::Remount(const std::string& mountData)
{
    if (!m_bMounted)
        return "nothing is mounted";
    if (umount2(m_mountDir.c_str(), 0) != 0)
        return std::string("cannot unmount: ") + std::strerror(errno);
    // Cleared before mounting again, so if Mount fails the destructor does not unmount a second
    // time.
    m_bMounted = false;
    return Mount(mountData);
}

std::string CLoopMount::Mount(const std::string& mountData)
{
    // Empty options pass a null data pointer rather than an empty string.
    if (mount(m_device.c_str(), m_mountDir.c_str(), m_fsType.c_str(), 0,
              mountData.empty() ? nullptr : mountData.c_str()) != 0)
        return "cannot mount " + m_fsType + (mountData.empty() ? "" : " -o " + mountData) + " from " + m_device + ": " +
               std::strerror(errno);
    m_bMounted = true;
    return {};
}
