/*
 * Runs a compressor, a ramped output gain and a pair of saturating shapers at the oversampled
 * rate, then DC blockers at the host rate. The constructor loads the fixed voicing; afterwards the
 * knobs move only the chain's threshold, ratio and mix and the gain's target. The blockers are
 * prepared once per prepare, while the chain, shapers and ramp are prepared again at each change
 * of the oversampling factor.
 */
#include "gear/mixing/Savper.h"

#include "dsp/PairRuns.h"
#include "dsp/SimpleBlockSteps.h"
#include "dsp/BlockRamps.h"
#include "gear/mixing/MixingLayouts.h"

#include <cmath>

namespace
{
namespace mixingRows = Mixing::mixingRows;
using Mixing::MixingMenu;
using Mixing::MixingUnitData;
using Mixing::NamedSetting;

// The shared "dvoversampling" row ends at 3, which has to agree with largestStageCount in the unit
// data below.
constexpr GearTexts::ParameterRow savperParameters[] = {
    mixingRows::power,
    { "output", -24.0f, 24.0f, 0.0f, false, mixingRows::label },
    { "threshold", -50.0f, 0.0f, 0.0f, false, mixingRows::label },
    { "mix", 0.0f, 100.0f, 100.0f, false, mixingRows::label },
    { "compression", 1.0f, 24.0f, 4.5f, false, mixingRows::label, {}, 4.5f },
    mixingRows::dvvolume,
    mixingRows::dvrouting,
    mixingRows::dvsolo,
    mixingRows::dvoversampling,
};

// With no output parameter named, the frame passes "output" on to unitParameterChanged instead of
// using it for its own gain behind the oversampler.
constexpr MixingUnitData savper {
    .catalogueName = "Savper",
    .displayName = "Savper",
    .packName = "Savper",
    .parameters = savperParameters,
    .layouts = &MixingLayouts::texts,
    .outputParameter = nullptr, // "output" runs inside the oversampled path, before the shapers
    .hasMeter = false,          // the needle reads the compressor
    .menu = MixingMenu::oversampling,
    .largestStageCount = 3,
};

constexpr NamedSetting savperChainVoicing[] = {
    { "B1Freq", 80.0f },      { "B1Q", 0.7f },          { "B1Gain", -3.0f },
    { "B2Freq", 600.0f },     { "B2Q", 0.7f },          { "B2Gain", 0.0f },
    { "B3Freq", 3999.9998f }, { "B3Q", 0.7f },          { "B3Gain", 0.0f },
    { "HSFreq", 7578.9497f }, { "HSQ", 0.5f },          { "HSGain", -8.0f },
    { "threshold", 0.0f },    { "ratio", 4.5f },        { "attack", 20.0f },      { "release", 59.01f },
    { "hold", 0.0f },         { "knee", 1.0f },         { "model", 0.0f },        { "tcm", 1.0f },
    { "pdm", 0.0f },          { "filter", 20.0f },      { "attackcurve", 0.95f }, { "isLin", 0.0f },
    { "gainCurve", 1.0f },    { "env2Enabled", 0.0f },  { "env2Attack", 5.0f },   { "env2Release", 20.0f },
    { "env2TCM", 0.0f },      { "env2PDM", 0.0f },      { "env2Curve", 1.0f },    { "env2Mix", 0.0f },
    { "fgain", 0.0f },        { "fgaincurve", 1.0f },   { "isRelcast", 0.0f },    { "relcastAmount", 1.0f },
};

constexpr NamedSetting savperShaperVoicing[] = {
    { "attack", 20.0f },      { "release", 200.0f },    { "gain", 0.2f },          { "bias", 0.08f },
    { "mixShape", 1.0f },     { "isTransient", 1.0f },  { "isTransientMultiply", 1.0f },
    { "feedbackGain", 0.5f }, { "feedbackBias", 0.0f },
};

constexpr float savperGainRampSeconds = 0.02f;
constexpr float dcBlockerTime = 5.0f; // R = 0.999 at 44.1 kHz
} // namespace

SavperProcessor::SavperProcessor()
    : ChainCompressor (savper)
{
    // Unity gain matches the 0 dB default of "output".
    outputGain.setCurrentAndTarget (1.0f);

    // Setting by name is kept to construction, because it may build strings; unitParameterChanged
    // runs on the audio thread and uses the Setting values instead.
    for (const auto& setting : savperChainVoicing)
        chain.setParameter (setting.name, setting.value);
    for (const auto& setting : savperShaperVoicing)
        shapers.setParameter (setting.name, setting.value);
    chain.setParameter ("linked", 1.0f);
}

float SavperProcessor::chainRatioFor (float compression) noexcept
{
    const float c = juce::jlimit (1.0f, 24.0f, compression);
    // The exponent below 1 makes the ratio climb fastest at the low end. Compression 1 gives -1,
    // the default 4.5 gives 23 x 0.152^0.7835 + 1 = 6.26, so -6.26, and 24 gives -24. The clamp
    // above keeps the base of pow from going negative, which would yield NaN.
    const float r = 23.0f * std::pow ((c - 1.0f) / 23.0f, 0.78351486f);
    return -(r + 1.0f);
}

void SavperProcessor::prepareHostRate (const juce::dsp::ProcessSpec& spec)
{
    // The blockers' time follows the rate; setting it recomputes the pole and clears their state.
    dcBlockers.prepare ((float) spec.sampleRate);
    dcBlockers.setParameter (ModellingDSP::BrastokDSP::DCBlockerParam::timeFactor, dcBlockerTime);
}

void SavperProcessor::prepareOversampled (const juce::dsp::ProcessSpec& spec)
{
    chain.prepare (spec);
    shapers.prepare (spec.sampleRate);
    // The glide is counted in oversampled samples, so it needs the new rate at each factor change:
    // at 48 kHz and 4x, 0.02 s is 3840 samples.
    outputGain.reset (spec.sampleRate, (double) savperGainRampSeconds);
}

void SavperProcessor::processOversampled (const juce::dsp::AudioBlock<float>& block) noexcept
{
    chain.process (block);
    // The gain sits before the shapers, so raising "output" also pushes them harder. The chain's
    // mix is already applied here, so even at mix 0 the signal still passes the gain, the shapers
    // and the DC blockers.
    applyRamp (outputGain, block);
    shapers.process (block);
}

void SavperProcessor::processAfterOversampler (const juce::dsp::AudioBlock<float>& block) noexcept
{
    dcBlockers.process (block);
}

void SavperProcessor::unitParameterChanged (const juce::String& id, float value)
{
    using Setting = ModellingDSP::BrastokDSP::CompressorChain::Setting;
    // Ids that match no branch, such as "dvvolume", change nothing.
    if (id == "output")
        outputGain.setTarget (ModellingDSP::BrastokDSP::dbToGain (value));
    else if (id == "threshold")
        chain.setParameter (Setting::threshold, value);
    else if (id == "compression")
        chain.setParameter (Setting::ratio, chainRatioFor (value));
    else if (id == "mix")
        chain.setParameter (Setting::mix, value / 100.0f);
}
