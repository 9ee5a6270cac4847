/*
 * Runs a two-channel amp whose clean and dirty heads share one voicing and differ in a few
 * constants. voicingOf merges a channel's constants with the shared ones, and the SitvikHead
 * constructor applies the result, adds the hooks for the switches and then sends the defaults. The
 * processor passes parameters, rates and oversampling to both heads, while process() runs just the
 * selected one.
 */
#include "gear/amps/heads/Sitvik.h"

#include "gear/amps/heads/HeadLayouts.h"
#include "core/GearTexts.h"
#include "gear/amps/heads/HeadVoicing.h"

#include <cmath>

namespace ModellingDSP::BrastokDSP
{
// These two definitions answer the extern template declarations in the header; without them, other
// files using the amps would not link.
template class AmpModellerAmp<SitvikClean>;
template class AmpModellerAmp<SitvikDirty>;

// The constants in which the two Sitvik heads differ. The "special3" pairs give the head member's value with
// the switch off and on.
struct SitvikChannel
{
    // Initialised by position, off value first. The mid boost uses the same type outside this
    // struct.
    struct Pair
    {
        float off, on;
    };

    // Linear gain, dB and Hz, in that order.
    float outputLevel, gainTopDb, brightFrequency;
    Pair triodeCeiling, triodeFloor, preampLevel, inputLevel;
    BiquadSpec deep[2]; // "special4", at the end of the chain
};

namespace
{
// With "special3" on, the input level rises from 0.06 to 0.4 while the preamp level falls from 3
// to 1, so their product goes from 0.18 to 0.4. The triode limits close in from 8 and -3 to 5 and
// -1.88.
constexpr SitvikChannel cleanHeadData {
    .outputLevel = 0.39810717f, // -8 dB
    .gainTopDb = 6.0f,
    .brightFrequency = 1500.0f,
    .triodeCeiling = { 8.0f, 5.0f },
    .triodeFloor = { -3.0f, -1.88f },
    .preampLevel = { 3.0f, 1.0f },
    .inputLevel = { 0.06f, 0.4f },
    .deep = { { 6, 93.8192f, 0.5f, 5.0f }, { 6, 456.46f, 0.7f, -4.59632f } },
};

// The output level is -9 dB. Here "special3" raises both levels, taking their product from 0.9 to
// 3.45, and narrows the triode limits from 8 and -1.03 to 2.5 and -0.88.
constexpr SitvikChannel dirtyHeadData {
    .outputLevel = 0.35481337f,
    .gainTopDb = 26.0178f,
    .brightFrequency = 1200.0f,
    .triodeCeiling = { 8.0f, 2.5f },
    .triodeFloor = { -1.03f, -0.88f },
    .preampLevel = { 1.0f, 1.5f },
    .inputLevel = { 0.9f, 2.3f },
    .deep = { { 6, 80.0f, 0.5f, 5.0f }, { 6, 300.0f, 0.7f, -2.0f } },
};

// Shared by both channels, as are the post filters; a change here moves the clean and the dirty
// sound together.
constexpr BiquadSpec sitvikPreFilters[] = {
    { 7, 445.549f, 0.30594f, -41.5133f },
    { 6, 520.273f, 0.455581f, -2.93121f },
    { 7, 64.5365f, 0.33f, 12.277f },
};

constexpr BiquadSpec sitvikPostFilters[] = {
    { 6, 13715.4f, 0.439271f, 1.85572f },
    { 6, 88.6984f, 0.725804f, 2.09096f },
    { 0, 21001.7f, 0.392975f, 0.0f },
    { 5, 276.845f, 0.5f, -25.8025f },
};

// "special1": a high-pass, a 0 dB peak and a low-pass at the front of the chain.
constexpr BiquadSpec tightFilters[] = {
    { 1, 114.347f, 0.5f, -54.3204f },
    { 6, 1000.0f, 0.5f, 0.0f },
    { 0, 8878.31f, 0.5f, 0.0f },
};

// "special2": the tone stack's mid weight off and on.
constexpr SitvikChannel::Pair midBoost { 0.28f, 0.48f };

// Takes the off value of each pair, so a new head agrees with switches that start at 0. The filter
// spans point at the namespace-level arrays, which is why the record stays valid after it is
// returned.
constexpr HeadVoicing voicingOf (const SitvikChannel& c)
{
    // Designated initialisers must keep the declaration order of the structs, and a field left out
    // would become zero without an error.
    return {
        .inputLevel = c.inputLevel.off,
        .preampLevel = c.preampLevel.off,
        .outputLevel = c.outputLevel,
        .triodeBiasShift = 0.02f,
        .triodeBias = 1.71471f,
        .triodeCeiling = c.triodeCeiling.off,
        .triodeFloor = c.triodeFloor.off,
        .brightSplitDefault = true,
        .brightFrequencyDefault = c.brightFrequency,
        .brightCut = false,
        .gainKnee = 0.100759f,
        .gainTopDb = c.gainTopDb,
        .gainKneeDb = -12.7619f,
        .powerAmpFirst = false,
        .toneStack = { .threeBand = false,
                       .lowMidWeight = 0.3f,
                       .trebleWeight = 0.549321f,
                       .midWeight = midBoost.off,
                       .trebleFrequency = 1506.05f,
                       .bassFrequency = 51.9621f,
                       .midFrequency = 289.373f,
                       .lowFrequency = 219.222f,
                       .q = 0.5f,
                       .bassQ = 0.5f },
        .powerAmp = { .mode = 2,
                      .masterRangeDb = 100.0f,
                      .biasShift = 0.0f,
                      .masterKnee = 0.5f,
                      .dryScale = 0.0f,
                      .dryCurve = 0.802259f,
                      .negativeSlope = 0.0f,
                      .positiveLinear = 1.0f,
                      .compensationCeiling = 0.704088f,
                      .noCompensation = false,
                      .boostSplit = true,
                      .boostSmooth = true,
                      .boostHighMix = 0.646001f,
                      .boostSplitFrequency = 25.7349f,
                      .boostSmoothFrequency = 22000.0f,
                      .inputLevel = 4.60054f,
                      .outputLevel = 1.0f,
                      .pushPullDrive = 0.0f,
                      .presenceDepth = true,
                      .presenceFrequency = 6000.0f,
                      .depthFrequency = 200.0f,
                      .presenceRangeDb = 12.0f,
                      .depthRangeDb = 6.0f },
        .preFilters = sitvikPreFilters,
        .postFilters = sitvikPostFilters,
        .gainLaw = { 0.03f, 0.65f, 0.53569514f },   // 0.2 at mid-travel
        .masterLaw = { 0.0f, 0.78f, 2.6419277f },
    };
}

void addFilterHook (AmpHeadMono& head, const char* id, const BiquadSpec& s, bool isPost)
{
    // add() hands the new hook back, so its place in the chain can be set after construction:
    // false for the front, true for the end.
    auto* hook = head.specialProcesses.add (new FilterProcessStatic (id, s.type, s.frequency, s.q, s.gainDb));
    hook->isPost = isPost;
}

// Trigger 0 writes the off value, trigger 1 the on value.
void addModifierPair (AmpHeadMono& head, const char* id, float* member, SitvikChannel::Pair values)
{
    // One modifier carries one value for one trigger, so each member needs two; without the
    // trigger 0 entry the on value would stay after switching off. The pointer leads into the head
    // itself, so the head must stay at its address for as long as its hooks are in use.
    head.specialProcesses.add (new PreampModifier (id, member, values.off, 0));
    head.specialProcesses.add (new PreampModifier (id, member, values.on, 1));
}
} // namespace

SitvikHead::SitvikHead (const SitvikChannel& c)
{
    // Comes before the hooks and defaults, so that the defaults meet the final ranges and members.
    applyVoicing (*this, voicingOf (c));

    for (const auto& f : tightFilters)
        addFilterHook (*this, "special1", f, false);
    // This hook takes both values at once, so the mid boost needs one entry where "special3" needs
    // a pair per member.
    specialProcesses.add (new TonestackModifier ("special2", &toneStack.midWeight, midBoost.off, midBoost.on));
    // Four members under one id: a single switch changes both triode limits and both levels.
    addModifierPair (*this, "special3", &triodeCeiling, c.triodeCeiling);
    addModifierPair (*this, "special3", &triodeFloor, c.triodeFloor);
    addModifierPair (*this, "special3", &preampLevel, c.preampLevel);
    addModifierPair (*this, "special3", &inputLevel, c.inputLevel);
    for (const auto& f : c.deep)
        addFilterHook (*this, "special4", f, true);

    // Last, so that the values it sends reach a head whose ranges and hooks are complete.
    applyDefaults();
}

SitvikClean::SitvikClean() : SitvikHead (cleanHeadData) {}

SitvikDirty::SitvikDirty() : SitvikHead (dirtyHeadData) {}
} // namespace ModellingDSP::BrastokDSP

//==============================================================================
namespace
{
// The defaults agree with the state built in code: "channel" and "power" at 1 match dirtyChannel
// and powerOn, and the four specials at 0 match the off values in the voicing.
constexpr GearTexts::ParameterRow sitvikParameters[] = {
    GearTexts::switchRow ("channel", 1.0f),
    GearTexts::switchRow ("power", 1.0f),
    GearTexts::knobRow ("gain"),
    GearTexts::knobRow ("bass"),
    GearTexts::knobRow ("mid"),
    GearTexts::knobRow ("treble"),
    GearTexts::knobRow ("presence"),
    GearTexts::knobRow ("depth"),
    GearTexts::knobRow ("master"),
    GearTexts::switchRow ("special1", 0.0f),
    GearTexts::switchRow ("special2", 0.0f),
    GearTexts::switchRow ("special3", 0.0f),
    GearTexts::switchRow ("special4", 0.0f),
};
} // namespace

// Members are built in the order the header declares them, and parameterXml is declared before
// dirtManager, which reads it here. Keep that order when adding members.
SitvikProcessor::SitvikProcessor()
    : guiXml (HeadLayouts::texts().find ("Sitvik")),
      parameterXml (GearTexts::writeParameterList (sitvikParameters)),
      dirtManager (*this, "Sitvik", parameterXml)
{
    attachParameterListeners (dirtManager);
}

void SitvikProcessor::process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept
{
    // The context is a replacing one, so returning early leaves the input in the block as the
    // output.
    if (! powerOn)
        return;

    if (dirtyChannel)
        dirtyAmp.process (context);
    else
        cleanAmp.process (context);
}

void SitvikProcessor::parameterChanged (const juce::String& id, float value)
{
    // An exact comparison: 0.99 counts as off.
    const bool on = value == 1.0f;

    if (id == "power")
        powerOn = on;

    // Not an else branch: "power" and "channel" go to the heads as well, like every other id.
    dirtyAmp.parameterChanged (id, value);
    cleanAmp.parameterChanged (id, value);

    if (id == "channel")
        dirtyChannel = on;
}

void SitvikProcessor::prepare (juce::dsp::ProcessSpec spec)
{
    // Both channels are prepared, because "channel" can change between two blocks with no further
    // prepare.
    dirtyAmp.prepare (spec);
    cleanAmp.prepare (spec);
}

void SitvikProcessor::setOversampling (int choice)
{
    dirtyAmp.setIntMode (choice);
    cleanAmp.setIntMode (choice);
}

int SitvikProcessor::getLatencySamples()
{
    const auto& playing = dirtyChannel ? dirtyAmp.getLambdaProcessor() : cleanAmp.getLambdaProcessor();
    // Rounds to the nearest whole sample, halves upward: a delay of 2.5 is reported as 3. The
    // result can change with the channel as well as with the factor.
    return (int) std::lround (playing.getLatencyInSamples());
}
