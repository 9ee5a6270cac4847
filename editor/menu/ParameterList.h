#pragma once

#include "core/GearProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The amp module settings view: one 36-pixel row per setting of the amp unit, in a vertical scroll
// view. The rows edit the unit's settings through the shared juce::Value of each item. [message thread]
class ParameterListComponentItem : public juce::Component
{
public:
    explicit ParameterListComponentItem (ModuleSettings settings) : item (std::move (settings)) {}

    // The caption column (x 4, 150 wide) and the control area right of it, 10 pixels short of the edge.
    juce::Rectangle<int> nameArea() const { return { 4, 0, 150, getHeight() }; }
    juce::Rectangle<int> controlArea() const;

    ModuleSettings item;

protected:
    // The item's name in white, 14 high, left in the caption column, cut with an ellipsis.
    void paintName (juce::Graphics&);
};

class ParameterListComponentSlider : public ParameterListComponentItem
{
public:
    explicit ParameterListComponentSlider (ModuleSettings settings);
    void paint (juce::Graphics& g) override { paintName (g); }
    void resized() override { slider.setBounds (controlArea()); }

    juce::Slider slider;
};

// Two choices for the values 0 and 1. They show the value as it changes, whoever changed it (the host
// through the unit's tree, a module preset), and a click sets it.
class ParameterListComponentChoiceDual : public ParameterListComponentItem,
                                         private juce::Value::Listener
{
public:
    explicit ParameterListComponentChoiceDual (ModuleSettings settings);
    ~ParameterListComponentChoiceDual() override;
    void paint (juce::Graphics& g) override { paintName (g); }
    void resized() override;

    juce::ToggleButton first, second;

private:
    void valueChanged (juce::Value&) override { showValue(); }
    void showValue();
};

// A heading ("Label", on a faint rounded plate) or a line of text ("Text", plain), centred in the
// control area.
class ParameterListLabel : public ParameterListComponentItem
{
public:
    ParameterListLabel (ModuleSettings settings, bool plainText);
    void paint (juce::Graphics&) override;

    const bool plain;
};

class ParameterListComponent : public juce::Component
{
public:
    static constexpr int rowPitch = 40, rowHeight = 36;

    ParameterListComponent();
    ~ParameterListComponent() override { clearRows(); }

    // Rows for `settings` in order ("Slider", "Option", "Label", "Text"; any other type gets none),
    // replacing the present ones, then lays them out.
    void fill (const juce::Array<ModuleSettings>& settings);
    // Deletes every row, last first.
    void clearRows();

    void paint (juce::Graphics&) override;
    void resized() override;

    juce::Viewport viewport;
    juce::Component content;
    juce::OwnedArray<ParameterListComponentItem> rows;
};
