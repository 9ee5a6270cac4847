/*
 * Runs a compressor, two shelves, a make-up gain and a tube stage at the oversampled rate, and
 * blends the result with the untreated input at the host rate. For each block processHostRate
 * stores the dry signal, processOversampled makes the wet one and processAfterOversampler mixes
 * them, so the three depend on running in that order. The knob curves come from two skewed ranges,
 * which the constructor sets before it applies the default knob values.
 */
#include "gear/mixing/Spura.h"

#include "dsp/BlockRamps.h"
#include "gear/mixing/MixingLayouts.h"

#include <cmath>

namespace
{
namespace mixingRows = Mixing::mixingRows;
using Mixing::MixingMenu;
using Mixing::MixingUnitData;
using Mixing::NamedSetting;

constexpr GearTexts::ParameterRow spuraParameters[] = {
    mixingRows::power,
    { "peakreduction", 0.0f, 100.0f, 50.0f, false, mixingRows::label },
    { "gain", 0.0f, 100.0f, 30.0f, false, mixingRows::label },
    { "mix", 0.0f, 100.0f, 100.0f, false, mixingRows::label },
    { "limit", 0.0f, 1.0f, 0.0f, true, mixingRows::label },
    mixingRows::dvvolume,
    mixingRows::dvrouting,
    mixingRows::dvsolo,
    mixingRows::dvoversampling,
};

constexpr MixingUnitData spura {
    .catalogueName = "Spura",
    .displayName = "Spura",
    .packName = "Spura",
    .parameters = spuraParameters,
    .layouts = &MixingLayouts::texts,
    .outputParameter = nullptr, // the make-up gain runs inside the oversampled path
    .hasMeter = false,          // the needle reads the compressor
    .menu = MixingMenu::oversampling,
    .largestStageCount = 3,
};

// Type, Hz, q, dB, on: low shelf, high shelf.
constexpr float shelfList[] = {
    7.0f, 8.0f, 0.5f, 2.6349127f, 1.0f,
    8.0f, 7306.18f, 0.5f, 1.3f, 1.0f,
};

// "mix" stays at 1 because the unit's mix knob drives dryWet instead, so the chain is fully wet.
// The threshold of 0 is replaced at the end of the constructor by the one for the default
// "peakreduction".
constexpr NamedSetting spuraChainVoicing[] = {
    { "B1Freq", 80.0f },      { "B1Q", 1.0f },          { "B1Gain", 0.0f },
    { "B2Freq", 8000.0f },    { "B2Q", 0.7f },          { "B2Gain", 0.0f },
    { "B3Freq", 637.93f },    { "B3Q", 0.1f },          { "B3Gain", -0.0f },
    { "HSFreq", 10000.001f }, { "HSQ", 0.7f },          { "HSGain", 0.0f },
    { "threshold", 0.0f },    { "ratio", 3.3f },        { "attack", 2.0f },       { "release", 43.0f },
    { "hold", 0.0f },         { "knee", 8.0f },         { "model", 0.0f },        { "tcm", 0.0f },
    { "pdm", 2.0f },          { "filter", 20.0f },      { "attackcurve", 1.05f }, { "isLin", 0.0f },
    { "gainCurve", 0.98f },   { "env2Enabled", 1.0f },  { "env2Attack", 1000.0f }, { "env2Release", 2000.0f },
    { "env2TCM", 0.0f },      { "env2PDM", 0.0f },      { "env2Curve", 1.0f },    { "env2Mix", 0.33f },
    { "fgain", 3.0f },        { "fgaincurve", 1.0f },   { "isRelcast", 1.0f },    { "relcastAmount", 0.4f },
    { "classicFeedback", 0.45f }, { "cfbgain", 2.6f },  { "mix", 1.0f },          { "linked", 1.0f },
};

constexpr NamedSetting spuraTubeVoicing[] = {
    { "B1Freq", 80.0f },    { "B1Q", 0.5f }, { "B1Gain", 0.0f },
    { "B2Freq", 12000.0f }, { "B2Q", 0.2f }, { "B2Gain", 0.0f },
    { "B3Freq", 227.78f },  { "B3Q", 0.1f }, { "B3Gain", 0.0f },
    { "HSFreq", 9000.0f },  { "HSQ", 0.5f }, { "HSGain", 0.0f },
    { "bias", 0.02f },      { "grid", 1.5f }, { "tubegain", 1.0f }, { "clippos", 8.0f }, { "clipneg", -3.47f },
    { "dcOff1", 10.0f },    { "dcOff2", 5.0f }, { "dcBlock", 3.0f },
};

constexpr float fixedWetGain = 66.0f; // +36.39 dB before the make-up gain
constexpr float spuraGainRampSeconds = 0.02f;

// Skew that puts `centre` of 0..100 at the middle of the travel, computed in float.
float skewForCentreOf100 (float centre)
{
    // Solves (centre / 100)^skew = 0.5. For a centre of 81.21 the skew is about 3.33, and
    // converting 0.5 back gives 0.5^(1 / 3.33) = 0.8121 of the range.
    return std::log (0.5f) / std::log (centre / 100.0f);
}
} // namespace

SpuraProcessor::SpuraProcessor()
    : ChainCompressor (spura),
      shelves (shelfList, (int) std::size (shelfList))
{
    makeUpGain.setCurrentAndTarget (ModellingDSP::BrastokDSP::dbToGain (-70.0f));
    dryWet.setWetProportion (1.0f);

    // A nominal mono spec prepares the tube channel before its settings are applied;
    // prepareOversampled later gives it the real rate and block size.
    tubeChannel.prepare ({ 44100.0, 512, 1 });
    for (const auto& setting : spuraTubeVoicing)
        tubeChannel.setParameter (setting.name, setting.value);
    for (const auto& setting : spuraChainVoicing)
        chain.setParameter (setting.name, setting.value);

    // Both skews have to be in place before the parameterChanged calls below, since makeUpFor and
    // thresholdFor read them.
    gainRange.skew = skewForCentreOf100 (81.21f);
    peakReductionRange.skew = skewForCentreOf100 (68.23f);

    // The defaults of "gain" and "peakreduction" hold from the start; "mix" 100 and "limit" 0 already do.
    parameterChanged ("gain", 30.0f);
    // The call reaches this class's own unitParameterChanged even during construction, because the
    // base parts are already built and the object is a SpuraProcessor by now.
    parameterChanged ("peakreduction", 50.0f);
}

float SpuraProcessor::thresholdFor (float peakReduction) const noexcept
{
    // The halving turns 0..100 into 0..-50 dB. Half travel, 50, converts to 68.23 and gives a
    // threshold of about -34.1 dB.
    return -0.5f * peakReductionRange.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, peakReduction / 100.0f));
}

float SpuraProcessor::makeUpFor (float gain) const noexcept
{
    // g is the attenuation in dB below full make-up. The default gain 30 converts to about 69.7,
    // so g is 30.3 dB and the factor 0.030; with fixedWetGain that is about +6 dB overall. Gain
    // 100 gives factor 1.
    const float g = 100.0f - gainRange.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, gain / 100.0f));
    // At gain 0 the attenuation reaches 100 dB and the result is exact zero, so the wet path is
    // silent rather than very quiet.
    return g < 100.0f ? std::pow (10.0f, -g / 20.0f) : 0.0f;
}

void SpuraProcessor::prepareHostRate (const juce::dsp::ProcessSpec& spec)
{
    dryWet.prepare (spec);
}

void SpuraProcessor::processHostRate (const juce::dsp::AudioBlock<float>& block) noexcept
{
    // The dry signal is taken before any processing, and the latency is read for each block
    // because it changes with the oversampling factor.
    dryWet.pushDry (block, wetLatency());
}

void SpuraProcessor::prepareOversampled (const juce::dsp::ProcessSpec& spec)
{
    chain.prepare (spec);
    makeUpGain.reset (spec.sampleRate, (double) spuraGainRampSeconds);
    shelves.reset();
    shelves.prepare ((float) spec.sampleRate);
    tubeChannel.prepare (spec);
}

void SpuraProcessor::processOversampled (const juce::dsp::AudioBlock<float>& block) noexcept
{
    chain.process (block);
    shelves.process (block);
    // Both gains have to come before the tube channel: the make-up gain sets how hard the tube is
    // driven as well as the level.
    block.multiplyBy (fixedWetGain);
    applyRamp (makeUpGain, block);
    tubeChannel.process (block);
}

void SpuraProcessor::processAfterOversampler (const juce::dsp::AudioBlock<float>& block) noexcept
{
    // The dry part bypasses the make-up gain as well, so at mix 0 "gain" has no effect on the
    // output.
    dryWet.mixWet (block);
}

void SpuraProcessor::unitParameterChanged (const juce::String& id, float value)
{
    using Setting = ModellingDSP::BrastokDSP::CompressorChain::Setting;
    if (id == "peakreduction")
    {
        chain.setParameter (Setting::threshold, thresholdFor (value));
    }
    else if (id == "gain")
    {
        makeUpGain.setTarget (makeUpFor (value));
    }
    else if (id == "mix")
    {
        dryWet.setWetProportion (value / 100.0f);
    }
    else if (id == "limit")
    {
        const bool limit = value == 1.0f;
        // The off values, ratio 3.3 and knee 8, repeat those in spuraChainVoicing, so switching
        // the limit off restores the constructed state; change them together. Only a value of
        // exactly 1 selects the limit pair.
        chain.setParameter (Setting::ratio, limit ? 4.0f : 3.3f);
        chain.setParameter (Setting::knee, limit ? 7.5f : 8.0f);
    }
}
