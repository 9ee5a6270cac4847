#pragma once

#include "core/GearTexts.h"
#include "gear/amps/fixed_chain/StandardChannel.h"

#include <array>

// What Klukra and Flotrel declare alike: one list of 28 parameters (the voicing row "attack" .. "bias", the
// standard knobs, clean-channel knobs and switches), a disabled input stage set up for its band mode, and the
// rest of their driven channels' data but for the voicing.
namespace FixedChain::voiced
{
// The list with "lead" resting at `leadDefault`.
constexpr std::array<GearTexts::ParameterRow, 28> parameters (float leadDefault)
{
    using GearTexts::knobRow;
    using GearTexts::switchRow;
    return { switchRow ("power", 1.0f),
             knobRow ("attack"), knobRow ("clarity"), knobRow ("shape"), knobRow ("ride"), knobRow ("mids"),
             knobRow ("highs"), knobRow ("bias"), knobRow ("bass"), knobRow ("mid"), knobRow ("treble"),
             knobRow ("greenbass"), knobRow ("greenmid"), knobRow ("greentreble"), knobRow ("greengain"),
             knobRow ("master"), knobRow ("gain"), knobRow ("depth"), knobRow ("presence"),
             knobRow ("masterClean"), knobRow ("gainClean"),
             switchRow ("chan", 0.0f), switchRow ("_boost", 0.0f), switchRow ("shift", 0.0f), switchRow ("lead", leadDefault),
             switchRow ("bright", 0.0f), switchRow ("crunch", 1.0f), switchRow ("clean", 0.0f) };
}

// Disabled: a plain smoothed input gain. Enabled (mode 3), the band around 100 Hz takes the whole gain and
// the rest at most 35.
inline constexpr IndexedValue<InputCapParam> inputCap[] = {
    { InputCapParam::capFrequency, 100.04f }, { InputCapParam::q, 0.6f }, { InputCapParam::capOn, 0.0f }, { InputCapParam::mode, 3.0f }, { InputCapParam::lowerGain, 35.0f }, { InputCapParam::upperGain, 6.0f }, { InputCapParam::brightWeight, 1.0f },
};
inline constexpr StageValue secondStage[] = { { 1, TubeParam::inputGainB, 5.14f } };

// The driven channel's data both models share, around a voicing's own.
constexpr StandardChannelData drivenChannel (StandardChannelData d)
{
    d.irALength = 1024;
    d.stageCount = 8;
    d.inputGain = 1.5f;
    d.outputGain = 0.0073899f;
    d.postToneGain = 0.5f;
    d.gainRange = { 0.0f, 93.0f, 0.25289589f };
    d.stageTubeConstants = secondStage;
    d.inputCapConstants = inputCap;
    d.bassRange = { 0.0f, 1.0f, 1.0f };
    d.trebleRange = { 0.0f, 1.0f, 1.0f };
    d.midRange = { 0.24f, 1.1f, 0.57943302f };
    d.presenceRange = { -8.0f, 15.0f, 0.65635663f };
    d.depthRange = { -11.0f, 6.0f, 1.5922776f };
    d.levelThreshold = 0.5f;
    d.toneDryAmount = 0.09f;
    return d;
}
} // namespace FixedChain::voiced
