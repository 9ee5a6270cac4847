#pragma once

// Helpers for tests of components: offscreen painting and pixel checks, snapshots for a person to look
// at, a desktop window that receives mouse events as from the windowing system, and message-loop pumping.
//
// Tests that use TestWindow or menus need an X display: their executable is registered with
// vandrel_add_test (... GUI), which runs it under xvfb-run. Painting alone needs no display.
// Everything here runs on the test's thread, which is the message thread under
// juce::ScopedJuceInitialiser_GUI.

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <functional>

namespace vandrel::test
{
// Paints `component` with its children into a new transparent ARGB image of the component's size, as
// the component would draw itself on screen (its look-and-feel, enabled state and hover included).
juce::Image paintToImage (juce::Component& component);

// Saves `image` as "<suite>.<test>-<label>.png" under build/gui-snapshots/ (the current test's names)
// and returns the file. Save every image a test checks, so that a failure can be looked at.
juce::File saveSnapshot (const juce::Image& image, const juce::String& label);

// paintToImage, then saveSnapshot with `label`.
juce::Image snapshot (juce::Component& component, const juce::String& label);

// The pixel at (x, y), not premultiplied; transparent black outside the image. Sample well inside
// filled shapes: edges are anti-aliased.
juce::Colour pixelAt (const juce::Image& image, int x, int y);

// Checks that the pixel at (x, y) equals `expected` within `tolerance` on each channel (alpha first;
// colour channels only where the pixel is not transparent).
::testing::AssertionResult pixelNear (const juce::Image& image, int x, int y, juce::Colour expected, int tolerance = 2);

// The smallest rectangle that holds every pixel of `area` (whole image by default) whose alpha is at
// least `minAlpha`; empty when there is none.
juce::Rectangle<int> boundsOfAlphaAtLeast (const juce::Image& image, int minAlpha,
                                           juce::Rectangle<int> area = { 0, 0, 1 << 20, 1 << 20 });

// The largest alpha in `area` (whole image by default).
int maxAlpha (const juce::Image& image, juce::Rectangle<int> area = { 0, 0, 1 << 20, 1 << 20 });

// Counts the repaints a visible component asks for, on or off a window: every repaint of the component
// reaches its cached image. Install with counting (component), which hands the counter to the component
// (its painting then draws nothing).
struct RepaintCounter : juce::CachedComponentImage
{
    static RepaintCounter& counting (juce::Component& component);

    void paint (juce::Graphics&) override {}
    bool invalidateAll() override { return ++requests > 0; }
    bool invalidate (const juce::Rectangle<int>&) override { return ++requests > 0; }
    void releaseResources() override {}

    int requests = 0;
};

// Runs the message loop until `condition` holds or `timeoutMs` passed; returns the condition.
bool pumpUntil (const std::function<bool()>& condition, int timeoutMs = 3000);

// Runs the message loop for `milliseconds`.
void pumpFor (int milliseconds);

// How many modal components (popup menus, drop-down lists) are open now.
int openModalCount();

// A window on the desktop of the (virtual) display. Put the components under test inside it; the
// mouse helpers send events through the window's peer, the way the windowing system delivers them, so
// enter/exit, presses, releases, double clicks and modal blocking follow the framework's own rules.
// Positions are in the target component's coordinates. Each separate click is a second apart on the
// events' clock, so two clicks never join into a double click by accident.
class TestWindow : public juce::Component
{
public:
    TestWindow (int width, int height);
    ~TestWindow() override;

    void paint (juce::Graphics&) override;

    // Moves the mouse over `local` of `target` with no button down (enter, move, exit as it happens).
    void hover (juce::Component& target, juce::Point<int> local);
    // Moves the mouse off every component of the window.
    void moveAway();

    // Presses a button (left by default, or juce::ModifierKeys::rightButtonModifier) at `local`.
    void press (juce::Component& target, juce::Point<int> local,
                juce::ModifierKeys::Flags button = juce::ModifierKeys::leftButtonModifier);
    // Releases every button at `local`.
    void release (juce::Component& target, juce::Point<int> local);
    // press, then release.
    void click (juce::Component& target, juce::Point<int> local,
                juce::ModifierKeys::Flags button = juce::ModifierKeys::leftButtonModifier);
    // Presses the left button at `from`, moves to `to` with it held, releases there.
    void drag (juce::Component& target, juce::Point<int> from, juce::Point<int> to);
    // Two left clicks 50 ms apart.
    void doubleClick (juce::Component& target, juce::Point<int> local);

private:
    void send (juce::Point<float> inWindow, juce::ModifierKeys mods);
    juce::Point<float> toWindow (juce::Component& target, juce::Point<int> local);

    juce::int64 clock;
};
} // namespace vandrel::test
