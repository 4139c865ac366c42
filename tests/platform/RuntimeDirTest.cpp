/*
 * Tests for choosing a runtime directory: MakeRuntimeDir takes the shared runtime-<user> under a
 * base folder only when it is missing (and then made) or is already a directory of this user with
 * mode 0700; anything else gets a new tarnwick-runtime- directory beside it, and the shared entry
 * is left as it was. CRuntimeDir does nothing when the session set XDG_RUNTIME_DIR; when it is
 * unset or empty, it picks a directory under TMPDIR, exports it, and removes an own copy when
 * destroyed. CScopedEnv puts each changed variable back, so cases do not leak into one another.
 */
#include "platform/files/RuntimeDir.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {
namespace fs = std::filesystem;

// lstat, so a link reports its own mode and not its target's; a missing name gives 0, and the mask
// keeps the setuid, setgid and sticky bits.
unsigned Mode(const fs::path& path)
{
    struct stat st = {};
    return lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// An environment variable set for one test and put back after it.
class CScopedEnv
{
public:
    // The old value is kept before changing anything so the destructor can restore it; a null
    // value unsets the variable.
    CScopedEnv(const char* pszName, const char* pszValue) : m_name(pszName)
    {
        if (const char* pszOld = std::getenv(pszName))
            m_old = pszOld;
        if (pszValue)
            setenv(pszName, pszValue, 1);
        else
            unsetenv(pszName);
    }
    ~CScopedEnv()
    {
        if (m_old)
            setenv(m_name.c_str(), m_old->c_str(), 1);
        else
            unsetenv(m_name.c_str());
    }
    // A copy would restore the variable a second time.
    CScopedEnv(const CScopedEnv&) = delete;
    CScopedEnv& operator=(const CScopedEnv&) = delete;

private:
    std::string m_name;
    // Empty means the variable was unset, which differs from one set to an empty string.
    std::optional<std::string> m_old;
};
}

TEST(RuntimeDir, TheSharedDirectoryIsTakenOnlyWhenPrivate)
{
    const uid_t uid = geteuid();
    const struct
    {
        const char* name;
        std::function<void(const fs::path&)> prepare;   // makes what runtime-<user> already is
        bool bShared;                                   // taken; else a copy of the process's own
    } cases[] = {
        {"missing", [](const fs::path&) {}, true},
        {"private", [](const fs::path& p) { fs::create_directory(p), chmod(p.c_str(), 0700); }, true},
        {"open to others", [](const fs::path& p) { fs::create_directory(p), chmod(p.c_str(), 0755); }, false},
        {"a file", [](const fs::path& p) { std::ofstream(p).put('x'); }, false},
        {"a link to a private directory",
         [](const fs::path& p) {
             // The link's target is private, yet the case expects an own copy: the name itself has
             // to be the directory.
             fs::create_directory(p.string() + ".real");
             chmod((p.string() + ".real").c_str(), 0700);
             fs::create_directory_symlink(p.string() + ".real", p);
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CTempDir temp;
        const fs::path shared = temp.Path() / "runtime-alice";
        c.prepare(shared);
        // Recorded first so the own-copy cases can show the shared entry untouched; a missing name
        // records 0.
        const unsigned nBefore = Mode(shared);
        const RuntimeDirChoice choice = MakeRuntimeDir(temp.Path().string(), "alice", uid);
        ASSERT_FALSE(choice.strPath.empty());
        EXPECT_TRUE(IsPrivateDirectory(choice.strPath, uid));
        EXPECT_EQ(Mode(choice.strPath), 0700u);
        if (c.bShared) {
            EXPECT_EQ(choice.strPath, shared.string());
            EXPECT_FALSE(choice.bOwnCopy);
        } else {
            EXPECT_EQ(fs::path(choice.strPath).parent_path(), temp.Path());
            EXPECT_EQ(fs::path(choice.strPath).filename().string().rfind("tarnwick-runtime-", 0), 0u);
            EXPECT_TRUE(choice.bOwnCopy);
            EXPECT_EQ(Mode(shared), nBefore);   // someone else's is left as it was
        }
    }
}

TEST(RuntimeDir, AnotherUsersDirectoryIsNotTaken)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "giving a directory to another user needs root";
    CTempDir temp;
    const fs::path shared = temp.Path() / "runtime-alice";
    fs::create_directory(shared);
    chmod(shared.c_str(), 0700);
    // Owned by 65534 while the caller passes uid 0, so a private directory of another owner must
    // still be refused.
    ASSERT_EQ(chown(shared.c_str(), 65534, 65534), 0);
    const RuntimeDirChoice choice = MakeRuntimeDir(temp.Path().string(), "alice", 0);
    EXPECT_TRUE(choice.bOwnCopy);
    EXPECT_NE(choice.strPath, shared.string());
}

TEST(RuntimeDir, SetWhenTheSessionGaveNoneAndAnOwnCopyGoesAtTheEnd)
{
    CTempDir temp;
    // TMPDIR points at the test folder, so the directories CRuntimeDir makes land there.
    const CScopedEnv tmp("TMPDIR", temp.Path().c_str());
    {
        // The session's own is left alone.
        const CScopedEnv given("XDG_RUNTIME_DIR", "/run/user/4321");
        // A value the session gave makes CRuntimeDir leave the variable alone and report an empty
        // path.
        const CRuntimeDir dir;
        EXPECT_TRUE(dir.Path().empty());
        EXPECT_STREQ(std::getenv("XDG_RUNTIME_DIR"), "/run/user/4321");
    }
    // Both an unset and an empty variable count as none given.
    for (const char* pszUnset : {static_cast<const char*>(nullptr), ""}) {
        SCOPED_TRACE(pszUnset ? "empty" : "unset");
        const CScopedEnv unset("XDG_RUNTIME_DIR", pszUnset);
        const CRuntimeDir dir;
        ASSERT_FALSE(dir.Path().empty());
        EXPECT_EQ(fs::path(dir.Path()).parent_path(), temp.Path());
        EXPECT_EQ(fs::path(dir.Path()).filename().string().rfind("runtime-", 0), 0u);
        EXPECT_STREQ(std::getenv("XDG_RUNTIME_DIR"), dir.Path().c_str());
    }
    // The shared one is open to others: this process gets its own, removed with the object.
    std::string own;
    {
        const CScopedEnv unset("XDG_RUNTIME_DIR", nullptr);
        // Every entry is opened to 0755, including runtime-<user> left by the loop above, so the
        // next object has to make its own.
        for (const auto& e : fs::directory_iterator(temp.Path()))
            chmod(e.path().c_str(), 0755);
        const CRuntimeDir dir;
        own = dir.Path();
        EXPECT_EQ(fs::path(own).filename().string().rfind("tarnwick-runtime-", 0), 0u);
        // A file inside makes the removal deal with a directory that is not empty.
        std::ofstream(fs::path(own) / "socket-stand-in").put('x');
    }
    EXPECT_FALSE(own.empty());
    // Once the object is gone, so is its own directory with everything in it.
    EXPECT_FALSE(fs::exists(own));
}
