#pragma once

// What the tests of the models' data share: the unit the factory builds, a model in its own shape, a unit
// played as its slot plays it until its impulse responses sound, the level of a test tone through it, and
// the audio thread's allocation check.

#include "gear/GearCatalogue.h"
#include "gear/impulse_pair/KorvaneModel.h"
#include "gear/impulse_pair/KorvaneProcessor.h"
#include "tests/support/AllocGuard.h"
#include "tests/support/ConvolutionWait.h"
#include "tests/support/GearUnitRig.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vandrel::test
{
// The unit the gear factory builds for a second-generation name, as a slot gets it.
inline std::unique_ptr<KorvaneProcessor> makeKorvaneUnit (const char* name)
{
    auto made = RadeRedavuvo2::builtInGearFactory().create (name);
    if (dynamic_cast<KorvaneProcessor*> (made.get()) == nullptr)
    {
        ADD_FAILURE() << name << " is not built as the hosting unit";
        return std::make_unique<KorvaneProcessor> (name);
    }
    return std::unique_ptr<KorvaneProcessor> (static_cast<KorvaneProcessor*> (made.release()));
}

// Calls `check` with the model's runtime, whatever its shape.
template <typename Check>
void withModelRuntime (ModellingDSP::AmpChannelGenericProcessor* model, Check&& check)
{
    using namespace Korvane;
    if (auto* full = dynamic_cast<ModelRuntime<Shape::full>*> (model))
        check (*full);
    else if (auto* pairOnly = dynamic_cast<ModelRuntime<Shape::pairOnly>*> (model))
        check (*pairOnly);
    else if (auto* cascadeOnly = dynamic_cast<ModelRuntime<Shape::cascadeOnly>*> (model))
        check (*cascadeOnly);
    else if (auto* bare = dynamic_cast<ModelRuntime<Shape::bare>*> (model))
        check (*bare);
    else
        ADD_FAILURE() << "no second-generation model";
}

// Whether both engines of a model's impulse pair run the responses it loaded (a model without a pair: true).
inline bool impulsePairInstalled (ModellingDSP::AmpChannelGenericProcessor* model)
{
    bool installed = true;
    withModelRuntime (model, [&] (const auto& m)
    {
        if constexpr (std::decay_t<decltype (m)>::withImpulsePair)
            installed = m.getIrConvolver().getPlayingLengthA() > 0
                     && m.getIrConvolver().getPlayingLengthB() > 0;
    });
    return installed;
}

// Silent blocks until the unit's impulse responses play, then past the engines' crossfade and the fade of
// the rig's oversampling choice (50 ms each).
inline void settleKorvaneUnit (GearUnitRig& rig, KorvaneProcessor& unit, int blockSize)
{
    juce::AudioBuffer<float> silence (2, blockSize);
    const bool installed = waitForImpulseResponse ([&]
                                                   {
                                                       silence.clear();
                                                       rig.run (silence);
                                                   },
                                                   [&] { return impulsePairInstalled (unit.getModel()); },
                                                   2 * convolutionCrossfadeBlocks (rig.rate, blockSize));
    EXPECT_TRUE (installed) << unit.getName() << ": the impulse responses never came into play";
}

// The RMS of `buffer` played through a settled unit in blocks, over its last 0.1 s and the quieter of the
// two channels; a sample that is not finite fails the test and gives -1.
inline float playedLevel (GearUnitRig& rig, juce::AudioBuffer<float>& buffer, int blockSize)
{
    const int length = buffer.getNumSamples();
    rig.runInBlocks (buffer, { blockSize });

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < length; ++i)
            if (! std::isfinite (buffer.getSample (ch, i)))
            {
                ADD_FAILURE() << "sample " << i << " of channel " << ch << " is not finite";
                return -1.0f;
            }

    const int tail = std::min (length, (int) (0.1 * rig.rate));
    return std::min (buffer.getRMSLevel (0, length - tail, tail), buffer.getRMSLevel (1, length - tail, tail));
}

// The level of a 440 Hz sine at -20 dBFS on both channels after `seconds` of it (playedLevel).
inline float sineLevel (GearUnitRig& rig, double seconds, int blockSize)
{
    const int length = (int) (seconds * rig.rate);
    juce::AudioBuffer<float> buffer (2, length);
    for (int i = 0; i < length; ++i)
    {
        const auto v = 0.1f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 440.0 * i / rig.rate);
        buffer.setSample (0, i, v);
        buffer.setSample (1, i, v);
    }
    return playedLevel (rig, buffer, blockSize);
}

// The level of uniform noise of peak 0.3 on both channels after `seconds` of it (playedLevel).
inline float noiseLevel (GearUnitRig& rig, double seconds, int blockSize)
{
    auto buffer = noiseBuffer (2, (int) (seconds * rig.rate), 0.3f, 17);
    return playedLevel (rig, buffer, blockSize);
}

// Blocks with every knob, the power switch and the oversampling choice changing between them: neither the
// delivery of the changes nor the processing allocates.
inline void expectNoAllocationWhilePlaying (KorvaneProcessor& unit)
{
    const juce::StringArray knobs { "gain", "bass", "mid", "treble", "presence", "depth", "master", "tone" };
    GearUnitRig rig (unit);
    rig.prepare (48000.0, 256);
    auto buffer = noiseBuffer (2, 256, 0.3f);
    rig.run (buffer);

    for (int step = 0; step < 30; ++step)
    {
        for (auto& id : knobs)
            rig.set (id, (float) ((step * 3) % 11));
        rig.set ("power", step % 7 == 3 ? 0.0f : 1.0f);
        rig.oversamplingChoice = (step / 6) % 5;
        EXPECT_NO_ALLOCATION (rig.run (buffer));
    }
}
} // namespace vandrel::test
