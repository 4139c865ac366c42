#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The block devices a file system sits on, named as under /sys/class/block
// ("sda2", "nvme0n1p1", "dm-0", "md0", "loop3"). The device the file system
// was mounted from is the one named, never the devices below it (the slaves
// of dm, md or loop): it sees exactly the file system's own traffic.
struct BlockDeviceList
{
    std::vector<std::string> names;   // empty: the traffic cannot be measured
    std::string strReason;            // why names is empty
};

// The devices below the file system that holds pszPath (a directory or a
// file). A file system with no block device of its own (tmpfs, proc, NFS,
// SMB, FUSE, overlay) gives none: nothing is guessed.
BlockDeviceList BlockDevicesBelow(const char* pszPath);

// A btrfs file system's member devices: the entries of its
// /sys/fs/btrfs/<fsid>/devices directory that are block devices under
// pszSysClassBlock. The directories are parameters for tests.
BlockDeviceList BtrfsMemberDevices(const std::string& strDevicesDir,
                                   const std::string& strSysClassBlock = "/sys/class/block");

// What the devices have done since they appeared, summed.
struct DeviceCounters
{
    uint64_t nBytesRead = 0;
    uint64_t nBytesWritten = 0;
    // Requests the devices completed per direction, after the block layer
    // merged what it could: how large the device's requests really were.
    uint64_t nReadsCompleted = 0;
    uint64_t nWritesCompleted = 0;
    // Milliseconds requests spent in the device's queue, weighted by how
    // many were there at once; its growth over a span of time is the
    // average number in flight. Absent from stat lines of fewer than
    // eleven fields (bQueueMs false).
    uint64_t nQueueMs = 0;
    bool bQueueMs = false;
};

// One device's stat line, as far as the counters above need it.
struct DeviceStat
{
    uint64_t nReadsCompleted = 0;
    uint64_t nSectorsRead = 0;
    uint64_t nWritesCompleted = 0;
    uint64_t nSectorsWritten = 0;
    uint64_t nQueueMs = 0;
    bool bQueueMs = false;   // the line has its eleventh field
};

// Reads each device's /sys/class/block/NAME/stat. False, with out left as it
// was, when any of them cannot be read or parsed. Opens one small file per
// device and allocates nothing, so it can be called around every phase.
bool ReadDeviceSectors(const std::vector<std::string>& devices, DeviceCounters& out);

// The sectors read and written of one stat line (its third and seventh
// fields, in 512-byte units whatever the device's sector size). False when
// the line has fewer than seven numbers.
bool ParseDeviceStat(const char* pszLine, uint64_t& nSectorsRead, uint64_t& nSectorsWritten);

// The fields of one stat line DeviceCounters needs. False when the line
// has fewer than seven numbers.
bool ParseDeviceStatLine(const char* pszLine, DeviceStat& stat);

// How the devices were loaded over a phase of one direction.
struct DeviceLoad
{
    // Requests in flight on average, in hundredths; -1 where not measured.
    int32_t nInFlightHundredths = -1;
    // Bytes per request the devices completed on average; 0 where they
    // completed none or were not measured.
    uint64_t nRequestBytes = 0;
};

// The load between two readings nPhaseMs apart, in the direction bRead.
// Counters that went back (a device replaced meanwhile) count nothing.
DeviceLoad LoadBetween(const DeviceCounters& before, const DeviceCounters& after, bool bRead, uint64_t nPhaseMs);

// The device's bytes as a whole percentage of the bytes the benchmark asked
// for, rounded down so that 100 is never shown for less than all of them;
// 999 stands for 999 or more. -1 when nothing was asked for: not measured.
int ShareOfRequested(uint64_t nDeviceBytes, uint64_t nRequestedBytes);
