#pragma once

// What the tests of the replacing save share: the write hook restored
// whatever a test does, a directory's names in order, whether a folder
// takes unnamed files, and a save killed part-way.

#include "platform/files/ReplaceFile.h"
#include "tests/support/ReadFile.h"

#include <algorithm>
#include <climits>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace replacetest {

struct HookGuard
{
    explicit HookGuard(FileWriteHook hook) : old(SetFileWriteHook(std::move(hook))) {}
    ~HookGuard() { SetFileWriteHook(std::move(old)); }
    HookGuard(const HookGuard&) = delete;
    HookGuard& operator=(const HookGuard&) = delete;
    FileWriteHook old;
};

inline std::vector<std::string> SortedEntries(const std::filesystem::path& dir)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

inline bool UnnamedFilesSupported(const std::filesystem::path& dir)
{
    const int fd = ::open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

// Runs a save in a child process that is killed with SIGKILL in the middle
// of writing; true when the child died that way.
inline bool SaveKilledWhileWriting(const std::string& path, std::string* pWrittenTo = nullptr)
{
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return false;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(pipeFds[0]);
        SetFileWriteHook([&](int fd, const void* p, size_t n) -> long {
            ::write(fd, p, std::min<size_t>(n, 10));
            // Tell the parent what the file being written is called, then die.
            char szLink[64];
            std::snprintf(szLink, sizeof szLink, "/proc/self/fd/%d", fd);
            char szName[PATH_MAX] = {};
            const ssize_t nName = ::readlink(szLink, szName, sizeof szName - 1);
            if (nName > 0)
                ::write(pipeFds[1], szName, static_cast<size_t>(nName));
            ::raise(SIGKILL);
            return -1;
        });
        WriteFileReplacing(path.c_str(), std::string(1000, 'n'));
        ::_exit(0);
    }
    ::close(pipeFds[1]);
    const std::string name = ReadToEndAndClose(pipeFds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (pWrittenTo)
        *pWrittenTo = name;
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

}
