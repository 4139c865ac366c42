#pragma once

#include "document/PhaseDetail.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Reads the drives' temperature once a second while a phase runs, on a
// thread of its own, so that the request loop never waits for a sensor (an
// NVMe drive answers each reading with a command of its own).
class CTemperatureSampler
{
public:
    static constexpr uint32_t PERIOD_MS = 1000;

    CTemperatureSampler() = default;
    ~CTemperatureSampler() { Stop(); }
    CTemperatureSampler(const CTemperatureSampler&) = delete;
    CTemperatureSampler& operator=(const CTemperatureSampler&) = delete;

    // Starts reading files (DriveTemperatureFiles) every PERIOD_MS from
    // now; nothing where there are none.
    void Start(const std::vector<std::string>& files, uint32_t nPhaseSeconds);
    // Ends the readings and hands them over, each with its time since Start.
    std::vector<TemperatureSample> Stop();

private:
    void Run(std::vector<std::string> files);

    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_bStop = false;
    std::vector<TemperatureSample> m_samples;   // guarded by m_mutex while the thread runs
};
