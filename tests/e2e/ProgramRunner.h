#pragma once

// Starts the real program as a script would: in the test's directory, with
// no display (DISPLAY, WAYLAND_DISPLAY and QT_QPA_PLATFORM removed, so the
// program picks the offscreen platform itself), standard output and error
// caught in files, and a bounded wait for the process to end.

#include "tests/support/ReadFile.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace e2e {

struct ProgramResult
{
    bool bEnded = false;   // false: it did not end in time and was killed
    int nStatus = -1;      // exit status when it exited normally
    int nSignal = 0;       // the signal that ended it, when one did
    std::string out;
    std::string err;
};

// The names in dir, sorted: what a run left there.
inline std::vector<std::string> SortedNames(const std::filesystem::path& dir)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

inline void WriteFile(const std::filesystem::path& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

// Changes to the environment the program gets, beyond the display's variables.
struct EnvChanges
{
    std::vector<std::string> unset;   // names
    std::vector<std::string> set;     // "NAME=value"
};

// The test-only switch the program reads at each Start: every phase of a
// run lasts this many seconds instead of the four (or more) a user's run
// takes. The tests run one-second phases unless they unset or set it.
constexpr const char* PHASE_SWITCH = "TARNWICK_TEST_PHASE_SECONDS";
constexpr const char* SHORT_PHASES = "TARNWICK_TEST_PHASE_SECONDS=1";

// The environment the program gets: ours without the display's variables,
// with one-second phases, with the changes made.
inline std::vector<std::string> ProgramEnvironment(const EnvChanges& given = {})
{
    EnvChanges changes = given;
    bool bNamed = false;
    for (const std::string& name : changes.unset)
        bNamed = bNamed || name == PHASE_SWITCH;
    for (const std::string& entry : changes.set)
        bNamed = bNamed || entry.rfind(std::string(PHASE_SWITCH) + "=", 0) == 0;
    if (!bNamed)
        changes.set.push_back(SHORT_PHASES);
    std::vector<std::string> removed = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", PHASE_SWITCH};
    removed.insert(removed.end(), changes.unset.begin(), changes.unset.end());
    for (const std::string& entry : changes.set)
        removed.push_back(entry.substr(0, entry.find('=')));
    std::vector<std::string> env;
    for (char** p = environ; *p; ++p) {
        const std::string entry = *p;
        bool bRemoved = false;
        for (const std::string& name : removed)
            bRemoved = bRemoved || entry.rfind(name + "=", 0) == 0;
        if (!bRemoved)
            env.push_back(entry);
    }
    env.insert(env.end(), changes.set.begin(), changes.set.end());
    return env;
}

// The programs that run a saved test unattended: the window program with
// -x, and tarnwick-run, which has no window and links no Qt.
struct Program
{
    const char* pszName;   // as a test's name shows it
    const char* pszPath;
};
inline constexpr Program WINDOW_PROGRAM{"tarnwick", TARNWICK_PROGRAM};
inline constexpr Program HEADLESS_PROGRAM{"tarnwick_run", TARNWICK_RUN_PROGRAM};
inline constexpr Program UNATTENDED_PROGRAMS[] = {WINDOW_PROGRAM, HEADLESS_PROGRAM};

// A test's parameter as gtest lists it: the program's name.
inline void PrintTo(const Program& program, std::ostream* pOut)
{
    *pOut << program.pszName;
}

// The program the functions below start: the window program, unless a test
// of an unattended run chose the other (UnattendedProgram).
inline const char*& ProgramUnderTest()
{
    static const char* pszPath = TARNWICK_PROGRAM;
    return pszPath;
}

// A test of what an unattended run does, run once with each program: both
// must behave alike. The program is the test's parameter.
class UnattendedProgram : public ::testing::TestWithParam<Program>
{
protected:
    void SetUp() override { ProgramUnderTest() = GetParam().pszPath; }
    void TearDown() override { ProgramUnderTest() = TARNWICK_PROGRAM; }
};

// The program's name as the last part of a parameterised test's name.
inline std::string ProgramTestName(const ::testing::TestParamInfo<Program>& info)
{
    return info.param.pszName;
}

// The program's path followed by args, after the wrapper (a command by its
// full path and its options, as "setpriv" or "unshare") when one is given.
inline std::vector<std::string> ProgramArguments(const std::vector<std::string>& args,
                                                 const std::vector<std::string>& wrapper = {})
{
    std::vector<std::string> argv = wrapper;
    argv.push_back(ProgramUnderTest());
    argv.insert(argv.end(), args.begin(), args.end());
    return argv;
}

// The strings as posix_spawn takes them, ending in a null; valid while they live.
inline std::vector<char*> SpawnPointers(std::vector<std::string>& strings)
{
    std::vector<char*> pointers;
    for (std::string& text : strings)
        pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

// Starts the program in dir: standard input from the null device, standard
// output on nOutFd and standard error on nErrFd (which may be the same);
// through the wrapper when one is given. False (and a test failure) when it
// cannot be started.
inline bool SpawnProgram(const std::vector<std::string>& args, const std::filesystem::path& dir, int nOutFd, int nErrFd,
                         const EnvChanges& changes, pid_t& pid, const std::vector<std::string>& wrapper = {})
{
    std::vector<std::string> env = ProgramEnvironment(changes);
    std::vector<char*> envp = SpawnPointers(env);
    std::vector<std::string> argv = ProgramArguments(args, wrapper);
    std::vector<char*> argvp = SpawnPointers(argv);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, nOutFd, 1);
    posix_spawn_file_actions_adddup2(&actions, nErrFd, 2);
    const int nSpawn = posix_spawn(&pid, argvp[0], &actions, nullptr, argvp.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (nSpawn != 0)
        ADD_FAILURE() << "cannot start " << argvp[0] << ": " << std::strerror(nSpawn);
    return nSpawn == 0;
}

// Starts the program in dir: output to dir's stdout.txt, standard error to
// strErrPath opened with nErrFlags; wrapper as SpawnProgram takes it. False
// (and a test failure) when it cannot be started.
inline bool StartProgram(const std::vector<std::string>& args, const std::filesystem::path& dir,
                         const std::string& strErrPath, int nErrFlags, const EnvChanges& changes, pid_t& pid,
                         const std::vector<std::string>& wrapper = {})
{
    const std::string outPath = (dir / "stdout.txt").string();
    const int nOut = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const int nErr = open(strErrPath.c_str(), nErrFlags | O_CLOEXEC, 0644);
    if (nOut < 0 || nErr < 0) {
        ADD_FAILURE() << "cannot open the program's output: " << std::strerror(errno);
        if (nOut >= 0)
            close(nOut);
        if (nErr >= 0)
            close(nErr);
        return false;
    }
    const bool bStarted = SpawnProgram(args, dir, nOut, nErr, changes, pid, wrapper);
    close(nOut);
    close(nErr);
    return bStarted;
}

// Waits for the started program to end, up to nTimeoutSeconds (then it is
// killed), so a hung program fails the test instead of stalling it. The
// outcome, without the output.
inline ProgramResult WaitForProgram(pid_t pid, int nTimeoutSeconds)
{
    ProgramResult result;
    const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    if (pidfd >= 0) {
        pollfd pfd{pidfd, POLLIN, 0};
        if (poll(&pfd, 1, nTimeoutSeconds * 1000) != 1)
            kill(pid, SIGKILL);
        close(pidfd);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    result.bEnded = WIFEXITED(status);
    result.nStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.nSignal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    return result;
}

// Runs the program in dir; its output is kept in dir's stdout.txt and stderr.txt.
// onStarted, when given, is called with the running program's process id
// (to send it signals) before the wait begins. wrapper: see SpawnProgram.
inline ProgramResult RunProgram(const std::vector<std::string>& args, const std::filesystem::path& dir,
                                int nTimeoutSeconds = 120, const std::function<void(pid_t)>& onStarted = {},
                                const EnvChanges& changes = {}, const std::vector<std::string>& wrapper = {})
{
    const std::string errPath = (dir / "stderr.txt").string();
    pid_t pid = -1;
    if (!StartProgram(args, dir, errPath, O_WRONLY | O_CREAT | O_TRUNC, changes, pid, wrapper))
        return {};
    if (onStarted)
        onStarted(pid);
    ProgramResult result = WaitForProgram(pid, nTimeoutSeconds);
    result.out = ReadFile(dir / "stdout.txt");
    result.err = ReadFile(errPath);
    return result;
}

// A result file in the XML form, as the program writes it (CR LF lines).
struct BmkSettings
{
    std::string drive;
    uint32_t iosize1 = 4096;
    uint32_t iosize2 = 4096;
    uint64_t filesize = 65536;
    unsigned queuedepth = 1;
    bool directio = false;
    bool verifydata = false;
    std::string pattern = "0";
    std::vector<std::string> rates;   // the lines inside rates; none: "<rates/>"
};

// The rate lines of a measured file for the sizes nFirst..nLast of 4 KiB to
// 32 KiB: what a real run of them saved (buffered, depth 1, a 64 KiB file on
// the tests' temporary folder), for tests that need only a results file.
inline std::vector<std::string> MeasuredRates(uint32_t nFirst, uint32_t nLast)
{
    struct Measured
    {
        uint32_t iosize;
        const char* pszValues;
    };
    static const Measured measured[] = {
        {4096, "<writebps>3534749696</writebps>|<writeiops>862976</writeiops>|<readbps>518271580</readbps>|"
               "<readiops>126531</readiops>|<writedevice>7</writedevice>|<readdevice>0</readdevice>"},
        {8192, "<writebps>1322724118</writebps>|<writeiops>161465</writeiops>|<readbps>8763277312</readbps>|"
               "<readiops>1069736</readiops>|<writedevice>118</writedevice>|<readdevice>0</readdevice>"},
        {16384, "<writebps>12294034502</writebps>|<writeiops>750368</writeiops>|<readbps>4839768064</readbps>|"
                "<readiops>295396</readiops>|<writedevice>14</writedevice>|<readdevice>0</readdevice>"},
        {32768, "<writebps>4244242432</writebps>|<writeiops>129524</writeiops>|<readbps>14554824704</readbps>|"
                "<readiops>444178</readiops>|<writedevice>40</writedevice>|<readdevice>0</readdevice>"},
    };
    std::vector<std::string> lines;
    for (const Measured& m : measured) {
        if (m.iosize < nFirst || m.iosize > nLast)
            continue;
        lines.push_back("    <rate>");
        lines.push_back("      <iosize>" + std::to_string(m.iosize) + "</iosize>");
        std::string values = m.pszValues;
        for (size_t pos = 0; pos != std::string::npos;) {
            const size_t bar = values.find('|', pos);
            lines.push_back("      " + values.substr(pos, bar == std::string::npos ? bar : bar - pos));
            pos = bar == std::string::npos ? bar : bar + 1;
        }
        lines.push_back("    </rate>");
    }
    if (nFirst < 4096 || nLast > 32768)
        ADD_FAILURE() << "no measured rates for " << nFirst << ".." << nLast;
    return lines;
}

inline std::string BmkText(const BmkSettings& s)
{
    auto escape = [](const std::string& text) {
        std::string out;
        for (char c : text) {
            switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += c;
            }
        }
        return out;
    };
    auto flag = [](bool b) { return b ? "true" : "false"; };
    const std::vector<std::string> lines = {
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>",
        "<benchmark>",
        "  <drive>" + escape(s.drive) + "</drive>",
        "  <description>end-to-end test</description>",
        std::string("  <verifydata>") + flag(s.verifydata) + "</verifydata>",
        std::string("  <directio>") + flag(s.directio) + "</directio>",
        "  <bypasswritecache>false</bypasswritecache>",
        "  <continuousio>false</continuousio>",
        "  <ioruntime>30</ioruntime>",
        "  <queuedepth>" + std::to_string(s.queuedepth) + "</queuedepth>",
        "  <pattern>" + s.pattern + "</pattern>",
        "  <iosize1>" + std::to_string(s.iosize1) + "</iosize1>",
        "  <iosize2>" + std::to_string(s.iosize2) + "</iosize2>",
        "  <filesize>" + std::to_string(s.filesize) + "</filesize>",
    };
    std::string text;
    for (const std::string& line : lines)
        text += line + "\r\n";
    if (s.rates.empty()) {
        text += "  <rates/>\r\n";
    } else {
        text += "  <rates>\r\n";
        for (const std::string& line : s.rates)
            text += line + "\r\n";
        text += "  </rates>\r\n";
    }
    return text + "</benchmark>\r\n";
}

}
