// The preset panel's search over an index of N preset folders, every one matching each keystroke: the
// longest hold of the message thread (the keystroke's own slice or a later one, counter "longest_ms") and
// the whole search ("total_ms"), and the longest hold as a ratio to that of a 100-folder index measured
// in the same run ("longest_vs_100"): bounded slices keep it near 1 whatever N.

#include "presets/NewPresetBrowser.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

namespace
{
struct SearchRig
{
    juce::ScopedJuceInitialiser_GUI juce;
    PresetPanelState state;
    NewPresetBrowser panel { state };
    int typed = 0;

    explicit SearchRig (int folders)
    {
        auto lists = std::make_shared<vandrel::PresetIndexLists>();
        for (int i = 0; i < folders; ++i)
        {
            const auto folder = "/presets/Rock Set " + juce::String (i).paddedLeft ('0', 5);
            lists->presetFolders.add ({ folder + "/Take.zqpreset", folder + "/Rocker.zqpreset" });
        }
        panel.setSize (600, 400);
        panel.setPresetIndex (lists);
    }

    // One keystroke and the slices after it, as the message loop runs them; seconds of the longest.
    double keystroke (double& total)
    {
        using Clock = std::chrono::steady_clock;
        panel.searchBox.setText (++typed % 2 == 0 ? "rock" : "roc", false);
        double longest = 0.0;
        total = 0.0;
        auto start = Clock::now();
        panel.searchPresets();
        for (bool more = true;;)
        {
            const double held = std::chrono::duration<double> (Clock::now() - start).count();
            longest = std::max (longest, held);
            total += held;
            if (! more)
                break;
            start = Clock::now();
            more = panel.continueSearch();
        }
        return longest;
    }
};

void search (benchmark::State& state)
{
    double baselineTotal = 0.0, baseline = 0.0;
    {
        SearchRig small (100);
        for (int i = 0; i < 5; ++i)
            baseline = std::max (baseline, small.keystroke (baselineTotal));
    }
    SearchRig rig ((int) state.range (0));
    double longest = 0.0, total = 0.0;
    for (auto _ : state)
        longest = std::max (longest, rig.keystroke (total));
    state.counters["longest_ms"] = longest * 1000.0;
    state.counters["total_ms"] = total * 1000.0;
    state.counters["longest_vs_100"] = longest / std::max (baseline, 1e-9);
}
} // namespace

BENCHMARK (search)->Arg (1000)->Arg (10000)->Iterations (4)->Unit (benchmark::kMillisecond);
