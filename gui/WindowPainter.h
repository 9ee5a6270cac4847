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
//  - any other window of ours (a pop-up menu, a dialog, a tooltip) is painted every frame while it shows.
// Nothing asked, nothing wakes. What the window system uncovers (an expose) is painted at the next tick.
//
// One per editor, made in its constructor, before its window exists. [message thread] Every call.
class WindowPainter
{
public:
    static constexpr int frameMilliseconds = 16;

    // Follows `editor`'s top-level window (the one with the native peer) as it gains or changes its peer.
    explicit WindowPainter (juce::Component& editor);
    ~WindowPainter();

    // Paints what any window of ours asked for. Does nothing while no WindowPainter was ever made.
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
