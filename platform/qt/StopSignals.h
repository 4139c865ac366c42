#pragma once

#include <QObject>

#include <functional>

class QSocketNotifier;

// SIGINT, SIGTERM and SIGHUP as a request to stop, handled on the window thread: the
// first one calls the handler there (through a pipe the signal handler writes
// to), and puts the signals back to their default action, so a second one
// ends the process at once. One per process; the signals go back to their
// default action when it goes.
class CStopSignals final : public QObject
{
public:
    using Handler = std::function<void(int nSignal)>;
    explicit CStopSignals(Handler handler);
    ~CStopSignals() override;
    CStopSignals(const CStopSignals&) = delete;
    CStopSignals& operator=(const CStopSignals&) = delete;

    // False when the pipe or the handlers could not be set up; the signals
    // then keep their default action.
    bool IsInstalled() const { return m_bInstalled; }

private:
    void OnReadable();

    Handler m_handler;
    QSocketNotifier* m_pNotifier = nullptr;
    bool m_bInstalled = false;
};
