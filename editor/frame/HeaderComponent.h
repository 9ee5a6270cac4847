#pragma once

#include "gui/EditorTimer.h"
#include "gui/widgets/Button.h"
#include "gui/widgets/TextLabel.h"
#include "gui/widgets/VectorKnob.h"
#include "presets/PresetIndex.h"

#include <atomic>
#include <functional>
#include <memory>

class PresetManager;

// The editor's top bar: input, gate and output knobs with captions, the menu icons, the preset name with
// previous and next arrows, and the double-tracker icon. Its 33 ms timer shows the preset manager's
// current name and, once the processor's preset index is ready, attaches the index's path and name lists
// and shows the arrows. Positions are laid out in the parent's (the editor content's) coordinates.
// [message thread]
class HeaderComponent : public juce::Component, private vandrel::EditorTimer
{
public:
    explicit HeaderComponent (std::atomic<bool>& presetListReady);
    ~HeaderComponent() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    // The children's places are editor coordinates: a move changes them too.
    void moved() override { resized(); }

    // The arrows: load the next or previous preset of the attached lists.
    void nextPreset();
    void previousPreset();
    // The timer's work, also called by tests.
    void poll();
    // The lists go stale (a new scan completed): the next tick attaches them again.
    void listsChanged() { ready = false; }

    juce::String shownPresetName;
    std::function<void()> presetListHook;  // attaches the lists (sets `lists`)
    BrastokGUI::Widgets::VectorKnob inputKnob, gateKnob, outputKnob;
    BrastokGUI::Widgets::TextLabel inLabel { "IN", juce::Justification::centredLeft, 15 },
        gateLabel { "GATE", juce::Justification::centredLeft, 15 }, outLabel { "OUT", juce::Justification::centredLeft, 15 };
    BrastokGUI::Widgets::Button jackIcon { "JackIcon.png", 6, true, {}, 1, 0.7f }, tunerIcon { "TunerIcon.png", 5, true, {}, 1, 0.7f },
        midiIcon { "MidiIcon.png", 4, true, {}, 1, 0.7f }, hqIcon { "HQIcon.png", 3, true, {}, 1, 0.7f },
        wideIcon { "WideIcon.png", 3, true, {}, 1, 0.7f }, helpIcon { "HelpIcon.png", 4, true, {}, 1, 0.7f },
        cogIcon { "CogIcon.png", 4, true, {}, 1, 0.7f }, menuIcon { "MenuIcon.png", 4, true, {}, 1, 0.7f };
    BrastokGUI::Widgets::Button previousArrow { "ArrowB.png", 3, true, {}, 1, 0.7f }, nextArrow { "ArrowF.png", 3, true, {}, 1, 0.7f };
    BrastokGUI::Widgets::Button presetButton { "PRESETS", 1.0f };
    std::atomic<bool>* readyFlag;
    bool ready = false;
    PresetManager* presetManager = nullptr;
    // The index snapshot the arrows step through (its parallel presetPaths and presetPathNames).
    std::shared_ptr<const vandrel::PresetIndexLists> lists;

private:
    void timerCallback() override { poll(); }
    void load (int target, juce::uint32 keepFlags);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HeaderComponent)
};
