#pragma once

// How soon a window repaints what another window uncovers, as a user sees it on the screen: a window of one
// colour is moved over an area of the screen and away again, and the time until no pixel of that colour is
// left in the area is taken from the screen's pixels. The test display keeps nothing of a covered window, so
// what the window under it does not paint keeps the cover's colour.
//
// Only the C++ library and Xlib: the hosts' tests link another JUCE than the plug-in's. Include it after
// every other header (the X library's macros None, Bool and Status break JUCE's). The measuring thread
// opens a display connection of its own; the program under test runs its message loop meanwhile.

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstdio>
#include <chrono>
#include <thread>
#include <vector>

namespace vandrel::test
{
struct UncoverCycles
{
    std::vector<double> milliseconds; // per cycle, until the area held no pixel of the cover's colour
    int neverRepainted = 0;           // cycles that reached the limit with the cover's colour still there
    bool coverShown = true;           // every cycle saw the cover on the screen before it moved away

    double median() const
    {
        if (milliseconds.empty())
            return 0.0;
        auto sorted = milliseconds;
        std::sort (sorted.begin(), sorted.end());
        const auto n = sorted.size();
        return n % 2 == 1 ? sorted[n / 2] : 0.5 * (sorted[n / 2 - 1] + sorted[n / 2]);
    }

    double worst() const { return milliseconds.empty() ? 0.0 : *std::max_element (milliseconds.begin(), milliseconds.end()); }
};

// The colour of the cover: no panel of ours paints it.
constexpr unsigned long coverColour = 0xff00ff;

// Pixels of `colour` in the area (x, y, width, height) of the root window.
inline int pixelsOfColour (Display* display, int x, int y, int width, int height, unsigned long colour)
{
    XImage* image = XGetImage (display, DefaultRootWindow (display), x, y, (unsigned) width, (unsigned) height, AllPlanes, ZPixmap);
    if (image == nullptr)
        return -1;
    int count = 0;
    for (int row = 0; row < height; ++row)
        for (int column = 0; column < width; ++column)
            count += (XGetPixel (image, column, row) & 0xffffff) == colour ? 1 : 0;
    XDestroyImage (image);
    return count;
}

// [any thread but the one running the window under test] `cycles` times: a window of coverColour moves over
// the area (x, y, width, height) of the screen, stays until it shows there, moves off the screen, and the
// area is read every 3 ms until none of its pixels has the cover's colour (at most `limitMs`); `pauseMs`
// pass between cycles, in which the window under test has nothing to do.
inline UncoverCycles measureUncoverRepaints (int x, int y, int width, int height, int cycles, int pauseMs, int limitMs)
{
    UncoverCycles result;
    Display* display = XOpenDisplay (nullptr);
    if (display == nullptr)
    {
        result.coverShown = false;
        return result;
    }
    const auto root = DefaultRootWindow (display);
    const int screenWidth = DisplayWidth (display, DefaultScreen (display));
    XSetWindowAttributes attributes {};
    attributes.override_redirect = True;
    attributes.background_pixel = coverColour;
    const Window cover = XCreateWindow (display, root, x, y, (unsigned) width, (unsigned) height, 0, CopyFromParent, InputOutput,
                                        CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
    const int awayX = screenWidth + 100; // off the screen
    XMoveWindow (display, cover, awayX, y);
    XMapRaised (display, cover);
    XSync (display, False);

    using Clock = std::chrono::steady_clock;
    const auto since = [] (Clock::time_point start) { return std::chrono::duration<double, std::milli> (Clock::now() - start).count(); };
    for (int cycle = 0; cycle < cycles; ++cycle)
    {
        std::this_thread::sleep_for (std::chrono::milliseconds (pauseMs));
        XMoveWindow (display, cover, x, y);
        XRaiseWindow (display, cover);
        XSync (display, False);
        const auto over = Clock::now();
        bool shown = false;
        while (! shown && since (over) < 2000.0)
        {
            shown = pixelsOfColour (display, x, y, width, height, coverColour) == width * height;
            if (! shown)
                std::this_thread::sleep_for (std::chrono::milliseconds (3));
        }
        result.coverShown = result.coverShown && shown;

        XMoveWindow (display, cover, awayX, y);
        XSync (display, False);
        const auto away = Clock::now();
        double took = 0.0;
        for (;;)
        {
            const bool clear = pixelsOfColour (display, x, y, width, height, coverColour) == 0;
            took = since (away); // once the read that saw it is done: never early
            if (clear)
                break;
            if (took >= limitMs)
            {
                ++result.neverRepainted;
                break;
            }
            std::this_thread::sleep_for (std::chrono::milliseconds (3));
        }
        result.milliseconds.push_back (took);
    }
    XDestroyWindow (display, cover);
    XCloseDisplay (display);
    return result;
}

// Twenty cycles, each seen, the uncovered area repainted within 50 ms in the median and within 500 ms every
// time; prints the figures as `who`'s.
inline void expectRepaintedAtOnce (const UncoverCycles& cycles, const char* who)
{
    std::printf ("%s: uncovered area repainted after %.1f ms (median), %.1f ms (worst) over %d cycles\n", who, cycles.median(),
                 cycles.worst(), (int) cycles.milliseconds.size());
    EXPECT_TRUE (cycles.coverShown);
    EXPECT_EQ (cycles.milliseconds.size(), 20u);
    EXPECT_EQ (cycles.neverRepainted, 0);
    EXPECT_LE (cycles.median(), 50.0);
    EXPECT_LE (cycles.worst(), 500.0);
}
} // namespace vandrel::test
