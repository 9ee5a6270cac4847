/*
 * Defines the two rack compressors as one class with two sets of constant data. The constructor
 * voices the compressor chain in three steps, and later knob changes reach it through
 * unitParameterChanged. The oversampled callbacks pass the spec and the audio straight to the
 * chain, while the output gain is left to the base class.
 */
#include "gear/effects/RackCompressors.h"

#include "gear/effects/RackEffectLayouts.h"

namespace Effects
{
namespace
{
    using ChainSetting = ModellingDSP::BrastokDSP::CompressorChain::Setting;

    constexpr const char* label = Mixing::mixingRows::label;

    // The fourth field is the default. Those of the six chain knobs appear again in the voicing
    // table, so change both together or the constructed chain will disagree with its knobs.
    constexpr GearTexts::ParameterRow compressorParameters[] = {
        { "level", -100.0f, 24.0f, 0.0f, false, label, {}, 0.0f },
        { "threshold", -40.0f, 0.0f, 0.0f, false, label },
        { "ratio", 1.0f, 20.0f, 4.0f, false, label, {}, 4.0f },
        { "attack", 0.1f, 500.0f, 2.0f, false, label, {}, 20.0f },
        { "release", 0.1f, 1000.0f, 200.0f, false, label, {}, 100.0f },
        { "hold", 0.0f, 500.0f, 0.0f, false, label, {}, 20.0f },
        { "knee", 1.0f, 24.0f, 1.0f, false, label, {}, 3.0f },
        Mixing::mixingRows::power,
        Mixing::mixingRows::dvvolume,
        Mixing::mixingRows::dvrouting,
        Mixing::mixingRows::dvsolo,
        Mixing::mixingRows::dvoversampling,
    };

    constexpr Mixing::MixingUnitData unitData (const char* catalogueName, const char* displayName, GearLayouts::Lookup layouts, const char* menuHeader)
    {
        // "level" is named here as the output parameter and has no entry in chainKnobs, so it acts
        // as the gain after the chain, with a 0.2 s ramp.
        return {
            .catalogueName = catalogueName,
            .displayName = displayName,
            .parameters = compressorParameters,
            .layouts = layouts,
            .outputParameter = "level",
            .hasMeter = false, // the needle reads the chain
            .menu = Mixing::MixingMenu::oversampling,
            .largestStageCount = 3,
            .menuHeader = menuHeader,
            .outputRampSeconds = 0.2f,
        };
    }

    // The catalogue name is also the key of the panel in RackEffectLayouts; a name that is not
    // listed there gets an empty layout.
    constexpr Mixing::MixingUnitData blackCompressor = unitData ("Compressor", "BLK Comp", &RackEffectLayouts::texts, "Black Comp");
    constexpr Mixing::MixingUnitData redCompressor = unitData ("CompressorRed", "RED Comp", &RackEffectLayouts::texts, "Red Comp");

    // The knobs that reach the chain unchanged.
    struct ChainKnob
    {
        const char* id;
        ChainSetting setting;
    };

    constexpr ChainKnob chainKnobs[] = {
        { "threshold", ChainSetting::threshold }, { "ratio", ChainSetting::ratio }, { "attack", ChainSetting::attack },
        { "release", ChainSetting::release },     { "hold", ChainSetting::hold },   { "knee", ChainSetting::knee },
    };

    // The chain's voicing before the model; the knobs' defaults included.
    constexpr Mixing::NamedSetting voicing[] = {
        { "threshold", 0.0f }, { "ratio", 4.0f }, { "attack", 2.0f }, { "release", 200.0f }, { "hold", 0.0f }, { "knee", 1.0f },
    };
    // After the model: time-constant mode, absolute-value detector, unfiltered detector, one detector for both channels.
    constexpr Mixing::NamedSetting detector[] = { { "tcm", 0.0f }, { "pdm", 0.0f }, { "filter", 0.0f }, { "linked", 1.0f } };
} // namespace

// The settings go in as voicing, then model, then detector. Both units share the first and last
// groups, so an edit to either table changes both compressors.
RackCompressor::RackCompressor (const Mixing::MixingUnitData& data, float model)
    : ChainCompressor (data)
{
    for (const auto& setting : voicing)
        chain.setParameter (setting.name, setting.value);
    // 0 comes from the black unit's constructor and 1 from the red one's; no knob changes it
    // afterwards.
    chain.setParameter ("model", model);
    for (const auto& setting : detector)
        chain.setParameter (setting.name, setting.value);
}

void RackCompressor::prepareOversampled (const juce::dsp::ProcessSpec& spec)
{
    chain.prepare (spec);
}

void RackCompressor::processOversampled (const juce::dsp::AudioBlock<float>& block) noexcept
{
    chain.process (block);
}

void RackCompressor::unitParameterChanged (const juce::String& id, float value)
{
    // Ids that are not in the table, "level" among them, leave the chain untouched.
    for (const auto& knob : chainKnobs)
        if (id == knob.id)
        {
            chain.setParameter (knob.setting, value);
            return;
        }
}

RackCompressorProcessor::RackCompressorProcessor() : RackCompressor (blackCompressor, 0.0f) {}

RedRackCompressorProcessor::RedRackCompressorProcessor() : RackCompressor (redCompressor, 1.0f) {}
} // namespace Effects
