#pragma once

#include "platform/io/IoQueue.h"

#include <chrono>
#include <memory>

// How long WaitParts, after a cancel, waits for parts the kernel cannot cut
// short (a device's, a network file system's, FUSE's) before it gives up on
// them and leaves them to TeardownParts.
constexpr std::chrono::milliseconds CANCEL_GRACE{250};

// The backends behind CreateIoQueue. None sets anything up before Setup, so
// creating one cannot fail.
std::unique_ptr<CIoQueue> CreateIoUringQueue();
std::unique_ptr<CIoQueue> CreateThreadIoQueue();
std::unique_ptr<CIoQueue> CreateSyncIoQueue();

// True when this process can set up an io_uring (the kernel has it and
// neither a sysctl nor a seccomp filter refuses it).
bool IoUringAvailable();
