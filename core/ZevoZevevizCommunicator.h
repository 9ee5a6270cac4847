#pragma once

#include <juce_core/juce_core.h>

// How a gear slot talks to the component that shows it: a slot holder of the editor, or the editor's
// footer for the amp slot. A slot finds it as its gear-name receiver, else as the nearest parent that
// implements it. [message thread]
class ZevoZevevizCommunicator
{
public:
    virtual ~ZevoZevevizCommunicator() = default;

    // The slot's index in its section; -1 for a component that shows no chain slot.
    virtual int getSlotNumber() = 0;

    // The current item name of the unit that the slot has just built its panel for.
    virtual void setGearName (const juce::String& name) = 0;
};
