// The device counters on real file systems: a small image on a loop device,
// made and mounted for the test, directly or on a partition or a
// device-mapper target above it. Needs root, losetup, the file system's mkfs
// and the layer's kernel support; skips with the reason where any is missing.

#include "platform/BlockDevices.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <ostream>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace {

constexpr uint64_t MIB = 1024 * 1024;
constexpr uint64_t TRANSFER_BYTES = 8 * MIB;
constexpr size_t CHUNK_BYTES = 1024 * 1024;

// Runs a command through the shell; its output (with standard error) comes
// back in out for messages.
bool Run(const std::string& command, std::string& out)
{
    out.clear();
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe)
        return false;
    char buf[256];
    while (std::fgets(buf, sizeof(buf), pipe))
        out += buf;
    return pclose(pipe) == 0;
}

bool HaveCommand(const std::string& name)
{
    std::string out;
    return Run("command -v " + name, out);
}

class CFileDescriptor
{
public:
    explicit CFileDescriptor(int fd) : m_fd(fd) {}
    ~CFileDescriptor()
    {
        if (m_fd >= 0)
            close(m_fd);
    }
    CFileDescriptor(const CFileDescriptor&) = delete;
    CFileDescriptor& operator=(const CFileDescriptor&) = delete;
    int Get() const { return m_fd; }

private:
    int m_fd;
};

// What the file system is made on.
enum class Layer
{
    LOOP,            // the loop device itself
    PARTITION,       // the first partition of a partitioned loop device
    DEVICE_MAPPER,   // a linear device-mapper target over the loop device
};

// The name under /sys/class/block of the block device node at path.
std::string BlockDeviceName(const std::string& path)
{
    struct stat st = {};
    if (stat(path.c_str(), &st) != 0 || !S_ISBLK(st.st_mode))
        return {};
    std::error_code error;
    const std::filesystem::path target =
        std::filesystem::read_symlink("/sys/dev/block/" + std::to_string(major(st.st_rdev)) + ":" +
                                          std::to_string(minor(st.st_rdev)),
                                      error);
    return error ? std::string() : target.filename().string();
}

// A DOS partition table with one partition from 1 MiB to the end, so the
// test needs no partitioning tool.
bool WritePartitionTable(const std::string& image, uint64_t nImageBytes)
{
    unsigned char entry[16] = {};
    entry[4] = 0x83;
    const uint32_t nFirst = 2048;
    const uint32_t nCount = static_cast<uint32_t>(nImageBytes / 512) - nFirst;
    for (int i = 0; i < 4; ++i) {
        entry[8 + i] = static_cast<unsigned char>(nFirst >> (8 * i));
        entry[12 + i] = static_cast<unsigned char>(nCount >> (8 * i));
    }
    const unsigned char signature[2] = {0x55, 0xaa};
    CFileDescriptor file(open(image.c_str(), O_WRONLY | O_CLOEXEC));
    return file.Get() >= 0 && pwrite(file.Get(), entry, sizeof(entry), 446) == sizeof(entry) &&
           pwrite(file.Get(), signature, sizeof(signature), 510) == sizeof(signature);
}

// An image file attached to a loop device, with the layer asked for on top,
// formatted and mounted; all of it undone when the object goes, whatever
// the test did meanwhile.
class CLoopMount
{
public:
    CLoopMount() = default;
    ~CLoopMount()
    {
        std::string out;
        if (m_bMounted)
            umount2(m_mountDir.c_str(), 0);
        if (!m_mapperName.empty())
            Run("dmsetup remove --noudevsync " + m_mapperName, out);
        if (!m_loopDevice.empty())
            Run("losetup -d " + m_loopDevice, out);
    }
    CLoopMount(const CLoopMount&) = delete;
    CLoopMount& operator=(const CLoopMount&) = delete;

    // Empty on success, else why it could not be done (a reason to skip).
    std::string Make(Layer layer, const std::string& fsType, const std::string& mkfsCommand, uint64_t nImageBytes)
    {
        const std::string image = m_dir.Write("image", "");
        if (truncate(image.c_str(), static_cast<off_t>(nImageBytes)) != 0)
            return std::string("cannot size the image: ") + std::strerror(errno);
        if (layer == Layer::PARTITION && !WritePartitionTable(image, nImageBytes))
            return std::string("cannot write a partition table: ") + std::strerror(errno);
        std::string out;
        if (!Run(std::string("losetup --find --show ") + (layer == Layer::PARTITION ? "--partscan " : "") + image, out))
            return "cannot attach a loop device: " + out;
        m_loopDevice = out.substr(0, out.find('\n'));

        std::string device = m_loopDevice;
        if (layer == Layer::PARTITION) {
            device = m_loopDevice + "p1";
            if (BlockDeviceName(device).empty())
                return "no partition device " + device + " appeared (the kernel may not read DOS partition tables)";
        } else if (layer == Layer::DEVICE_MAPPER) {
            const std::string name = "tarnwick-test-" + std::to_string(getpid());
            if (!Run("dmsetup create --noudevsync " + name + " --table '0 " + std::to_string(nImageBytes / 512) +
                         " linear " + m_loopDevice + " 0'",
                     out))
                return "cannot create a device-mapper target: " + out;
            m_mapperName = name;
            device = "/dev/mapper/" + name;
        }
        m_deviceName = BlockDeviceName(device);
        if (m_deviceName.empty())
            return "no block device node " + device;

        if (!Run(mkfsCommand + " " + device, out))
            return "cannot format " + device + ": " + out;
        m_mountDir = m_dir.File("mnt");
        std::filesystem::create_directory(m_mountDir);
        if (mount(device.c_str(), m_mountDir.c_str(), fsType.c_str(), 0, nullptr) != 0)
            return "cannot mount " + fsType + " from " + device + ": " + std::strerror(errno);
        m_bMounted = true;
        return {};
    }

    const std::string& MountDir() const { return m_mountDir; }
    // The name under /sys/class/block of the device mounted: "loop3",
    // "loop3p1", "dm-0".
    const std::string& DeviceName() const { return m_deviceName; }

private:
    CTempDir m_dir;
    std::string m_loopDevice;
    std::string m_mapperName;
    std::string m_deviceName;
    std::string m_mountDir;
    bool m_bMounted = false;
};

// A page-aligned buffer for direct I/O.
class CAlignedBuffer
{
public:
    explicit CAlignedBuffer(size_t nBytes)
    {
        if (posix_memalign(&m_p, 4096, nBytes) != 0)
            m_p = nullptr;
        else
            std::memset(m_p, 0x5a, nBytes);
    }
    ~CAlignedBuffer() { std::free(m_p); }
    CAlignedBuffer(const CAlignedBuffer&) = delete;
    CAlignedBuffer& operator=(const CAlignedBuffer&) = delete;
    void* Get() const { return m_p; }

private:
    void* m_p = nullptr;
};

struct FileSystemCase
{
    const char* pszName;
    Layer layer;
    const char* pszType;   // to mount
    const char* pszMkfs;   // the command, its program first, the image appended
    uint64_t nImageBytes;
};

// So test listings show the case's name rather than its bytes.
void PrintTo(const FileSystemCase& fs, std::ostream* pOut)
{
    *pOut << fs.pszName;
}

class BlockDevicesOnLoop : public testing::TestWithParam<FileSystemCase>
{
};

// Direct transfers to a file on the mounted image show up, whole, in the
// loop device's counters: the device named below the file system is the one
// that carries its traffic.
TEST_P(BlockDevicesOnLoop, DirectTransfersMoveTheDeviceCounters)
{
    const FileSystemCase& fs = GetParam();
    if (geteuid() != 0)
        GTEST_SKIP() << "a loop device needs root";
    if (!HaveCommand("losetup"))
        GTEST_SKIP() << "losetup is not installed";
    const std::string mkfs = std::string(fs.pszMkfs).substr(0, std::string(fs.pszMkfs).find(' '));
    if (!HaveCommand(mkfs))
        GTEST_SKIP() << mkfs << " is not installed";
    if (fs.layer == Layer::DEVICE_MAPPER && !HaveCommand("dmsetup"))
        GTEST_SKIP() << "dmsetup is not installed";
    CLoopMount loop;
    const std::string why = loop.Make(fs.layer, fs.pszType, fs.pszMkfs, fs.nImageBytes);
    if (!why.empty())
        GTEST_SKIP() << why;

    const BlockDeviceList list = BlockDevicesBelow(loop.MountDir().c_str());
    ASSERT_EQ(list.names, std::vector<std::string>{loop.DeviceName()}) << list.strReason;

    const std::string path = loop.MountDir() + "/data";
    CAlignedBuffer buffer(CHUNK_BYTES);
    ASSERT_NE(buffer.Get(), nullptr);

    DeviceCounters before;
    ASSERT_TRUE(ReadDeviceSectors(list.names, before));
    {
        CFileDescriptor file(open(path.c_str(), O_WRONLY | O_CREAT | O_DIRECT | O_CLOEXEC, 0600));
        ASSERT_GE(file.Get(), 0) << std::strerror(errno);
        for (uint64_t nDone = 0; nDone < TRANSFER_BYTES; nDone += CHUNK_BYTES)
            ASSERT_EQ(write(file.Get(), buffer.Get(), CHUNK_BYTES), static_cast<ssize_t>(CHUNK_BYTES))
                << std::strerror(errno);
        ASSERT_EQ(fsync(file.Get()), 0) << std::strerror(errno);
    }
    DeviceCounters afterWrite;
    ASSERT_TRUE(ReadDeviceSectors(list.names, afterWrite));
    const uint64_t nWritten = afterWrite.nBytesWritten - before.nBytesWritten;
    EXPECT_GE(nWritten, TRANSFER_BYTES);
    // The file system's own metadata adds a little, never another copy.
    EXPECT_LT(nWritten, 2 * TRANSFER_BYTES);

    {
        CFileDescriptor file(open(path.c_str(), O_RDONLY | O_DIRECT | O_CLOEXEC));
        ASSERT_GE(file.Get(), 0) << std::strerror(errno);
        for (uint64_t nDone = 0; nDone < TRANSFER_BYTES; nDone += CHUNK_BYTES)
            ASSERT_EQ(read(file.Get(), buffer.Get(), CHUNK_BYTES), static_cast<ssize_t>(CHUNK_BYTES))
                << std::strerror(errno);
    }
    DeviceCounters afterRead;
    ASSERT_TRUE(ReadDeviceSectors(list.names, afterRead));
    EXPECT_GE(afterRead.nBytesRead - afterWrite.nBytesRead, TRANSFER_BYTES);
}

const FileSystemCase FILE_SYSTEMS[] = {
    // Inode tables and journal are written at once, so no background
    // initialisation adds to the counters during the test.
    {"ext4", Layer::LOOP, "ext4", "mkfs.ext4 -q -F -E lazy_itable_init=0,lazy_journal_init=0", 64 * MIB},
    // A partition is counted as itself, not as the disk that holds it.
    {"ext4_on_partition", Layer::PARTITION, "ext4", "mkfs.ext4 -q -F -E lazy_itable_init=0,lazy_journal_init=0",
     64 * MIB},
    // The mapped device is counted, not the loop device below it.
    {"ext4_on_device_mapper", Layer::DEVICE_MAPPER, "ext4", "mkfs.ext4 -q -F -E lazy_itable_init=0,lazy_journal_init=0",
     64 * MIB},
    // btrfs wants more room than ext4 for its first chunks.
    {"btrfs", Layer::LOOP, "btrfs", "mkfs.btrfs -q -f", 256 * MIB},
};

INSTANTIATE_TEST_SUITE_P(FileSystems, BlockDevicesOnLoop, testing::ValuesIn(FILE_SYSTEMS),
                         [](const testing::TestParamInfo<FileSystemCase>& param) { return param.param.pszName; });

}   // namespace
