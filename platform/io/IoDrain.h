#pragma once

#include "platform/io/IoQueue.h"

#include <cstddef>
#include <memory>

// What a cancelled run leaves to the kernel: its queue, whose requests may
// still use the two buffers, and the file they go to.
struct DrainedRequests
{
    std::unique_ptr<CIoQueue> pQueue;
    void* pBuffers[2] = {nullptr, nullptr};
    size_t nBufferBytes = 0;   // the size of each, as allocated
    int fd = -1;
};

// Waits, on a thread of its own, for every request of the queue to complete,
// then frees the buffers and closes the file, so the caller can go on at
// once. Where no thread can be started the wait happens here.
void DrainInBackground(DrainedRequests requests);

// Returns when no drain is under way any more: for the end of a test that
// must unmount the file system the requests go to.
void WaitForDrains();
