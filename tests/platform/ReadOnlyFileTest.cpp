/*
 * Tests OpenRegularFileForReading, which returns an open descriptor and the file's size for a
 * regular file, and -1 for anything else, leaving the size untouched when it refuses.
 */
#include "platform/files/ReadOnlyFile.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

TEST(ReadOnlyFile, RegularFileOpensWithItsSize)
{
    CTempDir dir;
    const std::string path = dir.Write("results.bmk", "twelve bytes");
    uint64_t nSize = 0;
    const int fd = OpenRegularFileForReading(path.c_str(), nSize);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(nSize, 12u);
    char buffer[16] = {};
    EXPECT_EQ(::read(fd, buffer, sizeof buffer), 12);
    EXPECT_STREQ(buffer, "twelve bytes");
    // The descriptor must be close-on-exec so that child processes do not inherit it.
    EXPECT_EQ(::fcntl(fd, F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);
    ::close(fd);
}

TEST(ReadOnlyFile, AnythingButARegularFileIsRefused)
{
    CTempDir dir;
    const std::string fifo = dir.File("pipe.bmk");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string folder = dir.File("folder.bmk");
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    // A fifo, a directory, a device, a missing path and an empty path are each refused; the size
    // is preset to 99 to show that a refusal never writes it.
    for (const std::string& path : {fifo, folder, std::string("/dev/null"), dir.File("missing.bmk"), std::string()}) {
        SCOPED_TRACE(path);
        uint64_t nSize = 99;
        EXPECT_EQ(OpenRegularFileForReading(path.c_str(), nSize), -1);
        EXPECT_EQ(nSize, 99u);
    }
    uint64_t nSize = 99;
    // A null path is refused as well.
    EXPECT_EQ(OpenRegularFileForReading(nullptr, nSize), -1);
}

}
