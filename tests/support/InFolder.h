#pragma once

#include <filesystem>

// In a folder for a test's duration (for names taken from the current
// folder), back where it was even when an assertion ends the test early.
class CInFolder
{
public:
    explicit CInFolder(const std::filesystem::path& folder) : m_was(std::filesystem::current_path())
    {
        std::filesystem::current_path(folder);
    }
    ~CInFolder() { std::filesystem::current_path(m_was); }
    CInFolder(const CInFolder&) = delete;
    CInFolder& operator=(const CInFolder&) = delete;

private:
    std::filesystem::path m_was;
};
