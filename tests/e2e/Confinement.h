#pragma once

// What the tests of refused writes need beyond the program itself: a second
// user (nobody, through setpriv) to plant links or to run the program
// without root's rights, and a private mount namespace (through unshare)
// for mounts that vanish with the program whatever happens to the test.

#include "ProgramRunner.h"

#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace e2e {

constexpr uid_t NOBODY = 65534;
const char SETPRIV[] = "/usr/bin/setpriv";
const char UNSHARE[] = "/usr/bin/unshare";

// Why the program cannot be run as, or a link planted by, another user
// here; empty when it can.
inline std::string WhyNoOtherUser()
{
    if (::geteuid() != 0)
        return "becoming the user nobody needs root";
    if (::access(SETPRIV, X_OK) != 0)
        return std::string(SETPRIV) + " is missing (util-linux)";
    return {};
}

// The wrapper that runs a command as nobody, with no supplementary groups.
inline std::vector<std::string> AsNobody()
{
    return {SETPRIV, "--reuid=" + std::to_string(NOBODY), "--regid=" + std::to_string(NOBODY), "--clear-groups", "--"};
}

// Runs a shell command as nobody; true when it succeeded.
inline bool RunAsNobody(const std::string& command)
{
    std::string line;
    for (const std::string& word : AsNobody())
        line += word + " ";
    line += "/bin/sh -c '" + command + "'";
    return std::system(line.c_str()) == 0;
}

// Why a private mount namespace cannot be made here; empty when it can.
inline std::string WhyNoPrivateMounts()
{
    if (::geteuid() != 0)
        return "a private mount namespace needs root";
    if (::access(UNSHARE, X_OK) != 0)
        return std::string(UNSHARE) + " is missing (util-linux)";
    const std::string probe = std::string(UNSHARE) + " --mount --propagation private /bin/true >/dev/null 2>&1";
    if (std::system(probe.c_str()) != 0)
        return "unshare --mount is refused here";
    return {};
}

// The wrapper that runs setup (shell commands) in a mount namespace of the
// program's own, then the program: the mounts go when it ends.
inline std::vector<std::string> InPrivateMounts(const std::string& setup)
{
    return {UNSHARE, "--mount", "--propagation", "private", "/bin/sh", "-c", setup + " && exec \"$0\" \"$@\""};
}

// The environment of a program run as nobody: a home and settings of the
// test's own that nobody may write.
inline EnvChanges PrivateHome(const std::filesystem::path& dir)
{
    const std::filesystem::path home = dir / "home";
    std::filesystem::create_directories(home / ".config");
    ::chmod(home.c_str(), 0777);
    ::chmod((home / ".config").c_str(), 0777);
    return EnvChanges{{}, {"HOME=" + home.string(), "XDG_CONFIG_HOME=" + (home / ".config").string()}};
}

}
