#pragma once

#include <cstdint>
#include <string>
#include <vector>

// What was tested, so that a result can be read months later on another
// machine: the target's file system, the devices below it, the host and
// the program, and when the run took place. Everything is optional: an
// empty text or a zero number means it could not be read, and is left out
// wherever the context is saved, exported or shown.

// One block device below the target: the device of the file system, or one
// below it (for device-mapper, md and loop devices), or one of a btrfs
// file system's devices.
struct ContextDevice
{
    std::string name;       // its name under /sys/class/block: "nvme0n1p2", "dm-0", "loop3"
    std::string model;      // "Samsung SSD 980 PRO 1TB"
    std::string firmware;   // firmware revision
    std::string vendor;
    uint32_t nLogicalSectorBytes = 0;
    uint32_t nPhysicalSectorBytes = 0;
    int32_t nRotational = -1;   // 1 spinning, 0 not, -1 unknown
    std::string scheduler;      // the I/O scheduler in use: "none", "mq-deadline"
    uint64_t nSizeBytes = 0;
    std::vector<std::string> below;   // names of the devices it stands on (dm, md, loop, partition's disk)
    std::string serial;   // where the kernel shows it to every user; tells two drives of one model apart
};

struct SystemContext
{
    // The target.
    std::string mountPoint;
    std::string fsType;
    std::string mountSource;
    std::string mountOptions;
    uint64_t nTotalBytes = 0;
    uint64_t nFreeBytes = 0;
    std::vector<ContextDevice> devices;

    // The host and the program.
    std::string kernel;   // release: "6.1.0-18-amd64"
    std::string cpuModel;
    uint32_t nCpuCount = 0;
    uint64_t nMemoryBytes = 0;
    std::string programVersion;
    std::string ioBackend;   // "io_uring", "threads", or "synchronous" at queue depth 1

    // When: ISO 8601 with the offset, "2026-12-13T03:10:42+01:00".
    std::string startTime;
    std::string endTime;

    bool IsEmpty() const
    {
        return mountPoint.empty() && fsType.empty() && mountSource.empty() && mountOptions.empty() &&
               nTotalBytes == 0 && nFreeBytes == 0 && devices.empty() && kernel.empty() && cpuModel.empty() &&
               nCpuCount == 0 && nMemoryBytes == 0 && programVersion.empty() && ioBackend.empty() &&
               startTime.empty() && endTime.empty();
    }
};

// Context strings come from the system (model names, mount options): they
// are data, cut at this length wherever they are read.
constexpr size_t MAX_CONTEXT_TEXT = 256;
