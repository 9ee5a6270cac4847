/*
 * Draws the player panel's knob, configures its folder menu and shows plain text in a list. The
 * list component is its own model: setLines stores the strings, and the inner list box then asks
 * back for the row count and has each row painted from that same array. The two notice functions
 * only build string arrays of a form setLines accepts.
 */
#include "players/namplayer/NAMPlayerWidgets.h"

namespace NAMPlayer
{
NAMKnob::~NAMKnob() = default;

void NAMKnob::paint (juce::Graphics& g)
{
    // The factors multiply: grey 62 of 255 becomes about 68 at rest and about 95 under the mouse.
    // The value colour is left out, so hovering never changes it.
    auto base = juce::Colour (baseColour).withMultipliedBrightness (1.09f);
    if (isMouseOver)
        base = base.withMultipliedBrightness (1.4f);
    const juce::Colour value (valueColour);
    paintVectorKnob (g, geometry(), base, value, value, base);
}

//==============================================================================
FolderBrowser::FolderBrowser()
    : UserFolderBrowser ({ "Factory NAMs", "NAMs/", "Add NAM Folder ...", "Add User NAM Folder" }, "Factory NAMs",
                         "DownIcon.png", 2, 2, {}, juce::Justification::centred, 0.7f)
{
}

FolderBrowser::~FolderBrowser() = default;

//==============================================================================
SimpleListBox::SimpleListBox() : listBox ({}, this)
{
    listBox.setRowHeight (22);
    listBox.setColour (juce::ListBox::backgroundColourId, juce::Colour (0x00FFFFFF));
    addAndMakeVisible (listBox);
}

SimpleListBox::~SimpleListBox()
{
    // The list box holds a raw pointer to this object as its model and outlives `lines` during
    // member destruction, so it is detached while the model is still whole.
    listBox.setModel (nullptr);
}

void SimpleListBox::resized()
{
    listBox.setBounds (getLocalBounds());
}

int SimpleListBox::getNumRows()
{
    return lines.size();
}

void SimpleListBox::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool)
{
    g.setColour (juce::Colour (0xBFFFFFFF));
    g.drawText (lines[row], juce::Rectangle<int> (10, 0, width - 10, height), juce::Justification::centredLeft, true);
}

// JUCE hands over ownership of `existing`, so it must be deleted or returned; deleting null is
// harmless.
juce::Component* SimpleListBox::refreshComponentForRow (int, bool, juce::Component* existing)
{
    // Rows are painted, never components.
    delete existing;
    return nullptr;
}

void SimpleListBox::setLines (const juce::StringArray& newLines)
{
    lines = newLines;
    // Needs the new `lines` in place, since it asks getNumRows. The repaint covers new text with
    // an unchanged row count.
    listBox.updateContent();
    repaint();
}

juce::StringArray SimpleListBox::stereoNotice()
{
    return { "Warning!",
             "",
             "Stereo Mode is supported but it",
             "consumes twice the CPU.",
             "",
             "To save CPU click on the input jack icon",
             "and select MONO(L) or MONO(R)",
             "",
             "Changing your host samplerate to the",
             "model samplerate will also lower CPU." };
}

juce::StringArray SimpleListBox::pedalNotice()
{
    return { "Warning!",
             "",
             "Stereo Mode is supported",
             "but it consumes 2x CPU.",
             "",
             "To save CPU click on",
             "the input jack icon",
             "and select MONO(L)",
             " or MONO(R)",
             "",
             "Changing your host ",
             "samplerate to the",
             "model samplerate",
             " will also lower CPU." };
}
} // namespace NAMPlayer
