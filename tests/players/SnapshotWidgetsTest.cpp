/*
 * Tests the snapshot player's widgets: the strip of six knobs, a single knob's drawing, the
 * button, the combo box and the holder around the editor. Knob changes are followed into the
 * ProfilePlayerSwitcher that the strip was given, while appearance is checked by rendering a
 * widget to an image and sampling pixels. Hovering needs a real window, so the button is put in a
 * TestWindow for that part. Sample points depend on the sizes set in each test, so changing a size
 * means working them out again.
 */
#include "players/snapshot/SnapshotPanel.h"
#include "players/snapshot/SnapshotWidgets.h"
#include "tests/players/SnapshotPanelFixtures.h"
#include "tests/support/GuiTest.h"

#include <gtest/gtest.h>

using namespace vandrel::test::snapshots;
using ProfilingPlayerGUI::AmpPlayerGUI::AmpControlWidget;
using ProfilingPlayerGUI::AmpPlayerGUI::Knob;

namespace
{
const juce::Colour orange (0xffdc8931);

bool isOrange (const juce::Image& image, int x, int y)
{
    // The cast gives a plain bool, so callers can compare the result with an expected false as
    // well as an expected true.
    return static_cast<bool> (vandrel::test::pixelNear (image, x, y, orange, 40));
}
} // namespace

TEST (SnapshotWidgets, TheKnobStripLaysOutWritesTheSwitcherAndMarksFlaggedKnobs)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    ProfilingPlayer::ProfilePlayerSwitcher switcher;
    AmpControlWidget strip (switcher);
    strip.setSize (360, 82);
    EXPECT_TRUE (strip.knobs.isEmpty());
    // The strip already has its size and is not resized again, so initSliders() itself has to
    // place the knobs it creates.
    strip.initSliders();
    // An ASSERT, because the loop below indexes six knobs and would go on with missing ones after
    // a mere EXPECT.
    ASSERT_EQ (strip.knobs.size(), 6);

    for (int i = 0; i < 6; ++i)
    {
        // Each knob has a 60 pixel column (360 / 6) with 8 free on either side, hence the width of
        // 44. The labels fill the whole column and end at 62 + 20 = 82, the strip's height.
        EXPECT_EQ (strip.knobs[i]->getBounds(), juce::Rectangle<int> (8 + 60 * i, 20, 44, 48)) << i;
        EXPECT_EQ (strip.labelAreas[i], juce::Rectangle<int> (60 * i, 62, 60, 20)) << i;
    }
    EXPECT_EQ (strip.knobs[0]->getValue(), 5.0);
    EXPECT_EQ (strip.knobs[5]->getValue(), 6.0);
    EXPECT_EQ (strip.knobs[5]->getMinimum(), -12.0);
    EXPECT_EQ (strip.knobs[5]->getMaximum(), 12.0);
    EXPECT_EQ (strip.knobs[5]->getDoubleClickReturnValue(), 0.0);

    // Knobs write the switcher's fields: value / 10 for the five, the level in dB and as a factor.
    strip.knobs[0]->setValue (10.0, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (switcher.gain.load(), 1.0f);
    EXPECT_FLOAT_EQ (switcher.storedGain, 1.0f);
    EXPECT_TRUE (switcher.controlsDirty.load());
    strip.knobs[0]->setValue (5.0, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (switcher.gain.load(), 0.5f);
    strip.knobs[3]->setValue (2.0, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (switcher.storedTreble, 0.2f);
    strip.knobs[5]->setValue (-12.0, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (switcher.levelDb.load(), -12.0f);
    // The factor is 10^(dB / 20): -12 dB gives 10^-0.6, about 0.2512.
    EXPECT_NEAR (switcher.levelGain.load(), 0.2512f, 1e-4f);

    // Flag dots: diameter 4 at y 70, x 8, 68, 128, 184, 242, 302; a missing entry gets none.
    strip.knobFlags = { 1, 0, 1, 1, 1 };
    auto image = vandrel::test::snapshot (strip, "flags");
    // The spacing is not an even 60: the fourth dot is at 184, not 188, and the fifth at 242, not
    // 248. The positions are therefore listed instead of computed.
    const int xs[] = { 8, 68, 128, 184, 242, 302 };
    const bool set[] = { true, false, true, true, true, false };
    // Samples the middle of each 4 pixel dot, 2 right of and 2 below its corner. The second entry
    // is 0 and the sixth is missing, and neither draws a dot.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ (isOrange (image, xs[i] + 2, 72), set[i]) << i;

    strip.knobFlags.add (1);
    image = vandrel::test::snapshot (strip, "level-flag");
    EXPECT_TRUE (isOrange (image, 304, 72));
}

TEST (SnapshotWidgets, LevelTexts)
{
    const struct
    {
        double dB;
        const char* text;
    } cases[] = { { 6.0, "+6 dB" }, { 5.7, "+5 dB" }, { 0.0, "+0 dB" }, { -0.4, "-0 dB" }, { -12.0, "-12 dB" }, { 11.99, "+11 dB" } };
    for (const auto& c : cases)
        EXPECT_EQ (AmpControlWidget::levelText (c.dB), c.text) << c.dB;
}

// A 44 x 48 knob: s 0.4, margin 3, a 38 x 38 dial around (22, 22); the value arc from the minimum, the centre
// or to the maximum.
TEST (SnapshotWidgets, KnobDrawing)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    Knob knob;
    knob.setRange (0.0, 10.0);
    knob.setSize (44, 48);

    // The dial's body fills around the centre; the track's outer ring reaches 3 + 38 = 41 pixels across.
    knob.setValue (10.0);
    auto image = vandrel::test::snapshot (knob, "full");
    EXPECT_EQ (vandrel::test::boundsOfAlphaAtLeast (image, 128).getRight(), 42);
    EXPECT_TRUE (vandrel::test::pixelNear (image, 22, 22, juce::Colour (0xff585858).withAlpha ((juce::uint8) 0xf0), 6));
    // The value arc (radius 15.8) on the left, at 9 o'clock: orange from the minimum to 10.
    EXPECT_TRUE (vandrel::test::pixelNear (image, 6, 22, orange, 60));

    knob.arcMode = 1;
    knob.setValue (5.0);
    image = vandrel::test::snapshot (knob, "centre-mode-middle");
    // 5 is the middle of 0 to 10, so the arc has no length. The area surrounds the point at 9
    // o'clock that was orange above.
    EXPECT_LT (vandrel::test::maxAlpha (image, { 5, 18, 3, 8 }), 40) << "no value arc halfway in centre mode";

    knob.arcMode = 2;
    knob.setValue (0.0);
    image = vandrel::test::snapshot (knob, "to-max-at-min");
    // With the value at the minimum, an arc up to the maximum covers the full sweep, including 3
    // o'clock at 22 + 15.8 = 37.8.
    EXPECT_TRUE (vandrel::test::pixelNear (image, 37, 22, orange, 60));
}

TEST (SnapshotWidgets, ButtonsComboBoxAndHolder)
{
    PanelRig rig;
    ProfilingPlayerGUI::SnapshotButton button ("Settings ...", 14);
    button.setSize (91, 22);
    EXPECT_TRUE (vandrel::test::pixelNear (vandrel::test::snapshot (button, "normal"), 6, 5, orange));

    vandrel::test::TestWindow window (200, 100);
    window.addAndMakeVisible (button);
    window.hover (button, { 40, 11 });
    // The same pixel as in the normal state, so the change from orange to white comes from
    // hovering.
    EXPECT_TRUE (vandrel::test::pixelNear (vandrel::test::snapshot (button, "hovered"), 6, 5, juce::Colours::white));
    window.moveAway();

    ProfilingPlayerGUI::SnapshotComboBox box;
    box.setSize (196, 22);
    const auto image = vandrel::test::snapshot (box, "combo");
    EXPECT_TRUE (vandrel::test::pixelNear (image, 100, 11, juce::Colour (0xff343434)));
    EXPECT_TRUE (vandrel::test::pixelNear (image, 180, 5, orange));

    ProfilingPlayerGUI::RealPlayerProcessor player (true, nullptr);
    // The editor starts at 60 and gets the height less 112, but never below 0: 518 - 112 = 406,
    // 112 gives exactly 0, and 40 would give -72 and is held at 0.
    for (const auto& [height, panelHeight] : { std::pair { 518, 406 }, { 112, 0 }, { 40, 0 } })
    {
        ProfilingPlayerGUI::SnapshotHolder holder (player);
        holder.setSize (922, height);
        EXPECT_EQ (holder.editor.getBounds(), juce::Rectangle<int> (0, 60, 922, panelHeight)) << height;
    }
}
