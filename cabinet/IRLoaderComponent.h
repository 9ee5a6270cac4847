#pragma once

#include "cabinet/FolderBrowser.h"
#include "gui/EditorTimer.h"
#include "gui/FileDrops.h"
#include "gui/FileBrowser.h"
#include "gui/widgets/ComboBox.h"
#include "gui/widgets/TextLabel.h"
#include "gui/widgets/VectorKnob.h"

#include <array>

class IRLoaderInternalProcessor;

// The IR loader's panel: a list of impulse-response files with a folder menu above it, five knobs, the
// Impact algorithm, polarity, a button back to the modelled cabinet and the loaded response's name. A
// ".wav" file or a folder dropped on it is loaded or listed. Message thread only.
class IRLoaderComponent : public juce::Component, public vandrel::FileDropHover, public vandrel::EditorTimer
{
public:
    explicit IRLoaderComponent (IRLoaderInternalProcessor& processor);
    ~IRLoaderComponent() override;

    void paint (juce::Graphics&) override {}
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;

    void filesDropped (const juce::StringArray& files, int, int) override;

    // Loads `file` into the unit; a file the unit refuses leaves the panel as it was.
    void loadFile (const juce::File& file);

    juce::Image folderIcon;
    juce::String lastShownName;
    FileBrowser fileList;
    BrastokGUI::Widgets::Button nameDisplay { {}, 0.7f };
    FolderBrowser folderBrowser { "Factory IRs", "DownIcon.png", 2, 2, {}, juce::Justification::centred, 0.7f };
    BrastokGUI::Widgets::Button phaseButton { "PhaseIcon.png", 0, true, {}, 1, 0.7f };
    BrastokGUI::Widgets::Button cabinetButton { "CabIcon.png", -5, true, {}, 1, 0.7f };
    BrastokGUI::Widgets::ComboBox algorithmBox;
    juce::Rectangle<int> knobCells;
    std::array<BrastokGUI::Widgets::VectorKnob, 5> knobs; // highpass, lowpass, pan, impact, level
    std::array<BrastokGUI::Widgets::TextLabel, 5> labels { { { "HP", juce::Justification::centred, 14 },
                                                             { "LP", juce::Justification::centred, 14 },
                                                             { "PAN", juce::Justification::centred, 14 },
                                                             { "IMPACT", juce::Justification::centred, 14 },
                                                             { "LEVEL", juce::Justification::centred, 14 } } };
    juce::String currentFile;
    IRLoaderInternalProcessor& processor;

private:
    void timerCallback() override;
    void showName (const juce::String& name);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (IRLoaderComponent)
};
