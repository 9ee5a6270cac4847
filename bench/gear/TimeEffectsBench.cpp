// Real-time factors (seconds of audio per second of CPU, counter "rtf") of the delay units, the spring and
// plate reverbs, the rack chorus and the rack equalisers as a slot plays them, at 48 kHz in 64-sample stereo
// blocks. The baseline, measured in the same run: one plain feedback delay line per channel (500 ms, feedback
// 0.5, no interpolation), the least a time-based unit can cost.

#include "bench/support/SineBlocks.h"
#include "bench/support/SlotPlayer.h"
#include "gear/GearCatalogue.h"

#include <vector>

namespace
{
void Unit (benchmark::State& state, const char* catalogueName)
{
    vandrel::bench::runUnit (
        state, [catalogueName] { return RadeRedavuvo2::builtInGearFactory().create (catalogueName); },
        [] (GearProcessor&, int) { return true; });
}

void PlainFeedbackDelay (benchmark::State& state)
{
    constexpr double rate = 48000.0;
    constexpr int length = 24000; // 500 ms
    juce::ScopedNoDenormals noDenormals;
    std::vector<float> lines[2] = { std::vector<float> (length, 0.0f), std::vector<float> (length, 0.0f) };
    int position = 0;

    vandrel::bench::SineBlocks blocks (rate, 64);
    const auto play = [&] (juce::dsp::AudioBlock<float>& block)
    {
        const auto n = (int) block.getNumSamples();
        for (size_t ch = 0; ch < 2; ++ch)
        {
            float* x = block.getChannelPointer (ch);
            auto& line = lines[ch];
            int p = position;
            for (int i = 0; i < n; ++i)
            {
                const float delayed = line[(size_t) p];
                line[(size_t) p] = x[i] + 0.5f * delayed;
                x[i] = 0.7071068f * (x[i] + delayed);
                if (++p == length)
                    p = 0;
            }
        }
        position = (position + n) % length;
    };

    blocks.settle (play);
    for (auto _ : state)
        blocks.next (play);
    blocks.report (state, 0);
}

BENCHMARK (PlainFeedbackDelay)->Arg (0)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (Unit, Grilen, "Grilen")->Arg (0)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (Unit, GrilenTS, "GrilenTS")->Arg (0)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (Unit, Delay, "Delay")->Arg (0)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (Unit, DelayTS, "DelayTS")->Arg (0)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (Unit, Plunli, "Plunli")->Arg (0)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (Unit, Grikros, "Grikros")->Arg (0)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (Unit, Puvtis, "Puvtis")->Arg (0)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (Unit, ZQVerb, "ZQVerb")->Arg (0)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (Unit, Chorus, "Chorus")->Arg (0)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (Unit, Trutdor, "Trutdor")->Arg (0)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (Unit, Lomren, "Lomren")->Arg (0)->Unit (benchmark::kMicrosecond);
} // namespace
