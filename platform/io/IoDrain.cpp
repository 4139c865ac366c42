/*
 * Hands a cancelled run's queue, buffers and file to a detached thread that releases them, while a
 * mutex-guarded count of drains under way lets WaitForDrains block until all have finished.
 * DrainInBackground raises the count before starting the thread. DrainMain lowers it and notifies
 * only after releasing, so a waiter never sees zero while resources are still held.
 */
#include "platform/io/IoDrain.h"

#include "platform/io/FileIo.h"
#include "platform/io/IoBuffer.h"

#include <condition_variable>
#include <mutex>
#include <new>
#include <pthread.h>

namespace {

// Never destroyed: a drain may still be under way while the program's
// statics are torn down at exit.
struct DrainCount
{
    std::mutex mutex;
    std::condition_variable cvDrained;
    unsigned nDrains = 0;
};

DrainCount& Drains()
{
    static DrainCount* s_pDrains = new DrainCount;
    return *s_pDrains;
}

void Release(DrainedRequests& requests)
{
    if (requests.pQueue) {
        requests.pQueue->Teardown();
        requests.pQueue.reset();
    }
    FreeBuffer(requests.pBuffers[0], requests.nBufferBytes);
    FreeBuffer(requests.pBuffers[1], requests.nBufferBytes);
    CloseFile(requests.fd);
}

void* DrainMain(void* pArg)
{
    std::unique_ptr<DrainedRequests> pRequests(static_cast<DrainedRequests*>(pArg));
    Release(*pRequests);
    pRequests.reset();
    DrainCount& drains = Drains();
    {
        std::lock_guard lock(drains.mutex);
        --drains.nDrains;
    }
    drains.cvDrained.notify_all();
    return nullptr;
}

}

void DrainInBackground(DrainedRequests requests)
{
    auto* pRequests = new (std::nothrow) DrainedRequests(std::move(requests));
    // A null result means the move never happened, so requests still owns everything and is
    // released here; the count was never raised, so no waiter depends on it.
    if (!pRequests) {
        Release(requests);
        return;
    }
    {
        std::lock_guard lock(Drains().mutex);
        ++Drains().nDrains;
    }
    pthread_attr_t attr;
    pthread_t thread;
    bool bStarted = false;
    if (pthread_attr_init(&attr) == 0) {
        // Detached: nobody joins it; a program that ends meanwhile leaves the
        // rest of the wait to the kernel.
        pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
        bStarted = pthread_create(&thread, &attr, &DrainMain, pRequests) == 0;
        pthread_attr_destroy(&attr);
    }
    // DrainMain then runs on this thread, still deleting pRequests and lowering the count raised
    // above.
    if (!bStarted)
        DrainMain(pRequests);
}

void WaitForDrains()
{
    DrainCount& drains = Drains();
    std::unique_lock lock(drains.mutex);
    drains.cvDrained.wait(lock, [&] { return drains.nDrains == 0; });
}
