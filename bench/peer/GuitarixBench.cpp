// Our rig beside Guitarix's, in one process: the CPU time per block of our processor's default rig (Kosdor
// 1959 through the two default CabLoaders) against Guitarix's LV2 chain, hosted through JUCE's LV2 hosting,
// and the cost of every catalogue unit against that chain.
//
//   bench_peer_guitarix [rig] [units] [--rounds N] [--only TEXT]
//
// "rig": our default rig / Guitarix's chain at 48 kHz in blocks of 16, 64 and 512 samples and at 96 kHz in
// blocks of 64. "units": every unit the gear browser offers, played as its slot plays it (SlotPlayer.h) at
// 48 kHz in 64-sample stereo blocks, at its defaults and at its heaviest settings (slot oversampling choice
// 4 and its own "dvoversampling" at its maximum where it has one), each as a real-time factor and as its
// cost / the Guitarix chain's cost; then the units under 10x real time at their heaviest settings and the
// fifteen slowest at their defaults. Both run when neither is named. --only: the units whose menu name
// holds TEXT. --rounds: measured rounds per case (default 41 for the rig, 15 per unit). Each rig case runs in a
// process of its own (this program with --case RATE BLOCK), run again when Guitarix brings it down.
//
// Guitarix's chain (bench/support/GuitarixChain.h): its stereo amp, then its cabinet on each channel, as our
// rig plays the stereo pair through one amp slot and then the cabinet slots, every control at its default.
//
// How it is measured, and why:
// - Both sides play the same stereo 110 Hz sine (SineBlocks) under ScopedNoDenormals, as an audio callback.
// - Blocks are played at the pace of real time, as a host's callback plays them. Guitarix's convolvers run
//   their longer partitions on threads of their own that must keep up with the blocks: played back to back
//   faster than real time they fall behind and Guitarix stops its cabinets ("convolver didn't run" on its
//   output), which would leave the amp alone to measure. Paced blocks also find colder caches than a tight
//   loop, so our figures here are higher than bench_processor's.
// - A side's cost per block: the measuring thread's CPU time inside its blocks (CLOCK_THREAD_CPUTIME_ID around
//   each, so not the waits), plus the CPU time the process's other threads spend while it plays a group of
//   blocks and 2 ms after (work they finish late), divided by the blocks: the convolvers' threads count.
//   That share off the measuring thread is printed ("off"). Each round plays one group per side, the sides
//   alternating and taking turns to go first; a side's cost is the median over the rounds. Only ratios
//   and real-time factors are printed: the machine may be loaded.
// - Work a side's threads finish after its turn falls into the other side's turn there. The rig's last
//   columns ("by owner") give the threads Guitarix's chain started (its convolvers) to Guitarix whenever
//   they run, read from their own CPU clocks, and leave out JUCE's LV2 host worker thread, which polls
//   every millisecond whichever side plays (the host's overhead, neither plug-in's work); every other thread
//   counts as above.
// - Before and after measuring, each cabinet plays an impulse: a response shorter than 10 ms means its
//   convolver is not running. A chain that fails the first probe is built again, a case whose chain fails
//   the second is measured again with a new chain (up to three times each); a case that still fails is
//   marked "cabinets stopped" (its Guitarix figure then holds little more than the amp).
//
// Without the Guitarix plug-ins the rig comparison is skipped with a message and the units print real-time
// factors only.

#include "bench/support/CatalogueUnits.h"
#include "bench/support/GuitarixChain.h"
#include "bench/support/ProcessClocks.h"
#include "bench/support/ProcessorRig.h"
#include "bench/support/SlotPlayer.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

namespace
{
using vandrel::bench::GuitarixChain;
using vandrel::bench::SineBlocks;
using Clock = vandrel::bench::PaceClock;

using vandrel::bench::processThreads;
const auto cpuSeconds = vandrel::bench::clockSeconds;

// Reads the CPU time of some of this process's threads through the kernel's per-thread clocks (the clock id
// of a thread id: its complement shifted by three, the per-thread bit and the scheduler clock): those in
// `ids`, or with `allBut`, every thread but those, threads started later included (a plug-in may restart
// its worker threads while it plays).
class ThreadClocks
{
public:
    ThreadClocks (std::vector<pid_t> ids, bool allBut) : listed (std::move (ids)), complement (allBut) { sinceLast(); }

    // CPU seconds the threads spent since the last call (a thread started since then: all of its time).
    double sinceLast()
    {
        double total = 0.0;
        std::vector<std::pair<pid_t, double>> now;
        for (const pid_t tid : complement ? processThreads() : listed)
        {
            if (complement && std::binary_search (listed.begin(), listed.end(), tid))
                continue;
            const double t = seconds (tid);
            if (t < 0.0)
                continue;
            const auto known = std::find_if (last.begin(), last.end(), [tid] (const auto& e) { return e.first == tid; });
            if (known != last.end())
                total += std::max (0.0, t - known->second);
            else if (counting)
                total += t;
            now.emplace_back (tid, t);
        }
        last = std::move (now);
        counting = true;
        return total;
    }

private:
    static double seconds (pid_t tid) { return vandrel::bench::threadSeconds (tid); }

    std::vector<pid_t> listed;
    bool complement;
    std::vector<std::pair<pid_t, double>> last;
    bool counting = false;
};

double median (std::vector<double> values)
{
    std::nth_element (values.begin(), values.begin() + (std::ptrdiff_t) values.size() / 2, values.end());
    return values[values.size() / 2];
}

// JUCE's LV2 host, its world loaded once (every bundle on the default LV2 path); main owns it.
juce::LV2PluginFormat* lv2Host = nullptr;

// One side of a comparison: plays a stereo block in place.
using Play = std::function<void (juce::dsp::AudioBlock<float>&)>;

// Plays blocks at the pace of real time: each starts one block's duration after the one before.
class Pacer
{
public:
    Pacer (double rate, int blockSize) : period (vandrel::bench::blockPeriod (rate, blockSize)) {}

    // Returns the measuring thread's CPU seconds spent in the blocks (not in the waits between them).
    template <typename Process>
    double play (SineBlocks& blocks, Process&& process, int count)
    {
        double busy = 0.0;
        auto next = Clock::now();
        for (int i = 0; i < count; ++i)
        {
            const double start = cpuSeconds (CLOCK_THREAD_CPUTIME_ID);
            blocks.next (process);
            busy += cpuSeconds (CLOCK_THREAD_CPUTIME_ID) - start;
            next += period;
            std::this_thread::sleep_until (next);
        }
        return busy;
    }

    const Clock::duration period;
};

// Chains are never freed (GuitarixChain.h says why): main ends with _Exit. A run builds a handful.
struct KeepChain
{
    void operator() (GuitarixChain*) const noexcept {}
};
using ChainPtr = std::unique_ptr<GuitarixChain, KeepChain>;

// [measuring thread] One stereo block through Guitarix's chain.
void playChain (GuitarixChain& chain, juce::dsp::AudioBlock<float>& audio)
{
    chain.play (audio.getChannelPointer (0), audio.getChannelPointer (1), (int) audio.getNumSamples());
}

// A Guitarix chain whose cabinets convolve after one second of audio, or null (with the reason printed).
ChainPtr makeRunningChain (double rate, int blockSize)
{
    for (int attempt = 0; attempt < 3; ++attempt)
    {
        ChainPtr chain (new GuitarixChain (*lv2Host, rate, blockSize));
        SineBlocks blocks (rate, blockSize);
        if (! chain->isValid())
            return nullptr;
        const auto play = [&] (juce::dsp::AudioBlock<float>& b) { playChain (*chain, b); };
        chain->startConvolvers ([&] { blocks.next (play); });
        Pacer (rate, blockSize).play (blocks, play, (int) rate / blockSize);
        if (chain->cabinetsConvolve())
            return chain;
    }
    std::printf ("warning: Guitarix's cabinets do not convolve at %.0f Hz in blocks of %d\n", rate, blockSize);
    return nullptr;
}

// The median cost per block of each side, in CPU seconds of the whole process, and the median share of it
// spent off the measuring thread: `rounds` rounds of `blocksPerRound` blocks per side at the pace of real
// time, the sides alternating and taking turns to go first. perBlockByOwner holds each side's cost with the
// time of the threads started after `before` (those of side `owner`) given to `owner` whenever it falls (work
// they finish late lands in the other side's turn), the host's own threads (`host`) given to neither, and
// the rest of the off-thread time as above.
struct Costs
{
    std::vector<double> perBlock, offThread, perBlockByOwner;
};

Costs measure (std::vector<Play>& sides, SineBlocks& blocks, Pacer& pacer, int blocksPerRound, int rounds,
               std::vector<pid_t> before = {}, size_t owner = 0, std::vector<pid_t> host = {})
{
    std::vector<std::vector<double>> costs (sides.size()), offThread (sides.size()), byOwner (sides.size());
    ThreadClocks ownedClocks (std::move (before), true), hostClocks (std::move (host), false);
    for (int round = 0; round < rounds; ++round)
    {
        std::vector<double> roundByOwner (sides.size(), 0.0);
        for (size_t k = 0; k < sides.size(); ++k)
        {
            const size_t s = (k + (size_t) round) % sides.size();
            ownedClocks.sinceLast();
            hostClocks.sinceLast();
            const double process0 = cpuSeconds (CLOCK_PROCESS_CPUTIME_ID), thread0 = cpuSeconds (CLOCK_THREAD_CPUTIME_ID);
            const double busy = pacer.play (blocks, sides[s], blocksPerRound);
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
            const double other = std::max (0.0, (cpuSeconds (CLOCK_PROCESS_CPUTIME_ID) - process0)
                                                    - (cpuSeconds (CLOCK_THREAD_CPUTIME_ID) - thread0));
            const double ownedTime = ownedClocks.sinceLast(), hostTime = hostClocks.sinceLast();
            costs[s].push_back ((busy + other) / blocksPerRound);
            offThread[s].push_back (other / std::max (busy + other, 1.0e-12));
            roundByOwner[s] += busy + std::max (0.0, other - ownedTime - hostTime);
            roundByOwner[owner] += ownedTime;
        }
        for (size_t s = 0; s < sides.size(); ++s)
            byOwner[s].push_back (roundByOwner[s] / blocksPerRound);
    }
    Costs result;
    for (size_t s = 0; s < sides.size(); ++s)
    {
        result.perBlock.push_back (median (std::move (costs[s])));
        result.offThread.push_back (median (std::move (offThread[s])));
        result.perBlockByOwner.push_back (median (std::move (byOwner[s])));
    }
    return result;
}

// One case of the rig comparison: its row, or why it has none.
void runRigCase (double rate, int blockSize, int rounds)
{
    vandrel::bench::ProcessorRig rig (rate, blockSize, false);
    juce::MidiBuffer midi;
    const Play ours = [&] (juce::dsp::AudioBlock<float>& block)
    {
        float* channels[2] = { block.getChannelPointer (0), block.getChannelPointer (1) };
        juce::AudioBuffer<float> buffer (channels, 2, (int) block.getNumSamples());
        rig.processor.processBlock (buffer, midi);
    };
    // A chain whose cabinets stop during the measurement is measured again with a new one.
    for (int attempt = 1;; ++attempt)
    {
        // JUCE's LV2 host starts one shared worker thread with the first plug-in it creates, which polls every
        // millisecond for the rest of the run: the host's overhead, neither side's. It is started first, by a
        // chain that never plays, and its threads are told apart.
        static std::vector<pid_t> hostThreads;
        if (hostThreads.empty())
        {
            const auto withoutWorker = processThreads();
            static const ChainPtr startsWorker (new GuitarixChain (*lv2Host, rate, blockSize));
            const auto withWorker = processThreads();
            std::set_difference (withWorker.begin(), withWorker.end(), withoutWorker.begin(), withoutWorker.end(),
                                 std::back_inserter (hostThreads));
        }
        const auto threadsBefore = processThreads();
        auto guitarix = makeRunningChain (rate, blockSize);
        if (guitarix == nullptr)
        {
            std::printf ("%8.0f %6d  skipped: the Guitarix chain did not load or its cabinets do not convolve\n", rate, blockSize);
            break;
        }
        std::vector<Play> sides { ours, [&] (juce::dsp::AudioBlock<float>& block) { playChain (*guitarix, block); } };
        SineBlocks blocks (rate, blockSize);
        Pacer pacer (rate, blockSize);
        for (auto& side : sides)
            pacer.play (blocks, side, (int) (0.5 * rate) / blockSize);

        // The threads started since its chain began to be built (its convolvers) are Guitarix's own.
        const auto costs = measure (sides, blocks, pacer, std::max (1, 2048 / blockSize), rounds, threadsBefore, 1, hostThreads);
        const bool stopped = ! guitarix->cabinetsConvolve();
        if (stopped && attempt < 3)
            continue;
        const double blockSeconds = blockSize / rate;
        const auto& c = costs.perBlock;
        const auto& owned = costs.perBlockByOwner;
        std::printf ("%8.0f %6d %10.2f %9.2f %8.0f%% %10.2f %10.2f %9.0f%% %13.3f  |%10.2f %10.2f %13.3f%s\n", rate, blockSize,
                     c[0] * 1e6, blockSeconds / c[0], 100.0 * costs.offThread[0], c[1] * 1e6, blockSeconds / c[1],
                     100.0 * costs.offThread[1], c[0] / c[1], owned[0] * 1e6, owned[1] * 1e6, owned[0] / owned[1],
                     stopped ? "  cabinets stopped" : "");
        std::fflush (stdout);
        break;
    }
}

// Each case in a process of its own (this program with --case): Guitarix's convolvers, when they fall
// behind, can corrupt the heap of the process that hosts them. A case whose process dies runs again (up to
// three times). The plug-ins' own lines are left out, but for a count of "convolver didn't run".
void runRig (int rounds)
{
    std::printf ("Default rig / Guitarix chain, stereo; median CPU time per block of the whole process, %d rounds\n", rounds);
    std::printf ("%8s %6s %10s %9s %9s %10s %10s %10s %13s  |%10s %10s %13s\n", "rate", "block", "ours us", "ours rtf", "ours off",
                 "theirs us", "theirs rtf", "theirs off", "ours / theirs", "ours us", "theirs us", "ours / theirs");
    std::printf ("%96s  | by owner: each plug-in's threads counted to it, the LV2 host's worker to neither\n", "");
    const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName();
    const std::pair<double, int> cases[] = { { 48000.0, 16 }, { 48000.0, 64 }, { 48000.0, 512 }, { 96000.0, 64 } };
    for (const auto& [rate, blockSize] : cases)
    {
        const auto row = juce::String::formatted ("%8.0f %6d ", rate, blockSize);
        for (int attempt = 1; attempt <= 3; ++attempt)
        {
            juce::ChildProcess child;
            if (! child.start (juce::StringArray { self, "--case", juce::String (rate), juce::String (blockSize), "--rounds",
                                                   juce::String (rounds) }))
                return;
            juce::StringArray lines;
            lines.addLines (child.readAllProcessOutput());
            int late = 0;
            juce::StringArray kept;
            for (const auto& line : lines)
            {
                if (line.startsWith ("convolver didn't run"))
                    ++late;
                else if (line.isNotEmpty() && ! line.startsWith ("mlock") && ! line.startsWith ("munlock")
                         && ! line.startsWith ("using block size"))
                    kept.add (line);
            }
            const bool done = std::any_of (kept.begin(), kept.end(), [&] (const juce::String& l) { return l.startsWith (row); });
            if (done || attempt == 3)
            {
                for (const auto& line : kept)
                    std::printf ("%s\n", line.toRawUTF8());
                if (late > 0)
                    std::printf ("%s (Guitarix printed \"convolver didn't run\" %d times)\n", row.toRawUTF8(), late);
                if (! done)
                    std::printf ("%s no figures: its process died three times\n", row.toRawUTF8());
                break;
            }
            std::printf ("%s its process died (attempt %d): again\n", row.toRawUTF8(), attempt);
        }
    }
}

// A catalogue unit prepared as its slot prepares it, played at `choice` by a slot player.
struct SlotUnit
{
    SlotUnit (const juce::String& id, int choice, bool ownFactorAtMaximum) : unit (vandrel::bench::makeCatalogueUnit (id))
    {
        if (ownFactorAtMaximum)
            if (auto* manager = unit->getDirtManager())
                if (auto* factor = manager->parameterState.getParameter ("dvoversampling"))
                    factor->setValueNotifyingHost (1.0f);
        unit->prepare ({ 48000.0, 64, 2 });
        play = vandrel::bench::slotPlayer (*unit, choice);
    }

    std::unique_ptr<GearProcessor> unit;
    Play play;
};

struct UnitRow
{
    juce::String name;
    double rtfDefault = 0.0, rtfHeaviest = 0.0, ratioDefault = 0.0, ratioHeaviest = 0.0;
};

std::vector<UnitRow> runUnits (int rounds, const juce::String& only, bool withGuitarix)
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 64, blocksPerRound = 16;
    constexpr double blockSeconds = blockSize / rate;

    auto guitarix = withGuitarix ? makeRunningChain (rate, blockSize) : nullptr;
    std::printf ("\nCatalogue units, 48 kHz, 64-sample stereo blocks (%d rounds of %d blocks per unit)\n", rounds, blocksPerRound);
    std::printf ("rtf: seconds of audio per second of CPU; / gx: the unit's cost / the Guitarix chain's, measured in "
                 "turn with each unit\nheaviest: slot oversampling choice 4, the unit's own \"dvoversampling\" at its maximum\n");
    std::printf ("%-32s %12s %12s %12s %12s\n", "unit", "rtf default", "rtf heaviest", "/ gx default", "/ gx heaviest");

    std::vector<UnitRow> rows;
    std::vector<double> guitarixCosts;
    Pacer pacer (rate, blockSize);
    vandrel::bench::forEachCatalogueUnit ([&] (const char* name, const juce::String& id)
    {
        if (only.isNotEmpty() && ! juce::String (name).containsIgnoreCase (only))
            return;
        SlotUnit plain (id, 0, false), heaviest (id, 4, true);
        std::vector<Play> sides { plain.play, heaviest.play };
        if (guitarix != nullptr)
            sides.push_back ([&] (juce::dsp::AudioBlock<float>& block) { playChain (*guitarix, block); });

        // Past the factor switch, as fast as the units play.
        SineBlocks blocks (rate, blockSize);
        blocks.settle (plain.play);
        blocks.settle (heaviest.play);
        blocks.settle (heaviest.play);

        const auto costs = measure (sides, blocks, pacer, blocksPerRound, rounds).perBlock;
        UnitRow row { name, blockSeconds / costs[0], blockSeconds / costs[1] };
        char ratios[64] = "           -            -";
        if (guitarix != nullptr)
        {
            row.ratioDefault = costs[0] / costs[2];
            row.ratioHeaviest = costs[1] / costs[2];
            guitarixCosts.push_back (costs[2]);
            std::snprintf (ratios, sizeof (ratios), "%12.3f %12.3f", row.ratioDefault, row.ratioHeaviest);
        }
        std::printf ("%-32s %12.1f %12.1f %s\n", name, row.rtfDefault, row.rtfHeaviest, ratios);
        std::fflush (stdout);
        rows.push_back (row);
    });

    if (guitarix != nullptr && ! guitarixCosts.empty())
        std::printf ("Guitarix chain over the run: median %.2f us per block, %.1fx real time%s\n", median (guitarixCosts) * 1e6,
                     blockSeconds / median (guitarixCosts), guitarix->cabinetsConvolve() ? "" : "; its cabinets stopped");
    return rows;
}

void summarise (std::vector<UnitRow> rows)
{
    const auto underTen = std::count_if (rows.begin(), rows.end(), [] (const UnitRow& r) { return r.rtfHeaviest < 10.0; });
    std::printf ("\nUnits under 10x real time at their heaviest settings: %d of %d\n", (int) underTen, (int) rows.size());

    std::sort (rows.begin(), rows.end(), [] (const UnitRow& a, const UnitRow& b) { return a.rtfDefault < b.rtfDefault; });
    std::printf ("The fifteen slowest units at their defaults (rtf, / gx):\n");
    for (size_t i = 0; i < std::min<size_t> (15, rows.size()); ++i)
    {
        if (rows[i].ratioDefault > 0.0)
            std::printf ("  %-32s %8.1f %8.3f\n", rows[i].name.toRawUTF8(), rows[i].rtfDefault, rows[i].ratioDefault);
        else
            std::printf ("  %-32s %8.1f        -\n", rows[i].name.toRawUTF8(), rows[i].rtfDefault);
    }
}
} // namespace

int main (int argc, char** argv)
{
    bool rig = false, units = false;
    std::optional<int> rounds;
    juce::String only;
    double caseRate = 0.0;
    int caseBlock = 0;
    for (int i = 1; i < argc; ++i)
    {
        const juce::String arg (argv[i]);
        if (arg == "rig")
            rig = true;
        else if (arg == "units")
            units = true;
        else if (arg == "--rounds" && i + 1 < argc)
            rounds = juce::jlimit (1, 100000, juce::String (argv[++i]).getIntValue());
        else if (arg == "--only" && i + 1 < argc)
            only = argv[++i];
        else if (arg == "--case" && i + 2 < argc)
        {
            caseRate = juce::String (argv[i + 1]).getDoubleValue();
            caseBlock = juce::String (argv[i + 2]).getIntValue();
            i += 2;
        }
        else
        {
            std::fprintf (stderr, "usage: %s [rig] [units] [--rounds N] [--only TEXT] [--case RATE BLOCK]\n", argv[0]);
            return 2;
        }
    }
    if (! rig && ! units && caseBlock == 0)
        rig = units = true;

    std::setvbuf (stdout, nullptr, _IOLBF, 0);
    juce::ScopedJuceInitialiser_GUI juce;
    juce::ScopedNoDenormals noDenormals;
    juce::LV2PluginFormat format;
    lv2Host = &format;

    const bool withGuitarix = vandrel::bench::guitarixInstalled (format);
    if (! withGuitarix)
        std::printf ("Guitarix's LV2 plug-ins were not found (%s, %s): scripts/bench-peers.sh installs guitarix-lv2.\n"
                     "Skipping the comparison of the rigs; the units print real-time factors only.\n",
                     vandrel::bench::guitarixAmpUri, vandrel::bench::guitarixCabinetUri);

    if (caseRate >= 8000.0 && caseRate <= 384000.0 && caseBlock >= 1 && caseBlock <= 8192 && withGuitarix)
        runRigCase (caseRate, caseBlock, rounds.value_or (41));
    else if (rig && withGuitarix)
        runRig (rounds.value_or (41));
    if (units)
        summarise (runUnits (rounds.value_or (15), only, withGuitarix));
    std::fflush (stdout);
    std::_Exit (0);
}
