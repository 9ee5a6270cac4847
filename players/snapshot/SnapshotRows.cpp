/*
 * Draws one snapshot in two forms, as a list row and as the view of the loaded one. A row reads
 * its file when it is built, places its areas in resized for paint to use, and on a double-click
 * hands path, picture and description to a player function. The view works by polling:
 * describeSnapshot composes a pending text, and the timer moves it into the text box when it
 * differs from the shown one.
 */
#include "players/snapshot/SnapshotRows.h"

#include "gui/GraphicsStore.h"
#include "players/snapshot/SnapshotFormat.h"

namespace ProfilingPlayerGUI
{
namespace
{
const juce::Colour orange (0xffdc8931);
} // namespace

ProfileComponent::ProfileComponent (const juce::File& file, LoadHandlers handlers)
    : packName (packNameOf (file)), loadHandlers (handlers), filePath (file.getFullPathName())
{
    ProfilingPlayer::readSnapshotFileInfo (file, ProfilingPlayer::ProfilePlayerSwitcher::maxFileBytes, description, picture);
}

ProfileComponent::~ProfileComponent() = default;

juce::String ProfileComponent::packNameOf (const juce::File& file)
{
    // The part after the last dot of a folder name counts as its extension, so a file in "Rock
    // 1.2" belongs to the pack "Rock 1".
    return file.getParentDirectory().getFileNameWithoutExtension();
}

void ProfileComponent::load (int mode)
{
    // Two things can be missing: the pointer, when no handler was handed down, and the function
    // behind it, when it is still empty. Either way the call does nothing.
    auto* function = mode == 0 ? loadHandlers.resetControls : mode == 1 ? loadHandlers.keepControls : nullptr;
    if (function != nullptr && *function)
        (*function) (filePath, picture, description);
}

void ProfileComponent::mouseEnter (const juce::MouseEvent&)
{
    isHovered = true;
    repaint();
}

void ProfileComponent::mouseExit (const juce::MouseEvent&)
{
    isHovered = false;
    repaint();
}

void ProfileComponent::mouseDoubleClick (const juce::MouseEvent&)
{
    load (0);
}

void ProfileComponent::resized()
{
    // At 600 by 53 the picture is 37 pixels square and u is (600 - 53 - 4) / 6 = 90: the name gets
    // 180 pixels from x 53, the other four columns 90 each. Values start at y 30 and are 19 high,
    // ending 4 above the row's bottom. The jmax calls keep sizes from going negative in a tiny
    // row.
    const int w = getWidth(), h = getHeight();
    const int h16 = juce::jmax (h, 16), h8 = juce::jmax (h, 8);

    imageArea = { 8, 8, h16 - 16, h16 - 16 };
    const int u = juce::jmax (juce::jmax (w, 8) - h16 - 4, 0) / 6;
    const int valueY = 8 + (h8 - 8) / 2;
    const int lineHeight = juce::jmax (h8 - (h8 - 8) / 2 - 12, 0);

    nameArea = { h16, valueY, 2 * u, lineHeight };
    categoryArea = { h16 + 2 * u, valueY, u, lineHeight };
    ampArea = { h16 + 3 * u, valueY, u, lineHeight };
    cabArea = { h16 + 4 * u, valueY, u, lineHeight };
    typeArea = { h16 + 5 * u, valueY, u, lineHeight };
}

void ProfileComponent::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    const int h16 = juce::jmax (h, 16), h8 = juce::jmax (h, 8);
    const auto box = juce::Rectangle<int> (4, 4, juce::jmax (w, 8) - 8, juce::jmax (h, 8) - 8).toFloat();

    if (isHovered)
    {
        // The cast selects withAlpha's 0 to 255 overload; a float would be read as 0 to 1.
        g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x33));
        g.fillRoundedRectangle (box, 4.0f);
        g.setColour (orange.withAlpha ((juce::uint8) 0xb2));
    }
    else
    {
        g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x4c));
    }
    // Uses the colour left by the branch above, as does the heading band below. It is translucent,
    // so the band comes out stronger where it overlaps the box.
    g.fillRoundedRectangle (box, 4.0f);

    const float bandRight = (float) (juce::jmax (w, 8) - 6);
    const float bandLeft = (float) juce::jmin (juce::jmax (w, 8) - 6, h16 - 4);
    // In a 53-pixel row this is 22.5 - 4 + 4 = 22.5, so the band ends at y 28.5, just above the
    // values at 30.
    const float bandHeight = (float) juce::jmax ((h8 - 8) / 2.0f - 4.0f, 0.0f) + 4.0f;
    g.fillRoundedRectangle (bandLeft, 6.0f, juce::jmax (bandRight - bandLeft, 0.0f), bandHeight, 4.0f);

    if (const auto& image = picture.get (pictureBudgetOf (*this)); image.isValid() && image.getWidth() >= 1 && image.getHeight() >= 1)
        g.drawImage (image, imageArea.toFloat(), juce::RectanglePlacement::stretchToFit);

    g.setColour (juce::Colours::white);
    g.setFont (14.0f);
    const std::pair<const juce::String*, const char*> columns[] = {
        { &description.name, "Name" }, { &description.cat, "Category" }, { &description.amp, "Amp" },
        { &description.cab, "Cab" },   { &description.kind, "Type" },
    };
    // Must keep the order of columns, since one index picks both the text and its place. Each
    // heading reuses its value's area, moved up to y 8.
    const juce::Rectangle<int>* areas[] = { &nameArea, &categoryArea, &ampArea, &cabArea, &typeArea };
    for (size_t i = 0; i < std::size (columns); ++i)
    {
        const auto& area = *areas[i];
        g.drawText (*columns[i].first, area, juce::Justification::centredLeft, true);
        g.drawText (columns[i].second, area.withY (8), juce::Justification::centredLeft, true);
    }
}

//==============================================================================
juce::String describeSnapshot (const ProfilingPlayer::DescriptionHolder& d)
{
    juce::String text;
    text << "Captured by " << d.author << "\n\n"
         << "Amp : " << d.amp << " | Channel : " << d.channel << "\n"
         << "Cab : " << d.cab << " | Mics : " << d.mic << "\n\n"
         << "Category : " << d.cat << "\n"
         << "Type Of Snapshot : " << d.kind << "\n\n";
    // Trimming only decides whether the section appears; the extra text itself is added untrimmed.
    if (d.extra.trim().isNotEmpty())
        text << "*** Extra Description *** \n\n" << d.extra;
    return text;
}

ProfileInfoViewer::ProfileInfoViewer()
{
    textBox.setMultiLine (true, true);
    textBox.setReadOnly (true);
    textBox.setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    textBox.setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    textBox.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
    textBox.setColour (juce::TextEditor::textColourId, juce::Colours::white);
    addAndMakeVisible (textBox);
    startTimer (33);
}

ProfileInfoViewer::~ProfileInfoViewer()
{
    stopTimer();
}

void ProfileInfoViewer::describeSnapshot()
{
    // The namespace is needed: inside the class the bare name finds this method, which hides the
    // free function. Fill description before calling.
    pendingText = ProfilingPlayerGUI::describeSnapshot (description);
}

void ProfileInfoViewer::timerCallback()
{
    if (pendingText == shownText)
        return;
    shownText = pendingText;
    textBox.setText (shownText, true);
}

void ProfileInfoViewer::paint (juce::Graphics& g)
{
    // At a width of 300, t is 288 and the picture starts at x (144 + 6) - 62 = 88, so its 125
    // pixels sit around the middle. The name box runs from 8 to 292.
    const int t = juce::jmax (juce::jmax (getWidth(), 8) - 12, 0);

    g.setFont (14.0f);
    g.setColour (juce::Colours::white);
    g.drawText ("Loaded Snapshot", juce::Rectangle<int> (6, 2, t, 18), juce::Justification::centred, true);

    if (image.isValid())
        g.drawImage (image, juce::Rectangle<float> ((float) ((int) (t / 2.0f + 6.0f) - 62), 34.0f, 125.0f, 125.0f),
                     juce::RectanglePlacement::stretchToFit);

    const juce::Rectangle<int> nameBox (8, 175, juce::jmax (t - 4, 0), 18);
    g.setColour (orange);
    g.fillRoundedRectangle (nameBox.toFloat(), 2.0f);
    g.setColour (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
    g.drawText (description.name, nameBox, juce::Justification::centred, true);
}

void ProfileInfoViewer::resized()
{
    // Starts 2 pixels below the name box and leaves 8 at the bottom: a height of 400 gives 197,
    // ending at 392.
    textBox.setBounds (8, 195, juce::jmax (getWidth(), 16) - 16, juce::jmax (getHeight() - 187, 16) - 16);
}
} // namespace ProfilingPlayerGUI
