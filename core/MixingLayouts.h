#pragma once

#include "dsp/JuceIncludes.h"

// Panel layouts of the mixing units, written from their widget tables. The layout registry (GearLayouts)
// holds the texts; these build them once.
namespace MixingLayouts
{
juce::String vraksel();
} // namespace MixingLayouts
