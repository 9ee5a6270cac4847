#pragma once

#include "dsp/BiquadSections.h"
#include "dsp/LinearRamp.h"
#include "gear/effects/EffectUnit.h"

#include <array>

namespace Effects
{
// Four small pedals of the "MUTZEL AMP" series: the overdrive Namdar, the two-band boost Vremtor, the gate
// Stulnest and the stereo width control Fekfel. Their filters are cookbook sections (designBiquad) run in
// direct form I in double. None of them calls its own parameterChanged when built: each starts at the
// values listed with its class, which are not all its parameters' defaults. Their state flags stay false.

// A pedal that keeps one record per channel: channel 0 plays through the first, channel 1 of a stereo block
// through the second (Record::processSample, one sample at a time).
template <typename Record>
class ChannelRecordPedal : public EffectUnit
{
public:
    using Channel = Record;

    const Record& getChannel (int index) const noexcept { return channels[(size_t) index]; }

protected:
    explicit ChannelRecordPedal (const GearModel& unitModel) : EffectUnit (unitModel) {}

    void processChain (const Context& context) noexcept override
    {
        const auto& block = context.getOutputBlock();
        for (size_t ch = 0; ch < std::min<size_t> (block.getNumChannels(), 2); ++ch)
        {
            float* data = block.getChannelPointer (ch);
            for (size_t i = 0; i < block.getNumSamples(); ++i)
                data[i] = channels[ch].processSample (data[i]);
        }
    }

    std::array<Record, 2> channels;
};

struct NamdarChannel
{
    double sampleRate = 44100.0;
    ModellingDSP::BrastokDSP::LinearRamp drive, tone, level;  // d 0..1, t 0..0.85, L 0..2
    double k = 0.0, inverseTanhK = 1.0;                        // the clipper at the present d
    ModellingDSP::BrastokDSP::BiquadSection highPass, inputLowPass, outputLowPass, shelf, toneHighPass;

    // [audio thread] One sample, the glides one step on.
    float processSample (float x) noexcept;
    void designTone() noexcept;
    void setDrive (double d) noexcept;
};

// An overdrive: a high-pass and a low-pass ahead of a tanh clipper, a low-pass behind it, a shelf that mixes
// the clean band back in, and a tone control that takes a high-passed part away. Drive, tone and level
// glide over 0.2 s. A new unit plays at drive 0.1 and tone 0.7767247 (its knobs say 0.5 and 0.75), level 1.
class NamdarProcessor final : public ChannelRecordPedal<NamdarChannel>
{
public:
    NamdarProcessor();

    // [host's prepare thread, or message thread for a unit being built] Designs every section for the rate;
    // the glides jump to their targets and last floor (0.2 x rate) samples from then on.
    void prepare (juce::dsp::ProcessSpec spec) override;

    // The clipper's factor k at a drive d (0..1).
    static double driveFactor (double d) noexcept { return 29.0 + 213.153 * d; }
    // "tone" 0..10 to t: 0.85 at 0, 0.75 at 5, 0 at 10.
    static float toneValue (float knob) noexcept;
    // The tone high-pass's corner (Hz) at t: 60 Hz at t = 0.85, 120 Hz from t = 0.75 down.
    static double toneCorner (float t) noexcept;

protected:
    void applyParameter (const juce::String& id, float value) override;
};

struct VremtorChannel
{
    double sampleRate = 44100.0;
    ModellingDSP::BrastokDSP::LinearRamp high, low;  // dB
    ModellingDSP::BrastokDSP::BiquadSection highShelf, lowShelf, dip;

    // [audio thread] One sample, the glides one step on.
    float processSample (float x) noexcept;
    void designHigh() noexcept;
    void designLow() noexcept;
};

// A two-band boost: a low shelf at 200 Hz with a dip at 146.282 Hz of half its gain, then a high shelf at
// 6 kHz; each knob is 0 .. +20 dB and glides over 0.2 s, redesigning its sections at every step. A new unit
// is flat (0 dB) although its knobs rest at 5 (+10 dB).
class VremtorProcessor final : public ChannelRecordPedal<VremtorChannel>
{
public:
    VremtorProcessor();

    // [host's prepare thread, or message thread for a unit being built]
    void prepare (juce::dsp::ProcessSpec spec) override;

    static constexpr double dipFrequency = 146.282; // Hz

protected:
    void applyParameter (const juce::String& id, float value) override;
};

struct StulnestChannel
{
    float threshold = 1.0e-4f;  // linear; -80 dB
    float gain = 0.0f;          // the smoothed gate, 0..1
    ModellingDSP::BrastokDSP::BiquadSection smoothing;

    // [audio thread]
    float processSample (float x) noexcept;
};

// A noise gate: the signal passes while its magnitude is above the threshold ("thresh", dB); the open or
// closed state is smoothed by a 10 Hz low-pass, so the gate fades rather than cuts.
class StulnestProcessor final : public ChannelRecordPedal<StulnestChannel>
{
public:
    StulnestProcessor();

    // [host's prepare thread, or message thread for a unit being built]
    void prepare (juce::dsp::ProcessSpec spec) override;

    float getThreshold() const noexcept { return channels[0].threshold; }

protected:
    void applyParameter (const juce::String& id, float value) override;
};

// A stereo width control: "width" 100 % leaves the pair, 0 % plays the mean on both sides, -100 % swaps them;
// "level" is an output gain in dB (silence from -100 dB), both at once. A mono block passes unchanged.
class FekfelProcessor final : public EffectUnit
{
public:
    FekfelProcessor();

    float getGain() const noexcept { return gain; }
    float getWidth() const noexcept { return width; }

protected:
    void processChain (const Context& context) noexcept override;
    void applyParameter (const juce::String& id, float value) override;

private:
    float gain = 1.0f;
    float width = 1.0f;  // -1..1
};
} // namespace Effects
