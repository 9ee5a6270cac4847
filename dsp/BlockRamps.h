#pragma once

#include "dsp/JuceIncludes.h"
#include "dsp/LinearRamp.h"

namespace ModellingDSP::BrastokDSP
{
// Multiplies every channel of the block by the ramp: one step per sample while it runs, its target after
// (a target of exactly 1 leaves the block alone). [audio thread]
void applyRamp (LinearRamp& ramp, const juce::dsp::AudioBlock<float>& block) noexcept;

// juce::dsp::Gain::process in place, without its table of per-sample gains (made on the stack for every
// block) while the gain holds still: a steady gain of exactly 1 leaves the block alone, another multiplies by
// it. Gain::process multiplies each sample by the same unchanged target then, so the samples are the same.
// While the gain moves, Gain::process itself. [audio thread]
void applyGain (juce::dsp::Gain<float>& gain, const juce::dsp::ProcessContextReplacing<float>& context) noexcept;
} // namespace ModellingDSP::BrastokDSP
