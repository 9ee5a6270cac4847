#pragma once

#include "dsp/AmpChannel.h"
#include "gear/impulse_pair/KorvaneModelList.h"

#include <memory>
#include <span>

namespace Korvane
{
using ModelPointer = std::unique_ptr<ModellingDSP::AmpChannelGenericProcessor>;
using ModelCreator = ModelPointer (*)();

// The creator of a model class, which takes no argument: &makeModel<Amps::Flalsor>.
template <typename ModelClass>
ModelPointer makeModel()
{
    return std::make_unique<ModelClass>();
}

// One model the hosting unit can build: its display name, whether it is an amp or a pedal, and the creator
// of its runtime class (Korvane::Amps::<name> or Korvane::Pedals::<name>).
struct RosterRow
{
    const char* displayName;
    Kind kind;
    ModelCreator create; // null until the model's data exist: a unit for the name then holds no model
};

// The 61 models in the order of the model list (amps, then pedals). Message thread; read-only.
std::span<const RosterRow> roster();

// The first row whose display name equals `displayName` exactly (case-sensitive), or null.
const RosterRow* findRosterRow (std::span<const RosterRow> rows, const juce::String& displayName) noexcept;
} // namespace Korvane
