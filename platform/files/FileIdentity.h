#pragma once

#include <string>
#include <sys/types.h>

// What a document's file name stood for when the file was opened or last
// saved: a save over the same name checks that it still does, so a link or
// another file put in its place meanwhile is never written through.
struct FileIdentity
{
    std::string strPath;    // the name as the document knows it; empty: nothing recorded
    bool bExists = false;   // false: the name held nothing
    bool bLink = false;     // the name itself was a symbolic link
    dev_t dev = 0;          // of the file the name led to
    ino_t ino = 0;
    std::string strResolved;   // for a link, the path of the file it led to
};

// Looks at the name now. A name that does not exist, or whose link leads
// nowhere, gives bExists false.
FileIdentity TakeFileIdentity(const char* pszPath);
