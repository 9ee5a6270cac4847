#pragma once

#include "dsp/BiquadSections.h"
#include "gear/mixing/EqualiserUnit.h"

#include <array>
#include <span>

namespace Mixing
{
// The knob curves of the Livrix shelves (also the Krastis section tables): eleven values at knob positions
// 0, 0.1, .. 1.
namespace shelfCurves
{
    using Curve = std::array<float, 11>;
    inline constexpr Curve boostFrequencies { 8759.37f, 8759.37f, 5138.28f, 2122.76f, 962.69f, 558.87f,
                                              384.17f, 308.47f, 259.8f, 248.32f, 234.79f };
    inline constexpr Curve boostQs { 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.49f, 0.485f, 0.48f, 0.46f, 0.45f, 0.45f };
    inline constexpr Curve boostGains { 0.0f, 0.19f, 0.79f, 2.07f, 4.62f, 7.79f, 10.88f, 13.27f, 15.11f, 16.0f, 16.56f };
    inline constexpr Curve cutFrequencies { 11061.51f, 11061.51f, 8190.07f, 3922.36f, 1962.59f, 1154.0f,
                                            818.15f, 641.71f, 522.29f, 459.19f, 432.23f };
    inline constexpr Curve cutQs { 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.49f, 0.47f, 0.46f, 0.44f, 0.43f, 0.43f };
    inline constexpr Curve cutGains { 0.0f, -0.34f, -1.1f, -2.62f, -5.41f, -9.03f, -12.22f, -15.09f, -17.67f, -19.51f, -20.32f };

    // Linear interpolation of the table at a position p >= 0 (0 .. 1 over the table); 1 or more reads the last
    // entry, an empty table 0.
    float lookup (std::span<const float> table, float p) noexcept;
} // namespace shelfCurves

// The tone section of one Livrix channel: a fixed 80 Hz all-pass, a low section whose boost and cut shelves
// move together along the knob curves and add their differences in parallel, and a high section built the
// same way, mirrored in frequency, its differences faded in by |"high" / 10|.
class LivrixEqualiser
{
public:
    LivrixEqualiser();

    float processSample (float x) noexcept;
    // [audio thread] The four shelves from the knob fields, in place.
    void update() noexcept;
    void prepare (float sampleRate) noexcept;

    float lowCurve = 0.0f, highCurve = 0.0f;          // "lowcurve", "highcurve" (-10 .. 10)
    float lowBoostAmount = 0.0f, lowCutAmount = 0.0f; // "low" / 10
    float highAmount = 0.0f;                          // "high" / 10
    float highShape = 0.0f;                           // derived by update

    ModellingDSP::BrastokDSP::MatchedBiquad lowBoost, lowCut, allPass, highBoost, highCut;

private:
    static constexpr float frequencyScale = 0.66f;
};
} // namespace Mixing

// The Livrix channel strip: its tone section per channel at the host rate, then the shaper pair inside the
// oversampler with its drive on "gain" (0.3122 .. 3.3122), then the frame's output gain on "level" (dB).
class LivrixProcessor : public Mixing::EqualiserUnit<Mixing::LivrixEqualiser>
{
public:
    LivrixProcessor();

protected:
    void unitParameterChanged (const juce::String& id, float value) override;
};
