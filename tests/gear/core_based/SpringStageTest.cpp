// The spring stage of the core-based channels with a reverb: its sum at full level, the block passed bit for
// bit at level 0 with the engine's state kept, and the tail resumed from that state.

#include "gear/amps/core_based/Stimlex.h"
#include "gear/amps/core_based/Tultis.h"
#include "tests/gear/core_based/CoreBasedRig.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace vandrel::test::core_based;

namespace
{
float maxDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    float most = 0.0f;
    for (int ch = 0; ch < a.getNumChannels(); ++ch)
        for (int i = 0; i < a.getNumSamples(); ++i)
            most = std::max (most, std::abs (a.getSample (ch, i) - b.getSample (ch, i)));
    return most;
}
} // namespace

// Knob 10 gives dry x the input plus the reverb's wet path for 0.2 x the input. Knob 0: the block passes and
// the engine does not run; raised again, the stage goes on from the state it kept (the reference engine never
// saw the block played at 0).
TEST (SpringStage, SumAtFullLevelAndFrozenStateAtZero)
{
    using ModellingDSP::BrastokDSP::SpringReverb;
    struct Case
    {
        const char* what;
        const CoreBased::SpringVoicing& voicing;
        float dryAtFull;
    };
    const Case cases[] = {
        { "Tultis", CoreBased::tultis::lead.spring, 0.0f },
        { "Stimlex", CoreBased::stimlex::clean.spring, 0.6f },
    };

    for (const auto& c : cases)
    {
        auto stage = std::make_unique<CoreBased::SpringStage> (c.voicing);
        auto reference = std::make_unique<SpringReverb> (c.voicing.settings);
        stage->prepare (48000.0);
        reference->prepare (48000.0, 2);
        reference->dryGain = 0.0f;
        reference->wetGain = 1.0f;

        const auto expectSum = [&] (const juce::AudioBuffer<float>& input, const char* part)
        {
            auto out = input, wet = input;
            juce::dsp::AudioBlock<float> block (out), wetBlock (wet);
            stage->process (block);
            wetBlock.multiplyBy (0.2f);
            reference->process (wetBlock);
            auto expected = input;
            expected.applyGain (c.dryAtFull);
            for (int ch = 0; ch < 2; ++ch)
                expected.addFrom (ch, 0, wet, ch, 0, wet.getNumSamples());
            EXPECT_LT (maxDifference (out, expected), 2e-6f) << c.what << ": " << part;
            EXPECT_GT (vandrel::test::peakOf (wet), 1e-3f) << c.what << ": " << part;
        };

        stage->setLevel (10.0f);
        expectSum (vandrel::test::noiseBuffer (2, 2048, 0.5f, 3u), "first block");

        stage->setLevel (0.0f);
        EXPECT_FALSE (stage->isRunning()) << c.what;
        const auto kept = engineState (stage->getReverb());
        const auto input = vandrel::test::noiseBuffer (2, 512, 0.5f, 4u);
        auto out = input;
        juce::dsp::AudioBlock<float> block (out);
        stage->process (block);
        EXPECT_TRUE (vandrel::test::sameSamples (out, input)) << c.what;
        EXPECT_EQ (engineState (stage->getReverb()), kept) << c.what;

        stage->setLevel (10.0f);
        juce::AudioBuffer<float> silence (2, 1024);
        silence.clear();
        expectSum (silence, "tail after the pause");
    }
}
