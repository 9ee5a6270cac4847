/*
 * Turns one channel of guitar signal into an amp head's output, either a sample at a time or stage
 * by stage over a block. Knob changes are worked out at once into plain gains, which the audio
 * path then only reads; a new sample rate redesigns the filters from their stored frequencies.
 * processSample and processBlock run the same stages in the same order on the same filter states,
 * so a change to the arithmetic of one has to be made in the other. Settings and states sit in the
 * AmpHeadState base, the filter lists and the hooks, which inStepWith compares and takeStateOf
 * copies.
 */
#include "dsp/heads/AmpHeadMono.h"

#include "dsp/heads/HeadBiquadStep.h"

#include "dsp/Saturation.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace ModellingDSP::BrastokDSP
{
namespace
{
// 10 Hz and 5 Hz one-poles: the envelopes of the two triode stages.
constexpr float triodeEnvelopeFrequency[2] = { 10.0f, 5.0f };
// tanh (1): the limiter is normalised to unity at an input of 1.
constexpr float tanhOfOne = 0.7615942f;
} // namespace

//==============================================================================
HeadToneStack::HeadToneStack()
{
    // Designs at the default 44.1 kHz, so the sections have coefficients before the head's first
    // prepare.
    prepare (sampleRate);
}

// Each call writes type, frequency, Q and gain into the sections again from the stack's own
// members. A value set directly on a section therefore lasts only until the next prepare, and a
// changed trebleFrequency needs one to take effect.
void HeadToneStack::prepare (float fs) noexcept
{
    sampleRate = fs;

    const auto setup = [fs] (HeadBiquad& section, int type, float frequency, float sectionQ)
    {
        section.type = type;
        section.frequency = frequency;
        section.q = sectionQ;
        section.gainDb = 0.0f;
        section.design (fs);
    };

    setup (trebleFilter, 1, trebleFrequency, q);
    setup (bassFilter, 1, bassFrequency, bassQ);
    setup (midFilter, 1, midFrequency, q);
    setup (lowMidFilter, 1, midFrequency, q);
    setup (lowFilter, 0, lowFrequency, q);
}

// The return type is deduced, so this body has to stand above the first call in the file, and both
// returns have to yield float.
inline auto HeadToneStack::process (float y) noexcept
{
    // The mid band is what the other two leave, y - l - t, so with the three knobs at 1 the sum is
    // y again. The mid, low-mid and bass sections do not run here and keep the states they had.
    if (threeBand)
    {
        const float l = lowFilter.process (y);
        const float t = trebleFilter.process (y);
        return l * bass + t * treble + (y - l - t) * mid;
    }

    const float t = trebleFilter.process (y);
    const float m = midFilter.process (y);
    // The low band comes before the next two sections because they filter it, not the input.
    const float l = lowFilter.process (y);
    const float lm = lowMidFilter.process (l);
    const float b = bassFilter.process (l);
    // The bass band is subtracted, so a higher bass knob takes more of b away. The dry share
    // follows the master knob through applyMasterPosition.
    return 2.0f * (t * treble * trebleWeight + m * mid * midWeight + lm * lowMidWeight - b * bass + y * dry);
}

//==============================================================================
AmpHeadMono::AmpHeadMono()
{
    gainRange.label = "Gain";
    bassRange.label = "Bass";
    midRange.label = "Mid";
    trebleRange.label = "Treble";
    depthRange.label = "Depth";
    presenceRange.label = "Presence";
    masterRange.label = "Master";

    designOnePoles();
    dcBlocker.setup (sampleRate);
}

void AmpHeadMono::designOnePoles() noexcept
{
    triodeEnvelope1.setup (triodeEnvelopeFrequency[0], sampleRate);
    triodeEnvelope2.setup (triodeEnvelopeFrequency[1], sampleRate);
    brightFilter.setup (brightFrequency, sampleRate);
    brightCutFilter.setup (brightCutFrequency, sampleRate);
}

// Each knob becomes a gain with the ranges and dB constants in force at the time of the call, so a
// constructor has to set those first. With the default range a knob at 5 maps to 0.5, which gives
// depth and presence a gain of 1.
void AmpHeadMono::applyDefaults()
{
    brightSplit = brightSplitDefault;
    brightFrequency = brightFrequencyDefault;
    brightFilter.setup (brightFrequency, sampleRate);
    brightCutFilter.setup (brightCutFrequency, sampleRate);
    powerAmp.designBoostFilters();

    for (const char* id : { "gain", "bass", "mid", "treble", "depth", "presence", "master" })
        parameterChanged (id, 5.0f);

    for (int i = 1; i <= 9; ++i)
        parameterChanged ("special" + juce::String (i), 0.0f);
}

void AmpHeadMono::prepare (float fs)
{
    for (auto* section : preFilters)
        section->design (fs);
    for (auto* section : postFilters)
        section->design (fs);

    hookSampleRate = fs;
    for (auto* hook : specialProcesses)
        hook->prepare (fs);

    dcBlocker.setup (fs);
    // Stored before designOnePoles, which reads its rate from this member; in the other order the
    // envelopes and bright filters would be designed for the old rate.
    sampleRate = fs;
    designOnePoles();
    toneStack.prepare (fs);
    powerAmp.prepare (fs);
}

// Two straight lines in dB that meet at the knee, where both give gainKneeDb. The lower one starts
// at -60 dB for p = 0, the upper one ends at gainTopDb for p = 1.
void AmpHeadMono::applyGainLaw (float p) noexcept
{
    gainPosition = p;
    // Keeps the knee away from 0 and 1, since the two branches divide by t and by 1 - t.
    const float t = juce::jlimit (0.1f, 0.9f, gainKnee);

    // Above the knee brightGain undoes what preampGain adds, so their product stays at the knee's
    // gain. With the default knee of 0.5, 0 dB there and 2 dB at the top, p = 0.75 gives
    // preampGain 1 dB and brightGain -1 dB.
    if (p >= t)
    {
        const float g = gainKneeDb + (p - t) * (gainTopDb - gainKneeDb) / (1.0f - t);
        preampGain = juce::Decibels::decibelsToGain (g);
        brightGain = juce::Decibels::decibelsToGain (gainKneeDb - g);
    }
    else
    {
        // With the same defaults p = 0.25 gives 0.25 x 60 / 0.5 - 60 = -30 dB.
        const float g = p * (gainKneeDb + 60.0f) / t - 60.0f;
        preampGain = juce::Decibels::decibelsToGain (g);
        brightGain = 1.0f;
    }
}

void AmpHeadMono::applyMasterPosition (float m) noexcept
{
    // Goes first: it computes the masterOverKnee that the next line raises to a power. That value
    // is 0 up to the knee and 1 at full master, where the dry term reaches dryScale.
    powerAmp.applyMaster (m);
    toneStack.dry = powerAmp.dryScale * std::pow (powerAmp.masterOverKnee, 1.0f / powerAmp.dryCurve);
}

void AmpHeadMono::parameterChanged (const juce::String& id, float value)
{
    if (id == "gain")
        applyGainLaw (gainRange.map (value));
    else if (id == "bass")
        toneStack.bass = bassRange.map (value);
    else if (id == "mid")
        toneStack.mid = midRange.map (value);
    else if (id == "treble")
        toneStack.treble = trebleRange.map (value);
    else if (id == "depth")
        powerAmp.depthGain = GuitarPowerAmpModel::knobGain (depthRange.map (value), powerAmp.depthRangeDb);
    else if (id == "presence")
        powerAmp.presenceGain = GuitarPowerAmpModel::knobGain (presenceRange.map (value), powerAmp.presenceRangeDb);
    else if (id == "master")
        applyMasterPosition (masterRange.map (value));

    // Tested apart from the chain above, by substring, and passed to each hook in list order; a
    // hook has to pick out its own id.
    if (id.contains ("special"))
        for (auto* hook : specialProcesses)
            hook->parameterChanged (id, value);
}

namespace
{
// Compares the lists position by position, so the same filters in another order count as
// different.
bool sameRecords (const juce::OwnedArray<HeadBiquad>& a, const juce::OwnedArray<HeadBiquad>& b) noexcept
{
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i)
        if (! (*a.getUnchecked (i) == *b.getUnchecked (i)))
            return false;
    return true;
}

// Assigns into records that already exist and never resizes a list. With unequal lengths only the
// shared leading part is copied.
void copyRecords (juce::OwnedArray<HeadBiquad>& to, const juce::OwnedArray<HeadBiquad>& from) noexcept
{
    for (int i = 0; i < std::min (to.size(), from.size()); ++i)
        *to.getUnchecked (i) = *from.getUnchecked (i);
}
} // namespace

// The knob ranges are left out: they are read only when a knob moves, not while samples run. The
// hook counts are compared before the loop, which indexes both lists by the size of this one.
bool AmpHeadMono::inStepWith (const AmpHeadMono& other) const noexcept
{
    if (! (static_cast<const AmpHeadState&> (*this) == other) || ! sameRecords (preFilters, other.preFilters)
        || ! sameRecords (postFilters, other.postFilters) || specialProcesses.size() != other.specialProcesses.size())
        return false;

    for (int i = 0; i < specialProcesses.size(); ++i)
        if (! specialProcesses.getUnchecked (i)->inStepWith (*other.specialProcesses.getUnchecked (i)))
            return false;
    return true;
}

void AmpHeadMono::takeStateOf (const AmpHeadMono& other) noexcept
{
    // The cast picks the base's assignment, as AmpHeadMono deletes its own. The cached drive and
    // its tanh are in that base, so they move together and still match.
    static_cast<AmpHeadState&> (*this) = other;
    copyRecords (preFilters, other.preFilters);
    copyRecords (postFilters, other.postFilters);
    for (int i = 0; i < std::min (specialProcesses.size(), other.specialProcesses.size()); ++i)
        specialProcesses.getUnchecked (i)->takeStateOf (*other.specialProcesses.getUnchecked (i));
}

// Saves a tanh per sample: it is worked out again only when the drive differs from the one last
// seen.
void AmpHeadMono::followNegativeDrive() noexcept
{
    if (triodeNegativeDrive != cachedNegativeDrive) // the drive is a public constant: follow it without a setter
    {
        cachedNegativeDrive = triodeNegativeDrive;
        tanhOfNegativeDrive = std::tanh (triodeNegativeDrive);
    }
}

// Stage 0 runs on the 10 Hz envelope, any other index on the 5 Hz one. Each call advances that
// envelope by one sample, so a stage may be called once per sample.
float AmpHeadMono::triodeStage (float x, int stage) noexcept
{
    followNegativeDrive();
    return triodeHalf (x, triodeBias, triodeBiasShift, stage == 0 ? triodeEnvelope1 : triodeEnvelope2, triodeCeiling,
                       triodeFloor, triodeNegativeDrive, tanhOfNegativeDrive);
}

// With two stages an input of 0.001 reaches the first as 0.001 x 0.82 x 1.2 = 0.000984, and its
// output is multiplied by 1000 for the second. With singleTriode the second gets 0.82 directly.
// The clipper path would get 1.25.
float AmpHeadMono::preamp (float y) noexcept
{
    if (triodeMode)
    {
        y *= 0.82f;
        if (! singleTriode)
            y = triodeStage (y * 1.2f, 0);
        return triodeStage (y * 1000.0f, 1);
    }

    return asymmetricTanhClip (y * 1000.0f * 1.25f, clipKneePositive, clipKneeNegative, clipSlopePositive, clipSlopeNegative);
}

inline float AmpHeadMono::brightStage (float x, OnePole& bright, OnePole& brightCutting) const noexcept
{
    const float low = bright.process (x);
    const float high = x - low;
    // Runs even with brightCut off, so its state has followed the signal when the switch is turned
    // on.
    const float cut = brightCutting.process (x);
    // Below the knee brightGain is 1 and the highs get preampGain like the lows. Above it the
    // product holds them at the knee's gain while the lows go on rising. brightGain passes 1 only
    // if gainTopDb is below gainKneeDb; the highs then follow the knob position, up to 1 at half
    // travel.
    const float highFactor = brightGain > 1.0f ? 2.0f * std::min (gainPosition, 0.5f) : brightGain * preampGain;
    float y = low * preampGain + high * highFactor;
    if (brightCut)
        y -= cut * preampGain;
    return y;
}

float AmpHeadMono::processSample (float x)
{
    for (auto* section : preFilters)
        x = section->process (x);

    for (auto* hook : specialProcesses)
        if (! hook->isPost)
            x = hook->processSample (x);

    x *= inputLevel;
    float y = brightSplit ? brightStage (x, brightFilter, brightCutFilter) : x * preampGain;
    y = dcBlocker.process (preamp (y));

    if (limiter)
    {
        const float k = limiterDrive;
        // Dividing by k keeps the gain for small signals at 1 / tanh (1), about 1.31, whatever the
        // drive, while the ceiling falls as k grows: about 1.31 at k = 1 and 0.66 at k = 2. The
        // separate case avoids 0 / 0.
        y = k != 0.0f ? std::tanh (k * y) / tanhOfOne / k : y / tanhOfOne; // linear limit at a drive of 0
    }

    y = toneStack.process (y * preampLevel) * 0.0625f;

    if (powerAmpFirst)
        y = powerAmp.processSample (y);

    for (auto* section : postFilters)
        y = section->process (y);

    if (! powerAmpFirst)
        y = powerAmp.processSample (y);

    for (auto* hook : specialProcesses)
        if (hook->isPost)
            y = hook->processSample (y);

    return y * outputLevel;
}

namespace
{
// N sections in series over the block in one loop, their records copied into locals: the samples may alias
// the records' floats, which would keep every state in memory, and one loop lets the sections' recursions
// overlap.
template <int N>
void runSeries (HeadBiquad* const* sections, float* x, int n) noexcept
{
    std::array<HeadBiquad, N> local;
    for (int k = 0; k < N; ++k)
        local[(size_t) k] = *sections[k];

    for (int i = 0; i < n; ++i)
    {
        float v = x[i];
        for (auto& section : local)
            v = section.process (v);
        x[i] = v;
    }

    // The states have to go back into the list, or the next block would start from those of this
    // one's beginning.
    for (int k = 0; k < N; ++k)
        *sections[k] = local[(size_t) k];
}

// The list in series, four sections a loop.
void runSeries (const juce::OwnedArray<HeadBiquad>& list, float* x, int n) noexcept
{
    auto* const* sections = list.begin();
    int left = list.size();
    // Seven sections run as a loop of four and a loop of three. Each group finishes the block
    // before the next starts, so the order of the list is kept. An empty list leaves the samples
    // as they are.
    for (; left >= 4; left -= 4, sections += 4)
        runSeries<4> (sections, x, n);

    switch (left)
    {
        case 3: runSeries<3> (sections, x, n); break;
        case 2: runSeries<2> (sections, x, n); break;
        case 1: runSeries<1> (sections, x, n); break;
        default: break;
    }
}
} // namespace

// Running a stage over the whole block before the next one works because no stage here takes input
// from a later one.
void AmpHeadMono::processBlock (float* x, int n) noexcept
{
    const auto eachSample = [x, n] (auto&& step)
    {
        for (int i = 0; i < n; ++i)
            x[i] = step (x[i]);
    };

    runSeries (preFilters, x, n);

    for (auto* hook : specialProcesses)
        if (! hook->isPost)
            hook->processBlock (x, n);

    if (! brightSplit)
    {
        // The brackets repeat the grouping of processSample; float products grouped otherwise can
        // differ in the last bit.
        eachSample ([this] (float v) { return (v * inputLevel) * preampGain; });
    }
    else
    {
        auto bright = brightFilter, brightCutting = brightCutFilter; // locals: see runSeries
        eachSample ([&] (float v) { return brightStage (v * inputLevel, bright, brightCutting); });
        brightFilter = bright;
        brightCutFilter = brightCutting;
    }

    if (triodeMode)
    {
        // Once per block is enough, but it has to come before the loops: the stage lambda calls
        // triodeHalf itself and so skips the check in triodeStage.
        followNegativeDrive();
        auto envelope1 = triodeEnvelope1, envelope2 = triodeEnvelope2; // locals: see runSeries
        const auto stage = [this] (float v, OnePole& envelope)
        {
            return triodeHalf (v, triodeBias, triodeBiasShift, envelope, triodeCeiling, triodeFloor,
                               triodeNegativeDrive, tanhOfNegativeDrive);
        };
        // A single triode leaves the first envelope at rest, as preamp does; its copy goes back
        // unchanged.
        if (singleTriode)
            eachSample ([] (float v) { return v * 0.82f; });
        else
            eachSample ([&] (float v) { return stage ((v * 0.82f) * 1.2f, envelope1); });
        eachSample ([&] (float v) { return dcBlocker.process (stage (v * 1000.0f, envelope2)); });
        triodeEnvelope1 = envelope1;
        triodeEnvelope2 = envelope2;
    }
    else
    {
        eachSample ([this] (float v)
        {
            return dcBlocker.process (asymmetricTanhClip (v * 1000.0f * 1.25f, clipKneePositive, clipKneeNegative,
                                                          clipSlopePositive, clipSlopeNegative));
        });
    }

    if (limiter)
    {
        const float k = limiterDrive;
        if (k != 0.0f)
            eachSample ([k] (float v) { return std::tanh (k * v) / tanhOfOne / k; });
        else
            eachSample ([] (float v) { return v / tanhOfOne; });
    }

    {
        auto stack = toneStack; // a local: see runSeries
        eachSample ([this, &stack] (float v) { return stack.process (v * preampLevel) * 0.0625f; });
        // Writes back the whole stack, knobs and weights included, so a parameter change made
        // during the loop would be lost. Changes belong between blocks.
        toneStack = stack;
    }

    if (powerAmpFirst)
        powerAmp.processBlock (x, n);

    runSeries (postFilters, x, n);

    if (! powerAmpFirst)
        powerAmp.processBlock (x, n);

    for (auto* hook : specialProcesses)
        if (hook->isPost)
            hook->processBlock (x, n);

    eachSample ([this] (float v) { return v * outputLevel; });
}
} // namespace ModellingDSP::BrastokDSP
