/*
 * Models a two-channel amp head whose channels share one set of parts and differ in filter data,
 * drive curve and impulse responses. A block passes through a first convolution, drive gain, a
 * filter bank, the oversampled tube cascade, tone filters, power amp, impedance filters and a
 * second convolution. Knob setters update filters at once or store values that the next block
 * reads. The processor at the end runs the selected channel only, but prepares both and sends knob
 * changes to whichever owns the id. Preparation has to come before audio, since filters and tubes
 * depend on their sample rates.
 */
#include "gear/amps/heads/Brenvi.h"

#include "dsp/SimpleBlockSteps.h"
#include "dsp/PairRuns.h"
#include "gear/amps/heads/HeadLayouts.h"
#include "resources/ImpulseTables.h"

#include <cmath>

namespace ModellingDSP::BrastokDSP
{
namespace
{
    // Filter bands: type, Hz, q, dB (the weight in a group), enabled.
    constexpr float lowUpper[] = { 6, 17.905f, 0.209928f, 9.42316f, 1 };
    // Five numbers make one band, so a list's length must stay a multiple of five. The last band
    // here has 0 in its fifth place: it keeps its values but is not enabled.
    constexpr float lowLower[] = { 7, 194.461f, 0.736745f, -2.847817f, 1,
                                   6, 583.118f, 0.500733f, -0.077055f, 1,
                                   6, 4838.895f, 1.352032f, 0.956764f, 0 };
    constexpr float midUpper[] = { 7, 1107.731f, 1.14168f, 0.603596f, 0,
                                   8, 4088.422f, 0.366289f, 0.674229f, 1,
                                   6, 290.487f, 0.665914f, 2.170377f, 1 };
    constexpr float midLower[] = { 8, 12489.895f, 0.72044f, 2.745077f, 1,
                                   8, 763.728f, 0.390612f, -3.878425f, 1,
                                   6, 738.15f, 0.779777f, -4.63613f, 1,
                                   7, 27.699f, 0.3564f, -2.356592f, 1 };
    constexpr float highUpper[] = { 8, 445.049f, 0.452355f, 3.676156f, 1,
                                    8, 17000.312f, 0.582255f, -7.201413f, 1 };
    // The high group's lower bank is one of two tone lists that differ between the channels. The
    // green one below shares the 33.053 Hz band and adds two more.
    constexpr float redHighLower[] = { 8, 1407.937f, 0.712155f, -4.934718f, 1,
                                       7, 33.053f, 0.553121f, -2.000214f, 1 };
    constexpr float greenHighLower[] = { 8, 1291.213f, 0.712155f, -10.168022f, 1,
                                         7, 33.053f, 0.553121f, -2.000214f, 1,
                                         6, 6587.377f, 0.422953f, -1.489726f, 1,
                                         6, 81.434f, 0.201108f, 0.231164f, 1 };
    // Scaled by the drive: the factor is 0 up to half drive and rises to 0.78 at full drive, see
    // setPre.
    constexpr float preBankBands[] = { 8, 439, 0.200306f, -37.040882f, 1,
                                       7, 117.321f, 0.5f, -8, 1 };
    constexpr float redToneBank[] = { 7, 150.131f, 0.143375f, -26.56464f, 1,
                                      6, 128.751f, 0.27274f, 4.812714f, 1,
                                      8, 20005.234f, 0.768017f, -5.551156f, 1 };
    constexpr float greenToneBank[] = { 7, 20.787f, 0.318178f, -36.344177f, 1,
                                        8, 15311.18f, 0.514365f, -7.339469f, 1,
                                        6, 538.405f, 0.631969f, -2.276327f, 1 };
    constexpr float brightBands[] = { 8, 2002.425f, 0.472401f, 7.5f, 1 };
    // The impedance lists are scaled together by the "impedance" percentage: 100 gives factor 1,
    // 200 gives 2.
    constexpr float normalImpedanceBands[] = { 7, 41.513f, 0.482558f, 9.834118f, 1,
                                               6, 121.332f, 1.909319f, 9.050728f, 1,
                                               6, 143.646f, 1.296972f, -3.050086f, 1,
                                               8, 533.997f, 0.762404f, 2.170377f, 1,
                                               8, 11153.096f, 0.517839f, 7.882063f, 1 };
    constexpr float betaImpedanceBands[] = { 6, 83.068f, 1.435959f, 10.036387f, 1,
                                             6, 1325.291f, 0.683021f, 4.58155f, 1,
                                             6, 56.651f, 5.15067f, -2.102954f, 1,
                                             6, 7249.386f, 0.35934f, 2.574914f, 1 };
    constexpr float greenImpedanceBands[] = { 6, 88.918f, 0.959927f, 13, 1,
                                              6, 353.073f, 0.647739f, -2.937714f, 1,
                                              6, 1222.591f, 0.888295f, 1.727312f, 1,
                                              8, 19272.021f, 0.93988f, -11.481164f, 1,
                                              6, 3450.248f, 1.351765f, -0.751284f, 1,
                                              6, 41.137f, 2.415287f, -1.162243f, 1 };

    constexpr int irALength = 512;
    // Floor for the red drive. The drive multiplies the signal, so without it the red channel
    // would be silent at pre 0, as the green one is.
    constexpr float minimumRedDrive = 0.0013705442f;

    // Takes the array by reference so its size is known at compile time. Counts floats, not bands:
    // lowUpper gives 5, lowLower 15.
    template <size_t N>
    constexpr int countOf (const float (&)[N]) { return (int) N; }

    // Copies the values, so the result does not depend on the source array.
    template <size_t N>
    juce::Array<float> listOf (const float (&bands)[N]) { return juce::Array<float> (bands, (int) N); }

    // Sets the skew so that position 0.5 gives `centre`, which must lie strictly between start and
    // end. With 0, 1 and 0.58, convertFrom0to1 (0.5) returns 0.58.
    juce::NormalisableRange<float> rangeWithCentre (float start, float end, float centre)
    {
        juce::NormalisableRange<float> range (start, end);
        range.setSkewForCentre (centre);
        return range;
    }

    // t^(1 / skew) for t > 0, else 0: a range from 0 to 1 whose skew puts a centre value at t = 0.5.
    float skewed (float v, float skew) noexcept
    {
        const float t = std::max (v, 0.0f);
        // For example 0.5 with skew 0.37794647 gives 0.5^2.646, about 0.16.
        return t > 0.0f ? std::pow (t, 1.0f / skew) : 0.0f;
    }

    // Lows and highs from the drive: lo follows the drive up to 0.5, hi the part above it (0 to 1).
    struct DriveSplit
    {
        float lo, hi;
    };

    // A drive of 0.2 gives lo 0.2 and hi 0; 0.75 gives 0.5 and 0.5; 1 gives 0.5 and 1. Callers use
    // lo as a plain factor and hi to add gain, so the level keeps rising after lo has stopped.
    DriveSplit split (float r) noexcept
    {
        return { r < 0.0f ? 0.0f : std::min (r, 0.5f), r > 0.5f ? 2.0f * (r - 0.5f) : 0.0f };
    }

    // Constant 0.1 below half drive, 0 at exactly 0.5, then falling to -0.32 at full drive.
    float tubeShift (float r) noexcept { return r < 0.5f ? 0.1f : -0.64f * (r - 0.5f); }

    float decibels (float dB) noexcept { return std::pow (10.0f, dB / 20.0f); }

    void prepareBank (FilterBank& bank, float rate)
    {
        bank.prepare (rate);
        bank.reset();
    }
} // namespace

// Only the high group's lower list and the tone bank come from the derived channel; the other
// filters are the same for both.
BrenviChannelParts::BrenviChannelParts (const float* highToneLower, int highToneLowerCount, const float* toneBankList, int toneBankCount)
    : lowTone (lowUpper, countOf (lowUpper), listOf (lowLower)),
      midTone (midUpper, countOf (midUpper), listOf (midLower)),
      highTone (highUpper, countOf (highUpper), juce::Array<float> (highToneLower, highToneLowerCount)),
      toneBank (toneBankList, toneBankCount),
      preBank (preBankBands, countOf (preBankBands))
{
    preBank.applyFactor (0.0f);

    // The first entry spells out std::pair because the list's type is deduced from it; the plain
    // braces after it convert to that type. These are starting values for all stages: process
    // later sets dryGain in both channels, and drive in the green one.
    for (auto [index, value] : { std::pair { TubeParam::drive, 0.7f }, { TubeParam::outputDcTimeFactor, 3.0f },
                                 { TubeParam::dryHighPassCutoff, 0.0f }, { TubeParam::bias, 1.5f },
                                 { TubeParam::shiftDepth, 0.4f }, { TubeParam::gridFrequency, 3.0f }, { TubeParam::gridQ, 1.1f } })
        setTubes (index, value);

    // Presence and depth start where their knobs stand at 5: setPresence (0.5) gives 0.1598 and
    // setResonance (0.5) gives 3 x 0.59 = 1.77.
    for (auto [index, value] : { std::pair { PowerAmpParam::positiveExtra, 0.0f }, { PowerAmpParam::presenceDepthMode, 1.0f },
                                 { PowerAmpParam::presenceFrequency, 4181.0f }, { PowerAmpParam::presenceQ, 0.75f },
                                 { PowerAmpParam::presence, 0.159776f }, { PowerAmpParam::depthFrequency, 53.0f },
                                 { PowerAmpParam::depthQ, 0.73f }, { PowerAmpParam::depth, 1.77f } })
        powerAmp.setParameter (index, value);

    // The callback holds `this`, so the object has to stay at its address once constructed.
    oversampling.setPrepareCallback ([this] { prepareTubes(); });
}

void BrenviChannelParts::prepareTubes()
{
    // The cascade runs inside the oversampling, so it needs the raised rate; the filters around it
    // use the host rate.
    cascade.prepare ((float) oversampling.getOversampledSpec().sampleRate);
}

void BrenviChannelParts::setTubes (TubeParam index, float value) noexcept
{
    for (int stage = 0; stage < numStages; ++stage)
        setStageTubes (stage, index, value);
}

void BrenviChannelParts::setStageTubes (int stage, TubeParam index, float value) noexcept
{
    // getUnchecked does not guard the index in release builds, so `stage` must be from 0 to
    // numStages - 1.
    cascade.stages.getUnchecked (stage)->setParameter (index, value);
}

// Covers the shared parts that run at the host rate. The cascade is left to prepareTubes, and a
// channel's own banks and convolvers to its prepare.
void BrenviChannelParts::prepareToneFilters (float hostRate)
{
    for (auto* group : { &lowTone, &midTone, &highTone })
    {
        prepareBank (group->bank1, hostRate);
        prepareBank (group->bank2, hostRate);
    }
    prepareBank (toneBank, hostRate);
    prepareBank (preBank, hostRate);
    powerAmp.prepare (hostRate);
}

// The six banks run in series and in place, each group's first bank before its second.
void BrenviChannelParts::processToneGroups (const juce::dsp::AudioBlock<float>& block) noexcept
{
    for (auto* group : { &lowTone, &midTone, &highTone })
    {
        group->bank1.process (block);
        group->bank2.process (block);
    }
}

void BrenviChannelParts::processPowerAmp (const juce::dsp::AudioBlock<float>& block) noexcept
{
    // setPost only stores these two numbers. They are handed over here on each block, so a knob
    // change is heard from the next block on.
    powerAmp.setParameter (PowerAmpParam::inputGain, postLevel);
    powerAmp.setParameter (PowerAmpParam::outputGain, postCompensation);
    powerAmp.process (block);
}

void BrenviChannelParts::processCascade (const juce::dsp::AudioBlock<float>& block) noexcept
{
    oversampling.processChunks (block, [this] (const juce::dsp::AudioBlock<float>& inner) { cascade.process (inner); });
}

// The low knob acts alone, unlike mid and high, which influence each other and go through
// updateMidHigh.
void BrenviChannelParts::setLow (float v) { lowTone.setAmount (v); }

void BrenviChannelParts::setMid (float v)
{
    midValue = v;
    updateMidHigh();
}

void BrenviChannelParts::setHigh (float v)
{
    // Kept at 0.01 or more, so a knob at 0 still counts as slightly open in the formulas of
    // updateMidHigh.
    highValue = std::max (v, 0.01f);
    updateMidHigh();
}

// Called after either knob moves, because a mid above 0.5 changes what the high knob does and how
// strongly the tone bank acts.
void BrenviChannelParts::updateMidHigh()
{
    const float m = midValue, h = highValue;
    midTone.setAmount (m);

    // Above 0.5 the mid knob pulls the high amount towards 0.5. At m = 1, k is 0.2, so h = 1 gives
    // 0.2 + 0.4 = 0.6 and h = 0.01 gives 0.402. Up to m = 0.5 the high knob passes unchanged.
    const float k = m <= 0.5f ? 1.0f : 1.0f - 1.6f * (m - 0.5f);
    highTone.setAmount (h * k + 0.5f * (1.0f - k));

    const float M = m > 0.5f ? 2.0f * (m - 0.5f) : 0.0f;
    const float H = h < 0.0f ? 0.0f : 2.0f * std::min (h, 0.5f);
    // Stays 1 while mid is at or below 0.5, whatever high is. At m = 1 only H counts: h = 0.25
    // gives 0.5, and h = 0.01 would give 0.02 and is held at 0.2.
    toneBank.applyFactor (juce::jlimit (0.2f, 1.0f, (1.0f - M) + H * M));
}

// Turns one knob into the power amp's input gain and an output gain that takes part of it back, so
// turning up adds drive more than loudness.
void BrenviChannelParts::setPost (float v)
{
    // 0 dB at 0.3, 60 dB at 1; above 0.3 the compensation follows a fitted curve back down.
    postLevel = v < 0.3f ? v / 0.3f : std::pow (10.0f, 3.0f * (v - 0.3f) / 0.7f);
    if (v <= 0.3f)
    {
        postCompensation = 1.0f;
        return;
    }
    // The angle is in radians and s in dB of reduction. At v = 0.3 s is nearly 0, so the curve
    // joins the flat part above; at v = 1 it is about 31.5, giving a factor near 0.027 against the
    // 60 dB of input gain.
    const auto s = (float) (-30.1247 * std::sin (2.36704 * (double) v + 52.6495) + 1.41507);
    postCompensation = s < 100.0f ? std::pow (10.0f, -s / 20.0f) : 0.0f;
}

// Runs from 0 to 3, with 1.77 at the middle of the knob.
void BrenviChannelParts::setResonance (float v) { powerAmp.setParameter (PowerAmpParam::depth, 3.0f * skewed (v, 1.3136925f)); }

void BrenviChannelParts::setPresence (float v) { powerAmp.setParameter (PowerAmpParam::presence, skewed (v, 0.37794647f)); }

//==============================================================================
RedChannelBrenvi::RedChannelBrenvi()
    : BrenviChannelParts (redHighLower, countOf (redHighLower), redToneBank, countOf (redToneBank)),
      normalImpedanceBank (normalImpedanceBands, countOf (normalImpedanceBands)),
      betaImpedanceBank (betaImpedanceBands, countOf (betaImpedanceBands)),
      preCurve (rangeWithCentre (0.0f, 1.0f, 0.58f)),
      preUpperCurve (rangeWithCentre (0.5f, 1.0f, 0.7991f)),
      preLowerCurve (rangeWithCentre (0.0f, 0.5f, 0.0821f)),
      convolver (vandrel::impulse_tables::BrenviRed, irALength)
{
    overloadStage.setParameter (PostBiasParam::gain, 1.325f);
}

// Bends the knob twice: first over the whole travel, then separately in each half, where the
// halves meet at 0.5. For v = 0.5, p is 0.58, its upper-half position 0.16, and r about 0.63, so
// the pre bank gets a factor of about 0.2.
void RedChannelBrenvi::setPre (float v)
{
    const float p = preCurve.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, v));
    float r = p > 0.5f ? preUpperCurve.convertFrom0to1 (2.0f * (p - 0.5f)) : preLowerCurve.convertFrom0to1 (2.0f * p);
    r = std::max (r, minimumRedDrive);
    preDrive = r;
    preBank.applyFactor (r > 0.5f ? 0.78f * (2.0f * r - 1.0f) : 0.0f);
}

// Prepares both impedance banks, whichever is selected, so the switch can change during playback
// without a new prepare.
void RedChannelBrenvi::prepare (const juce::dsp::ProcessSpec& spec)
{
    const auto hostRate = (float) spec.sampleRate;
    convolver.prepare (spec.sampleRate, spec);
    oversampling.prepare (spec);
    prepareToneFilters (hostRate);
    prepareBank (normalImpedanceBank, hostRate);
    // The bank runs after the power amp, at the host rate, so it is designed there too.
    prepareBank (betaImpedanceBank, hostRate);
}

void RedChannelBrenvi::process (const juce::dsp::AudioBlock<float>& block) noexcept
{
    // This gain belongs to the channel, not to the shared constructor: 43.9458 here, 5.14 in the
    // green channel.
    setStageTubes (1, TubeParam::inputGainB, 43.9458f);
    block.multiplyBy (0.022755302f);
    // Taken up at the start of the block, before the cascade runs, so a block does not change its
    // factor halfway.
    oversampling.applyPendingFactor (block);

    auto audio = block;
    const juce::dsp::ProcessContextReplacing<float> context (audio);
    convolver.processIrA (context); // with its rate compensation

    const auto [lo, hi] = split (preDrive);
    setTubes (TubeParam::dryGain, tubeShift (preDrive));
    // With the three gains below, half drive gives 132 x 0.5 x 1.5 = 99. Full drive gives 1012 x
    // 5.62 x 0.5 x 1.5, about 4270, and the drive's floor keeps the result above zero.
    block.multiplyBy (880.0f * hi + 132.0f);
    block.multiplyBy (decibels (15.0f * hi));
    block.multiplyBy (lo);
    block.multiplyBy (1.5f);
    preBank.process (block);

    processCascade (block);

    // Takes back up to 6 dB after the tubes as the drive goes from half to full, against the much
    // larger gain added before them.
    block.multiplyBy (decibels (-6.0634f * hi));
    toneBank.process (block);
    processToneGroups (block);
    // The tube cascade works at high levels; this brings the signal down before the post level is
    // applied in the power amp.
    block.multiplyBy (0.001f);
    processPowerAmp (block);
    if (overload)
        overloadStage.process (block);
    (betaImpedance ? betaImpedanceBank : normalImpedanceBank).process (block);
    convolver.process (context);
    block.multiplyBy (9.1133995f);
}

//==============================================================================
GreenChannelBrenvi::GreenChannelBrenvi()
    : BrenviChannelParts (greenHighLower, countOf (greenHighLower), greenToneBank, countOf (greenToneBank)),
      brightBank (brightBands, countOf (brightBands)),
      impedanceBank (greenImpedanceBands, countOf (greenImpedanceBands)),
      crunchConvolver (vandrel::impulse_tables::BrenviCrunch, irALength),
      cleanConvolver (vandrel::impulse_tables::BrenviClean, irALength)
{
}

// One curve instead of the red channel's two, and no floor: v = 0.5 gives 0.58 and a bank factor
// of about 0.125, v = 0 gives no signal at all.
void GreenChannelBrenvi::setPre (float v)
{
    const float g = skewed (v, 1.2724667f);
    preDrive = g;
    preBank.applyFactor (g > 0.5f ? 0.78f * (2.0f * g - 1.0f) : 0.0f);
}

// Both convolvers are made ready, so crunch can be switched between blocks.
void GreenChannelBrenvi::prepare (const juce::dsp::ProcessSpec& spec)
{
    const auto hostRate = (float) spec.sampleRate;
    crunchConvolver.prepare (spec.sampleRate, spec);
    cleanConvolver.prepare (spec.sampleRate, spec);
    oversampling.prepare (spec);
    prepareToneFilters (hostRate);
    prepareBank (brightBank, hostRate);
    prepareBank (impedanceBank, hostRate);
}

void GreenChannelBrenvi::process (const juce::dsp::AudioBlock<float>& block) noexcept
{
    // Read once, so that convolver, stage count and gains of one block belong to the same mode
    // even if the switch changes meanwhile.
    const bool c = crunch;
    auto& convolver = c ? crunchConvolver : cleanConvolver;

    setStageTubes (1, TubeParam::inputGainB, 5.14f);
    block.multiplyBy (0.19455254f);
    oversampling.applyPendingFactor (block);

    auto audio = block;
    const juce::dsp::ProcessContextReplacing<float> context (audio);
    convolver.processIrA (context); // with its rate compensation

    // The clean mode uses two stages. This and the drive are written on every block because both
    // modes share the cascade and each would otherwise inherit the other's values.
    cascade.stagesInUse = c ? numStages : 2;
    setTubes (TubeParam::drive, c ? 0.7f : 0.5f);

    const auto [lo, hi] = split (preDrive);
    setTubes (TubeParam::dryGain, c ? tubeShift (preDrive) : 0.0f);
    // At full drive this is 972 with crunch and 272 without. At half drive both give 132, and the
    // modes then differ by the clean mode's extra 4.949392 below.
    block.multiplyBy ((c ? 840.0f : 140.0f) * hi + 132.0f);
    block.multiplyBy (decibels (15.0f * hi));
    block.multiplyBy (lo);
    block.multiplyBy (3.255302f);
    if (! c)
        block.multiplyBy (4.949392f);
    preBank.process (block);

    processCascade (block);

    // Only crunch reduces its level with the drive; the clean mode has a fixed factor after the
    // last convolution instead.
    if (c)
        block.multiplyBy (decibels (-4.001844f * hi));
    toneBank.process (block);
    processToneGroups (block);
    if (bright)
        brightBank.process (block);
    block.multiplyBy (0.001f);
    processPowerAmp (block);
    convolver.process (context);
    if (! c)
        block.multiplyBy (4.0499997f);
    block.multiplyBy (11.0556f);
}
} // namespace ModellingDSP::BrastokDSP

//==============================================================================
namespace
{
using GearTexts::ParameterRow;
using GearTexts::commonLabel;

// Knobs run from 0 to 10 and are divided by 10 before they reach a channel. Without an interval
// the field stays empty.
constexpr ParameterRow knob (const char* id, float defaultValue = 5.0f, std::optional<float> interval = {})
{
    return { .id = id, .minimum = 0.0f, .maximum = 10.0f, .defaultValue = defaultValue, .label = commonLabel, .interval = interval };
}

constexpr ParameterRow brenviToggle (const char* id, float defaultValue) { return GearTexts::switchRow (id, defaultValue); }

// The post knobs rest at 3, which is 0.3 in setPost and gives exactly unity for both of its gains.
// "ch" at 1 selects red, so the two lamp parameters start as red on and green off.
constexpr ParameterRow brenviParameters[] = {
    knob ("preRed"), knob ("lowRed"), knob ("midRed"), knob ("highRed"), knob ("postRed", 3.0f, 0.00001f),
    knob ("resonanceRed"), knob ("presenceRed"),
    knob ("preGreen"), knob ("lowGreen"), knob ("midGreen"), knob ("highGreen"), knob ("postGreen", 3.0f, 0.00001f),
    knob ("resonanceGreen"), knob ("presenceGreen"),
    brenviToggle ("power", 1.0f), brenviToggle ("ch", 1.0f), brenviToggle ("crunch", 1.0f), brenviToggle ("bright", 0.0f),
    brenviToggle ("preGreenPower", 0.0f), brenviToggle ("preRedPower", 1.0f),
    { .id = "impedance", .minimum = 0.0f, .maximum = 200.0f, .defaultValue = 100.0f, .label = commonLabel },
    knob ("legacy", 1.5f, 0.0001f),
    brenviToggle ("betaImpedance", 0.0f), brenviToggle ("post", 0.0f),
};

constexpr GearModel brenviModel { .catalogueName = "_Brenvi", .displayName = "Brenvi+", .parameters = brenviParameters,
                                  .layouts = &HeadLayouts::texts };

// The ids of one channel's knobs.
struct KnobIds
{
    const char *pre, *low, *mid, *high, *post, *resonance, *presence;
};

// Filled by position, so the order must follow KnobIds; two swapped ids would still compile and
// drive the wrong setter.
constexpr KnobIds redKnobs { "preRed", "lowRed", "midRed", "highRed", "postRed", "resonanceRed", "presenceRed" };
constexpr KnobIds greenKnobs { "preGreen", "lowGreen", "midGreen", "highGreen", "postGreen", "resonanceGreen", "presenceGreen" };

// [audio thread] The knob handlers both channels share; compares without building strings.
template <typename Channel>
bool setChannelKnob (Channel& channel, const KnobIds& ids, const juce::String& id, float v)
{
    if (id == ids.low)
        channel.setLow (v);
    else if (id == ids.mid)
        channel.setMid (v);
    else if (id == ids.high)
        channel.setHigh (v);
    else if (id == ids.post)
        channel.setPost (v);
    else if (id == ids.pre)
        channel.setPre (v);
    else if (id == ids.resonance)
        channel.setResonance (v);
    else if (id == ids.presence)
        channel.setPresence (v);
    else
        return false;
    // True tells the caller the id was taken; false lets it try the other channel.
    return true;
}
} // namespace

BrenviProcessor::BrenviProcessor()
    : ModelledGearUnit (brenviModel)
{
}

// The lamps are parameters: they are set on the message thread (lampWake), from what the audio thread saw.
BrenviProcessor::~BrenviProcessor() = default;

void BrenviProcessor::process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept
{
    // With the power off the block is left as it came in.
    if (! power)
        return;

    const auto& block = context.getOutputBlock();
    // The fade further down must come from the channel that runs in this block, so both are chosen
    // by the same switch.
    auto& oversampling = redSelected ? redChannel.oversampling : greenChannel.oversampling;
    if (redSelected)
        redChannel.process (block);
    else
        greenChannel.process (block);

    oversampling.applyFade (block);
    block.multiplyBy (1.5f);
    block.multiplyBy (0.66f);
}

// Switches count as on only at exactly 1. Knobs use the value divided by 10, while impedance needs
// the raw percentage. An id that no branch and neither channel knows has no effect.
void BrenviProcessor::parameterChanged (const juce::String& id, float value)
{
    const bool on = value == 1.0f;
    const float v = value / 10.0f;

    if (setPowerFrom (id, value))
        return;
    if (id == "ch")
    {
        redSelected = on;
        // Stored before the wake-up, so the message thread finds the new value; the release order
        // pairs with the acquire in publishLamps.
        pendingRedLamp.store (on ? 1 : 0, std::memory_order_release);
        lampWake.request();
    }
    else if (id == "impedance")
    {
        // Sets all three banks, including those not in use, so changing channel or impedance type
        // keeps the chosen percentage.
        for (auto* bank : { &redChannel.normalImpedanceBank, &redChannel.betaImpedanceBank, &greenChannel.impedanceBank })
            bank->applyFactor (value / 100.0f);
    }
    else if (id == "betaImpedance")
        redChannel.betaImpedance = on;
    else if (id == "post")
        redChannel.overload = on;
    else if (id == "crunch")
        greenChannel.crunch = on;
    else if (id == "bright")
        greenChannel.bright = on;
    else if (! setChannelKnob (redChannel, redKnobs, id, v))
        setChannelKnob (greenChannel, greenKnobs, id, v);
}

void BrenviProcessor::publishLamps()
{
    // Takes the value and leaves -1, meaning nothing to do. Several channel changes before this
    // runs collapse into the last one, and a second call without a new change returns at once.
    const int red = pendingRedLamp.exchange (-1, std::memory_order_acq_rel);
    if (red < 0)
        return;

    auto& state = getDirtManager()->parameterState;
    // The two lamps are always opposite. Their ids appear in no branch of parameterChanged, so
    // setting them does not request another update.
    state.getParameterAsValue ("preRedPower") = (float) red;
    state.getParameterAsValue ("preGreenPower") = (float) (1 - red);
}

void BrenviProcessor::prepare (juce::dsp::ProcessSpec spec)
{
    redChannel.prepare (spec);
    greenChannel.prepare (spec);
}

void BrenviProcessor::setOversampling (int choice)
{
    // A choice outside the list is moved to the nearest valid index; both channels get the same
    // factor, so switching channel keeps it.
    const int clamped = juce::jlimit (0, ModellingDSP::BrastokDSP::OversamplingHost::numFactors - 1, choice);
    redChannel.oversampling.setFactorIndex (clamped);
    greenChannel.oversampling.setFactorIndex (clamped);
}

juce::Array<ModuleSettings> BrenviProcessor::getModuleSettings()
{
    // Range and default repeat the "impedance" row of the parameter list and have to be changed
    // together with it.
    auto impedance = settingsItem ("Impedance", "Slider", "impedance");
    impedance.minimum = 0.0;
    impedance.maximum = 200.0;
    impedance.interval = 1.0f;
    impedance.extraText = "%";
    impedance.defaultValue = 100.0f;

    // The option texts follow the switch values: the first stands for 0, the second for 1.
    return { settingsItem ("Power Amp Settings", "Label"), impedance, settingsItem ("Extra", "Label"),
             settingsItem ("Impedance Type", "Option", "betaImpedance", { "Normal", "Beta Version" }),
             settingsItem ("Load Box", "Option", "post", { "Normal", "Overload" }) };
}
