#pragma once

#include "dsp/OnePoleSection.h"

namespace ModellingDSP::BrastokDSP
{
// The heads' one-pole low-pass (3 x fs constant, cutoff used up to 20000 Hz, DC gain 1).
using OnePole = OnePoleSection;

// Biquad coefficients divided by a0.
struct HeadBiquadCoefficients
{
    float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
};

// Audio-EQ cookbook design in float, the arithmetic the head voicings were tuned with. Types: 0 low-pass,
// 1 high-pass, 2 band-pass (constant skirt gain), 3 band-pass (0 dB peak), 4 notch, 5 all-pass, 6 peaking,
// 7 low shelf, 8 high shelf; any other type gives the identity. Frequency in Hz, limited to 0.49 x rate so a
// low host rate cannot fold a design past Nyquist; gain in dB (types 6 to 8 only).
HeadBiquadCoefficients designHeadBiquad (int type, float frequency, float q, float gainDb, float sampleRate) noexcept;

// A designed direct-form I biquad in float: the records of the heads' fixed filter lists, tone stack and
// filter hooks. A default record has zero coefficients (silent) until it is designed.
struct HeadBiquad
{
    bool operator== (const HeadBiquad&) const = default;

    float sampleRate = 44100.0f;
    float frequency = 0.0f; // Hz
    float q = 0.0f;
    float gainDb = 0.0f;
    int type = 0;
    float b0 = 0.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
    float y1 = 0.0f, y2 = 0.0f, x1 = 0.0f, x2 = 0.0f;

    // A record designed at the rate (44100 Hz unless given).
    static HeadBiquad designed (int type, float frequency, float q, float gainDb, float rate = 44100.0f) noexcept
    {
        HeadBiquad record;
        record.type = type;
        record.frequency = frequency;
        record.q = q;
        record.gainDb = gainDb;
        record.design (rate);
        return record;
    }

    // Stores the rate and designs from the stored type, frequency, q and gain; the state is kept.
    void design (float rate) noexcept
    {
        sampleRate = rate;
        const auto c = designHeadBiquad (type, frequency, q, gainDb, rate);
        b0 = c.b0;
        b1 = c.b1;
        b2 = c.b2;
        a1 = c.a1;
        a2 = c.a2;
    }

    // Defined in dsp/heads/HeadBiquadStep.h, which the sources that run it include.
    inline auto process (float x) noexcept;
};
} // namespace ModellingDSP::BrastokDSP
