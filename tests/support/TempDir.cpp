/*
 * Gives one test a uniquely named directory, deleted with its contents when the object is
 * destroyed, and lets the test build paths inside it, write files there and list what is left. If
 * the directory cannot be created, the failure is reported to gtest without stopping the test, and
 * the path stays empty.
 */
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <system_error>

CTempDir::CTempDir() : CTempDir(std::filesystem::temp_directory_path()) {}

CTempDir::CTempDir(const std::filesystem::path& parent)
{
    // mkdtemp replaces the six X's in place, so the pattern string itself becomes the new
    // directory's full name.
    std::string pattern = (parent / "tarnwick-test-XXXXXX").string();
    if (mkdtemp(pattern.data()))
        m_path = pattern;
    else
        ADD_FAILURE() << "cannot make a directory in " << parent << ": " << std::strerror(errno);
}

CTempDir::~CTempDir()
{
    // Nothing to remove when the directory was never made: an empty path must
    // not reach remove_all.
    std::error_code error;
    // The error code absorbs any removal failure, so the destructor never throws.
    if (!m_path.empty())
        std::filesystem::remove_all(m_path, error);
}

std::string CTempDir::File(const std::string& name) const
{
    return (m_path / name).string();
}

std::string CTempDir::Write(const std::string& name, const std::string& bytes) const
{
    const std::string path = File(name);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    // Flushing before the check makes a failed write show in the stream's state now, not later at
    // close.
    out.flush();
    EXPECT_TRUE(static_cast<bool>(out)) << "cannot write " << path;
    return path;
}

std::vector<std::string> CTempDir::Entries() const
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(m_path))
        names.push_back(entry.path().filename().string());
    return names;
}
