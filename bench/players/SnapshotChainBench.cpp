// Real-time factors (seconds of audio per second of CPU, counter "rtf") of one snapshot amp chain at 48 kHz
// in 64-sample stereo blocks: 1,024-sample input and output responses at 44.1 kHz around the amp core pair
// (bright cap, tone stack and power amp on), at factor indices 0 to 3 (1x to 8x).

#include "bench/support/SineBlocks.h"
#include "players/snapshot/ProfilePlayer.h"
#include "resources/generators/SnapshotWriter.h"

#include <random>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 64;

std::vector<float> response (unsigned seed)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> dist (-1.0f, 1.0f);
    std::vector<float> r (1024);
    for (size_t i = 0; i < r.size(); ++i)
        r[i] = i == 0 ? 1.0f : 0.5f * dist (rng) * std::exp (-(float) i / 200.0f);
    return r;
}

std::vector<unsigned char> snapshot()
{
    using vandrel::snapshotwriter::elementText;
    vandrel::snapshotwriter::Snapshot s;
    s.info = elementText ("Info", { { "name", "Bench" }, { "kind", "Full Rig" } });
    s.settings = elementText ("SnapshotSettings", { { "maxGain", "18" }, { "capEnabled", "1" }, { "tonestackEnabled", "1" },
                                                    { "hasPoweramp", "1" }, { "hasPresenceAndDepth", "1" } });
    s.input = response (1);
    s.output = response (2);
    std::vector<unsigned char> bytes;
    std::string problem;
    vandrel::snapshotwriter::write (s, bytes, problem);
    return bytes;
}

void SnapshotChain (benchmark::State& state)
{
    const int factorIndex = (int) state.range (0);
    const auto bytes = snapshot();

    ProfilingPlayer::ProfilePlayer chain;
    ProfilingPlayer::DescriptionHolder description;
    vandrel::EncodedPicture picture;
    chain.loadFromMemory (bytes.data(), bytes.size(), description, picture, {}, true, nullptr);
    chain.prepare ({ sampleRate, (juce::uint32) blockSize, 2 });
    chain.setOversampling (factorIndex);

    vandrel::bench::SineBlocks blocks (sampleRate, blockSize);
    const auto play = [&] (juce::dsp::AudioBlock<float>& block) { chain.process (juce::dsp::ProcessContextReplacing<float> (block)); };
    blocks.settle (play);

    if (! chain.loaded.load() || chain.oversampler.getCurrentFactorIndex() != factorIndex)
        state.SkipWithError ("the chain did not load or switch");

    for (auto _ : state)
        blocks.next (play);

    blocks.report (state, factorIndex);
}
} // namespace

BENCHMARK (SnapshotChain)->DenseRange (0, 3);
