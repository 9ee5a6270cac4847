#pragma once

// Guitarix's amp and cabinet chain as the peer benchmarks play it (Debian's guitarix-lv2, installed by
// scripts/bench-peers.sh): its stereo amp on both channels, then its mono cabinet on each channel, every
// control at the default the plug-ins declare (the amp's tube model 0, tone stack 1, its own cabinet model 0
// at "Cabinet" 10, gains 0 dB, Drive 0.25, Distortion 20, Presence 5, tone knobs 0.5, "HIGHGAIN" off;
// GxCabinet's model 0 at level 1, bass and treble 0). Neither reports latency. Loaded through JUCE's LV2
// hosting (JUCE_PLUGINHOST_LV2=1 where this is included).

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

namespace vandrel::bench
{
inline constexpr const char* guitarixAmpUri = "http://guitarix.sourceforge.net/plugins/gx_amp_stereo#GUITARIX_ST";
inline constexpr const char* guitarixCabinetUri = "http://guitarix.sourceforge.net/plugins/gx_cabinet#CABINET";

using PaceClock = std::chrono::steady_clock;

// The time between block starts when blocks play at the pace of real time, `stretch` times further apart.
inline PaceClock::duration blockPeriod (double rate, int blockSize, double stretch = 1.0)
{
    return std::chrono::duration_cast<PaceClock::duration> (std::chrono::duration<double> (stretch * blockSize / rate));
}

// The first plug-in `format` finds for a file or URI.
inline std::optional<juce::PluginDescription> findPlugin (juce::AudioPluginFormat& format, const juce::String& fileOrUri)
{
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, fileOrUri);
    if (found.isEmpty())
        return std::nullopt;
    return *found[0];
}

// A plug-in loaded as a host loads it: every bus on, prepared for `rate` and `blockSize`. Null, with an
// "error: ..." line printed, when it cannot be found or made.
inline std::unique_ptr<juce::AudioPluginInstance> loadPlugin (juce::AudioPluginFormat& format, const juce::String& fileOrUri,
                                                              double rate, int blockSize)
{
    const auto description = findPlugin (format, fileOrUri);
    if (! description)
    {
        std::printf ("error: %s: no plug-in found\n", fileOrUri.toRawUTF8());
        return nullptr;
    }
    juce::String error;
    auto instance = format.createInstanceFromDescription (*description, rate, blockSize, error);
    if (instance == nullptr)
    {
        std::printf ("error: %s: %s\n", fileOrUri.toRawUTF8(), error.toRawUTF8());
        return nullptr;
    }
    instance->enableAllBuses();
    instance->setPlayConfigDetails (instance->getTotalNumInputChannels(), instance->getTotalNumOutputChannels(), rate, blockSize);
    instance->prepareToPlay (rate, blockSize);
    return instance;
}

inline bool guitarixInstalled (juce::AudioPluginFormat& lv2)
{
    return findPlugin (lv2, guitarixAmpUri).has_value() && findPlugin (lv2, guitarixCabinetUri).has_value();
}

// The amp, then a cabinet per channel, prepared for one rate and block size.
//
// Its cabinets' convolvers run their longer partitions on threads of their own that must keep up with the
// blocks: played faster than real time they fall behind and Guitarix stops the cabinets ("convolver didn't
// run" on its output), leaving the amp alone. They may still run when their plug-in is freed, and then post
// to freed memory, so a program that builds chains never frees them and ends with _Exit.
class GuitarixChain
{
public:
    GuitarixChain (juce::AudioPluginFormat& lv2, double rate, int blockSize) : sampleRate (rate), block (blockSize)
    {
        amp = loadPlugin (lv2, guitarixAmpUri, rate, blockSize);
        for (auto& cabinet : cabinets)
            cabinet = loadPlugin (lv2, guitarixCabinetUri, rate, blockSize);
    }

    bool isValid() const { return amp != nullptr && cabinets[0] != nullptr && cabinets[1] != nullptr; }

    // [playing thread] One stereo block in place, `n` samples.
    void play (float* left, float* right, int n)
    {
        float* channels[2] = { left, right };
        juce::AudioBuffer<float> stereo (channels, 2, n);
        amp->processBlock (stereo, midi);
        for (int ch = 0; ch < 2; ++ch)
            playCabinet (ch, channels[ch], n);
    }

    // [playing thread] The convolvers' threads start slowly: a quarter second of blocks, each four times
    // further apart than real time. `playBlock` plays the next block of input through this chain.
    template <typename PlayBlock>
    void startConvolvers (PlayBlock&& playBlock)
    {
        const auto period = blockPeriod (sampleRate, block, 4.0);
        auto next = PaceClock::now();
        for (int i = 0; i < (int) (0.25 * sampleRate) / block; ++i)
        {
            playBlock();
            next += period;
            std::this_thread::sleep_until (next);
        }
    }

    // [playing thread] Whether both cabinets still convolve: after 0.1 s of silence each plays an impulse
    // at the pace of real time and must still answer 10 ms later.
    bool cabinetsConvolve()
    {
        const int blocksPerTenth = (int) (0.1 * sampleRate) / block + 1;
        const auto period = blockPeriod (sampleRate, block);
        std::vector<float> samples ((size_t) block);
        for (int ch = 0; ch < 2; ++ch)
        {
            int lastAudible = -1;
            auto next = PaceClock::now();
            for (int b = -blocksPerTenth; b < blocksPerTenth; ++b)
            {
                std::fill (samples.begin(), samples.end(), 0.0f);
                if (b == 0)
                    samples[0] = 1.0f;
                playCabinet (ch, samples.data(), block);
                for (int i = 0; i < block; ++i)
                    if (b >= 0 && std::abs (samples[(size_t) i]) > 1.0e-6f)
                        lastAudible = b * block + i;
                next += period;
                std::this_thread::sleep_until (next);
            }
            if (lastAudible < (int) (0.01 * sampleRate))
                return false;
        }
        return true;
    }

private:
    void playCabinet (int ch, float* samples, int n)
    {
        juce::AudioBuffer<float> mono (&samples, 1, n);
        cabinets[ch]->processBlock (mono, midi);
    }

    double sampleRate;
    int block;
    std::unique_ptr<juce::AudioPluginInstance> amp, cabinets[2];
    juce::MidiBuffer midi;
};
} // namespace vandrel::bench
