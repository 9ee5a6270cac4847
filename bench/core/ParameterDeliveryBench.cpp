// Cost of the deferred parameter path per block: recording changes on the changing thread and
// delivering them before process(), against calling the owner's parameterChanged directly.
#include "core/GearProcessor.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace
{
const char* listXml = R"(<Parameters>
  <parameter id="p0"/><parameter id="p1"/><parameter id="p2"/><parameter id="p3"/>
  <parameter id="p4"/><parameter id="p5"/><parameter id="p6"/><parameter id="p7"/>
  <parameter id="p8"/><parameter id="p9"/><parameter id="p10"/><parameter id="p11"/>
</Parameters>)";

class Unit : public GearProcessor
{
public:
    Unit() : manager (*this, "Bench", listXml) { attachParameterListeners (manager); }
    void parameterChanged (const juce::String&, float value) override { sum += value; }
    BrastokGUI::DirtManager manager;
    float sum = 0.0f;
};

// Each iteration is one block: `changes` parameter changes, then what the slot does before process().
// Baseline: the same changes with the owner's parameterChanged called on the changing thread.
void BM_DeliveryPerBlock (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    Unit unit;
    const int changes = (int) state.range (0);
    std::vector<juce::RangedAudioParameter*> params;
    for (int i = 0; i < changes; ++i)
        params.push_back (unit.manager.parameterState.getParameter ("p" + juce::String (i % 12)));

    using Clock = std::chrono::steady_clock;
    Clock::duration direct {}, deferred {};
    float x = 0.0f;

    for (auto _ : state)
    {
        x = x > 0.9f ? 0.0f : x + 0.013f;

        auto t0 = Clock::now();
        for (auto* p : params)
        {
            p->setValue (x);
            unit.parameterChanged (p->getParameterID(), p->getValue());
        }
        auto t1 = Clock::now();
        for (auto* p : params)
            p->setValueNotifyingHost (1.0f - x);
        unit.deliverPendingParameterChanges();
        auto t2 = Clock::now();

        direct += t1 - t0;
        deferred += t2 - t1;
        benchmark::DoNotOptimize (unit.sum);
    }

    const auto ns = [&] (Clock::duration d) { return (double) std::chrono::duration_cast<std::chrono::nanoseconds> (d).count() / (double) state.iterations(); };
    state.counters["direct_ns_per_block"] = ns (direct);
    state.counters["deferred_ns_per_block"] = ns (deferred);
    state.counters["deferred_over_direct"] = ns (deferred) / std::max (ns (direct), 1e-9);
}

// A block without changes: the check every unit pays every block, against an empty virtual call.
void BM_IdleBlockCheck (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    Unit unit;
    juce::AudioBuffer<float> buffer (2, 64);
    juce::dsp::AudioBlock<float> block (buffer);
    juce::dsp::ProcessContextReplacing<float> context (block);

    using Clock = std::chrono::steady_clock;
    Clock::duration baseline {}, check {};
    for (auto _ : state)
    {
        auto t0 = Clock::now();
        unit.process (context);
        auto t1 = Clock::now();
        unit.deliverPendingParameterChanges();
        unit.process (context);
        auto t2 = Clock::now();
        baseline += t1 - t0;
        check += t2 - t1;
    }
    const auto ns = [&] (Clock::duration d) { return (double) std::chrono::duration_cast<std::chrono::nanoseconds> (d).count() / (double) state.iterations(); };
    state.counters["process_only_ns"] = ns (baseline);
    state.counters["with_delivery_check_ns"] = ns (check);
}
} // namespace

BENCHMARK (BM_DeliveryPerBlock)->Arg (1)->Arg (4)->Arg (32);
BENCHMARK (BM_IdleBlockCheck);
