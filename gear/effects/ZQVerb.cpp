/*
 * Runs a plate reverb over a block in place: the two inputs are filtered, averaged and diffused
 * into one ReverbTank, whose left and right taps are filtered again, mixed with the dry signal and
 * folded across the sides. Parameter changes write into the tank or into the blend and width
 * values that the sample loop reads. The size only sets a ramp's target there, and the loop steps
 * that ramp once per sample. prepare stores the sample rate before anything else, because the ramp
 * and the reach of the lines are worked out from it.
 */
#include "gear/effects/ZQVerb.h"

#include "dsp/LinearRampStep.h"
#include "dsp/SimpleBlockSteps.h"
#include "gear/effects/RackEffectLayouts.h"
#include "gear/effects/RackParameters.h"

#include <cmath>

namespace Effects
{
namespace
{
    using GearTexts::ParameterRow;

    constexpr ParameterRow zqVerbRow (const char* id, float minimum, float maximum, float defaultValue)
    {
        return { id, minimum, maximum, defaultValue, false, GearTexts::commonLabel };
    }

    // "level", the "pol" rows, "dn", "df" and "bf" are stored and read by nothing: the tank keeps its
    // diffusion 0.4 and its 19,000 Hz and 18,000 Hz filters.
    constexpr auto zqVerbParameters = withRackParameters (std::array<ParameterRow, 16> {
        GearTexts::knobRow ("level"), powerParameter, zqVerbRow ("predelay", 0, 100, 0), zqVerbRow ("decay", 0, 100, 25), zqVerbRow ("tone", 0, 100, 50),
        zqVerbRow ("size", 0, 100, 40), zqVerbRow ("hp", 22, 1000, 22), zqVerbRow ("lp", 1000, 22000, 22000), zqVerbRow ("blend", 0, 100, 50),
        zqVerbRow ("width", 0, 100, 100), zqVerbRow ("pol3", -2, 2, 0), zqVerbRow ("pol1", -2, 2, 0), zqVerbRow ("pol2", 0, 4, 1), zqVerbRow ("dn", 0, 0.96f, 0.4f),
        zqVerbRow ("df", 22, 22000, 19000), zqVerbRow ("bf", 22, 22000, 18000) });

    constexpr GearModel zqVerbModel { .catalogueName = "ZQVerb", .displayName = "ZQ-Verb", .parameters = zqVerbParameters, .layouts = &RackEffectLayouts::texts };

    // "size" comes a second time, as the constructor has always ended.
    constexpr StartValue zqVerbStartValues[] = { { "predelay", 0.0f }, { "decay", 25.0f }, { "tone", 50.0f }, { "size", 40.0f },
                                           { "hp", 22.0f },      { "lp", 22000.0f },  { "blend", 50.0f }, { "width", 100.0f },
                                           { "size", 40.0f } };

    // Maps a blend of 0..1 onto a quarter of a sine period, so the squares of the dry and wet
    // gains add up to 1.
    constexpr float halfPi = 1.5707964f;
    // The longest line this unit can set: the predelay at "predelay" 100 (0.3 s), with a margin for its
    // rounding; the tank's own longest line is 0.15 s at full size, and the early lines never run.
    constexpr float longestLineSeconds = 0.31f;
    constexpr float inputCutoff = 18000.0f, tankCutoff = 19000.0f; // Hz
} // namespace

ZQVerbProcessor::ZQVerbProcessor()
    : EffectUnit (zqVerbModel)
{
    designFilters();
    applyStartValues (zqVerbStartValues);
}

// The exponent is about 3.32, so 25 gives 0.01 and 100 gives 1. The clamp keeps the gains made
// from the result inside the quarter sine.
float ZQVerbProcessor::blendLaw (float value) noexcept
{
    const float p = juce::jlimit (0.0f, 1.0f, value / 100.0f);
    return p > 0.0f ? std::pow (p, 1.0f / 0.30102998f) : 0.0f;
}

void ZQVerbProcessor::designFilters() noexcept
{
    tank.inputFilter1.frequency = tank.inputFilter2.frequency = inputCutoff;
    tank.leftDamping.frequency = tank.rightDamping.frequency = tankCutoff;
    for (auto* f : { &tank.inputFilter1, &tank.inputFilter2, &tank.leftDamping, &tank.rightDamping })
        f->design();
}

void ZQVerbProcessor::prepare (juce::dsp::ProcessSpec spec)
{
    auto& ramp = tank.sizeRamp;
    tank.sampleRate = (float) spec.sampleRate;
    ramp.reset ((double) tank.sampleRate, 0.2);
    // The same mapping as in stepSize; if the two differed, the lines would jump at the first step
    // of a glide.
    tank.sizeFactor = 0.05f + 0.95f * ramp.getCurrent();

    // The reach has to cover the longest predelay set later: at 48 kHz that is 14,400 samples,
    // against 14,880 here before rounding.
    tank.reachLines (ModellingDSP::BrastokDSP::ReverbTank::lengthOf (longestLineSeconds * tank.sampleRate) + 1);
    tank.prepareBlocks();
    designFilters();
    tank.resizeTank (tank.sizeFactor);
}

void ZQVerbProcessor::stepSize() noexcept
{
    // After a glide the lines keep the size of the last step but one, as the final step only moves
    // the ramp.
    auto& ramp = tank.sizeRamp;
    if (! ramp.isRamping())
        return;

    // The last step lands on the target without touching the lines.
    if (ramp.getRemainingSteps() == 1)
        ramp.next();
    else
        tank.resizeTank (0.05f + 0.95f * ramp.next());
}

void ZQVerbProcessor::processChain (const Context& context) noexcept
{
    const auto& block = context.getOutputBlock();
    if (block.getNumChannels() == 0)
        return;

    float* left = block.getChannelPointer (0);
    float* right = block.getNumChannels() >= 2 ? block.getChannelPointer (1) : nullptr;
    const float level = tank.outputGain;
    // 0 at full width, leaving the sides apart; 1 at width 0, where both sides become the same
    // sum.
    const float spill = 1.0f - width;

    for (size_t i = 0; i < block.getNumSamples(); ++i)
    {
        // The size moves before the tank runs, so one sample sees one set of line lengths.
        stepSize();
        tank.applyDiffusionGains();

        // Both inputs are read before either output is written, since the block is overwritten in
        // place. A mono block feeds its one channel to both input filters.
        const float xL = left[i];
        const float xR = right != nullptr ? right[i] : xL;
        const float uL = tank.inputFilter1.process (xL);
        const float uR = tank.inputFilter2.process (xR);
        tank.runHalves (tank.diffuse (0.5f * (uL + uR)));

        const float wetL = tank.tone[0].processSample (tank.highPass[0].processSample (tank.lowPass[0].processSample (tank.plateLeft())));
        const float oL = level * (xL * dryGain + wetL * wetGain);

        // In mono the right tap's filters are not run, and the spill adds the dry input in place
        // of a second side.
        if (right == nullptr)
        {
            left[i] = oL + spill * xL;
            continue;
        }

        const float wetR = tank.tone[1].processSample (tank.highPass[1].processSample (tank.lowPass[1].processSample (tank.plateRight())));
        const float oR = level * (xR * dryGain + wetR * wetGain);
        // Both sides are built from the finished oL and oR, so writing the left does not alter
        // what the right receives.
        left[i] = oL + spill * oR;
        right[i] = oR + spill * oL;
    }
}

void ZQVerbProcessor::applyParameter (const juce::String& id, float value)
{
    if (id == "predelay")
    {
        tank.predelay = value / 100.0f * 0.3f;
        // The length is in samples and so tied to the current rate: "predelay" 50 is 0.15 s, 7,200
        // samples at 48 kHz.
        tank.predelayLine.length = ModellingDSP::BrastokDSP::ReverbTank::lengthOf (tank.sampleRate * tank.predelay);
    }
    else if (id == "decay")
        tank.decay = value / 100.0f * 0.9f;
    else if (id == "tone")
        tank.setTone (value / 100.0f);
    else if (id == "size")
        tank.sizeRamp.setTarget (juce::jlimit (0.1f, 1.0f, value / 100.0f * 0.98f));
    else if (id == "hp")
        tank.setHighPassCutoff (value);
    else if (id == "lp")
        tank.setLowPassCutoff (value);
    else if (id == "blend")
    {
        // At 50, b is 0.1, which gives a dry gain of about 0.988 and a wet gain of about 0.156.
        blend = blendLaw (value);
        dryGain = std::sin ((1.0f - blend) * halfPi);
        wetGain = std::sin (blend * halfPi);
    }
    else if (id == "width")
        width = value / 100.0f;
}
} // namespace Effects
