#pragma once

#include "dsp/JuceIncludes.h"

// Panel layouts of the core-based amp units, written from their widget tables. The layout registry
// (GearLayouts) holds the texts; these build them once. Positions the models leave open lie on a plain
// grid inside the 922 x 518 panel, no widget over another.
namespace CoreBasedLayouts
{
juce::String strusnar();
juce::String lutwen();
juce::String slisper();
} // namespace CoreBasedLayouts
