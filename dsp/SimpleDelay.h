#pragma once

#include "dsp/LinearRamp.h"
#include "dsp/SingleSampleProcess.h"

#include <array>
#include <memory>
#include <vector>

namespace ModellingDSP::BrastokDSP
{
// SimpleDelay's parameters (its setParameter and getParameter take only these names).
enum class SimpleDelayParam : int
{
    tap1Time = 0, tap2Time = 1, tap3Time = 2, tap2Gain = 3, tap3Gain = 4, timeOffset = 5, feedback = 6, mix = 7,
    maximumDelay = 8, tone = 9
};

// A feedback delay line read by three taps, the tilt tone control on their sum and an equal-power dry/wet
// crossfade: the block behind every delay unit.
//
// Parameters (indices above 9 ignored):
//   0, 1, 2  tap times, ms            3, 4  gains of taps 2 and 3 (linear)
//   5        offset added to every tap's time, ms
//   6        feedback (linear)        7     mix, 0 dry .. 1 wet
//   8        maximum delay time, ms: the line holds twice that and is cleared (immediate)
//   9        tone of the tone control, 0 dark, 0.5 flat, 1 bright (its own 20 ms glide)
// Indices 0 to 7 glide linearly over floor (0.2 x rate) samples; before the first prepare a value takes
// effect at once.
//
// A tap time above the maximum grows the line to 1.5 times that time in the same sample (clearing it), so
// a tap is never cut short. The storage for every line the owner can reach is reserved in prepare
// (setStorageMs): a growth or an index-8 change only sets the used length and clears it, never allocates.
// A line asked longer than the storage is limited to it.
class SimpleDelay : public NamedParameters<SimpleDelayParam>
{
public:
    SimpleDelay();

    // [before prepare] The longest line, in ms, that the owner can ask for; prepare reserves it (and at
    // least the present line).
    void setStorageMs (float ms) noexcept { storageMs = ms; }

    // [host's prepare thread] Allocates the storage, sizes the line from the maximum delay time (clearing
    // it) and ends every glide at its target.
    void prepare (float sampleRate) override;
    // [audio thread]
    float processSample (float x) override;
    // [audio thread] Indices 0 to 7 and 9 only set glide targets; 8 resizes and clears the line.
    void setNumberedParameter (int index, float value) override;
    // Targets of 0 to 7 and 9; the maximum delay time for 8.
    float getNumberedParameter (int index) const override;

    float getMaxDelayMs() const noexcept { return maxDelayMs; }
    // The line's length in samples: the longest delay a tap can read.
    int getLineSamples() const noexcept { return std::max (2, lineSamples); }
    int getStorageSamples() const noexcept { return (int) storageFloats; }
    const LinearRamp& getRamp (int index) const noexcept { return ramps[(size_t) index]; }
    const SimpleToneControl& getToneControl() const noexcept { return toneControl; }

private:
    // Sets the used length to trunc (ms x rate / 1000) samples, limited to the storage, and clears it.
    void resizeLine (float ms) noexcept;
    // The sample `delaySamples` back from the newest, linear between neighbours, limited to the line.
    float read (float delaySamples) const noexcept;
    void updateMixGains (float mix) noexcept;

    float maxDelayMs = 1500.0f;
    float storageMs = 1500.0f;
    float lastOut = 0.0f;
    float sampleRate = 44100.0f;
    std::array<LinearRamp, 8> ramps;
    SimpleToneControl toneControl;

    // The line: the newest sample at `head`, the one k samples older at head + k (wrapping at `ringSize`).
    // Allocated unwritten: prepare empties it through fillZerosResident.
    std::unique_ptr<float[]> storage;
    size_t storageFloats = 0;
    int lineSamples = 0;
    int ringSize = 4;
    int head = 0;

    float gainsMix = -1.0f; // the mix the two gains below belong to
    float dryGain = 0.0f, wetGain = 0.0f;
};
} // namespace ModellingDSP::BrastokDSP
