#pragma once

#include "dsp/FilterBank.h"
#include "dsp/FixedIRConvolver.h"
#include "gear/amps/AmpUnit.h"
#include "gear/amps/core_based/ToneAndPowerChannel.h"

#include <optional>

namespace CoreBased
{
// The Skumnis graphic equaliser: six peak bands (q 0.5) at 90, 233, 650, 1300, 2400 and 4800 Hz, flat at
// construction, run in that order. A gain takes effect at once (the filters do not glide).
class SixBandEq
{
public:
    static constexpr std::array<float, 6> centres { 90.0f, 233.0f, 650.0f, 1300.0f, 2400.0f, 4800.0f };

    SixBandEq();

    // Band 0..5, gain in dB on both filters. [audio thread; direct from the constructor]
    void setGain (int band, float gainDb);
    void prepare (float sampleRate);
    // [audio thread]
    void process (const juce::dsp::AudioBlock<float>& block) noexcept;

    const ModellingDSP::BrastokDSP::StereoProcessor<ModellingDSP::BrastokDSP::Filter>& getBand (int band) const { return bands.at ((size_t) band); }

private:
    std::array<ModellingDSP::BrastokDSP::StereoProcessor<ModellingDSP::BrastokDSP::Filter>, 6> bands;
};

// Everything the Lead, Rhythm and Clean channels of the Skumnis differ in.
struct SkumnisChannelData
{
    bool clean = false;                // the Clean chain; else the drive chain of Lead and Rhythm
    const float* preTable = nullptr;   // drive chain: the pre-core response (IR A with high gain, else IR B)
    const float* postTable = nullptr;  // the post-core response (drive chain as above; Clean: IR B)
    // The channel's own ids; nullptr where the channel has no such control.
    const char* gainId = nullptr;
    const char* volumeId = nullptr;
    const char* highGainId = nullptr;
    const char* bankId = nullptr;      // voicing bank on ("edgelead", "edgerhythm", "bright")
    const char* boostId = nullptr;
    const char* shiftId = nullptr;     // mid-band weight 0.58 instead of 0.4
    const char* bassId = "bass";
    const char* middleId = "middle";
    const char* trebleId = "treble";
    bool highGain = false;             // at construction
    float volumeKnee = 0.4f;           // volume position up to which the volume is a plain gain (p / knee)
    float cleanVolumeDb = 0.0f;        // a further 10^(this x p / 20) on the volume gain
    float driveScale = 1.0f;           // share of the volume's drive that reaches the power amp's positive half
    // Drive chain: the fixed gains around the two responses, and the last one.
    float highGainPreLevel = 1.0f;     // before IR A of the pre-core table
    float lowGainPreLevel = 1.0f;      // before IR B of it (x 2.6 x 1.5 follow)
    float highGainPostLevel = 1.0f;    // before IR A of the post-core table
    float lowGainPostLevel = 1.0f;     // before IR B of it
    float lowGainPostReturn = 1.0f;    // after IR B of it
    float outputLevel = 0.14f;         // after the post gain
    std::span<const float> bank {};    // the voicing bank's 5-value bands
    ToneAndPowerVoicing voicing {};
};

// One channel of the Skumnis. Rhythm: boost x 2.6; the pre-core response (high gain: x 0.679 and IR A;
// else x 0.178 x 1.34, IR B x 0.425, x 2.6 x 1.5); the edge bank and x 1.5; the amp-core pair at the
// oversampling factor; tone stack; x 0.15; the post-core response (high gain: x 0.68 x 1.22 and IR A; else
// x 1.6 x 1.2 and IR B x 0.425); x 4.57 and the volume gain; the equaliser; power amp; the post gain, x 0.14
// and x 2. Lead leaves out the boost and the fixed gains around the responses but x 3.814 after IR B, and
// ends without x 2. Clean: x 0.002; boost +9 dB; bright bank; cores; boost -5 dB; tone stack; x 0.15 x 5.38
// x 4.57 and the volume gain; equaliser; power amp; IR B x 0.425; the post gain, x 0.14 x 2 x 1.5. Every
// response is scaled by sqrt (44100 / rate).
//
// The volume and "master" (0..10) set the volume gain, the post gain and the power amp's master and
// positive-half drive together. Ids: the data's own and "presence", "depth", "master", "b1" to "b6"; any
// other id does nothing.
class SkumnisChannel final : public ToneAndPowerChannel
{
public:
    explicit SkumnisChannel (const SkumnisChannelData& data);

    // [audio thread]
    void process (const juce::dsp::ProcessContextReplacing<float>& context) override;
    // [audio thread; direct from the constructor]
    void parameterChanged (const juce::String& id, float value) override;
    void prepare (double sampleRate, int maximumBlockSize) override;

    const SkumnisChannelData& getData() const noexcept { return data; }
    float getVolumePosition() const noexcept { return volumePosition; }
    float getVolumeGain() const noexcept { return volumeGain; }
    float getMaster() const noexcept { return master; }
    float getPostGain() const noexcept { return postGain; }
    bool isHighGain() const noexcept { return highGain; }
    bool isBoosted() const noexcept { return boost; }
    bool isBankOn() const noexcept { return bankOn; }
    const ModellingDSP::BrastokDSP::FilterBank& getBank() const noexcept { return bank; }
    const SixBandEq& getEq() const noexcept { return eq; }
    const ModellingDSP::BrastokDSP::FixedIRConvolver* getPreConvolver() const noexcept { return preConvolver ? &*preConvolver : nullptr; }
    const ModellingDSP::BrastokDSP::FixedIRConvolver& getPostConvolver() const noexcept { return postConvolver; }

private:
    // Post gain and the power amp's master and drive from the volume position and the master.
    void couple();
    void processDrive (const juce::dsp::ProcessContextReplacing<float>& context);
    void processClean (const juce::dsp::ProcessContextReplacing<float>& context);

    const SkumnisChannelData& data;
    float volumePosition = 0.0f, volumeGain = 1.0f;
    bool boost = false, bankOn = false, highGain;
    float master = 0.0f, postGain = 1.0f;
    ModellingDSP::BrastokDSP::FilterBank bank;
    SixBandEq eq;
    std::optional<ModellingDSP::BrastokDSP::FixedIRConvolver> preConvolver;
    ModellingDSP::BrastokDSP::FixedIRConvolver postConvolver;
};

namespace skumnis
{
    extern const SkumnisChannelData lead, rhythm, clean;
    extern const Amps::AmpModel skumnis;
} // namespace skumnis

// The Skumnis: x 0.315, then Lead (0), Rhythm (1) or Clean (2) behind the short-form channel selector, which
// hands every id but "channel" to all three.
class SkumnisProcessor final : public Amps::AmpUnit
{
public:
    SkumnisProcessor();

    const SkumnisChannel& getSkumnisChannel (int index) const { return dynamic_cast<const SkumnisChannel&> (getChannel (index)); }
};
} // namespace CoreBased
