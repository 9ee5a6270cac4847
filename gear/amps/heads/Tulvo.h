#pragma once

#include "core/GearProcessor.h"
#include "dsp/LinearRamp.h"
#include "dsp/heads/AmpModellerAmp.h"

#include <array>

namespace ModellingDSP::BrastokDSP
{
// The Tulvo head's own values, compared and copied with the head's.
struct TulvoState
{
    bool operator== (const TulvoState&) const = default;

    bool boostMode = false;
    LinearRamp masterSmoothed;    // the master knob, 0..10
    float masterTableGain = 1.0f; // linear
    float inputTrim = 1.0f;
    float lastGain = 0.5f;        // gain knob of the last gain computation
    float lastClarity = 0.0f;     // clarityAmount of the last gain computation
    float gainKnob = 0.5f;
    float clarityAmount = 0.0f;   // knob units taken off the gain at full gain
};

// The Tulvo's mono head: a high-gain voicing of the mono head with a "clarity" control that trades preamp
// level, triode limits and top-end gain, a "mode" switch (three-band tone stack, output x 1.5) and a master
// ramped over 0.2 s that also walks an output-level table.
//
// [audio thread] processSample, prepare and parameterChanged (the unit applies parameter changes at the
// start of its next block). Nothing allocates after construction.
class TulvoDirty : public AmpHeadMono, public TulvoState
{
public:
    TulvoDirty();

    float processSample (float x) override;
    // processSample over n samples in place; the head's block path while the master holds still (the same
    // output to the bit), sample by sample while it ramps (each step moves the power amp).
    void processBlock (float* x, int n) noexcept;
    // The head's prepare, then the master ramp set to floor(0.2 x fs) steps with the master at its target.
    void prepare (float fs) override;
    // "master" (0..10) starts the ramp; "gain" is picked up by the next sample; "clarity" and "mode" write
    // the head; every other id is the head's.
    void parameterChanged (const juce::String& id, float value) override;

    // Output level in dB for master 5, 6, 7, 8, 9 and 10; interpolated linearly between them.
    static constexpr std::array<float, 6> masterTable { 0.0f, -13.3f, -24.87f, -33.17f, -36.49f, -38.15f };
    // Linear output level of the master knob m: 1 up to 5, then the table (0 at -100 dB or below).
    static float masterLevel (float m) noexcept;

    // The head's comparison and copy (AmpHeadMono::inStepWith, takeStateOf) with the Tulvo's own values.
    bool inStepWith (const TulvoDirty& other) const noexcept
    {
        return AmpHeadMono::inStepWith (other)
               && static_cast<const TulvoState&> (*this) == static_cast<const TulvoState&> (other);
    }
    void takeStateOf (const TulvoDirty& other) noexcept
    {
        AmpHeadMono::takeStateOf (other);
        static_cast<TulvoState&> (*this) = static_cast<const TulvoState&> (other);
    }

private:
    // The gain law again after a change of gain or clarity.
    void followGain() noexcept;
    // The head's master and the table level at the master knob m.
    void applyMasterKnob (float m) noexcept;
};

extern template class AmpModellerAmp<TulvoDirty>;
} // namespace ModellingDSP::BrastokDSP

// The one-channel Tulvo amp: one stereo head channel over TulvoDirty at the slot's oversampling choice,
// with a "power" switch that passes the block untouched.
class TulvoProcessor : public GearProcessor
{
public:
    TulvoProcessor();
    ~TulvoProcessor() override = default;

    const juce::String getName() const override { return "Tulvo"; }
    // [audio thread]
    void process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept override;
    // [audio thread] "power" is the unit's; every id, "power" included, then reaches both heads.
    void parameterChanged (const juce::String& id, float value) override;
    void prepare (juce::dsp::ProcessSpec spec) override;
    BrastokGUI::DirtManager* getDirtManager() override { return &dirtManager; }
    juce::String getGuiXml() override { return layoutXml; }
    // [audio thread] Choice 0..4, clamped to the channel's 1x..8x table.
    void setOversampling (int choice) override { amp.setIntMode (choice); }
    // [audio thread] Delay of the factor in use, in host samples.
    int getLatencySamples() override;

    using Channel = ModellingDSP::BrastokDSP::AmpModellerAmp<ModellingDSP::BrastokDSP::TulvoDirty>;
    const Channel& getChannel() const noexcept { return amp; }
    Channel& getChannel() noexcept { return amp; }

private:
    const juce::String layoutXml;
    bool power = true;
    const juce::String parameterXml;
    Channel amp;
    BrastokGUI::DirtManager dirtManager;
};
