#pragma once

#include "engine/RunContext.h"
#include "engine/TestFile.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// The second and further workers of a run: each its own test file (its own
// queue and buffers) and its own run state. Made by the run; cancelled from
// any thread, like the first worker's test file, which the caller owns.
class CWorkerFiles
{
public:
    struct Worker
    {
        CTestFile file;
        CRunContext context;
    };

    // Workers 2 .. nWorkers, made anew; those of an earlier run are closed.
    // A cancel asked for since the last Reset applies to them too.
    void Make(uint32_t nWorkers);
    // None; the next run may be cancelled anew.
    void Reset();
    // Safe from any thread.
    void RequestCancel();
    void Close();

    // Worker w, for w from 1 (the first worker is not in here).
    Worker& At(uint32_t w) { return *m_workers[w - 1]; }
    uint32_t Count() const { return static_cast<uint32_t>(m_workers.size()); }

private:
    std::mutex m_mutex;   // guards the list against RequestCancel
    std::vector<std::unique_ptr<Worker>> m_workers;
    bool m_bCancelled = false;
};

// Where worker w (from 0) of a run puts its test file, given the first
// worker's: beside it, with the worker's number (from 2) in the name.
std::string WorkerTestFilePath(const std::string& strFirst, uint32_t w);
