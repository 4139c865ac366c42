#pragma once

// A tmpfs mounted, unmounted and mounted again by a test, as a user's
// removable disk comes and goes. Needs root: Mount says why it failed, as a
// reason to skip.

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/mount.h>

class CTmpfsDisk
{
public:
    explicit CTmpfsDisk(std::filesystem::path dir) : m_dir(std::move(dir)) { std::filesystem::create_directories(m_dir); }
    ~CTmpfsDisk() { Unmount(); }
    CTmpfsDisk(const CTmpfsDisk&) = delete;
    CTmpfsDisk& operator=(const CTmpfsDisk&) = delete;

    // Mounts a 16 MiB tmpfs whose source reads strSource; empty on success,
    // else why not.
    std::string Mount(const std::string& strSource)
    {
        if (mount(strSource.c_str(), m_dir.c_str(), "tmpfs", 0, "size=16m") != 0)
            return std::strerror(errno);
        ++m_nMounted;
        return {};
    }
    // Every mount this object made at its folder goes.
    void Unmount()
    {
        for (; m_nMounted > 0; --m_nMounted)
            umount2(m_dir.c_str(), MNT_DETACH);
    }

    std::string Dir() const { return m_dir.string(); }

private:
    std::filesystem::path m_dir;
    int m_nMounted = 0;
};
