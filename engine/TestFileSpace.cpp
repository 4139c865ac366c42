/*
 * Checks the room a run needs on its target before any write. It works out the reserve a file
 * system keeps free, how far a run's writes can reach past the file's size, and the text shown
 * when free space less that reserve falls short. It also words a write failure caused by a full
 * target or a used-up quota.
 */
#include "engine/TestFileSpace.h"

#include "platform/base/ByteSizeText.h"

#include <algorithm>
#include <cerrno>

namespace {
constexpr uint64_t MAX_RESERVE_BYTES = uint64_t(256) << 20;

uint64_t RoundUp(uint64_t n, uint64_t nUnit)
{
    // Zero stays zero; anything else rounds up to the next multiple of nUnit, e.g. RoundUp(1000,
    // 512) = 1024.
    return n == 0 ? 0 : (n + nUnit - 1) / nUnit * nUnit;
}
}

uint64_t SpaceReserveBytes(uint64_t nTotalBytes)
{
    // E.g. a 10 GiB file system keeps about 102 MiB; from 25 GiB up the 256 MiB cap applies.
    return std::min(nTotalBytes / 100, MAX_RESERVE_BYTES);
}

uint64_t RunWriteExtent(uint64_t nFileSize, uint32_t nBufferSize, const uint32_t* pSizes, int nSizes)
{
    if (nFileSize == 0 || nBufferSize == 0)
        return nFileSize;
    uint64_t nExtent = RoundUp(nFileSize, nBufferSize);
    for (int i = 0; i < nSizes; ++i)
        if (pSizes[i] != 0 && pSizes[i] <= nBufferSize)
            nExtent = std::max(nExtent, RoundUp(nFileSize, pSizes[i]));
    return nExtent;
}

std::string SpaceShortfallText(const std::string& strFolder, uint64_t nNeededBytes, const MountSpace& space)
{
    if (space.nTotalBytes == 0)
        return {};
    const uint64_t nReserve = SpaceReserveBytes(space.nTotalBytes);
    const uint64_t nFree = space.nFreeBytes;
    // The first test keeps the unsigned subtraction from wrapping when free space is already below
    // the reserve.
    if (nFree >= nReserve && nFree - nReserve >= nNeededBytes)
        return {};
    return "Not enough free space for the test file in " + strFolder + ": the test writes " +
           ByteSizeText(nNeededBytes) + " and leaves " + ByteSizeText(nReserve) + " free, but only " +
           ByteSizeText(nFree) + " is free. Choose a smaller file size or another target.";
}

const char* NoSpaceReason(uint32_t nError)
{
    switch (nError) {
    case ENOSPC:
        return " The target is full: no space is left on it.";
    case EDQUOT:
        return " The disk quota of this user on the target is used up.";
    default:
        return "";
    }
}
