/*
 * Defines the pack's five pedals: three are data tables for generic block pedals, two are
 * envelope-driven effects with their own chains. Those two share one control path: a loudness
 * follower steps on each sample, its last value sets the next block's sweep target, and the
 * gliding sweep moves a delay time or a filter's centre. Their constructors end by sending a start
 * table through the normal parameter route, so the members begin at the knobs' defaults. Prepare
 * has to come before audio, because until then the channel count is 0 and both chains leave the
 * block alone.
 */
#include "gear/effects/Kenzel.h"

#include "dsp/EnvelopeFollowerStep.h"
#include "dsp/LinearRampStep.h"
#include "gear/effects/EffectPedalLayouts.h"

namespace Effects
{
using ModellingDSP::BrastokDSP::SisvaSingleParam;
using ModellingDSP::BrastokDSP::SampleGateParam;
using ModellingDSP::BrastokDSP::CompressorParam;

namespace
{
    using GearTexts::ParameterRow;

    constexpr ParameterRow kenzelKnob (const char* id, float defaultValue) { return { id, 0.0f, 10.0f, defaultValue, false, GearTexts::commonLabel }; }
    constexpr ParameterRow kenzelRange (const char* id, float minimum, float maximum, float defaultValue)
    {
        return { id, minimum, maximum, defaultValue, false, GearTexts::commonLabel };
    }

    constexpr GearModel kenzelPack (const char* name, std::span<const ParameterRow> parameters, GearLayouts::Lookup layouts)
    {
        return { name, name, "KENZEL PACK", false, parameters, layouts };
    }

    // Briszel and Brosta.
    constexpr ParameterRow briszelParameters[] = {
        kenzelKnob ("level", 5.0f), kenzelKnob ("range", 1.5f), kenzelKnob ("attack", 6.5f), kenzelKnob ("release", 4.0f), powerParameter,
    };
    constexpr ParameterRow brostaParameters[] = {
        kenzelKnob ("wah", 0.0f), kenzelKnob ("range", 10.0f), kenzelKnob ("attack", 2.0f), kenzelKnob ("release", 5.0f), powerParameter,
    };
    constexpr GearModel briszel = kenzelPack ("Briszel", briszelParameters, &EffectPedalLayouts::texts);
    constexpr GearModel brosta = kenzelPack ("Brosta", brostaParameters, &EffectPedalLayouts::texts);

    // These repeat the defaults in briszelParameters. Change both together, or the knob shows one
    // value while the pedal starts at another.
    constexpr StartValue briszelStart[] = { { "level", 5.0f }, { "range", 1.5f }, { "attack", 6.5f }, { "release", 4.0f } };
    constexpr StartValue brostaStart[] = { { "wah", 0.0f }, { "range", 10.0f }, { "attack", 2.0f }, { "release", 5.0f } };

    // "release" 0..10: 500 ms down to 0 (instant).
    float releaseMs (float v) { return 500.0f * (1.0f - knobPosition (v)); }

    constexpr float brostaPreparedResonance = 3.3f;

    // Sisva: the raw knob values go to the blocks, which start at the knobs' defaults.
    constexpr ParameterRow sisvaParameters[] = {
        kenzelKnob ("output", 10.0f), kenzelKnob ("clean", 5.0f), kenzelKnob ("drive", 5.0f), kenzelKnob ("octup", 5.0f), kenzelKnob ("octdown", 5.0f), powerParameter,
    };
    constexpr BlockSetting<SisvaSingleParam> sisvaSettings[] = { { SisvaSingleParam::drive, 5.0f },
                                                                 { SisvaSingleParam::upGain, 5.0f },
                                                                 { SisvaSingleParam::downGain, 5.0f },
                                                                 { SisvaSingleParam::cleanGain, 5.0f } };
    constexpr PairBinding<SisvaSingleParam> sisvaBindings[] = {
        { "drive", SisvaSingleParam::drive, plainValue },
        { "octup", SisvaSingleParam::upGain, plainValue },
        { "octdown", SisvaSingleParam::downGain, plainValue },
        { "clean", SisvaSingleParam::cleanGain, plainValue },
    };

    // Livwen.
    constexpr ParameterRow livwenParameters[] = {
        kenzelRange ("threshold", -100.0f, 0.0f, -100.0f), kenzelRange ("attack", 0.0f, 250.0f, 0.1f),
        kenzelRange ("release", 5.0f, 1000.0f, 100.0f),    kenzelRange ("hold", 0.0f, 500.0f, 0.0f), powerParameter,
    };
    constexpr PairBinding<SampleGateParam> livwenBindings[] = {
        { "threshold", SampleGateParam::threshold, plainValue },
        { "attack", SampleGateParam::attack, plainValue },
        { "release", SampleGateParam::release, plainValue },
        { "hold", SampleGateParam::hold, plainValue },
    };
    // Livwen has no settings table, so its start comes from these values, which must match the row
    // defaults above.
    constexpr StartValue livwenStart[] = { { "threshold", -100.0f }, { "attack", 0.1f }, { "release", 100.0f }, { "hold", 0.0f } };

    // Metsel.
    constexpr ParameterRow metselParameters[] = {
        kenzelRange ("level", -60.0f, 0.0f, 0.0f), kenzelRange ("attack", 2.0f, 500.0f, 2.0f),
        kenzelRange ("release", 2.0f, 500.0f, 20.0f), kenzelRange ("ratio", 1.0f, 20.0f, 4.0f), powerParameter,
    };
    // Threshold, ratio, attack and release repeat the row defaults 0, 4, 2 and 20, so metsel needs
    // no start values. The other entries have no knob bound to them below.
    constexpr BlockSetting<CompressorParam> metselSettings[] = {
        { CompressorParam::threshold, 0.0f }, { CompressorParam::ratio, 4.0f }, { CompressorParam::hold, 0.0f },
        { CompressorParam::kneeWidth, 2.11f }, { CompressorParam::mode, 1.0f }, { CompressorParam::timeShape, 1.0f },
        { CompressorParam::detector, 0.0f },
        { CompressorParam::attack, 2.0f }, { CompressorParam::release, 20.0f },
        { CompressorParam::sideChain, 80.0f }, // the detector hears everything below 80 Hz 80 dB louder
    };
    constexpr PairBinding<CompressorParam> metselBindings[] = {
        { "level", CompressorParam::threshold, plainValue },
        { "ratio", CompressorParam::ratio, plainValue },
        { "attack", CompressorParam::attack, plainValue },
        { "release", CompressorParam::release, plainValue },
    };
} // namespace

namespace kenzel
{
    // A namespace-scope constexpr object would normally be private to this file. The extern
    // declarations in the header, seen first, give these three external linkage, which the
    // constructors written in the header need.
    constexpr BlockPairModel<SisvaSingleParam> sisva { .unit = kenzelPack ("Sisva", sisvaParameters, &EffectPedalLayouts::texts), .settings = sisvaSettings, .bindings = sisvaBindings };
    constexpr BlockPairModel<SampleGateParam> livwen { .unit = kenzelPack ("Livwen", livwenParameters, &EffectPedalLayouts::texts), .bindings = livwenBindings,
                                      .startValues = livwenStart };
    constexpr BlockPairModel<CompressorParam> metsel { .unit = kenzelPack ("Metsel", metselParameters, &EffectPedalLayouts::texts), .settings = metselSettings,
                                      .bindings = metselBindings };
} // namespace kenzel

//==============================================================================
EnvelopePedal::EnvelopePedal (const GearModel& unitModel, float attackMs, float releaseMs)
    : EffectUnit (unitModel)
{
    // The sweep starts at 0.5 in the pedal's own unit, samples for Briszel and hertz for Brosta,
    // and glides from there to the first block's target.
    swept.setCurrentAndTarget (0.5f);
    follower.detector = 0;
    follower.K = -2.0f;
    follower.setHoldMs (0.0f);
    setAttackMs (attackMs);
    setReleaseMs (releaseMs);
}

void EnvelopePedal::prepare (juce::dsp::ProcessSpec spec)
{
    sampleRate = spec.sampleRate;
    follower.prepare ((float) spec.sampleRate);
    // 20 ms is 882 steps at 44.1 kHz. lastEnvelope is not touched here, so the next block's target
    // still comes from the value held before, which is 1 on a new pedal.
    swept.reset (spec.sampleRate, 0.02);
}

// Call this once per sample and before that sample is overwritten, because the chains work in
// place and the follower must hear the dry input. The result also stays in lastEnvelope, so after
// the loop the final sample's envelope is ready for the next block.
float EnvelopePedal::follow (const juce::dsp::AudioBlock<float>& block, size_t i) noexcept
{
    const float x = block.getNumChannels() > 1 ? 0.5f * (block.getSample (0, (int) i) + block.getSample (1, (int) i))
                                               : block.getSample (0, (int) i);
    lastEnvelope = follower.process (10.0f * x);
    return lastEnvelope;
}

//==============================================================================
BriszelProcessor::BriszelProcessor()
    : EnvelopePedal (briszel, 0.0f, 25.0f)
{
    // Runs in this constructor's body because the base constructor could not yet reach this
    // class's applyParameter. It replaces the 0 and 25 ms given above: attack 6.5 becomes 325 ms
    // and release 4 becomes 300 ms.
    applyStartValues (briszelStart);
}

void BriszelProcessor::prepare (juce::dsp::ProcessSpec spec)
{
    EnvelopePedal::prepare (spec);
    // Room for two seconds, 88200 samples at 44.1 kHz. The delay is a tenth of a second times
    // range times envelope, so the limit is met only when range times envelope reaches 20.
    const int capacity = (int) (2.0 * spec.sampleRate);
    line.setMaximumDelayInSamples (capacity);
    line.prepare (spec);
    // Read back from the line, so the clamp in processChain uses the limit the line really has.
    maximumDelay = (float) line.getMaximumDelayInSamples();
    numChannels = spec.numChannels;
}

void BriszelProcessor::processChain (const Context& context) noexcept
{
    const auto& block = context.getOutputBlock();
    // The line has state only for the channels it was prepared with, so a wider block must not
    // index past them.
    const auto channels = std::min<size_t> ({ block.getNumChannels(), numChannels, 2 });
    if (channels == 0)
        return;

    // At 44.1 kHz with range 0.15 and envelope 1 this is 4410 x 0.15 = 661.5 samples, or 15 ms.
    // The fraction matters: the line interpolates between samples.
    swept.setTarget ((float) (sampleRate / 10.0) * range * lastEnvelope);

    for (size_t i = 0; i < block.getNumSamples(); ++i)
    {
        follow (block, i);
        // The sweep steps once per sample, outside the channel loop, so both channels get the same
        // delay and the glide keeps its length in stereo.
        const float delay = juce::jlimit (0.0f, maximumDelay, swept.next());
        for (size_t ch = 0; ch < channels; ++ch)
        {
            float* samples = block.getChannelPointer (ch);
            const float x = samples[i];
            // Push comes before pop, so a delay of 0 returns the sample just written. Each push
            // needs exactly one pop on the same channel, since the pop also advances the read
            // position.
            line.pushSample ((int) ch, x);
            samples[i] = line.popSample ((int) ch, delay) * level + x * (1.0f - level);
        }
    }
}

// The two time knobs run in opposite directions: attack grows from 0 to 500 ms as its knob rises,
// while release shrinks from 500 ms to 0.
void BriszelProcessor::applyParameter (const juce::String& id, float value)
{
    if (id == "level")
        level = knobPosition (value);
    else if (id == "range")
        range = knobPosition (value);
    else if (id == "attack")
        setAttackMs (500.0f * knobPosition (value));
    else if (id == "release")
        setReleaseMs (releaseMs (value));
}

//==============================================================================
BrostaProcessor::BrostaProcessor()
    : EnvelopePedal (brosta, 0.5f, 25.0f)
{
    filter.setType (juce::dsp::StateVariableTPTFilterType::bandpass);
    // Release 5 replaces the 25 ms with 250 ms. The follower's attack stays at 0.5 ms for good,
    // because this pedal's "attack" knob drives the filter's resonance instead.
    applyStartValues (brostaStart);
}

void BrostaProcessor::prepare (juce::dsp::ProcessSpec spec)
{
    EnvelopePedal::prepare (spec);
    filter.prepare (spec);
    filter.setType (juce::dsp::StateVariableTPTFilterType::bandpass);
    // Replaces the resonance set by "attack", which is 8.3 - 6.2 x 0.2 = 7.06 at the default of 2.
    filter.setResonance (brostaPreparedResonance);
    // The filter keeps its cutoff through a prepare. One allowed at 96 kHz, up to 43200 Hz, could
    // exceed the 19845 Hz limit after a change to 44.1 kHz.
    filter.setCutoffFrequency (juce::jlimit (20.0f, (float) (0.45 * spec.sampleRate), filter.getCutoffFrequency()));
    numChannels = spec.numChannels;
}

void BrostaProcessor::processChain (const Context& context) noexcept
{
    const auto& block = context.getOutputBlock();
    const auto channels = std::min<size_t> ({ block.getNumChannels(), numChannels, 2 });
    if (channels == 0)
        return;

    // With "wah" at 0, range 1 and envelope 0.5, the target is 150 + 500 = 650 Hz.
    swept.setTarget (restingFrequency + 1000.0f * range * lastEnvelope);

    // A hot input drives the envelope far up: the cutoff stays below the filter's Nyquist limit.
    const float highest = (float) (0.45 * sampleRate);
    for (size_t i = 0; i < block.getNumSamples(); ++i)
    {
        follow (block, i);
        const float cutoff = juce::jlimit (20.0f, highest, swept.next());
        // Setting the cutoff recomputes the filter's coefficients, so this is skipped while the
        // sweep rests or sits on a limit.
        if (cutoff != filter.getCutoffFrequency())
            filter.setCutoffFrequency (cutoff);
        for (size_t ch = 0; ch < channels; ++ch)
        {
            float* samples = block.getChannelPointer (ch);
            samples[i] = filter.processSample ((int) ch, samples[i]);
        }
    }
}

// Only "wah" and "range" act through the sweep, from the next block's target on. "attack" changes
// the filter at once, from resonance 8.3 at 0 down to 2.1 at 10.
void BrostaProcessor::applyParameter (const juce::String& id, float value)
{
    if (id == "wah")
        restingFrequency = 150.0f + 550.0f * knobPosition (value);
    else if (id == "range")
        range = knobPosition (value);
    else if (id == "attack")
        filter.setResonance (8.3f - 6.2f * knobPosition (value));
    else if (id == "release")
        setReleaseMs (releaseMs (value));
}
} // namespace Effects
