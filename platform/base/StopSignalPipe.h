#pragma once

// SIGINT, SIGTERM and SIGHUP as a request to stop, without an event loop of
// any kind: the signal handler only writes the signal's number to a pipe and
// puts the signals back to their default action, so that a second one ends
// the process at once. Whoever owns the pipe watches ReadFd() (poll, or a
// toolkit's notifier) and takes the signals on its own thread. One per
// process; the signals go back to their default action when it goes.
class CStopSignalPipe final
{
public:
    CStopSignalPipe();
    ~CStopSignalPipe();
    CStopSignalPipe(const CStopSignalPipe&) = delete;
    CStopSignalPipe& operator=(const CStopSignalPipe&) = delete;

    // False when the pipe or the handlers could not be set up; the signals
    // then keep their default action.
    bool IsInstalled() const { return m_bInstalled; }
    // Readable once a signal has come; -1 when not installed.
    int ReadFd() const;
    // The next signal that came, in order; 0 when none is waiting.
    int TakeSignal();

private:
    bool m_bInstalled = false;
};
