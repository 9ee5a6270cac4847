#pragma once

#include "dsp/SimpleDelay.h"
#include "gear/effects/EffectUnit.h"

namespace Effects
{
// The delay pedal Grilen and the rack delay, each plain (tap times in ms) and tempo-synchronised (tap times
// as note lengths of the host tempo): one pair of SimpleDelay blocks, channel 0 through the first, channel 1
// through the second. The pedals and the rack units differ only in names, panels and the rack parameters.
struct DelayModel
{
    GearModel unit;
    bool tempoSynced = false;
};

namespace delays
{
    extern const DelayModel grilen, grilenTS, rack, rackTS;

    // Tempo range of the synchronised units, bpm: a tempo outside it is limited to it.
    inline constexpr int slowestTempo = 20, fastestTempo = 999;
    // The longest line each kind can reach, ms. Plain: taps of at most 1,010 ms never outgrow the block's
    // 1,500 ms. Synchronised: two bars, or a growth to 1.5 x (six beats + the 10 ms width), at 20 bpm.
    inline constexpr float plainStorageMs = 1500.0f;
    inline constexpr float syncedStorageMs = 1.5f * (6.0f * 60000.0f / (float) slowestTempo + 10.0f);

    // Length in beats of division index 0..15; any other index is one beat.
    float divisionBeats (int index) noexcept;
    // "mix" (0..100) to the blocks' mix: below half through a range from 0 to 0.5 centred at 0.06, the value
    // itself from half on.
    float mixLaw (float value) noexcept;
} // namespace delays

class DelayUnit : public EffectUnit
{
public:
    using Pair = ModellingDSP::BrastokDSP::StereoProcessor<ModellingDSP::BrastokDSP::SimpleDelay>;

    explicit DelayUnit (const DelayModel& model);

    // [host's prepare thread] Prepares both blocks; the synchronised units then size the lines to two bars
    // and hand the blocks their division times at the rate.
    void prepare (juce::dsp::ProcessSpec spec) override;
    // [audio thread, every block] The synchronised units follow a tempo change: lines resized to two bars
    // (cleared), tap times glide to the new divisions. A tempo of 0 or below is ignored.
    void setTempo (int bpm) override;

    const ModellingDSP::BrastokDSP::SimpleDelay& getBlock (int index) const { return pair[index]; }
    int getDivision (int tap) const { return divisions[(size_t) tap]; }

protected:
    void processChain (const Context& context) noexcept override;
    void applyParameter (const juce::String& id, float value) override;

private:
    // Tap 0..2 ("delay", "delay2", "delay3"): ms, or a division index in the synchronised units.
    void setTapTime (int tap, float value) noexcept;
    void setBar() noexcept;

    const DelayModel& delayModel;
    float sampleRate = 44100.0f;
    std::array<int, 3> divisions { 0, 2, 4 };
    Pair pair;
};

class GrilenProcessor final : public DelayUnit
{
public:
    GrilenProcessor() : DelayUnit (delays::grilen) {}
};

class GrilenProcessorTS final : public DelayUnit
{
public:
    GrilenProcessorTS() : DelayUnit (delays::grilenTS) {}
};

class RackDelayProcessor final : public DelayUnit
{
public:
    RackDelayProcessor() : DelayUnit (delays::rack) {}
};

class RackDelayProcessorTS final : public DelayUnit
{
public:
    RackDelayProcessorTS() : DelayUnit (delays::rackTS) {}
};
} // namespace Effects
