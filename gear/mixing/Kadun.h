#pragma once

#include "dsp/BiquadSections.h"
#include "dsp/LinearRamp.h"
#include "dsp/SingleSampleProcess.h"
#include "gear/mixing/EqualiserUnit.h"

#include <array>

namespace Kadun
{
// One band: a bell whose q follows its gain (0.1 at 0 dB up to its q maximum at its gain range), twice: a
// record for the group's parallel sum and one for its serial cascade, each with its own state.
struct Band
{
    float gain = 0.0f; // dB
    ModellingDSP::BrastokDSP::MatchedBiquad parallel, serial;

    // [audio thread] Both records re-designed for the gain, serial first.
    void setGain (float dB) noexcept;
    void prepare (double sampleRate) noexcept;
};

// Interleaved bands whose boosts and cuts blend a serial cascade with a parallel sum: boosts give
// 2 x parallel sum - cascade, cuts and flat bands 1.82 x cascade - 0.82 x parallel sum.
class BandGroup
{
public:
    static constexpr int capacity = 4;
    static constexpr float boostWeight = -1.0f, cutWeight = 1.82f;

    // Constructor only. The band's records are bells designed at 44100 Hz with 0 dB.
    void addBand (double frequency, double qMiddle, double qMaximum, double gainRange) noexcept;

    float processSample (float x) noexcept;

    int size() const noexcept { return count; }
    Band& band (int i) noexcept { return bands[(size_t) i]; }
    const Band& band (int i) const noexcept { return bands[(size_t) i]; }

private:
    std::array<Band, capacity> bands {};
    int count = 0;
};

// One channel: the second group, then the first, the output gain (20 ms ramp) and a DC blocker near 3.9 Hz.
class Equaliser
{
public:
    Equaliser();

    // Re-designs every record at the rate (states kept), lands the gain ramp on its target and restarts the
    // DC blocker.
    void prepare (float sampleRate) noexcept;

    float processSample (float x) noexcept
    {
        const float y = first.processSample (second.processSample (x));
        return dcBlocker.processSample (y * outputGain.next());
    }

    // Output gain in dB (-100 or below is silence).
    void setOutputGain (float dB) noexcept;

    BandGroup first, second;
    ModellingDSP::BrastokDSP::DCBlocker dcBlocker;
    ModellingDSP::BrastokDSP::LinearRamp outputGain;
};
} // namespace Kadun

// The Kadun seven-band stepped graphic equaliser: whole-dB bands at about 50 Hz .. 12.5 kHz in two interleaved
// groups and a stepped output gain, per channel at the host rate; then, inside the oversampler, a pair of
// dynamics shapers with a fixed voicing. No meter; the output gain is the equaliser's.
class KadunProcessor : public Mixing::EqualiserUnit<Kadun::Equaliser>
{
public:
    KadunProcessor();

protected:
    void unitParameterChanged (const juce::String& id, float value) override;
};
