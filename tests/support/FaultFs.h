#pragma once

// The fault-injecting file system of tests/faultfs/faultfs.py, mounted for
// one test: a scratch backing directory served at a mount directory by the
// script running as a child process, with switches set at run time through
// its control file and a log of the requests it served. Needs /dev/fuse, the
// system's /usr/bin/python3 with Debian's python3-fusepy, and the right to
// mount; Available() says what is missing so a test can skip with it.

#include "tests/support/TempDir.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <sys/types.h>
#include <vector>

// One line of the served-requests log.
struct FaultFsRequest
{
    std::string op;        // create, open, read, write, truncate, fsync, unlink, release
    std::string path;      // as the file was opened, e.g. "/benchtst.$$$"
    uint64_t offset = 0;   // truncate: the new length
    uint64_t size = 0;     // bytes asked for
    std::string result;    // bytes served, 0, or "-EIO" and the like
};

class CFaultFs
{
public:
    // Mounts at once; Mounted() and Error() tell how it went. The file system
    // ends with the thread that made the object, so make it on the thread
    // that runs the test.
    CFaultFs();
    // Unmounts, stops the process and removes the scratch directories.
    ~CFaultFs();
    CFaultFs(const CFaultFs&) = delete;
    CFaultFs& operator=(const CFaultFs&) = delete;

    // Whether a mount can be made here; if not, why. A trial mount is made
    // the first time and its outcome kept for the rest of the process.
    static bool Available(std::string& why);

    bool Mounted() const { return m_bMounted; }
    const std::string& Error() const { return m_error; }
    const std::filesystem::path& MountDir() const { return m_mountDir; }
    const std::filesystem::path& BackingDir() const { return m_backingDir; }

    // Sets one switch (see faultfs.py for the keys); each change restarts
    // the file system's request counters. Takes effect for every request
    // that starts after the call returns.
    void Set(const std::string& key, const std::string& value);
    // Removes every switch: plain pass-through from now on.
    void Clear();

    // The served-requests log as it stands, and parsed.
    std::string Log() const;
    std::vector<FaultFsRequest> Requests() const;
    // Waits, up to nTimeoutSeconds, for a logged request of the operation op.
    bool WaitForRequest(const std::string& op, int nTimeoutSeconds = 60) const;

    // The file system's own output, for messages when something went wrong.
    std::string Output() const;

private:
    bool Start();
    void Stop();
    bool IsMounted() const;
    void WriteControl();

    CTempDir m_scratch;
    std::filesystem::path m_backingDir;
    std::filesystem::path m_mountDir;
    std::filesystem::path m_controlPath;
    std::filesystem::path m_logPath;
    std::filesystem::path m_outputPath;
    std::map<std::string, std::string> m_settings;
    pid_t m_pid = -1;
    bool m_bMounted = false;
    std::string m_error;
};

// Skips the test, saying why, where no fault file system can be mounted.
#define SKIP_WITHOUT_FAULTFS()                                                                                         \
    do {                                                                                                               \
        std::string strWhy;                                                                                            \
        if (!CFaultFs::Available(strWhy))                                                                              \
            GTEST_SKIP() << strWhy;                                                                                    \
    } while (0)
