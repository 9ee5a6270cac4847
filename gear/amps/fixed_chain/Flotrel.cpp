/*
 * Shapes the signal with a switchable input filter, then runs it through a tube cascade, tone
 * stack, power section and convolver, all in place on one block. Knob and switch changes arrive by
 * id in `parameterChanged`, which writes filter and stage constants directly or sets the two flags
 * that `process` reads for its extra gains. Ids it does not claim fall through to the standard
 * channel. The constant tables at the top hold the values the blocks have with the knobs at their
 * middle, and the processor at the end wraps the single channel.
 */
#include "gear/amps/fixed_chain/Flotrel.h"

#include "dsp/PairRuns.h"
#include "dsp/FilterStep.h"
#include "gear/amps/fixed_chain/FixedChainLayouts.h"
#include "gear/amps/fixed_chain/VoicedModelData.h"
#include "resources/ImpulseTables.h"

#include <cmath>

using FilterParam = ModellingDSP::BrastokDSP::FilterParam;
using PowerAmpParam = ModellingDSP::BrastokDSP::PowerAmpParam;
using ToneStackParam = ModellingDSP::BrastokDSP::ToneStackParam;

namespace FixedChain
{
namespace flotrel
{
    namespace
    {
        // "greenbass" .. "gainClean", "chan", "crunch" and "clean" are stored and automatable; nothing reads them.
        constexpr auto parameters = voiced::parameters (0.0f);

        // Knee and ceiling are what "ride" and "shape" give at their middle.
        constexpr IndexedValue<TubeParam> tubes[] = {
            { TubeParam::shiftDepth, 0.16f }, { TubeParam::bias, 1.11f }, { TubeParam::ceiling, 8.0f }, { TubeParam::drive, 0.75f }, { TubeParam::gridFrequency, 3.0f }, { TubeParam::outputDcTimeFactor, 3.0f }, { TubeParam::inputGainA, 1.5f }, { TubeParam::inputGainB, 1.0f },
        };

        // gc and fA are what "mids" and "highs" give at their middle.
        constexpr IndexedValue<ToneStackParam> toneStack[] = {
            { ToneStackParam::lowPathWeight, 0.12f }, { ToneStackParam::trebleWeight, 0.6f }, { ToneStackParam::midWeight, 0.4f }, { ToneStackParam::trebleFrequency, 1649.15f }, { ToneStackParam::bassFrequency, 8.0f },
            { ToneStackParam::midFrequency, 242.635f }, { ToneStackParam::lowFrequency, 213.211f }, { ToneStackParam::toneQ, 0.5f }, { ToneStackParam::bassQ, 0.5f },
        };
        // Presence a high shelf, depth a low shelf.
        constexpr IndexedValue<PowerAmpParam> powerAmp[] = {
            { PowerAmpParam::positiveExtra, 0.0f }, { PowerAmpParam::presenceDepthMode, 2.0f }, { PowerAmpParam::presenceQ, 0.35f }, { PowerAmpParam::presenceFrequency, 4750.0f }, { PowerAmpParam::depthQ, 0.7f }, { PowerAmpParam::depthFrequency, 124.0f },
        };
    } // namespace

    // The header's extern declaration gives this constant external linkage, which the
    // constructor's default argument relies on. As a static constant it also outlives every
    // channel that refers to it.
    constexpr StandardChannelData channel = voiced::drivenChannel ({
        .name = "Flotrel",
        .table = vandrel::impulse_tables::Flotrel,
        .tubeConstants = tubes,
        .toneStackConstants = toneStack,
        .powerAmpConstants = powerAmp,
        .driveRange = { 0.0f, 0.18f, 0.1987115f },
        .levelBoostDb = 9.0f,
    });

    // `layouts` takes the function's address, not its result, so no layout text is built when this
    // constant is initialised.
    constexpr FixedChainModel model {
        .unit = { .catalogueName = "Flotrel",
                  .displayName = "Flotrel",
                  .packName = "FLOTREL",
                  .stateFlag = false,
                  .parameters = parameters,
                  .layouts = &FixedChainLayouts::texts },
        .defaultChannel = 0,
    };
} // namespace flotrel

namespace
{
    using ModellingDSP::BrastokDSP::Filter;

    // Type, Hz, Q, dB, then designed at 44.1 kHz until the owner prepares it.
    void design (Filter& filter, int type, float frequency, float q, float gainDb)
    {
        filter.setParameter (FilterParam::type, (float) type);
        filter.setParameter (FilterParam::frequency, frequency);
        filter.setParameter (FilterParam::q, q);
        filter.setParameter (FilterParam::gain, gainDb);
        filter.prepare (44100.0f);
    }

    // Skews the range so that 0.5 converts to `centre`, which must lie strictly between the ends.
    // For 2782 to 7416 Hz, 0.5 gives 4706.54 Hz, where an unskewed range would give 5099 Hz.
    juce::NormalisableRange<float> rangeWithCentre (float start, float end, float centre)
    {
        juce::NormalisableRange<float> range (start, end);
        range.setSkewForCentre (centre);
        return range;
    }
} // namespace

FlotrelInput::FlotrelInput()
    : frequencyRange (rangeWithCentre (2782.0f, 7416.0f, 4706.54f)),
      qRange (rangeWithCentre (0.15f, 1.4f, 0.55f)),
      boostRange (rangeWithCentre (0.0f, 28.161036f, 22.5288f))
{
    // Frequency and Q equal the centres of their ranges, so the filter starts where "attack" and
    // "clarity" at 5 would put it.
    design (bandFilter, 3, 4706.54f, 0.55f, 0.0f);     // band-pass, 0 dB at its centre
    // Only the gain of this shelf changes later; at 0 dB it starts flat, in step with a make-up of
    // 1.
    design (boostShelf, 7, 401.43f, 0.17f, 0.0f);      // low shelf
    design (brightFilter, 6, 104.767f, 1.0f, -9.9f);   // peak
}

void FlotrelInput::prepare (float sampleRate)
{
    // All three are prepared, even those switched off, so that a later switch-on finds a filter
    // designed for the current rate.
    bandFilter.prepare (sampleRate);
    boostShelf.prepare (sampleRate);
    brightFilter.prepare (sampleRate);
}

float FlotrelInput::processSample (float x)
{
    // The band-pass runs on every sample. The other two are stepped only while switched on, so
    // they do not follow the signal while off.
    float y = bandFilter.step (x);
    if (brightOn)
        y = brightFilter.step (y);
    // Shelf and make-up apply together; otherwise the make-up would lower the level with the boost
    // off.
    if (boostOn)
        y = boostShelf.step (y) * boostMakeup;
    return y;
}

void FlotrelInput::setNumberedParameter (int index, float value)
{
    switch (static_cast<FlotrelInputParam> (index))
    {
        case FlotrelInputParam::centre: bandFilter.setParameter (FilterParam::frequency, frequencyRange.convertFrom0to1 (value)); break;
        case FlotrelInputParam::q: bandFilter.setParameter (FilterParam::q, qRange.convertFrom0to1 (value)); break;
        case FlotrelInputParam::boostOn: boostOn = value == 1.0f; break;
        case FlotrelInputParam::boostGain:
        {
            // Flat up to the gain knob's middle, then up to the range's top at 10.
            const float t = value < 0.5f ? 0.0f : (std::min (value, 1.0f) - 0.5f) * 2.0f;
            // Position 0.75 gives t = 0.5 and so the range's centre, 22.5288 dB; the make-up is
            // then -11.2644 dB, a factor of about 0.273. At 0.5 or below the gain is 0 dB and the
            // factor 1. Both are updated even with the boost off, so switching it on picks up the
            // current knob position.
            const float g = boostRange.convertFrom0to1 (t);
            boostShelf.setParameter (FilterParam::gain, g);
            const double makeupDb = -0.5 * (double) g;
            boostMakeup = makeupDb > -100.0 ? (float) std::pow (10.0, makeupDb / 20.0) : 0.0f;
            break;
        }
        case FlotrelInputParam::brightOn: brightOn = value == 1.0f; break;
        default: break;
    }
}

Flotrel::Flotrel (const StandardChannelData& voicing)
    : StandardChannel (voicing)
{
    // Five stages match `lead` starting false, the same count that switching "lead" off restores.
    tubes.stagesInUse = 5;
    // The middle of the gain knob, which the standard channel's opening call gave the input stage only.
    inputVoicing.setParameter (FlotrelInputParam::boostGain, 0.5f);
}

void Flotrel::parameterChanged (const juce::String& id, float value)
{
    const float p = value / 10.0f;
    // `f` goes from -1 through 0 to 1 as a knob goes from 0 through 5 to 10, and `a` is the
    // distance from the middle. This lets a knob reach further on one side than the other: "shape"
    // gives 2, 8 and 12 at those positions, "mids" 0.1, 0.4 and 0.95, and "highs" 809.15, 1649.15
    // and 4909.15 Hz. The middle values must stay equal to the constants in the tables above.
    const float f = 2.0f * p - 1.0f;
    const float a = std::abs (f);
    // Switches test the raw value, not the scaled `p`, and count as on only at exactly 1.
    const bool on = value == 1.0f;

    if (id == "attack")
        inputVoicing.setParameter (FlotrelInputParam::centre, p);
    else if (id == "clarity")
        inputVoicing.setParameter (FlotrelInputParam::q, p);
    else if (id == "_boost")
        inputVoicing.setParameter (FlotrelInputParam::boostOn, on ? 1.0f : 0.0f);
    else if (id == "bright")
        inputVoicing.setParameter (FlotrelInputParam::brightOn, on ? 1.0f : 0.0f);
    else if (id == "lead")
    {
        // The flag selects the two lead gains in `process`, so it has to change together with the
        // stage count.
        lead = on;
        tubes.stagesInUse = on ? 8 : 5;
    }
    else if (id == "shift")
    {
        shift = on;
        setOnEveryStage (TubeParam::shaperMode, on ? 3.0f : 0.0f);
    }
    else if (id == "shape")
        setOnEveryStage (TubeParam::ceiling, f > 0.0f ? 8.0f + 4.0f * a : 8.0f - 6.0f * a);
    else if (id == "ride")
        setOnEveryStage (TubeParam::bias, rideKnee (p));
    else if (id == "mids")
        toneStack.setParameter (ToneStackParam::midWeight, (float) ((double) (a * (f > 0.0f ? 0.55f : -0.3f)) + 0.4));
    else if (id == "highs")
        toneStack.setParameter (ToneStackParam::trebleFrequency, (float) ((double) (a * (f > 0.0f ? 3260.0f : -840.0f)) + 1649.15));
    else if (id == "bias")
        powerAmp.setParameter (PowerAmpParam::linearOutput, p * 3.6f - 1.8f);
    else
    {
        // "gain" acts twice: the standard channel handles it first, then the boost shelf gets the
        // same knob position as 0 to 1.
        StandardChannel::parameterChanged (id, value);
        if (id == "gain")
            inputVoicing.setParameter (FlotrelInputParam::boostGain, p);
    }
}

void Flotrel::prepare (double sampleRate, int maximumBlockSize)
{
    StandardChannel::prepare (sampleRate, maximumBlockSize);
    inputVoicing.prepare ((float) sampleRate);
}

void Flotrel::process (const juce::dsp::ProcessContextReplacing<float>& context)
{
    // The context is a replacing one, so this block also holds the input, and each step below
    // works on the result of the one before. Their order is the signal path.
    const auto& block = context.getOutputBlock();

    applyInputGain (block);
    inputCap.process (block);
    inputVoicing.process (block);

    // This gain comes ahead of the cascade, so it changes how hard the stages are driven and not
    // just the loudness.
    if (lead)
        block.multiplyBy (leadInputGain);
    tubes.process (context);
    if (shift)
        block.multiplyBy (shiftGain);

    toneStack.process (block);
    block.multiplyBy (postToneGain);
    // Applied before the power section, so it also sets the level that section receives.
    if (lead)
        block.multiplyBy (leadOutputGain);
    applyPowerSection (block);

    convolver.process (context);
    block.multiplyBy (outputBoost);
    block.multiplyBy (data.outputGain);
}

namespace
{
    FixedChainUnit::Channels flotrelChannels()
    {
        // Filled with `push_back` because an initializer list would copy its elements, which a
        // `unique_ptr` does not allow.
        FixedChainUnit::Channels channels;
        channels.push_back (std::make_unique<Flotrel>());
        return channels;
    }
} // namespace

FlotrelProcessor::FlotrelProcessor()
    : FixedChainUnit (flotrel::model, flotrelChannels())
{
}
} // namespace FixedChain
