/*
 * Supplies the panel's custom-drawn controls and the strip of six knobs that drives the player's
 * switcher. The strip does nothing visible until initSliders has created its knobs from the
 * switcher's current values. From then on a turned knob goes through knobChanged straight to the
 * switcher, the first five as controls and the sixth as the level. resized computes the columns,
 * knob areas and label areas that paint reads, so the two must agree on the same six positions.
 */
#include "players/snapshot/SnapshotWidgets.h"

#include "gui/widgets/VectorKnob.h"

#include <cmath>

namespace ProfilingPlayerGUI
{
namespace
{
const juce::Colour orange (0xffdc8931);

juce::Colour windowBackground (juce::Component& c)
{
    return c.getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId);
}

} // namespace

//==============================================================================
SnapshotButton::SnapshotButton (const juce::String& text, int height) : juce::TextButton (text), fontHeight (height) {}

SnapshotButton::~SnapshotButton() = default;

void SnapshotButton::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    g.setColour (isOver() || isDown() ? activeColour : normalColour);
    g.fillRoundedRectangle (2.0f, 2.0f, (float) juce::jmax (w - 4, 0), (float) juce::jmax (h - 4, 0), 6.0f);

    g.setFont ((float) fontHeight);
    g.setColour (windowBackground (*this));
    g.drawText (getButtonText(), juce::Rectangle<int> (2, 2, juce::jmax (w, 4) - 4, juce::jmax (h, 4) - 4),
                juce::Justification::centred, true);
}

//==============================================================================
SnapshotComboBox::SnapshotComboBox() : juce::ComboBox (juce::String()) {}

SnapshotComboBox::~SnapshotComboBox() = default;

// Replaces the stock drawing, arrow included. The selected text still appears because the combo
// box shows it in a child label.
void SnapshotComboBox::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    if (w != 0 && h != 0)
    {
        g.setColour (juce::Colour (0xff343434));
        g.fillRoundedRectangle (0.0f, 0.0f, (float) w, (float) h, 2.0f);
        g.setColour (juce::Colour (0xff272727));
        g.drawRoundedRectangle (0.0f, 0.0f, (float) w, (float) h, 2.0f, 1.0f);
    }

    // At 200 by 24 this is a 20-pixel square at x 178, leaving 2 pixels free at the top, right and
    // bottom.
    const juce::Rectangle<int> square (w - h + 2, 2, juce::jmax (h - 4, 0), juce::jmax (h - 4, 0));
    g.setColour (normalColour);
    g.fillRoundedRectangle (square.toFloat(), 6.0f);

    g.setFont (16.0f);
    g.setColour (windowBackground (*this));
    g.drawText ("+", square, juce::Justification::centred, false);
}

namespace AmpPlayerGUI
{
//==============================================================================
TextLabel::TextLabel (const juce::String& t, int j, bool u) : justification (j), text (t), underline (u) {}

void TextLabel::paint (juce::Graphics& g)
{
    // Any value other than 0 and 1 aligns right.
    const auto placement = justification == 0   ? juce::Justification::centredLeft
                           : justification == 1 ? juce::Justification::centred
                                                : juce::Justification::centredRight;
    g.setFont (14.0f);
    g.setColour (juce::Colours::white);
    g.drawText (text, getLocalBounds(), placement, true);

    if (underline)
        g.fillRect (0, getHeight() - 1, getWidth(), 1);
}

//==============================================================================
Knob::Knob() = default;

Knob::~Knob() = default;

void Knob::mouseEnter (const juce::MouseEvent& e)
{
    // The slider's own hover handling has to run as well; the flag only serves the brighter dial
    // in paint.
    juce::Slider::mouseEnter (e);
    isHovered = true;
    repaint();
}

void Knob::mouseExit (const juce::MouseEvent& e)
{
    juce::Slider::mouseExit (e);
    isHovered = false;
    repaint();
}

void Knob::paint (juce::Graphics& g)
{
    const auto dial = isHovered ? juce::Colour (0xff585858).withMultipliedBrightness (1.4f) : juce::Colour (0xff585858);
    // The geometry takes the value as a share of the range: 0 dB on the level knob's -12 to 12 is
    // 0.5.
    BrastokGUI::Widgets::paintVectorKnob (
        g, BrastokGUI::Widgets::vectorKnobGeometry (getWidth(), getHeight(), (float) valueToProportionOfLength (getValue()), arcMode),
        dial, orange, orange);
}

//==============================================================================
AmpControlWidget::AmpControlWidget (ProfilingPlayer::ProfilePlayerSwitcher& controls) : playerControls (&controls) {}

AmpControlWidget::~AmpControlWidget()
{
    isAlive = false;
    // The knobs' callbacks hold a pointer to this widget, so the knobs are taken down while its
    // other members still exist.
    while (! knobs.isEmpty())
        knobs.removeLast();
}

// Call it once: a second call would append six more knobs, while the index-based code would go on
// using the first six.
void AmpControlWidget::initSliders()
{
    // The switcher's own positions: 5 and 6 dB on a new player, a restored state's values otherwise, so that
    // building the panel never moves what plays.
    const auto& c = *playerControls;
    const float start[] = { c.storedGain * 10.0f, c.storedBass * 10.0f, c.storedMid * 10.0f, c.storedTreble * 10.0f,
                            c.storedMaster * 10.0f, c.levelDb.load() };

    for (int i = 0; i < 6; ++i)
    {
        auto* knob = knobs.add (new Knob());
        knob->setSliderStyle (juce::Slider::RotaryVerticalDrag);
        knob->setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
        // The range has to be set before the value, because setValue limits to the current range:
        // -6 dB on a new slider's default 0 to 10 would end up as 0.
        knob->setRange (i < 5 ? 0.0 : -12.0, i < 5 ? 10.0 : 12.0);
        // The notification is asynchronous, so it arrives after the callbacks below are installed.
        // A knob whose start differs from its initial value then reports that start to the
        // switcher once.
        knob->setValue (start[i], juce::sendNotificationAsync);
        addAndMakeVisible (knob);
    }

    for (int i = 0; i < 6; ++i)
        knobs[i]->onValueChange = [this, i] { knobChanged (i); };

    auto* level = knobs[5];
    level->setDoubleClickReturnValue (true, 0.0);
    level->textFromValueFunction = [] (double value) { return levelText (value); };

    // resized returns early while this is false, so the flag must be set before the call that
    // first places the knobs.
    isReady = true;
    resized();
}

void AmpControlWidget::knobChanged (int index)
{
    const auto value = (float) knobs[index]->getValue();
    if (index < 5)
    {
        playerControls->setControl (index, value);
        return;
    }

    playerControls->setLevel (value);
    // The strip, not the knob, paints the level text, so it needs its own repaint. That runs later
    // from the message queue, and the SafePointer turns it into nothing if the strip has been
    // deleted by then.
    juce::MessageManager::callAsync ([strip = juce::Component::SafePointer<AmpControlWidget> (this)] {
        if (strip != nullptr)
            strip->repaint();
    });
}

juce::String AmpControlWidget::levelText (double dB)
{
    // Whole decibels, cut and not rounded: 6.9 reads "+6 dB" and -3.7 reads "-3 dB".
    return juce::String (dB >= 0.0 ? "+" : "-") + juce::String ((int) std::abs (dB)) + " dB";
}

void AmpControlWidget::resized()
{
    if (! isReady)
        return;

    // At 600 by 160 each column is 100 wide and 140 high from y 20. The knob area spans y 36 to
    // 140 and the label takes the last 20 pixels; the knob itself is 84 by 88 at y 58. The
    // division drops the remainder, so a width of 605 leaves 5 pixels unused on the right.
    const int columnWidth = getWidth() / 6;
    for (int i = 0; i < 6; ++i)
    {
        auto& column = columns[i];
        column = { i * columnWidth, 20, juce::jmax (columnWidth, 0), juce::jmax (getHeight() - 20, 0) };
        knobAreas[i] = { column.getX(), column.getHeight() - (column.getWidth() + 4), column.getWidth(),
                         juce::jmax (column.getWidth() + 4, 0) };
        labelAreas[i] = { column.getX(), column.getHeight(), column.getWidth(), 20 };

        const auto& area = knobAreas[i];
        if (auto* knob = knobs[i])
            knob->setBounds (area.getX() + 8, area.getY() + 22, juce::jmax (area.getWidth(), 16) - 16,
                             juce::jmax (area.getHeight(), 16) - 16);
    }
}

void AmpControlWidget::paint (juce::Graphics& g)
{
    if (! isReady)
        return;

    static constexpr int dotShift[] = { 0, 0, 0, -4, -6, -6 };
    g.setFont (14.0f);
    for (int i = 0; i < 6; ++i)
    {
        // Every knob is named under it; the level knob's value in dB stands above it.
        const auto& area = labelAreas[i];
        g.setColour (juce::Colours::white);
        g.drawText (labels[i], area, juce::Justification::centred, true);
        // Uses the 20-pixel band that resized keeps free above the columns.
        if (i == 5 && knobs[5] != nullptr)
            g.drawText (levelText (knobs[5]->getValue()), columns[i].withY (0).withHeight (20), juce::Justification::centred, true);

        // knobFlags may hold fewer than six entries; a knob without an entry gets no dot. With
        // 20-pixel labels the dot is 20 - 16 = 4 pixels wide, and dotShift moves it left by up to
        // 6.
        if (i < knobFlags.size() && knobFlags[i] != 0)
        {
            const auto diameter = (float) juce::jmax (juce::jmax (area.getHeight(), 14) - 16, 0);
            g.setColour (orange);
            g.fillEllipse ((float) (area.getX() + 8 + dotShift[i]), (float) (area.getY() + 8), diameter, diameter);
        }
    }
}
} // namespace AmpPlayerGUI
} // namespace ProfilingPlayerGUI
