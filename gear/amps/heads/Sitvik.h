#pragma once

#include "core/GearProcessor.h"
#include "dsp/heads/AmpModellerAmp.h"

namespace ModellingDSP::BrastokDSP
{
struct SitvikChannel;

// A Sitvik head: the mono head with the Sitvik voicing of one channel and the hooks of its four switches:
// "special1" (tight: a high-pass and a low-pass at the front), "special2" (mid boost: the tone stack's mid
// weight), "special3" (gain boost: input and preamp levels, triode limits) and "special4" (deep: two
// peaking filters at the end). Built with every knob at 5 and every switch off.
class SitvikHead : public AmpHeadMono
{
protected:
    explicit SitvikHead (const SitvikChannel& channel);
};

class SitvikClean : public SitvikHead
{
public:
    SitvikClean();
};

class SitvikDirty : public SitvikHead
{
public:
    SitvikDirty();
};

extern template class AmpModellerAmp<SitvikClean>;
extern template class AmpModellerAmp<SitvikDirty>;
} // namespace ModellingDSP::BrastokDSP

// The two-channel Sitvik amp: a dirty and a clean stereo head channel. "channel" picks the one that plays
// (exactly 1: dirty), "power" passes the block untouched; every parameter reaches the heads of both
// channels, so the silent one always matches the panel. A channel change takes effect at the next block
// without a fade; the resumed channel continues from its own filter and oversampler state.
class SitvikProcessor : public GearProcessor
{
public:
    SitvikProcessor();
    ~SitvikProcessor() override = default;

    const juce::String getName() const override { return "Sitvik"; }
    // [audio thread]
    void process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept override;
    // [audio thread]
    void parameterChanged (const juce::String& id, float value) override;
    void prepare (juce::dsp::ProcessSpec spec) override;
    BrastokGUI::DirtManager* getDirtManager() override { return &dirtManager; }
    juce::String getGuiXml() override { return guiXml; }
    // [audio thread] Choice 0..4 to both channels, clamped to their 1x..8x table; the silent channel
    // switches when it next plays.
    void setOversampling (int choice) override;
    // [audio thread] Delay of the playing channel's factor, in host samples.
    int getLatencySamples() override;

    using DirtyChannel = ModellingDSP::BrastokDSP::AmpModellerAmp<ModellingDSP::BrastokDSP::SitvikDirty>;
    using CleanChannel = ModellingDSP::BrastokDSP::AmpModellerAmp<ModellingDSP::BrastokDSP::SitvikClean>;
    DirtyChannel& getDirtyChannel() noexcept { return dirtyAmp; }
    CleanChannel& getCleanChannel() noexcept { return cleanAmp; }
    bool playsDirtyChannel() const noexcept { return dirtyChannel; }

private:
    bool dirtyChannel = true;
    const juce::String guiXml;
    bool powerOn = true;
    const juce::String parameterXml;
    DirtyChannel dirtyAmp;
    CleanChannel cleanAmp;
    BrastokGUI::DirtManager dirtManager;
};
