#pragma once

#include "dsp/FilterBank.h"
#include "dsp/PowerAmp.h"
#include "dsp/StereoProcessor.h"
#include "dsp/ToneStack.h"
#include "gear/amps/core_based/LambdaChannel.h"

#include <array>
#include <span>

namespace CoreBased
{
// A fixed biquad list from constexpr bands (type, Hz, q, dB), designed at 44.1 kHz. [message thread: allocates]
inline ModellingDSP::BrastokDSP::BiquadList biquadList (std::span<const ModellingDSP::BrastokDSP::BiquadBand> bands)
{
    return ModellingDSP::BrastokDSP::makeBiquadList ({ bands.data(), (int) bands.size() });
}

// How the tone and power knobs (values 0..10, p = value / 10) reach the tone stack and the power amp.
struct ToneAndPowerKnobs
{
    using ToneStackParam = ModellingDSP::BrastokDSP::ToneStackParam;
    ToneStackParam bassIndex = ToneStackParam::bass, midIndex = ToneStackParam::mid, trebleIndex = ToneStackParam::treble;
    Taper bass {}, mid { 0.2f, 1.0f, 0.70669508f }, treble {};
    const char* trebleId = "treble";  // the id that drives the treble input

    // "master": the power amp's master position is p up to half and 0.5 + masterSlope x (p - 0.5) above it;
    // above half the tone stack's dry amount (index 14) is dryAtHalf + dryPerMaster x (p - 0.5), else 0.
    float masterSlope = 0.5f;
    bool masterMovesDry = true;  // false: index 14 is never written
    float dryAtHalf = 0.0f;
    float dryPerMaster = 0.2f;
};

// The constants a channel gives its tone stack and power amp, and its amp-core voicing.
struct ToneAndPowerVoicing
{
    CoreVoicing core {};
    std::array<float, 9> toneStack {};  // indices 0 to 8
    bool toneInteractionOff = true;     // index 18 = 1: no treble and mid interaction
    float masterBoostDb = 33.5f;        // power amp index 0
    float outputCompensation = 1.0f;    // power amp index 13
    float masterBreakHz = 22.0f;        // power amp index 3: the band a master boost leaves alone
    float presenceHz = 4500.0f;         // power amp indices 5 and 6: the presence and depth splits
    float depthHz = 250.0f;
    ToneAndPowerKnobs knobs {};
};

// A lambda channel with a tone-stack pair and a single-ended power-amp pair at the host rate: the frame of
// the channels whose tone and power knobs drive those blocks while the cores' own tone split stays neutral.
// The power amp's presence and depth maxima are 6 dB. Construction leaves every knob of the voicing unset:
// the derived channel sets its defaults.
class ToneAndPowerChannel : public LambdaChannel
{
public:
    using ToneStackPair = ModellingDSP::BrastokDSP::StereoProcessor<ModellingDSP::BrastokDSP::ToneStack>;
    using PowerAmpPair = ModellingDSP::BrastokDSP::StereoProcessor<ModellingDSP::BrastokDSP::PowerAmpSingle>;

    const ToneStackPair& getToneStack() const noexcept { return toneStack; }
    const PowerAmpPair& getPowerAmp() const noexcept { return powerAmp; }

protected:
    // `voicing` must outlive the channel (constexpr model data does).
    explicit ToneAndPowerChannel (const ToneAndPowerVoicing& voicing);

    // [audio thread; direct from constructors] Knob values 0..10; both blocks of each pair.
    void setBass (float value);
    void setMid (float value);
    void setTreble (float value);
    void setPresence (float value);
    void setDepth (float value);
    void setMaster (float value);

    // The master position (power-amp index 9) of the channels whose upper half sags: above 0.5 the positive
    // half is driven 0.1 x (position - 0.5) harder and its output scaled by 1 - 1.6 x (position - 0.5)
    // (indices 1 and 10); `drive` adds to the positive-half drive (index 1 = drive + 0.1 at most half).
    void setSaggingMaster (float position, float drive = 0.0f);

    // "presence", "depth" and "master"; false for any other id.
    bool setPowerKnob (const juce::String& id, float value);
    // "bass", "mid", the treble id (after mid: an id may drive both) and the power knobs; false for any other id.
    bool setToneOrPowerKnob (const juce::String& id, float value);

    // The cores and the lambda processor, then both pairs at the host rate.
    void prepareToneAndPower (double sampleRate, int maximumBlockSize);

    ToneStackPair toneStack;
    PowerAmpPair powerAmp;

private:
    const ToneAndPowerKnobs& knobs;
    const juce::NormalisableRange<float> bassRange, midRange, trebleRange;
};
} // namespace CoreBased
