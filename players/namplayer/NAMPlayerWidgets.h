#pragma once

#include "gui/UserFolderBrowser.h"
#include "gui/widgets/VectorKnob.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The model player panel's own widgets. Message thread only.
namespace NAMPlayer
{
// A vector knob in the player's look: a grey ring, dots and body (brighter while the mouse is over the
// knob), an orange value arc and pointer.
class NAMKnob : public BrastokGUI::Widgets::VectorKnob
{
public:
    ~NAMKnob() override;
    void paint (juce::Graphics&) override;

    static constexpr juce::uint32 baseColour = 0xFF3E3E3E, valueColour = 0xFFDC8931;
};

// The folder menu above the model file list: "Factory NAMs", the user's folders in "UserNAMFolders.xml".
class FolderBrowser : public BrastokGUI::Widgets::UserFolderBrowser
{
public:
    FolderBrowser();
    ~FolderBrowser() override;
};

// A list of text lines that only displays: rows of 22 pixels on a transparent ground, no selection drawn.
class SimpleListBox : public juce::Component, public juce::ListBoxModel
{
public:
    SimpleListBox();
    ~SimpleListBox() override;

    void paint (juce::Graphics&) override {}
    void resized() override;

    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected) override;
    juce::Component* refreshComponentForRow (int, bool, juce::Component* existing) override;

    // Shows `newLines` in place of the lines shown.
    void setLines (const juce::StringArray& newLines);

    juce::ListBox listBox;
    juce::StringArray lines;

    // What the list shows before a model is loaded: in the panel, and in the pedal's smaller one.
    static juce::StringArray stereoNotice();
    static juce::StringArray pedalNotice();
};
} // namespace NAMPlayer
