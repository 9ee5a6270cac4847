/*
 * Implements four pedals: a tanh overdrive, a two-band shelving tone control, a gate and a stereo
 * width control. The first three keep a record per channel with its own filters and values, so
 * channels never share history. In the overdrive and tone control, parameter changes only set ramp
 * targets; processSample steps the ramps and redesigns the filters that depend on them while they
 * move. Whatever else changes a ramp's value or the sample rate must therefore redesign those
 * filters itself, as the constructors and prepare do. The width control mixes two channels
 * directly and has no filters.
 */
#include "gear/effects/MutzelPedals.h"

#include "dsp/LinearRampStep.h"
#include "dsp/BiquadStep.h"
#include "gear/effects/EffectPedalLayouts.h"

#include <cmath>

namespace Effects
{
namespace
{
    using ModellingDSP::BrastokDSP::BiquadSection;
    using ModellingDSP::BrastokDSP::designBiquad;
    using GearTexts::knobRow;

    // designBiquad's types.
    constexpr int lowPassType = 0, highPassType = 1, peakType = 6, lowShelfType = 7, highShelfType = 8;

    constexpr const char* mutzelPack = "MUTZEL AMP";
    // At 44.1 kHz a glide lasts 8820 samples, and the dependent filters are redesigned on each of
    // them.
    constexpr double glideSeconds = 0.2;

    constexpr GearTexts::ParameterRow namdarParameters[] = { knobRow ("drive"), knobRow ("tone"), knobRow ("level"), powerParameter };
    constexpr GearTexts::ParameterRow vremtorParameters[] = { knobRow ("low"), knobRow ("high"), powerParameter };
    constexpr GearTexts::ParameterRow stulnestParameters[] = {
        { "thresh", -120.0f, 0.0f, -80.0f, false, GearTexts::commonLabel },
        powerParameter,
    };
    constexpr GearTexts::ParameterRow fekfelParameters[] = {
        { "width", -100.0f, 100.0f, 100.0f, false, GearTexts::commonLabel },
        { "level", -100.0f, 12.0f, 0.0f, false, GearTexts::commonLabel, {}, 0.0f },
        powerParameter,
    };

    constexpr GearModel namdar { "Namdar", "Namdar", mutzelPack, false, namdarParameters, &EffectPedalLayouts::texts };
    constexpr GearModel vremtor { "Vremtor", "Vremtor", mutzelPack, false, vremtorParameters, &EffectPedalLayouts::texts };
    constexpr GearModel stulnest { "Stulnest", "Stulnest", mutzelPack, false, stulnestParameters, &EffectPedalLayouts::texts };
    constexpr GearModel fekfel { "Fekfel", "Fekfel", mutzelPack, false, fekfelParameters, &EffectPedalLayouts::texts };

    // Namdar's start and its tone range: t = 0.85 p^(1 / 5.537947) for a knob proportion p.
    constexpr float namdarStartDrive = 0.1f, namdarStartTone = 0.7767247f, namdarStartLevel = 1.0f;
    constexpr float toneMaximum = 0.85f, toneSkew = 5.537947f;
    const juce::NormalisableRange<float>& toneRange()
    {
        static const juce::NormalisableRange<float> range (0.0f, toneMaximum, 0.0f, toneSkew);
        return range;
    }

    // The clipper's output scale and the shelf that brings the clean band back.
    constexpr double clipperLevel = 0.228 * 0.456;
    constexpr double shelfFrequency = 285.357, shelfQ = 0.75, shelfGainDb = -0.99;

    // Must equal the "thresh" row's default, because the constructor sets the threshold from this
    // and not from the row.
    constexpr float stulnestStartDb = -80.0f;

    float decibelsToGain (float db) noexcept { return std::pow (10.0f, db / 20.0f); }

} // namespace

// Namdar.

NamdarProcessor::NamdarProcessor()
    : ChannelRecordPedal (namdar)
{
    // processSample refreshes the clipper's factors only while drive is ramping, so a drive at
    // rest needs them worked out here.
    for (auto& c : channels)
    {
        c.drive.setCurrentAndTarget (namdarStartDrive);
        c.tone.setCurrentAndTarget (namdarStartTone);
        c.level.setCurrentAndTarget (namdarStartLevel);
        c.setDrive (namdarStartDrive);
    }
}

// The knob is reversed: 10 gives 0, 0 gives 0.85, and 5 gives 0.85 x 0.5^(1 / 5.537947), about
// 0.75.
float NamdarProcessor::toneValue (float knob) noexcept
{
    return toneRange().convertFrom0to1 (juce::jlimit (0.0f, 1.0f, 1.0f - knob / 10.0f));
}

// Undoes the skew to get the proportion p back, then maps its upper half to 120 down to 60 Hz.
// Knob 2.5 means p = 0.75, q = 0.5 and a corner of 90 Hz; from knob 5 upwards the corner stays at
// 120 Hz.
double NamdarProcessor::toneCorner (float t) noexcept
{
    const float p = toneRange().convertTo0to1 (juce::jlimit (0.0f, toneMaximum, t));
    const float q = p < 0.5f ? 0.0f : 2.0f * p - 1.0f;
    return 120.0 - 60.0 * (double) q;
}

void NamdarChannel::designTone() noexcept
{
    designBiquad (toneHighPass, highPassType, NamdarProcessor::toneCorner (tone.getCurrent()), sampleRate, 0.2, 0.0);
}

// The inverse scales the curve so that an input of 1 comes out as 1 at each drive setting. The
// factor k must not be 0, where the division would give infinity.
void NamdarChannel::setDrive (double d) noexcept
{
    k = NamdarProcessor::driveFactor (d);
    inverseTanhK = 1.0 / std::tanh (k);
}

void NamdarProcessor::prepare (juce::dsp::ProcessSpec spec)
{
    for (auto& c : channels)
    {
        // The rate and the ramps come first, since setDrive and designTone below read them.
        c.sampleRate = spec.sampleRate;
        for (auto* ramp : { &c.drive, &c.tone, &c.level })
            ramp->reset (spec.sampleRate, glideSeconds);
        c.setDrive (c.drive.getCurrent());

        designBiquad (c.highPass, highPassType, 72.8, c.sampleRate, 0.1, 0.0);
        designBiquad (c.inputLowPass, lowPassType, 17900.0, c.sampleRate, 0.33, 0.0);
        designBiquad (c.outputLowPass, lowPassType, 15800.0, c.sampleRate, 0.1, 0.0);
        designBiquad (c.shelf, lowShelfType, shelfFrequency, c.sampleRate, shelfQ, shelfGainDb);
        c.designTone();
        for (auto* s : { &c.highPass, &c.inputLowPass, &c.outputLowPass, &c.shelf, &c.toneHighPass })
            s->reset();
    }
}

float NamdarChannel::processSample (float x) noexcept
{
    const double u = inputLowPass.process (highPass.process ((double) x));

    if (drive.isRamping())
        setDrive (drive.next());
    // With k = 1, an input of 0.5 gives 0.4621 x 1.3130, about 0.607: quiet parts are lifted while
    // 1 stays 1.
    const double s = std::tanh (k * u) * inverseTanhK;
    const double z = outputLowPass.process (s) * clipperLevel;

    if (tone.isRamping())
    {
        tone.next();
        designTone();
    }

    // The shelf runs twice: on the clipped signal, then on the clean band plus that result, each step with
    // the previous step's input and output as its history.
    auto& d = shelf;
    const double m = d.b0 * z + d.b1 * d.x1 + d.b2 * d.x2 - d.a1 * d.y1 - d.a2 * d.y2;
    const double z2 = u + m;
    const double v = d.b0 * z2 + d.b1 * z + d.b2 * d.x1 - d.a1 * m - d.a2 * d.y1;
    // Store only after both passes, because the second still reads the old x1 and y1. The shelf
    // thus sees one stream of two steps per sample, so two separate sections would not give the
    // same result.
    d.x2 = z;
    d.x1 = z2;
    d.y2 = m;
    d.y1 = v;

    const double e = toneHighPass.process (v);
    const double t = tone.getCurrent();
    // Tone subtracts part of what lies above the corner: nothing at t = 0, 85 % at t = 0.85.
    // level.next() must run exactly once per sample to keep the glide's length.
    return (float) (2.0 * (v - t * e) * level.next());
}

void NamdarProcessor::applyParameter (const juce::String& id, float value)
{
    for (auto& c : channels)
    {
        if (id == "drive")
            c.drive.setTarget (knobPosition (value));
        else if (id == "tone")
            c.tone.setTarget (toneValue (value));
        else if (id == "level")
            c.level.setTarget (levelGain (value));
    }
}

// Vremtor.

VremtorProcessor::VremtorProcessor()
    : ChannelRecordPedal (vremtor)
{
    // Gives the filters coefficients at the starting values, since processSample designs them only
    // while a ramp moves.
    for (auto& c : channels)
    {
        c.designHigh();
        c.designLow();
    }
}

// The shelf's Q falls as the gain moves away from 0: 1.0 at 0 dB, 0.65 at 12 dB, 0.3 at 24 dB,
// whether boost or cut.
void VremtorChannel::designHigh() noexcept
{
    const double h = high.getCurrent();
    designBiquad (highShelf, highShelfType, 6000.0, sampleRate, 0.3 + 0.7 * (24.0 - std::abs (h)) / 24.0, h);
}

// The dip moves against the shelf at half its gain: 12 dB of low boost comes with a 6 dB cut at
// the dip frequency, and a low cut with a boost there.
void VremtorChannel::designLow() noexcept
{
    const double l = low.getCurrent();
    designBiquad (lowShelf, lowShelfType, 200.0, sampleRate, 0.57 + 0.43 * (24.0 - std::abs (l)) / 24.0, l);
    designBiquad (dip, peakType, VremtorProcessor::dipFrequency, sampleRate, 0.74, -l / 2.0);
}

void VremtorProcessor::prepare (juce::dsp::ProcessSpec spec)
{
    for (auto& c : channels)
    {
        c.sampleRate = spec.sampleRate;
        c.high.reset (spec.sampleRate, glideSeconds);
        c.low.reset (spec.sampleRate, glideSeconds);
        c.designHigh();
        c.designLow();
        for (auto* s : { &c.highShelf, &c.lowShelf, &c.dip })
            s->reset();
    }
}

float VremtorChannel::processSample (float x) noexcept
{
    if (high.isRamping())
    {
        high.next();
        designHigh();
    }
    if (low.isRamping())
    {
        low.next();
        designLow();
    }
    return (float) highShelf.process (dip.process (lowShelf.process ((double) x)));
}

// A value of 6 asks for 12 dB. The Q formulas are scaled to 24 dB, so a larger factor here would
// push Q below its intended floor.
void VremtorProcessor::applyParameter (const juce::String& id, float value)
{
    for (auto& c : channels)
    {
        if (id == "high")
            c.high.setTarget (2.0f * value);
        else if (id == "low")
            c.low.setTarget (2.0f * value);
    }
}

// Stulnest.

StulnestProcessor::StulnestProcessor()
    : ChannelRecordPedal (stulnest)
{
    for (auto& c : channels)
        c.threshold = decibelsToGain (stulnestStartDb);
    // Gives the smoothing filter coefficients from the start. The block size of 0 does no harm, as
    // prepare reads only the sample rate.
    prepare ({ 44100.0, 0, 2 });
}

void StulnestProcessor::prepare (juce::dsp::ProcessSpec spec)
{
    for (auto& c : channels)
    {
        designBiquad (c.smoothing, lowPassType, 10.0, spec.sampleRate, 0.5, 0.0);
        c.smoothing.reset();
        c.gain = 0.0f;
    }
}

// Each sample votes 1 or 0, and the 10 Hz low-pass averages the votes into a gain. A sine peaking
// at twice the threshold is above it for two thirds of the time, so its gain settles near 0.67.
// After a prepare the sound fades in from 0.
float StulnestChannel::processSample (float x) noexcept
{
    gain = (float) smoothing.process (std::abs (x) > threshold ? 1.0 : 0.0);
    return x * gain;
}

void StulnestProcessor::applyParameter (const juce::String& id, float value)
{
    if (id == "thresh")
        for (auto& c : channels)
            c.threshold = decibelsToGain (value);
}

// Fekfel.

FekfelProcessor::FekfelProcessor()
    : EffectUnit (fekfel)
{
}

void FekfelProcessor::processChain (const Context& context) noexcept
{
    const auto& block = context.getOutputBlock();
    // The mix needs two channels, so a mono block passes unchanged, without the level either.
    if (block.getNumChannels() < 2)
        return;

    float* left = block.getChannelPointer (0);
    float* right = block.getChannelPointer (1);
    // At width 0 both outputs are the mean of left and right; at 1 they are the plain channels.
    // Width 0.5 gives cross 0.5 and scale 0.75, so left becomes 0.75 L + 0.375 R.
    const float cross = 1.0f - std::abs (width);
    const float scale = (0.5f + 0.5f * std::abs (width)) * gain;
    const bool swapped = width < 0.0f;

    for (size_t i = 0; i < block.getNumSamples(); ++i)
    {
        // Both results are worked out before either is stored, since the block is processed in
        // place.
        const float l = scale * (left[i] + cross * right[i]);
        const float r = scale * (right[i] + cross * left[i]);
        left[i] = swapped ? r : l;
        right[i] = swapped ? l : r;
    }
}

void FekfelProcessor::applyParameter (const juce::String& id, float value)
{
    // The clamp keeps cross within 0 to 1. At its lowest value "level" gives true silence, where
    // the formula would leave a gain of 0.00001.
    if (id == "width")
        width = juce::jlimit (-1.0f, 1.0f, value / 100.0f);
    else if (id == "level")
        gain = value <= -100.0f ? 0.0f : decibelsToGain (value);
}
} // namespace Effects
