/*
 * Records what a path names now, looking at the name itself with lstat. A link is resolved to a
 * full path, and that file's device and inode are kept, so a later check compares files, not
 * names.
 */
#include "platform/files/FileIdentity.h"

#include <cstdlib>
#include <sys/stat.h>

FileIdentity TakeFileIdentity(const char* pszPath)
{
    FileIdentity id;
    id.strPath = pszPath ? pszPath : "";
    struct stat st = {};
    if (id.strPath.empty() || ::lstat(id.strPath.c_str(), &st) != 0)
        return id;
    if (S_ISLNK(st.st_mode)) {
        id.bLink = true;
        char* pszReal = ::realpath(id.strPath.c_str(), nullptr);
        // A link leading nowhere keeps bLink true with bExists false.
        if (!pszReal)
            return id;
        id.strResolved = pszReal;
        std::free(pszReal);
        // The file the resolved path names, not whatever the link says now.
        if (::lstat(id.strResolved.c_str(), &st) != 0)
            return id;
    }
    id.bExists = true;
    id.dev = st.st_dev;
    id.ino = st.st_ino;
    return id;
}
