#pragma once

#include "dsp/BiquadSections.h"
#include "gear/mixing/EqualiserUnit.h"

#include <array>

namespace Mixing
{
// One channel of the Krastis equaliser: a low boost and a low attenuation shelf in parallel at one stepped
// frequency, a high boost bell (its q and gain follow "bandwidth" and, as in a passive circuit, the high
// attenuation) faded in by its knob, a high attenuation shelf, and a fixed -0.6 dB shelf at 10 kHz.
struct KrastisEQChannel
{
    static constexpr std::array<float, 4> lowMultipliers { 0.14f, 0.33f, 0.66f, 1.0f };
    static constexpr std::array<float, 7> highBoostFrequencies { 2918.78f, 4048.09f, 5040.19f, 7994.11f, 9972.09f, 11825.35f, 15207.0f };
    static constexpr std::array<float, 3> attenuationFrequencies { 1705.76f, 3422.0f, 6342.4f };

    KrastisEQChannel();

    // Re-designs the five sections at the rate; their states are kept.
    void updateFilterNetwork (float sampleRate) noexcept;
    void prepare (float sampleRate) noexcept { updateFilterNetwork (sampleRate); }
    // [audio thread] Sections 1 to 4 from the knobs and choices, in place.
    void updateBands() noexcept;
    float processSample (float x) noexcept;

    int cps = 2, kcs = 0, as = 1;                               // choices
    float lowBoost = 0.0f, lowCut = 0.0f, bandwidth = 0.0f;     // knobs, 0..1
    float highBoost = 0.0f, highCut = 0.0f;
    std::array<ModellingDSP::BrastokDSP::MatchedBiquad, 5> sections;
};
} // namespace Mixing

// The Krastis passive-style equaliser: its channel equalisers at the host rate (channels 0 and 1 only), then a
// mild shaper pair inside the oversampler. No meter, no output gain. The stepped choices show their names
// ("60 CPS", "16 KCS") through specialConvertSlider.
class KrastisProcessor : public Mixing::EqualiserUnit<Mixing::KrastisEQChannel>
{
public:
    KrastisProcessor();

    // [message thread] Texts of the "cps", "kcs" and "as" knobs; any other slider is left alone.
    void specialConvertSlider (juce::Slider* slider) override;

protected:
    void unitParameterChanged (const juce::String& id, float value) override;
};
