// The heavy rig's restore, as a host does it: a fresh processor, prepared at 48 kHz for 64-sample blocks,
// restores the state with a unit in each of the thirteen slots (tests/support/FullRigState.h, the neural
// model player with the shared LSTM model), while a thread plays blocks at the pace of real time and the
// message loop runs. Timed until every slot plays the unit the state names and no unit loads or analyses
// any more.
//
//   bench_restore [--rounds N]
//
// Prints, per round and as medians, the milliseconds of: construction, prepare, the restore call, and
// from the restore call until every slot plays ("until playing"), and last one line
//   restore-median <until playing + restore call>
// for bench/processor/compare-restore.sh, which runs this program of two builds in turn and prints the
// ratio of the two. The phases are wall time: the machine may be loaded, so only that ratio is a claim.

#include "processor/RadeRedavuvo2AudioProcessor.h"
#include "tests/support/FullRigState.h"
#include "tests/support/TestFolders.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

double millisecondsSince (Clock::time_point start)
{
    return std::chrono::duration<double, std::milli> (Clock::now() - start).count();
}

double median (std::vector<double> v)
{
    std::sort (v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

// Every slot has a unit, plays the newest one, and nothing is built, loaded or analysed any more.
bool everySlotPlays (RadeRedavuvo2AudioProcessor& p)
{
    bool all = true;
    const auto check = [&all] (RadeRedavuvo2::ZevoZeveviz& slot)
    {
        all = all && ! slot.hasChangesInFlight() && ! slot.swapPending.load()
              && slot.getCurrentProcessor() == slot.newestProcessor && slot.isSettled();
    };
    check (p.ampSlot);
    for (auto* list : { &p.preSlots, &p.postSlots, &p.cabSlots })
        for (auto* slot : *list)
            check (*slot);
    return all;
}

struct Round
{
    double construct = 0.0, prepare = 0.0, restoreCall = 0.0, untilPlaying = 0.0;
};

Round runRound (const juce::MemoryBlock& state)
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 64;
    Round r;
    auto start = Clock::now();
    auto processor = std::make_unique<RadeRedavuvo2AudioProcessor>();
    r.construct = millisecondsSince (start);

    start = Clock::now();
    processor->setPlayConfigDetails (2, 2, rate, blockSize);
    processor->prepareToPlay (rate, blockSize);
    r.prepare = millisecondsSince (start);

    // The default gear plays first, as in a host that loads the plug-in and then its project.
    for (int i = 0; i < 200 && ! processor->isGearSettled(); ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);

    std::atomic<bool> done { false };
    std::thread audio ([&] {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        const auto period = std::chrono::duration_cast<Clock::duration> (std::chrono::duration<double> (blockSize / rate));
        auto next = Clock::now();
        while (! done)
        {
            buffer.clear();
            processor->processBlock (buffer, midi);
            next += period;
            std::this_thread::sleep_until (next);
        }
    });

    start = Clock::now();
    processor->setStateInformation (state.getData(), (int) state.getSize());
    r.restoreCall = millisecondsSince (start);
    const auto afterCall = Clock::now();
    while (! everySlotPlays (*processor) && millisecondsSince (afterCall) < 60000.0)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    r.untilPlaying = millisecondsSince (afterCall);

    done = true;
    audio.join();
    processor.reset();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    return r;
}
} // namespace

int main (int argc, char** argv)
{
    int rounds = 7;
    for (int i = 1; i < argc; ++i)
    {
        const juce::String arg (argv[i]);
        if (arg == "--rounds" && i + 1 < argc)
            rounds = juce::jlimit (1, 1000, juce::String (argv[++i]).getIntValue());
        else
        {
            std::fprintf (stderr, "usage: %s [--rounds N]\n", argv[0]);
            return 2;
        }
    }

    juce::ScopedJuceInitialiser_GUI juce;
    vandrel::test::ScopedXdgFolders folders;
    const auto state = vandrel::test::fullRigState (VANDREL_SHARED_DATA_DIR "/nam/lstm.nam");

    std::vector<double> construct, prepare, call, playing, total;
    std::printf ("%6s %12s %12s %14s %14s\n", "round", "construct", "prepare", "restore call", "until playing");
    for (int i = 0; i < rounds; ++i)
    {
        const auto r = runRound (state);
        std::printf ("%6d %12.1f %12.1f %14.1f %14.1f\n", i, r.construct, r.prepare, r.restoreCall, r.untilPlaying);
        construct.push_back (r.construct);
        prepare.push_back (r.prepare);
        call.push_back (r.restoreCall);
        playing.push_back (r.untilPlaying);
        total.push_back (r.restoreCall + r.untilPlaying);
    }
    std::printf ("%6s %12.1f %12.1f %14.1f %14.1f\n", "median", median (construct), median (prepare), median (call), median (playing));
    std::printf ("restore-median %.3f\n", median (total));
    return 0;
}
