#include "platform/storage/MountProbe.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdint>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

struct MountProbeState
{
    std::string strPath;
    // Held by the list that waits on the pipe; a second list waits for it
    // only until its own deadline.
    std::timed_mutex mutex;
    int fd = -1;   // the answer pipe's read end while the probe is under way
    bool bDone = false;
    std::optional<MountProbe> probe;   // none when the probe ended without answering
};

namespace {
// A probing process that can still be killed ends itself after this long,
// so a share that never answers does not collect stuck processes.
constexpr unsigned PROBE_LIFETIME_SECONDS = 60;
// The highest descriptor closed one by one where close_range is missing.
constexpr long MAX_CLOSED_FD = 65536;

// The answer as the probing process writes it: one write far below
// PIPE_BUF, so it arrives whole or not at all.
struct ProbeRecord
{
    uint8_t bDirectory;
    uint8_t bSpace;
    uint64_t nTotalBytes;
    uint64_t nFreeBytes;
};

// Probes under way, by mount point, across lists, and the intermediate
// processes not yet reaped. Never destroyed: lists may run until exit.
struct PendingProbes
{
    std::mutex mutex;
    std::map<std::string, std::shared_ptr<MountProbeState>> probes;
    std::vector<pid_t> unreaped;
};

PendingProbes& Pending()
{
    static PendingProbes* pPending = new PendingProbes;
    return *pPending;
}

uint64_t Bytes(uint64_t nBlocks, uint64_t nBlockSize)
{
    uint64_t nBytes = 0;
    // Some FUSE file systems report absurd block counts for "unlimited".
    return __builtin_mul_overflow(nBlocks, nBlockSize, &nBytes) ? UINT64_MAX : nBytes;
}

// Closes [nFirst, nLast], in one call where the kernel has it.
void CloseRange(int nFirst, long nLast)
{
    if (nFirst > nLast)
        return;
#ifdef SYS_close_range
    if (syscall(SYS_close_range, static_cast<unsigned>(nFirst), static_cast<unsigned>(nLast), 0u) == 0)
        return;
#endif
    struct rlimit limit = {};
    const long nLimit = getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < MAX_CLOSED_FD
                            ? static_cast<long>(limit.rlim_cur) - 1
                            : MAX_CLOSED_FD;
    for (long fd = nFirst; fd <= nLast && fd <= nLimit; ++fd)
        close(static_cast<int>(fd));
}

// The probing process. Only async-signal-safe calls: the process was forked
// from one with other threads, whose locks it holds as they were.
[[noreturn]] void ProbeAndAnswer(const char* pszPath, int fd)
{
    // It may stay stuck long after we are gone: it must hold nothing of ours,
    // such as a pipe to a log reader that would then never see its end.
    CloseRange(0, fd - 1);
    CloseRange(fd + 1, UINT_MAX);
    (void)!chdir("/");
    // Our handlers mean nothing here, and the alarm must be able to end it.
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    for (int nSignal = 1; nSignal < NSIG; ++nSignal)
        sigaction(nSignal, &action, nullptr);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    alarm(PROBE_LIFETIME_SECONDS);

    // stat and statfs are plain system calls: no lock, no allocation.
    ProbeRecord record = {};
    struct stat st = {};
    record.bDirectory = stat(pszPath, &st) == 0 && S_ISDIR(st.st_mode);
    struct statfs sfs = {};
    if (statfs(pszPath, &sfs) == 0) {
        const uint64_t nBlockSize = sfs.f_frsize ? sfs.f_frsize : sfs.f_bsize;
        record.bSpace = 1;
        record.nTotalBytes = Bytes(sfs.f_blocks, nBlockSize);
        record.nFreeBytes = Bytes(sfs.f_bavail, nBlockSize);
    }
    (void)!write(fd, &record, sizeof(record));
    _exit(0);
}

// Reaps pid if it has ended; true also when it is not ours to reap (SIGCHLD ignored).
bool Reaped(pid_t pid)
{
    int nStatus = 0;
    pid_t nResult;
    do
        nResult = waitpid(pid, &nStatus, WNOHANG);
    while (nResult < 0 && errno == EINTR);
    return nResult == pid || (nResult < 0 && errno == ECHILD);
}

void ReapFinished(PendingProbes& pending)
{
    std::erase_if(pending.unreaped, Reaped);
}

// Milliseconds left until deadline, rounded up, so a wait never spins.
int MsLeft(std::chrono::steady_clock::time_point deadline)
{
    const auto left = deadline - std::chrono::steady_clock::now();
    if (left <= std::chrono::steady_clock::duration::zero())
        return 0;
    return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(left).count());
}

// Reaps the intermediate process, which exits as soon as it has forked. Its
// exit can still block (closing a descriptor on a FUSE mount that does not
// answer flushes it), so it gets until the deadline and is reaped later if
// need be.
void ReapBy(pid_t pid, std::chrono::steady_clock::time_point deadline, PendingProbes& pending)
{
    const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    while (!Reaped(pid)) {
        const int nLeft = MsLeft(deadline);
        if (nLeft == 0) {
            pending.unreaped.push_back(pid);
            break;
        }
        if (pidfd >= 0) {
            pollfd pfd = {pidfd, POLLIN, 0};
            poll(&pfd, 1, nLeft);
        } else {
            usleep(1000);
        }
    }
    if (pidfd >= 0)
        close(pidfd);
}

// Starts the probing process for the path; null when it cannot be started.
std::shared_ptr<MountProbeState> StartProbe(const std::string& strPath, std::chrono::steady_clock::time_point deadline,
                                            PendingProbes& pending)
{
    int aPipe[2];
    if (pipe2(aPipe, O_CLOEXEC) != 0)
        return nullptr;
    const char* pszPath = strPath.c_str();
    // Forked twice: the process in between exits at once, so the one that
    // probes is the init process's child and never ours, and a probe stuck
    // for good cannot hold us when we exit.
    const pid_t child = _Fork();
    if (child == 0) {
        close(aPipe[0]);
        const pid_t grandchild = _Fork();
        if (grandchild == 0)
            ProbeAndAnswer(pszPath, aPipe[1]);
        _exit(grandchild < 0 ? 1 : 0);
    }
    close(aPipe[1]);
    if (child < 0) {
        close(aPipe[0]);
        return nullptr;
    }
    ReapBy(child, deadline, pending);
    auto state = std::make_shared<MountProbeState>();
    state->strPath = strPath;
    state->fd = aPipe[0];
    return state;
}

// The probe has answered, or ended without: it is no longer under way.
void Finish(MountProbeState& state, std::optional<MountProbe> probe)
{
    close(state.fd);
    state.fd = -1;
    state.bDone = true;
    state.probe = probe;
    PendingProbes& pending = Pending();
    std::lock_guard lock(pending.mutex);
    if (const auto it = pending.probes.find(state.strPath); it != pending.probes.end() && it->second.get() == &state)
        pending.probes.erase(it);
}
}

MountProbe ProbeMountPoint(const std::string& strPath)
{
    MountProbe probe;
    struct stat st = {};
    probe.bDirectory = stat(strPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    struct statvfs vfs = {};
    if (statvfs(strPath.c_str(), &vfs) == 0) {
        const uint64_t nBlockSize = vfs.f_frsize ? vfs.f_frsize : vfs.f_bsize;
        probe.space = MountSpace{Bytes(vfs.f_blocks, nBlockSize), Bytes(vfs.f_bavail, nBlockSize)};
    }
    return probe;
}

CMountProbes::CMountProbes(std::chrono::milliseconds wait) : m_deadline(std::chrono::steady_clock::now() + wait) {}

CMountProbes::~CMountProbes()
{
    PendingProbes& pending = Pending();
    std::lock_guard lock(pending.mutex);
    ReapFinished(pending);
}

void CMountProbes::Start(const std::string& strPath)
{
    if (m_probes.count(strPath))
        return;
    PendingProbes& pending = Pending();
    std::lock_guard lock(pending.mutex);
    ReapFinished(pending);
    if (const auto it = pending.probes.find(strPath); it != pending.probes.end()) {
        m_probes[strPath] = it->second;
        return;
    }
    std::shared_ptr<MountProbeState> state = StartProbe(strPath, m_deadline, pending);
    if (!state)
        return;
    pending.probes[strPath] = state;
    m_probes[strPath] = std::move(state);
}

std::optional<MountProbe> CMountProbes::Answer(const std::string& strPath)
{
    const auto it = m_probes.find(strPath);
    if (it == m_probes.end())
        return std::nullopt;
    MountProbeState& state = *it->second;
    std::unique_lock lock(state.mutex, m_deadline);
    if (!lock.owns_lock())
        return std::nullopt;
    while (!state.bDone) {
        // Past the deadline an answer already in the pipe is still taken.
        pollfd pfd = {state.fd, POLLIN, 0};
        const int nReady = poll(&pfd, 1, MsLeft(m_deadline));
        if (nReady < 0 && errno == EINTR)
            continue;
        if (nReady == 0)
            return std::nullopt;   // still under way; a later list waits on it again
        ProbeRecord record = {};
        const ssize_t nRead = nReady < 0 ? -1 : read(state.fd, &record, sizeof(record));
        if (nRead < 0 && errno == EINTR)
            continue;
        if (nRead != static_cast<ssize_t>(sizeof(record))) {
            Finish(state, std::nullopt);   // it ended without an answer (killed by its alarm)
            break;
        }
        MountProbe probe;
        probe.bDirectory = record.bDirectory != 0;
        if (record.bSpace)
            probe.space = MountSpace{record.nTotalBytes, record.nFreeBytes};
        Finish(state, probe);
    }
    return state.probe;
}
