/*
 * Keeps the test files and run states of workers 1 and up behind a mutex, so RequestCancel from
 * another thread never sees the list mid-change. The cancel flag stays set until Reset, so files
 * that Make builds after a cancel start out cancelled. WorkerTestFilePath names each worker's
 * file.
 */
#include "engine/WorkerFiles.h"

void CWorkerFiles::Make(uint32_t nWorkers)
{
    std::vector<std::unique_ptr<Worker>> old;
    {
        std::lock_guard lock(m_mutex);
        // The old workers leave the list under the lock and are destroyed after it.
        old.swap(m_workers);
        for (uint32_t w = 1; w < nWorkers; ++w) {
            std::unique_ptr<Worker> pWorker = std::make_unique<Worker>();
            pWorker->file.UseContext(pWorker->context);
            if (m_bCancelled)
                pWorker->file.RequestCancel();
            m_workers.push_back(std::move(pWorker));
        }
    }
    // Outside the lock: closing waits for an old file's requests.
    old.clear();
}

void CWorkerFiles::Reset()
{
    Close();
    std::lock_guard lock(m_mutex);
    m_workers.clear();
    m_bCancelled = false;
}

void CWorkerFiles::RequestCancel()
{
    std::lock_guard lock(m_mutex);
    m_bCancelled = true;
    for (std::unique_ptr<Worker>& pWorker : m_workers)
        pWorker->file.RequestCancel();
}

void CWorkerFiles::Close()
{
    std::lock_guard lock(m_mutex);
    for (std::unique_ptr<Worker>& pWorker : m_workers)
        pWorker->file.Close();
}

std::string WorkerTestFilePath(const std::string& strFirst, uint32_t w)
{
    if (w == 0)
        return strFirst;
    // "benchtst.$$$" -> "benchtst2.$$$": the same folder, the same kind of name.
    const size_t nSlash = strFirst.find_last_of('/');
    // The dot is looked for only after the last slash, so a dot in a folder name is ignored:
    // "/tmp/a.b/benchtst.$$$" with w = 1 gives "/tmp/a.b/benchtst2.$$$". The first dot counts, so
    // "x.tar.gz" gives "x2.tar.gz", and "data" gives "data2".
    const size_t nDot = strFirst.find('.', nSlash == std::string::npos ? 0 : nSlash + 1);
    const std::string strNumber = std::to_string(w + 1);
    if (nDot == std::string::npos)
        return strFirst + strNumber;
    return strFirst.substr(0, nDot) + strNumber + strFirst.substr(nDot);
}
