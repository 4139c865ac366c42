#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// The workers of a run: worker 0 is the calling thread, the others threads
// of their own that live as long as the crew, so a phase starts them by
// waking them, not by creating them. Run gives every worker the same task
// at once and returns when the last has finished it: the start and the end
// of each task are the barrier the phases need.
class CWorkerCrew
{
public:
    CWorkerCrew() = default;
    ~CWorkerCrew();
    CWorkerCrew(const CWorkerCrew&) = delete;
    CWorkerCrew& operator=(const CWorkerCrew&) = delete;

    // A crew of one has no thread of its own: its task runs inline. False
    // where a thread could not be made (the crew is then one).
    bool Start(uint32_t nWorkers);

    // Calls task(w) for every worker w at once, and returns when all have returned.
    void Run(const std::function<void(uint32_t)>& task);

private:
    void Serve(uint32_t nWorker);
    void Stop();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_done;
    const std::function<void(uint32_t)>* m_pTask = nullptr;
    uint64_t m_nGeneration = 0;   // one per task handed out
    uint32_t m_nBusy = 0;         // threads still at the current task
    bool m_bQuit = false;
    std::vector<std::thread> m_threads;
};
