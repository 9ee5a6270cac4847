#pragma once

#include "core/GearLayouts.h"
#include "core/GearProcessor.h"
#include "core/GearTexts.h"

#include <span>

// What a gear unit class answers the factory, the slot and the editor with: fixed per class, constexpr data
// beside the model.
struct GearModel
{
    const char* catalogueName = nullptr;  // the factory's name, the manager's state type (saved root tag)
    const char* displayName = nullptr;    // getName
    const char* packName = "";            // getPackName
    bool stateFlag = true;                // getStateFlag
    std::span<const GearTexts::ParameterRow> parameters {};
    GearLayouts::Lookup layouts = nullptr; // the family's layouts; the unit's is the one under catalogueName
};

// A gear unit described by a GearModel: its parameter manager is built from the model's list with the
// catalogue name as state type, its changes reach parameterChanged on the audio thread (the slot delivers
// them before each block), and "power" is its foot switch. The names and the layout come from the model.
class ModelledGearUnit : public GearProcessor
{
public:
    ~ModelledGearUnit() override;

    const juce::String getName() const override { return model.displayName; }
    BrastokGUI::DirtManager* getDirtManager() override { return &dirtManager; }
    // [any thread] The family's text under the catalogue name, built once.
    juce::String getGuiXml() override;
    bool getStateFlag() override { return model.stateFlag; }
    juce::String getPackName() override { return model.packName; }

    bool isPowered() const noexcept { return power; }
    const GearModel& getModel() const noexcept { return model; }
    const juce::String& getParameterXml() const noexcept { return parameterXml; }

protected:
    // `unitModel` must outlive the unit (constexpr model data does).
    explicit ModelledGearUnit (const GearModel& unitModel);

    // [audio thread] For "power": the switch is on only at exactly 1; true when the id was "power".
    bool setPowerFrom (const juce::String& id, float value) noexcept;

    // [message thread] One item of the settings menu, the other fields at their defaults; with a parameter id
    // its value refers to that parameter's value.
    ModuleSettings settingsItem (const char* name, const char* type, const char* parameterId = nullptr, juce::StringArray choices = {});

    const GearModel& model;
    bool power = true;

private:
    const juce::String parameterXml;
    BrastokGUI::DirtManager dirtManager;
};
