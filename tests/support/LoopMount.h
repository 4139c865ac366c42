#pragma once

// A small file system image made and mounted for one test on a loop device,
// directly or on a partition or a device-mapper target above it. Needs root,
// losetup, the file system's mkfs and the layer's kernel support; Unavailable
// and Make say which is missing, as a reason to skip.

#include "tests/support/TempDir.h"

#include <cstdint>
#include <string>

// Runs a command through the shell; its output (with standard error) comes
// back in out for messages.
bool RunCommand(const std::string& command, std::string& out);
bool HaveCommand(const std::string& name);

// What the file system is made on.
enum class LoopLayer
{
    LOOP,            // the loop device itself
    PARTITION,       // the first partition of a partitioned loop device
    DEVICE_MAPPER,   // a linear device-mapper target over the loop device
};

// The name under /sys/class/block of the block device node at path; empty
// when path is no block device.
std::string BlockDeviceName(const std::string& path);

// An image file attached to a loop device, with the layer asked for on top,
// formatted and mounted; all of it undone when the object goes, whatever the
// test did meanwhile.
class CLoopMount
{
public:
    CLoopMount() = default;
    ~CLoopMount();
    CLoopMount(const CLoopMount&) = delete;
    CLoopMount& operator=(const CLoopMount&) = delete;

    // Why such a mount cannot be tried here (not root, losetup or the mkfs
    // command's program missing, dmsetup missing for DEVICE_MAPPER); empty
    // when it can.
    static std::string Unavailable(LoopLayer layer, const std::string& mkfsCommand);

    // Empty on success, else why it could not be done (a reason to skip).
    // mkfsCommand is the program and its options; the device is appended.
    // mountData goes to mount(2) as the file system's options ("compress=zstd").
    std::string Make(LoopLayer layer, const std::string& fsType, const std::string& mkfsCommand, uint64_t nImageBytes,
                     const std::string& mountData = {});

    // Unmounts and mounts the same file system again with other options;
    // empty on success, else why not.
    std::string Remount(const std::string& mountData);

    const std::string& MountDir() const { return m_mountDir; }
    // The name under /sys/class/block of the device mounted: "loop3",
    // "loop3p1", "dm-0".
    const std::string& DeviceName() const { return m_deviceName; }

private:
    std::string Mount(const std::string& mountData);

    CTempDir m_dir;
    std::string m_loopDevice;
    std::string m_mapperName;
    std::string m_device;   // the node mounted
    std::string m_deviceName;
    std::string m_fsType;
    std::string m_mountDir;
    bool m_bMounted = false;
};
