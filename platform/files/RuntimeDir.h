#pragma once

#include <string>
#include <sys/types.h>

// A directory (not a link to one) owned by uid that nobody else may enter,
// mode 0700: what the XDG rules and Qt ask of a runtime directory.
bool IsPrivateDirectory(const std::string& strPath, uid_t uid);

struct RuntimeDirChoice
{
    std::string strPath;     // "" when none could be had
    bool bOwnCopy = false;   // made for this process only, to be removed at its end
};

// A runtime directory under strTempDir: runtime-<user>, the one Qt falls back
// to, made if missing and taken when it is private; else (someone else's, a
// link, open to others) a new tarnwick-runtime-XXXXXX for this process.
RuntimeDirChoice MakeRuntimeDir(const std::string& strTempDir, const std::string& strUserName, uid_t uid);

// Without XDG_RUNTIME_DIR (a server, a container, su) Qt says so on standard
// error; made before Qt starts, this sets the variable to a private directory
// when it is unset or empty, and removes a directory made for this process
// only when it goes.
class CRuntimeDir
{
public:
    CRuntimeDir();
    ~CRuntimeDir();
    CRuntimeDir(const CRuntimeDir&) = delete;
    CRuntimeDir& operator=(const CRuntimeDir&) = delete;

    // The directory this object set; "" when the variable was already set or
    // no directory could be had.
    const std::string& Path() const { return m_choice.strPath; }

private:
    RuntimeDirChoice m_choice;
};
