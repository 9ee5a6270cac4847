#pragma once

#include "tests/support/SwapLoad.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <thread>

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <X11/Xlib.h>  // last: its macros (None, Bool, Status) would break headers above

namespace vandrel::test
{
// Another program on the test display: a connection of its own whose thread, every `period`, makes a
// window, places it, maps it, raises it, unmaps it and destroys it, as a host's menus and tooltips come
// and go (every other one bypasses the window manager, as those do). Top level: the windows are children
// of the root, which every client that asks hears of. Otherwise they are children of a window of its own
// that is never mapped: the same traffic with the server, which no other client hears of.
class WindowShuffler
{
public:
    WindowShuffler (bool topLevel, std::chrono::milliseconds period) : display (XOpenDisplay (nullptr))
    {
        if (display == nullptr)
            return;
        const auto root = DefaultRootWindow (display);
        hidden = XCreateSimpleWindow (display, root, 0, 0, 400, 300, 0, 0, 0);
        XSync (display, False);
        thread = std::thread ([this, topLevel, period, root] {
            for (auto next = std::chrono::steady_clock::now(); ! stop; next += period)
            {
                XSetWindowAttributes attributes {};
                attributes.override_redirect = steps % 2 == 0 ? True : False;
                const int x = 10 + 7 * (steps % 40), y = 10 + 5 * (steps % 30);
                const auto window = XCreateWindow (display, topLevel ? root : hidden, x, y, 120, 80, 0, CopyFromParent,
                                                   InputOutput, CopyFromParent, CWOverrideRedirect, &attributes);
                XMapWindow (display, window);
                XMoveResizeWindow (display, window, x + 3, y + 2, 160, 90);
                XRaiseWindow (display, window);
                XSync (display, False);
                XUnmapWindow (display, window);
                XDestroyWindow (display, window);
                XSync (display, False);
                ++steps;
                std::this_thread::sleep_until (next + period);
            }
        });
    }

    ~WindowShuffler()
    {
        stop = true;
        if (thread.joinable())
            thread.join();
        if (display != nullptr)
        {
            XDestroyWindow (display, hidden);
            XCloseDisplay (display);
        }
    }

    bool connected() const { return display != nullptr; }
    int windowsShown() const { return steps.load(); }

private:
    Display* display;
    Window hidden = 0;
    std::atomic<bool> stop { false };
    std::atomic<int> steps { 0 };
    std::thread thread;
};

// What an audio thread spent on its blocks, in ms of that thread's CPU time (time it waited for a core
// does not count), while another program's windows came and went out of the plug-in's sight, then in it.
struct ForeignWindowLoad
{
    double hiddenWorst = 0.0, topLevelWorst = 0.0;  // ms
    int hiddenBlocks = 0, topLevelBlocks = 0, disturbed = 0;
    int hiddenWindows = 0, topLevelWindows = 0;  // windows shown in each phase
};

// Plays blocks (`play (blockIndex)`) on an audio thread of its own at the real-time pace of `blockSeconds`:
// 1 s to settle, 3 s while another program shuffles windows that no other client hears of, then 3 s while
// it shuffles top-level windows, every 20 ms. Both phases load the machine and the X server alike; what the
// second adds is the plug-in's own answer to windows it can hear of. A block during which the hypervisor
// took time from the thread's processor, or the thread moved to another one, counts in neither phase (see
// measureSwapLoad).
template <typename Play>
ForeignWindowLoad measureForeignWindowLoad (double blockSeconds, Play&& play)
{
    enum Phase { settling, hidden, topLevel, done };
    std::atomic<int> phase { settling };
    double worst[done] {};
    int blocks[done] {}, disturbed = 0;

    auto audio = startPacedAudioThread (
        blockSeconds, phase, done, play,
        [&] (int now, double cost) {
            worst[now] = std::max (worst[now], cost);
            ++blocks[now];
        },
        [&] (int now) { disturbed += now != settling ? 1 : 0; });

    ForeignWindowLoad load;
    std::this_thread::sleep_for (std::chrono::seconds (1));
    for (const bool top : { false, true })
    {
        WindowShuffler windows (top, std::chrono::milliseconds (20));
        phase = top ? topLevel : hidden;
        std::this_thread::sleep_for (std::chrono::seconds (3));
        (top ? load.topLevelWindows : load.hiddenWindows) = windows.windowsShown();
    }
    phase = done;
    audio.join();

    load.hiddenWorst = worst[hidden];
    load.topLevelWorst = worst[topLevel];
    load.hiddenBlocks = blocks[hidden];
    load.topLevelBlocks = blocks[topLevel];
    load.disturbed = disturbed;
    return load;
}

// measureForeignWindowLoad until the top-level phase's worst block is at most twice the hidden phase's,
// at most `attempts` times; the last measurement, each printed. A single stall of the machine can land
// in either phase of one run; the plug-in's own answer to a window shows in every run.
template <typename Play>
ForeignWindowLoad measureForeignWindowLoadRepeated (const char* name, int attempts, double blockSeconds, Play&& play)
{
    ForeignWindowLoad load;
    for (int attempt = 1; attempt <= attempts; ++attempt)
    {
        load = measureForeignWindowLoad (blockSeconds, play);
        std::printf ("%s ms of audio-thread CPU per block, worst: other program's windows hidden %.3f (%d blocks, %d windows), "
                     "top level %.3f (%d blocks, %d windows); %d blocks disturbed\n",
                     name, load.hiddenWorst, load.hiddenBlocks, load.hiddenWindows, load.topLevelWorst, load.topLevelBlocks,
                     load.topLevelWindows, load.disturbed);
        if (load.topLevelWorst <= 2.0 * load.hiddenWorst)
            break;
    }
    return load;
}
} // namespace vandrel::test
