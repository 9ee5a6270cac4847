#pragma once

#include "dsp/Compressors.h"
#include "dsp/FilterBank.h"
#include "gear/mixing/ChainCompressor.h"

#include <atomic>

namespace BrastokGUI::Widgets
{
class Switch3;
}

// The Trusdar compressor, run whole inside the linear-phase oversampler (up to 32x):
//
//   dry copy -> input gain -> detector copy (30 Hz high-pass, 8 kHz lift, linked mean by the "detector"
//   bits) -> input bass filter ("filter") -> chain keyed by the detector copy, then the position's make-up
//   (or x0.22 in 1:1 mode, the chain idle) -> output gain -> low cut ("audio" bit 0) -> dynamics shapers ->
//   clip 1 -> curve ("audio" 2/3 arctangent, 4/5 hyperbolic tangent) -> x0.26 -> clip 0 -> blend with the
//   dry copy ("mix")
//
// The needle shows the chain's reduction on 11 frames. The panel's "audio" and "detector" switches get
// three push areas each (specialConvertSlider) that toggle one option of their position.
class TrusdarProcessor : public Mixing::ChainCompressor
{
public:
    static constexpr int numRatioPositions = 7;
    static constexpr int numAudioPositions = 6;
    static constexpr int numDetectorPositions = 8;

    TrusdarProcessor();

    // [message thread] 0 while power is off or in 1:1 mode; else k / 11 for the k-th reduction mark.
    float getMeterValue() override;
    bool hasVandrelMenu() override { return true; }
    // [message thread] The oversampling menu, then "Clipping", "Ratio" and "Filter".
    void makeDrovaskMenu (juce::PopupMenu& menu) override;
    // [message thread] "Trusdar", then "Clipping", "Ratio" and "Filter".
    void makeVandrelMenu (juce::PopupMenu& menu) override;
    // [message thread] Gives the "audio" and "detector" switches their push areas; other sliders, and a null
    // one, are left alone. A second call replaces the areas.
    void specialConvertSlider (juce::Slider* slider) override;

    // [message thread] The switch's areas become those of `text` ("x,y,w,h;...", halved toward zero, a
    // missing field 0), replacing any it had; the text is kept as its area text.
    static void parseLayoutRects (BrastokGUI::Widgets::Switch3& switch3, const juce::String& text);

    // The position that push area `index` of the "audio" or "detector" switch chooses from position v; area 0
    // steps on and wraps. A position outside the switch's range stays.
    static int audioAreaAction (int index, int v) noexcept;
    static int detectorAreaAction (int index, int v) noexcept;

    // [audio thread] Stores the position and sends its compressor values (outside 0..6 only the common ones).
    void setRatio (int position) noexcept;

    // The knob laws, for a knob value v (0..10).
    float releaseMsFor (float v) const noexcept { return releaseLaw.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, v / 10.0f)); }
    float inputDbFor (float v) const noexcept { return inputLaw.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, v / 10.0f)); }
    float outputDbFor (float v) const noexcept { return outputLaw.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, v / 10.0f)); }
    static float attackMsFor (float v) noexcept;
    static float feedbackFor (float v) noexcept;
    // The factor after the chain at a ratio position (1 outside the table).
    static float makeUpFor (int position) noexcept;
    // The meter law of a chain reading (1 - gain) at a ratio position.
    static float meterFor (float reduction, int position) noexcept;

    int getRatioPosition() const noexcept { return ratioPosition.load (std::memory_order_relaxed); }
    int getClipMode() const noexcept { return clipMode.load (std::memory_order_relaxed); }
    bool isOneToOne() const noexcept { return oneToOne.load (std::memory_order_relaxed); }
    bool isFilterOn() const noexcept { return filterOn.load (std::memory_order_relaxed); }
    const ModellingDSP::BrastokDSP::LinearRamp& getInputGain() const noexcept { return inputGain; }
    const ModellingDSP::BrastokDSP::LinearRamp& getUnitOutputGain() const noexcept { return outputGain; }

protected:
    void prepareOversampled (const juce::dsp::ProcessSpec& spec) override;
    void processOversampled (const juce::dsp::AudioBlock<float>& block) noexcept override;
    void unitParameterChanged (const juce::String& id, float value) override;

private:
    void addSwitchSections (juce::PopupMenu& menu);

    std::atomic<int> ratioPosition { 3 };
    juce::NormalisableRange<float> releaseLaw { 1.0f, 2000.0f };  // ms
    juce::NormalisableRange<float> inputLaw { -50.0f, 0.0f };     // dB
    juce::NormalisableRange<float> outputLaw { 3.31f, 45.5f };    // dB
    std::atomic<bool> filterOn { true };
    juce::dsp::DryWetMixer<float> dryWet;
    int detectorPosition = 0;
    std::atomic<int> clipMode { 2 };
    int audioPosition = 0;
    juce::AudioBuffer<float> dryBuffer, detectorBuffer; // sized at the largest oversampled block
    ModellingDSP::BrastokDSP::FilterBank lowCut, inputFilter;
    std::atomic<bool> oneToOne { false };
    ModellingDSP::BrastokDSP::LinearRamp outputGain, inputGain; // linear, 0.02 s
    ModellingDSP::BrastokDSP::DynamicsShaper shapers;
    ModellingDSP::BrastokDSP::StereoBiquad detectorHighPass, detectorLift;
};
