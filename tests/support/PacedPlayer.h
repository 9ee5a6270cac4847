#pragma once

#include "tests/support/AllocGuard.h"
#include "tests/support/AutomatedPlay.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

namespace vandrel::test
{
// A host's audio thread for an in-process processor: stereo blocks of a sine played on a thread of their
// own at the pace of real time (or as fast as the thread can, when it falls behind), while the thread that
// made the player runs the message loop in its waits. The output's level is kept for every block, a
// parameter can be moved on the audio thread before a block as a host's automation moves it there, and the
// blocks from countFrom on run under an AllocGuard. Made and used on the message thread.
class PacedPlayer
{
public:
    using Clock = std::chrono::steady_clock;

    PacedPlayer (juce::AudioProcessor& p, int samplesPerBlock, float hz = 220.0f, float level = 0.1f)
        : processor (p), blockSize (samplesPerBlock), toneStep (juce::MathConstants<double>::twoPi * hz / p.getSampleRate()),
          toneLevel (level), levels ((size_t) maxBlocks)
    {
        audio = std::thread ([this] { run(); });
    }

    ~PacedPlayer()
    {
        stopping = true;
        audio.join();
    }

    double blockSeconds() const { return blockSize / processor.getSampleRate(); }
    int blocksPlayed() const noexcept { return played.load (std::memory_order_acquire); }
    // Whole blocks that take at least `seconds`.
    int blocksOf (double seconds) const { return (int) std::ceil (seconds / blockSeconds()); }

    // Runs the message loop until `block` has played; false after 20 s.
    bool waitForBlock (int block)
    {
        const auto end = Clock::now() + std::chrono::seconds (20);
        while (blocksPlayed() < block && Clock::now() < end)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (2);
        return blocksPlayed() >= block;
    }

    // The RMS level in dB of the left output over blocks [from, to), once they have played.
    float levelOver (int from, int to)
    {
        waitForBlock (to);
        double sum = 0.0;
        for (int b = from; b < to; ++b)
            sum += levels[(size_t) b % levels.size()];
        return juce::Decibels::gainToDecibels ((float) std::sqrt (sum / (double) ((to - from) * blockSize)), -200.0f);
    }

    // The level over `seconds` of blocks from now.
    float levelOverNext (double seconds)
    {
        const int from = blocksPlayed() + 1;
        return levelOver (from, from + blocksOf (seconds));
    }

    // Moves `parameter` to `value` (0 to 1) on the audio thread before its next block, as a host's
    // automation does there: setValue, then the listeners. Returns when it is done, with the time it was
    // done at and the block that played first with it.
    struct Move
    {
        Clock::time_point at;
        int firstBlock = 0;
    };
    Move moveOnAudioThread (juce::AudioProcessorParameter& parameter, float value)
    {
        moveValue.store (value);
        moveTarget.store (&parameter, std::memory_order_release);
        const auto end = Clock::now() + std::chrono::seconds (20);
        while (moveTarget.load (std::memory_order_acquire) != nullptr && Clock::now() < end)
            std::this_thread::sleep_for (std::chrono::microseconds (200));
        return { moveDoneAt.load(), moveBlock.load() };
    }

    // From the next block on, each block runs under an AllocGuard and its costs are summed.
    void countFrom() { counting.store (true); }
    AudioThreadCosts costs() const
    {
        AudioThreadCosts c;
        c.allocations = allocations.load();
        c.systemCalls = systemCalls.load();
        c.lockWaits = lockWaits.load();
        c.blocks = countedBlocks.load();
        return c;
    }

private:
    void run()
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        const auto period = std::chrono::duration_cast<Clock::duration> (std::chrono::duration<double> (blockSeconds()));
        auto next = Clock::now();
        double phase = 0.0;
        for (int block = 0; ! stopping.load(); ++block)
        {
            if (auto* target = moveTarget.load (std::memory_order_acquire))
            {
                target->setValue (moveValue.load());
                target->sendValueChangedMessageToListeners (moveValue.load());
                moveDoneAt.store (Clock::now());
                moveBlock.store (block);
                moveTarget.store (nullptr, std::memory_order_release);
            }
            for (int i = 0; i < blockSize; ++i, phase += toneStep)
            {
                const auto x = toneLevel * (float) std::sin (phase);
                buffer.setSample (0, i, x);
                buffer.setSample (1, i, x);
            }
            if (counting.load())
            {
                const AllocGuard guard;
                processor.processBlock (buffer, midi);
                allocations += guard.allocations() + guard.frees();
                systemCalls += guard.systemCalls();
                lockWaits += guard.lockWaits();
                ++countedBlocks;
            }
            else
            {
                processor.processBlock (buffer, midi);
            }
            double sum = 0.0;
            for (int i = 0; i < blockSize; ++i)
                sum += (double) buffer.getSample (0, i) * buffer.getSample (0, i);
            levels[(size_t) block % levels.size()] = sum;
            played.store (block + 1, std::memory_order_release);
            next += period;
            std::this_thread::sleep_until (next);
        }
    }

    static constexpr int maxBlocks = 1 << 16;

    juce::AudioProcessor& processor;
    const int blockSize;
    const double toneStep;
    const float toneLevel;
    std::vector<double> levels;  // sum of squares of each block's left channel, by block modulo the size
    std::atomic<int> played { 0 };
    std::atomic<bool> stopping { false }, counting { false };
    std::atomic<juce::AudioProcessorParameter*> moveTarget { nullptr };
    std::atomic<float> moveValue { 0.0f };
    std::atomic<Clock::time_point> moveDoneAt {};
    std::atomic<int> moveBlock { 0 };
    std::atomic<std::size_t> allocations { 0 }, systemCalls { 0 }, lockWaits { 0 };
    std::atomic<int> countedBlocks { 0 };
    std::thread audio;  // last: started once everything above exists
};
} // namespace vandrel::test
