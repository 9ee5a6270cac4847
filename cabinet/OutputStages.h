#pragma once

#include "cabinet/Impact.h"
#include "core/GearTexts.h"
#include "dsp/StereoProcessor.h"

#include <juce_dsp/juce_dsp.h>

// The stages after the convolver that the IR loader and the 3D cabinet share, driven by the same eight
// parameters: Impact pair ("impact", "impactalgo"), level ("level", dB, 50 ms ramp), high-pass ("highpass",
// skipped at 21 Hz and below), low-pass ("lowpass", skipped at 21999 Hz and above), balance ("pan", two
// channels only) and polarity ("phase"); "power" is kept for the owner, which bypasses its whole chain.
class CabOutputStages
{
public:
    // The eight parameters' rows, in the order both units list them.
    static constexpr GearTexts::ParameterRow parameterRows[] = {
        { .id = "level", .minimum = -120, .maximum = 18, .defaultValue = 0, .label = "Level", .interval = 0.01f, .centre = 0.0f },
        { .id = "lowpass", .minimum = 1200, .maximum = 22000, .defaultValue = 22000, .label = "Lowpass", .interval = 0.01f, .centre = 5000.0f },
        { .id = "highpass", .minimum = 20, .maximum = 1000, .defaultValue = 20, .label = "Highpass", .interval = 0.01f, .centre = 500.0f },
        { .id = "impact", .minimum = 0, .maximum = 150, .defaultValue = 0, .label = "Impact", .interval = 0.01f },
        { .id = "pan", .minimum = -100, .maximum = 100, .defaultValue = 0, .label = "Pan", .interval = 0.01f },
        { .id = "impactalgo", .minimum = 0, .maximum = 5, .defaultValue = 0, .isInt = true, .label = "Impact Algorithm" },
        { .id = "power", .minimum = 0, .maximum = 1, .defaultValue = 1, .isInt = true, .label = "power" },
        { .id = "phase", .minimum = 0, .maximum = 1, .defaultValue = 0, .isInt = true, .label = "phase" },
    };

public:
    // impactAtHalfLevel: the Impact pair sees the signal at half level (x 0.5 before it, x 2 after it).
    explicit CabOutputStages (bool impactAtHalfLevel);

    // [host's preparing thread]
    void prepare (const juce::dsp::ProcessSpec& spec);
    // [audio thread] In place, from the Impact pair to the polarity.
    void process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept;
    // [audio thread, via the unit's parameter delivery; directly from a constructor] True when `id` is one of
    // the eight parameters above.
    bool parameterChanged (const juce::String& id, float value) noexcept;

    bool power = true;
    bool phase = false;

private:
    void applyCutoffs() noexcept;

    const bool impactAtHalfLevel;
    juce::dsp::StateVariableTPTFilter<float> lowpass;
    juce::dsp::StateVariableTPTFilter<float> highpass;
    juce::dsp::Panner<float> balance;
    ModellingDSP::BrastokDSP::StereoProcessor<ModellingDSP::Impact> impact;
    juce::dsp::Gain<float> level;

    float lowpassHz = 22000.0f;  // the parameters as set; the filters get them limited to 0.499 x rate
    float highpassHz = 20.0f;
    double sampleRate = 44100.0;
};
