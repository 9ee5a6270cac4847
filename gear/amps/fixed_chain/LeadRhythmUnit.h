#pragma once

#include "gear/amps/fixed_chain/FixedChainUnit.h"
#include "gear/amps/fixed_chain/StandardChannel.h"

namespace FixedChain
{
// The models with a lead channel (index 1, the default) and a rhythm channel (index 0) whose knob ids carry
// the prefix "clean": one parameter list, one selector set-up, two standard channels.
namespace leadRhythm
{
    using GearTexts::knobRow;

    inline constexpr GearTexts::ParameterRow parameters[] = {
        GearTexts::switchRow ("power", 1.0f),
        knobRow ("gain"), knobRow ("bass"), knobRow ("mid"), knobRow ("treble"), knobRow ("depth"), knobRow ("presence"), knobRow ("master"),
        knobRow ("cleangain"), knobRow ("cleanbass"), knobRow ("cleanmid"), knobRow ("cleantreble"), knobRow ("cleandepth"),
        knobRow ("cleanpresence"), knobRow ("cleanmaster"),
        GearTexts::switchRow ("channel", 1.0f),
    };

    inline constexpr const char* prefixes[] = { "clean", "" };
    inline constexpr const char* prefixedIds[] = { "gain", "bass", "mid", "treble", "depth", "presence", "master" };

    // The input capacitor of these models: off (index 2 at 0), so the stage applies only its smoothed input
    // gain, the "gain" knob's value.
    inline constexpr IndexedValue<InputCapParam> inputCap[] = {
        { InputCapParam::capOn, 0.0f }, { InputCapParam::lowerGain, 35.0f }, { InputCapParam::upperGain, 6.0f }, { InputCapParam::q, 0.6f }, { InputCapParam::mode, 3.0f }, { InputCapParam::capFrequency, 100.04f }, { InputCapParam::brightWeight, 1.0f },
    };

    // `name` is the catalogue name, the state type and getName.
    constexpr FixedChainModel model (const char* name, const char* packName, GearLayouts::Lookup layouts)
    {
        return { .unit = { .catalogueName = name,
                           .displayName = name,
                           .packName = packName,
                           .stateFlag = false,
                           .parameters = parameters,
                           .layouts = layouts },
                 .defaultChannel = 1,
                 .prefixes = prefixes,
                 .prefixedIds = prefixedIds };
    }
} // namespace leadRhythm

// The unit of such a model: the lead channel built first, then the rhythm channel.
class LeadRhythmUnit : public FixedChainUnit
{
public:
    LeadRhythmUnit (const FixedChainModel& model, const StandardChannelData& lead, const StandardChannelData& rythm);
};
} // namespace FixedChain
