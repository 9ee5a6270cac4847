// The rack equalisers: flat at 0 dB, Trutdor's gain-following Q, Lomren's shelves and its limit at low rates.

#include "core/DirtManager.h"
#include "gear/effects/RackEqualisers.h"
#include "tests/support/GearUnitRig.h"

#include <gtest/gtest.h>

#include <cmath>

using FilterMatchedParam = ModellingDSP::BrastokDSP::FilterMatchedParam;
using ProportionalQMatchedParam = ModellingDSP::BrastokDSP::ProportionalQMatchedParam;

using namespace vandrel::test;

namespace
{
struct RackEqualisers : ::testing::Test
{
    juce::ScopedJuceInitialiser_GUI juce;
};

// Largest difference between what the unit plays and its input, over a few blocks of noise.
float largestChange (GearProcessor& unit, double rate)
{
    unit.prepare ({ rate, 512, 2 });
    float largest = 0.0f;
    for (int block = 0; block < 8; ++block)
    {
        const auto input = noiseBuffer (2, 512, 0.5f, (unsigned) block + 1);
        auto out = input;
        juce::dsp::AudioBlock<float> audio (out);
        unit.process (juce::dsp::ProcessContextReplacing<float> (audio));
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 512; ++i)
                largest = std::max (largest, std::abs (out.getSample (ch, i) - input.getSample (ch, i)));
    }
    return largest;
}
} // namespace

// Every gain at 0 dB passes the signal unchanged, whatever Trutdor's "q" and at 44.1 and 96 kHz.
TEST_F (RackEqualisers, ZeroDecibelsIsFlat)
{
    for (double rate : { 44100.0, 96000.0 })
    {
        Effects::TrutdorProcessor fixed, proportional;
        proportional.parameterChanged ("q", 0.0f);
        Effects::LomrenProcessor lomren;
        EXPECT_LE (largestChange (fixed, rate), 1e-6f) << rate;
        EXPECT_LE (largestChange (proportional, rate), 1e-6f) << rate;
        EXPECT_LE (largestChange (lomren, rate), 1e-6f) << rate;
    }
}

// With "q" at 0 each band's Q follows its gain (0.11 near 0 dB, 0.35 at 6 dB, 0.7 from 12 dB on); at 1 it
// is 0.7 everywhere. Switching keeps the gains.
TEST_F (RackEqualisers, TrutdorQFollowsTheGainWhileQIsOff)
{
    struct Case
    {
        float gain, q, expected;
    };
    const Case cases[] = {
        { 0.0f, 0.0f, 0.11f }, { 1.0f, 0.0f, 0.11f }, { 6.0f, 0.0f, 0.35f }, { -6.0f, 0.0f, 0.35f },
        { 12.0f, 0.0f, 0.7f }, { -12.0f, 0.0f, 0.7f }, { 6.0f, 1.0f, 0.7f }, { 0.0f, 1.0f, 0.7f },
    };
    for (const auto& c : cases)
    {
        Effects::TrutdorProcessor unit;
        GearUnitRig rig (unit);
        rig.prepare (44100.0, 512);
        rig.set ("1k", c.gain);
        rig.set ("q", c.q);
        unit.deliverPendingParameterChanges();
        for (int block = 0; block < 2; ++block)
            EXPECT_NEAR (unit.getBand (5)[block].getQ(), c.expected, 1e-6) << c.gain << " dB, q " << c.q;
        EXPECT_NEAR (unit.getBand (4)[0].getQ(), c.q == 0.0f ? 0.11 : 0.7, 1e-6);

        // Back the other way: the gain stays.
        unit.parameterChanged ("q", 1.0f - c.q);
        EXPECT_EQ (unit.getBand (5)[1].getParameter (ProportionalQMatchedParam::gain), c.gain);
        EXPECT_EQ (unit.getBand (5)[1].getFilter().getRecord().gain, (double) c.gain);
    }
}

// The shelves' Q defaults are written ".7." and read as 0.7; a frequency change keeps each band's type.
TEST_F (RackEqualisers, LomrenKeepsItsShelves)
{
    Effects::LomrenProcessor unit;
    EXPECT_TRUE (unit.getParameterXml().contains ("id=\"lsq\" min=\"0.1\" max=\"4\" default=\".7.\""));
    for (const char* id : { "lsq", "hsq", "b1q" })
    {
        auto* parameter = unit.getDirtManager()->parameterState.getParameter (id);
        ASSERT_NE (parameter, nullptr);
        EXPECT_NEAR (parameter->convertFrom0to1 (parameter->getDefaultValue()), 0.7f, 1e-6f) << id;
    }

    const int types[] = { 6, 6, 6, 7, 8 };
    for (const char* id : { "b1freq", "b2freq", "b3freq", "lsfreq", "hsfreq" })
        unit.parameterChanged (id, 2500.0f);
    for (int band = 0; band < 5; ++band)
        for (int block = 0; block < 2; ++block)
        {
            EXPECT_EQ (unit.getBand (band)[block].getParameter (FilterMatchedParam::type), (float) types[band]) << band;
            EXPECT_EQ (unit.getBand (band)[block].getParameter (FilterMatchedParam::frequency), 2500.0f) << band;
        }
}

// At a 32 kHz host every band asked for 22,000 Hz is designed at 0.45 x the rate and stays stable.
TEST_F (RackEqualisers, LomrenBandsAtTheTopOfTheRangeStayStableAtLowRates)
{
    for (float gain : { -16.0f, 16.0f })
    {
        Effects::LomrenProcessor unit;
        for (const char* band : { "b1", "b2", "b3", "ls", "hs" })
        {
            unit.parameterChanged (juce::String (band) + "freq", 22000.0f);
            unit.parameterChanged (juce::String (band) + "gain", gain);
            unit.parameterChanged (juce::String (band) + "q", 4.0f);
        }
        unit.prepare ({ 32000.0, 512, 2 });
        for (int band = 0; band < 5; ++band)
        {
            const auto& r = unit.getBand (band)[0].getRecord();
            EXPECT_LT (std::abs (r.a2), 1.0) << band;
            EXPECT_LT (std::abs (r.a1), 1.0 + r.a2) << band;
        }

        // Noise for a second: the output settles at a level and stays there.
        float early = 0.0f, late = 0.0f;
        for (int block = 0; block < 64; ++block)
        {
            auto buffer = noiseBuffer (2, 512, 0.5f, (unsigned) block + 1);
            juce::dsp::AudioBlock<float> audio (buffer);
            unit.process (juce::dsp::ProcessContextReplacing<float> (audio));
            const float peak = buffer.getMagnitude (0, 512);
            ASSERT_TRUE (std::isfinite (peak)) << gain << " " << block;
            (block < 32 ? early : late) = std::max (block < 32 ? early : late, peak);
        }
        EXPECT_LT (late, 1.5f * early) << gain;
    }
}
