/*
 * Runs a compressor with a separate detector path, followed by filtering, saturation and clipping,
 * wholly inside the oversampled callback. The input gain feeds both the audio and a detector copy,
 * which is filtered by itself and then keys the chain; a one-to-one mode replaces the chain with a
 * fixed gain. The ratio position loads a table row into the chain and also selects the make-up and
 * the meter offset. Positions and switches that the getters expose are atomics, while the rest is
 * plain state read by the processing code.
 */
#include "gear/mixing/Trusdar.h"

#include "dsp/BiquadStep.h"
#include "dsp/BlockRamps.h"
#include "gear/mixing/MixingLayouts.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>

namespace
{
namespace mixingRows = Mixing::mixingRows;
using Mixing::MixingMenu;
using Mixing::MixingUnitData;
using Mixing::NamedSetting;
using ModellingDSP::BrastokDSP::StereoBiquad;

// The ranges are tied to the code that reads them: "ratio" indexes ratioRows, "detector" is a
// three-bit mask from 0 to 7, and "audio" pairs a low cut with one of two curves. Widening a range
// needs matching code.
constexpr GearTexts::ParameterRow trusdarParameters[] = {
    mixingRows::power,
    { "clip", 0.0f, 2.0f, 2.0f, true, mixingRows::label },
    { "filter", 0.0f, 1.0f, 1.0f, true, mixingRows::label },
    { "input", 0.0f, 10.0f, 5.0f, false, mixingRows::label },
    { "output", 0.0f, 10.0f, 6.0f, false, mixingRows::label },
    { "mix", 0.0f, 100.0f, 100.0f, false, mixingRows::label },
    { "ratio", 0.0f, 6.0f, 3.0f, true, mixingRows::label },
    { "attack", 0.0f, 10.0f, 5.0f, false, mixingRows::label },
    { "release", 0.0f, 10.0f, 5.0f, false, mixingRows::label },
    { "detector", 0.0f, 7.0f, 0.0f, true, mixingRows::label },
    { "audio", 0.0f, 5.0f, 0.0f, true, mixingRows::label },
    { "is1to1", 0.0f, 1.0f, 0.0f, true, mixingRows::label },
    mixingRows::dvvolume,
    mixingRows::dvrouting,
    mixingRows::dvsolo,
    mixingRows::dvoversampling32x,
};

constexpr MixingUnitData trusdar {
    .catalogueName = "Trusdar",
    .displayName = "Trusdar",
    .packName = "TRUSDAR",
    .parameters = trusdarParameters,
    .layouts = &MixingLayouts::texts,
    .outputParameter = nullptr, // the gains run inside the oversampled path
    .hasMeter = false,          // the needle reads the compressor
    .menu = MixingMenu::oversampling,
    .largestStageCount = 5,
};

constexpr NamedSetting trusdarShaperVoicing[] = {
    { "attack", 1.0f },         { "release", 10.0f },      { "gain", 0.2616f },          { "bias", 1.0824f },
    { "mixShape", 1.0f },       { "isTransient", 0.0f },   { "isTransientMultiply", 1.0f },
    { "feedbackGain", 0.0f },   { "feedbackBias", 0.51f }, { "feedbackBiasEnabled", 1.0f },
};

// The starting configuration, of which setRatio replaces a part as soon as the constructor ends:
// the threshold goes from -40 to -42 and "gainCurve" from 1.4 to 1.3. "dHighLimitdB", "dCurve" and
// "env2Mix" equal the base values in setRatio; keep the two in step.
constexpr NamedSetting trusdarChainVoicing[] = {
    { "B1Freq", 80.0f },        { "B1Q", 0.7f },           { "B1Gain", 0.0f },
    { "B2Freq", 600.0f },       { "B2Q", 0.7f },           { "B2Gain", 0.0f },
    { "B3Freq", 3999.9998f },   { "B3Q", 0.7f },           { "B3Gain", -6.0f },
    { "HSFreq", 10000.0f },     { "HSQ", 0.7f },           { "HSGain", 0.0f },
    { "threshold", -40.0f },    { "ratio", 6.0f },         { "attack", 2.0f },          { "release", 180.0f },
    { "hold", 0.0f },           { "knee", 1.0f },          { "model", 1.0f },           { "tcm", 0.0f },
    { "pdm", 0.0f },            { "filter", 74.51f },      { "attackcurve", 1.0f },     { "isLin", 0.0f },
    { "gainCurve", 1.4f },      { "env2Enabled", 1.0f },   { "env2Attack", 2000.0f },   { "env2Release", 2000.0f },
    { "env2TCM", 0.0f },        { "env2PDM", 0.0f },       { "env2Curve", 1.0f },       { "env2Mix", 0.53f },
    { "fgain", 0.0f },          { "fgaincurve", 1.0f },    { "isRelcast", 1.0f },       { "relcastAmount", 0.2f },
    { "isAuto", 0.0f },         { "autoMax", 1.0f },       { "classicFeedback", 0.8f }, { "isDumb", 1.0f },
    { "isDistressor", 1.0f },   { "dLowLimitdB", -90.0f }, { "dHighLimitdB", -18.0f },  { "dAmount", 800.0f },
    { "dCurve", 1.0f },
};

// The values of each ratio position, sent in column order, with the make-up after the chain and whether the
// meter reads 4 dB more.
struct RatioRow
{
    float ratio, knee, gainCurve, threshold, dAmount;
    float highLimitDb;  // "dHighLimitdB" when not NaN
    float curve, env2Mix; // "dCurve" and "env2Mix" when not NaN
    float makeUp;
    bool meterOffset;
};

// Marks a column that keeps its base value. Zero could not do this, since it is a real setting in
// two of the rows. NaN compares unequal even to itself, so it has to be tested with isnan.
constexpr float none = std::numeric_limits<float>::quiet_NaN();

// The array index is the ratio position. Position 6, for example, overrides "dCurve" and
// "env2Mix", keeps the high limit at -18 and has a make-up of 2.7.
constexpr RatioRow ratioRows[TrusdarProcessor::numRatioPositions] = {
    { 2.8f, 28.0f, 1.0f, -42.0f, 800.0f, none, none, none, 0.56f, true },
    { 3.6f, 14.0f, 1.1f, -42.0f, 800.0f, none, none, none, 0.6f, true },
    { 5.5f, 12.0f, 1.2f, -42.0f, 800.0f, none, none, none, 0.8f, true },
    { 6.0f, 1.0f, 1.3f, -42.0f, 800.0f, none, none, none, 1.0f, true },
    { 16.0f, 1.0f, 1.3f, -46.0f, 1809.0f, 0.0f, none, none, 1.0f, false },
    { 26.0f, 1.0f, 1.3f, -44.0f, 1367.8499f, none, none, none, 1.2f, false },
    { 26.0f, 1.0f, 1.3f, -48.0f, 424.59836f, none, 7.4262896f, 0.0f, 2.7f, false },
};

// Type, Hz, q, dB, on.
constexpr float lowCutList[] = {
    10.0f, 49.373f, 0.629543f, 0.0f, 1.0f,
    10.0f, 22.831f, 0.6384553f, 0.0f, 1.0f,
};
constexpr float inputFilterList[] = {
    7.0f, 31.871f, 0.48610765f, -6.9458675f, 1.0f,
    6.0f, 136.374f, 0.5f, 1.0374806f, 1.0f,
};

// The compressor blocks' running state loaded at every rebuild of the oversampled chain.
constexpr ModellingDSP::BrastokDSP::AnalogCompressorV2::RunningState preloadedState { 1.18951796e-07f, -3.2792279e-21f, 0.059952635f, 0.93703604f, 0.99867594f };

constexpr float trusdarGainRampSeconds = 0.02f;
constexpr float oneToOneGain = 0.22f;
// Both clip modes limit after scaling by 0.26, so measured before that scaling the limit lies at
// 0.4 / 0.26, about 1.54.
constexpr float clipLevel = 0.4f;
constexpr float curveInput = 0.26f;   // clip 1 scales into the clip and back out by 1 / 0.26
constexpr float clipOneRestore = 3.846154f;

// Solves ((centre - start) / (end - start))^skew = 0.5, so that the middle of the knob gives the
// centre. A range of 0 to 100 with centre 25 gets a skew of 0.5. The centre must lie strictly
// between the two ends, or the logarithm has no usable value.
void setSkewForCentre (juce::NormalisableRange<float>& range, float centre)
{
    range.skew = std::log (0.5f) / std::log ((centre - range.start) / (range.end - range.start));
}

// The fields are filled in before prepare is called. 44.1 kHz is a starting rate;
// prepareOversampled prepares the filter again at the real one.
void configureDetectorFilter (StereoBiquad& filter, int type, float frequency, float q, float gain)
{
    filter.type = type;
    filter.frequency = frequency;
    filter.q = q;
    filter.gain = gain;
    filter.prepare (44100.0f);
}

// Left and right keep separate filter states. Channel 0 is read without a check, so the block
// needs at least one channel; a mono block leaves the right state as it was.
void runBiquad (StereoBiquad& filter, const juce::dsp::AudioBlock<float>& block) noexcept
{
    auto* left = block.getChannelPointer (0);
    for (size_t i = 0; i < block.getNumSamples(); ++i)
        left[i] = filter.left.processSample (left[i]);
    if (block.getNumChannels() >= 2)
    {
        auto* right = block.getChannelPointer (1);
        for (size_t i = 0; i < block.getNumSamples(); ++i)
            right[i] = filter.right.processSample (right[i]);
    }
}

// Clips in place, with the same pointer as source and destination.
void clip (const juce::dsp::AudioBlock<float>& block) noexcept
{
    for (size_t ch = 0; ch < block.getNumChannels(); ++ch)
        juce::FloatVectorOperations::clip (block.getChannelPointer (ch), block.getChannelPointer (ch), -clipLevel, clipLevel, (int) block.getNumSamples());
}

// Applies a curve without memory to each sample in place, so channels and block sizes do not
// affect the result.
template <typename Curve>
void shape (const juce::dsp::AudioBlock<float>& block, Curve&& curve) noexcept
{
    for (size_t ch = 0; ch < block.getNumChannels(); ++ch)
    {
        auto* x = block.getChannelPointer (ch);
        for (size_t i = 0; i < block.getNumSamples(); ++i)
            x[i] = curve (x[i]);
    }
}
} // namespace

// Sets the knob laws and the starting gains: 47.315 is 33.5 dB and 0.07998 is -21.94 dB, the
// centres of the two laws. setRatio comes last because it has to overwrite part of the general
// chain voicing sent just before.
TrusdarProcessor::TrusdarProcessor()
    : ChainCompressor (trusdar),
      lowCut (lowCutList, (int) std::size (lowCutList)),
      inputFilter (inputFilterList, (int) std::size (inputFilterList))
{
    setSkewForCentre (releaseLaw, 180.0f);
    setSkewForCentre (inputLaw, -21.94f);
    setSkewForCentre (outputLaw, 33.5f);
    dryWet.setMixingRule (juce::dsp::DryWetMixingRule::linear);
    dryWet.setWetMixProportion (1.0f);

    // The knobs' centre positions; "output" keeps 33.5 dB until its first change.
    outputGain.setCurrentAndTarget (47.315132f);
    inputGain.setCurrentAndTarget (0.07998343f);

    configureDetectorFilter (detectorHighPass, 1, 30.0f, 0.7f, 0.0f);
    configureDetectorFilter (detectorLift, 6, 8000.0f, 0.3f, 6.0f);

    for (const auto& setting : trusdarShaperVoicing)
        shapers.setParameter (setting.name, setting.value);
    for (const auto& setting : trusdarChainVoicing)
        chain.setParameter (setting.name, setting.value);

    setRatio (3);
}

// Stores the position even when it lies outside the table. In that case the base values below are
// still sent, the chain keeps the other settings of the former row, and makeUpFor answers 1.
void TrusdarProcessor::setRatio (int position) noexcept
{
    using Setting = ModellingDSP::BrastokDSP::CompressorChain::Setting;
    ratioPosition.store (position, std::memory_order_relaxed);
    // The three optional columns return to their base first, because a row with NaN sends nothing
    // for them. Without this, going from position 6 to 0 would keep the "dCurve" of 7.43 and the
    // "env2Mix" of 0.
    chain.setParameter (Setting::dHighLimitdB, -18.0f);
    chain.setParameter (Setting::dCurve, 1.0f);
    chain.setParameter (Setting::env2Mix, 0.53f);
    if (position < 0 || position >= numRatioPositions)
        return;

    const auto& row = ratioRows[position];
    chain.setParameter (Setting::ratio, row.ratio);
    chain.setParameter (Setting::knee, row.knee);
    chain.setParameter (Setting::gainCurve, row.gainCurve);
    chain.setParameter (Setting::threshold, row.threshold);
    chain.setParameter (Setting::dAmount, row.dAmount);
    if (! std::isnan (row.highLimitDb))
        chain.setParameter (Setting::dHighLimitdB, row.highLimitDb);
    if (! std::isnan (row.curve))
        chain.setParameter (Setting::dCurve, row.curve);
    if (! std::isnan (row.env2Mix))
        chain.setParameter (Setting::env2Mix, row.env2Mix);
}

float TrusdarProcessor::makeUpFor (int position) noexcept
{
    return position >= 0 && position < numRatioPositions ? ratioRows[position].makeUp : 1.0f;
}

// Piecewise law in ms: knob 0 gives 0.04, 2.5 gives 1, 5 gives 2 and 10 gives 2.5. The pieces meet
// at a = 0.5, where both formulas give 2, so the time does not jump there.
float TrusdarProcessor::attackMsFor (float v) noexcept
{
    const float a = v / 10.0f;
    return a < 0.01f ? 0.04f : (a <= 0.5f ? 4.0f * a : a + 1.5f);
}

float TrusdarProcessor::feedbackFor (float v) noexcept
{
    const float a = v / 10.0f;
    return a < 0.5f ? 0.0f : 1.6f * (std::min (a, 1.0f) - 0.5f);
}

// Both gains run inside the oversampled path, so their ramps, like the filters and shapers, take
// the oversampled rate from spec.
void TrusdarProcessor::prepareOversampled (const juce::dsp::ProcessSpec& spec)
{
    const auto rate = spec.sampleRate;
    chain.prepare (spec);
    outputGain.reset (rate, (double) trusdarGainRampSeconds);
    inputGain.reset (rate, (double) trusdarGainRampSeconds);
    for (auto* bank : { &lowCut, &inputFilter })
    {
        bank->reset();
        bank->prepare ((float) rate);
    }

    // The frame calls this at the largest factor first: smaller blocks later reuse that storage.
    for (auto* buffer : { &dryBuffer, &detectorBuffer })
        if (buffer->getNumChannels() != (int) spec.numChannels || buffer->getNumSamples() != (int) spec.maximumBlockSize)
            buffer->setSize ((int) spec.numChannels, (int) spec.maximumBlockSize, false, false, true);

    dryWet.prepare (spec);
    shapers.prepare (rate);
    detectorHighPass.prepare ((float) rate);
    detectorLift.prepare ((float) rate);

    // Comes after chain.prepare, so that nothing done there can replace the loaded state.
    for (auto* compressor : chain.compressor.compressors)
        compressor->loadRunningState (preloadedState);
}

void TrusdarProcessor::processOversampled (const juce::dsp::AudioBlock<float>& block) noexcept
{
    // Limits the work to what the two buffers can hold. Channels or samples beyond that stay in
    // the block unprocessed, and an empty block returns before any state moves.
    const auto numChannels = std::min (block.getNumChannels(), (size_t) dryBuffer.getNumChannels());
    const auto numSamples = std::min (block.getNumSamples(), (size_t) dryBuffer.getNumSamples());
    if (numChannels == 0 || numSamples == 0)
        return;
    const auto audio = block.getSubsetChannelBlock (0, numChannels).getSubBlock (0, numSamples);

    auto dry = juce::dsp::AudioBlock<float> (dryBuffer).getSubsetChannelBlock (0, numChannels).getSubBlock (0, numSamples);
    // Taken before the input gain, because the later steps overwrite the block. The copy is
    // already at the oversampled rate, so the blend at the end needs no delay for the oversampler.
    dry.copyFrom (audio);

    applyRamp (inputGain, audio);

    auto detector = juce::dsp::AudioBlock<float> (detectorBuffer).getSubsetChannelBlock (0, numChannels).getSubBlock (0, numSamples);
    // The key follows the input gain but not the "filter" switch, which acts on the audio alone
    // further down. The mask then adds its steps in a fixed order: position 3 runs the high-pass
    // and then the lift, position 4 just sums the channels.
    detector.copyFrom (audio);
    if ((detectorPosition & 1) != 0)
        runBiquad (detectorHighPass, detector);
    if ((detectorPosition & 2) != 0)
        runBiquad (detectorLift, detector);
    if ((detectorPosition & 4) != 0 && numChannels >= 2)
    {
        // Both channels get the average, so they are keyed alike: 0.8 and 0.2 become 0.5 each. A
        // mono block skips this.
        auto* left = detector.getChannelPointer (0);
        auto* right = detector.getChannelPointer (1);
        juce::FloatVectorOperations::add (left, right, (int) numSamples);
        juce::FloatVectorOperations::multiply (left, 0.5f, (int) numSamples);
        juce::FloatVectorOperations::copy (right, left, (int) numSamples);
    }

    if (isFilterOn())
        inputFilter.process (audio);

    // In one-to-one mode the chain does not run, so its envelopes stand still until the mode is
    // left, while the detector filters above keep running.
    if (! isOneToOne())
    {
        const juce::dsp::AudioBlock<const float> key (detector);
        chain.process (audio, &key);
        if (const float makeUp = makeUpFor (getRatioPosition()); makeUp != 1.0f)
            audio.multiplyBy (makeUp);
    }
    else
    {
        // About -13 dB, in place of both the chain and the ratio's make-up.
        audio.multiplyBy (oneToOneGain);
    }

    applyRamp (outputGain, audio);
    // The odd positions include the low cut; position 0 has neither cut nor curve.
    if (audioPosition == 1 || audioPosition == 3 || audioPosition == 5)
        lowCut.process (audio);
    shapers.process (audio);

    const int clipping = getClipMode();
    // Mode 1 clips before the curve and scales back, so the curve can still bend the clipped
    // signal and raise its peaks. Mode 0 clips after the curve and the final scaling, which holds
    // the wet signal within 0.4. Mode 2 does not clip.
    if (clipping == 1)
    {
        audio.multiplyBy (curveInput);
        clip (audio);
        audio.multiplyBy (clipOneRestore);
    }
    // Both curves have the same slope for small signals, 0.3 + 0.65 / 0.52 = 0.3 + 0.91 / 0.728 =
    // 1.55, so switching between them mainly changes the loud parts. The 0.3x term keeps the
    // output rising once atan or tanh has levelled off.
    if (audioPosition == 2 || audioPosition == 3)
        shape (audio, [] (float x) { return 0.3f * x + std::atan (0.65f * x) / 0.52f; });
    else if (audioPosition == 4 || audioPosition == 5)
        shape (audio, [] (float x) { return 0.3f * x + std::tanh (0.91f * x) / 0.72800004f; });
    // Runs in each clip mode. With both gains at their centres, 0.07998 x 47.315 x 0.26 is about
    // 0.98, so the path is close to unity before compression and shaping.
    audio.multiplyBy (curveInput);
    if (clipping == 0)
        clip (audio);

    // The mixer needs the dry samples first and then a wet block of the same length; both views
    // were cut to the same size above.
    dryWet.pushDrySamples (dry);
    dryWet.mixWetSamples (audio);
}

void TrusdarProcessor::unitParameterChanged (const juce::String& id, float value)
{
    using Setting = ModellingDSP::BrastokDSP::CompressorChain::Setting;
    // Positions are truncated toward zero; the parameters' ranges keep them in their tables.
    const auto position = [value] { return std::isfinite (value) ? (int) std::clamp (value, -1.0f, 100.0f) : 0; };

    if (id == "is1to1")
        oneToOne.store (value == 1.0f, std::memory_order_relaxed);
    else if (id == "detector")
        detectorPosition = position();
    else if (id == "clip")
        clipMode.store (position(), std::memory_order_relaxed);
    else if (id == "audio")
        audioPosition = position();
    else if (id == "filter")
        filterOn.store (value == 1.0f, std::memory_order_relaxed);
    else if (id == "input")
        inputGain.setTarget (ModellingDSP::BrastokDSP::dbToGain (inputDbFor (value)));
    else if (id == "output")
        outputGain.setTarget (ModellingDSP::BrastokDSP::dbToGain (outputDbFor (value)));
    else if (id == "attack")
    {
        // One knob sets two chain values: 7.5 gives 2.25 ms and a feedback gain of 0.4. Up to 5
        // just the time changes.
        chain.setParameter (Setting::attack, attackMsFor (value));
        chain.setParameter (Setting::fgain, feedbackFor (value));
    }
    else if (id == "release")
        chain.setParameter (Setting::release, releaseMsFor (value));
    else if (id == "ratio")
        setRatio (position());
    else if (id == "mix")
        dryWet.setWetMixProportion (juce::jlimit (0.0f, 1.0f, value / 100.0f));
}

// Turns a reduction from 0 to 1 into a needle position. 0.5 leaves a gain of about -6.02 dB; at
// position 4 that truncates to 6, is nearest to mark 7, and returns 3/11. At position 3 the 4 dB
// offset makes it -2.02, nearest to mark 1, and returns 1/11.
float TrusdarProcessor::meterFor (float reduction, int position) noexcept
{
    // A negative or NaN reduction fails the comparison and counts as no reduction.
    const float g = reduction >= 0.0f ? 1.0f - std::min (reduction, 1.0f) : 1.0f;
    float dB = g > 0.0f ? std::max (20.0f * std::log10 (g), -100.0f) : -100.0f;
    if (position >= 0 && position < numRatioPositions && ratioRows[position].meterOffset)
        dB += 4.0f;
    // Applied after the offset, so the deepest reading is 26 and lands on the last mark. Anything
    // above -1 dB rests at 0; with the offset the needle therefore moves from about 5 dB of
    // reduction.
    dB = std::max (dB, -26.0f);
    if (dB > -1.0f)
        return 0.0f;

    // The nearest of the needle's ten marks, the earlier on a tie.
    constexpr int marks[] = { 1, 4, 7, 10, 13, 16, 19, 22, 25, 26 };
    const int n = (int) std::abs (dB);
    int nearest = 0;
    for (int k = 1; k < (int) std::size (marks); ++k)
        if (std::abs (marks[k] - n) < std::abs (marks[nearest] - n))
            nearest = k;
    // Marks give 1/11 to 10/11, so the needle does not reach 1 even at full reduction.
    return (float) (nearest + 1) / 11.0f;
}

float TrusdarProcessor::getMeterValue()
{
    // The chain is bypassed in one-to-one mode, so its meter would not follow the signal then.
    if (! isPowered() || isOneToOne())
        return 0.0f;
    return meterFor (chain.getMeter(), getRatioPosition());
}
