// Every refusal and failure of the replacing save says which it was; the
// check that runs before a long test finds the same ones without writing;
// a link another user owns in a shared folder is never followed.
#include "ReplaceFileSupport.h"

#include "platform/files/ReplaceFile.h"
#include "tests/support/ReadFile.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace replacetest;

namespace {

const std::string OLD_TEXT = "the results of last night's run\r\n";
const std::string VICTIM_TEXT = "a file nobody meant to save over\n";
constexpr uid_t NOBODY = 65534;

std::string Describe(const ReplaceFailure& failure)
{
    switch (failure.problem) {
    case ReplaceProblem::None:
        return "none";
    case ReplaceProblem::Changed:
        return "changed";
    case ReplaceProblem::ForeignLink:
        return "foreign link";
    case ReplaceProblem::NotRegular:
        return "not regular";
    case ReplaceProblem::System:
        return std::string("system: ") + std::strerror(failure.nErrno);
    }
    return "?";
}

std::string System(int nErrno)
{
    return Describe({ReplaceProblem::System, nErrno});
}

// Runs body in a child process (to give up root or to mount privately) and
// returns what it wrote to its pipe; "skip: why" when it could not set up.
std::string InChild(const std::function<std::string()>& body)
{
    int fds[2];
    if (::pipe(fds) != 0)
        return "skip: no pipe";
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        const std::string text = body();
        [[maybe_unused]] const ssize_t n = ::write(fds[1], text.data(), text.size());
        ::_exit(0);
    }
    ::close(fds[1]);
    const std::string text = ReadToEndAndClose(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return text;
}

// The check and the save of one name, as "check / save".
std::string CheckAndSave(const std::string& path, const FileIdentity* pExpected = nullptr)
{
    ReplaceFailure failure;
    const std::string check = Describe(CheckFileReplaceable(path.c_str(), pExpected));
    const bool bSaved = WriteFileReplacing(path.c_str(), "results", pExpected, nullptr, &failure);
    return check + " / " + (bSaved ? "saved" : Describe(failure));
}

// One thing in the way of a save, and what the check and the save say of it.
struct RefusalCase
{
    const char* name;
    std::function<std::string(const CTempDir&)> prepare;   // returns the path to save
    bool bRecorded;                                        // checked against what was there before a change
    std::function<void(const CTempDir&)> change;
    std::string check;
    std::string save;
};

const RefusalCase REFUSAL_CASES[] = {
    {"nothing in the way", [](const CTempDir& d) { return d.Write("x.bmk", OLD_TEXT); }, false, {}, "none", "saved"},
    {"a folder at the name",
     [](const CTempDir& d) {
         std::filesystem::create_directory(d.File("x.bmk"));
         return d.File("x.bmk");
     },
     false,
     {},
     "not regular",
     "not regular"},
    {"a device at the name",
     [](const CTempDir&) { return std::string("/dev/full"); },
     false,
     {},
     "not regular",
     "not regular"},
    {"a missing folder",
     [](const CTempDir& d) { return d.File("no/x.bmk"); },
     false,
     {},
     System(ENOENT),
     System(ENOENT)},
    {"a name longer than a folder allows",
     [](const CTempDir& d) { return d.File(std::string(256, 'n')); },
     false,
     {},
     System(ENAMETOOLONG),
     System(ENAMETOOLONG)},
    {"another file moved over the recorded one", [](const CTempDir& d) { return d.Write("x.bmk", OLD_TEXT); }, true,
     [](const CTempDir& d) { std::filesystem::rename(d.Write("other", VICTIM_TEXT), d.File("x.bmk")); }, "changed",
     "changed"},
    {"a link put at a name that held nothing", [](const CTempDir& d) { return d.File("x.bmk"); }, true,
     [](const CTempDir& d) { std::filesystem::create_symlink(d.Write("victim", VICTIM_TEXT), d.File("x.bmk")); },
     "changed", "changed"},
};

TEST(ReplaceFileRefusal, EachFailureSaysWhatStoodInTheWay)
{
    for (const RefusalCase& c : REFUSAL_CASES) {
        SCOPED_TRACE(c.name);
        CTempDir dir;
        const std::string path = c.prepare(dir);
        const FileIdentity recorded = TakeFileIdentity(path.c_str());
        if (c.change)
            c.change(dir);
        const std::vector<std::string> before = SortedEntries(dir.Path());
        EXPECT_EQ(CheckAndSave(path, c.bRecorded ? &recorded : nullptr), c.check + " / " + c.save);
        if (c.save != "saved") {
            EXPECT_EQ(SortedEntries(dir.Path()), before);
        }
    }
}

// A full disk shows only while writing: the check lets it through, and the
// save names it.
TEST(ReplaceFileRefusal, AFullDiskIsFoundOnlyByTheSave)
{
    CTempDir dir;
    const std::string path = dir.Write("x.bmk", OLD_TEXT);
    HookGuard guard([](int, const void*, size_t) -> long {
        errno = ENOSPC;
        return -1;
    });
    EXPECT_EQ(CheckAndSave(path), "none / " + System(ENOSPC));
    EXPECT_EQ(ReadFile(path), OLD_TEXT);
    EXPECT_EQ(SortedEntries(dir.Path()), std::vector<std::string>{"x.bmk"});
}

// Root passes permission bits but not a read-only mount: the user nobody
// and a read-only tmpfs in a mount namespace of the child's own.
TEST(ReplaceFileRefusal, PermissionsAndReadOnlyFileSystemsAreFoundBeforeWriting)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "giving up root's rights and mounting need root";
    CTempDir dir;
    ASSERT_EQ(::chmod(dir.Path().c_str(), 0755), 0);
    const std::string kept = dir.Write("kept.bmk", OLD_TEXT);
    const std::string asNobody = InChild([&] {
        if (::setgid(NOBODY) != 0 || ::setuid(NOBODY) != 0)
            return std::string("skip: cannot become nobody");
        return CheckAndSave(kept) + "; " + CheckAndSave(dir.File("new.bmk"));
    });
    if (asNobody.rfind("skip: ", 0) == 0)
        GTEST_SKIP() << asNobody.substr(6);
    EXPECT_EQ(asNobody, System(EACCES) + " / " + System(EACCES) + "; " + System(EACCES) + " / " + System(EACCES));

    const std::string mountPoint = dir.File("ro");
    std::filesystem::create_directory(mountPoint);
    const std::string readOnly = InChild([&] {
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tarnwick-test", mountPoint.c_str(), "tmpfs", MS_RDONLY, "size=16k") != 0)
            return std::string("skip: cannot mount a read-only tmpfs privately: ") + std::strerror(errno);
        return CheckAndSave(mountPoint + "/new.bmk");
    });
    if (readOnly.rfind("skip: ", 0) == 0)
        GTEST_SKIP() << readOnly.substr(6);
    EXPECT_EQ(readOnly, System(EROFS) + " / " + System(EROFS));
    EXPECT_EQ(ReadFile(kept), OLD_TEXT);
    EXPECT_EQ(SortedEntries(dir.Path()), (std::vector<std::string>{"kept.bmk", "ro"}));
}

// Anyone may put a link into a folder with the sticky bit (/tmp): one that
// another user owns is never followed, whether it was there when the name
// was recorded or came later; the user's own link is.
TEST(ReplaceFileRefusal, AnotherUsersLinkInASharedFolderIsNeverFollowed)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "giving a link to another user needs root";
    struct Case
    {
        const char* name;
        uid_t owner;
        bool bRecorded;
        std::string expected;
    } const cases[] = {
        {"another user's link, recorded", NOBODY, true, "foreign link / foreign link"},
        {"another user's link, as found", NOBODY, false, "foreign link / foreign link"},
        {"the user's own link, recorded", ::geteuid(), true, "none / saved"},
        {"the user's own link, as found", ::geteuid(), false, "none / saved"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CTempDir dir;
        const std::string shared = dir.File("shared");
        std::filesystem::create_directory(shared);
        ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
        const std::string victim = dir.Write("victim", VICTIM_TEXT);
        const std::string link = shared + "/out.json";
        ASSERT_EQ(::symlink(victim.c_str(), link.c_str()), 0);
        ASSERT_EQ(::lchown(link.c_str(), c.owner, c.owner), 0);
        const FileIdentity recorded = TakeFileIdentity(link.c_str());
        EXPECT_EQ(CheckAndSave(link, c.bRecorded ? &recorded : nullptr), c.expected);
        EXPECT_TRUE(std::filesystem::is_symlink(link));
        EXPECT_EQ(ReadFile(victim), c.owner == NOBODY ? VICTIM_TEXT : "results");
        EXPECT_EQ(SortedEntries(shared), std::vector<std::string>{"out.json"});
    }
}

}
