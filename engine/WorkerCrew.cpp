/*
 * Runs one task on several workers at once. Start makes nWorkers - 1 threads that wait in Serve.
 * Run publishes the task under the mutex with a new generation number, runs it itself as worker 0,
 * then waits until every thread has counted itself out. Stop is called by Start and the
 * destructor; it wakes the threads to quit and joins them.
 */
#include "engine/WorkerCrew.h"

#include <system_error>

CWorkerCrew::~CWorkerCrew()
{
    Stop();
}

bool CWorkerCrew::Start(uint32_t nWorkers)
{
    // Any threads of an earlier Start are joined first, so a restart never leaves two sets
    // waiting.
    Stop();
    for (uint32_t w = 1; w < nWorkers; ++w) {
        try {
            m_threads.emplace_back([this, w] { Serve(w); });
        } catch (const std::system_error&) {
            // The threads made so far are let go: a run works with all of
            // its workers or says that it cannot.
            Stop();
            return false;
        }
    }
    return true;
}

void CWorkerCrew::Stop()
{
    {
        std::lock_guard lock(m_mutex);
        m_bQuit = true;
    }
    m_wake.notify_all();
    for (std::thread& thread : m_threads)
        thread.join();
    m_threads.clear();
    m_bQuit = false;
}

void CWorkerCrew::Run(const std::function<void(uint32_t)>& task)
{
    if (m_threads.empty()) {
        task(0);
        return;
    }
    {
        std::lock_guard lock(m_mutex);
        // The task is held by address; this stays valid because Run does not return until m_nBusy
        // reaches zero.
        m_pTask = &task;
        // Only the threads are counted: worker 0 is the caller, which finishes its own share
        // before it waits.
        m_nBusy = static_cast<uint32_t>(m_threads.size());
        ++m_nGeneration;
    }
    m_wake.notify_all();
    task(0);
    std::unique_lock lock(m_mutex);
    m_done.wait(lock, [this] { return m_nBusy == 0; });
    m_pTask = nullptr;
}

void CWorkerCrew::Serve(uint32_t nWorker)
{
    uint64_t nSeen = 0;
    for (;;) {
        const std::function<void(uint32_t)>* pTask = nullptr;
        {
            std::unique_lock lock(m_mutex);
            // Comparing generations instead of using a flag keeps a spurious wake from running a
            // task twice; quit is checked first and wins.
            m_wake.wait(lock, [&] { return m_bQuit || m_nGeneration != nSeen; });
            if (m_bQuit)
                return;
            nSeen = m_nGeneration;
            pTask = m_pTask;
        }
        (*pTask)(nWorker);
        std::lock_guard lock(m_mutex);
        if (--m_nBusy == 0)
            m_done.notify_one();
    }
}
