#include "editor/frame/DraggableHolder.h"

#include "core/DirtManager.h"
#include "core/GearProcessor.h"
#include "core/ZevoZeveviz.h"
#include "resources/ImageLoading.h"

DraggableHolder::DraggableHolder (int sectionNumber) : section (sectionNumber)
{
    for (auto* b : { &removeButton, &presetButton, &settingsButton })
        addAndMakeVisible (b);
    presetButton.drawBackground = false;
    presetButton.font = juce::Font (12.0f);
    powerButton.onImage = loadImageByName ("PowerIconOrange.png", {});
    powerButton.useOnImage = true;
    addAndMakeVisible (nameButton);
    addAndMakeVisible (powerButton);
    addAndMakeVisible (gearArea);
}

DraggableHolder::~DraggableHolder()
{
    // The slot component belongs to the processor: it only leaves the gear area.
    gearArea.removeAllChildren();
}

RadeRedavuvo2::ZevoZeveviz* DraggableHolder::slotComponent() const
{
    for (auto* child : gearArea.getChildren())
        if (auto* slot = dynamic_cast<RadeRedavuvo2::ZevoZeveviz*> (child))
            return slot;
    return nullptr;
}

void DraggableHolder::resized()
{
    const int w = getWidth(), h = getHeight();
    removeButton.setBounds (2, 3, 27, 31);
    const int settingsX = juce::jmax (w, 0) - 27;
    settingsButton.setBounds (settingsX, 3, 27, 31);
    presetButton.setBounds (juce::jmin (settingsX, 29), 3, juce::jmax (settingsX - 29, 0), 31);

    int nameX = 0, nameW = w;
    if (cabIndex == 1)
        nameW = juce::jmax (w, 50) - 50;
    else if (cabIndex == 2)
        nameX = 50, nameW = juce::jmax (w - 50, 0);
    nameButton.setBounds (nameX, h - 32, nameW, 32);
    const auto name = nameButton.getBounds();
    const int inner = juce::jmax (name.getHeight(), 4) - 4;
    powerButton.setBounds (name.getX() + 2, name.getY() + 2, inner, inner);

    const int top = section == 3 ? 0 : 35;
    gearArea.setBounds (0, juce::jmin (name.getY() - 4, top), w, juce::jmax (name.getY() - 4 - top, 0));
    for (auto* child : gearArea.getChildren())
        child->setBounds (gearArea.getLocalBounds());

    forwardButton.setBounds (name.getRight() - inner, name.getY(), inner, name.getHeight());
    backButton.setBounds (forwardButton.getX() - inner, name.getY(), inner, name.getHeight());
}

void DraggableHolder::setGearName (const juce::String& name)
{
    nameButton.setText (name, juce::Justification::centred);
    nameButton.font = juce::Font (12.0f);
    nameButton.textColour = juce::Colours::white;

    if (auto* slot = slotComponent())
    {
        auto* unit = slot->newestProcessor;
        const bool hasMenu = unit != nullptr && unit->hasVandrelMenu();
        settingsButton.imageOpacity = hasMenu ? 1.0f : 0.1f;
        settingsButton.setEnabled (hasMenu);
        settingsButton.repaint();

        if (auto* manager = unit != nullptr ? unit->getDirtManager() : nullptr)
        {
            presetButton.setText (manager->parameterState.state.getProperty ("modulePresetName", "Default").toString(),
                                  juce::Justification::centred);
            presetButton.font = juce::Font (12.0f);
            presetButton.textColour = juce::Colours::white;
        }

        const bool visible = name.trim().toUpperCase() != "NONE" && cabIndex < 1;
        for (auto* b : { &removeButton, &settingsButton, &presetButton })
            b->setVisible (visible);
    }
    repaint();
}
