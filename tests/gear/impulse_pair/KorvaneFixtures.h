#pragma once

// Fixture models of the runtime tests: made-up data in each shape, the tables they point at, a probe that can
// set what no public call reaches, and small signal helpers.

#include "gear/impulse_pair/KorvaneModel.h"

#include <array>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace korvane_test
{
using namespace Korvane;

using Table = std::array<float, Blocks::FixedIRConvolver::tableSize>;

// One block parameter by its name (the block follows from the name), or by block and number.
struct BlockSetting
{
    constexpr BlockSetting (Block b, int i) noexcept : block (b), index (i) {}
    constexpr BlockSetting (TubeParam p) noexcept : block (Block::tube), index (static_cast<int> (p)) {}
    constexpr BlockSetting (ToneStackParam p) noexcept : block (Block::toneStack), index (static_cast<int> (p)) {}
    constexpr BlockSetting (PowerAmpParam p) noexcept : block (Block::powerAmp), index (static_cast<int> (p)) {}
    constexpr BlockSetting (InputCapParam p) noexcept : block (Block::inputCap), index (static_cast<int> (p)) {}

    Block block;
    int index;
};

// IR A and IR B unit impulses; the gain value 0.
inline constexpr Table unitPairTable = []
{
    Table t {};
    t[0] = 1.0f;
    t[1024] = 1.0f;
    return t;
}();

// Decaying noise over all 1024 floats of IR A and of IR B (fixed seed), first taps near 0.5.
inline const Table& voicedTable()
{
    static const Table table = []
    {
        Table t {};
        std::mt19937 rng (28);
        std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
        for (int i = 0; i < 1024; ++i)
        {
            t[(size_t) i] = 0.5f * noise (rng) * std::exp (-(float) i / 60.0f);
            t[(size_t) (1024 + i)] = 0.5f * noise (rng) * std::exp (-(float) i / 150.0f);
        }
        t[2048] = 1.0f;
        return t;
    }();
    return table;
}

inline constexpr BlockConstant fixtureConstants[] = {
    tubeConstant (TubeParam::drive, 2.0f),
    tubeConstant (TubeParam::inputGainB, 1.0f),
    tubeConstant (TubeParam::inputGainB, 5.14f, 1),
    toneStackConstant (ToneStackParam::trebleFrequency, 1600.0f),
    powerAmpConstant (PowerAmpParam::k1, 1.7f),
    inputCapConstant (InputCapParam::capFrequency, 800.0f),
};

// A model of the given shape with ranges whose skews differ (a mapping through the wrong range shows).
inline ModelDescriptor fixture (Shape shape, int stageCount = 3)
{
    ModelDescriptor d;
    d.name = "Fixture";
    d.shape = shape;
    if (hasImpulsePair (shape))
    {
        d.impulseTable = voicedTable().data();
        d.irALength = 512;
    }
    if (hasTubeCascade (shape))
        d.stageCount = stageCount;

    d.inputGain = -7.0f;
    d.outputGain = 0.5f;
    d.preampOutputGain = 1.25f;
    d.gainRange = { 0.0f, 23.0f, 0.001f, 0.5158363f };
    d.masterRange = { 0.0f, 0.045f, 0.001f, 1.0f };
    d.presenceRange = { -8.0f, 12.0f, 0.001f, 0.7564708f };
    d.depthRange = { -6.0f, 6.0f, 0.001f, 1.3f };
    d.bassRange = { 0.0f, 1.0f, 0.001f, 0.8f };
    d.midRange = { 0.1f, 0.9f, 0.001f, 1.2f };
    d.trebleRange = { -0.93f, 1.0f, 0.001f, 0.6f };
    d.constants = fixtureConstants;
    return d;
}

inline constexpr BlockConstant linearPowerAmp[] = { powerAmpConstant (PowerAmpParam::bypass, 1.0f) };

// A chain that is easy to follow: no tone stack, the power amp in its linear mode (output = drive x input).
inline ModelDescriptor linearFixture (Shape shape, int stageCount = 0)
{
    auto d = fixture (shape, stageCount);
    d.toneStackEnabled = 0;
    d.constants = linearPowerAmp;
    return d;
}

// Reaches what no public call sets.
template <Shape S>
struct Probe : ModelRuntime<S>
{
    using ModelRuntime<S>::ModelRuntime;
    void setMasterDrive (float drive) { this->masterDrive = drive; }
};

// A stereo (or wider) signal that a test runs through a model in blocks.
struct Signal
{
    Signal (int numChannels, int numSamples, unsigned seed = 1) : buffer (numChannels, numSamples)
    {
        std::mt19937 rng (seed);
        std::uniform_real_distribution<float> noise (-0.2f, 0.2f);
        for (int ch = 0; ch < numChannels; ++ch)
            for (int i = 0; i < numSamples; ++i)
                buffer.setSample (ch, i, noise (rng) + 0.1f * std::sin (0.03f * (float) i));
    }

    juce::AudioBuffer<float> buffer;
};

// Runs the model over the buffer in consecutive blocks of the given sizes (the last size repeats).
inline void runBlocks (ModellingDSP::AmpChannelGenericProcessor& model, juce::AudioBuffer<float>& buffer,
                       std::vector<int> sizes, bool bypassed = false)
{
    int start = 0;
    size_t k = 0;
    while (start < buffer.getNumSamples())
    {
        const int n = std::min (sizes[std::min (k++, sizes.size() - 1)], buffer.getNumSamples() - start);
        juce::dsp::AudioBlock<float> block (buffer);
        auto part = block.getSubBlock ((size_t) start, (size_t) n);
        juce::dsp::ProcessContextReplacing<float> context (part);
        context.isBypassed = bypassed;
        model.process (context);
        start += n;
    }
}

inline void runBlocks (ModellingDSP::AmpChannelGenericProcessor& model, juce::AudioBuffer<float>& buffer, int size,
                       bool bypassed = false)
{
    runBlocks (model, buffer, std::vector<int> { size }, bypassed);
}

// Every stored block setting of a model (both blocks of each pair, both tubes of each stage) and its two
// master values, for "nothing else changed" checks.
template <Shape S>
std::vector<float> settingsOf (const ModelRuntime<S>& m)
{
    std::vector<float> v { m.getMasterPosition(), m.getMasterDrive() };
    auto addPair = [&v] (const auto& pair, int count)
    {
        for (auto* block : pair.processors)
            for (int i = 0; i < count; ++i)
                v.push_back (block->getNumberedParameter (i));
    };
    // The tone stack's indices 9 and 10 read back the bass and mid of 12 and 13: left out.
    addPair (m.getPowerAmp(), 37);
    addPair (m.getToneStack(), 19);
    for (size_t block = 0; block < 2; ++block)
        for (size_t index : { 9u, 10u })
            v[2 + 74 + block * 19 + index] = 0.0f;
    addPair (m.getInputCap(), 8);
    if constexpr (ModelRuntime<S>::withTubeCascade)
        for (auto* stage : m.getTubeCascade().stages)
            addPair (*stage, 18);
    return v;
}
} // namespace korvane_test
