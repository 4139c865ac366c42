// -o in a shared folder (mode 1777, as /tmp): a link another user puts at
// the export's name, before the program starts or while it runs, never
// leads the export into the file it names; the user's own link does.
#include "Confinement.h"
#include "CreateWatch.h"
#include "ProgramRunner.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace e2e;

namespace {
// Run once with tarnwick -x and once with tarnwick-run.
class ExportLink : public UnattendedProgram
{
};
}

namespace {

const std::string VICTIM_TEXT = "a file nobody meant to export over\n";
const char REFUSED[] = "Unable to export results to shared/out.json: the name is a symbolic link another user owns in "
                       "a shared folder, and such links are never followed.";

enum class Planter
{
    NOBODY_BEFORE,   // nobody's link, there before the program starts
    NOBODY_DURING,   // nobody's link, put there while the test runs
    OWN_BEFORE,      // the user's own link, there before the program starts
};

struct Case
{
    const char* name;
    bool bUnattended;   // -x, else a conversion of the saved results
    Planter planter;
};

// dir (0755) holds t.bmk, the victim and shared/ (1777).
struct SharedDir
{
    SharedDir()
    {
        ::chmod(dir.Path().c_str(), 0755);
        std::filesystem::create_directory(shared);
        ::chmod(shared.c_str(), 01777);
        WriteFile(victim, VICTIM_TEXT);
        BmkSettings settings;
        settings.drive = dir.Path().string();
        WriteFile(bmk, BmkText(settings));
    }

    CTempDir dir;
    std::filesystem::path shared = dir.Path() / "shared";
    std::filesystem::path link = shared / "out.json";
    std::filesystem::path victim = dir.Path() / "victim";
    std::filesystem::path bmk = dir.Path() / "t.bmk";
};

void Plant(const SharedDir& d, Planter planter)
{
    if (planter == Planter::OWN_BEFORE)
        std::filesystem::create_symlink(d.victim, d.link);
    else
        ASSERT_TRUE(RunAsNobody("ln -s " + d.victim.string() + " " + d.link.string()));
    struct stat st = {};
    ASSERT_EQ(::lstat(d.link.c_str(), &st), 0);
    ASSERT_EQ(st.st_uid, planter == Planter::OWN_BEFORE ? ::geteuid() : NOBODY);
}

}

TEST_P(ExportLink, AnotherUsersLinkInASharedFolderIsNeverFollowed)
{
    if (const std::string why = WhyNoOtherUser(); !why.empty())
        GTEST_SKIP() << why;
    const Case cases[] = {
        {"conversion, link there before", false, Planter::NOBODY_BEFORE},
        {"unattended run, link there before", true, Planter::NOBODY_BEFORE},
        {"unattended run, link put there during the run", true, Planter::NOBODY_DURING},
        {"conversion, the user's own link", false, Planter::OWN_BEFORE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SharedDir d;
        if (c.planter != Planter::NOBODY_DURING)
            Plant(d, c.planter);
        std::vector<std::string> args = {"-f", "t.bmk", "-o", "shared/out.json"};
        if (c.bUnattended)
            args.push_back("-x");
        CCreateWatch watch(d.dir.Path());
        bool bPlanted = c.planter != Planter::NOBODY_DURING;
        const ProgramResult run = RunProgram(args, d.dir.Path(), 120, [&](pid_t) {
            if (bPlanted || !watch.Wait("benchtst.$$$", 60))
                return;
            Plant(d, c.planter);
            bPlanted = true;
        });
        ASSERT_TRUE(bPlanted);
        ASSERT_TRUE(run.bEnded) << run.err;
        const bool bOwn = c.planter == Planter::OWN_BEFORE;
        EXPECT_EQ(run.nStatus, bOwn ? 0 : 1) << run.err;
        EXPECT_TRUE(std::filesystem::is_symlink(d.link));
        const std::string victim = ReadFile(d.victim);
        if (bOwn) {
            EXPECT_EQ(victim.rfind("{\n  \"format_version\": 2,\n", 0), 0u) << victim;
            EXPECT_EQ(run.err.find("Unable"), std::string::npos) << run.err;
        } else {
            EXPECT_EQ(victim, VICTIM_TEXT);
            EXPECT_NE(run.err.find(std::string(REFUSED) + "\n"), std::string::npos) << run.err;
        }
        // The run's own results are saved whatever became of the export.
        if (c.bUnattended) {
            EXPECT_NE(ReadFile(d.bmk).find("<iosize>4096</iosize>"), std::string::npos);
            EXPECT_NE(ReadFile(d.dir.Path() / "t.log").find(std::string(REFUSED) + "\r\n"), std::string::npos);
        }
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(d.shared), {}), 1);
    }
}

// Whatever was at the name when the program started is what the export may
// replace: a file put there by a rename during the run is left alone.
TEST_P(ExportLink, AFilePutAtTheNameDuringTheRunIsLeftAlone)
{
    SharedDir d;
    CCreateWatch watch(d.dir.Path());
    bool bPut = false;
    const ProgramResult run = RunProgram({"-f", "t.bmk", "-x", "-o", "shared/out.json"}, d.dir.Path(), 120, [&](pid_t) {
        if (!watch.Wait("benchtst.$$$", 60))
            return;
        WriteFile(d.shared / "other", "someone else's file\n");
        std::filesystem::rename(d.shared / "other", d.link);
        bPut = true;
    });
    ASSERT_TRUE(bPut);
    ASSERT_TRUE(run.bEnded) << run.err;
    EXPECT_EQ(run.nStatus, 1) << run.err;
    EXPECT_EQ(ReadFile(d.link), "someone else's file\n");
    EXPECT_NE(run.err.find("Unable to export results to shared/out.json: a file or a link was put at the name after "
                           "the program started, and is left as it is.\n"),
              std::string::npos)
        << run.err;
}

INSTANTIATE_TEST_SUITE_P(Programs, ExportLink, ::testing::ValuesIn(UNATTENDED_PROGRAMS), ProgramTestName);
