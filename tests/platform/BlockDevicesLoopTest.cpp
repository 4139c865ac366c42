// The device counters on real file systems: a small image on a loop device,
// made and mounted for the test. Needs root, losetup and the file system's
// mkfs; skips with the reason where any is missing.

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
#include <string>
#include <sys/mount.h>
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

// An image file attached to a loop device, formatted and mounted; all of it
// undone when the object goes, whatever the test did meanwhile.
class CLoopMount
{
public:
    CLoopMount() = default;
    ~CLoopMount()
    {
        if (m_bMounted)
            umount2(m_mountDir.c_str(), 0);
        if (!m_loopDevice.empty()) {
            std::string out;
            Run("losetup -d " + m_loopDevice, out);
        }
    }
    CLoopMount(const CLoopMount&) = delete;
    CLoopMount& operator=(const CLoopMount&) = delete;

    // Empty on success, else why it could not be done (a reason to skip).
    std::string Make(const std::string& fsType, const std::string& mkfsCommand, uint64_t nImageBytes)
    {
        const std::string image = m_dir.File("image");
        if (truncate(m_dir.Write("image", "").c_str(), static_cast<off_t>(nImageBytes)) != 0)
            return std::string("cannot size the image: ") + std::strerror(errno);
        std::string out;
        if (!Run(mkfsCommand + " " + image, out))
            return "cannot format the image: " + out;
        if (!Run("losetup --find --show " + image, out))
            return "cannot attach a loop device: " + out;
        m_loopDevice = out.substr(0, out.find('\n'));
        m_mountDir = m_dir.File("mnt");
        std::filesystem::create_directory(m_mountDir);
        if (mount(m_loopDevice.c_str(), m_mountDir.c_str(), fsType.c_str(), 0, nullptr) != 0)
            return "cannot mount " + fsType + " from " + m_loopDevice + ": " + std::strerror(errno);
        m_bMounted = true;
        return {};
    }

    const std::string& MountDir() const { return m_mountDir; }
    // "loop3" for /dev/loop3.
    std::string DeviceName() const { return std::filesystem::path(m_loopDevice).filename().string(); }

private:
    CTempDir m_dir;
    std::string m_loopDevice;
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

struct FileSystemCase
{
    const char* pszName;   // also the type to mount
    const char* pszMkfs;   // the command, its program first, the image appended
    uint64_t nImageBytes;
};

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
    CLoopMount loop;
    const std::string why = loop.Make(fs.pszName, fs.pszMkfs, fs.nImageBytes);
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
    {"ext4", "mkfs.ext4 -q -F -E lazy_itable_init=0,lazy_journal_init=0", 64 * MIB},
    // btrfs wants more room than ext4 for its first chunks.
    {"btrfs", "mkfs.btrfs -q -f", 256 * MIB},
};

INSTANTIATE_TEST_SUITE_P(FileSystems, BlockDevicesOnLoop, testing::ValuesIn(FILE_SYSTEMS),
                         [](const testing::TestParamInfo<FileSystemCase>& param) { return param.param.pszName; });

}   // namespace
