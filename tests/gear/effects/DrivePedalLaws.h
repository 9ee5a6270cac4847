#pragma once

// Law tables of the drive pedals: {parameter, value, probe, expected, tolerance}, each case on a fresh unit
// whose parameter is changed through its manager and delivered as the slot delivers it.

#include "gear/effects/DrivePedal.h"
#include "tests/gear/effects/UnitLaws.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <span>

namespace vandrel::test
{
using PedalProbe = std::function<float (const Effects::DrivePedal&)>;

// Parameter `index` of the clipping blocks (NaN when the two channels disagree).
inline PedalProbe clipper (ModellingDSP::BrastokDSP::ScreamerParam index)
{
    return [index] (const Effects::DrivePedal& u)
    {
        const auto& blocks = u.getClipper().processors;
        const float a = blocks[0]->getParameter (index), b = blocks[1]->getParameter (index);
        return a == b ? a : std::numeric_limits<float>::quiet_NaN();
    };
}

// The clipping stage's pre-clip gain 1 + drive B x drive A.
inline PedalProbe stageGain()
{
    using ModellingDSP::BrastokDSP::ScreamerParam;
    return [] (const Effects::DrivePedal& u) { return 1.0f + clipper (ScreamerParam::driveB) (u) * clipper (ScreamerParam::driveA) (u); };
}

inline PedalProbe groupAmount (int group)
{
    return [group] (const Effects::DrivePedal& u) { return u.getGroup (group).getAmount(); };
}

// The gain factor of a group's bank 1 or 2.
inline PedalProbe groupBank (int group, int bank)
{
    return [group, bank] (const Effects::DrivePedal& u)
    {
        const auto& g = u.getGroup (group);
        return (bank == 1 ? g.bank1 : g.bank2).getFactor();
    };
}

// The gain (dB) its filter `filter` of a group's bank 1 or 2 was last designed with.
inline PedalProbe groupFilterGain (int group, int bank, int filter)
{
    return [group, bank, filter] (const Effects::DrivePedal& u)
    {
        const auto& g = u.getGroup (group);
        return (bank == 1 ? g.bank1 : g.bank2).left[filter]->getParameter (ModellingDSP::BrastokDSP::FilterParam::gain);
    };
}

inline PedalProbe bankFactor (int bank)
{
    return [bank] (const Effects::DrivePedal& u) { return u.getBank (bank).getFactor(); };
}

inline PedalProbe rampTarget (int ramp)
{
    return [ramp] (const Effects::DrivePedal& u) { return u.getRamp (ramp).getTarget(); };
}

inline PedalProbe plainGain (int index)
{
    return [index] (const Effects::DrivePedal& u) { return u.getGain (index); };
}

inline PedalProbe switchState (int index)
{
    return [index] (const Effects::DrivePedal& u) { return u.isSwitchOn (index) ? 1.0f : 0.0f; };
}

inline PedalProbe toneStack (ModellingDSP::BrastokDSP::ToneStackParam index)
{
    return [index] (const Effects::DrivePedal& u) { return u.getToneStack()->processors[0]->getParameter (index); };
}

using LawCase = UnitLaw<Effects::DrivePedal>;

inline std::unique_ptr<Effects::DrivePedal> makePedal (const char* catalogueName) { return makeUnit<Effects::DrivePedal> (catalogueName); }

inline void checkLaws (const char* catalogueName, std::span<const LawCase> cases) { checkUnitLaws (catalogueName, cases); }

// Two fresh units of one pedal, prepared alike at 44.1 kHz for 512-sample blocks: one changed, one plain,
// fed the same noise blocks.
struct PedalPair
{
    explicit PedalPair (const char* catalogueName) : changed (makePedal (catalogueName)), plain (makePedal (catalogueName))
    {
        changedRig.prepare (44100.0, 512);
        plainRig.prepare (44100.0, 512);
    }

    // The next noise block through both.
    std::pair<juce::AudioBuffer<float>, juce::AudioBuffer<float>> play() { return { changedRig.playNoise (1), plainRig.playNoise (1) }; }

    // Both play `blocks` blocks bit for bit alike.
    void expectSameOutputs (int blocks)
    {
        for (int block = 0; block < blocks; ++block)
        {
            const auto [a, b] = play();
            for (int ch = 0; ch < a.getNumChannels(); ++ch)
                for (int i = 0; i < a.getNumSamples(); ++i)
                    ASSERT_EQ (a.getSample (ch, i), b.getSample (ch, i)) << "block " << block << ", sample " << i;
        }
    }

    std::unique_ptr<Effects::DrivePedal> changed, plain;
    GearUnitRig changedRig { *changed }, plainRig { *plain };
};

} // namespace vandrel::test
