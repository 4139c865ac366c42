// The save at the end of an unattended run: a link put at the result file's
// name while the test runs is never written through, a result file that
// cannot be saved is refused before the run, a save that fails says why in
// the run log and the exit status, and a name of any allowed length saves.
#include "Confinement.h"
#include "CreateWatch.h"
#include "ProgramRunner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <sys/stat.h>

using namespace e2e;

namespace {
// Run once with tarnwick -x and once with tarnwick-run.
class UnattendedSave : public UnattendedProgram
{
};
}

TEST_P(UnattendedSave, LinkPlantedDuringTheRunIsNotWrittenThrough)
{
    CTempDir dir;
    const auto bmk = dir.Path() / "t.bmk";
    const auto victim = dir.Path() / "victim";
    const std::string victimText = "a file nobody meant to save over\n";
    WriteFile(victim, victimText);
    BmkSettings settings;
    settings.drive = dir.Path().string();
    WriteFile(bmk, BmkText(settings));

    // The test file is made once the result file has been read: from then
    // on the run has the file it will save over.
    CCreateWatch watch(dir.Path());
    bool bPlanted = false;
    const ProgramResult run = RunProgram({"-f", "t.bmk", "-x"}, dir.Path(), 120, [&](pid_t) {
        if (!watch.Wait("benchtst.$$$", 60))
            return;
        std::filesystem::remove(bmk);
        std::filesystem::create_symlink(victim, bmk);
        bPlanted = true;
    });
    ASSERT_TRUE(bPlanted);
    ASSERT_TRUE(run.bEnded) << run.err;
    EXPECT_EQ(run.nStatus, 1) << run.err;
    EXPECT_EQ(ReadFile(victim), victimText);
    EXPECT_TRUE(std::filesystem::is_symlink(bmk));
    const std::string log = ReadFile(dir.Path() / "t.log");
    EXPECT_NE(log.find("Testing completed sucessfully.\r\n"), std::string::npos) << log;
    const std::string failed = "Failed to save results.\r\nThe file was replaced since it was opened: another file "
                               "or a link has its name now.\r\n";
    EXPECT_NE(log.find(failed), std::string::npos) << log;
    EXPECT_LT(log.find("Testing completed"), log.find("Failed to save results."));
    EXPECT_NE(run.out.find("Failed to save results.\nThe file was replaced"), std::string::npos) << run.out;
    EXPECT_NE(run.err.find("Failed to save results.\nThe file was replaced"), std::string::npos) << run.err;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
        EXPECT_EQ(entry.path().filename().string().find(".t.bmk."), std::string::npos) << entry.path();
}

namespace {

// A result file that the run could not save over is refused before anything
// runs: the reason and the file on standard error, status 1, no test file,
// no log, the file as it was.
struct RefusedCase
{
    const char* name;
    mode_t fileMode;
    mode_t dirMode;
    const char* reason;   // after "Unable to save results to DIR/t.bmk: "; %s stands for DIR
};

void ExpectRefusedBeforeTheRun(const RefusedCase& c,
                               const std::function<std::vector<std::string>(const std::string&)>& wrap)
{
    SCOPED_TRACE(c.name);
    CTempDir home;
    CTempDir dir;
    const auto bmk = dir.Path() / "t.bmk";
    BmkSettings settings;
    settings.drive = dir.Path().string();
    const std::string original = BmkText(settings);
    WriteFile(bmk, original);
    ASSERT_EQ(::chmod(bmk.c_str(), c.fileMode), 0);
    ASSERT_EQ(::chmod(dir.Path().c_str(), c.dirMode), 0);
    const std::string folder = dir.Path().string();
    const ProgramResult run =
        RunProgram({"-f", "t.bmk", "-x"}, dir.Path(), 120, {}, PrivateHome(home.Path()), wrap(folder));
    ::chmod(dir.Path().c_str(), 0755);
    ASSERT_TRUE(run.bEnded) << run.err;
    EXPECT_EQ(run.nStatus, 1) << run.err;
    std::string reason = c.reason;
    if (const size_t at = reason.find("%s"); at != std::string::npos)
        reason.replace(at, 2, folder);
    EXPECT_EQ(run.err, "Unable to save results to " + bmk.string() + ": " + reason + ". The test was not run.\n");
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(ReadFile(bmk), original);
    EXPECT_EQ(SortedNames(dir.Path()), (std::vector<std::string>{"stderr.txt", "stdout.txt", "t.bmk"}));
}

}

// Root passes permission bits, so the program runs as nobody here.
TEST_P(UnattendedSave, AResultFileItsUserCannotWriteIsRefusedBeforeTheRun)
{
    if (const std::string why = WhyNoOtherUser(); !why.empty())
        GTEST_SKIP() << why;
    const RefusedCase cases[] = {
        {"read-only file", 0444, 0777, "no permission to replace the file"},
        {"read-only folder", 0666, 0555, "no permission to write in the folder %s"},
    };
    for (const RefusedCase& c : cases)
        ExpectRefusedBeforeTheRun(c, [](const std::string&) { return AsNobody(); });
}

// A read-only mount stops root too: the folder bound read-only over itself
// in the program's own mount namespace, gone when it ends.
TEST_P(UnattendedSave, AResultFileOnAReadOnlyFileSystemIsRefusedBeforeTheRun)
{
    if (const std::string why = WhyNoPrivateMounts(); !why.empty())
        GTEST_SKIP() << why;
    ExpectRefusedBeforeTheRun({"read-only file system", 0644, 0755, "the folder %s is on a read-only file system"},
                              [](const std::string& folder) {
                                  const std::string q = "'" + folder + "'";
                                  // cd again: the working folder was entered before the mount.
                                  return InPrivateMounts("mount --bind " + q + " " + q +
                                                         " && mount -o remount,bind,ro " + q + " && cd " + q);
                              });
}

// A full disk shows only when the results are written: the run is logged,
// the save fails with the reason after the familiar line, status 1, and the
// old file stays. The result file sits on a tiny tmpfs of the program's own
// mount namespace, filled before it starts; the test and the log are elsewhere.
TEST_P(UnattendedSave, AFullDiskAtTheSaveIsNamedAsTheReason)
{
    if (const std::string why = WhyNoPrivateMounts(); !why.empty())
        GTEST_SKIP() << why;
    CTempDir dir;
    const std::filesystem::path mnt = dir.Path() / "mnt";
    std::filesystem::create_directory(mnt);
    BmkSettings settings;
    settings.drive = dir.Path().string();
    const std::string original = BmkText(settings);
    WriteFile(dir.Path() / "t.src", original);
    const std::string m = mnt.string();
    const std::string setup = "mount -t tmpfs -o size=64k tarnwick-full '" + m + "' && cp '" +
                              (dir.Path() / "t.src").string() + "' '" + m + "/t.bmk' && { head -c 1M /dev/zero > '" +
                              m + "/filler' 2>/dev/null; test -s '" + m + "/filler'; }";
    const std::string log = (dir.Path() / "run.log").string();
    const ProgramResult run =
        RunProgram({"-f", m + "/t.bmk", "-x", "-g", log}, dir.Path(), 120, {}, {}, InPrivateMounts(setup));
    ASSERT_TRUE(run.bEnded) << run.err;
    EXPECT_EQ(run.nStatus, 1) << run.err << run.out;
    const std::string text = ReadFile(log);
    EXPECT_NE(text.find("Testing completed sucessfully.\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Running t.bmk....\r\nFailed to save results.\r\nNo space left on device.\r\n"),
              std::string::npos)
        << text;
    EXPECT_NE(run.err.find("Failed to save results.\nNo space left on device.\n"), std::string::npos) << run.err;
    // The mount went with the program: nothing is left mounted here.
    EXPECT_TRUE(std::filesystem::is_empty(mnt));
}

// The longest name a folder allows (255 bytes: 83 CJK characters, "ab" and
// ".bmk") saves like any other, with no temporary left beside it.
TEST_P(UnattendedSave, TheLongestNameSavesItsResults)
{
    CTempDir dir;
    std::string name;
    for (int i = 0; i < 83; ++i)
        name += "\xE6\xB8\xAC";   // one CJK character, three bytes
    name += "ab.bmk";
    ASSERT_EQ(name.size(), 255u);
    const auto bmk = dir.Path() / name;
    BmkSettings settings;
    settings.drive = dir.Path().string();
    WriteFile(bmk, BmkText(settings));
    const ProgramResult run = RunProgram({"-f", name, "-x"}, dir.Path());
    ASSERT_TRUE(run.bEnded) << run.err;
    EXPECT_EQ(run.nStatus, 0) << run.err;
    EXPECT_NE(ReadFile(bmk).find("<iosize>4096</iosize>"), std::string::npos);
    std::vector<std::string> expected = {"stderr.txt", "stdout.txt", name.substr(0, name.size() - 3) + "log", name};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(SortedNames(dir.Path()), expected);
}

INSTANTIATE_TEST_SUITE_P(Programs, UnattendedSave, ::testing::ValuesIn(UNATTENDED_PROGRAMS), ProgramTestName);
