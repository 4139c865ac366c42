#include "tests/support/StuckMount.h"

#include <cstdint>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sstream>
#include <string>
#include <sys/mount.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Bounds that only catch a hang: a file system that answers does so at once.
constexpr int ANSWER_SECONDS = 20;
constexpr int ABORT_SECONDS = 20;
constexpr const char* FUSECTL_DIR = "/sys/fs/fuse/connections";

// Runs body in a child process; its exit status when it ends within
// nSeconds, -1 otherwise. The body makes system calls only: the child of a
// process with threads may not take a lock.
template <class Body>
int RunInChild(const Body& body, int nSeconds)
{
    const pid_t pid = fork();
    if (pid == 0)
        _exit(body());
    if (pid < 0)
        return -1;
    const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    bool bEnded = true;
    if (pidfd >= 0) {
        pollfd pfd{pidfd, POLLIN, 0};
        bEnded = poll(&pfd, 1, nSeconds * 1000) == 1;
        close(pidfd);
    }
    int status = 0;
    if (!bEnded) {
        // Stuck in the file system it cannot end, nor be reaped, until that answers.
        kill(pid, SIGKILL);
        waitpid(pid, &status, WNOHANG);
        return -1;
    }
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The FUSE connection's number: the minor of the mount's device, as the
// mount table gives it (a stat of the mount point would itself hang).
std::string ConnectionOf(const std::string& dir)
{
    std::ifstream in("/proc/self/mountinfo");
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        std::string id, parent, device, root, point;
        if ((fields >> id >> parent >> device >> root >> point) && point == dir)
            return device.substr(device.find(':') + 1);
    }
    return {};
}

// Whether the process is blocked in a system call on path: the call's
// arguments from /proc/PID/syscall, the first or second (statfs(path),
// newfstatat(dirfd, path)) read as a string from its memory there.
bool InCallOn(const std::string& procDir, const std::string& path)
{
    std::ifstream call(procDir + "/syscall");
    long nCall = -1;
    std::string aArg[2];
    if (!(call >> nCall >> aArg[0] >> aArg[1]) || nCall < 0)
        return false;
    const int fd = open((procDir + "/mem").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool bOn = false;
    for (const std::string& arg : aArg) {
        std::string text(path.size() + 1, '\0');
        const uint64_t nAddress = std::stoull(arg, nullptr, 16);
        const ssize_t n = pread(fd, text.data(), text.size(), static_cast<off_t>(nAddress));
        bOn = bOn || (n == static_cast<ssize_t>(text.size()) && text == path + '\0');
    }
    close(fd);
    return bOn;
}

}

std::vector<pid_t> ProcessesBlockedOn(const std::string& path)
{
    std::vector<pid_t> pids;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        if (InCallOn(entry.path().string(), path))
            pids.push_back(static_cast<pid_t>(std::stol(name)));
    }
    return pids;
}

bool StatfsAnswers(const std::string& dir, int nSeconds)
{
    const char* pszDir = dir.c_str();
    return RunInChild(
               [pszDir] {
                   struct statfs sfs = {};
                   return statfs(pszDir, &sfs) == 0 ? 0 : 1;
               },
               nSeconds) == 0;
}

bool ReleaseStuckMount(CFaultFs& fs, std::string& why)
{
    fs.Clear();
    const std::string dir = fs.MountDir().string();
    if (StatfsAnswers(dir, ANSWER_SECONDS))
        return true;
    const std::string connection = ConnectionOf(dir);
    if (connection.empty()) {
        why = dir + " still does not answer and is not in the mount table";
        return false;
    }
    const std::string abortPath = std::string(FUSECTL_DIR) + "/" + connection + "/abort";
    const char* pszAbort = abortPath.c_str();
    // fusectl is mounted in a namespace of the child's own, so the machine's mounts stay as they are.
    const int nAborted = RunInChild(
        [pszAbort] {
            if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
                return 2;
            if (access(pszAbort, W_OK) != 0 && mount("fusectl", FUSECTL_DIR, "fusectl", 0, nullptr) != 0)
                return 3;
            const int fd = open(pszAbort, O_WRONLY | O_CLOEXEC);
            if (fd < 0)
                return 4;
            const bool bWritten = write(fd, "1", 1) == 1;
            close(fd);
            return bWritten ? 0 : 5;
        },
        ABORT_SECONDS);
    if (nAborted != 0) {
        why = dir + " still does not answer, and its connection could not be aborted through " + abortPath +
              " (step " + std::to_string(nAborted) + ")";
        return false;
    }
    return true;
}
