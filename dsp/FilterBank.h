#pragma once

// Filter banks (stereo chains of Filter blocks built from five numbers per band),
// filter groups (two banks driven by one signed amount) and biquad lists (light stereo biquads).

#include "dsp/BiquadSections.h"

namespace ModellingDSP::BrastokDSP
{
class Filter;

// A stereo chain of Filter blocks from a flat band list: five numbers per band, type (truncated toward zero),
// frequency (Hz), q, gain (dB), enabled (on exactly when the number equals 1.0). An incomplete last band is
// ignored. Every filter is designed at 44100 Hz on construction; the owner prepares the bank with its rate.
class FilterBank
{
public:
    explicit FilterBank (const juce::Array<float>& bandList);
    FilterBank (const float* bandList, int numValues);
    ~FilterBank();

    FilterBank (const FilterBank&) = delete;
    FilterBank& operator= (const FilterBank&) = delete;

    // Prepares every filter of both lists, switched off or not. [audio thread or while not processing]
    void prepare (float sampleRate);
    // Clears every filter's state (coefficients stay). [audio thread or while not processing]
    void reset() noexcept;

    // Filters the block in place: channel 0 through the enabled left filters in list order, channel 1
    // through the enabled right filters. A mono block uses the left list only; channels
    // beyond the second are untouched. [audio thread]
    void process (const juce::dsp::AudioBlock<float>& block) noexcept;
    void process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept { process (context.getOutputBlock()); }

    // Band i's gain (dB) x factor to both of its filters (parameter 3).
    void applyFactor (float newFactor);

    int getNumBands() const noexcept { return left.size(); }
    float getFactor() const noexcept { return factor; }
    float getSampleRate() const noexcept { return sampleRate; }

    float factor = 1.0f;
    juce::OwnedArray<Filter> left, right;
    juce::Array<float> gains;
    juce::Array<bool> enabled;
    float sampleRate = 44100.0f;
};

// Two banks under one knob: knob 0.5 is flat, 1 gives bank 1 its listed gains, 0 gives bank 2 its gains.
class FilterGroup
{
public:
    FilterGroup (const float* bank1List, int bank1Count, const juce::Array<float>& bank2List);

    // Knob value 0..1 (clamped): amount x = 2v - 1; bank 1 gets factor max (x, 0), bank 2 max (-x, 0).
    // Redesigns the filters in place, without allocating.
    void setAmount (float knobValue);

    void prepare (float sampleRate);
    void process (const juce::dsp::AudioBlock<float>& block) noexcept;
    void process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept { process (context.getOutputBlock()); }

    float getAmount() const noexcept { return amount; }

    // The amount range: -1 to 1 (used as x = -1 + 2 v).
    static constexpr float rangeStart = -1.0f, rangeEnd = 1.0f;

    float amount = 0.0f;
    FilterBank bank1, bank2;
};

// One band of a biquad list: designBiquad's type (0 to 8), frequency (Hz), q, gain (dB).
struct BiquadBand
{
    int type;
    double frequency;
    double q;
    double gain;
};

// A stereo biquad designed by designBiquad, coefficients in double.
struct StereoBiquad
{
    int type = 0;
    float frequency = 1000.0f;
    float sampleRate = 44100.0f;
    float q = 0.7f;
    float gain = 0.0f;
    BiquadSection left, right;

    // Stores the rate and redesigns both sections; the state is kept.
    void prepare (float newSampleRate) noexcept;
};

using BiquadList = juce::OwnedArray<StereoBiquad>;

// A new list with one entry per band, designed at 44100 Hz. [message thread: allocates]
BiquadList makeBiquadList (const juce::Array<BiquadBand>& bands);

// Redesigns every entry for the rate; the state is not cleared.
void prepareBiquadList (BiquadList& list, float sampleRate) noexcept;

// The entries in series, in list order (as if each filtered the whole block before the next; a few run
// side by side in one sample loop): channel 0 through their left sections and, with two or more channels,
// channel 1 through their right sections. [audio thread]
void processBiquadList (StereoBiquad* const* entries, int numEntries, const juce::dsp::ProcessContextReplacing<float>& context) noexcept;
void processBiquadList (const BiquadList& list, const juce::dsp::ProcessContextReplacing<float>& context) noexcept;
} // namespace ModellingDSP::BrastokDSP
