#include "platform/io/IoBuffer.h"

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <sys/mman.h>
#include <unistd.h>

namespace {
std::atomic<size_t> g_nBufferBytes{0};

// The size of a transparent huge page on the platforms we build for.
constexpr size_t HUGE_PAGE_BYTES = size_t(2) << 20;

// Maps nBytes starting on a huge-page boundary, so that the kernel can back
// the buffer with huge pages; the slack around it is given back at once.
void* MapAlignedToHugePage(size_t nBytes)
{
    const size_t nMapped = nBytes + HUGE_PAGE_BYTES;
    auto* p = static_cast<char*>(mmap(nullptr, nMapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    if (p == MAP_FAILED)
        return nullptr;
    const auto nAddress = reinterpret_cast<uintptr_t>(p);
    const size_t nHead = (HUGE_PAGE_BYTES - nAddress % HUGE_PAGE_BYTES) % HUGE_PAGE_BYTES;
    if (nHead)
        munmap(p, nHead);
    munmap(p + nHead + nBytes, nMapped - nHead - nBytes);
    return p + nHead;
}

// Commits every page now, so that the first phase does not pay for faults.
void CommitPages(void* p, size_t nBytes)
{
    if (madvise(p, nBytes, MADV_POPULATE_WRITE) == 0 || errno != EINVAL)
        return;
    // Kernels before 5.14 lack MADV_POPULATE_WRITE: touch each page instead.
    const auto nPage = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    for (size_t n = 0; n < nBytes; n += nPage)
        static_cast<volatile char*>(p)[n] = 0;
}
} // namespace

void* AllocBuffer(size_t nBytes)
{
    if (nBytes == 0)
        return nullptr;
    // Anonymous pages are page-aligned and read as zeros.
    if (nBytes < HUGE_PAGE_BYTES) {
        void* p = mmap(nullptr, nBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
        if (p == MAP_FAILED)
            return nullptr;
        g_nBufferBytes += nBytes;
        return p;
    }
    // Huge pages make a large request one physically contiguous piece: the
    // device then gets it in requests as large as it takes, instead of
    // wherever the kernel happened to place each small page splitting it,
    // and pinning it for direct I/O costs less. Where the kernel offers none,
    // the advice is ignored and small pages serve as before.
    void* p = MapAlignedToHugePage(nBytes);
    if (!p)
        return nullptr;
    madvise(p, nBytes, MADV_HUGEPAGE);
    CommitPages(p, nBytes);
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
