/*
 * Builds the rows of a settings list and ties their controls to the shared juce::Value of the
 * setting. fill turns the settings array into rows and calls resized, which parents them to the
 * scrolled content and stacks them at a fixed pitch. After that the list takes no part in edits: a
 * slider refers to the value directly, while a two-choice row writes on a click and follows
 * changes as a listener.
 */
#include "editor/menu/ParameterList.h"

// A 400-wide row gives an area from x 154, 236 wide. A 100-wide row gives x 90 and width 0, so a
// narrow view yields no negative width.
juce::Rectangle<int> ParameterListComponentItem::controlArea() const
{
    const int w = getWidth();
    return { juce::jmin (w - 10, 154), 0, juce::jmax (w - 10 - 154, 0), getHeight() };
}

void ParameterListComponentItem::paintName (juce::Graphics& g)
{
    g.setColour (juce::Colours::white);
    g.setFont (14.0f);
    g.drawText (item.name, nameArea(), juce::Justification::centredLeft, true);
}

ParameterListComponentSlider::ParameterListComponentSlider (ModuleSettings settings)
    : ParameterListComponentItem (std::move (settings))
{
    addAndMakeVisible (slider);
    slider.setTextBoxStyle (juce::Slider::TextBoxRight, false, 120, 20);
    // Set before the slider refers to the shared value: a slider clips what it refers to, so its
    // default range could otherwise overwrite the stored setting.
    slider.setRange (item.minimum, item.maximum, item.interval);
    slider.setDoubleClickReturnValue (true, item.defaultValue);
    slider.getValueObject().referTo (item.value);
    slider.setColour (juce::Slider::trackColourId, juce::Colours::white.withAlpha ((juce::uint8) 0x1F));
    slider.setColour (juce::Slider::thumbColourId, juce::Colour (0xFF1674DA));
    slider.setTextValueSuffix (item.extraText);
}

ParameterListComponentChoiceDual::ParameterListComponentChoiceDual (ModuleSettings settings)
    : ParameterListComponentItem (std::move (settings))
{
    first.setButtonText (item.choices[0]);
    second.setButtonText (item.choices[1]);
    // A radio group works among siblings, and each row is the parent of its own pair, so the same
    // id in several rows does not couple them.
    first.setRadioGroupId (1);
    second.setRadioGroupId (1);
    showValue();
    first.onClick = [this] { item.value = 0; };
    second.onClick = [this] { item.value = 1; };
    addAndMakeVisible (first);
    addAndMakeVisible (second);
    item.value.addListener (this);
}

ParameterListComponentChoiceDual::~ParameterListComponentChoiceDual()
{
    // The item belongs to the base class and outlives this part of the object, so a late change
    // would otherwise call a destroyed listener.
    item.value.removeListener (this);
}

// Switching one button on turns its radio partner off. A value other than 0 or 1 leaves the
// buttons as they were.
void ParameterListComponentChoiceDual::showValue()
{
    const int value = (int) item.value.getValue();
    if (value == 0)
        first.setToggleState (true, juce::dontSendNotification);
    else if (value == 1)
        second.setToggleState (true, juce::dontSendNotification);
}

void ParameterListComponentChoiceDual::resized()
{
    const auto area = controlArea();
    const int half = area.getWidth() / 2;
    first.setBounds (area.getX(), 0, half, getHeight());
    second.setBounds (area.getX() + half, 0, half, getHeight());
}

ParameterListLabel::ParameterListLabel (ModuleSettings settings, bool plainText)
    : ParameterListComponentItem (std::move (settings)), plain (plainText)
{
}

void ParameterListLabel::paint (juce::Graphics& g)
{
    const auto area = controlArea();
    if (! plain)
    {
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x1F));
        // Takes 6 pixels off each side; an area under 12 wide would turn negative, hence the
        // clamping below.
        const auto plate = area.reduced (6);
        g.fillRoundedRectangle (plate.withWidth (juce::jmax (plate.getWidth(), 0))
                                    .withHeight (juce::jmax (plate.getHeight(), 0)).toFloat(), 4.0f);
    }
    g.setColour (juce::Colours::white);
    g.setFont (14.0f);
    g.drawText (item.name, area, juce::Justification::centred, true);
}

ParameterListComponent::ParameterListComponent()
{
    viewport.setScrollBarsShown (true, false);
    viewport.setViewedComponent (&content, false);
    addAndMakeVisible (viewport);
}

void ParameterListComponent::fill (const juce::Array<ModuleSettings>& settings)
{
    clearRows();
    for (const auto& setting : settings)
    {
        if (setting.type == "Slider")
            rows.add (new ParameterListComponentSlider (setting));
        else if (setting.type == "Option")
            rows.add (new ParameterListComponentChoiceDual (setting));
        else if (setting.type == "Label" || setting.type == "Text")
            rows.add (new ParameterListLabel (setting, setting.type == "Text"));
    }
    // Needed even when the view keeps its size, because the new rows get their parent and bounds
    // there.
    resized();
}

void ParameterListComponent::clearRows()
{
    for (int i = rows.size(); --i >= 0;)
        rows.remove (i);
    rows.clear();
    content.setSize (getWidth(), rowPitch);
}

void ParameterListComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xFF282628));
    // The caption band is painted behind the viewport, so it stays put while the rows scroll.
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x4C));
    g.fillRect (0, 0, 150, getHeight());
}

void ParameterListComponent::resized()
{
    viewport.setBounds (getLocalBounds());
    const int w = getWidth();
    for (int i = 0; i < rows.size(); ++i)
    {
        auto* row = rows.getUnchecked (i);
        row->setVisible (true);
        content.addAndMakeVisible (row);
        // Row 2 starts at y 82 and ends at 118. Three rows make the content 160 high, one free
        // pitch below the last.
        row->setBounds (2, rowPitch * i + 2, juce::jmax (w, 4) - 4, rowHeight);
    }
    content.setSize (w, rowPitch + rowPitch * rows.size());
}
