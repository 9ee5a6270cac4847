// Our plug-in beside Guitarix's, as a host runs them: the VST3 and LV2 bundles as built, and Guitarix's
// amp and cabinet LV2 plug-ins, each loaded through JUCE's hosting classes in a process of its own.
//
//   bench_hosted_peer [--seconds S] [--rounds N] [--paced-only]
//
// Each case plays, at the pace of real time (a block, then a block period of sleep, as a host's callback),
// at 48 kHz in blocks of 16, 64 and 512 samples and at 96 kHz in blocks of 64:
//   - "mono DI": one plucked-string DI line copied to both channels;
//   - "stereo": two different DI lines, one per channel.
// Our side is the default rig (a fresh instance, as a host first loads it). Guitarix's side is its stereo
// amp, then its cabinet on each channel (the chain of bench/peer), every control at its default.
//
// A side's cost per block is the CPU time of every thread of its process while it plays (the audio
// thread inside the plug-ins' process calls and every thread the plug-ins started, read from the process's
// own clock), less the host's own work: JUCE's LV2 host worker thread (one per process, which polls every
// millisecond whatever is loaded) and the playing thread between the calls (making the input, sleeping
// until the next block). The whole process's figure is printed beside it. Only ratios are printed:
// the machine may be loaded. Each case and side runs in a fresh process (this program with --side).
// The three sides of a case play in turn, `--rounds` times (default 3): a row gives the ratio of each
// side's median over the rounds, and the rounds' own ratios from lowest to highest, since one run of a
// case moves with whatever else the machine does meanwhile.
//
// After Guitarix's side has played, each cabinet plays an impulse: a response shorter than 10 ms means
// its convolver stopped (it could not keep up), which the row says, as it says how often Guitarix
// printed "convolver didn't run".
//
// Last (--paced-only: alone), the paced cost over the cost with the blocks back to back (no sleep), each in
// turn `--rounds` times, for the whole cost and for the audio thread alone: our default rig through VST3, then
// Guitarix's chain, whose ratio shows what the machine itself adds to a paced block. A third run of each
// pair paces the blocks with the playing thread spinning on the clock instead of sleeping, so its core
// never idles: beside the sleeping run, it shows how much of the paced cost comes from the core's idle
// states and the virtual CPU given up between blocks (a spinning virtual CPU may still be preempted). Every
// row gives the machine's load average beside it.

#include "bench/support/GuitarixChain.h"
#include "bench/support/ProcessClocks.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <optional>
#include <thread>
#include <vector>

namespace
{
using vandrel::bench::blockPeriod;
using vandrel::bench::GuitarixChain;
using vandrel::bench::loadPlugin;
using Clock = vandrel::bench::PaceClock;

using vandrel::bench::clockSeconds;
using vandrel::bench::processThreads;
using vandrel::bench::threadSeconds;

// A guitar DI line: plucked strings (a delay line with a two-point average), a new note every 0.4 s, with a
// little pick noise; `voice` picks the notes, so two voices make a true stereo pair.
class DiLine
{
public:
    DiLine (double rate, int voice) : sampleRate (rate), random ((juce::int64) (1234 + voice)), voiceNumber (voice) {}

    float next()
    {
        if (untilNextNote-- <= 0)
            pluck();
        const auto n = delay.size();
        const float out = delay[position];
        const float after = delay[(position + 1) % n];
        delay[position] = 0.4985f * (out + after);
        position = (position + 1) % n;
        return 0.3f * out;
    }

private:
    void pluck()
    {
        static constexpr float notes[] = { 82.4f, 110.0f, 146.8f, 196.0f, 246.9f, 329.6f, 98.0f, 130.8f };
        const float f = notes[(size_t) (noteIndex++ * (voiceNumber == 0 ? 3 : 5) + voiceNumber) % std::size (notes)];
        delay.assign ((size_t) std::max (2.0, sampleRate / f), 0.0f);
        for (auto& s : delay)
            s = random.nextFloat() * 2.0f - 1.0f;
        position = 0;
        untilNextNote = (int) (0.4 * sampleRate);
    }

    double sampleRate;
    juce::Random random;
    int voiceNumber;
    int noteIndex = 0;
    std::vector<float> delay { 0.0f, 0.0f };
    size_t position = 0;
    int untilNextNote = 0;
};

// One stereo input block after another: the DI on both channels, or two different DI lines.
class Input
{
public:
    Input (double rate, int blockSize, bool stereo) : left (rate, 0), right (rate, 1), pair (stereo), buffer (2, blockSize) {}

    juce::AudioBuffer<float>& next()
    {
        auto* l = buffer.getWritePointer (0);
        auto* r = buffer.getWritePointer (1);
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            l[i] = left.next();
            r[i] = pair ? right.next() : l[i];
        }
        return buffer;
    }

private:
    DiLine left, right;
    bool pair;
    juce::AudioBuffer<float> buffer;
};

// What one side loads and plays.
class Side
{
public:
    virtual ~Side() = default;
    virtual void play (juce::AudioBuffer<float>& stereo) = 0;
    // Guitarix: whether both cabinets still convolve.
    virtual bool stillConvolves() { return true; }
};

class OursSide : public Side
{
public:
    explicit OursSide (std::unique_ptr<juce::AudioPluginInstance> p) : plugin (std::move (p)) {}
    void play (juce::AudioBuffer<float>& stereo) override { plugin->processBlock (stereo, midi); }

private:
    std::unique_ptr<juce::AudioPluginInstance> plugin;
    juce::MidiBuffer midi;
};

class GuitarixSide : public Side
{
public:
    GuitarixSide (juce::AudioPluginFormat& lv2, double rate, int blockSize) : chain (lv2, rate, blockSize) {}

    bool isValid() const { return chain.isValid(); }
    void play (juce::AudioBuffer<float>& stereo) override
    {
        chain.play (stereo.getWritePointer (0), stereo.getWritePointer (1), stereo.getNumSamples());
    }
    bool stillConvolves() override { return chain.cabinetsConvolve(); }
    GuitarixChain chain;
};

// How the blocks follow each other: back to back, or at the pace of real time with the playing thread
// sleeping (as a host's callback) or spinning on the clock between them.
enum class Pacing
{
    backToBack,
    sleeping,
    spinning
};

Pacing pacingFromWord (const juce::String& word)
{
    return word == "paced" ? Pacing::sleeping : word == "spin" ? Pacing::spinning : Pacing::backToBack;
}

const char* wordForPacing (Pacing pacing)
{
    return pacing == Pacing::sleeping ? "paced" : pacing == Pacing::spinning ? "spin" : "tight";
}

// Plays `count` blocks as `pacing` says; returns the CPU seconds of the whole process and of the
// threads in `host` over them.
struct Spent
{
    double process = 0.0, host = 0.0;
    double audio = 0.0;    // the playing thread inside the plug-ins' process calls
    double playing = 0.0;  // the playing thread in all (its input, its pacing)
};

Spent playBlocks (Side& side, Input& input, double rate, int blockSize, int count, Pacing pacing, const std::vector<pid_t>& host)
{
    const auto period = blockPeriod (rate, blockSize);
    const auto hostSeconds = [&host]
    {
        double total = 0.0;
        for (const auto tid : host)
            total += std::max (0.0, threadSeconds (tid));
        return total;
    };
    const double process0 = clockSeconds (CLOCK_PROCESS_CPUTIME_ID), host0 = hostSeconds();
    const double playing0 = clockSeconds (CLOCK_THREAD_CPUTIME_ID);
    double audio = 0.0;
    auto next = Clock::now();
    for (int i = 0; i < count; ++i)
    {
        auto& block = input.next();
        const double start = clockSeconds (CLOCK_THREAD_CPUTIME_ID);
        side.play (block);
        audio += clockSeconds (CLOCK_THREAD_CPUTIME_ID) - start;
        if (pacing != Pacing::backToBack)
        {
            next += period;
            if (pacing == Pacing::spinning)
                while (Clock::now() < next) {}
            else
                std::this_thread::sleep_until (next);
        }
    }
    const double playing = clockSeconds (CLOCK_THREAD_CPUTIME_ID) - playing0;
    // Work the plug-ins' threads finish after the last block.
    std::this_thread::sleep_for (std::chrono::milliseconds (5));
    return { clockSeconds (CLOCK_PROCESS_CPUTIME_ID) - process0, hostSeconds() - host0, audio, playing };
}

// The child: loads one side, plays it in for two seconds, measures, and prints one line:
//   result <cost per block> <whole-process cost per block> <1: cabinets still convolve> <audio thread per block>
int runSide (const juce::String& which, double rate, int blockSize, bool stereo, Pacing pacing, double seconds)
{
    juce::ScopedJuceInitialiser_GUI juce;
    juce::ScopedNoDenormals noDenormals;
    juce::VST3PluginFormat vst3;
    juce::LV2PluginFormat lv2;

    // JUCE's LV2 host starts its worker thread before it instantiates the first plug-in: the first thread
    // that appears while the first LV2 plug-in is created.
    const auto before = processThreads();
    std::unique_ptr<Side> side;
    GuitarixSide* guitarix = nullptr;
    if (which == "vst3")
    {
        auto bundle = juce::File (VANDREL_VST3_BINARY).getParentDirectory().getParentDirectory().getParentDirectory();
        if (auto p = loadPlugin (vst3, bundle.getFullPathName(), rate, blockSize))
            side = std::make_unique<OursSide> (std::move (p));
    }
    else if (which == "lv2")
    {
        // The bundle of this build (the parent made "~/.lv2" an empty folder, so no installed copy competes).
        lv2.searchPathsForPlugins (juce::FileSearchPath (juce::File (VANDREL_LV2_BUNDLE).getParentDirectory().getFullPathName()), false, false);
        if (auto p = loadPlugin (lv2, VANDREL_LV2_URI, rate, blockSize))
            side = std::make_unique<OursSide> (std::move (p));
    }
    else
    {
        auto gx = std::make_unique<GuitarixSide> (lv2, rate, blockSize);
        if (gx->isValid())
        {
            guitarix = gx.get();
            side = std::move (gx);
        }
    }
    if (side == nullptr)
        return 1;

    std::vector<pid_t> host;
    if (which != "vst3")
    {
        const auto after = processThreads();
        std::vector<pid_t> started;
        std::set_difference (after.begin(), after.end(), before.begin(), before.end(), std::back_inserter (started));
        if (! started.empty())
            host.push_back (started.front());
    }

    Input input (rate, blockSize, stereo);
    // Played in at the pace of real time: the default gear is built and swapped in, Guitarix's convolver
    // threads start (its first blocks four times further apart, as bench/peer plays them).
    const int perSecond = (int) rate / blockSize;
    if (guitarix != nullptr)
        guitarix->chain.startConvolvers ([&] { guitarix->play (input.next()); });
    playBlocks (*side, input, rate, blockSize, 2 * perSecond, Pacing::sleeping, host);

    const int count = std::max (1, (int) (seconds * perSecond));
    const auto spent = playBlocks (*side, input, rate, blockSize, count, pacing, host);
    const bool convolves = side->stillConvolves();
    // The plug-ins' cost: their process calls and every other thread but the host's (its worker, and the
    // playing thread's own work between the calls: making the input, sleeping until the next block).
    const double cost = spent.process - spent.host - (spent.playing - spent.audio);
    std::printf ("result %.9g %.9g %d %.9g\n", cost / count, spent.process / count, convolves ? 1 : 0, spent.audio / count);
    std::fflush (stdout);
    // Guitarix's convolver threads may still run when their plug-in is freed: nothing is unloaded.
    std::_Exit (0);
}

// The machine's load average over the last minute, printed beside each row: figures taken on a loaded
// machine differ (the busier it is, the colder the caches between paced blocks).
double loadAverage()
{
    double load = -1.0;
    if (auto* f = std::fopen ("/proc/loadavg", "r"))
    {
        if (std::fscanf (f, "%lf", &load) != 1)
            load = -1.0;
        std::fclose (f);
    }
    return load;
}

struct Result
{
    double cost = 0.0, wholeProcess = 0.0, audioThread = 0.0;
    bool ran = false, convolves = true;
    int lateCount = 0;  // Guitarix's "convolver didn't run"
};

Result runChild (const juce::String& side, double rate, int blockSize, bool stereo, Pacing pacing, double seconds)
{
    const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName();
    for (int attempt = 0; attempt < 3; ++attempt)
    {
        juce::ChildProcess child;
        if (! child.start (juce::StringArray { self, "--side", side, juce::String (rate), juce::String (blockSize),
                                               stereo ? "stereo" : "mono", wordForPacing (pacing), juce::String (seconds) },
                           juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
            return {};
        juce::StringArray lines;
        lines.addLines (child.readAllProcessOutput());
        Result r;
        for (const auto& line : lines)
        {
            if (line.startsWith ("convolver didn't run"))
                ++r.lateCount;
            else if (line.startsWith ("error:"))
                std::printf ("  %s (%s)\n", line.toRawUTF8(), side.toRawUTF8());
            else if (line.startsWith ("result "))
            {
                const auto t = juce::StringArray::fromTokens (line, " ", "");
                r.cost = t[1].getDoubleValue();
                r.wholeProcess = t[2].getDoubleValue();
                r.convolves = t[3] == "1";
                r.audioThread = t[4].getDoubleValue();
                r.ran = true;
            }
        }
        if (r.ran)
            return r;
    }
    return {};
}

double median (std::vector<double> values)
{
    std::nth_element (values.begin(), values.begin() + (std::ptrdiff_t) values.size() / 2, values.end());
    return values[values.size() / 2];
}

void runPeers (double seconds, int rounds)
{
    std::printf ("Hosted, each side in a process of its own, blocks paced at real time, %.0f s per case, %d round%s\n", seconds, rounds,
                 rounds == 1 ? "" : "s");
    std::printf ("cost: CPU of the process calls and of every thread the plug-ins started; whole: every thread\n");
    if (rounds > 1)
        std::printf ("each ratio: the medians' ratio over the rounds (the three sides play in turn each round), the rounds' own lowest-highest beside it\n");
    std::printf ("%7s %6s %-8s %22s %22s %12s %12s %6s  %s\n", "rate", "block", "input", "VST3 / gx", "LV2 / gx",
                 "VST3 whole", "LV2 whole", "load", "Guitarix");
    const std::pair<double, int> cases[] = { { 48000.0, 16 }, { 48000.0, 64 }, { 48000.0, 512 }, { 96000.0, 64 } };
    for (const auto& [rate, blockSize] : cases)
        for (const bool stereo : { false, true })
        {
            std::vector<Result> gx, vst3, lv2;
            for (int round = 0; round < rounds; ++round)
            {
                gx.push_back (runChild ("gx", rate, blockSize, stereo, Pacing::sleeping, seconds));
                vst3.push_back (runChild ("vst3", rate, blockSize, stereo, Pacing::sleeping, seconds));
                lv2.push_back (runChild ("lv2", rate, blockSize, stereo, Pacing::sleeping, seconds));
            }
            const auto allRan = [] (const std::vector<Result>& side)
            { return std::all_of (side.begin(), side.end(), [] (const Result& r) { return r.ran; }); };
            juce::String note;
            int lateCount = 0;
            bool convolves = true;
            for (const auto& r : gx)
            {
                lateCount += r.lateCount;
                convolves = convolves && (! r.ran || r.convolves);
            }
            if (! allRan (gx))
                note = "did not run";
            else if (! convolves)
                note = "its convolver could not keep up: cabinets stopped";
            if (lateCount > 0)
                note << (note.isEmpty() ? "" : "; ") << "\"convolver didn't run\" " << lateCount << " times";
            const auto ratio = [&] (const std::vector<Result>& ours, bool whole)
            {
                if (! allRan (ours) || ! allRan (gx))
                    return juce::String ("-");
                const auto of = [whole] (const Result& r) { return whole ? r.wholeProcess : r.cost; };
                std::vector<double> mine, theirs, each;
                for (size_t i = 0; i < ours.size(); ++i)
                {
                    mine.push_back (of (ours[i]));
                    theirs.push_back (of (gx[i]));
                    each.push_back (of (ours[i]) / of (gx[i]));
                }
                juce::String text (median (mine) / median (theirs), 3);
                if (! whole && each.size() > 1)
                    text << " (" << juce::String (*std::min_element (each.begin(), each.end()), 2) << "-"
                         << juce::String (*std::max_element (each.begin(), each.end()), 2) << ")";
                return text;
            };
            std::printf ("%7.0f %6d %-8s %22s %22s %12s %12s %6.1f  %s\n", rate, blockSize, stereo ? "stereo" : "mono DI",
                         ratio (vst3, false).toRawUTF8(), ratio (lv2, false).toRawUTF8(), ratio (vst3, true).toRawUTF8(),
                         ratio (lv2, true).toRawUTF8(), loadAverage(), note.isEmpty() ? "ok" : note.toRawUTF8());
        }
}

void runPacedOverTight (double seconds, int rounds)
{
    // Paced and back to back in turn, `rounds` times: the ratio of the medians, each pair's beside it; every
    // thread of the process, then the audio thread alone (inside its process calls: the working set the
    // blocks find again; the rest is the plug-in's other threads, whose work runs by the wall clock).
    std::printf ("\nMono DI at 48 kHz: paced cost / back-to-back cost (median of %d pairs); our default rig through VST3, then Guitarix's chain\n",
                 rounds);
    for (const char* side : { "vst3", "gx" })
    for (const int blockSize : { 64, 512 })
    {
        std::vector<double> paced, tight, spinning, pacedAudio, tightAudio;
        juce::String pairs;
        for (int pair = 0; pair < rounds; ++pair)
        {
            const auto p = runChild (side, 48000.0, blockSize, false, Pacing::sleeping, seconds);
            const auto t = runChild (side, 48000.0, blockSize, false, Pacing::backToBack, seconds);
            const auto s = runChild (side, 48000.0, blockSize, false, Pacing::spinning, seconds);
            if (! p.ran || ! t.ran || ! s.ran)
                continue;
            paced.push_back (p.cost);
            tight.push_back (t.cost);
            spinning.push_back (s.cost);
            pacedAudio.push_back (p.audioThread);
            tightAudio.push_back (t.audioThread);
            pairs << " " << juce::String (p.cost / t.cost, 3);
        }
        if (paced.empty())
        {
            std::printf ("%-4s %7d samples: did not run\n", side, blockSize);
            continue;
        }
        std::printf ("%-4s %7d samples, every thread: %.3f  (pairs:%s; paced %.2f us, back to back %.2f us per block; load %.1f)\n",
                     side, blockSize, median (paced) / median (tight), pairs.toRawUTF8(), median (paced) * 1e6, median (tight) * 1e6,
                     loadAverage());
        std::printf ("%-4s %7d samples, audio thread: %.3f  (paced %.2f us, back to back %.2f us per block)\n", side, blockSize,
                     median (pacedAudio) / median (tightAudio), median (pacedAudio) * 1e6, median (tightAudio) * 1e6);
        std::printf ("%-4s %7d samples, spinning between blocks: %.3f  (%.2f us per block)\n", side, blockSize,
                     median (spinning) / median (tight), median (spinning) * 1e6);
    }
}

void runAll (double seconds, int rounds, bool pacedOnly)
{
    // The children find no user files of ours, and no installed copy of our LV2 bundle: JUCE's LV2 host
    // always reads "~/.lv2" (and ignores LV2_PATH), so their home is an empty folder; runSide adds the
    // bundle of this build.
    const auto home = juce::File::createTempFile ("hosted-bench");
    home.createDirectory();
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    setenv ("XDG_DATA_HOME", home.getChildFile ("data").getFullPathName().toRawUTF8(), 1);
    setenv ("XDG_CONFIG_HOME", home.getChildFile ("config").getFullPathName().toRawUTF8(), 1);
    if (! pacedOnly)
        runPeers (seconds, rounds);
    runPacedOverTight (seconds, rounds);
    home.deleteRecursively();
}
} // namespace

int main (int argc, char** argv)
{
    std::setvbuf (stdout, nullptr, _IOLBF, 0);
    double seconds = 4.0;
    int rounds = 3;
    bool pacedOnly = false;
    for (int i = 1; i < argc; ++i)
    {
        const juce::String arg (argv[i]);
        if (arg == "--side" && i + 6 < argc)
            return runSide (argv[i + 1], juce::String (argv[i + 2]).getDoubleValue(), juce::String (argv[i + 3]).getIntValue(),
                            juce::String (argv[i + 4]) == "stereo", pacingFromWord (argv[i + 5]),
                            juce::jlimit (0.5, 60.0, juce::String (argv[i + 6]).getDoubleValue()));
        if (arg == "--seconds" && i + 1 < argc)
            seconds = juce::jlimit (0.5, 60.0, juce::String (argv[++i]).getDoubleValue());
        else if (arg == "--rounds" && i + 1 < argc)
            rounds = juce::jlimit (1, 15, juce::String (argv[++i]).getIntValue());
        else if (arg == "--paced-only")
            pacedOnly = true;
        else
        {
            std::fprintf (stderr, "usage: %s [--seconds S] [--rounds N] [--paced-only]\n", argv[0]);
            return 2;
        }
    }
    runAll (seconds, rounds, pacedOnly);
    return 0;
}
