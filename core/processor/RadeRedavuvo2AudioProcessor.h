/*
 * Declares the plug-in's processor for the JUCE host interface: it takes MIDI in, sends none,
 * reports no tail and opens no editor, while preparing, processing and the check of bus layouts
 * are only declared here.
 */
#pragma once

#include "core/JuceIncludes.h"

// The plug-in processor the host sees. For now it holds the empty rig: audio passes unchanged.
class RadeRedavuvo2AudioProcessor : public juce::AudioProcessor
{
public:
    RadeRedavuvo2AudioProcessor();
    ~RadeRedavuvo2AudioProcessor() override;

    const juce::String getName() const override { return "Vandrel"; }

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    bool isBusesLayoutSupported (const BusesLayout&) const override;

    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }

    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }

    // One program is reported rather than none, as some hosts cope badly with a count of zero.
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}

    // Both state calls are empty, so a saved session holds nothing from this processor and loading
    // one changes nothing.
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RadeRedavuvo2AudioProcessor)
};
