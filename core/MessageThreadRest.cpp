#include "core/MessageThreadRest.h"

#include <juce_events/juce_events.h>

#if JUCE_LINUX || JUCE_BSD
 #include <juce_events/native/juce_linux_EventLoopInternal.h>

 #include <poll.h>
 #include <sys/eventfd.h>
 #include <unistd.h>

 #include <algorithm>
 #include <atomic>
 #include <mutex>
 #include <vector>
#endif

namespace RadeRedavuvo2::MessageThreadRest
{
#if JUCE_LINUX || JUCE_BSD
namespace
{
// A descriptor registered from another thread while the thread rests is watched from the next wake-up;
// this bounds how late that can be. Nothing registers one that way today.
constexpr int longestRestMs = 1000;

struct Rest final : juce::Thread::Listener
{
    // ready: registered with the event loop, readable while the thread should rest.
    // wake: ends a rest early (the thread is asked to stop).
    const int ready = ::eventfd (0, EFD_CLOEXEC | EFD_NONBLOCK);
    const int wake = ::eventfd (0, EFD_CLOEXEC | EFD_NONBLOCK);
    std::atomic<std::uint64_t> wakeUps { 0 };
    std::mutex registration;

    static void raise (int fd) noexcept
    {
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto written = ::write (fd, &one, sizeof (one));
    }

    static void clear (int fd) noexcept
    {
        std::uint64_t value = 0;
        [[maybe_unused]] const auto read = ::read (fd, &value, sizeof (value));
    }

    ~Rest() override
    {
        // The plug-in's code is leaving (its library is unloaded). Where JUCE's loop still runs then (in VST3 it
        // has gone with the last instance), it must not poll a closed descriptor.
        const auto fds = juce::LinuxEventLoopInternal::getRegisteredFds();
        if (std::find (fds.begin(), fds.end(), ready) != fds.end())
            juce::LinuxEventLoop::unregisterFdCallback (ready);
        for (const int fd : { ready, wake })
            if (fd >= 0)
                ::close (fd);
    }

    void exitSignalSent() override { raise (wake); }

    // [the event loop's thread] JUCE's loop found `ready` readable.
    void serve()
    {
        auto* thread = juce::Thread::getCurrentThread();
        if (thread == nullptr || thread->getThreadName() != threadName)
        {
            clear (ready);
            return;
        }

        thread->addListener (this);
        if (! thread->threadShouldExit())
        {
            std::vector<pollfd> watched;
            for (const int fd : juce::LinuxEventLoopInternal::getRegisteredFds())
                if (fd != ready)
                    watched.push_back ({ fd, POLLIN, 0 });
            watched.push_back ({ wake, POLLIN, 0 });
            [[maybe_unused]] const int n = ::poll (watched.data(), (nfds_t) watched.size(), longestRestMs);
            wakeUps.fetch_add (1, std::memory_order_relaxed);
        }
        thread->removeListener (this);
        clear (wake);
    }
};

Rest& rest()
{
    static Rest instance;  // lives as long as the plug-in's code: JUCE's loop may call it until then
    return instance;
}
} // namespace

void arm()
{
    auto& r = rest();
    if (r.ready < 0 || r.wake < 0)
        return;
    {
        const std::lock_guard lock (r.registration);
        const auto fds = juce::LinuxEventLoopInternal::getRegisteredFds();
        if (std::find (fds.begin(), fds.end(), r.ready) == fds.end())
            juce::LinuxEventLoop::registerFdCallback (r.ready, [&r] (int) { r.serve(); });
    }
    Rest::raise (r.ready);
}

std::uint64_t wakeUps() noexcept { return rest().wakeUps.load (std::memory_order_relaxed); }
#else
void arm() {}
std::uint64_t wakeUps() noexcept { return 0; }
#endif
} // namespace RadeRedavuvo2::MessageThreadRest
