/*
 * Reads drive temperatures on a thread of its own from Start until Stop, which hands the readings
 * over. Run holds m_mutex except while a sensor is read, and Stop sets m_bStop under it, so the
 * thread ends at its next wait.
 */
#include "engine/TemperatureSampler.h"

#include "platform/storage/DriveTemperature.h"

#include <chrono>

void CTemperatureSampler::Start(const std::vector<std::string>& files, uint32_t nPhaseSeconds)
{
    // Joins a thread left by an earlier Start, so at most one thread samples.
    Stop();
    m_samples.clear();
    if (files.empty())
        return;
    // Room for every reading of the phase and a few over: none is allocated
    // while it runs.
    m_samples.reserve(nPhaseSeconds + 8);
    m_bStop = false;
    m_thread = std::thread(&CTemperatureSampler::Run, this, files);
}

std::vector<TemperatureSample> CTemperatureSampler::Stop()
{
    if (m_thread.joinable()) {
        {
            std::lock_guard lock(m_mutex);
            m_bStop = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }
    std::vector<TemperatureSample> samples;
    samples.swap(m_samples);
    return samples;
}

void CTemperatureSampler::Run(std::vector<std::string> files)
{
    const auto start = std::chrono::steady_clock::now();
    std::unique_lock lock(m_mutex);
    for (uint32_t n = 1;; ++n) {
        // Deadlines count from start rather than from the last reading, so a slow read does not
        // shift later ones: the third waits until 3000 ms.
        if (m_wake.wait_until(lock, start + std::chrono::milliseconds(n * PERIOD_MS), [this] { return m_bStop; }))
            return;
        if (m_samples.size() == m_samples.capacity())
            continue;   // a phase that ran long: the readings it has are kept
        // Unlocked for the read, so a Stop meanwhile is not held up by the sensor.
        lock.unlock();
        int32_t nMilliC = 0;
        const bool bRead = ReadHottestTemperature(files, nMilliC);
        const auto nAtMs = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
        lock.lock();
        if (bRead)
            m_samples.push_back({static_cast<uint32_t>(nAtMs.count()), nMilliC});
    }
}
