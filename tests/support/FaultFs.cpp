#include "tests/support/FaultFs.h"

#include "tests/support/ReadFile.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <optional>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

constexpr const char* PYTHON = "/usr/bin/python3";
// Bounds that only catch a hang: mounting and stopping take well under a
// second on an idle machine.
constexpr int MOUNT_SECONDS = 20;
constexpr int STOP_SECONDS = 20;

// The environment without what would point the system's interpreter at
// another installation's modules.
std::vector<std::string> ChildEnvironment()
{
    std::vector<std::string> env;
    for (char** p = environ; *p; ++p) {
        const std::string entry = *p;
        if (entry.rfind("PYTHONPATH=", 0) == 0 || entry.rfind("PYTHONHOME=", 0) == 0)
            continue;
        env.push_back(entry);
    }
    return env;
}

// Starts argv with output to outPath (or nowhere); -1 when it cannot start.
pid_t Spawn(const std::vector<std::string>& args, const std::string& outPath)
{
    std::vector<std::string> argv = args;
    std::vector<char*> argvp;
    for (std::string& a : argv)
        argvp.push_back(a.data());
    argvp.push_back(nullptr);
    std::vector<std::string> env = ChildEnvironment();
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    const char* out = outPath.empty() ? "/dev/null" : outPath.c_str();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out, O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = -1;
    const int n = posix_spawnp(&pid, argvp[0], &actions, nullptr, argvp.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return n == 0 ? pid : -1;
}

// Waits up to nSeconds for pid to end; its exit status, or -1 when it did not
// end in time (it is then still running) or was killed by a signal.
int WaitFor(pid_t pid, int nSeconds, bool& bEnded)
{
    bEnded = false;
    const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    if (pidfd >= 0) {
        pollfd pfd{pidfd, POLLIN, 0};
        const int n = poll(&pfd, 1, nSeconds * 1000);
        close(pidfd);
        if (n != 1)
            return -1;
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid)
        return -1;
    bEnded = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs a short command to its end; its exit status, -1 if it could not run.
int RunCommand(const std::vector<std::string>& args)
{
    const pid_t pid = Spawn(args, "");
    if (pid < 0)
        return -1;
    bool bEnded = false;
    const int n = WaitFor(pid, STOP_SECONDS, bEnded);
    if (!bEnded) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    return n;
}

std::string ScriptPath()
{
    return TARNWICK_FAULTFS_SCRIPT;
}

}

CFaultFs::CFaultFs()
{
    if (m_scratch.Path().empty()) {
        m_error = "no scratch directory";
        return;
    }
    m_backingDir = m_scratch.Path() / "backing";
    m_mountDir = m_scratch.Path() / "mount";
    m_controlPath = m_scratch.Path() / "control";
    m_logPath = m_scratch.Path() / "requests.log";
    m_outputPath = m_scratch.Path() / "output.txt";
    std::error_code error;
    std::filesystem::create_directory(m_backingDir, error);
    std::filesystem::create_directory(m_mountDir, error);
    // The kernel lists the mount under its real path.
    m_mountDir = std::filesystem::canonical(m_mountDir, error);
    WriteControl();
    m_bMounted = Start();
}

CFaultFs::~CFaultFs()
{
    Stop();
}

bool CFaultFs::Available(std::string& why)
{
    static std::optional<std::string> reason;
    if (!reason) {
        reason = std::string();
        const int fd = open("/dev/fuse", O_RDWR | O_CLOEXEC);
        if (fd < 0) {
            *reason = std::string("cannot open /dev/fuse: ") + std::strerror(errno);
        } else {
            close(fd);
            if (access(PYTHON, X_OK) != 0)
                *reason = std::string("no ") + PYTHON;
            else if (access(ScriptPath().c_str(), R_OK) != 0)
                *reason = "no " + ScriptPath();
            else if (RunCommand({PYTHON, "-c", "import fusepy"}) != 0)
                *reason = std::string(PYTHON) + " cannot import fusepy (Debian's python3-fusepy, which needs libfuse2)";
            else {
                CFaultFs trial;
                if (!trial.Mounted())
                    *reason = "cannot mount the fault file system: " + trial.Error();
            }
        }
    }
    why = *reason;
    return reason->empty();
}

bool CFaultFs::Start()
{
    m_pid = Spawn({PYTHON, ScriptPath(), m_backingDir.string(), m_mountDir.string(), m_controlPath.string(), "--log",
                   m_logPath.string(), "--die-with-parent"},
                  m_outputPath.string());
    if (m_pid < 0) {
        m_error = std::string("cannot start ") + PYTHON;
        return false;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(MOUNT_SECONDS);
    while (std::chrono::steady_clock::now() < deadline) {
        if (IsMounted())
            return true;
        int status = 0;
        if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
            m_pid = -1;
            m_error = "the file system ended before it was mounted: " + Output();
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    m_error = "not mounted within " + std::to_string(MOUNT_SECONDS) + " s: " + Output();
    return false;
}

void CFaultFs::Stop()
{
    if (m_pid > 0) {
        // SIGTERM ends libfuse's loop, which unmounts on its way out.
        kill(m_pid, SIGTERM);
        bool bEnded = false;
        WaitFor(m_pid, STOP_SECONDS, bEnded);
        if (!bEnded) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
        m_pid = -1;
    }
    // A process that was killed leaves its mount behind, cut off: detach it
    // with whichever tool there is, or the directory could not be removed.
    const std::string dir = m_mountDir.string();
    const std::vector<std::vector<std::string>> unmounts = {{"fusermount3", "-u", "-z", dir},
                                                            {"fusermount", "-u", "-z", dir},
                                                            {"umount", "-l", dir}};
    for (const auto& command : unmounts) {
        if (dir.empty() || !IsMounted())
            break;
        RunCommand(command);
    }
    m_bMounted = false;
}

bool CFaultFs::IsMounted() const
{
    // The fifth field of each line is the mount point.
    std::ifstream in("/proc/self/mountinfo");
    std::string line;
    const std::string want = m_mountDir.string();
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string id, parent, device, root, point;
        if ((fields >> id >> parent >> device >> root >> point) && point == want)
            return true;
    }
    return false;
}

void CFaultFs::WriteControl()
{
    // Written aside and renamed, so the file system never reads half a file
    // and always sees a new inode.
    const std::filesystem::path temp = m_controlPath.string() + ".new";
    {
        std::ofstream out(temp, std::ios::trunc);
        for (const auto& [key, value] : m_settings)
            out << key << '=' << value << '\n';
    }
    std::error_code error;
    std::filesystem::rename(temp, m_controlPath, error);
    if (error)
        ADD_FAILURE() << "cannot write " << m_controlPath << ": " << error.message();
}

void CFaultFs::Set(const std::string& key, const std::string& value)
{
    m_settings[key] = value;
    WriteControl();
}

void CFaultFs::Clear()
{
    m_settings.clear();
    WriteControl();
}

std::string CFaultFs::Log() const
{
    return ReadFile(m_logPath);
}

std::vector<FaultFsRequest> CFaultFs::Requests() const
{
    std::vector<FaultFsRequest> requests;
    std::istringstream in(Log());
    std::string line;
    while (std::getline(in, line)) {
        if (in.eof())
            break;   // a line still being written
        std::vector<std::string> fields;
        std::istringstream parts(line);
        for (std::string field; std::getline(parts, field, '\t');)
            fields.push_back(field);
        if (fields.size() != 5)
            continue;
        FaultFsRequest request;
        request.op = fields[0];
        request.path = fields[1];
        request.offset = std::stoull(fields[2]);
        request.size = std::stoull(fields[3]);
        request.result = fields[4];
        requests.push_back(request);
    }
    return requests;
}

bool CFaultFs::WaitForRequest(const std::string& op, int nTimeoutSeconds) const
{
    // The log grows by megabytes a second under a running benchmark: read
    // only what was added since the last look, from the last line's start.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(nTimeoutSeconds);
    std::streamoff nDone = 0;
    const std::string want = op + "\t";
    do {
        std::ifstream in(m_logPath, std::ios::binary);
        in.seekg(nDone);
        std::string line;
        while (std::getline(in, line)) {
            if (in.eof())
                break;   // a line still being written: looked at again next time
            if (line.rfind(want, 0) == 0)
                return true;
            nDone += static_cast<std::streamoff>(line.size()) + 1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    } while (std::chrono::steady_clock::now() < deadline);
    return false;
}

std::string CFaultFs::Output() const
{
    return ReadFile(m_outputPath);
}
