#include "tests/support/AllocGuard.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <execinfo.h>
#include <fcntl.h>
#include <linux/futex.h>
#include <optional>
#include <poll.h>
#include <pthread.h>
#include <semaphore.h>
#include <signal.h>
#include <spawn.h>
#include <sys/epoll.h>
#include <sys/mman.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <time.h>
#include <unistd.h>

#if defined(__has_feature)
 #if __has_feature(address_sanitizer)
  #define VANDREL_HAVE_ASAN 1
 #endif
#endif
#if defined(__SANITIZE_ADDRESS__)
 #define VANDREL_HAVE_ASAN 1
#endif

namespace
{
enum Kind { allocationKind, freeKind, writeKind, lockWaitKind, memoryMapKind, otherCallKind, kinds };

// Plain thread-locals of the executable: no allocation and no lock on first use.
thread_local int guardDepth = 0;
thread_local std::size_t counts[kinds] {};
thread_local std::size_t largestSize = 0;
thread_local const char* onlyLibrary = nullptr;
thread_local bool lookingUp = false;

std::atomic<std::size_t> childProcesses { 0 };

// Walks the current call stack, innermost frame first, over the frames that lie in a loaded object:
// `verdict` answers true or false to end the walk with that answer, or nothing to go on. False at the end.
template <typename Verdict>
bool walkStack (Verdict&& verdict)
{
    void* frames[64];
    const int depth = backtrace (frames, 64);
    for (int i = 0; i < depth; ++i)
    {
        Dl_info info;
        if (dladdr (frames[i], &info) == 0)
            continue;
        if (const std::optional<bool> answer = verdict (info))
            return *answer;
    }
    return false;
}

// True when a frame of the current call stack lies in a loaded object whose file name contains `library`.
// Frames of the dynamic loader end the walk: its work for the thread's first use of a plug-in's
// thread-local block is not the plug-in's.
bool calledFrom (const char* library)
{
    return walkStack ([library] (const Dl_info& info) -> std::optional<bool> {
        if (info.dli_fname == nullptr)
            return {};
        if (std::strstr (info.dli_fname, "ld-linux") != nullptr)
            return false;
        if (std::strstr (info.dli_fname, library) != nullptr)
            return true;
        return {};
    });
}

// True when the call stack passes through the C library's exit-handler registration. A static with a
// destructor registers one on its first use; the list grows by a block of 32 handlers now and then, so
// whether that first use allocates depends on how many statics the process initialised before it.
bool registeringExitHandler()
{
    // The sanitizer's interceptor of it is "__interceptor___cxa_atexit".
    return walkStack ([] (const Dl_info& info) -> std::optional<bool> {
        const auto length = info.dli_sname != nullptr ? std::strlen (info.dli_sname) : 0;
        if (length >= 12 && std::strcmp (info.dli_sname + length - 12, "__cxa_atexit") == 0)
            return true;
        return {};
    });
}

#if VANDREL_HAVE_ASAN
extern "C" void __sanitizer_print_stack_trace();
#endif

// The calling thread's stack, to stderr.
void printStack()
{
#if VANDREL_HAVE_ASAN
    __sanitizer_print_stack_trace();
#else
    void* frames[64];
    backtrace_symbols_fd (frames, backtrace (frames, 64), 2);
#endif
}

// VANDREL_GUARD_TRACE=<n>: the first n system calls counted in the process (any guarded thread) print
// their kind and call stack to stderr, to find where a test's counted calls come from.
std::atomic<int> tracesLeft { -1 };

void traceSystemCall (Kind kind)
{
    int left = tracesLeft.load (std::memory_order_relaxed);
    if (left < 0)
    {
        const char* setting = std::getenv ("VANDREL_GUARD_TRACE");
        const int wanted = setting != nullptr ? std::max (0, std::atoi (setting)) : 0;
        tracesLeft.compare_exchange_strong (left, wanted);
        left = tracesLeft.load (std::memory_order_relaxed);
    }
    while (left > 0 && ! tracesLeft.compare_exchange_weak (left, left - 1))
    {
    }
    if (left <= 0)
        return;
    static const char* const names[kinds] { "allocation", "free", "write", "lock wait", "memory map", "other system call" };
    std::fprintf (stderr, "AllocGuard: %s on the guarded thread:\n", names[kind]);
    printStack();
}

// In trace mode a lock wait also prints the stack of the thread that holds the mutex (its owner as the C
// library records it), from a signal sent to that thread while it still holds the lock.
void printHolderStack (int)
{
    std::fprintf (stderr, "AllocGuard: the holder of that lock:\n");
    printStack();
}

void traceLockHolder (pthread_mutex_t* mutex)
{
    if (std::getenv ("VANDREL_GUARD_TRACE") == nullptr)
        return;
    const int holder = mutex->__data.__owner & 0x3fffffff;
    if (holder <= 0 || holder == (int) ::gettid())
        return;
    static std::atomic<bool> installed { false };
    if (! installed.exchange (true))
        ::signal (SIGURG, printHolderStack);
    ::syscall (SYS_tgkill, ::getpid(), holder, SIGURG);
}

// Counts one event of `kind` on this thread when a guard is alive (and the library filter, if any, holds).
bool count (Kind kind)
{
    if (guardDepth == 0 || lookingUp)
        return false;
    if (onlyLibrary != nullptr)
    {
        lookingUp = true;  // the walk itself must not count
        const bool ours = calledFrom (onlyLibrary);
        lookingUp = false;
        if (! ours)
            return false;
    }
    if (kind == allocationKind)
    {
        lookingUp = true;
        const bool exitHandler = registeringExitHandler();
        lookingUp = false;
        if (exitHandler)
            return false;
    }
    ++counts[kind];
    if (kind != allocationKind && kind != freeKind)
    {
        lookingUp = true;  // nor the trace
        traceSystemCall (kind);
        lookingUp = false;
    }
    return true;
}

// The function that a replaced one hands on to: the sanitizer's own replacement where it has one (it
// hands on to the C library itself), else the next definition after this program's.
template <typename Fn>
Fn realFunction (std::atomic<void*>& slot, Fn sanitizerVersion, const char* name)
{
    void* f = slot.load (std::memory_order_relaxed);
    if (f == nullptr)
    {
        // The look-up frees the loader's error text: the replacement's own first call, not the caller's.
        const bool outer = lookingUp;
        lookingUp = true;
        f = sanitizerVersion != nullptr ? reinterpret_cast<void*> (sanitizerVersion) : dlsym (RTLD_NEXT, name);
        lookingUp = outer;
        slot.store (f, std::memory_order_relaxed);
    }
    return reinterpret_cast<Fn> (f);
}
} // namespace

// Each replaced function: counts, then calls the real one. The sanitizer runtime's versions are weak:
// absent (null) in a build without it, or for a function it does not replace.
#define VANDREL_FORWARD(kind, ret, name, params, args)                                 \
    extern "C" ret __interceptor_##name params __attribute__ ((weak));                 \
    extern "C" ret name params                                                         \
    {                                                                                  \
        static std::atomic<void*> slot { nullptr };                                    \
        count (kind);                                                                  \
        return realFunction (slot, &__interceptor_##name, #name) args;                 \
    }

VANDREL_FORWARD (writeKind, ssize_t, write, (int fd, const void* data, size_t size), (fd, data, size))
VANDREL_FORWARD (writeKind, ssize_t, writev, (int fd, const struct iovec* parts, int n), (fd, parts, n))
VANDREL_FORWARD (writeKind, ssize_t, pwrite, (int fd, const void* data, size_t size, off_t at), (fd, data, size, at))
VANDREL_FORWARD (writeKind, ssize_t, pwrite64, (int fd, const void* data, size_t size, off64_t at), (fd, data, size, at))
VANDREL_FORWARD (writeKind, ssize_t, send, (int fd, const void* data, size_t size, int flags), (fd, data, size, flags))
VANDREL_FORWARD (writeKind, ssize_t, sendto, (int fd, const void* data, size_t size, int flags, const struct sockaddr* to, socklen_t length),
                 (fd, data, size, flags, to, length))
VANDREL_FORWARD (writeKind, ssize_t, sendmsg, (int fd, const struct msghdr* message, int flags), (fd, message, flags))
VANDREL_FORWARD (otherCallKind, ssize_t, read, (int fd, void* data, size_t size), (fd, data, size))
VANDREL_FORWARD (otherCallKind, ssize_t, readv, (int fd, const struct iovec* parts, int n), (fd, parts, n))
VANDREL_FORWARD (otherCallKind, int, poll, (struct pollfd* fds, nfds_t n, int timeout), (fds, n, timeout))
VANDREL_FORWARD (otherCallKind, int, select, (int n, fd_set* in, fd_set* out, fd_set* errors, struct timeval* timeout),
                 (n, in, out, errors, timeout))
VANDREL_FORWARD (otherCallKind, int, epoll_wait, (int fd, struct epoll_event* events, int n, int timeout), (fd, events, n, timeout))
VANDREL_FORWARD (otherCallKind, int, nanosleep, (const struct timespec* duration, struct timespec* rest), (duration, rest))
VANDREL_FORWARD (otherCallKind, int, clock_nanosleep, (clockid_t clock, int flags, const struct timespec* t, struct timespec* rest),
                 (clock, flags, t, rest))
VANDREL_FORWARD (otherCallKind, int, usleep, (useconds_t microseconds), (microseconds))
VANDREL_FORWARD (memoryMapKind, void*, mmap, (void* at, size_t size, int protection, int flags, int fd, off_t offset),
                 (at, size, protection, flags, fd, offset))
VANDREL_FORWARD (memoryMapKind, void*, mmap64, (void* at, size_t size, int protection, int flags, int fd, off64_t offset),
                 (at, size, protection, flags, fd, offset))
VANDREL_FORWARD (memoryMapKind, int, munmap, (void* at, size_t size), (at, size))
VANDREL_FORWARD (memoryMapKind, int, mprotect, (void* at, size_t size, int protection), (at, size, protection))
VANDREL_FORWARD (memoryMapKind, int, madvise, (void* at, size_t size, int advice), (at, size, advice))
VANDREL_FORWARD (lockWaitKind, int, sched_yield, (void), ())
VANDREL_FORWARD (lockWaitKind, int, pthread_cond_wait, (pthread_cond_t* condition, pthread_mutex_t* mutex), (condition, mutex))
VANDREL_FORWARD (lockWaitKind, int, pthread_cond_timedwait, (pthread_cond_t* condition, pthread_mutex_t* mutex, const struct timespec* until),
                 (condition, mutex, until))
VANDREL_FORWARD (lockWaitKind, int, pthread_cond_clockwait, (pthread_cond_t* condition, pthread_mutex_t* mutex, clockid_t clock, const struct timespec* until),
                 (condition, mutex, clock, until))
VANDREL_FORWARD (lockWaitKind, int, sem_wait, (sem_t* semaphore), (semaphore))
VANDREL_FORWARD (lockWaitKind, int, sem_timedwait, (sem_t* semaphore, const struct timespec* until), (semaphore, until))

// open and openat take the mode only when they may create the file.
static mode_t creationMode (int flags, va_list arguments)
{
    if ((flags & O_CREAT) == 0 && (flags & O_TMPFILE) != O_TMPFILE)
        return 0;
    return (mode_t) va_arg (arguments, int);
}

extern "C" int __interceptor_open (const char*, int, ...) __attribute__ ((weak));
extern "C" int open (const char* path, int flags, ...)
{
    static std::atomic<void*> slot { nullptr };
    va_list arguments;
    va_start (arguments, flags);
    const mode_t mode = creationMode (flags, arguments);
    va_end (arguments);
    count (otherCallKind);
    return realFunction (slot, &__interceptor_open, "open") (path, flags, mode);
}

extern "C" int __interceptor_openat (int, const char*, int, ...) __attribute__ ((weak));
extern "C" int openat (int folder, const char* path, int flags, ...)
{
    static std::atomic<void*> slot { nullptr };
    va_list arguments;
    va_start (arguments, flags);
    const mode_t mode = creationMode (flags, arguments);
    va_end (arguments);
    count (otherCallKind);
    return realFunction (slot, &__interceptor_openat, "openat") (folder, path, flags, mode);
}

// A mutex counts only when it is held elsewhere: taking a free one makes no system call.
extern "C" int __interceptor_pthread_mutex_lock (pthread_mutex_t*) __attribute__ ((weak));
extern "C" int pthread_mutex_lock (pthread_mutex_t* mutex)
{
    static std::atomic<void*> slot { nullptr };
    const auto real = realFunction (slot, &__interceptor_pthread_mutex_lock, "pthread_mutex_lock");
    if (guardDepth > 0 && ! lookingUp)
    {
        if (pthread_mutex_trylock (mutex) == 0)
            return 0;
        lookingUp = true;  // before the count's own trace, while the holder still holds it
        traceLockHolder (mutex);
        lookingUp = false;
        count (lockWaitKind);
    }
    return real (mutex);
}

// Futex waits are lock waits; any other system call through syscall() counts as one. Six arguments
// are handed on whatever the call passed (the unused ones are never read by the kernel), which the
// address checker would take for a read past the caller's frame.
extern "C" __attribute__ ((no_sanitize ("address"))) long syscall (long number, ...)
{
    static std::atomic<void*> slot { nullptr };
    va_list arguments;
    va_start (arguments, number);
    long a[6];
    for (auto& argument : a)
        argument = va_arg (arguments, long);
    va_end (arguments);
    const int operation = (int) a[1] & FUTEX_CMD_MASK;
    const bool wait = number == SYS_futex && (operation == FUTEX_WAIT || operation == FUTEX_WAIT_BITSET || operation == FUTEX_LOCK_PI);
    count (wait ? lockWaitKind : otherCallKind);
    using Fn = long (*) (long, ...);
    return realFunction (slot, Fn (nullptr), "syscall") (number, a[0], a[1], a[2], a[3], a[4], a[5]);
}

// Child processes, counted on every thread. vfork runs as fork: a replacement cannot return into the
// child of a real vfork.
extern "C" pid_t fork()
{
    static std::atomic<void*> slot { nullptr };
    ++childProcesses;
    using Fn = pid_t (*)();
    return realFunction (slot, Fn (nullptr), "fork")();
}

extern "C" pid_t vfork()
{
    return fork();
}

#define VANDREL_CHILD_PROCESS(ret, name, params, args)                                 \
    extern "C" ret __interceptor_##name params __attribute__ ((weak));                 \
    extern "C" ret name params                                                         \
    {                                                                                  \
        static std::atomic<void*> slot { nullptr };                                    \
        ++childProcesses;                                                              \
        return realFunction (slot, &__interceptor_##name, #name) args;                 \
    }

VANDREL_CHILD_PROCESS (int, posix_spawn, (pid_t* pid, const char* path, const posix_spawn_file_actions_t* actions,
                                          const posix_spawnattr_t* attributes, char* const arguments[], char* const environment[]),
                       (pid, path, actions, attributes, arguments, environment))
VANDREL_CHILD_PROCESS (int, posix_spawnp, (pid_t* pid, const char* file, const posix_spawn_file_actions_t* actions,
                                           const posix_spawnattr_t* attributes, char* const arguments[], char* const environment[]),
                       (pid, file, actions, attributes, arguments, environment))
VANDREL_CHILD_PROCESS (int, system, (const char* command), (command))
VANDREL_CHILD_PROCESS (FILE*, popen, (const char* command, const char* mode), (command, mode))

#if VANDREL_HAVE_ASAN
extern "C" int __sanitizer_install_malloc_and_free_hooks (void (*) (const volatile void*, std::size_t),
                                                        void (*) (const volatile void*));

namespace
{
void onMalloc (const volatile void*, std::size_t size)
{
    if (count (allocationKind))
        largestSize = size > largestSize ? size : largestSize;
}

void onFree (const volatile void*)
{
    count (freeKind);
}

const bool hooksInstalled = []
{
    void* warmUp[4];
    backtrace (warmUp, 4);  // loads the unwinder before any hook can ask for a call stack
    return __sanitizer_install_malloc_and_free_hooks (onMalloc, onFree) != 0;
}();
} // namespace
#endif

namespace vandrel::test
{
AllocGuard::AllocGuard() : AllocGuard (nullptr) {}

AllocGuard::AllocGuard (const char* library) : outerLargest (largestSize), outerLibrary (onlyLibrary)
{
    for (int k = 0; k < kinds; ++k)
        start[k] = counts[k];
    ++guardDepth;
    largestSize = 0;
    if (library != nullptr)
        onlyLibrary = library;
}

AllocGuard::~AllocGuard()
{
    --guardDepth;
    onlyLibrary = outerLibrary;
    largestSize = largestSize > outerLargest ? largestSize : outerLargest;
}

std::size_t AllocGuard::since (int kind) const { return counts[kind] - start[kind]; }
std::size_t AllocGuard::allocations() const { return since (allocationKind); }
std::size_t AllocGuard::frees() const { return since (freeKind); }
std::size_t AllocGuard::largestAllocation() const { return largestSize; }
std::size_t AllocGuard::writes() const { return since (writeKind); }
std::size_t AllocGuard::lockWaits() const { return since (lockWaitKind); }
std::size_t AllocGuard::memoryMaps() const { return since (memoryMapKind); }
std::size_t AllocGuard::systemCalls() const
{
    return since (writeKind) + since (lockWaitKind) + since (memoryMapKind) + since (otherCallKind);
}

std::size_t AllocGuard::childProcessesStarted() { return childProcesses.load(); }

bool AllocGuard::available()
{
#if VANDREL_HAVE_ASAN
    return hooksInstalled;
#else
    return false;
#endif
}
} // namespace vandrel::test
