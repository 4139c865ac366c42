/*
 * Turns stop signals into bytes on a pipe kept in globals, since a handler can reach no object.
 * The constructor creates the pipe non-blocking and close-on-exec and installs the handler. Each
 * signal writes its number and restores the default actions. The owner polls ReadFd and reads one
 * byte per signal with TakeSignal, and the destructor restores the defaults before closing both
 * ends.
 */
#include "platform/base/StopSignalPipe.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

// A dropped terminal or ssh session (SIGHUP) stops a run as SIGTERM does.
constexpr int STOP_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP};

// The pipe's write end, for the signal handler; -1 while none is installed.
volatile sig_atomic_t g_nSignalPipe = -1;
int g_aPipe[2] = {-1, -1};

void RestoreDefaults()
{
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (const int nSignal : STOP_SIGNALS)
        sigaction(nSignal, &action, nullptr);
}

// Only async-signal-safe calls: a write and sigaction.
void OnStopSignal(int nSignal)
{
    const int nSavedErrno = errno;
    RestoreDefaults();
    const unsigned char byte = static_cast<unsigned char>(nSignal);
    if (g_nSignalPipe >= 0)
        (void)!::write(g_nSignalPipe, &byte, 1);
    errno = nSavedErrno;
}

}

CStopSignalPipe::CStopSignalPipe()
{
    // A pipe still open from another instance leaves this one uninstalled and the handlers
    // unchanged.
    if (g_aPipe[0] >= 0 || ::pipe2(g_aPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    g_nSignalPipe = g_aPipe[1];
    struct sigaction action = {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    for (const int nSignal : STOP_SIGNALS)
        sigaddset(&action.sa_mask, nSignal);
    action.sa_flags = SA_RESTART;
    m_bInstalled = true;
    for (const int nSignal : STOP_SIGNALS)
        m_bInstalled = sigaction(nSignal, &action, nullptr) == 0 && m_bInstalled;
}

CStopSignalPipe::~CStopSignalPipe()
{
    RestoreDefaults();
    g_nSignalPipe = -1;
    for (int& fd : g_aPipe) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
}

int CStopSignalPipe::ReadFd() const
{
    return g_aPipe[0];
}

int CStopSignalPipe::TakeSignal()
{
    unsigned char byte = 0;
    if (g_aPipe[0] < 0 || ::read(g_aPipe[0], &byte, 1) != 1)
        return 0;
    return byte;
}
