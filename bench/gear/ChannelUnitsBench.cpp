// Real-time factors (seconds of audio per second of CPU, counter "rtf") of the gate, the filter unit, the
// drum gate and the transient shaper as a slot plays them, at 48 kHz in 64-sample stereo blocks of a sine:
// the gate keyed from the slot's dry input, the drum gate with its bleed on, the shaper with both stages
// working.

#include "bench/support/SlotPlayer.h"
#include "gear/GearCatalogue.h"

#include <vector>

namespace
{
// One slot dry input of 64 samples of noise, kept for the whole run.
struct DryInput
{
    std::vector<float> left = std::vector<float> (64), right = std::vector<float> (64);
    float* channels[2] { left.data(), right.data() };
    juce::dsp::AudioBlock<float> block { channels, 2, 64 };
    juce::dsp::ProcessContextReplacing<float> context { block };

    DryInput()
    {
        juce::Random random (1);
        for (size_t i = 0; i < 64; ++i)
            left[i] = right[i] = random.nextFloat() * 0.4f - 0.2f;
    }
};

void set (GearProcessor& unit, const char* id, float value)
{
    auto* parameter = unit.getDirtManager()->parameterState.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

void Unit (benchmark::State& state, const char* catalogueName, std::vector<std::pair<const char*, float>> settings)
{
    DryInput dry;
    vandrel::bench::runUnit (
        state,
        [&]
        {
            auto unit = RadeRedavuvo2::builtInGearFactory().create (catalogueName);
            for (auto [id, value] : settings)
                set (*unit, id, value);
            unit->dryContext = &dry.context;
            return unit;
        },
        [] (GearProcessor&, int) { return true; });
}

BENCHMARK_CAPTURE (Unit, GateExternalKey, "Gate", { { "dvsidechain", 1.0f }, { "threshold", -40.0f }, { "mix", 80.0f } })
    ->Arg (0)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (Unit, HPLP, "HPLP", { { "hphz", 80.0f }, { "lphz", 9000.0f }, { "mix", 80.0f } })->Arg (0)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (Unit, DrumGateBleed, "DrumGate", { { "bleed", 1.0f }, { "bleedshape", 30.0f }, { "detectorhp", 200.0f } })
    ->Arg (0)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (Unit, Transient, "Transient", { { "attack", 5.0f }, { "sustain", -3.0f }, { "attackshape", 3.0f } })
    ->Arg (0)->Unit (benchmark::kMicrosecond);
} // namespace
