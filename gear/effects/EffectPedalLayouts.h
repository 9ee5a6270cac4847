#pragma once

#include "dsp/JuceIncludes.h"

// Panel layouts of the shimmer, phaser, tremolo, chorus, wah (plain and driven), compressor, graphic EQ,
// "KENZEL PACK", "STIMLEX" and "MUTZEL AMP" pedals, the harmoniser and the pitch drop, written from their
// widget tables. The layout registry (GearLayouts) holds the texts under the units' class names; this builds
// them once.
namespace EffectPedalLayouts
{
// The layout of `gear` (one of these pedals' class names); empty for any other name.
juce::String write (const char* gear);
} // namespace EffectPedalLayouts
