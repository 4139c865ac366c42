// An unattended run leaves the window's recent files as they were: scripted
// runs must not fill a user's File menu with files that are soon gone.
#include "ProgramRunner.h"

#include <gtest/gtest.h>

using namespace e2e;

TEST(UnattendedRecentFiles, ARunLeavesTheRecentFilesAsTheyWere)
{
    CTempDir dir;
    const auto config = dir.Path() / "config";
    const auto settings = config / "Vessary" / "Tarnwick.conf";
    const EnvChanges env = {{}, {"HOME=" + dir.Path().string(), "XDG_CONFIG_HOME=" + config.string()}};
    const auto bmk = dir.Path() / "t.bmk";
    BmkSettings test;
    test.drive = dir.Path().string();
    WriteFile(bmk, BmkText(test));

    // Without a settings file none is made; with one, its bytes stay.
    const std::string seeded = "[Recent%20File%20List]\nFile1=/home/user/kept.bmk\n";
    for (const bool bSeeded : {false, true}) {
        SCOPED_TRACE(bSeeded ? "with a list" : "without one");
        if (bSeeded) {
            std::filesystem::create_directories(settings.parent_path());
            WriteFile(settings, seeded);
        }
        const ProgramResult run = RunProgram({"-f", bmk.string(), "-x"}, dir.Path(), 120, {}, env);
        ASSERT_TRUE(run.bEnded) << run.err;
        EXPECT_EQ(run.nStatus, 0) << run.err;
        EXPECT_NE(ReadFile(bmk).find("<readbps>"), std::string::npos);   // it ran and saved
        if (bSeeded)
            EXPECT_EQ(ReadFile(settings), seeded);
        else
            EXPECT_FALSE(std::filesystem::exists(settings));
    }
}
