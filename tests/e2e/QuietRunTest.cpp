// An unattended run on a machine without a display or a session says only
// what the program means to say: nothing on standard error when all goes well.
#include "ProgramRunner.h"

#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/stat.h>

using namespace e2e;

namespace {

unsigned Mode(const std::filesystem::path& path)
{
    struct stat st = {};
    return lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

std::string UserName()
{
    const passwd* pEntry = getpwuid(geteuid());
    return pEntry ? pEntry->pw_name : std::to_string(geteuid());
}

}

// Without XDG_RUNTIME_DIR the program sets a private runtime directory before
// Qt could complain: the one Qt would fall back to when it is private, else
// one of its own, gone when the program ends.
TEST(QuietRun, WithoutARuntimeDirectoryStandardErrorStaysEmpty)
{
    const struct
    {
        const char* name;
        int nSharedMode;   // of runtime-<user> before the run; 0: missing
        bool bShared;      // the run uses it
    } cases[] = {
        {"missing", 0, true},
        {"private", 0700, true},
        {"open to others", 0755, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CTempDir dir;
        const auto temp = dir.Path() / "tmp";
        std::filesystem::create_directory(temp);
        const auto shared = temp / ("runtime-" + UserName());
        if (c.nSharedMode) {
            std::filesystem::create_directory(shared);
            chmod(shared.c_str(), c.nSharedMode);
        }
        const auto bmk = dir.Path() / "t.bmk";
        BmkSettings settings;
        settings.drive = dir.Path().string();
        WriteFile(bmk, BmkText(settings));

        const ProgramResult run = RunProgram({"-f", bmk.string(), "-x"}, dir.Path(), 120, {},
                                             EnvChanges{{"XDG_RUNTIME_DIR"}, {"TMPDIR=" + temp.string()}});
        ASSERT_TRUE(run.bEnded) << run.err;
        EXPECT_EQ(run.nStatus, 0) << run.err;
        EXPECT_EQ(run.err, "");
        EXPECT_NE(run.out.find("Testing completed sucessfully."), std::string::npos) << run.out;
        EXPECT_EQ(Mode(shared), c.bShared ? 0700u : unsigned(c.nSharedMode));
        // Only the shared one may stay.
        std::vector<std::string> left;
        for (const auto& e : std::filesystem::directory_iterator(temp))
            left.push_back(e.path().filename().string());
        EXPECT_EQ(left, (std::vector<std::string>{shared.filename().string()}));
    }
}
