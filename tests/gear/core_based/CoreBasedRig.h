#pragma once

#include "gear/GearCatalogue.h"
#include "gear/amps/AmpUnit.h"
#include "dsp/FilterBank.h"
#include "dsp/SpringReverb.h"
#include "gear/amps/core_based/LambdaChannel.h"
#include "gear/effects/DrivePedal.h"
#include "tests/support/GearUnitRig.h"

#include <gtest/gtest.h>

#include "tests/support/AudioCompare.h"

#include <cmath>
#include <span>
#include <utility>
#include <vector>

namespace vandrel::test::core_based
{
// Every registered core-based unit by catalogue name: the sweeps run each of them.
inline constexpr const char* units[] = { "Strusnar", "Lutwen", "Slisper", "Brovel", "HETLUND", "NisrelMetal", "NisrelFunk",
                                           "Vildar", "Prarsor", "StimlexHeavy", "Skumnis", "Sitli", "Bumfen", "Spatla",
                                           "Tultis",
                                           "StimlexClean",
                                           "StimlexCrunch",
};

// The bass units, which hold their chain themselves on the drive-pedal unit (oversampling choices 0..4).
inline constexpr const char* bassUnits[] = { "REMNEL", "SLEKUS" };

// The amp units, then the bass units.
inline std::vector<const char*> everyUnit()
{
    std::vector<const char*> all (std::begin (units), std::end (units));
    all.insert (all.end(), std::begin (bassUnits), std::end (bassUnits));
    return all;
}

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

// The channel that plays: the selector's, else the first (the one a fresh unit of its own switching plays).
inline const CoreBased::LambdaChannel& playingChannel (GearProcessor& unit)
{
    auto& amp = ampUnit (unit);
    return lambdaChannel (unit, amp.hasSelector() ? amp.getSelector().getActiveChannel() : 0);
}

// The oversampling choice the unit plays at: the playing channel's factor index, or a bass unit's
// distortion stage's.
inline int factorInUse (GearProcessor& unit)
{
    if (auto* bass = dynamic_cast<Effects::DrivePedal*> (&unit))
        return bass->getClipper().getIndexInUse();
    return playingChannel (unit).getLambda().getCurrentFactorIndex();
}

// The largest oversampling choice of the unit's table: 3 for the lambda channels ({1, 2, 4, 8}), 4 for the
// bass units' oversampling host ({1, 2, 4, 8, 16}).
inline int largestChoice (GearProcessor& unit) { return dynamic_cast<Effects::DrivePedal*> (&unit) != nullptr ? 4 : 3; }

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

// A few values of a spring reverb's running state: unchanged exactly when the engine did not run.
inline std::vector<float> engineState (const ModellingDSP::BrastokDSP::SpringReverb& reverb)
{
    std::vector<float> state;
    for (const auto& channel : reverb.channels)
        state.insert (state.end(), { channel.d1.lastOutput, channel.d3.lastOutput, channel.d4.lastOutput, channel.bandPass1.envelope });
    return state;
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

using Settings = std::vector<std::pair<const char*, float>>;

// What a fresh unit prepared at 48 kHz plays after `settings`: the last of `blocks` blocks of 512 samples of a
// continuing sine (0.5 at 220 Hz unless given), by default long past a channel fade.
inline juce::AudioBuffer<float> playAfter (const char* name, const Settings& settings, int blocks = 24, float amplitude = 0.5f,
                                           double hz = 220.0)
{
    auto unit = make (name);
    GearUnitRig rig (*unit);
    rig.prepare (48000.0, 512);
    for (const auto& [id, value] : settings)
        rig.set (id, value);
    juce::AudioBuffer<float> buffer (2, 512);
    for (int b = 0; b < blocks; ++b)
    {
        fillSine (buffer, (long) b * 512, rig.rate, amplitude, hz);
        rig.run (buffer);
    }
    return buffer;
}

// Two settings of one unit that must sound the same, or not.
struct SettingsPair
{
    const char* what;
    Settings a, b;
    bool same;
};

inline void expectSameOrNot (const char* name, std::span<const SettingsPair> cases)
{
    for (const auto& c : cases)
        EXPECT_EQ (sameSamples (playAfter (name, c.a), playAfter (name, c.b)), c.same) << name << ": " << c.what;
}
} // namespace vandrel::test::core_based
