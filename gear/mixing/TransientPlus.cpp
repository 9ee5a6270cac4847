/*
 * Shapes transients at the host rate with two stages in series per channel. Each stage splits a
 * band off its signal, scales it by a factor taken from the ratio of two envelopes and adds it
 * back to the rest. The second stage processes the first one's output, but its detector hears the
 * untouched input. Parameter changes write straight into the stages, which redesign filters and
 * envelopes at the rate that prepare last stored.
 */
#include "gear/mixing/TransientPlus.h"

#include "dsp/LinearRampStep.h"
#include "dsp/Compressors.h"
#include "gear/mixing/DetectorBlockSteps.h"
#include "gear/mixing/MixingLayouts.h"

namespace
{
namespace mixingRows = Mixing::mixingRows;
using Mixing::MixingUnitData;
using GearTexts::ParameterRow;
constexpr const char* transientLabel = mixingRows::label;

constexpr ParameterRow transientRows[] = {
    mixingRows::power,
    { "attack", -10.0f, 10.0f, 0.0f, false, transientLabel },
    { "attacktime", 0.0f, 10.0f, 5.0f, false, transientLabel },
    { "attackshape", 0.0f, 10.0f, 5.0f, false, transientLabel },
    { "attackhp", 22.0f, 3000.0f, 22.0f, false, transientLabel, {}, 1000.0f },
    { "attacklp", 100.0f, 22000.0f, 22000.0f, false, transientLabel, {}, 1000.0f },
    { "attack2x", 0.0f, 1.0f, 0.0f, true, transientLabel },
    { "sustain", -10.0f, 10.0f, 0.0f, false, transientLabel },
    { "sustaintime", 0.0f, 10.0f, 5.0f, false, transientLabel },
    { "sustainshape", 0.0f, 10.0f, 5.0f, false, transientLabel },
    { "sustainhp", 22.0f, 3000.0f, 22.0f, false, transientLabel, {}, 1000.0f },
    { "sustainlp", 100.0f, 22000.0f, 22000.0f, false, transientLabel, {}, 1000.0f },
    { "sustain2x", 0.0f, 1.0f, 0.0f, true, transientLabel },
    { "clip", 0.0f, 1.0f, 1.0f, true, transientLabel },
    { "mix", 0.0f, 100.0f, 100.0f, false, transientLabel },
    { "level", -12.0f, 12.0f, 0.0f, false, transientLabel },
};

constexpr MixingUnitData transientData {
    .catalogueName = "Transient",
    .displayName = "Transient+",
    .packName = "TRANSIENT+",
    .parameters = transientRows,
    .layouts = &MixingLayouts::texts,
};
} // namespace

//==============================================================================
TransientStage::TransientStage (double movingMs)
{
    // The time goes in before prepare, the same order a later time change follows. 44.1 kHz stands
    // until prepare is called with another rate.
    moving.timeMs = movingMs;
    prepare (44100.0);
}

// Keeps the rate because a later time change prepares the moving envelope with it again. The
// filters hold copies of their own, set here before each design.
void TransientStage::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    reference.prepare (sampleRate);
    moving.prepare (sampleRate);
    for (auto* filter : { &bandHighPass, &bandLowPass, &detectorHighPass, &detectorLowPass })
    {
        filter->sampleRate = sampleRate;
        filter->design();
    }
}

// Moves the band's corner and the detector's together, so the factor is measured on the same range
// it acts on. They remain separate filters because the two paths can carry different signals.
void TransientStage::setHighPass (double hz) noexcept
{
    bandHighPass.frequency = detectorHighPass.frequency = hz;
    bandHighPass.design();
    detectorHighPass.design();
}

void TransientStage::setLowPass (double hz) noexcept
{
    bandLowPass.frequency = detectorLowPass.frequency = hz;
    bandLowPass.design();
    detectorLowPass.design();
}

// Computes r^amount as exp (amount x ln r), which needs r above 0; process passes at least 1. With
// r = 4 and amount 0.5 the factor is 2, doubling makes it 4, and a shape exponent of 0.5 brings it
// back to 2. Amount 0 gives 1 at any shape, and a negative amount lowers the band.
double TransientStage::factorFor (double r) const noexcept
{
    const double e = std::exp (amount * std::log (r));
    const double k = doubling ? e : 1.0;
    const double g = shapeExponent == 1.0 ? e * k : std::pow (e * k, shapeExponent);
    return juce::jlimit (0.0, 10.0, g);
}

float TransientStage::process (float signal, double detectorInput) noexcept
{
    const double x = signal;
    const double band = bandLowPass.processSample (bandHighPass.processSample (x));
    const double d = std::abs (detectorLowPass.processSample (detectorHighPass.processSample (detectorInput)));
    const double ref = reference.process (d);
    const double mov = moving.process (d);
    // The small constant keeps the quotient finite when the reference is at zero. Envelopes of
    // 0.04 and 0.01 give r close to 2; the other way round the floor makes it 1 and the band stays
    // as it is.
    const double r = std::max (std::sqrt (mov) / (std::sqrt (ref) + 0.000001), 1.0);
    // Taking the band out by subtraction means a factor of 1 gives back the input, whatever phase
    // shift the band filters add.
    return (float) ((x - band) + factorFor (r) * band);
}

//==============================================================================
TransientPlusChannel::TransientPlusChannel()
{
    // Each centre is the value at knob 5, and the two times match the stages' starting values. The
    // shape is inverted on use, so 0.6 to 1.999 becomes exponents from about 1.67 down to 0.5.
    attackTime.setSkewForCentre (0.8f);
    attackShape.setSkewForCentre (1.0f);
    sustainTime.setSkewForCentre (333.3f);
    sustainShape.setSkewForCentre (1.0f);
    level.setCurrentAndTarget (1.0f);
}

void TransientPlusChannel::prepare (double sampleRate) noexcept
{
    attack.prepare (sampleRate);
    sustain.prepare (sampleRate);
    // floor (rate x 0.02f widened to double); the level lands on its target.
    level.reset (sampleRate, (double) 0.02f);
}

// Advances the level ramp by one step, so it must run once per sample. The clip comes before the
// level: at +12 dB the wet signal can still reach about 3.98.
float TransientPlusChannel::processSample (float x) noexcept
{
    const float y1 = attack.process (x, x);
    float y2 = sustain.process (y1, x);
    if (clip)
        y2 = juce::jlimit (-1.0f, 1.0f, y2);
    const float gain = level.next();
    return (float) ((double) y2 * gain * mix + (1.0 - mix) * (double) x);
}

//==============================================================================
TransientPlusProcessor::TransientPlusProcessor()
    : ChannelPairUnit (transientData)
{
}

void TransientPlusProcessor::processHostRate (const juce::dsp::AudioBlock<float>& block) noexcept
{
    // Channels of the block beyond those with a state of their own stay untouched.
    const auto numChannels = std::min (block.getNumChannels(), channels.size());
    for (size_t ch = 0; ch < numChannels; ++ch)
    {
        float* samples = block.getChannelPointer (ch);
        for (size_t i = 0; i < block.getNumSamples(); ++i)
            samples[i] = channels[ch].processSample (samples[i]);
    }
}

void TransientPlusProcessor::unitParameterChanged (const juce::String& id, float value)
{
    // Switches count as on at exactly 1. Knobs that end at 10 use p: "attack" at -5 gives an
    // amount of -0.5.
    const bool on = value == 1.0f;
    const float p = value / 10.0f;

    for (auto& c : channels)
    {
        if (id == "attack")
            c.attack.amount = p;
        else if (id == "sustain")
            c.sustain.amount = p;
        else if (id == "attacktime" || id == "sustaintime")
        {
            auto& stage = id == "attacktime" ? c.attack : c.sustain;
            // For the attack, knob 0 gives 0.08 ms and knob 10 gives 8 ms. The new time is then
            // prepared at the stage's stored rate.
            stage.moving.timeMs = (id == "attacktime" ? c.attackTime : c.sustainTime).convertFrom0to1 (p);
            stage.moving.prepare (stage.sampleRate);
        }
        else if (id == "attackshape")
            c.attack.shapeExponent = 1.0 / c.attackShape.convertFrom0to1 (p);
        else if (id == "sustainshape")
            c.sustain.shapeExponent = 1.0 / c.sustainShape.convertFrom0to1 (p);
        else if (id == "attackhp")
            c.attack.setHighPass (value);
        else if (id == "attacklp")
            c.attack.setLowPass (value);
        else if (id == "sustainhp")
            c.sustain.setHighPass (value);
        else if (id == "sustainlp")
            c.sustain.setLowPass (value);
        else if (id == "attack2x")
            c.attack.doubling = on;
        else if (id == "sustain2x")
            c.sustain.doubling = on;
        else if (id == "clip")
            c.clip = on;
        else if (id == "mix")
            c.mix = value / 100.0f;
        else if (id == "level")
        {
            // At once, and no ramp for later changes either.
            c.level.reset (0);
            c.level.setCurrentAndTarget (ModellingDSP::BrastokDSP::dbToGain (value));
        }
    }
}
