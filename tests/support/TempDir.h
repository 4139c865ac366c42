#pragma once

#include <filesystem>
#include <string>
#include <vector>

// A fresh directory of one test's own, removed with everything in it when the
// object goes. A directory that cannot be made fails the test.
class CTempDir
{
public:
    // Under the system's temporary directory.
    CTempDir();
    // Under the given directory, for tests that need a particular file system.
    explicit CTempDir(const std::filesystem::path& parent);
    ~CTempDir();
    CTempDir(const CTempDir&) = delete;
    CTempDir& operator=(const CTempDir&) = delete;

    const std::filesystem::path& Path() const { return m_path; }
    // The path of a name inside the directory.
    std::string File(const std::string& name) const;
    // Writes the bytes exactly as given and returns the file's path.
    std::string Write(const std::string& name, const std::string& bytes) const;
    // The names left in the directory, in no particular order.
    std::vector<std::string> Entries() const;

private:
    std::filesystem::path m_path;
};
