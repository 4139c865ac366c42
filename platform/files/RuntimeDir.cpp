/*
 * Gives the process a private runtime directory when XDG_RUNTIME_DIR is unset or empty. The
 * constructor builds the name from TMPDIR or /tmp and the effective user's name, and prefers
 * runtime-<user> when it passes IsPrivateDirectory. Otherwise it makes a fresh directory with
 * mkdtemp. The destructor removes only a directory marked bOwnCopy in m_choice.
 */
#include "platform/files/RuntimeDir.h"

#include <cstdlib>
#include <filesystem>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {
// Where Qt looks: TMPDIR, else /tmp.
std::string TempDir()
{
    const char* pszTemp = std::getenv("TMPDIR");
    return pszTemp && *pszTemp ? pszTemp : "/tmp";
}

std::string UserName(uid_t uid)
{
    // When the lookup fails or finds no entry, the numeric uid serves as the name, so uid 1001
    // gives runtime-1001.
    std::vector<char> buffer(16384);
    passwd entry = {};
    passwd* pFound = nullptr;
    if (getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &pFound) == 0 && pFound && pFound->pw_name)
        return pFound->pw_name;
    return std::to_string(uid);
}
}

bool IsPrivateDirectory(const std::string& strPath, uid_t uid)
{
    struct stat st = {};
    return lstat(strPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == uid &&
           (st.st_mode & 07777) == S_IRWXU;
}

RuntimeDirChoice MakeRuntimeDir(const std::string& strTempDir, const std::string& strUserName, uid_t uid)
{
    const std::string strShared = strTempDir + "/runtime-" + strUserName;
    // The umask may have taken bits the owner needs.
    if (mkdir(strShared.c_str(), S_IRWXU) == 0)
        chmod(strShared.c_str(), S_IRWXU);
    // A name that already existed is accepted only as a real directory of uid with mode exactly
    // 0700; anything else falls through to mkdtemp.
    if (IsPrivateDirectory(strShared, uid))
        return {strShared, false};
    std::string strOwn = strTempDir + "/tarnwick-runtime-XXXXXX";
    if (!mkdtemp(strOwn.data()))
        return {};
    return {strOwn, true};
}

CRuntimeDir::CRuntimeDir()
{
    const char* pszSet = std::getenv("XDG_RUNTIME_DIR");
    if (pszSet && *pszSet)
        return;
    const uid_t uid = geteuid();
    m_choice = MakeRuntimeDir(TempDir(), UserName(uid), uid);
    if (!m_choice.strPath.empty())
        setenv("XDG_RUNTIME_DIR", m_choice.strPath.c_str(), 1);
}

CRuntimeDir::~CRuntimeDir()
{
    if (!m_choice.bOwnCopy)
        return;
    std::error_code error;
    std::filesystem::remove_all(m_choice.strPath, error);
}
