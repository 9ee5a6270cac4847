#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// What a gear slot reaches of the preset manager for module presets (the saved settings of one
// unit). Every slot holds a pointer to it, set by the processor; the operations take the slot as a
// component and do nothing for any other component. [message thread]
class PresetManagerHelper
{
public:
    virtual ~PresetManagerHelper() = default;

    // 0 saves the unit's settings through a dialog, 1 loads a module preset through a dialog, any
    // other value resets the unit to its defaults.
    virtual void doAction (juce::Component* component, int action) = 0;

    // The module presets of the slot's unit: source 0 the user's, any other the factory's.
    virtual juce::Array<juce::File> getModulePresets (int source, juce::Component* component) = 0;

    // Puts the unit (and its settings) that a module preset file holds into the slot.
    virtual void loadModulePreset (juce::Component* component, const juce::File& file) = 0;
};
