#pragma once

// An event posted from another thread reaches its receiver through Qt's
// event queue, whose lock ThreadSanitizer cannot see, since Qt is not built
// with it; it would take every value the event carries for a race. The
// poster releases the event just before posting it and the receiver
// acquires it before reading it, which tells a ThreadSanitizer build what
// the queue orders. In any other build both are nothing.
#if defined(__SANITIZE_THREAD__)
#define TARNWICK_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define TARNWICK_TSAN 1
#endif
#endif

#ifdef TARNWICK_TSAN
extern "C" void __tsan_acquire(void* pAddress);
extern "C" void __tsan_release(void* pAddress);

inline void ReleaseToReceiver(const void* pEvent)
{
    __tsan_release(const_cast<void*>(pEvent));
}

inline void AcquireFromPoster(const void* pEvent)
{
    __tsan_acquire(const_cast<void*>(pEvent));
}
#else
inline void ReleaseToReceiver(const void*) {}
inline void AcquireFromPoster(const void*) {}
#endif
