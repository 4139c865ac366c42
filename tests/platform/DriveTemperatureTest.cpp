#include "platform/storage/DriveTemperature.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

const std::string SYS = std::string(TEST_FIXTURE_DIR) + "/temperature/sys";

// Which fixture drives' sensors a list of names reaches: nvme0 (41.85 C),
// sda (35 C, drivetemp), sdb (a sensor that reads garbage); vda has none.
TEST(DriveTemperature, SensorsOfTheDrivesBelowTheNamedDevices)
{
    const struct
    {
        const char* pszName;
        std::vector<std::string> names;
        std::vector<std::string> drives;   // the ata or nvme folder of each sensor found
        bool bRead;
        int32_t nMilliC;
    } cases[] = {
        {"an NVMe disk", {"nvme0n1"}, {"nvme0"}, true, 41850},
        {"its partition", {"nvme0n1p2"}, {"nvme0"}, true, 41850},
        {"a device-mapper target on the partition", {"dm-0"}, {"nvme0"}, true, 41850},
        {"a SATA disk with drivetemp", {"sda"}, {"ata1"}, true, 35000},
        {"two drives: the hotter", {"sda", "nvme0n1p2", "nvme0n1"}, {"ata1", "nvme0"}, true, 41850},
        {"a sensor that reads garbage", {"sdb"}, {"ata2"}, false, 0},
        {"a virtual disk", {"vda"}, {}, false, 0},
        {"names that are no device", {"..", "", "nope", "a/b"}, {}, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszName);
        const std::vector<std::string> files = DriveTemperatureFiles(c.names, SYS);
        ASSERT_EQ(files.size(), c.drives.size());
        for (size_t i = 0; i < files.size(); ++i)
            EXPECT_NE(files[i].find("/" + c.drives[i] + "/"), std::string::npos) << files[i];
        int32_t nMilliC = -1;
        EXPECT_EQ(ReadHottestTemperature(files, nMilliC), c.bRead);
        if (c.bRead) {
            EXPECT_EQ(nMilliC, c.nMilliC);
        }
    }
}

} // namespace
