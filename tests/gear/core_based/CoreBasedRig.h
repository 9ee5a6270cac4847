#pragma once

#include "gear/GearCatalogue.h"
#include "gear/amps/AmpUnit.h"
#include "dsp/FilterBank.h"
#include "gear/amps/core_based/LambdaChannel.h"
#include "tests/support/GearUnitRig.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vandrel::test::core_based
{
// Every registered core-based unit by catalogue name: the sweeps run each of them.
inline constexpr const char* units[] = { "Strusnar", "Lutwen", "Slisper", "Brovel", "HETLUND", "NisrelMetal", "NisrelFunk",
                                           "Vildar", "Prarsor", "StimlexHeavy" };

inline std::unique_ptr<GearProcessor> make (const char* name)
{
    auto unit = RadeRedavuvo2::builtInGearFactory().create (name);
    EXPECT_NE (unit->getDirtManager(), nullptr) << name;
    return unit;
}

inline Amps::AmpUnit& ampUnit (GearProcessor& unit) { return dynamic_cast<Amps::AmpUnit&> (unit); }

inline const CoreBased::LambdaChannel& lambdaChannel (GearProcessor& unit, int index)
{
    return dynamic_cast<const CoreBased::LambdaChannel&> (ampUnit (unit).getChannel (index));
}

// Switches the unit's channel through the parameter that does it ("channel", or Vildar's "nochannel"); a unit
// without either is left alone.
inline void setChannel (GearUnitRig& rig, float value)
{
    for (const char* id : { "channel", "nochannel" })
        if (rig.unit.getDirtManager()->hasParameter (id))
            return rig.set (id, value);
}

// Every entry of the list is designed for the rate from its stored band (the cookbook design of its type).
inline void expectDesignedAt (const ModellingDSP::BrastokDSP::BiquadList& list, float rate, const std::string& what)
{
    for (int i = 0; i < list.size(); ++i)
    {
        const auto& entry = *list[i];
        ModellingDSP::BrastokDSP::BiquadSection expected;
        ModellingDSP::BrastokDSP::designBiquad (expected, entry.type, entry.frequency, rate, entry.q, entry.gain);
        EXPECT_EQ (entry.sampleRate, rate) << what << " entry " << i;
        for (const auto* section : { &entry.left, &entry.right })
            EXPECT_TRUE (section->b0 == expected.b0 && section->b1 == expected.b1 && section->b2 == expected.b2
                         && section->a1 == expected.a1 && section->a2 == expected.a2)
                << what << " entry " << i;
    }
}

// A sine of the given amplitude on every channel of the buffer, continuing from sample `start` of the tone.
inline void fillSine (juce::AudioBuffer<float>& buffer, long start, double rate, float amplitude = 0.5f, double hz = 220.0)
{
    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        const float v = amplitude * (float) std::sin (2.0 * juce::MathConstants<double>::pi * hz * (double) (start + i) / rate);
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            buffer.setSample (ch, i, v);
    }
}

// Plays a continuing sine through the rig in blocks of the buffer's length; `check` sees each block's output.
template <typename Check>
void playSine (GearUnitRig& rig, juce::AudioBuffer<float>& buffer, long& position, int blocks, Check&& check)
{
    for (int b = 0; b < blocks; ++b)
    {
        fillSine (buffer, position, rig.rate);
        position += buffer.getNumSamples();
        rig.run (buffer);
        check (buffer);
    }
}
} // namespace vandrel::test::core_based
