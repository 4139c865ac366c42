#pragma once

// Requests for the queue tests: one call to submit a write or a read, and a
// wait for one request that reaps whatever completes before it.

#include "platform/io/IoQueue.h"

#include <cstdint>
#include <vector>

namespace queuetest {

inline int Submit(CIoQueue& q, IoRequest& request, void* p, uint32_t nBytes, uint64_t nOffset, bool bWrite)
{
    request = IoRequest{};
    request.pBuffer = static_cast<uint8_t*>(p);
    request.nBytes = nBytes;
    request.nOffset = nOffset;
    request.bWrite = bWrite;
    return q.Submit(request);
}

inline int SubmitWrite(CIoQueue& q, IoRequest& request, const void* p, uint32_t nBytes, uint64_t nOffset)
{
    return Submit(q, request, const_cast<void*>(p), nBytes, nOffset, true);
}

inline int SubmitRead(CIoQueue& q, IoRequest& request, void* p, uint32_t nBytes, uint64_t nOffset)
{
    return Submit(q, request, p, nBytes, nOffset, false);
}

// The result of request once it has completed; the others that complete
// meanwhile keep theirs. A request reaped before reports its result again.
inline int64_t WaitFor(CIoQueue& q, IoRequest& request)
{
    std::vector<IoRequest*> done(256);
    while (request.nCompleteNs == 0 && q.InFlight() > 0) {
        if (q.Reap(done.data(), 1) <= 0)
            break;
    }
    return request.nResult;
}

}
