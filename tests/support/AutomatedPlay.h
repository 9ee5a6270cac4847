#pragma once

#include "tests/support/AllocGuard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <iostream>
#include <string>
#include <thread>

namespace vandrel::test
{
// What a plug-in did on the audio thread over the measured blocks of playAutomated.
struct AudioThreadCosts
{
    std::size_t allocations = 0, writes = 0, lockWaits = 0, memoryMaps = 0, systemCalls = 0;
    int blocks = 0;
};

// How a host plays while it automates: its transport stopped or running, the plug-in's editor open or
// closed. Every host test of automation runs each of them.
struct HostCase
{
    bool transportRunning = false;
    bool editorOpen = false;
};

inline constexpr HostCase hostCases[] = { { false, false }, { false, true }, { true, false }, { true, true } };

// The case as a test name: "TransportStoppedEditorClosed", ...
inline std::string hostCaseName (const HostCase& c)
{
    return std::string (c.transportRunning ? "TransportRunning" : "TransportStopped") + (c.editorOpen ? "EditorOpen" : "EditorClosed");
}

// What a host case still lets through, each named where it is allowed (see the host tests).
struct AllowedAudioCosts
{
    std::size_t lockWaits = 0;   // on JUCE's VST3 parameter lock, which the wrapper takes on two threads
    std::size_t wakeCalls = 0;   // other system calls
};

// As expectOnlyAudioWork, with `allowed` lock waits and other system calls at most (never an allocation or
// a write).
inline void expectAudioWorkWithin (const AudioThreadCosts& costs, int blocks, const AllowedAudioCosts& allowed)
{
    EXPECT_EQ (costs.blocks, blocks);
    EXPECT_EQ (costs.allocations, 0u);
    EXPECT_EQ (costs.writes, 0u);
    EXPECT_EQ (costs.memoryMaps, 0u);
    EXPECT_LE (costs.lockWaits, allowed.lockWaits);
    EXPECT_LE (costs.systemCalls - costs.lockWaits - costs.writes - costs.memoryMaps, allowed.wakeCalls)
        << "(VANDREL_GUARD_TRACE=<n> prints the call stacks of the first n)";
    std::cout << "audio thread over " << costs.blocks << " blocks: " << costs.lockWaits << " lock waits, "
              << costs.systemCalls - costs.lockWaits << " other system calls\n";
}

// The audio thread played `blocks` blocks and did nothing of the plug-in's but audio: no allocation, no
// write, no lock wait, no other system call.
inline void expectOnlyAudioWork (const AudioThreadCosts& costs, int blocks)
{
    EXPECT_EQ (costs.blocks, blocks);
    EXPECT_EQ (costs.allocations, 0u);
    EXPECT_EQ (costs.writes, 0u);
    EXPECT_EQ (costs.lockWaits, 0u);
    EXPECT_EQ (costs.systemCalls, 0u) << "memory maps among them: " << costs.memoryMaps << ", other calls (not writes, lock waits or maps): "
                                      << costs.systemCalls - costs.writes - costs.lockWaits - costs.memoryMaps
                                      << " (VANDREL_GUARD_TRACE=<n> prints the call stacks of the first n)";
}

// The host's automation as a value in 0..1 for parameter `index` at automation step `step`: slow sweeps,
// each parameter in its own phase, between 0.3 and 0.7.
inline float automationValue (int index, int step)
{
    return 0.5f + 0.2f * std::sin (0.05f * (float) step + 1.3f * (float) index);
}

// A host that switches a unit off and on again through an automation parameter while it plays: the
// parameter's value in each phase of the measured blocks (on, off, on; 0.6 s each), and the output's level in
// each phase from 200 ms after its move on. For playAutomated's `play`.
class PowerPhases
{
public:
    static constexpr int count = 3;
    static constexpr float values[count] = { 1.0f, 0.0f, 1.0f };
    static constexpr double seconds = 0.6, settling = 0.2;

    explicit PowerPhases (double secondsPerBlock) : blockSeconds (secondsPerBlock) {}

    // The measured blocks of the three phases.
    int blocks() const { return (int) std::ceil (count * seconds / blockSeconds); }

    // [audio thread] The phase that block `block` plays in, given playAutomated's `step` for it (-1 before the
    // measured blocks); also published in `current`.
    int phaseOf (int block, int step)
    {
        if (first < 0 && step >= 0)
            first = block;
        const int phase = first < 0 ? -1 : std::min (count - 1, (int) ((block - first) * blockSeconds / seconds));
        current.store (phase);
        return phase;
    }

    // [audio thread] Block `block`'s output (one channel) counts toward its phase's level once the phase's
    // move has had `settling` to take effect.
    void add (int block, const float* samples, int numSamples)
    {
        const int phase = first < 0 ? -1 : std::min (count - 1, (int) ((block - first) * blockSeconds / seconds));
        if (phase < 0 || (block - first) * blockSeconds - phase * seconds < settling)
            return;
        for (int i = 0; i < numSamples; ++i)
            sums[phase] += (double) samples[i] * samples[i];
        counted[phase] += numSamples;
    }

    // After the blocks: the RMS level of a phase in dB.
    float levelDb (int phase) const
    {
        const double rms = counted[phase] > 0 ? std::sqrt (sums[phase] / (double) counted[phase]) : 0.0;
        return rms > 1.0e-10 ? (float) (20.0 * std::log10 (rms)) : -200.0f;
    }

    std::atomic<int> current { -1 };

private:
    const double blockSeconds;
    int first = -1;  // the first measured block
    double sums[count] {};
    long long counted[count] {};
};

// An audio thread that plays blocks of `blockSeconds` at the pace of real time, as a host's does (or
// as fast as it can, when it falls behind), and the host's automation: `play (block, step)` plays one
// block and, when `step` >= 0, first sets the automated parameters for that step (one step per 2 ms of
// audio). The calling thread runs `settle` meanwhile (say, until the plug-in's gear and editor are
// built), while the blocks play without automation (so that a settled state can be told by saving it);
// then `whileMeasuring` until `measuredBlocks` more blocks have played, automated, each under an
// AllocGuard (named `library` only, when set). The sleeps between blocks are outside the guards.
inline AudioThreadCosts playAutomated (double blockSeconds, int measuredBlocks, const char* library,
                                       const std::function<void (int block, int step)>& play,
                                       const std::function<void()>& settle, const std::function<void()>& whileMeasuring)
{
    std::atomic<bool> measuring { false }, done { false };
    AudioThreadCosts costs;
    std::thread audio ([&] {
        using Clock = std::chrono::steady_clock;
        const auto blockLength = std::chrono::duration_cast<Clock::duration> (std::chrono::duration<double> (blockSeconds));
        auto due = Clock::now();
        int lastStep = -1;
        for (int block = 0; costs.blocks < measuredBlocks; ++block)
        {
            const int step = (int) ((double) costs.blocks * blockSeconds / 0.002);
            const int stepNow = step != lastStep ? step : -1;
            if (measuring.load())
            {
                lastStep = step;
                AllocGuard guard (library);
                play (block, stepNow);
                costs.allocations += guard.allocations() + guard.frees();
                costs.writes += guard.writes();
                costs.lockWaits += guard.lockWaits();
                costs.memoryMaps += guard.memoryMaps();
                costs.systemCalls += guard.systemCalls();
                ++costs.blocks;
            }
            else
            {
                play (block, -1);
            }
            due += blockLength;
            std::this_thread::sleep_until (due);
        }
        done = true;
    });
    settle();
    measuring = true;
    while (! done.load())
        whileMeasuring();
    audio.join();
    return costs;
}
} // namespace vandrel::test
