#pragma once

#include "dsp/BiquadSections.h"

#include <array>

namespace ModellingDSP::BrastokDSP
{
// The Barlum band model: stored responses (cascades of matched biquads) for four gain steps at each of
// three bandwidth steps, crossfaded by the gain and bandwidth knobs; the frequency knob rescales every
// stored frequency, a negative gain mirrors every stored gain. Plain fixed storage, built and designed by
// the constructors: nothing here allocates. The setters re-design their records in place; call them on the
// audio thread, where processSample runs.

// One filter of a stored response: a designMatchedBiquad type (6 bell, 7 low shelf, 8 high shelf),
// frequency in Hz, q, gain in dB at full positive gain.
struct BandFilterSpec
{
    int type = 6;
    float frequency = 1000.0f, q = 0.7f, gain = 0.0f;
};

// One stored response: up to four filters, run in order.
struct BandCascade
{
    static constexpr int capacity = 4;
    std::array<BandFilterSpec, capacity> filters {};
    int count = 0;
};

// The responses of one curve family: [bandwidth step 1..3][gain step 1..4].
using BandResponseTable = std::array<std::array<BandCascade, 4>, 3>;

namespace barlumTables
{
    extern const BandResponseTable lowShelf, bell, highShelf;
}

// One cascade. The flat chain has no filters and returns its input.
class FilterChain
{
public:
    FilterChain() = default;
    // Designs every filter at 44100 Hz.
    explicit FilterChain (const BandCascade& cascade);

    // Defined in BarlumBand.cpp, the one source that runs it.
    inline auto processSample (float x) noexcept;

    // Gains = stored gains x sign, re-designed.
    void setSign (float newSign) noexcept;
    // Frequencies = stored frequencies x factor within 3 Hz .. maximum, re-designed.
    void setFrequencyFactor (float factor, float maximumFrequency) noexcept;
    void prepare (float rate) noexcept;

    int size() const noexcept { return count; }
    const MatchedBiquad& record (int i) const noexcept { return records[(size_t) i]; }
    float getSign() const noexcept { return sign; }
    float getStoredGain (int i) const noexcept { return storedGains[(size_t) i]; }

private:
    void design (int i) noexcept;

    float sign = 1.0f;
    std::array<MatchedBiquad, BandCascade::capacity> records {};
    std::array<float, BandCascade::capacity> storedGains {}, storedFrequencies {};
    int count = 0;
    float sampleRate = 44100.0f;
};

// The five chains of one bandwidth step: flat, then gain steps 1 to 4, crossfaded by the amount 0..1.
class FilterChainSet
{
public:
    static constexpr int numChains = 5;

    FilterChainSet() = default;
    explicit FilterChainSet (const std::array<BandCascade, 4>& steps);

    // Only the two neighbouring chains the amount selects run; the others keep their state.
    float processSample (float x) noexcept;

    float amount = 0.0f;
    std::array<FilterChain, numChains> chains {};
};

// A curve family: the chain sets of bandwidth steps 1 to 3, crossfaded by the position 0..1.
class BandShape
{
public:
    static constexpr int numSets = 3;

    BandShape() = default;
    explicit BandShape (const BandResponseTable& table);

    float processSample (float x) noexcept;

    // v -1..1: every set's amount |v|, every chain's sign that of v.
    void setGain (float value) noexcept;
    void setFrequencyFactor (float factor, float maximumFrequency) noexcept;
    void prepare (float rate) noexcept;
    // Matched biquad records of the shape.
    int recordCount() const noexcept;

    float position = 0.0f;
    std::array<FilterChainSet, numSets> sets {};
};

struct BarlumBand
{
    BarlumBand (const BandResponseTable& shelfTable, const BandResponseTable& bellTable)
        : shelfShape (shelfTable), bellShape (bellTable)
    {
    }

    // Re-designs every record of both shapes at the rate; filter states are kept.
    void prepare (float rate) noexcept
    {
        shelfShape.prepare (rate);
        bellShape.prepare (rate);
    }

    BandShape& activeShape() noexcept { return shelf ? shelfShape : bellShape; }

    float frequencyScale = 1.0f;      // extra factor on the shelf shape's frequencies
    float maximumFrequency = 12000.0f;
    bool shelf = true;
    BandShape shelfShape, bellShape;
};

// One channel: four bands in parallel on the same input, each adding its difference from the input.
// Bands 1 and 2 shelve low, 3 and 4 high; all four have the same bell family.
class BarlumEqualiser
{
public:
    static constexpr int numBands = 4;

    BarlumEqualiser();

    // Every band's records re-designed at the rate; states kept.
    void prepare (float rate) noexcept
    {
        for (auto& band : bands)
            band.prepare (rate);
    }

    float processSample (float x) noexcept
    {
        float sum = x;
        for (size_t b = 0; b < bands.size(); ++b)
            if (in[b])
                sum += bands[b].activeShape().processSample (x) - x;
        return sum;
    }

    std::array<bool, numBands> in { true, true, true, true };
    std::array<BarlumBand, numBands> bands;
};
} // namespace ModellingDSP::BrastokDSP
