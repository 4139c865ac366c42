/*
 * Turns a path or a failed replace into a short clause naming the cause. ReasonItCannotBeWritten
 * probes the folder and then the name with stat and access. ReasonItWasNotWritten maps a
 * ReplaceFailure to a clause, falling back on that probe for permission and missing-folder errors
 * and on strerror for the rest. AsSentence makes such a clause stand alone.
 */
#include "document/WriteReasons.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

std::string ReasonItCannotBeWritten(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    // The folder is "." for a bare name, "/" for a name right under the root, else everything
    // before the last slash. Example: "/srv/runs/a.json" gives "/srv/runs", "/a.json" gives "/".
    const std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    // A trailing slash means the name itself is a folder.
    if (slash != std::string::npos && slash + 1 == path.size())
        return "the name is a folder";
    struct stat st = {};
    if (::stat(dir.c_str(), &st) != 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return "the folder " + dir + " does not exist";
        if (errno == EACCES)
            return "no permission to reach the folder " + dir;
        return "the folder " + dir + " cannot be used: " + std::strerror(errno);
    }
    // Something that exists but is not a directory is reported as a missing folder.
    if (!S_ISDIR(st.st_mode))
        return "the folder " + dir + " does not exist";
    // Creating or replacing an entry needs both write and search permission on the folder.
    if (::access(dir.c_str(), W_OK | X_OK) != 0) {
        if (errno == EROFS)
            return "the folder " + dir + " is on a read-only file system";
        return "no permission to write in the folder " + dir;
    }
    // Only a name that already exists is checked further; a missing file stands in nothing's way.
    if (::stat(path.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode))
            return "the name is a folder";
        if (!S_ISREG(st.st_mode))
            return "the name is not a regular file";
        if (::access(path.c_str(), W_OK) != 0)
            return "no permission to replace the file";
    }
    return {};
}

std::string ReasonItWasNotWritten(const std::string& path, const ReplaceFailure& failure, std::string_view changed)
{
    switch (failure.problem) {
    case ReplaceProblem::None:
        return {};
    case ReplaceProblem::Changed:
        return std::string(changed);
    case ReplaceProblem::ForeignLink:
        return "the name is a symbolic link another user owns in a shared folder, and such links are never followed";
    case ReplaceProblem::NotRegular:
        // The probe runs first so that a more precise cause, such as a missing folder, is named.
        if (std::string strReason = ReasonItCannotBeWritten(path); !strReason.empty())
            return strReason;
        return "the name is not a regular file";
    case ReplaceProblem::System:
        break;
    }
    // Permissions and missing or read-only folders are named by what stands
    // in the way; what shows only while writing (a full disk) by the system.
    switch (failure.nErrno) {
    case EACCES:
    case EPERM:
    case EROFS:
    case ENOENT:
    case ENOTDIR:
        // When the probe finds nothing in the way, the system's text for the error is used below.
        if (std::string strReason = ReasonItCannotBeWritten(path); !strReason.empty())
            return strReason;
        break;
    case ENAMETOOLONG:
        return "the name is too long for the file system";
    default:
        break;
    }
    // A failure with no error number gets a general clause.
    return failure.nErrno != 0 ? std::strerror(failure.nErrno) : "the file could not be written";
}

std::string AsSentence(std::string clause)
{
    if (clause.empty())
        return clause;
    // Only an ASCII lower-case first letter is raised. Example: "no permission to replace the
    // file" becomes "No permission to replace the file.".
    if (clause[0] >= 'a' && clause[0] <= 'z')
        clause[0] = static_cast<char>(clause[0] - 'a' + 'A');
    if (clause.back() != '.')
        clause += '.';
    return clause;
}
