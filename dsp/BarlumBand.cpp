/*
 * Blends precomputed filter cascades to follow the gain and bandwidth knobs, so that a moving knob
 * changes mix weights and not the filter shapes. A sample passes down three levels: the shape
 * picks two bandwidth steps, each step picks two gain chains, and each chain runs its biquads in
 * series, so one shape runs at most four chains per sample. Setters and prepare reach all chains,
 * idle ones included, so a chain that a knob brings in already has the current sign, frequency
 * factor and rate.
 */
#include "dsp/BarlumBand.h"
#include "dsp/BiquadStep.h"

#include <cmath>

namespace ModellingDSP::BrastokDSP
{
namespace
{
    // These must equal designMatchedBiquad's type numbers. A number outside its range would leave
    // a fresh record's coefficients alone, and that filter would pass its input through.
    constexpr int peakFilter = 6, lowShelfFilter = 7, highShelfFilter = 8;

    // Each overload sets the count to its number of filters. The remaining slots keep default
    // specs, which the loops never reach because they stop at the count.
    constexpr BandCascade cascade (BandFilterSpec a) { return { { a }, 1 }; }
    constexpr BandCascade cascade (BandFilterSpec a, BandFilterSpec b) { return { { a, b }, 2 }; }
    constexpr BandCascade cascade (BandFilterSpec a, BandFilterSpec b, BandFilterSpec c) { return { { a, b, c }, 3 }; }
    constexpr BandCascade cascade (BandFilterSpec a, BandFilterSpec b, BandFilterSpec c, BandFilterSpec d) { return { { a, b, c, d }, 4 }; }

} // namespace

namespace barlumTables
{
    // Shelf shape of bands 1 and 2.
    constexpr BandResponseTable lowShelf { {
        { {
            cascade ({ lowShelfFilter, 756.751f, 0.541782f, 3.796253f }, { lowShelfFilter, 14.199f, 0.4492058f, 1.2587624f }),
            cascade ({ lowShelfFilter, 517.93f, 0.541782f, 7.807918f }, { lowShelfFilter, 14.199f, 0.4492058f, 2.9974115f }),
            cascade ({ lowShelfFilter, 328.156f, 0.4889392f, 13.164431f }, { lowShelfFilter, 14.199f, 0.4492058f, 2.1525176f }),
            cascade ({ lowShelfFilter, 242.104f, 0.45f, 17.92412f }, { lowShelfFilter, 14.199f, 0.4492058f, 2.1525176f }),
        } },
        { {
            cascade ({ lowShelfFilter, 1748.663f, 0.541782f, 1.3103328f }, { lowShelfFilter, 40.703f, 0.50964534f, 3.7900825f }),
            cascade ({ lowShelfFilter, 1232.39f, 0.541782f, 1.9947962f }, { lowShelfFilter, 62.353f, 0.50964534f, 7.9641347f }),
            cascade ({ lowShelfFilter, 1519.226f, 0.54283863f, 1.4680544f }, { lowShelfFilter, 81.998f, 0.50964534f, 13.727291f }),
            cascade ({ lowShelfFilter, 45.054f, 0.038511667f, 3.2449298f }, { lowShelfFilter, 88.827f, 0.5526028f, 18.292387f },
                     { peakFilter, 197.294f, 0.7f, -0.94562685f }),
        } },
        { {
            cascade ({ lowShelfFilter, 2085.932f, 0.541782f, 1.5067824f }, { lowShelfFilter, 47.688f, 0.50173956f, 3.7900825f },
                     { peakFilter, 163.217f, 0.44962758f, -1.3845783f }),
            cascade ({ lowShelfFilter, 1578.137f, 0.6166173f, 1.7166765f }, { lowShelfFilter, 77.362f, 0.521197f, 8.349108f },
                     { peakFilter, 178.028f, 0.64483666f, -2.9726295f }, { peakFilter, 527.764f, 0.6868545f, 0.7021217f }),
            cascade ({ lowShelfFilter, 1578.137f, 0.6166173f, 1.7166765f }, { lowShelfFilter, 95.417f, 0.5270355f, 13.407535f },
                     { peakFilter, 183.601f, 1.126386f, -6.2877917f }, { peakFilter, 527.764f, 0.6868545f, 0.7021217f }),
            cascade ({ lowShelfFilter, 1578.137f, 0.6166173f, 1.7166765f }, { lowShelfFilter, 113.524f, 0.5270355f, 18.238508f },
                     { peakFilter, 183.601f, 1.2040696f, -12.359268f }, { peakFilter, 347.891f, 0.6087993f, 1.5536374f }),
        } },
    } };

    // Bell shape of every band: one bell at 179.177 Hz.
    constexpr BandResponseTable bell { {
        { {
            cascade ({ peakFilter, 179.177f, 0.1f, 0.17f }),
            cascade ({ peakFilter, 179.177f, 0.1f, 1.82f }),
            cascade ({ peakFilter, 179.177f, 0.1f, 2.3990328f }),
            cascade ({ peakFilter, 179.177f, 0.1f, 2.5641286f }),
        } },
        { {
            cascade ({ peakFilter, 179.177f, 0.22033983f, 0.5f }),
            cascade ({ peakFilter, 179.177f, 0.275f, 5.4888496f }),
            cascade ({ peakFilter, 179.177f, 0.37f, 8.557697f }),
            cascade ({ peakFilter, 179.177f, 0.465f, 11.203396f }),
        } },
        { {
            cascade ({ peakFilter, 179.177f, 0.29565123f, 0.61f }),
            cascade ({ peakFilter, 179.177f, 0.38f, 7.6f }),
            cascade ({ peakFilter, 179.177f, 0.59f, 12.848937f }),
            cascade ({ peakFilter, 179.177f, 1.03f, 20.6f }),
        } },
    } };

    // Shelf shape of bands 3 and 4.
    constexpr BandResponseTable highShelf { {
        { {
            cascade ({ highShelfFilter, 190.129f, 0.29229766f, 0.50471896f }),
            cascade ({ highShelfFilter, 84.753f, 0.54574955f, 4.946155f }, { highShelfFilter, 1572.954f, 0.53747207f, 3.1834266f }),
            cascade ({ highShelfFilter, 146.075f, 0.5028881f, 9.797497f }, { highShelfFilter, 1578.111f, 0.53747207f, 3.312102f }),
            cascade ({ highShelfFilter, 227.238f, 0.45542014f, 17.41338f }, { highShelfFilter, 1179.594f, 0.53747207f, 5.168591f }),
        } },
        { {
            cascade ({ highShelfFilter, 40.148f, 0.45542014f, 0.14f }, { highShelfFilter, 1604.847f, 0.48196477f, 0.7471706f }),
            cascade ({ highShelfFilter, 41.429f, 0.5755392f, 1.7711567f }, { highShelfFilter, 802.036f, 0.5586919f, 5.935627f }),
            cascade ({ highShelfFilter, 44.302f, 0.57384354f, 2.1264315f }, { highShelfFilter, 634.183f, 0.5693206f, 10.954021f }),
            cascade ({ highShelfFilter, 39.072f, 0.54933697f, 3.5865595f }, { highShelfFilter, 559.228f, 0.5223413f, 19.36127f },
                     { peakFilter, 275.763f, 0.9387904f, -3.412484f }),
        } },
        { {
            cascade ({ highShelfFilter, 1079.737f, 0.5223413f, 0.7f }, { peakFilter, 63.257f, 0.7f, 0.1f }),
            cascade ({ peakFilter, 259.042f, 0.7f, -0.78449404f }, { highShelfFilter, 725.77f, 0.51448566f, 8.354425f },
                     { peakFilter, 68.238f, 0.48238656f, 1.473673f }),
            cascade ({ peakFilter, 259.042f, 1.0444635f, -4.2880793f }, { highShelfFilter, 492.805f, 0.51448566f, 13.508017f },
                     { peakFilter, 86.112f, 0.48238656f, 2.1596413f }),
            cascade ({ peakFilter, 290.245f, 1.6000673f, -10.919708f }, { highShelfFilter, 438.146f, 0.51448566f, 23.21065f },
                     { peakFilter, 86.112f, 0.58638084f, 3.4097247f }),
        } },
    } };
} // namespace barlumTables

//==============================================================================
FilterChain::FilterChain (const BandCascade& cascade)
    : count (cascade.count)
{
    // The member initialisers have already set the rate to 44100, so design can run here; an owner
    // at another rate must call prepare.
    for (int i = 0; i < count; ++i)
    {
        const auto& spec = cascade.filters[(size_t) i];
        auto& r = records[(size_t) i];
        r.type = spec.type;
        r.frequency = spec.frequency;
        r.q = spec.q;
        r.gain = spec.gain;
        // The setters overwrite the gain and frequency in the record, so the table's values are
        // kept apart as the base for each later change.
        storedGains[(size_t) i] = spec.gain;
        storedFrequencies[(size_t) i] = spec.frequency;
        design (i);
    }
}

// The return type is deduced, so this definition must stand above the chain set's processSample,
// which calls it. Each biquad works in double but hands a float to the next.
inline auto FilterChain::processSample (float x) noexcept
{
    for (int i = 0; i < count; ++i)
        x = records[(size_t) i].processSample (x);
    return x;
}

void FilterChain::design (int i) noexcept
{
    auto& r = records[(size_t) i];
    // The record's own fields are the input, so callers write the gain or frequency first and then
    // design. The designer leaves storing the rate to its owner, hence the line after it.
    designMatchedBiquad (r, r.type, r.frequency, sampleRate, r.q, r.gain);
    r.sampleRate = sampleRate;
}

void FilterChain::setSign (float newSign) noexcept
{
    sign = newSign;
    // Starting from the stored gains makes repeated calls harmless: sign -1 turns a stored
    // -12.359268 dB peak into +12.359268, and sign 1 brings it back. The frequencies in the
    // records are not touched, so an earlier factor survives.
    for (int i = 0; i < count; ++i)
    {
        records[(size_t) i].gain = storedGains[(size_t) i] * sign;
        design (i);
    }
}

void FilterChain::setFrequencyFactor (float factor, float maximumFrequency) noexcept
{
    // The limit acts on each filter alone, so a cascade can lose its spacing: with factor 8 and a
    // maximum of 12000, 1748.663 Hz stops at 12000 while its partner at 40.703 Hz moves to about
    // 325.6. The maximum must be at least 3, as jlimit requires.
    for (int i = 0; i < count; ++i)
    {
        // From the stored frequency every time, so that moves never accumulate.
        records[(size_t) i].frequency = juce::jlimit (3.0f, maximumFrequency, storedFrequencies[(size_t) i] * factor);
        design (i);
    }
}

void FilterChain::prepare (float rate) noexcept
{
    // Gains and frequencies stay as the setters left them, so sign and factor need not be sent
    // again after a rate change.
    sampleRate = rate;
    for (int i = 0; i < count; ++i)
        design (i);
}

//==============================================================================
FilterChainSet::FilterChainSet (const std::array<BandCascade, 4>& steps)
{
    // Index 0 is skipped and stays the empty chain, which makes amount 0 return the input.
    for (size_t k = 0; k < steps.size(); ++k)
        chains[k + 1] = FilterChain (steps[k]);
}

float FilterChainSet::processSample (float x) noexcept
{
    // The amount must not be negative, since j indexes the chains. For example, 0.6 gives t = 2.4,
    // so j = 2 and f = 0.4: 60% of chain 2 plus 40% of chain 3.
    const float t = (float) (numChains - 1) * amount;
    const int j = (int) t;
    // At amount 1, j is 4 and chain j + 1 would lie past the end, so the last chain runs alone.
    if (j >= numChains - 1)
        return chains[numChains - 1].processSample (x);

    const float f = t - (float) j;
    // Both chains must be fed even when f is 0. As the amount rises slowly past a step, the chain
    // that joins with old state starts at a weight near zero.
    const float y0 = chains[(size_t) j].processSample (x);
    const float y1 = chains[(size_t) j + 1].processSample (x);
    return y0 * (1.0f - f) + f * y1;
}

//==============================================================================
BandShape::BandShape (const BandResponseTable& table)
{
    for (size_t k = 0; k < table.size(); ++k)
        sets[k] = FilterChainSet (table[k]);
}

float BandShape::processSample (float x) noexcept
{
    // Same scheme over the bandwidth steps, and position must not be negative either: 0.75 gives t
    // = 1.5, an equal mix of sets 1 and 2.
    const float t = (float) (numSets - 1) * position;
    const int k = (int) t;
    if (k >= numSets - 1)
        return sets[numSets - 1].processSample (x);

    const float f = t - (float) k;
    const float y0 = sets[(size_t) k].processSample (x);
    const float y1 = sets[(size_t) k + 1].processSample (x);
    // fma rounds once for the product and sum together; rewriting it as plain arithmetic can
    // change the last bits of the output.
    return std::fma (f, y1, y0 * (1.0f - f));
}

void BandShape::setGain (float value) noexcept
{
    // Zero counts as positive, which cannot be heard because amount 0 selects the flat chain. A
    // value of -0.5 gives amount 0.5, so t = 2 and chain 2 plays alone with its gains negated.
    const float sign = value >= 0.0f ? 1.0f : -1.0f;
    for (auto& set : sets)
    {
        set.amount = std::abs (value);
        for (auto& chain : set.chains)
            chain.setSign (sign);
    }
}

void BandShape::setFrequencyFactor (float factor, float maximumFrequency) noexcept
{
    // All sets take the same factor, so the two being crossfaded stay tuned together.
    for (auto& set : sets)
        for (auto& chain : set.chains)
            chain.setFrequencyFactor (factor, maximumFrequency);
}

void BandShape::prepare (float rate) noexcept
{
    for (auto& set : sets)
        for (auto& chain : set.chains)
            chain.prepare (rate);
}

int BandShape::recordCount() const noexcept
{
    // Flat chains add nothing: the bell table gives 12 records, the low shelf table 8 + 9 + 15 =
    // 32.
    int n = 0;
    for (const auto& set : sets)
        for (const auto& chain : set.chains)
            n += chain.size();
    return n;
}

//==============================================================================
BarlumEqualiser::BarlumEqualiser()
    : bands { BarlumBand (barlumTables::lowShelf, barlumTables::bell), BarlumBand (barlumTables::lowShelf, barlumTables::bell),
              BarlumBand (barlumTables::highShelf, barlumTables::bell), BarlumBand (barlumTables::highShelf, barlumTables::bell) }
{
}
} // namespace ModellingDSP::BrastokDSP
