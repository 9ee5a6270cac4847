#pragma once

#include "core/ZevoZevevizCommunicator.h"
#include "editor/GearMenuPort.h"
#include "gui/widgets/Button.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <functional>
#include <memory>

class ViewAndMenuController;
namespace BrastokGUI { class DirtManager; }
namespace RadeRedavuvo2 { class ZevoZeveviz; }

// The editor's bottom bar: the four section buttons (view 0 pedals, 1 amp, 2 cabinets, 3 effects),
// which show the view and the section's power ("pre", "amp", "cab", "post"; a double click toggles it),
// and the amp name with arrows stepping through the amp catalogue. The amp slot reports its unit's name
// to it. [message thread]
class FooterComponent : public juce::Component, public ZevoZevevizCommunicator
{
public:
    explicit FooterComponent (ViewAndMenuController& controller);
    ~FooterComponent() override;

    void resized() override;

    // Attaches the four power parameters and sends their current values at once.
    void setParameterManager (BrastokGUI::DirtManager* manager);
    // The catalogue rows; the arrows step through those that are no header rows ("info").
    void setCatalogue (const juce::Array<GearMenuPort::Entry>& rows);

    int getSlotNumber() override { return -1; }
    void setGearName (const juce::String& name) override;

    // Amp arrows: +1 next, -1 previous. Nothing happens unless the shown name matches a row (case aside).
    void stepAmp (int direction);
    void togglePower (int section);
    // Tints the current view's button and sets every button's opacity; then the power callback for 0..3.
    void updateSectionButtons();

    ViewAndMenuController& controller;
    BrastokGUI::DirtManager* parameterManager = nullptr;
    std::array<std::unique_ptr<BrastokGUI::Widgets::ParameterLink>, 4> powerAttachments;
    std::array<int, 4> powerStates { 1, 1, 1, 1 };
    int currentView = 1;
    std::function<void (int, float)> onPower;
    juce::Array<GearMenuPort::Entry> catalogue, ampRows;
    RadeRedavuvo2::ZevoZeveviz* ampSlot = nullptr;
    BrastokGUI::Widgets::Button pedalButton { "PedalIcon.png", 0, true, {}, 1, 0.7f }, ampButton { "AmpIcon.png", 0, true, {}, 1, 0.7f },
        cabButton { "CabIcon.png", 0, true, {}, 1, 0.7f }, fxButton { "FXIcon.png", 0, true, {}, 1, 0.7f };
    BrastokGUI::Widgets::Button nameButton { {}, 1.0f };
    BrastokGUI::Widgets::Button nextArrow { "ArrowF.png", 3, true, {}, 1, 0.7f }, previousArrow { "ArrowB.png", 3, true, {}, 1, 0.7f };

    std::array<BrastokGUI::Widgets::Button*, 4> sectionButtons() { return { &pedalButton, &ampButton, &cabButton, &fxButton }; }

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FooterComponent)
};
