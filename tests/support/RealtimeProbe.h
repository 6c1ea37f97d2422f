#pragma once

// Watches what one thread does while probing is switched on for it: every
// allocation through operator new, every pthread mutex or rwlock it takes (by
// address, and whether the call could wait for it), every wait on a condition
// or for a descriptor to become ready, every write to the standard output or
// error stream, and every line it sends through juce::Logger.
//
// The replaced operator new and the interposed C functions below are
// definitions: include this header in exactly one source file of a test
// program (and not AllocationCounter.h beside it). The interposers forward to
// the C library's own functions, found with dlsym(RTLD_NEXT), and count only
// on a probing thread, so the rest of the program runs as usual.
//
// Under AddressSanitizer and ThreadSanitizer, whose runtimes intercept the
// same functions and own operator new, nothing is interposed: only the logger
// is watched, and `available` is false.

#include "support/AllocationCounter.h"

#include <array>
#include <atomic>
#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <dlfcn.h>
#include <poll.h>
#include <pthread.h>
#include <sys/select.h>
#include <sys/uio.h>
#include <unistd.h>

#include <juce_core/juce_core.h>

namespace realtimeprobe
{
/** False where the sanitizer runtimes own these functions: only log lines are counted. */
constexpr bool available = ZUN_CAN_REPLACE_NEW != 0;

constexpr int maxLockAddresses = 256;

/** What a thread did while probing. */
struct Record
{
    int allocations = 0; // through operator new
    int locks = 0; // mutex and rwlock acquisitions, tries and timed ones included
    std::array<const void*, maxLockAddresses> lockAddresses {}; // the first of them, in order
    std::array<bool, maxLockAddresses> lockCouldWait {}; // for each of them: not a try
    int waits = 0; // condition-variable waits
    int readinessWaits = 0; // poll, ppoll, select and pselect calls
    int streamWrites = 0; // writes to stdout or stderr
    int logLines = 0; // lines through juce::Logger

    /** Locks taken of the object at address. */
    int locksOf (const void* address) const noexcept
    {
        int n = 0;
        for (int i = 0; i < locks && i < maxLockAddresses; ++i)
            n += lockAddresses[(size_t) i] == address ? 1 : 0;
        return n;
    }

    /** Locks taken that lie inside the object [begin, begin + bytes). */
    int locksWithin (const void* begin, std::size_t bytes) const noexcept
    {
        const auto* b = static_cast<const char*> (begin);
        int n = 0;
        for (int i = 0; i < locks && i < maxLockAddresses; ++i)
        {
            const auto* a = static_cast<const char*> (lockAddresses[(size_t) i]);
            n += (a >= b && a < b + bytes) ? 1 : 0;
        }
        return n;
    }

    template <typename T>
    int locksWithin (const T& object) const noexcept
    {
        return locksWithin (&object, sizeof (T));
    }

    /** Locks inside the object [begin, begin + bytes) taken by a call that
        waits while another thread holds them. */
    int waitingLocksWithin (const void* begin, std::size_t bytes) const noexcept
    {
        const auto* b = static_cast<const char*> (begin);
        int n = 0;
        for (int i = 0; i < locks && i < maxLockAddresses; ++i)
        {
            const auto* a = static_cast<const char*> (lockAddresses[(size_t) i]);
            n += (a >= b && a < b + bytes && lockCouldWait[(size_t) i]) ? 1 : 0;
        }
        return n;
    }
};

// Plain thread-locals with constant initialisers: reading them from inside an
// interposed function never allocates or locks.
inline thread_local bool probing = false;
inline thread_local Record record;

inline void noteLock (const void* address, bool couldWait = true) noexcept
{
    if (! probing)
        return;
    if (record.locks < maxLockAddresses)
    {
        record.lockAddresses[(size_t) record.locks] = address;
        record.lockCouldWait[(size_t) record.locks] = couldWait;
    }
    ++record.locks;
}

inline void noteReadinessWait() noexcept
{
    if (probing)
        ++record.readinessWaits;
}

inline void noteWait() noexcept
{
    if (probing)
        ++record.waits;
}

inline void noteStreamWrite (const FILE* stream) noexcept
{
    if (probing && (stream == stdout || stream == stderr))
        ++record.streamWrites;
}

inline void noteFdWrite (int fd) noexcept
{
    if (probing && (fd == STDOUT_FILENO || fd == STDERR_FILENO))
        ++record.streamWrites;
}

/** Runs f on the calling thread with probing on and returns what it did. */
template <typename F>
Record probe (F&& f)
{
    record = {};
    Record result;
    result.allocations = allocationcounter::countIn ([&]
                                                     {
        probing = true;
        f();
        probing = false; });
    const auto allocations = result.allocations;
    result = record;
    result.allocations = allocations;
    return result;
}

/** Counts, for the probing thread, what goes through juce::Logger while it is
    installed; lines of other threads are dropped. */
class CountingLogger : public juce::Logger
{
public:
    CountingLogger() : previous (juce::Logger::getCurrentLogger()) { juce::Logger::setCurrentLogger (this); }
    ~CountingLogger() override { juce::Logger::setCurrentLogger (previous); }

    void logMessage (const juce::String&) override
    {
        if (probing)
            ++record.logLines;
    }

private:
    juce::Logger* previous;
};

// The next definition of a C function after this program's own. A function
// -local static would take a guard whose slow path may lock, so the address
// is cached in a plain atomic instead (a race only looks it up twice).
template <typename Fn>
Fn next (std::atomic<void*>& cache, const char* name, const char* version = nullptr) noexcept
{
    void* f = cache.load (std::memory_order_relaxed);
    if (f == nullptr)
    {
        f = version != nullptr ? dlvsym (RTLD_NEXT, name, version) : dlsym (RTLD_NEXT, name);
        cache.store (f, std::memory_order_relaxed);
    }
    return reinterpret_cast<Fn> (f);
}
} // namespace realtimeprobe

#if ZUN_CAN_REPLACE_NEW

#define ZUN_PROBE_NEXT(name, type, ...) \
    ([]() noexcept { static std::atomic<void*> cache { nullptr }; return realtimeprobe::next<type> (cache, name, ##__VA_ARGS__); }())

extern "C"
{
    int pthread_mutex_lock (pthread_mutex_t* m) noexcept
    {
        realtimeprobe::noteLock (m);
        return ZUN_PROBE_NEXT ("pthread_mutex_lock", int (*) (pthread_mutex_t*)) (m);
    }

    int pthread_mutex_trylock (pthread_mutex_t* m) noexcept
    {
        realtimeprobe::noteLock (m, false);
        return ZUN_PROBE_NEXT ("pthread_mutex_trylock", int (*) (pthread_mutex_t*)) (m);
    }

    int pthread_mutex_timedlock (pthread_mutex_t* m, const struct timespec* t) noexcept
    {
        realtimeprobe::noteLock (m);
        return ZUN_PROBE_NEXT ("pthread_mutex_timedlock", int (*) (pthread_mutex_t*, const struct timespec*)) (m, t);
    }

    int pthread_rwlock_rdlock (pthread_rwlock_t* l) noexcept
    {
        realtimeprobe::noteLock (l);
        return ZUN_PROBE_NEXT ("pthread_rwlock_rdlock", int (*) (pthread_rwlock_t*)) (l);
    }

    int pthread_rwlock_wrlock (pthread_rwlock_t* l) noexcept
    {
        realtimeprobe::noteLock (l);
        return ZUN_PROBE_NEXT ("pthread_rwlock_wrlock", int (*) (pthread_rwlock_t*)) (l);
    }

    int pthread_rwlock_tryrdlock (pthread_rwlock_t* l) noexcept
    {
        realtimeprobe::noteLock (l, false);
        return ZUN_PROBE_NEXT ("pthread_rwlock_tryrdlock", int (*) (pthread_rwlock_t*)) (l);
    }

    int pthread_rwlock_trywrlock (pthread_rwlock_t* l) noexcept
    {
        realtimeprobe::noteLock (l, false);
        return ZUN_PROBE_NEXT ("pthread_rwlock_trywrlock", int (*) (pthread_rwlock_t*)) (l);
    }

    // The condition functions exist in two versions; the current one is asked for by name.
    int pthread_cond_wait (pthread_cond_t* c, pthread_mutex_t* m)
    {
        realtimeprobe::noteWait();
        return ZUN_PROBE_NEXT ("pthread_cond_wait", int (*) (pthread_cond_t*, pthread_mutex_t*), "GLIBC_2.3.2") (c, m);
    }

    int pthread_cond_timedwait (pthread_cond_t* c, pthread_mutex_t* m, const struct timespec* t)
    {
        realtimeprobe::noteWait();
        return ZUN_PROBE_NEXT ("pthread_cond_timedwait", int (*) (pthread_cond_t*, pthread_mutex_t*, const struct timespec*),
                               "GLIBC_2.3.2") (c, m, t);
    }

    int pthread_cond_clockwait (pthread_cond_t* c, pthread_mutex_t* m, clockid_t clock, const struct timespec* t)
    {
        realtimeprobe::noteWait();
        return ZUN_PROBE_NEXT ("pthread_cond_clockwait",
                               int (*) (pthread_cond_t*, pthread_mutex_t*, clockid_t, const struct timespec*)) (c, m, clock, t);
    }

    //==============================================================================
    // The ways a thread waits for a descriptor.
    int poll (struct pollfd* fds, nfds_t n, int timeoutMs)
    {
        realtimeprobe::noteReadinessWait();
        return ZUN_PROBE_NEXT ("poll", int (*) (struct pollfd*, nfds_t, int)) (fds, n, timeoutMs);
    }

    int ppoll (struct pollfd* fds, nfds_t n, const struct timespec* t, const sigset_t* mask)
    {
        realtimeprobe::noteReadinessWait();
        return ZUN_PROBE_NEXT ("ppoll", int (*) (struct pollfd*, nfds_t, const struct timespec*, const sigset_t*)) (fds, n, t, mask);
    }

    int select (int n, fd_set* r, fd_set* w, fd_set* e, struct timeval* t)
    {
        realtimeprobe::noteReadinessWait();
        return ZUN_PROBE_NEXT ("select", int (*) (int, fd_set*, fd_set*, fd_set*, struct timeval*)) (n, r, w, e, t);
    }

    int pselect (int n, fd_set* r, fd_set* w, fd_set* e, const struct timespec* t, const sigset_t* mask)
    {
        realtimeprobe::noteReadinessWait();
        return ZUN_PROBE_NEXT ("pselect", int (*) (int, fd_set*, fd_set*, fd_set*, const struct timespec*, const sigset_t*)) (n, r, w, e, t, mask);
    }

    //==============================================================================
    // The ways text reaches the two standard streams.
    ssize_t write (int fd, const void* data, size_t n)
    {
        realtimeprobe::noteFdWrite (fd);
        return ZUN_PROBE_NEXT ("write", ssize_t (*) (int, const void*, size_t)) (fd, data, n);
    }

    ssize_t writev (int fd, const struct iovec* v, int n)
    {
        realtimeprobe::noteFdWrite (fd);
        return ZUN_PROBE_NEXT ("writev", ssize_t (*) (int, const struct iovec*, int)) (fd, v, n);
    }

    size_t fwrite (const void* data, size_t size, size_t n, FILE* stream)
    {
        realtimeprobe::noteStreamWrite (stream);
        return ZUN_PROBE_NEXT ("fwrite", size_t (*) (const void*, size_t, size_t, FILE*)) (data, size, n, stream);
    }

    int fputs (const char* s, FILE* stream)
    {
        realtimeprobe::noteStreamWrite (stream);
        return ZUN_PROBE_NEXT ("fputs", int (*) (const char*, FILE*)) (s, stream);
    }

    int puts (const char* s)
    {
        realtimeprobe::noteStreamWrite (stdout);
        return ZUN_PROBE_NEXT ("puts", int (*) (const char*)) (s);
    }

    int fputc (int c, FILE* stream)
    {
        realtimeprobe::noteStreamWrite (stream);
        return ZUN_PROBE_NEXT ("fputc", int (*) (int, FILE*)) (c, stream);
    }

    int putc (int c, FILE* stream)
    {
        realtimeprobe::noteStreamWrite (stream);
        return ZUN_PROBE_NEXT ("putc", int (*) (int, FILE*)) (c, stream);
    }

    int vfprintf (FILE* stream, const char* format, va_list args)
    {
        realtimeprobe::noteStreamWrite (stream);
        return ZUN_PROBE_NEXT ("vfprintf", int (*) (FILE*, const char*, va_list)) (stream, format, args);
    }

    int fprintf (FILE* stream, const char* format, ...)
    {
        realtimeprobe::noteStreamWrite (stream);
        va_list args;
        va_start (args, format);
        const int n = ZUN_PROBE_NEXT ("vfprintf", int (*) (FILE*, const char*, va_list)) (stream, format, args);
        va_end (args);
        return n;
    }

    int printf (const char* format, ...)
    {
        realtimeprobe::noteStreamWrite (stdout);
        va_list args;
        va_start (args, format);
        const int n = ZUN_PROBE_NEXT ("vfprintf", int (*) (FILE*, const char*, va_list)) (stdout, format, args);
        va_end (args);
        return n;
    }
}

#undef ZUN_PROBE_NEXT
#endif
