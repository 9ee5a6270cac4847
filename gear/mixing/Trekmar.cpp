/*
 * Drives the signal into a compressor whose settings come from a table column per ratio choice,
 * with the attack and release knobs laid over it. Parameter changes set ramp targets and chain
 * settings, which the block callbacks then use in the order host rate, oversampled, after the
 * oversampler. The dry copy is taken before the first gain and blended in at the very end.
 * Changing "input" can also move "output": the value and a flag pass through atomics to the
 * message thread, where the parameter is set.
 */
#include "gear/mixing/Trekmar.h"

#include "dsp/BlockRamps.h"
#include "gear/mixing/MixingLayouts.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <cmath>

namespace
{
namespace mixingRows = Mixing::mixingRows;
using Mixing::MixingMenu;
using Mixing::MixingUnitData;
using Mixing::NamedSetting;
using Setting = ModellingDSP::BrastokDSP::CompressorChain::Setting;

// The constructor repeats several of these defaults by hand (-35 dB, -12 dB, choice 0, knobs at
// 4), so change both places together. "ratio" has to end at numRatioChoices - 1, and the two knobs
// have to match knobRange.
constexpr GearTexts::ParameterRow trekmarParameters[] = {
    mixingRows::power,
    { "link", 0.0f, 1.0f, 1.0f, true, mixingRows::label },
    { "input", -50.0f, 0.0f, -35.0f, false, mixingRows::label, {}, -24.0f },
    { "output", -50.0f, 0.0f, -12.0f, false, mixingRows::label, {}, -24.0f },
    { "mix", 0.0f, 100.0f, 100.0f, false, mixingRows::label },
    { "ratio", 0.0f, 4.0f, 0.0f, true, mixingRows::label },
    { "attack", 1.0f, 7.0f, 4.0f, false, mixingRows::label, {}, 4.0f },
    { "release", 1.0f, 7.0f, 4.0f, false, mixingRows::label, {}, 4.0f },
    mixingRows::dvvolume,
    mixingRows::dvrouting,
    mixingRows::dvsolo,
    mixingRows::dvoversampling,
};

constexpr MixingUnitData trekmar {
    .catalogueName = "Trekmar",
    .displayName = "Trekmar",
    .packName = "Trekmar",
    .parameters = trekmarParameters,
    .layouts = &MixingLayouts::texts,
    .outputParameter = nullptr, // "output" runs inside the oversampled path
    .hasMeter = false,          // the needle reads the compressor
    .menu = MixingMenu::oversampling,
    .largestStageCount = 3,
};

// The compressor configuration of each ratio choice, sent in row order.
struct ChoiceRow
{
    Setting setting;
    // Indexed by ratioChoice. A row with fewer values still compiles and fills up with zeros.
    float values[TrekmarProcessor::numRatioChoices];
};

// Attack and release times are absent because the knobs supply them. "autoMax" is sent from here
// but replaced at once by applyRelease, which holds the same 0.61 and 0.21 as its own starting
// values; a change to this row alone has no lasting effect.
constexpr ChoiceRow ratioChoices[] = {
    { Setting::threshold, { -48.0f, -48.0f, -48.0f, -48.0f, -55.0f } },
    { Setting::ratio, { 3.5f, 7.5f, 14.0f, 22.0f, 12.0f } },
    { Setting::hold, { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f } },
    { Setting::knee, { 3.0f, 3.0f, 3.0f, 3.0f, 1.0f } },
    { Setting::model, { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f } },
    { Setting::tcm, { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f } },
    { Setting::pdm, { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f } },
    { Setting::filter, { 20.0f, 20.0f, 20.0f, 20.0f, 20.0f } },
    { Setting::attackcurve, { 1.0f, 1.0f, 1.0f, 1.0f, 1.0f } },
    { Setting::isLin, { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f } },
    { Setting::gainCurve, { 1.0f, 1.0f, 1.0f, 1.05f, 1.1f } },
    { Setting::env2Enabled, { 1.0f, 1.0f, 1.0f, 1.0f, 1.0f } },
    { Setting::env2Attack, { 60.0f, 60.0f, 60.0f, 120.0f, 5000.0f } },
    { Setting::env2Release, { 1000.0f, 1000.0f, 1000.0f, 1000.0f, 1000.0f } },
    { Setting::env2TCM, { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f } },
    { Setting::env2PDM, { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f } },
    { Setting::env2Curve, { 1.0f, 1.0f, 1.0f, 1.0f, 1.0f } },
    { Setting::env2Mix, { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f } },
    { Setting::fgain, { 0.0f, 0.2f, 0.1f, 0.2f, -2.39f } },
    { Setting::fgaincurve, { 1.0f, 1.0f, 1.0f, 1.0f, 0.52f } },
    { Setting::isRelcast, { 0.0f, 0.0f, 0.0f, 1.0f, 1.0f } },
    { Setting::relcastAmount, { -0.2f, -0.2f, -0.2f, -0.22f, -1.01f } },
    { Setting::isAuto, { 1.0f, 1.0f, 1.0f, 1.0f, 1.0f } },
    { Setting::autoMax, { 0.61f, 0.61f, 0.61f, 0.61f, 0.21f } },
    { Setting::classicFeedback, { 0.2f, 0.2f, 0.2f, 0.57f, 1.0f } },
};

// Multiplies the fixed 175 after the chain: choice 1 gives 218.75 in all, choice 4 gives 439.25.
constexpr float makeUp[TrekmarProcessor::numRatioChoices] = { 1.0f, 1.25f, 1.44f, 1.245f, 2.51f };

// Choice 4 slows the attack, speeds the release and scales the automatic weight down.
constexpr int slowChoice = 4;

constexpr NamedSetting trekmarShaperVoicing[] = {
    { "attack", 1.0f },         { "release", 10.0f },      { "gain", 0.2616f },          { "bias", 1.0824f },
    { "mixShape", 1.0f },       { "isTransient", 0.0f },   { "isTransientMultiply", 1.0f },
    { "feedbackGain", 0.0f },   { "feedbackBias", 0.51f }, { "feedbackBiasEnabled", 1.0f },
};

// Type, Hz, q, dB, on: state-variable high-pass and a small bell after the compressor; an all-pass before.
constexpr float postFilterList[] = {
    10.0f, 8.776f, 0.71f, 0.0f, 1.0f,
    6.0f, 20.0f, 0.7f, 0.22955908f, 1.0f,
};
constexpr float preFilterList[] = {
    5.0f, 1.0f, 0.7f, 0.0f, 1.0f,
};

constexpr float trekmarGainRampSeconds = 0.02f;
constexpr const char* linkItemText = "Input/Output Link";
} // namespace

// Brings gains, ranges and chain to the default knob positions, so the unit has a full
// configuration before a parameter changes. The filter lists are passed with their number of
// floats, five per filter, not their number of filters.
TrekmarProcessor::TrekmarProcessor()
    : ChainCompressor (trekmar),
      postFilters (postFilterList, (int) std::size (postFilterList)),
      preFilters (preFilterList, (int) std::size (preFilterList))
{
    outputGain.setCurrentAndTarget (ModellingDSP::BrastokDSP::dbToGain (-12.0f));
    inputGain.setCurrentAndTarget (ModellingDSP::BrastokDSP::dbToGain (-35.0f));
    // The centres belong to knob 4, which maps to 0.5: 0.8 ms attack and 200 ms release.
    attackRange.setSkewForCentre (0.8f);
    releaseRange.setSkewForCentre (200.0f);
    dryWet.setWetProportion (1.0f);

    for (const auto& setting : trekmarShaperVoicing)
        shapers.setParameter (setting.name, setting.value);

    chain.enabled = false;
    chain.setParameter ("mix", 1.0f);
    chain.setParameter ("linked", 1.0f);

    parameterChanged ("ratio", 0.0f);
    parameterChanged ("attack", 4.0f);
    parameterChanged ("release", 4.0f);
}

TrekmarProcessor::~TrekmarProcessor() = default;

// The input gain and the all-pass run before the oversampler, so they are prepared at the host
// rate; the output gain gets the oversampled rate. Mixing the two up would change the length of
// the ramps.
void TrekmarProcessor::prepareHostRate (const juce::dsp::ProcessSpec& spec)
{
    inputGain.reset (spec.sampleRate, (double) trekmarGainRampSeconds);
    preFilters.reset();
    preFilters.prepare ((float) spec.sampleRate);
    dryWet.prepare (spec);
}

void TrekmarProcessor::processHostRate (const juce::dsp::AudioBlock<float>& block) noexcept
{
    // The block is processed in place, so the dry copy has to be taken before the input gain
    // reaches it.
    dryWet.pushDry (block, wetLatency());
    applyRamp (inputGain, block);
    preFilters.process (block);
}

void TrekmarProcessor::prepareOversampled (const juce::dsp::ProcessSpec& spec)
{
    chain.prepare (spec);
    outputGain.reset (spec.sampleRate, (double) trekmarGainRampSeconds);
    postFilters.reset();
    postFilters.prepare ((float) spec.sampleRate);
    shapers.prepare (spec.sampleRate);
}

// The gain stages surround the nonlinear steps, so their order matters: the output gain sets how
// hard the shapers are driven, and the 0.08 brings the level down just before them.
void TrekmarProcessor::processOversampled (const juce::dsp::AudioBlock<float>& block) noexcept
{
    chain.process (block);
    // A choice outside the table (only a direct call sends one) has no make-up.
    const bool known = ratioChoice >= 0 && ratioChoice < numRatioChoices;
    block.multiplyBy (175.0f * (known ? makeUp[(size_t) ratioChoice] : 1.0f));
    postFilters.process (block);
    applyRamp (outputGain, block);
    block.multiplyBy (0.08f);
    shapers.process (block);
}

void TrekmarProcessor::processAfterOversampler (const juce::dsp::AudioBlock<float>& block) noexcept
{
    // 12.5 undoes the 0.08 from before the shapers, and the 2 is real gain. It has to come before
    // the blend, or the dry signal would be raised as well.
    block.multiplyBy (12.5f * 2.0f);
    dryWet.mixWet (block);
}

// Runs the range backwards, so a higher knob is faster: 1 gives 1 ms, 4 gives 0.8 ms and 7 gives
// 0.03 ms. Choice 4 stretches the 0.8 ms to 2 ms. The knob is stored so that a ratio change can
// apply it again.
void TrekmarProcessor::applyAttack (float knob) noexcept
{
    attackKnob = knob;
    const float p = knobRange.convertTo0to1 (knob);
    float ms = attackRange.convertFrom0to1 (1.0f - p);
    if (ratioChoice == slowChoice)
        ms *= 2.5f;
    chain.setParameter (Setting::attack, ms);
}

// Knob 1 gives 5000 ms, 4 gives 200 ms and 7 gives 30 ms; choice 4 shortens the 200 ms to 70 ms.
void TrekmarProcessor::applyRelease (float knob) noexcept
{
    releaseKnob = knob;
    const float p = knobRange.convertTo0to1 (knob);
    float ms = releaseRange.convertFrom0to1 (1.0f - p);
    if (ratioChoice == slowChoice)
        ms *= 0.35f;
    chain.setParameter (Setting::release, ms);

    // Past the middle of the knob the automatic weight shrinks, by a tenth at 7.
    const float q = (std::max (p, 0.5f) - 0.5f) * 0.2f;
    // At knob 7, q is 0.1 and the weight 0.549; up to knob 4, q is 0 and it stays 0.61. For choice
    // 4 the second call replaces this value, giving 0.189 at knob 7.
    chain.setParameter (Setting::autoMax, 0.61f - 0.61f * q);
    if (ratioChoice == slowChoice)
        chain.setParameter (Setting::autoMax, 0.21f - 0.21f * q);
}

void TrekmarProcessor::unitParameterChanged (const juce::String& id, float value)
{
    if (id == "input")
    {
        inputGain.setTarget (ModellingDSP::BrastokDSP::dbToGain (value));

        // A restored state brings its own "output": the link follows the user's hand only.
        if (isLinked() && ! getDirtManager()->isDeliveringRestoredValue())
        {
            // The value is stored before the flag is raised with release order, so a thread that
            // sees the flag also sees the value. Several changes before the message thread runs
            // leave just the latest. An input of -20 dB asks for -15 dB.
            linkedOutput.store (linkedOutputDb (value), std::memory_order_relaxed);
            linkedOutputPending.store (true, std::memory_order_release);
            linkWake.request();
        }
    }
    else if (id == "attack")
    {
        applyAttack (value);
    }
    else if (id == "release")
    {
        applyRelease (value);
    }
    else if (id == "output")
    {
        outputGain.setTarget (ModellingDSP::BrastokDSP::dbToGain (value));
    }
    else if (id == "ratio")
    {
        // Truncated toward zero; a value outside the table sends no configuration.
        ratioChoice = std::isfinite (value) ? (int) std::clamp (value, -1.0f, (float) numRatioChoices) : -1;
        // The clamp ends at -1 and 5, one step outside the table on either side, so both are
        // caught here and the chain keeps its former column.
        if (ratioChoice >= 0 && ratioChoice < numRatioChoices)
            for (const auto& row : ratioChoices)
                chain.setParameter (row.setting, row.values[ratioChoice]);

        // Must follow both the new ratioChoice and the table: the knob laws depend on the choice,
        // and the table has just overwritten "autoMax". Going from choice 0 to 4 with both knobs
        // at 4 moves the attack from 0.8 to 2 ms and the release from 200 to 70 ms.
        applyRelease (releaseKnob);
        applyAttack (attackKnob);
    }
    else if (id == "mix")
    {
        dryWet.setWetProportion (value / 100.0f);
    }
    else if (id == "link")
    {
        linked.store (value == 1.0f, std::memory_order_relaxed);
    }
}

// Clears the flag before reading the value. If the audio thread stores another one in between, it
// raises the flag again and a later call picks it up. With no flag raised, nothing is set.
void TrekmarProcessor::applyLinkedOutput()
{
    if (linkedOutputPending.exchange (false, std::memory_order_acquire))
        setParameterInGesture ("output", linkedOutput.load (std::memory_order_relaxed));
}

void TrekmarProcessor::addLinkItem (juce::PopupMenu& menu)
{
    const bool wasLinked = isLinked();
    juce::PopupMenu::Item item (linkItemText);
    item.itemID = 100;
    item.setTicked (wasLinked);
    item.setEnabled (true);
    // The state is captured when the menu is built, so a click reverses the tick the user saw,
    // even if the link has changed since.
    item.setAction (menuAction ([this, wasLinked] { setParameterInGesture ("link", wasLinked ? 0.0f : 1.0f); }));
    menu.addItem (std::move (item));
}

void TrekmarProcessor::makeDrovaskMenu (juce::PopupMenu& menu)
{
    ChainCompressor::makeDrovaskMenu (menu);
    menu.addSectionHeader ("Tools");
    addLinkItem (menu);
}

// Does not call the base class, so the link item is the sole entry here that can be chosen.
void TrekmarProcessor::makeVandrelMenu (juce::PopupMenu& menu)
{
    menu.addSectionHeader (getName());
    menu.addSeparator();
    menu.addSectionHeader ("Tools");
    addLinkItem (menu);
}
