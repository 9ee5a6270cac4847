#pragma once

// Law tables of effect units: {parameter, value, probe, expected, tolerance, what}, each case on a fresh unit
// of the catalogue, prepared at 44.1 kHz for 512-sample blocks, whose parameter is changed through its
// manager and delivered as the slot delivers it.

#include "gear/GearCatalogue.h"
#include "tests/support/GearUnitRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <span>

namespace vandrel::test
{
template <typename Unit>
struct UnitLaw
{
    const char* id;
    float value;
    std::function<float (const Unit&)> probe;
    float expected;
    float tolerance;
    const char* what;
};

// The catalogue's unit of that name as its class (a failure, and null, when it is another class).
template <typename Unit>
std::unique_ptr<Unit> makeUnit (const char* catalogueName)
{
    auto unit = RadeRedavuvo2::builtInGearFactory().create (catalogueName);
    if (auto* typed = dynamic_cast<Unit*> (unit.get()))
    {
        unit.release();
        return std::unique_ptr<Unit> (typed);
    }
    ADD_FAILURE() << catalogueName << " is not of the expected class";
    return nullptr;
}

template <typename Unit>
void checkUnitLaws (const char* catalogueName, std::span<const UnitLaw<Unit>> cases)
{
    for (const auto& c : cases)
    {
        auto unit = makeUnit<Unit> (catalogueName);
        ASSERT_NE (unit, nullptr);
        GearUnitRig rig (*unit);
        rig.prepare (44100.0, 512);
        rig.set (c.id, c.value);
        unit->deliverPendingParameterChanges();
        EXPECT_NEAR (c.probe (*unit), c.expected, c.tolerance)
            << catalogueName << ": \"" << c.id << "\" " << c.value << " -> " << c.what;
    }
}

// A stereo buffer of a sine (the same on both channels).
inline juce::AudioBuffer<float> sineBuffer (double sampleRate, float hz, int length, float amplitude, int numChannels = 2)
{
    juce::AudioBuffer<float> buffer (numChannels, length);
    for (int i = 0; i < length; ++i)
    {
        const float v = amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * hz * i / sampleRate);
        for (int ch = 0; ch < numChannels; ++ch)
            buffer.setSample (ch, i, v);
    }
    return buffer;
}

inline float decibels (float gain) { return 20.0f * std::log10 (gain); }

// Root mean square of one channel over [start, start + length).
inline float rmsOf (const juce::AudioBuffer<float>& buffer, int channel, int start, int length)
{
    return buffer.getRMSLevel (channel, start, length);
}
} // namespace vandrel::test
