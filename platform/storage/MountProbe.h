#pragma once

#include "platform/storage/MountList.h"

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>

// What stat and statvfs say of a mount point.
struct MountProbe
{
    bool bDirectory = false;
    std::optional<MountSpace> space;   // none when statvfs failed
};

// Asks at once, on this thread: for file systems the kernel answers itself.
MountProbe ProbeMountPoint(const std::string& strPath);

struct MountProbeState;

// Probes that may never return (a share whose server is gone), each in a
// process of its own, with one deadline for all of them. A thread blocked in
// such a call sleeps uninterruptibly and would keep this process from ever
// ending, even by SIGKILL; a probing process is orphaned at once instead (its
// parent exits as soon as it has started it), so it is never ours to wait
// for, and its answer comes back through a pipe. A mount point whose probe
// is still stuck from an earlier list is waited on again instead of probed
// twice, so a dead share holds one process however often the list is filled.
class CMountProbes
{
public:
    // The deadline is wait from now.
    explicit CMountProbes(std::chrono::milliseconds wait);
    ~CMountProbes();
    CMountProbes(const CMountProbes&) = delete;
    CMountProbes& operator=(const CMountProbes&) = delete;

    // Starts a probe of the path, once per path.
    void Start(const std::string& strPath);
    // The probe's answer, waiting at most until the deadline; none when it
    // has not answered by then or could not be started.
    std::optional<MountProbe> Answer(const std::string& strPath);

private:
    std::chrono::steady_clock::time_point m_deadline;
    std::map<std::string, std::shared_ptr<MountProbeState>> m_probes;
};
