/*
 * Answers stat and statvfs questions about mount points from detached threads, so a call that
 * hangs cannot block the caller past a deadline. A probe's state is shared by its thread, by a
 * process-wide table of probes under way keyed by path, and by each CMountProbes that asked. A
 * path already being probed is joined, not probed again. Answer waits until the list's deadline,
 * fixed at construction, and gives nothing when the probe has not finished.
 */
#include "platform/MountProbe.h"

#include <condition_variable>
#include <mutex>
#include <pthread.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

struct MountProbeState
{
    std::string strPath;
    std::mutex mutex;
    std::condition_variable answered;
    bool bDone = false;
    MountProbe probe;
};

namespace {
// Probes under way, by mount point, across lists. Never destroyed: the
// thread of a stuck probe may outlive main.
struct PendingProbes
{
    std::mutex mutex;
    std::map<std::string, std::shared_ptr<MountProbeState>> probes;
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

void* RunProbe(void* pArg)
{
    // The thread copies the shared_ptr and deletes the heap copy Start made for it, which keeps
    // the state alive while the probe runs.
    const std::shared_ptr<MountProbeState> state = *static_cast<std::shared_ptr<MountProbeState>*>(pArg);
    delete static_cast<std::shared_ptr<MountProbeState>*>(pArg);
    const MountProbe probe = ProbeMountPoint(state->strPath);
    {
        std::lock_guard lock(state->mutex);
        state->probe = probe;
        state->bDone = true;
    }
    state->answered.notify_all();
    PendingProbes& pending = Pending();
    std::lock_guard lock(pending.mutex);
    // The entry is erased only while it still points to this state; later lists then start a fresh
    // probe.
    if (const auto it = pending.probes.find(state->strPath); it != pending.probes.end() && it->second == state)
        pending.probes.erase(it);
    return nullptr;
}
}

MountProbe ProbeMountPoint(const std::string& strPath)
{
    MountProbe probe;
    struct stat st = {};
    probe.bDirectory = stat(strPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    struct statvfs vfs = {};
    if (statvfs(strPath.c_str(), &vfs) == 0) {
        // f_blocks and f_bavail count f_frsize units; f_bsize stands in when f_frsize is 0.
        const uint64_t nBlockSize = vfs.f_frsize ? vfs.f_frsize : vfs.f_bsize;
        probe.space = MountSpace{Bytes(vfs.f_blocks, nBlockSize), Bytes(vfs.f_bavail, nBlockSize)};
    }
    return probe;
}

CMountProbes::CMountProbes(std::chrono::milliseconds wait) : m_deadline(std::chrono::steady_clock::now() + wait) {}

CMountProbes::~CMountProbes() = default;

void CMountProbes::Start(const std::string& strPath)
{
    if (m_probes.count(strPath))
        return;
    PendingProbes& pending = Pending();
    std::lock_guard lock(pending.mutex);
    if (const auto it = pending.probes.find(strPath); it != pending.probes.end()) {
        m_probes[strPath] = it->second;
        return;
    }
    auto state = std::make_shared<MountProbeState>();
    state->strPath = strPath;
    auto* pArg = new std::shared_ptr<MountProbeState>(state);
    pthread_t thread;
    // When no thread starts, nothing is recorded, so Answer returns nullopt and a later Start may
    // try again.
    if (pthread_create(&thread, nullptr, &RunProbe, pArg) != 0) {
        delete pArg;
        return;
    }
    pthread_detach(thread);
    pending.probes[strPath] = state;
    m_probes[strPath] = std::move(state);
}

std::optional<MountProbe> CMountProbes::Answer(const std::string& strPath)
{
    const auto it = m_probes.find(strPath);
    if (it == m_probes.end())
        return std::nullopt;
    MountProbeState& state = *it->second;
    std::unique_lock lock(state.mutex);
    if (!state.answered.wait_until(lock, m_deadline, [&] { return state.bDone; }))
        return std::nullopt;
    return state.probe;
}
