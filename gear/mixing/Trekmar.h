#pragma once

#include "dsp/Compressors.h"
#include "dsp/FilterBank.h"
#include "core/AudioWakeUp.h"
#include "gear/mixing/ChainCompressor.h"

#include <juce_events/juce_events.h>

#include <atomic>

// The Trekmar compressor: a fixed threshold that "input" drives the signal into, five "ratio" choices that
// each load a whole compressor configuration, "attack" and "release" knobs from 1 to 7 (7 the fastest),
// "output", and "mix" against the dry input. With "link" on, turning "input" moves "output" the other way.
//
//   host rate:    dry copy -> input gain (0.02 s ramp) -> 1 Hz all-pass
//   oversampled:  chain (linked compressor, equalisers off) -> x175 -> the choice's make-up -> high-pass and
//                 a small 20 Hz bell -> output gain (0.02 s ramp) -> x0.08 -> dynamics-shaper pair
//   host rate:    x25 -> blend with the dry copy, delayed by the oversampler's latency
//
// The link: an "input" change on the audio thread hands the linked "output" value to the message thread
// lock-free and wakes it (AudioWakeUp), which sets it as one change gesture with host notification. A value
// that a state restore wrote (slot text, preset, host state) never moves "output".
class TrekmarProcessor : public Mixing::ChainCompressor
{
public:
    static constexpr int numRatioChoices = 5;

    TrekmarProcessor();
    ~TrekmarProcessor() override;

    // [message thread] The oversampling menu, then "Tools" with the link item.
    void makeDrovaskMenu (juce::PopupMenu& menu) override;
    bool hasVandrelMenu() override { return true; }
    // [message thread] "Trekmar", "Tools" and the link item.
    void makeVandrelMenu (juce::PopupMenu& menu) override;

    // [message thread] Sets "output" to the linked value the audio thread handed over, if one waits.
    void applyLinkedOutput();

    // "output" in dB that "input" in dB asks for while linked: -50 dB gives 0 dB, 0 dB gives -25 dB.
    static float linkedOutputDb (float inputDb) noexcept { return (1.0f - std::abs (inputDb / 50.0f)) * -25.0f; }

    int getRatioChoice() const noexcept { return ratioChoice; }
    bool isLinked() const noexcept { return linked.load (std::memory_order_relaxed); }
    const ModellingDSP::BrastokDSP::LinearRamp& getInputGain() const noexcept { return inputGain; }
    const ModellingDSP::BrastokDSP::LinearRamp& getUnitOutputGain() const noexcept { return outputGain; }

protected:
    void prepareHostRate (const juce::dsp::ProcessSpec& spec) override;
    void processHostRate (const juce::dsp::AudioBlock<float>& block) noexcept override;
    void prepareOversampled (const juce::dsp::ProcessSpec& spec) override;
    void processOversampled (const juce::dsp::AudioBlock<float>& block) noexcept override;
    void processAfterOversampler (const juce::dsp::AudioBlock<float>& block) noexcept override;
    void unitParameterChanged (const juce::String& id, float value) override;

private:
    // [audio thread] The knob laws: store the knob and send the chain its times (and "autoMax").
    void applyAttack (float knob) noexcept;
    void applyRelease (float knob) noexcept;
    void addLinkItem (juce::PopupMenu& menu);

    juce::NormalisableRange<float> attackRange { 0.03f, 1.0f };    // ms
    juce::NormalisableRange<float> releaseRange { 30.0f, 5000.0f }; // ms
    juce::NormalisableRange<float> knobRange { 1.0f, 7.0f };
    Mixing::AlignedDryWet dryWet;
    int ratioChoice = 0;
    float releaseKnob = 4.0f;
    float attackKnob = 4.0f;
    std::atomic<bool> linked { true };
    ModellingDSP::BrastokDSP::FilterBank postFilters, preFilters;
    ModellingDSP::BrastokDSP::LinearRamp outputGain, inputGain;   // linear, 0.02 s
    ModellingDSP::BrastokDSP::DynamicsShaper shapers;

    // The link's hand-over: the audio thread stores the value, then raises the flag.
    std::atomic<float> linkedOutput { 0.0f };
    std::atomic<bool> linkedOutputPending { false };
    RadeRedavuvo2::AudioWakeUp linkWake { [this] { applyLinkedOutput(); } };
};
