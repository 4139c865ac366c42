// The device counters on real file systems: a small image on a loop device,
// made and mounted for the test, directly or on a partition or a
// device-mapper target above it. Needs root, losetup, the file system's mkfs
// and the layer's kernel support; skips with the reason where any is missing.

#include "platform/storage/BlockDevices.h"
#include "tests/support/FileDescriptor.h"
#include "tests/support/LoopMount.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <ostream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr uint64_t MIB = 1024 * 1024;
constexpr uint64_t TRANSFER_BYTES = 8 * MIB;
constexpr size_t CHUNK_BYTES = 1024 * 1024;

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
    LoopLayer layer;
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
    if (const std::string why = CLoopMount::Unavailable(fs.layer, fs.pszMkfs); !why.empty())
        GTEST_SKIP() << why;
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
    {"ext4", LoopLayer::LOOP, "ext4", "mkfs.ext4 -q -F -E lazy_itable_init=0,lazy_journal_init=0", 64 * MIB},
    // A partition is counted as itself, not as the disk that holds it.
    {"ext4_on_partition", LoopLayer::PARTITION, "ext4", "mkfs.ext4 -q -F -E lazy_itable_init=0,lazy_journal_init=0",
     64 * MIB},
    // The mapped device is counted, not the loop device below it.
    {"ext4_on_device_mapper", LoopLayer::DEVICE_MAPPER, "ext4",
     "mkfs.ext4 -q -F -E lazy_itable_init=0,lazy_journal_init=0", 64 * MIB},
    // btrfs wants more room than ext4 for its first chunks.
    {"btrfs", LoopLayer::LOOP, "btrfs", "mkfs.btrfs -q -f", 256 * MIB},
};

INSTANTIATE_TEST_SUITE_P(FileSystems, BlockDevicesOnLoop, testing::ValuesIn(FILE_SYSTEMS),
                         [](const testing::TestParamInfo<FileSystemCase>& param) { return param.param.pszName; });

}   // namespace
