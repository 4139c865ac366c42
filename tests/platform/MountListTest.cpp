/*
 * Tests the mount list: ParseMountInfo turns a mountinfo table, from a fixture file or from
 * /proc/self/mountinfo, into MountEntry items, optionally using volume labels and a size lookup,
 * and the tests check which mounts are kept, their order and their display text. Further tests
 * cover the helpers MayNotAnswer, DecodeMountName, ReadVolumeLabels, CheckListedMount and
 * MountOnTopAt, and ListMounts on the running machine. Tests that mount tmpfs skip unless run as
 * root, and the FUSE tests skip without the fault file system.
 */
#include "platform/storage/MountList.h"

#include "platform/base/ByteSizeText.h"
#include "tests/support/FaultFs.h"
#include "tests/support/ReadFile.h"
#include "tests/support/TempDir.h"
#include "tests/support/TmpfsDisk.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sys/mount.h>
#include <thread>
#include <unistd.h>

namespace {
// Fixtures are read from the directory named by the TEST_FIXTURE_DIR macro, so the build must
// define it.
std::string ReadFixture(const char* pszName)
{
    return ReadFile(std::string(TEST_FIXTURE_DIR) + "/" + pszName);
}

// Keeps the order of the entries, so comparing the result with an expected vector also checks the
// order of the table.
std::vector<std::string> MountPoints(const std::vector<MountEntry>& entries)
{
    std::vector<std::string> points;
    for (const auto& e : entries)
        points.push_back(e.strMountPoint);
    return points;
}

// Returns the first entry at that mount point, or null; the pointer points into entries and is
// valid only while that vector lives.
const MountEntry* Find(const std::vector<MountEntry>& entries, const std::string& point)
{
    const auto it =
        std::find_if(entries.begin(), entries.end(), [&](const MountEntry& e) { return e.strMountPoint == point; });
    return it == entries.end() ? nullptr : &*it;
}

// Binary units, each 1024 times the last, matching the "MiB", "GiB" and "TiB" texts expected
// below.
constexpr uint64_t KIB = 1024, MIB = KIB * 1024, GIB = MIB * 1024, TIB = GIB * 1024;

// A tmpfs mounted for one test and unmounted when the object goes.
class CTmpfsMount
{
public:
    // The directory is created first because mount needs an existing target. A failed mount throws
    // nothing; it keeps the strerror text of errno so the test can check Error() and skip. The
    // source name given to mount is what the display text later shows in place of a device.
    CTmpfsMount(const std::filesystem::path& dir, const char* pszOptions, unsigned long nFlags) : m_dir(dir)
    {
        std::filesystem::create_directories(dir);
        if (mount("tarnwick-test", dir.c_str(), "tmpfs", nFlags, pszOptions) == 0)
            m_bMounted = true;
        else
            m_error = std::strerror(errno);
    }
    // Unmounts only what this object mounted; MNT_DETACH detaches the mount even while something
    // still uses it, so a busy mount does not outlive the test.
    ~CTmpfsMount()
    {
        if (m_bMounted)
            umount2(m_dir.c_str(), MNT_DETACH);
    }
    // Copies are deleted so that two objects never unmount the same directory.
    CTmpfsMount(const CTmpfsMount&) = delete;
    CTmpfsMount& operator=(const CTmpfsMount&) = delete;

    // Empty when the mount succeeded.
    const std::string& Error() const { return m_error; }
    std::string Dir() const { return m_dir.string(); }

private:
    std::filesystem::path m_dir;
    bool m_bMounted = false;
    std::string m_error;
};
}

// The expected vector is exactly the kept mounts in table order, so a dropped mount that leaks in
// or a reordered one fails the comparison.
TEST(MountList, DesktopTableListsDisksSharesDatasetsAndFuseMountsInTableOrder)
{
    const auto entries = ParseMountInfo(ReadFixture("desktop.mountinfo"));
    EXPECT_EQ(MountPoints(entries),
              (std::vector<std::string>{"/", "/boot/efi", "/media/user/BACK UP", "/tmp", "/mnt/nas", "/mnt/share",
                                        "/tank/projects", "/home/user/remote", "/media/user/WINDATA", "/mnt/smb3",
                                        "/mnt/cephfs", "/mnt/img"}));
}

TEST(MountList, PseudoImageAndRuntimeMountsAreLeftOut)
{
    const auto points = MountPoints(ParseMountInfo(ReadFixture("desktop.mountinfo")));
    for (const char* left : {"/sys", "/proc", "/dev", "/dev/pts", "/run", "/dev/shm", "/run/lock", "/sys/fs/cgroup",
                             "/sys/fs/bpf", "/proc/sys/fs/binfmt_misc", "/dev/hugepages", "/dev/mqueue",
                             "/sys/kernel/debug", "/snap/core22/1380", "/snap/firefox/4336", "/run/user/1000",
                             "/run/user/1000/gvfs", "/media/user/CDROM", "/sys/fs/fuse/connections"}) {
        // Each point is checked on its own so the trace names the one that was wrongly kept.
        SCOPED_TRACE(left);
        EXPECT_EQ(std::count(points.begin(), points.end(), left), 0);
    }
}

TEST(MountList, ContainerTableKeepsVolumesAndDropsItsOwnFiles)
{
    const auto entries = ParseMountInfo(ReadFixture("container.mountinfo"));
    // The overlay root is the container's own image; /data is mounted twice and listed once.
    EXPECT_EQ(MountPoints(entries), (std::vector<std::string>{"/data", "/work"}));
    ASSERT_EQ(entries.size(), 2u);
    // The text is "(mount point) device, type"; a device shows as its short name, sdb1 here.
    EXPECT_EQ(entries[0].strDisplayText, "(/data) sdb1, xfs");
    EXPECT_EQ(entries[1].strDisplayText, "(/work) trans, 9p");
}

TEST(MountList, WithoutSizesTheTextIsMountPointThenLabelOrDeviceAndType)
{
    // A label takes the device's place in the text, as BACKUP does for /dev/sdb1; an empty label,
    // as for /dev/nvme0n1p1, leaves the device name. Sources that are not devices, such as shares,
    // datasets and sshfs targets, are shown whole.
    const VolumeLabels labels = {{"/dev/sdb1", "BACKUP"}, {"/dev/nvme0n1p1", ""}};
    const auto entries = ParseMountInfo(ReadFixture("desktop.mountinfo"), labels);
    const struct
    {
        const char* point;
        const char* text;
    } cases[] = {
        {"/", "(/) nvme0n1p2, ext4"},
        {"/boot/efi", "(/boot/efi) nvme0n1p1, vfat"},
        {"/media/user/BACK UP", "(/media/user/BACK UP) BACKUP, ext4"},
        {"/tmp", "(/tmp) tmpfs"},
        {"/mnt/nas", "(/mnt/nas) nas.local:/export/data, nfs4"},
        {"/mnt/share", "(/mnt/share) //fileserver/public, cifs"},
        {"/tank/projects", "(/tank/projects) tank/projects, zfs"},
        {"/home/user/remote", "(/home/user/remote) user@host:/srv, fuse.sshfs"},
        {"/media/user/WINDATA", "(/media/user/WINDATA) sdc1, fuseblk"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.point);
        // Entries are found by mount point rather than by index, so this test does not depend on
        // which other mounts are kept.
        const auto it = std::find_if(entries.begin(), entries.end(),
                                     [&](const MountEntry& e) { return e.strMountPoint == c.point; });
        ASSERT_NE(it, entries.end());
        EXPECT_EQ(it->strDisplayText, c.text);
    }
}

// The lookup lambda stands in for the size query. Kept entries are writable with a total of at
// least a MiB, and their text ends with the free bytes, e.g. 3 * TIB / 2 free gives "1.5 TiB
// free". A total of 0 or no answer keeps the entry but leaves the size out of its text; /mnt/tiny
// at 512 KiB is under the minimum, while /mnt/exact at exactly one MiB is kept.
TEST(MountList, OffersWritableMountsOfAMebibyteOrMoreWithTheirFreeSpace)
{
    const struct
    {
        const char* point;
        const char* type;   // of the mount on top, the one asked about
        // nullopt stands for a size that could not be read.
        std::optional<MountSpace> size;
        const char* text;   // null: left out
    } cases[] = {
        {"/", "ext4", MountSpace{500 * GIB, 412 * GIB}, "(/) nvme0n1p2, ext4, 412.0 GiB free"},
        {"/home", "ext4", MountSpace{TIB, 512 * GIB}, "(/home) vg-home, ext4, 512.0 GiB free"},
        {"/home/user/remote", "fuse.sshfs", MountSpace{2 * TIB, 3 * TIB / 2},
         "(/home/user/remote) user@host:/srv, fuse.sshfs, 1.5 TiB free"},
        // A total of 0 is what FUSE and shares say when they do not know.
        {"/home/user/gdrive", "fuse.rclone", MountSpace{0, 0}, "(/home/user/gdrive) gdrive:, fuse.rclone"},
        {"/mnt/bucket", "fuse", MountSpace{256 * TIB, 256 * TIB}, "(/mnt/bucket) s3fs, fuse, 256.0 TiB free"},
        {"/media/user/WINDATA", "fuseblk", MountSpace{931 * GIB, 100 * GIB},
         "(/media/user/WINDATA) WINDATA, fuseblk, 100.0 GiB free"},
        {"/media/user/OLD", "ext4", MountSpace{TIB, TIB}, nullptr},          // mounted read-only
        {"/mnt/snapshot", "btrfs", MountSpace{TIB, TIB}, nullptr},           // its file system is read-only
        {"/mnt/sandbox/python", "tmpfs", MountSpace{4 * KIB, 0}, nullptr},   // read-only and tiny
        {"/mnt/tiny", "tmpfs", MountSpace{512 * KIB, 512 * KIB}, nullptr},
        {"/mnt/exact", "tmpfs", MountSpace{MIB, MIB}, "(/mnt/exact) tmpfs, 1.0 MiB free"},
        {"/mnt/silent", "xfs", std::nullopt, "(/mnt/silent) sdd1, xfs"},   // its size could not be read
        {"/mnt/nas", "nfs4", MountSpace{10 * TIB, 2 * TIB}, "(/mnt/nas) nas.local:/export/data, nfs4, 2.0 TiB free"},
        {"/mnt/covered", "tmpfs", MountSpace{64 * KIB, 64 * KIB}, nullptr},   // a tiny tmpfs over a disk
        {"/run/user/1000/doc", "fuse.portal", MountSpace{TIB, TIB}, nullptr},
        {"/mnt/vault", "fuse.gocryptfs", MountSpace{TIB, TIB}, nullptr},   // read-only
    };
    // Records every mount point the parser asked about, in order, so the test can show which
    // mounts were never asked.
    std::vector<std::string> asked;
    const auto lookup = [&](const MountInfoLine& m) -> std::optional<MountSpace> {
        asked.push_back(m.strMountPoint);
        for (const auto& c : cases)
            if (m.strMountPoint == c.point) {
                // The type must be that of the mount on top, so where mounts stack the parser has
                // to ask with the last table line for that point.
                EXPECT_EQ(m.strType, c.type) << c.point;
                return c.size;
            }
        // A mount that is not among the cases must not be asked about at all; this fails the test
        // and answers with no size.
        ADD_FAILURE() << "asked the size of " << m.strMountPoint;
        return std::nullopt;
    };
    // The labels map /dev/sdc1 to WINDATA, so that entry shows its label instead of sdc1.
    const auto entries = ParseMountInfo(ReadFixture("usable.mountinfo"), {{"/dev/sdc1", "WINDATA"}}, lookup);
    std::vector<std::string> listed;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.point);
        const MountEntry* pEntry = Find(entries, c.point);
        if (!c.text) {
            EXPECT_EQ(pEntry, nullptr);
            continue;
        }
        ASSERT_NE(pEntry, nullptr);
        EXPECT_EQ(pEntry->strDisplayText, c.text);
        listed.push_back(c.point);
    }
    // listed is built in the cases' order from the entries that were found, so this also requires
    // that order and rules out any extra entry.
    EXPECT_EQ(MountPoints(entries), listed);
    // Mounts left out by their table line are never asked: a share may be slow to answer.
    for (const char* point : {"/sys", "/media/user/OLD", "/mnt/snapshot", "/mnt/sandbox/python", "/run/user/1000/doc"})
        EXPECT_EQ(std::count(asked.begin(), asked.end(), point), 0) << point;
}

// Only strType is set; the other fields of MountInfoLine keep their defaults.
TEST(MountList, SharesAndFuseMountsMayNotAnswer)
{
    const struct
    {
        const char* type;
        bool bMayNotAnswer;
    } cases[] = {
        {"nfs4", true},       {"cifs", true},    {"ceph", true},  {"9p", true},     {"fuse", true},
        {"fuse.sshfs", true}, {"fuseblk", true}, {"ext4", false}, {"btrfs", false}, {"xfs", false},
        {"zfs", false},       {"tmpfs", false},  {"vfat", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        MountInfoLine m;
        m.strType = c.type;
        EXPECT_EQ(MayNotAnswer(m), c.bMayNotAnswer);
    }
}

// Three-digit octal escapes (space, tab, backslash) and \x escapes, as in label link names, are
// decoded; an escape cut short, like \04 at the end, is left as it is.
TEST(MountList, NamesLoseTheirEscapes)
{
    const struct
    {
        const char* raw;
        const char* decoded;
    } cases[] = {
        {"/media/BACK\\040UP", "/media/BACK UP"},
        {"/a\\011b", "/a\tb"},
        {"/a\\134b", "/a\\b"},
        {"My\\x20Disk", "My Disk"},
        {"/trailing\\04", "/trailing\\04"},
        {"/plain", "/plain"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.raw);
        EXPECT_EQ(DecodeMountName(c.raw), c.decoded);
    }
}

TEST(MountList, DamagedLinesAreSkipped)
{
    // A line without the " - " separator, or with nothing after it, is dropped quietly, as are
    // garbage and blank lines; only the complete line is kept.
    const auto entries = ParseMountInfo("garbage\n"
                                        "1 2 3:4 / /mnt/x rw\n"
                                        "\n"
                                        "28 1 259:2 / /mnt/ok rw - ext4 /dev/sda3 rw\n"
                                        "29 1 259:3 / /mnt/nosource rw -\n");
    EXPECT_EQ(MountPoints(entries), (std::vector<std::string>{"/mnt/ok"}));
}

TEST(MountList, LabelsAreReadFromLinksToTheirDevices)
{
    CTempDir temp;
    const auto dir = temp.Path();
    std::filesystem::create_directories(dir / "dev");
    std::ofstream(dir / "dev" / "sdz1").put('x');
    std::filesystem::create_directories(dir / "by-label");
    std::filesystem::create_symlink("../dev/sdz1", dir / "by-label" / "My\\x20Disk");
    const VolumeLabels labels = ReadVolumeLabels((dir / "by-label").string());
    ASSERT_EQ(labels.size(), 1u);
    EXPECT_EQ(labels.begin()->first,
              (std::filesystem::canonical(std::filesystem::temp_directory_path()) / dir.filename() / "dev" / "sdz1")
                  .string());
    EXPECT_EQ(labels.begin()->second, "My Disk");
}

TEST(MountList, ThisMachinesListHasOnlyDirectories)
{
    for (const auto& e : ListMounts()) {
        SCOPED_TRACE(e.strMountPoint);
        // Every entry's text must begin with "(mount point) ".
        EXPECT_EQ(e.strDisplayText.rfind("(" + e.strMountPoint + ") ", 0), 0u);
        // Other tests' FUSE mounts may be slowed or stuck on purpose: a stat
        // of ours there would hang this test, as the list itself never does.
        MountInfoLine line;
        // Only type, source and mount point are copied, which is all the MayNotAnswer test above
        // sets.
        line.strType = e.strType;
        line.strSource = e.strSource;
        line.strMountPoint = e.strMountPoint;
        if (!MayNotAnswer(line)) {
            EXPECT_TRUE(std::filesystem::is_directory(e.strMountPoint));
        }
    }
}

TEST(MountList, ThisMachinesListShowsTheFreeSpaceWhereTheTestsRun)
{
    // The mount holding this folder: the longest mount point above it, the last mounted there.
    const std::string here = std::filesystem::canonical(std::filesystem::current_path()).string();
    MountInfoLine holder;
    std::istringstream table(ReadFile("/proc/self/mountinfo"));
    for (std::string line; std::getline(table, line);) {
        MountInfoLine m;
        if (!ParseMountInfoLine(line, m))
            continue;
        // A mount point is above here when it is "/", equal to here, or a prefix followed by "/",
        // so /home is not above /homework.
        const bool bAbove =
            m.strMountPoint == "/" || here == m.strMountPoint || here.rfind(m.strMountPoint + "/", 0) == 0;
        // Using >= rather than > lets a later line for the same point replace an earlier one, so
        // the mount on top wins.
        if (bAbove && m.strMountPoint.size() >= holder.strMountPoint.size())
            holder = m;
    }
    // "/" is always above, so an empty point means no table line could be parsed.
    ASSERT_FALSE(holder.strMountPoint.empty());
    const auto entries = ListMounts();
    const MountEntry* pEntry = Find(entries, holder.strMountPoint);
    if (!pEntry)
        GTEST_SKIP() << here << " is on " << holder.strType << " at " << holder.strMountPoint
                     << ", which is not offered for tests (an overlay or read-only root)";
    ASSERT_TRUE(pEntry->space.has_value()) << pEntry->strDisplayText;
    EXPECT_GE(pEntry->space->nTotalBytes, MIN_LISTED_MOUNT_BYTES);
    // The expected ending uses the same ByteSizeText formatting as the list.
    EXPECT_THAT(pEntry->strDisplayText, testing::EndsWith(", " + ByteSizeText(pEntry->space->nFreeBytes) + " free"));
}

TEST(MountList, ThisMachinesTinyAndReadOnlyTmpfsAreLeftOut)
{
    // Three tmpfs: 512 KiB is under the MiB minimum, one is read-only through MS_RDONLY, and the
    // 64 MiB one must be listed. Each is unmounted by CTmpfsMount's destructor when the test ends,
    // a skip included.
    if (geteuid() != 0)
        GTEST_SKIP() << "mounting tmpfs needs root";
    CTempDir temp;
    const CTmpfsMount tiny(temp.Path() / "tiny", "size=512k", 0);
    const CTmpfsMount readOnly(temp.Path() / "read-only", "size=64m", MS_RDONLY);
    const CTmpfsMount big(temp.Path() / "big", "size=64m", 0);
    for (const CTmpfsMount* p : {&tiny, &readOnly, &big})
        if (!p->Error().empty())
            GTEST_SKIP() << "cannot mount tmpfs at " << p->Dir() << ": " << p->Error();
    const auto entries = ListMounts();
    EXPECT_EQ(Find(entries, tiny.Dir()), nullptr);
    EXPECT_EQ(Find(entries, readOnly.Dir()), nullptr);
    const MountEntry* pBig = Find(entries, big.Dir());
    ASSERT_NE(pBig, nullptr);
    // An empty 64 MiB tmpfs shows all 64 MiB as free, and its source is the name given to mount.
    EXPECT_EQ(pBig->strDisplayText, "(" + big.Dir() + ") tarnwick-test, tmpfs, 64.0 MiB free");
}

TEST(MountList, AFuseMountThatDoesNotAnswerIsListedWithoutItsSize)
{
    SKIP_WITHOUT_FAULTFS();
    CFaultFs fs;
    ASSERT_TRUE(fs.Mounted()) << fs.Error();
    const std::string point = fs.MountDir().string();
    // statfs_hang makes statvfs on the mount not return; the list must still return and show the
    // mount without a size.
    fs.Set("statfs_hang", "1");
    // The list comes back although statvfs on the mount does not.
    const auto entries = ListMounts();
    const MountEntry* pEntry = Find(entries, point);
    ASSERT_NE(pEntry, nullptr);
    EXPECT_EQ(pEntry->strDisplayText, "(" + point + ") faultfs, fuse.faultfs");
    EXPECT_FALSE(pEntry->space.has_value());
    // Once it answers again, a later list has its size.
    fs.Clear();
    bool bSized = false;
    // Polls up to 600 times at 100 ms, about a minute, since the size may appear only in a later
    // list.
    for (int i = 0; i < 600 && !bSized; ++i) {
        const auto later = ListMounts();
        const MountEntry* pLater = Find(later, point);
        ASSERT_NE(pLater, nullptr);
        bSized = pLater->space.has_value();
        if (!bSized)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_TRUE(bSized);
}

TEST(MountList, AListedMountIsCheckedAgainstTheTableAsItIsNow)
{
    // Two mounts stack at /media/card: id 41 below and 52 on top. A listed entry matching the top
    // mount's id, source and type is Mounted; one covered by another mount, or whose source or
    // type differs, is Replaced; one with no mount at that exact point is Gone.
    const std::string table = "22 1 8:2 / / rw - ext4 /dev/sda2 rw\n"
                              "40 22 0:50 / /media/usb rw - vfat /dev/sdb1 rw\n"
                              "41 22 0:51 / /media/card rw - vfat /dev/sdc1 rw\n"
                              "52 41 0:52 / /media/card rw - exfat /dev/sdd1 rw\n";
    struct Case
    {
        MountEntry listed;
        ListedMountState state;
    };
    const Case cases[] = {
        {{"/media/usb", "", "/dev/sdb1", "vfat", std::nullopt, 40}, ListedMountState::Mounted},
        // Mounted over since it was listed: what a test writes goes to the mount on top.
        {{"/media/card", "", "/dev/sdc1", "vfat", std::nullopt, 41}, ListedMountState::Replaced},
        {{"/media/card", "", "/dev/sdd1", "exfat", std::nullopt, 52}, ListedMountState::Mounted},
        // An id the kernel gave again to another file system.
        {{"/media/usb", "", "/dev/sde1", "vfat", std::nullopt, 40}, ListedMountState::Replaced},
        {{"/media/usb", "", "/dev/sdb1", "ext4", std::nullopt, 40}, ListedMountState::Replaced},
        {{"/media/stick", "", "/dev/sdf1", "vfat", std::nullopt, 60}, ListedMountState::Gone},
        // A folder below a mount is no mount point.
        {{"/media/usb/sub", "", "/dev/sdb1", "vfat", std::nullopt, 40}, ListedMountState::Gone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.listed.strMountPoint + " " + c.listed.strSource);
        EXPECT_EQ(CheckListedMount(table, c.listed), c.state);
    }
    // MountOnTopAt gives the last line for that exact point, the exfat one; /media has no mount of
    // its own, and a point below it does not count.
    EXPECT_EQ(MountOnTopAt(table, "/media/card")->strSource, "/dev/sdd1");
    EXPECT_FALSE(MountOnTopAt(table, "/media").has_value());
}

TEST(MountList, ThisMachinesMountThatGoesAwayOrIsReplacedIsToldApart)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "mounting tmpfs needs root";
    CTempDir temp;
    CTmpfsDisk disk(temp.Path() / "disk");
    if (const std::string error = disk.Mount("tarnwick-first"); !error.empty())
        GTEST_SKIP() << "cannot mount tmpfs at " << disk.Dir() << ": " << error;
    const auto entries = ListMounts(RemoteSizes::NotAsked);
    const MountEntry* pListed = Find(entries, disk.Dir());
    ASSERT_NE(pListed, nullptr);
    const MountEntry listed = *pListed;
    // The id must come from the live table, since CheckListedMount compares it below.
    EXPECT_NE(listed.nMountId, 0u);
    EXPECT_EQ(CheckListedMount(ReadMountTable(), listed), ListedMountState::Mounted);

    disk.Unmount();
    EXPECT_EQ(CheckListedMount(ReadMountTable(), listed), ListedMountState::Gone);

    ASSERT_EQ(disk.Mount("tarnwick-second"), "");
    // The second mount has another source name, so the listed entry no longer matches the mount at
    // its point.
    EXPECT_EQ(CheckListedMount(ReadMountTable(), listed), ListedMountState::Replaced);
}
