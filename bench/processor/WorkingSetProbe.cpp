// What the caches cost one block of the default rig, per slot: the CPU time of a block played right after
// the one before (warm) and after every cache was emptied (cold: a sweep over a buffer larger than the last
// level cache, as a loaded machine's other programs do between two paced blocks). The difference is the
// time spent fetching the block's working set again; it grows with the memory a block touches.
//
//   bench_rig_working_set [block] [rate] [prepared]   (default 64 samples at 48 kHz, prepared for the block)
//
// A host prepares for its largest block and may then play shorter ones: "prepared" shows what the longer
// preparation costs each block.
//
// Medians over many blocks, in microseconds. A slot played alone pays the misses of the code it shares with
// the others (the slot's and the parameter plumbing), so the slots' rows do not add up to the whole block.

#include "bench/support/ProcessClocks.h"
#include "bench/support/ProcessorRig.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <cstdio>
#include <vector>

namespace
{
using vandrel::bench::clockSeconds;

// Larger than any last-level cache this runs on; a sweep writes one byte per cache line.
class CacheSweep
{
public:
    void run() noexcept
    {
        for (size_t i = 0; i < bytes.size(); i += 64)
            bytes[i] = (unsigned char) (bytes[i] + 1);
    }

private:
    std::vector<unsigned char> bytes = std::vector<unsigned char> (size_t (96) << 20);
};

double median (std::vector<double> v)
{
    std::nth_element (v.begin(), v.begin() + (std::ptrdiff_t) v.size() / 2, v.end());
    return v[v.size() / 2];
}

struct Cost
{
    double warm = 0.0, cold = 0.0;  // microseconds per block
};

// The median CPU time of `play` called `count` times at the pace of `period` (start to start), sleeping
// or spinning on the clock between the calls; `fill` runs untimed before each.
template <typename Fill, typename Play>
double pacedMedian (Fill&& fill, Play&& play, std::chrono::duration<double> period, bool spin, int count)
{
    std::vector<double> paced;
    auto next = std::chrono::steady_clock::now();
    for (int r = 0; r < count; ++r)
    {
        fill();
        const double t0 = clockSeconds (CLOCK_THREAD_CPUTIME_ID);
        play();
        paced.push_back (clockSeconds (CLOCK_THREAD_CPUTIME_ID) - t0);
        next += std::chrono::duration_cast<std::chrono::steady_clock::duration> (period);
        if (spin)
            while (std::chrono::steady_clock::now() < next) {}
        else
            std::this_thread::sleep_until (next);
    }
    return median (paced);
}

// `fill` writes the next input block (not timed), `play` plays it.
template <typename Fill, typename Play>
Cost measure (Fill&& fill, Play&& play, CacheSweep& sweep, int rounds)
{
    std::vector<double> warm, cold;
    for (int r = 0; r < rounds; ++r)
    {
        fill();
        sweep.run();
        double t0 = clockSeconds (CLOCK_THREAD_CPUTIME_ID);
        play();
        cold.push_back (clockSeconds (CLOCK_THREAD_CPUTIME_ID) - t0);
        fill();
        t0 = clockSeconds (CLOCK_THREAD_CPUTIME_ID);
        play();
        warm.push_back (clockSeconds (CLOCK_THREAD_CPUTIME_ID) - t0);
    }
    return { median (warm) * 1e6, median (cold) * 1e6 };
}
} // namespace

int main (int argc, char** argv)
{
    const int blockSize = argc > 1 ? juce::jlimit (16, 4096, std::atoi (argv[1])) : 64;
    const double rate = argc > 2 ? juce::jlimit (22050.0, 192000.0, std::atof (argv[2])) : 48000.0;
    const int prepared = argc > 3 ? juce::jlimit (blockSize, 8192, std::atoi (argv[3])) : blockSize;
    juce::ScopedNoDenormals noDenormals;
    vandrel::bench::ProcessorRig rig (rate, prepared, false);
    juce::AudioBuffer<float> hostBlock (2, blockSize);
    auto& processor = rig.processor;
    juce::MidiBuffer midi;
    CacheSweep sweep;
    constexpr int rounds = 301;

    const auto fillRig = [&] { vandrel::bench::fillNoise (hostBlock); };
    const auto playRig = [&] { processor.processBlock (hostBlock, midi); };
    for (int i = 0; i < 200; ++i)
    {
        fillRig();
        playRig();
    }

    std::printf ("Default rig, %d-sample blocks at %.0f Hz, prepared for %d: CPU us per block, median of %d\n", blockSize, rate,
                 prepared, rounds);
    std::printf ("%-28s %9s %9s %9s\n", "", "warm", "cold", "cold-warm");
    const auto row = [] (const juce::String& name, const Cost& c)
    { std::printf ("%-28s %9.2f %9.2f %9.2f\n", name.toRawUTF8(), c.warm, c.cold, c.cold - c.warm); };

    const auto whole = measure (fillRig, playRig, sweep, rounds);
    row ("whole processor block", whole);

    // The same blocks at the pace of real time (a block period from start to start), no sweep: what the
    // rest of the machine leaves of the caches between two blocks. Then again with the thread spinning on
    // the clock instead of sleeping: the core never idles, so what spinning does not take off the paced
    // cost comes from the time between blocks (the machine's other work in the shared caches), not from
    // the core's idle states.
    const auto period = std::chrono::duration<double> (blockSize / rate);
    for (const bool spin : { false, true })
        std::printf ("%-28s %9s %9.2f (median of %d paced blocks)\n", spin ? "whole block, paced, spinning" : "whole block, paced", "",
                     pacedMedian (fillRig, playRig, period, spin, 4 * rounds) * 1e6, 4 * rounds);

    // What this machine charges for memory found again after a paced pause, whatever reads it: one byte of
    // each of 256 lines on 256 pages (small objects apart), and of 4,096 lines on 64 pages one after the
    // other (long arrays), back to back and at the same pace as the rig's blocks. Set beside the rows
    // above, they tell what the pages of the rig's working set cost a paced block and what its lines do.
    // Last, arithmetic alone for as long as the rig's warm block (a chain of dependent multiply-adds on
    // registers): what a pause costs that is not memory (the core's clock after idling).
    {
        const auto machineRow = [&] (const char* name, const auto& work)
        {
            const auto nothing = [] {};
            std::vector<double> tight;
            for (int r = 0; r < rounds; ++r)
            {
                const double t0 = clockSeconds (CLOCK_THREAD_CPUTIME_ID);
                work();
                tight.push_back (clockSeconds (CLOCK_THREAD_CPUTIME_ID) - t0);
            }
            std::printf ("%-28s %9.2f %9.2f (back to back, paced)\n", name, median (tight) * 1e6,
                         pacedMedian (nothing, work, period, false, rounds) * 1e6);
        };

        std::vector<unsigned char> memory ((size_t) 1 << 24);
        std::fill (memory.begin(), memory.end(), (unsigned char) 1);
        volatile unsigned sink = 0;
        const auto readLines = [&] (size_t lines, size_t stride)
        {
            unsigned sum = 0;
            for (size_t i = 0; i < lines; ++i)
                sum += memory[i * stride];
            sink = sink + sum;
        };
        machineRow ("256 lines on 256 pages", [&] { readLines (256, 4096 + 64); });
        machineRow ("4096 lines on 64 pages", [&] { readLines (4096, 64); });

        volatile double chainSeed = 0.5;
        const auto chain = [&chainSeed] (int steps)
        {
            double x = chainSeed;
            for (int i = 0; i < steps; ++i)
                x = x * 1.0001 + 1.0e-9;
            chainSeed = x > 0.0 ? 0.5 : x;
        };
        std::vector<double> probe;
        for (int r = 0; r < 21; ++r)
        {
            const double t0 = clockSeconds (CLOCK_THREAD_CPUTIME_ID);
            chain (100000);
            probe.push_back (clockSeconds (CLOCK_THREAD_CPUTIME_ID) - t0);
        }
        const int steps = std::max (1000, (int) (100000.0 * whole.warm * 1.0e-6 / median (probe)));
        machineRow ("arithmetic alone", [&] { chain (steps); });
    }

    // Each slot alone, on a noise block, as the processor plays it.
    juce::AudioBuffer<float> scratch (2, blockSize);
    const auto slotRow = [&] (const char* kind, int i, RadeRedavuvo2::ZevoZeveviz& slot)
    {
        auto* unit = slot.getCurrentProcessor();
        const auto cost = measure ([&] { vandrel::bench::fillNoise (scratch); }, [&]
        {
            juce::dsp::AudioBlock<float> audio (scratch);
            slot.processBlock (juce::dsp::ProcessContextReplacing<float> (audio));
        }, sweep, rounds);
        row (juce::String (kind) + " " + juce::String (i) + " (" + (unit != nullptr ? unit->getName() : juce::String ("none")) + ")", cost);
    };
    slotRow ("amp", 0, processor.ampSlot);
    for (int i = 0; i < processor.cabSlots.size(); ++i)
        slotRow ("cab", i, *processor.cabSlots[i]);
    for (int i = 0; i < processor.preSlots.size(); ++i)
        slotRow ("pre", i, *processor.preSlots[i]);
    for (int i = 0; i < processor.postSlots.size(); ++i)
        slotRow ("post", i, *processor.postSlots[i]);
    std::fflush (stdout);
    std::_Exit (0);
}
