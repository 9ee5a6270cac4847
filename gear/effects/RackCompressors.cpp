#include "gear/effects/RackCompressors.h"

#include "gear/effects/RackEffectLayouts.h"

namespace Effects
{
namespace
{
    using namespace Mixing;
    using Setting = ModellingDSP::BrastokDSP::CompressorChain::Setting;

    constexpr const char* label = mixingRows::label;

    constexpr GearTexts::ParameterRow parameters[] = {
        { "level", -100.0f, 24.0f, 0.0f, false, label, {}, 0.0f },
        { "threshold", -40.0f, 0.0f, 0.0f, false, label },
        { "ratio", 1.0f, 20.0f, 4.0f, false, label, {}, 4.0f },
        { "attack", 0.1f, 500.0f, 2.0f, false, label, {}, 20.0f },
        { "release", 0.1f, 1000.0f, 200.0f, false, label, {}, 100.0f },
        { "hold", 0.0f, 500.0f, 0.0f, false, label, {}, 20.0f },
        { "knee", 1.0f, 24.0f, 1.0f, false, label, {}, 3.0f },
        mixingRows::power,
        mixingRows::dvvolume,
        mixingRows::dvrouting,
        mixingRows::dvsolo,
        mixingRows::dvoversampling,
    };

    constexpr MixingUnitData unitData (const char* catalogueName, const char* displayName, GearLayouts::Lookup layouts, const char* menuHeader)
    {
        return {
            .catalogueName = catalogueName,
            .displayName = displayName,
            .parameters = parameters,
            .layouts = layouts,
            .outputParameter = "level",
            .hasMeter = false, // the needle reads the chain
            .menu = MixingMenu::oversampling,
            .largestStageCount = 3,
            .menuHeader = menuHeader,
            .outputRampSeconds = 0.2f,
        };
    }

    constexpr MixingUnitData black = unitData ("Compressor", "BLK Comp", &RackEffectLayouts::texts, "Black Comp");
    constexpr MixingUnitData red = unitData ("CompressorRed", "RED Comp", &RackEffectLayouts::texts, "Red Comp");

    // The knobs that reach the chain unchanged.
    struct ChainKnob
    {
        const char* id;
        Setting setting;
    };

    constexpr ChainKnob chainKnobs[] = {
        { "threshold", Setting::threshold }, { "ratio", Setting::ratio }, { "attack", Setting::attack },
        { "release", Setting::release },     { "hold", Setting::hold },   { "knee", Setting::knee },
    };

    // The chain's voicing before the model; the knobs' defaults included.
    constexpr NamedSetting voicing[] = {
        { "threshold", 0.0f }, { "ratio", 4.0f }, { "attack", 2.0f }, { "release", 200.0f }, { "hold", 0.0f }, { "knee", 1.0f },
    };
    // After the model: time-constant mode, absolute-value detector, unfiltered detector, one detector for both channels.
    constexpr NamedSetting detector[] = { { "tcm", 0.0f }, { "pdm", 0.0f }, { "filter", 0.0f }, { "linked", 1.0f } };
} // namespace

RackCompressor::RackCompressor (const MixingUnitData& data, float model)
    : ChainCompressor (data)
{
    for (const auto& setting : voicing)
        chain.setParameter (setting.name, setting.value);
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
    for (const auto& knob : chainKnobs)
        if (id == knob.id)
        {
            chain.setParameter (knob.setting, value);
            return;
        }
}

RackCompressorProcessor::RackCompressorProcessor() : RackCompressor (black, 0.0f) {}

RedRackCompressorProcessor::RedRackCompressorProcessor() : RackCompressor (red, 1.0f) {}
} // namespace Effects
