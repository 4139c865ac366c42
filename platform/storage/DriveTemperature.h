#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The temperature sensors of the drives below a file system: the hwmon
// files the kernel offers without root for NVMe drives (their controller's
// hwmon, named "nvme") and for SATA drives with the drivetemp module. A
// virtual disk has none: then nothing is read and nothing is guessed.

// The temp1_input files of the drives below the named block devices (as
// under strSys/class/block): a partition stands for its disk, and a
// device-mapper, md or loop device for the devices below it (its slaves).
// Each file once; none for devices without a sensor.
std::vector<std::string> DriveTemperatureFiles(const std::vector<std::string>& names, const std::string& strSys = "/sys");

// The hottest reading of the files now, in millidegrees Celsius. False
// when none could be read. One small read per file; for NVMe each is a
// command to the drive, so callers read it once a second at most.
bool ReadHottestTemperature(const std::vector<std::string>& files, int32_t& nMilliC);
