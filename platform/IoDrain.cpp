/*
 * Releases a request set's queue, buffers and file on a detached thread, so the caller does not
 * wait for them. A counter under a mutex tracks the releases under way. Each DrainMain decrements
 * it and wakes WaitForDrains, which blocks until the count is zero.
 */
#include "platform/IoDrain.h"

#include "platform/FileIo.h"
#include "platform/IoBuffer.h"

#include <condition_variable>
#include <mutex>
#include <new>
#include <pthread.h>

namespace {

std::mutex g_drainMutex;
std::condition_variable g_cvDrained;
unsigned g_nDrains = 0;

void Release(DrainedRequests& requests)
{
    if (requests.pQueue) {
        // The queue is torn down before FreeBuffer, since requests it still holds may point into
        // the buffers.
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
    {
        std::lock_guard lock(g_drainMutex);
        --g_nDrains;
    }
    g_cvDrained.notify_all();
    return nullptr;
}

}

void DrainInBackground(DrainedRequests requests)
{
    auto* pRequests = new (std::nothrow) DrainedRequests(std::move(requests));
    if (!pRequests) {
        // Allocation failed before the move constructor ran, so requests still owns everything.
        Release(requests);
        return;
    }
    {
        std::lock_guard lock(g_drainMutex);
        // Counted before the thread starts, so the decrement in DrainMain can never come first.
        ++g_nDrains;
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
    // With no thread, the release runs here and the count still drops.
    if (!bStarted)
        DrainMain(pRequests);
}

unsigned DrainsUnderWay()
{
    std::lock_guard lock(g_drainMutex);
    return g_nDrains;
}

void WaitForDrains()
{
    std::unique_lock lock(g_drainMutex);
    g_cvDrained.wait(lock, [] { return g_nDrains == 0; });
}
