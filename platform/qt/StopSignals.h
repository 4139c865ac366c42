#pragma once

#include "platform/base/StopSignalPipe.h"

#include <QObject>

#include <functional>

class QSocketNotifier;

// SIGINT, SIGTERM and SIGHUP as a request to stop, handled on the window
// thread: the first one calls the handler there (through the pipe of
// platform/base/StopSignalPipe.h), and a second one ends the process at once.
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
    bool IsInstalled() const { return m_pipe.IsInstalled(); }

private:
    void OnReadable();

    CStopSignalPipe m_pipe;
    Handler m_handler;
    QSocketNotifier* m_pNotifier = nullptr;
};
