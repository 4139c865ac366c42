#pragma once

#include "platform/storage/MountList.h"

#include <cstdint>
#include <string>

// The room a run needs in its target, checked before the fill: a file size
// larger than the free space would fill the file system to the last byte
// (every other program on it then fails too) and only then fail.

// What the file system keeps free beyond the test: 1 % of its size, at most
// 256 MiB, so a nearly full disk is not filled to its last block.
uint64_t SpaceReserveBytes(uint64_t nTotalBytes);

// How far a run's writes reach into its test file: the fill's last write of
// nBufferSize bytes, and each phase's last request of its size, which may
// reach past the file's size when that is no multiple of it. nSizes lists
// the transfer sizes the run measures; sizes above the buffer never write.
uint64_t RunWriteExtent(uint64_t nFileSize, uint32_t nBufferSize, const uint32_t* pSizes, int nSizes);

// Empty when nNeededBytes fit into the free space of the target's file
// system, less its reserve; else what to tell the user. A file system that
// reports no size (some network and FUSE file systems) is not judged.
std::string SpaceShortfallText(const std::string& strFolder, uint64_t nNeededBytes, const MountSpace& space);

// What to add to a write's failure text when it failed for lack of space
// (" The target is full..."); empty for any other error.
const char* NoSpaceReason(uint32_t nError);
