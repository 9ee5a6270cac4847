/*
 * Turns a block down with one gain per sample, detected from a key that is either the block itself
 * or the slot's dry input. processHostRate cuts the block into pieces, processPiece keeps the dry
 * signal, applies the gate and finishes with level and mix, and the meter then reads the completed
 * block. With key listen on, the filtered key replaces the signal, and the finishing and metering
 * steps are skipped. The parameter handler and the menu both work through the same "dvsidechain"
 * setting.
 */
#include "gear/mixing/Gate.h"

#include "dsp/BiquadStep.h"
#include "gear/mixing/MixingLayouts.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>

namespace
{
namespace mixingRows = Mixing::mixingRows;
using Mixing::LevelAndMix;
using Mixing::MixingMenu;
using Mixing::MixingUnitData;
using GearTexts::ParameterRow;
constexpr const char* gateLabel = mixingRows::label;

constexpr ParameterRow gateRows[] = {
    mixingRows::power,
    { "threshold", -100.0f, 0.0f, -35.0f, false, gateLabel, {}, -35.0f },
    { "attack", 0.1f, 200.0f, 1.0f, false, gateLabel, {}, 10.0f },
    { "release", 2.0f, 2000.0f, 200.0f, false, gateLabel, {}, 200.0f },
    { "hold", 0.0f, 2000.0f, 0.0f, false, gateLabel, {}, 200.0f },
    { "hp", 22.0f, 22000.0f, 22.0f, false, gateLabel, {}, 1000.0f },
    { "lp", 22.0f, 22000.0f, 22000.0f, false, gateLabel, {}, 1000.0f },
    { "key", 0.0f, 1.0f, 0.0f, true, gateLabel },
    { "level", -100.0f, 24.0f, 0.0f, false, gateLabel, {}, 0.0f },
    { "mix", 0.0f, 100.0f, 100.0f, false, gateLabel },
    mixingRows::dvvolume,
    mixingRows::dvrouting,
    mixingRows::dvsolo,
    { "dvsidechain", 0.0f, 1.0f, 0.0f, true, gateLabel },
};

constexpr MixingUnitData gateData {
    .catalogueName = "Gate",
    .displayName = "Gate",
    .parameters = gateRows,
    .layouts = &MixingLayouts::texts,
    .menu = MixingMenu::own,
};

using SimpleGateParam = ModellingDSP::BrastokDSP::SimpleGateParam;

// The key of sample i: channel 0, or the mean of the first two channels.
float keyOf (const juce::dsp::AudioBlock<const float>& block, size_t i) noexcept
{
    // Needs at least one channel and an i inside the block. Channels past the second do not count;
    // 0.6 and 0.2 give a key of 0.4.
    const float x0 = block.getSample (0, (int) i);
    return block.getNumChannels() >= 2 ? (x0 + block.getSample (1, (int) i)) * 0.5f : x0;
}
} // namespace

GateProcessor::GateProcessor()
    : MixingUnit (gateData)
{
    // These four values repeat the defaults in gateRows, so a changed default there belongs here
    // too.
    gate.setParameter (SimpleGateParam::attack, 1.0f);
    gate.setParameter (SimpleGateParam::release, 200.0f);
    gate.setParameter (SimpleGateParam::hold, 0.0f);
    gate.setParameter (SimpleGateParam::threshold, -35.0f);
}

void GateProcessor::prepareHostRate (const juce::dsp::ProcessSpec& spec)
{
    // levelAndMix must be prepared before processing, since its maximum block sets the length of
    // the pieces.
    levelAndMix.prepare (spec);
    meter.prepare ((float) spec.sampleRate);
    gate.prepare ((float) spec.sampleRate);
}

void GateProcessor::processHostRate (const juce::dsp::AudioBlock<float>& block) noexcept
{
    // The key, the pieces and the meter all read channel 0, so a block without channels has to
    // leave here.
    if (block.getNumChannels() == 0)
        return;

    LevelAndMix::inPieces (block, levelAndMix.getMaximumBlock(),
                           [this] (const juce::dsp::AudioBlock<float>& piece, size_t offset) { processPiece (piece, offset); });

    // Runs once over the whole block after the last piece, so it measures the signal with level
    // and mix applied. While listening, the levels stay as they were.
    if (! keyListen)
        meter.process (juce::dsp::AudioBlock<const float> (block), true, false);
}

void GateProcessor::processPiece (const juce::dsp::AudioBlock<float>& piece, size_t offset) noexcept
{
    // Has to come before the loop, which overwrites the piece in place; finish() needs the
    // untouched input for the mix.
    levelAndMix.keepDry (piece);

    // The slot's dry input, read only where it has samples.
    const juce::dsp::AudioBlock<const float> dryInput = externalSideChain && dryContext != nullptr
                                                            ? juce::dsp::AudioBlock<const float> (dryContext->getOutputBlock())
                                                            : juce::dsp::AudioBlock<const float>();
    const size_t dryLength = dryInput.getNumChannels() > 0 ? dryInput.getNumSamples() : 0;
    const bool stereo = piece.getNumChannels() >= 2;
    float* left = piece.getChannelPointer (0);
    float* right = stereo ? piece.getChannelPointer (1) : nullptr;

    for (size_t i = 0; i < piece.getNumSamples(); ++i)
    {
        // The dry input is indexed from the start of the block, not of the piece: at offset 512, i
        // = 3 reads dry sample 515, which exists only if the input has at least 516 samples.
        const size_t at = offset + i;
        const bool hasDry = at < dryLength;

        if (! keyListen)
        {
            // Stays 0 where the external input has run out. The detector still gets a sample each
            // time, so its timing goes on and the gate can close.
            float key = 0.0f;
            if (! externalSideChain)
                key = keyOf (piece, i);
            else if (hasDry)
                key = keyOf (dryInput, at);

            // The key is taken before either channel is scaled, and one gain serves both, which
            // keeps the stereo balance.
            const float g = gate.detect (key);
            left[i] *= g;
            if (right != nullptr)
                right[i] *= g;
            continue;
        }

        // Key listen: each channel through its own side-chain pair, low-pass first (the detector runs the
        // high-pass first on the same state).
        if (! externalSideChain)
        {
            left[i] = gate.highPass.processSample (gate.lowPass.processSample (left[i]));
            if (right != nullptr)
                right[i] = gate.spareHighPass.processSample (gate.spareLowPass.processSample (right[i]));
        }
        else if (hasDry)
        {
            // A mono dry input feeds the left channel only; the right then keeps its own signal.
            left[i] = gate.highPass.processSample (gate.lowPass.processSample (dryInput.getSample (0, (int) at)));
            if (right != nullptr && dryInput.getNumChannels() >= 2)
                right[i] = gate.spareHighPass.processSample (gate.spareLowPass.processSample (dryInput.getSample (1, (int) at)));
        }
    }

    if (! keyListen)
        levelAndMix.finish (piece);
}

// Only the frequency changes. Type, rate, q and gain are read back from the filter itself, so its
// stored rate must be current.
void GateProcessor::redesign (ModellingDSP::BrastokDSP::MatchedBiquad& filter, float frequency) noexcept
{
    ModellingDSP::BrastokDSP::designMatchedBiquad (filter, filter.type, frequency, filter.sampleRate, filter.q, filter.gain);
}

void GateProcessor::unitParameterChanged (const juce::String& id, float value)
{
    if (id == "key")
        keyListen = value == 1.0f;
    else if (id == "dvsidechain")
        externalSideChain = value == 1.0f;
    else if (id == "level")
        levelAndMix.setLevelDb (value);
    else if (id == "mix")
        levelAndMix.setMixPercent (value);
    else if (id == "attack")
        gate.setParameter (SimpleGateParam::attack, value);
    else if (id == "release")
        gate.setParameter (SimpleGateParam::release, value);
    else if (id == "hold")
        gate.setParameter (SimpleGateParam::hold, value);
    else if (id == "threshold")
        gate.setParameter (SimpleGateParam::threshold, value);
    else if (id == "hp")
    {
        // The spare filters serve the right channel in key listen and must be tuned with the main
        // pair, or the two sides would sound different.
        redesign (gate.highPass, value);
        redesign (gate.spareHighPass, value);
    }
    else if (id == "lp")
    {
        redesign (gate.lowPass, value);
        redesign (gate.spareLowPass, value);
    }
}

float GateProcessor::getMeterValue()
{
    // The power lifts low levels so the lamp shows them: 0.1 reads about 0.38 and 0.01 about 0.15.
    // Levels above 1 are held at 1.
    return juce::jlimit (0.0f, 1.0f, std::pow (meter.levels[0], 0.41666666f));
}

void GateProcessor::makeDrovaskMenu (juce::PopupMenu& menu)
{
    const auto* current = getDirtManager()->parameterState.getRawParameterValue ("dvsidechain");
    // Without the parameter the tick falls on the internal side chain.
    const int chosen = current != nullptr ? (int) current->load() : 0;

    menu.addSectionHeader ("Gate");
    menu.addSeparator();
    menu.addSectionHeader ("SideChain");

    int value = 0;
    for (const char* text : { "Internal Sidechain", "External Sidechain" })
    {
        juce::PopupMenu::Item item (text);
        item.itemID = value + 1; // 0 means "nothing chosen" to a menu
        item.setTicked (value == chosen);
        item.setEnabled (true);
        // value is captured by copy, so each item keeps its own number, 0 or 1, while the loop
        // counts on.
        item.setAction (menuAction ([this, value] { setParameterInGesture ("dvsidechain", (float) value); }));
        menu.addItem (std::move (item));
        ++value;
    }
}
