#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace vandrel
{
// Paints the process's windows when something asked for it, instead of on JUCE's frame timer.
//
// On Linux JUCE gives every window a timer at the display's refresh rate (100 Hz where the display
// names none) that paints what was asked for since the last frame and otherwise finds nothing to do:
// an open editor left alone woke JUCE's timer thread and the message thread about a hundred times a
// second each for it. While a WindowPainter exists the displays name no rate, so the windows made or
// moved from then on run no such timer, and their painting comes from here:
//  - a repaint asked of an editor's window is painted one frame (frameMilliseconds) later, or at the
//    end of the editor's tick if that comes first (EditorTimer calls paintPending), so what a tick
//    changes is painted in the same wake-up;
//  - any other window of ours (a pop-up menu, a dialog, a tooltip) is painted every frame while it shows;
//  - what the window system uncovers, maps or adds to a grown window (an expose) is painted as soon as
//    JUCE has read it, in every window of ours, and a window whose size changed is painted whole.
// Nothing asked, nothing wakes.
//
// What is painted is sent to the display server at once (JUCE leaves its image requests in the library's
// buffer, which only a later request would send). JUCE 7.0.5 reads its display connection only when the
// connection's descriptor has bytes: an event that a round trip (a property query, a pointer query) took
// into the library's queue waits there, unseen, until the next one arrives. Each paint and each tick hand
// such events to JUCE.
//
// One per editor, made in its constructor, before its window exists. [message thread] Every call.
class WindowPainter
{
public:
    static constexpr int frameMilliseconds = 16;

    // Follows `editor`'s top-level window (the one with the native peer) as it gains or changes its peer.
    explicit WindowPainter (juce::Component& editor);
    ~WindowPainter();

    // Paints what any window of ours asked for, then hands JUCE the display events left in the library's
    // queue. Does nothing while no WindowPainter was ever made.
    static void paintPending();

    // Repaints asked of editors' windows so far (tests: an idle editor asks for none).
    static int requestsSoFar() noexcept;
    // Whether the frame timer runs now (tests).
    static bool isPumping();

    class Pump;
    class Hook;

private:
    class Watch;
    std::unique_ptr<Watch> watch;

    JUCE_DECLARE_NON_COPYABLE (WindowPainter)
};
} // namespace vandrel
