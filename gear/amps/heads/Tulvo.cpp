/*
 * Runs a single-channel amp whose head replaces the mono head's gain, master, clarity and mode
 * handling with its own. Parameter changes mostly store values: followGain turns gain and clarity
 * into a gain law when audio next runs, and the master moves along a 0.2 second ramp. Steady
 * blocks go through processBlock's short path, ramping ones through processSample, and both must
 * apply the same steps in the same order.
 */
#include "gear/amps/heads/Tulvo.h"

#include "dsp/LinearRampStep.h"
#include "gear/amps/heads/HeadLayouts.h"
#include "core/GearTexts.h"
#include "gear/amps/heads/HeadVoicing.h"

#include <cmath>

namespace ModellingDSP::BrastokDSP
{
template class AmpModellerAmp<TulvoDirty>;

namespace
{
constexpr BiquadSpec tulvoPreFilters[] = {
    { 7, 59.795f, 0.6145f, -30.7589f },
    { 0, 3655.01f, 0.591091f, 0.0f },
};

constexpr BiquadSpec tulvoPostFilters[] = {
    { 6, 943.067f, 0.504242f, 17.019f },
    { 6, 83.5417f, 0.689962f, 16.9254f },
    { 6, 246.721f, 1.00268f, -13.6031f },
    { 8, 7512.25f, 0.264374f, -13.6845f },
};

// Gain and master laws are linear, so a knob at 5 maps to 0.5, which for the gain is exactly
// gainKnee. The preamp level and triode values equal what the clarity formulas give at 5.
constexpr HeadVoicing tulvoVoicing {
    .inputLevel = 0.44f,
    .preampLevel = 1.0f,
    .outputLevel = 1.0f,
    .triodeBiasShift = 0.279788f,
    .triodeBias = 1.11702f,
    .triodeCeiling = 1.42401f,
    .triodeFloor = -0.385973f,
    .brightSplitDefault = false,
    .brightFrequencyDefault = 100.0f,
    .brightCut = false,
    .gainKnee = 0.5f,
    .gainTopDb = 32.0f,
    .gainKneeDb = 0.0f,
    .powerAmpFirst = false,
    .toneStack = { .threeBand = false,
                   .lowMidWeight = 0.3f,
                   .trebleWeight = 0.7f,
                   .midWeight = 0.4f,
                   .trebleFrequency = 1549.0f,
                   .bassFrequency = 25.9564f,
                   .midFrequency = 289.373f,
                   .lowFrequency = 219.222f,
                   .q = 0.5f,
                   .bassQ = 0.5f },
    .powerAmp = { .mode = 2,
                  .masterRangeDb = 71.4997f,
                  .biasShift = 1.77333f,
                  .masterKnee = 0.5f,
                  .dryScale = 0.0f,
                  .dryCurve = 1.0f,
                  .negativeSlope = 0.846385f,
                  .positiveLinear = 1.0f,
                  .compensationCeiling = 0.726509f,
                  .noCompensation = true,
                  .boostSplit = false,
                  .boostSmooth = false,
                  .boostHighMix = 0.0f,
                  .boostSplitFrequency = 22.0f,
                  .boostSmoothFrequency = 22000.0f,
                  .inputLevel = 1.0f,
                  .outputLevel = 1.0f,
                  .pushPullDrive = 0.0f,
                  .presenceDepth = false,
                  .presenceFrequency = 12000.0f,
                  .depthFrequency = 41.406f,
                  .presenceRangeDb = 6.0f,
                  .depthRangeDb = 27.1445f },
    .preFilters = tulvoPreFilters,
    .postFilters = tulvoPostFilters,
    .gainLaw = { 0.0f, 1.0f, 1.0f },
    .masterLaw = { 0.0f, 1.0f, 1.0f },
};
} // namespace

TulvoDirty::TulvoDirty()
{
    // Puts the ramp at 5 before the defaults are sent, so the master does not start from another
    // value.
    masterSmoothed.setCurrentAndTarget (5.0f);
    applyVoicing (*this, tulvoVoicing);
    applyDefaults(); // the "master" 5 it sends is already the target
    // Needed because parameterChanged only stores "gain"; the law itself would otherwise wait for
    // the first audio.
    applyGainLaw (gainRange.map (5.0f));
}

// Extra gain for the upper half of the master's travel: exactly 1 up to 5, then read from a dB
// table with linear interpolation.
float TulvoDirty::masterLevel (float m) noexcept
{
    if (m <= 5.0f)
        return 1.0f;

    constexpr int n = (int) masterTable.size();
    // Maps 5..10 onto 0..n - 1, so a knob at 7.5 lands in the middle of the table.
    const float position = (m - 5.0f) / 5.0f * (float) (n - 1);
    const int index = (int) position;
    // At 10 the index is already n - 1 and index + 1 would lie past the end, so the last entry is
    // taken directly.
    const float dB = index >= n - 1 ? masterTable[(size_t) n - 1]
                                    : masterTable[(size_t) index]
                                          + (position - (float) index) * (masterTable[(size_t) index + 1] - masterTable[(size_t) index]);
    return juce::Decibels::decibelsToGain (dB); // 0 at or below -100 dB
}

// One knob drives two things: the master position across the whole travel and the table gain above
// 5. Both are set here so they cannot get out of step.
void TulvoDirty::applyMasterKnob (float m) noexcept
{
    m = std::min (m, 10.0f);
    applyMasterPosition (masterRange.map (m));
    masterTableGain = masterLevel (m);
}

void TulvoDirty::prepare (float fs)
{
    AmpHeadMono::prepare (fs);

    // A ramp cut short here (a new rate or a factor switch) still leaves the head at the master's target.
    const bool wasRamping = masterSmoothed.isRamping();
    // Counted in steps of the given rate: 9600 at 48 kHz. wasRamping is read first because this
    // call ends the ramp.
    masterSmoothed.reset ((double) fs, 0.2);
    if (wasRamping)
        applyMasterKnob (masterSmoothed.getTarget());
}

void TulvoDirty::parameterChanged (const juce::String& id, float value)
{
    if (id == "master")
    {
        // Without a ramp length (before the first prepare) the value is taken at once, and applied at once.
        const bool jumps = masterSmoothed.getStepsPerRamp() <= 0;
        // Once prepared, this moves the target alone; processSample takes the steps.
        masterSmoothed.setTarget (value);
        if (jumps)
            applyMasterKnob (masterSmoothed.getCurrent());
    }
    else if (id == "gain")
    {
        gainKnob = value;
    }
    else if (id == "clarity")
    {
        // Runs from 2 at knob 0 through 1 at 5 to 0 at 10.
        const float s = 2.0f * (1.0f - value / 10.0f);
        // The cap of 0.5 holds the level at 1.0 from knob 0 to a little above 5; from there it
        // falls to 0.4 at 10.
        preampLevel = 0.4f + 1.2f * std::min (std::pow (s, 5.0f), 0.5f);
        // The branches meet at 1, so there is no jump at knob 5. Above 5 the fourth power drops
        // quickly: knob 7.5 gives s = 0.5 and q = 0.0625.
        const float q = s >= 1.0f ? s : std::pow (s, 4.0f);
        const float r = std::min (q, 0.5f);
        // With r at its cap of 0.5 the limits are 1.42401 and -0.385973, as in the voicing; at
        // knob 10 they open to 3 and -1.5.
        triodeCeiling = 3.0f - 2.0f * 1.57599f * r;
        triodeFloor = -1.5f + 2.0f * 1.114027f * r;
        triodeBiasShift = 0.279788f * q;
        triodeBias = (float) ((double) q * 1.11702);
        // Non-zero only below knob 5: 2.5 gives q = 1.5 and an amount of 1.75, and 0 gives 3.5.
        clarityAmount = q > 1.0f ? (q - 1.0f) * 3.5f : 0.0f;
    }
    else if (id == "mode")
    {
        boostMode = value == 1.0f;
        toneStack.threeBand = value == 1.0f;
    }
    else
    {
        // Gain, master, clarity and mode never get here, so the mono head's own handling of those
        // ids does not run.
        AmpHeadMono::parameterChanged (id, value);
    }
}

void TulvoDirty::followGain() noexcept
{
    // Called per block or per sample, so the law is worked out again only when one of its two
    // inputs has changed.
    if (gainKnob != lastGain || clarityAmount != lastClarity)
    {
        const float g = gainKnob;
        // Above 5 the clarity takes up to clarityAmount knob units off the gain, all of it at 10.
        const float c = g >= 5.0f ? (std::min (g, 10.0f) - 5.0f) / 5.0f : 0.0f;
        // Gain 7.5 with clarity 2.5: c is 0.5 and the amount 1.75, so the law sees 7.5 - 0.875 =
        // 6.625.
        applyGainLaw (gainRange.map (g - c * clarityAmount));
        lastGain = gainKnob;
        lastClarity = clarityAmount;
    }
}

void TulvoDirty::processBlock (float* x, int n) noexcept
{
    // The master changes with every sample during a ramp, so the whole block goes sample by
    // sample, even if the ramp ends partway through.
    if (masterSmoothed.isRamping())
    {
        for (int i = 0; i < n; ++i)
            x[i] = TulvoDirty::processSample (x[i]);
        return;
    }

    followGain();
    for (int i = 0; i < n; ++i)
        x[i] *= inputTrim;
    // The input trim must already be applied and the boost must still follow, as in processSample.
    AmpHeadMono::processBlock (x, n);
    const float boost = boostMode ? 1.5f : 1.0f; // x 1 is exact
    // Boost first, then table gain: the same order of multiplication as processSample, so rounding
    // does not differ between the paths.
    for (int i = 0; i < n; ++i)
        x[i] = masterTableGain * (x[i] * boost);
}

float TulvoDirty::processSample (float x)
{
    followGain();

    float y = AmpHeadMono::processSample (inputTrim * x);

    // Stepped after the head has run: the new master position reaches the head with the next
    // sample, while the new table gain already scales this one.
    if (masterSmoothed.isRamping())
        applyMasterKnob (masterSmoothed.next());

    if (boostMode)
        y *= 1.5f;

    return masterTableGain * y;
}
} // namespace ModellingDSP::BrastokDSP

//==============================================================================
namespace
{
// Of these ids the head handles "gain", "master", "clarity" and "mode" itself and leaves the rest
// to the mono head.
constexpr GearTexts::ParameterRow tulvoParameters[] = {
    GearTexts::switchRow ("channel", 1.0f),
    GearTexts::switchRow ("power", 1.0f),
    GearTexts::knobRow ("gain"),
    GearTexts::knobRow ("bass"),
    GearTexts::knobRow ("mid"),
    GearTexts::knobRow ("treble"),
    GearTexts::knobRow ("clarity"),
    GearTexts::knobRow ("depth"),
    GearTexts::knobRow ("master"),
    GearTexts::switchRow ("mode", 0.0f),
    GearTexts::switchRow ("special1", 0.0f),
    GearTexts::switchRow ("special2", 0.0f),
    GearTexts::switchRow ("special3", 0.0f),
    GearTexts::switchRow ("special4", 0.0f),
};
} // namespace

TulvoProcessor::TulvoProcessor()
    : layoutXml (HeadLayouts::texts().find ("Tulvo")),
      parameterXml (GearTexts::writeParameterList (tulvoParameters)),
      dirtManager (*this, "Tulvo", parameterXml)
{
    // Done in the body, when all members, the amp included, have been built.
    attachParameterListeners (dirtManager);
}

void TulvoProcessor::process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept
{
    // With power off the block passes unchanged and the amp stands still; a master ramp under way
    // continues when power returns.
    if (power)
        amp.process (context);
}

void TulvoProcessor::parameterChanged (const juce::String& id, float value)
{
    if (id == "power")
        power = value == 1.0f;

    // Sent even while power is off, so the amp matches the panel when it is switched on again.
    amp.parameterChanged (id, value);
}

void TulvoProcessor::prepare (juce::dsp::ProcessSpec spec)
{
    amp.prepare (spec);
}

int TulvoProcessor::getLatencySamples()
{
    // Rounds the amp's delay, which may be fractional, to the nearest whole sample.
    return (int) std::lround (amp.getLambdaProcessor().getLatencyInSamples());
}
