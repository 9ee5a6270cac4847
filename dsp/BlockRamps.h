#pragma once

#include "dsp/JuceIncludes.h"
#include "dsp/LinearRamp.h"

namespace ModellingDSP::BrastokDSP
{
// Multiplies every channel of the block by the ramp: one step per sample while it runs, its target after
// (a target of exactly 1 leaves the block alone). [audio thread]
void applyRamp (LinearRamp& ramp, const juce::dsp::AudioBlock<float>& block) noexcept;
} // namespace ModellingDSP::BrastokDSP
