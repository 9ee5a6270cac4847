#pragma once

#include "core/GearLayouts.h"

// Panel layouts of the shimmer, phaser, tremolo, chorus, wah (plain and driven), compressor, graphic EQ,
// "KENZEL PACK", "STIMLEX" and "MUTZEL AMP" pedals, the harmoniser and the pitch drop, written from their
// widget tables. Their table is keyed by catalogue name; the texts are built once.
namespace EffectPedalLayouts
{
// The layout of `gear` (one of these pedals' catalogue names); empty for any other name.
juce::String write (const char* gear);
// The family's layouts by catalogue name.
const GearLayouts::Texts& texts();
} // namespace EffectPedalLayouts
