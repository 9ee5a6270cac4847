#include "core/ModelledGearUnit.h"

ModelledGearUnit::ModelledGearUnit (const GearModel& unitModel)
    : model (unitModel),
      parameterXml (GearTexts::writeParameterList (unitModel.parameters)),
      dirtManager (*this, unitModel.catalogueName, parameterXml)
{
    // Only records from here on: the changes reach parameterChanged when the slot delivers them, by which
    // time the derived unit is complete.
    attachParameterListeners (dirtManager);
}

ModelledGearUnit::~ModelledGearUnit() = default;

juce::String ModelledGearUnit::getGuiXml()
{
    return model.layouts != nullptr ? model.layouts().find (model.catalogueName) : juce::String();
}

bool ModelledGearUnit::setPowerFrom (const juce::String& id, float value) noexcept
{
    if (id != "power")
        return false;

    power = value == 1.0f;
    return true;
}

ModuleSettings ModelledGearUnit::settingsItem (const char* name, const char* type, const char* parameterId, juce::StringArray choices)
{
    ModuleSettings item;
    if (parameterId != nullptr)
        item.value.referTo (dirtManager.parameterState.getParameterAsValue (parameterId));
    item.name = name;
    item.type = type;
    item.choices = std::move (choices);
    return item;
}
