#pragma once

// What the fixed-chain model tests share: a model's parameter list as its manager reads it, a channel of a
// unit, and the check that a set of changes leaves the output bit-identical.

#include "gear/GearLayoutTable.h"
#include "gear/GearCatalogue.h"
#include "gear/amps/fixed_chain/Drokzel.h"
#include "gear/amps/fixed_chain/FixedChainUnit.h"
#include "gear/amps/fixed_chain/Klanma.h"
#include "gear/amps/fixed_chain/StandardChannel.h"
#include "tests/support/ConvolutionWait.h"
#include "tests/support/GearUnitRig.h"

#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

namespace vandrel::test
{
// The ids of the unit's parameter list, in its order, joined by commas (the manager adds its own after them).
inline juce::String listedIds (GearProcessor& unit, int count)
{
    auto& ids = unit.getDirtManager()->parameterIds;
    return juce::StringArray (ids.begin(), std::min (count, ids.size())).joinIntoString (",");
}

// A parameter of the list as the manager reads it: int or float, range and default.
struct ListedParameter
{
    const char* id;
    bool isInt;
    float minimum, maximum, defaultValue;
};

inline void expectListedParameters (GearProcessor& unit, std::initializer_list<ListedParameter> rows)
{
    auto& manager = *unit.getDirtManager();
    for (const auto& row : rows)
    {
        auto* parameter = manager.parameterState.getParameter (row.id);
        ASSERT_NE (parameter, nullptr) << row.id;
        EXPECT_EQ (dynamic_cast<juce::AudioParameterInt*> (parameter) != nullptr, row.isInt) << row.id;
        EXPECT_EQ (parameter->getName (100), "Pawerewrameter 2") << row.id;
        const auto& range = parameter->getNormalisableRange();
        EXPECT_EQ (range.start, row.minimum) << row.id;
        EXPECT_EQ (range.end, row.maximum) << row.id;
        EXPECT_NEAR (range.convertFrom0to1 (parameter->getDefaultValue()), row.defaultValue, 1e-6f) << row.id;
    }
}

inline FixedChain::StandardChannel& channelOf (FixedChain::FixedChainUnit& unit, int index)
{
    return dynamic_cast<FixedChain::StandardChannel&> (unit.getChannel (index));
}

// Tube parameter `index` of the first stage, expecting both blocks of every stage built to hold the same.
inline float onEveryStage (const FixedChain::StandardChannel& channel, FixedChain::TubeParam index)
{
    const auto& stages = channel.getTubes().stages;
    const float first = (*stages[0])[0].getParameter (index);
    for (auto* stage : stages)
        for (auto* tube : stage->processors)
            EXPECT_EQ (tube->getParameter (index), first) << "tube index " << static_cast<int> (index);
    return first;
}

// The ids of the panel the unit hands out now, in document order, joined by commas.
inline juce::String panelIds (GearProcessor& unit)
{
    auto layout = juce::parseXML (unit.getGuiXml());
    if (layout == nullptr)
        return "(not XML)";
    juce::StringArray ids;
    for (auto* e : layout->getChildIterator())
        ids.add (e->getStringAttribute ("id"));
    return ids.joinIntoString (",");
}

// The convolvers that play now, each with whether its IR A plays: the active channel's (standard or Drokzel
// channel), or both of Klanma's.
inline std::vector<std::pair<const ModellingDSP::BrastokDSP::FixedIRConvolver*, bool>> playingConvolvers (GearProcessor& unit)
{
    if (auto* klanma = dynamic_cast<FixedChain::KlanmaProcessor*> (&unit))
        return { { &klanma->getMainConvolver(), true }, { &klanma->getGreenConvolver(), true } };

    auto& amp = dynamic_cast<FixedChain::FixedChainUnit&> (unit);
    auto& channel = amp.getChannel (amp.getSelector().getActiveChannel());
    if (auto* drokzel = dynamic_cast<FixedChain::DrokzelChannel*> (&channel))
        return { { &drokzel->getConvolver(), true } };
    auto& standard = dynamic_cast<FixedChain::StandardChannel&> (channel);
    return { { &standard.getConvolver(), standard.playsIrA() } };
}

// Silent blocks until the playing channel's impulse responses are installed and past the engines' crossfade,
// so that two units compared afterwards play alike. The rig must be prepared.
inline void settleFixedChainUnit (GearUnitRig& rig, int blockSize)
{
    juce::AudioBuffer<float> silence (2, blockSize);
    const bool installed = waitForImpulseResponse ([&]
                                                   {
                                                       silence.clear();
                                                       rig.run (silence);
                                                   },
                                                   [&]
                                                   {
                                                       for (auto [convolver, playsIrA] : playingConvolvers (rig.unit))
                                                           if ((playsIrA && convolver->getPlayingLengthA() == 0)
                                                               || convolver->getPlayingLengthB() == 0)
                                                               return false;
                                                       return true;
                                                   },
                                                   convolutionCrossfadeBlocks (rig.rate, blockSize));
    EXPECT_TRUE (installed) << rig.unit.getName() << ": the impulse responses never came into play";
}

// One change of a channel toggle and what the unit's selector makes of it.
struct ToggleStep
{
    const char* id;
    float value;
    int requested;  // the channel requested afterwards
    bool dips;      // a request: the output fades and the panel flag is set
};

// Each step delivered and played in turn on a prepared rig; once the fades are past, the requested channel
// plays at full level.
inline void expectToggleRequests (GearUnitRig& rig, FixedChain::FixedChainUnit& unit, std::initializer_list<ToggleStep> steps)
{
    for (const auto& s : steps)
    {
        unit.guiRebuildRequest = 0;
        rig.set (s.id, s.value);
        rig.playNoise (1);
        EXPECT_EQ (unit.getSelector().getRequestedChannel(), s.requested) << s.id << " " << s.value;
        EXPECT_EQ (unit.getSelector().getFadeGain() < 1.0f, s.dips) << s.id << " " << s.value;
        EXPECT_EQ (unit.guiRebuildRequest, s.dips ? 1 : 0) << s.id << " " << s.value;
        rig.playNoise (20);
        EXPECT_EQ (unit.getSelector().getActiveChannel(), s.requested) << s.id << " " << s.value;
        EXPECT_EQ (unit.getSelector().getFadeGain(), 1.0f) << s.id << " " << s.value;
    }
}

// With "power" at 0 a block of noise comes out exactly as it went in. The rig must be prepared.
inline void expectPowerOffLeavesTheBlock (GearUnitRig& rig)
{
    rig.set ("power", 0.0f);
    auto input = noiseBuffer (2, 256, 0.3f, 5);
    auto output = input;
    rig.run (output);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 256; ++i)
            ASSERT_EQ (output.getSample (ch, i), input.getSample (ch, i)) << rig.unit.getName() << " channel " << ch << " sample " << i;
}

using Changes = std::vector<std::pair<const char*, float>>;

// Two settled units of the model play the same noise at 44.1 kHz; `changes` reach one of them after the
// first blocks. Their outputs stay identical to the bit.
inline void expectUnheard (const std::function<std::unique_ptr<GearProcessor>()>& make, const Changes& changes, const char* what)
{
    auto changed = make(), kept = make();
    GearUnitRig a (*changed), b (*kept);
    a.prepare (44100.0, 256);
    b.prepare (44100.0, 256);
    settleFixedChainUnit (a, 256);
    settleFixedChainUnit (b, 256);
    for (int block = 0; block < 12; ++block)
    {
        if (block == 3)
            for (const auto& [id, value] : changes)
                a.set (id, value);

        auto x = noiseBuffer (2, 256, 0.3f, (unsigned) block + 1);
        auto y = x;
        a.run (x);
        b.run (y);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 256; ++i)
                ASSERT_EQ (x.getSample (ch, i), y.getSample (ch, i)) << what << ": block " << block << " sample " << i;
    }
}

inline std::function<std::unique_ptr<GearProcessor>()> factoryOf (const char* name)
{
    return [name] { return RadeRedavuvo2::builtInGearFactory().create (name); };
}
} // namespace vandrel::test
