/*
 * Filters each block through whichever of two biquads are switched on, then applies an output
 * level and a dry/wet mix. A parameter change writes a filter's frequency or q and redesigns it at
 * the rate the filter carries, while a new host rate arrives through prepareHostRate, which also
 * sizes the dry copy. Audio is cut into pieces no longer than that copy, and each piece is stored
 * before the filters overwrite it.
 */
#include "gear/mixing/HPLP.h"

#include "gear/mixing/MixingLayouts.h"

namespace
{
namespace mixingRows = Mixing::mixingRows;
using Mixing::LevelAndMix;
using Mixing::MixingUnitData;
using GearTexts::ParameterRow;
constexpr const char* hplpLabel = mixingRows::label;

constexpr ParameterRow hplpRows[] = {
    mixingRows::power,
    { "hp", 0.0f, 1.0f, 1.0f, true, hplpLabel },
    { "hphz", 22.0f, 22000.0f, 22.0f, false, hplpLabel, {}, 1000.0f },
    { "hpq", 0.1f, 4.0f, 0.7f, false, hplpLabel, {}, 0.7f },
    { "lp", 0.0f, 1.0f, 1.0f, true, hplpLabel },
    { "lphz", 22.0f, 22000.0f, 22000.0f, false, hplpLabel, {}, 1000.0f },
    { "lpq", 0.1f, 4.0f, 0.7f, false, hplpLabel, {}, 0.7f },
    { "level", -100.0f, 24.0f, 0.0f, false, hplpLabel, {}, 0.0f },
    { "mix", 0.0f, 100.0f, 100.0f, false, hplpLabel },
    mixingRows::dvvolume,
    mixingRows::dvrouting,
    mixingRows::dvsolo,
};

constexpr MixingUnitData hplpData {
    .catalogueName = "HPLP",
    .displayName = "HPLP",
    .parameters = hplpRows,
    .layouts = &MixingLayouts::texts,
};

// The fields are set before prepare, which designs from them. The corner passed in and the q of
// 0.7 equal the defaults in hplpRows, so the filters start out in agreement with the parameters.
void initialise (ModellingDSP::BrastokDSP::StereoBiquad& filter, int type, float frequency)
{
    filter.type = type;
    filter.frequency = frequency;
    filter.q = 0.7f;
    filter.gain = 0.0f;
    filter.prepare (44100.0f);
}
} // namespace

HPLPProcessor::HPLPProcessor()
    : MixingUnit (hplpData)
{
    initialise (highPass, 1, 22.0f);
    initialise (lowPass, 0, 22000.0f);
}

void HPLPProcessor::prepareHostRate (const juce::dsp::ProcessSpec& spec)
{
    levelAndMix.prepare (spec);
    highPass.prepare ((float) spec.sampleRate);
    lowPass.prepare ((float) spec.sampleRate);
}

void HPLPProcessor::processHostRate (const juce::dsp::AudioBlock<float>& block) noexcept
{
    // With a prepared maximum of 512, a block of 1200 samples runs as 512, 512 and 176.
    LevelAndMix::inPieces (block, levelAndMix.getMaximumBlock(),
                           [this] (juce::dsp::AudioBlock<float> piece, size_t)
                           {
                               levelAndMix.keepDry (piece);
                               ModellingDSP::BrastokDSP::StereoBiquad* on[2] {};
                               int count = 0;
                               // Only filters that are on enter the list, high-pass first. With
                               // both off the count is 0, and the level and mix still run.
                               if (highPassOn)
                                   on[count++] = &highPass;
                               if (lowPassOn)
                                   on[count++] = &lowPass;
                               ModellingDSP::BrastokDSP::processBiquadList (on, count, juce::dsp::ProcessContextReplacing<float> (piece));
                               levelAndMix.finish (piece);
                           });
}

void HPLPProcessor::unitParameterChanged (const juce::String& id, float value)
{
    // Writing frequency or q alone would leave the old coefficients in place; this recomputes them
    // at the filter's present rate.
    auto redesign = [] (ModellingDSP::BrastokDSP::StereoBiquad& filter) { filter.prepare (filter.sampleRate); };

    if (id == "hp")
        highPassOn = value == 1.0f;
    else if (id == "lp")
        lowPassOn = value == 1.0f;
    else if (id == "hphz")
    {
        highPass.frequency = value;
        redesign (highPass);
    }
    else if (id == "hpq")
    {
        highPass.q = value;
        redesign (highPass);
    }
    else if (id == "lphz")
    {
        lowPass.frequency = value;
        redesign (lowPass);
    }
    else if (id == "lpq")
    {
        lowPass.q = value;
        redesign (lowPass);
    }
    else if (id == "level")
        levelAndMix.setLevelDb (value);
    else if (id == "mix")
        levelAndMix.setMixPercent (value);
}
