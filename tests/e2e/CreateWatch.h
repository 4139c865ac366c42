#pragma once

// Waits for a name to be created in a directory: the program creates its
// test file once it has read its result file, so a test can change things
// while the run is under way.

#include <filesystem>
#include <poll.h>
#include <string>
#include <sys/inotify.h>
#include <unistd.h>

namespace e2e {

class CCreateWatch
{
public:
    explicit CCreateWatch(const std::filesystem::path& dir) : m_fd(inotify_init1(IN_CLOEXEC | IN_NONBLOCK))
    {
        if (m_fd >= 0)
            inotify_add_watch(m_fd, dir.c_str(), IN_CREATE);
    }
    ~CCreateWatch()
    {
        if (m_fd >= 0)
            close(m_fd);
    }
    CCreateWatch(const CCreateWatch&) = delete;
    CCreateWatch& operator=(const CCreateWatch&) = delete;

    // Waits up to nTimeoutSeconds for name to be created.
    bool Wait(const std::string& name, int nTimeoutSeconds)
    {
        pollfd pfd{m_fd, POLLIN, 0};
        while (m_fd >= 0 && poll(&pfd, 1, nTimeoutSeconds * 1000) == 1) {
            alignas(inotify_event) char buffer[4096];
            const ssize_t n = read(m_fd, buffer, sizeof buffer);
            for (ssize_t pos = 0; pos < n;) {
                const auto* pEvent = reinterpret_cast<const inotify_event*>(buffer + pos);
                if (pEvent->len > 0 && name == pEvent->name)
                    return true;
                pos += static_cast<ssize_t>(sizeof(inotify_event) + pEvent->len);
            }
        }
        return false;
    }

private:
    int m_fd;
};

}
