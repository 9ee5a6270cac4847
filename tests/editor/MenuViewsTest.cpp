// The views the main menu shows: the amp module settings list, the tuner, the calibrator and the
// about box, each on its own.

#include "editor/menu/AboutBox.h"
#include "editor/menu/CalibratorGUI.h"
#include "editor/menu/ParameterList.h"
#include "editor/menu/TunerGUI.h"
#include "tests/editor/EditorRig.h"

#include <gtest/gtest.h>

#include <vector>

using vandrel::test::clickNow;

namespace
{
ModuleSettings setting (const char* type, const char* name, juce::Value value = {})
{
    ModuleSettings s;
    s.type = type;
    s.name = name;
    s.value.referTo (value);
    return s;
}

// Rows per type, their places, and what the rows do to the shared values.
TEST (ParameterList, RowsFollowTheSettingsAndEditTheSharedValues)
{
    juce::ScopedJuceInitialiser_GUI gui;
    ParameterListComponent list;
    list.setSize (550, 330);

    // No settings: an empty 40-pixel content.
    list.fill ({});
    EXPECT_EQ (list.content.getHeight(), 40);

    // "Label", "Slider", "Extra": two rows; three rows: content 160, tops 2, 42, 82.
    juce::Value gain (0.25), tone (3.0), mode (1), odd (2);
    auto slider = setting ("Slider", "Gain", gain);
    slider.minimum = 0.0;
    slider.maximum = 1.0;
    slider.defaultValue = 0.75f;
    slider.interval = 0.01f;
    slider.extraText = " dB";
    list.fill ({ setting ("Label", "Power Amp"), slider, setting ("Extra", "hidden") });
    ASSERT_EQ (list.rows.size(), 2);
    auto option = setting ("Option", "Mode", mode);
    option.choices = { "Tight" };
    list.fill ({ setting ("Text", "Plain words"), slider, option });
    ASSERT_EQ (list.rows.size(), 3);
    EXPECT_EQ (list.content.getHeight(), 160);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (list.rows[i]->getBounds(), juce::Rectangle<int> (2, 2 + 40 * i, 546, 36)) << i;
    EXPECT_EQ (list.rows[0]->getParentComponent(), &list.content);

    // The slider edits the unit's value; a double click returns to the item's default, not the minimum.
    auto* sliderRow = dynamic_cast<ParameterListComponentSlider*> (list.rows[1]);
    ASSERT_NE (sliderRow, nullptr);
    EXPECT_EQ (sliderRow->slider.getBounds(), juce::Rectangle<int> (154, 0, 546 - 164, 36));
    EXPECT_NEAR (sliderRow->slider.getValue(), 0.25, 1e-6);
    EXPECT_TRUE (sliderRow->slider.getTextFromValue (0.25).endsWith (" dB"));
    gain = 0.5;
    EXPECT_NEAR (sliderRow->slider.getValue(), 0.5, 1e-6);
    {
        vandrel::test::TestWindow window (600, 400);
        window.addAndMakeVisible (list);
        list.setTopLeftPosition (0, 0);
        auto& track = sliderRow->slider;
        window.doubleClick (track, { 40, track.getHeight() / 2 });
        EXPECT_NEAR ((double) gain.getValue(), 0.75, 1e-6);
        window.removeChildComponent (&list);
    }

    // One choice: an empty second caption; the buttons still store 0 and 1; value 1 ticks the second.
    auto* choice = dynamic_cast<ParameterListComponentChoiceDual*> (list.rows[2]);
    ASSERT_NE (choice, nullptr);
    EXPECT_EQ (choice->first.getButtonText(), "Tight");
    EXPECT_EQ (choice->second.getButtonText(), "");
    EXPECT_FALSE (choice->first.getToggleState());
    EXPECT_TRUE (choice->second.getToggleState());
    clickNow (choice->first);
    EXPECT_EQ ((int) mode.getValue(), 0);
    EXPECT_FALSE (choice->second.getToggleState());
    clickNow (choice->second);
    EXPECT_EQ ((int) mode.getValue(), 1);

    // A value that is neither 0 nor 1 leaves both off.
    auto other = setting ("Option", "Odd", odd);
    other.choices = { "A", "B" };
    list.fill ({ other });
    auto* both = dynamic_cast<ParameterListComponentChoiceDual*> (list.rows[0]);
    ASSERT_NE (both, nullptr);
    EXPECT_FALSE (both->first.getToggleState() || both->second.getToggleState());

    // Emptied: no rows, the content back to 40.
    list.clearRows();
    EXPECT_TRUE (list.rows.isEmpty());
    EXPECT_EQ (list.content.getHeight(), 40);
    EXPECT_EQ (list.content.getNumChildComponents(), 0);
}

// Where the tuner's coloured arc ends, read from the drawn pixels: the largest angle (degrees from the
// top, clockwise positive when `direction` is 1, anticlockwise when -1) at which the ring of radius `r`
// around (cx, cy) shows the indicator (a saturated colour or white), searched in 0.25 degree steps up to
// 170 degrees; -1 when the ring shows none at the top either.
float drawnArcEnd (const juce::Image& image, float cx, float cy, float r, int direction)
{
    float end = -1.0f;
    for (float degrees = 0.0f; degrees <= 170.0f; degrees += 0.25f)
    {
        const float a = juce::degreesToRadians (degrees) * (float) direction;
        const auto pixel = vandrel::test::pixelAt (image, juce::roundToInt (cx + r * std::sin (a)), juce::roundToInt (cy - r * std::cos (a)));
        if (pixel.getSaturation() > 0.4f || pixel.getBrightness() > 0.9f)
            end = degrees;
    }
    return end;
}

struct Tuner
{
    juce::ScopedJuceInitialiser_GUI gui;
    std::atomic<float> frequency { -1.0f };
    std::atomic<bool> active { true };
    TunerGUI view { frequency, active };

    // `ticks` timer ticks with the detector reporting `hz`.
    void play (float hz, int ticks)
    {
        frequency = hz;
        for (int i = 0; i < ticks; ++i)
            view.timerCallback();
    }
};

TEST (TunerView, NamesTheNoteAndSettlesTheArcOnTheDeviation)
{
    Tuner t;
    t.view.setSize (340, 340);
    vandrel::test::pumpFor (20);  // the reference box's first notification
    EXPECT_FLOAT_EQ (t.view.referencePitch, 440.0f);

    // 440 Hz at 440: A4, "440.0 Hz", the arc at 0 degrees.
    t.play (440.0f, 70);
    EXPECT_EQ (t.view.noteText(), "A4");
    EXPECT_EQ (t.view.frequencyText(), "440.0 Hz");
    EXPECT_FLOAT_EQ (t.view.redMix(), 0.0f);
    const auto inTune = vandrel::test::snapshot (t.view, "a4-in-tune");
    // The arc's circle: centre (170, 170), radius 142 at 340 x 340. In tune only the centre mark (+/-15
    // degrees and its round caps) is coloured, on both sides.
    const float cx = 146 + 24, cy = 146 + 24, radius = 142;
    for (const int side : { 1, -1 })
    {
        EXPECT_GT (drawnArcEnd (inTune, cx, cy, radius, side), 14.0f) << side;
        EXPECT_LT (drawnArcEnd (inTune, cx, cy, radius, side), 18.0f) << side;
    }

    // At 432: A4, +31.77 cents; the ramp takes 60 ticks (one tick behind the reading).
    t.view.referenceBox.setSelectedId (2, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (t.view.referencePitch, 432.0f);
    t.play (440.0f, 31);
    const float halfway = t.view.centsShown;
    EXPECT_GT (halfway, 10.0f);
    EXPECT_LT (halfway, 25.0f);
    t.play (440.0f, 30);
    EXPECT_EQ (t.view.noteText(), "A4");
    EXPECT_NEAR (t.view.centsShown, 31.77f, 0.01f);
    // The same reading again leaves the ramp as it is.
    const float target = t.view.centsSmoother.getTargetValue();
    t.play (440.0f, 1);
    EXPECT_FLOAT_EQ (t.view.centsSmoother.getTargetValue(), target);
    EXPECT_TRUE (TunerGUI::sameTarget (target, target + target * 1e-8f));
    EXPECT_FALSE (TunerGUI::sameTarget (target, target + 0.001f));
    const auto sharp = vandrel::test::snapshot (t.view, "a4-sharp");
    // The coloured arc: green at the top in tune; sharp by 31.77 cents it is drawn to 147 * 31.77 / 50 =
    // 93.4 degrees right of the top (its round cap adds 4 pixels, 1.6 degrees), and on the left only the
    // centre mark.
    EXPECT_GT (vandrel::test::pixelAt (inTune, (int) cx, 24 + 6).getGreen(), 200);
    EXPECT_NEAR (drawnArcEnd (sharp, cx, cy, radius, 1), 93.4f + 1.6f, 1.0f);
    EXPECT_LT (drawnArcEnd (sharp, cx, cy, radius, -1), 18.0f);

    // 25 cents: p = 0.8.
    t.view.centsShown = 25.0f;
    EXPECT_NEAR (t.view.redMix(), 0.8f, 1e-3f);

    // 1234.5 Hz: "1.23 Khz".
    t.play (1234.5f, 1);
    EXPECT_EQ (t.view.frequencyText(), "1.23 Khz");

    // No pitch: no note, no frequency, the deviation kept; the coloured arc gone (only the grey scale).
    const float kept = t.view.centsShown;
    t.play (-1.0f, 1);
    EXPECT_EQ (t.view.noteText(), "");
    EXPECT_EQ (t.view.frequencyText(), "");
    EXPECT_FLOAT_EQ (t.view.centsShown, kept);
    const auto silent = vandrel::test::snapshot (t.view, "no-pitch");
    const auto top = vandrel::test::pixelAt (silent, (int) cx, 24 + 6);
    EXPECT_LT (std::abs ((int) top.getGreen() - (int) top.getRed()), 40);

    // More than half a semitone below C0: no note name, the octave 0 still written.
    t.view.referenceBox.setSelectedId (1, juce::sendNotificationSync);
    t.play (15.0f, 1);
    EXPECT_LT (t.view.noteIndex, 0.0f);
    EXPECT_EQ (t.view.noteText(), "0");

    // While the flag is off the view leaves everything as it is.
    t.active = false;
    t.play (440.0f, 1);
    EXPECT_FLOAT_EQ (t.view.frequencyShown, 15.0f);
}

// A calibrator measuring 8 kHz input (4,000-sample windows) at a steady -23.45 dB.
struct Calibration
{
    juce::ScopedJuceInitialiser_GUI gui;
    Calibrator calibrator;
    CalibratorGUI view { calibrator };

    Calibration()
    {
        calibrator.prepare (8000.0);
        view.setSize (400, 280);
    }

    void feedWindows (int windows)
    {
        const float level = std::pow (10.0f, -23.45f / 20.0f);
        std::vector<float> block ((size_t) calibrator.getWindowLength(), level);
        const float* channels[] = { block.data() };
        for (int i = 0; i < windows && calibrator.isRunning() && ! calibrator.isDone(); ++i)
            calibrator.feed (channels, 1, (int) block.size());
    }
};

TEST (CalibratorView, TextsBarAndButtonsFollowTheMeasurement)
{
    Calibration c;
    EXPECT_EQ (c.view.calibrateButton.getBounds(), juce::Rectangle<int> (310, 245, 82, 24));
    EXPECT_EQ (c.view.resetButton.getBounds(), juce::Rectangle<int> (6, 245, 82, 24));

    // Idle: the instructions, only the track.
    EXPECT_EQ (c.view.statusText(), CalibratorGUI::instructions);
    EXPECT_EQ (c.view.statusText(),
               "\n1) Turn your guitar volume pot to max \n\n2) Make sure your hardest hit is barely below clipping the interface \n\n"
               "3) Click [CALIBRATE] and play as hard as you can until the bar is full \n\n");
    const auto idle = vandrel::test::snapshot (c.view, "idle");
    const int barY = 280 - 60;
    const auto trackColour = vandrel::test::pixelAt (idle, 100, barY);

    // Calibrate: running; no window yet → still no bar.
    clickNow (c.view.calibrateButton);
    EXPECT_TRUE (c.calibrator.isRunning());
    EXPECT_LE (c.view.progressLength(), 1.0f);
    c.feedWindows (15);
    EXPECT_TRUE (c.view.statusText().startsWith ("Calibrating ...\n\n\nCurrent average is"));
    EXPECT_TRUE (c.view.statusText().endsWith ("is-23.45dB")) << c.view.statusText();
    const auto running = vandrel::test::snapshot (c.view, "running");
    EXPECT_GT (vandrel::test::pixelAt (running, 100, barY).getBrightness(), trackColour.getBrightness() + 0.3f);
    EXPECT_EQ (vandrel::test::pixelAt (running, 380, barY), trackColour);  // 15 of 16 windows

    // Done: the result text and a full bar.
    c.feedWindows (1);
    ASSERT_TRUE (c.calibrator.isDone());
    EXPECT_EQ (c.view.statusText(), "Calibrated ...\n\nCalibrated level is -23.45dB\n\nLevel adjustment is -4.55dB\n\n");
    EXPECT_FLOAT_EQ (c.view.progressLength(), 372.0f);

    // Reset: back to the instructions and an empty bar.
    clickNow (c.view.resetButton);
    EXPECT_EQ (c.view.statusText(), CalibratorGUI::instructions);
    const auto reset = vandrel::test::snapshot (c.view, "reset");
    EXPECT_EQ (vandrel::test::pixelAt (reset, 100, barY), trackColour);
}

TEST (AboutBox, SetsUpOnceAfterOneMessageLoopTurn)
{
    juce::ScopedJuceInitialiser_GUI gui;
    AboutBox box;
    box.setSize (550, 330);
    box.setup();
    EXPECT_EQ (box.creditsEditor.getBounds(), juce::Rectangle<int> (4, 169, 542, 125));
    EXPECT_EQ (box.okButton.getBounds(), juce::Rectangle<int> (454, 298, 92, 28));
    EXPECT_FALSE (box.aboutText.contains ("Brastok Vandrel"));
    vandrel::test::pumpFor (20);
    EXPECT_TRUE (box.aboutText.contains ("\nBrastok Vandrel\nv1.3.4\n"));
    EXPECT_FALSE (box.aboutText.contains ("%"));
    EXPECT_TRUE (box.creditsEditor.isReadOnly());
    const auto credits = box.creditsEditor.getText();
    EXPECT_TRUE (credits.startsWith ("This Project Uses\n\n"));
    for (const char* library : { "JUCE", "Eigen", "JSON for Modern C++", "libsoxr", "model runtime",
                                 "Permission is hereby granted", "GNU General Public License",
                                 "Mozilla Public License", "GNU Lesser General Public License" })
        EXPECT_TRUE (credits.contains (library)) << library;

    const int children = box.getNumChildComponents();
    box.setup();
    vandrel::test::pumpFor (20);
    EXPECT_EQ (box.getNumChildComponents(), children);
    vandrel::test::snapshot (box, "about");
}
} // namespace
