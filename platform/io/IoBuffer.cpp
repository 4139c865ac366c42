#include "platform/io/IoBuffer.h"

#include <atomic>
#include <sys/mman.h>

namespace {
std::atomic<size_t> g_nBufferBytes{0};
}

void* AllocBuffer(size_t nBytes)
{
    if (nBytes == 0)
        return nullptr;
    // Anonymous pages are page-aligned and read as zeros.
    void* p = mmap(nullptr, nBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
    if (p == MAP_FAILED)
        return nullptr;
    g_nBufferBytes += nBytes;
    return p;
}

void FreeBuffer(void* pBuffer, size_t nBytes)
{
    if (pBuffer && nBytes && munmap(pBuffer, nBytes) == 0)
        g_nBufferBytes -= nBytes;
}

size_t BufferBytesInUse()
{
    return g_nBufferBytes;
}
