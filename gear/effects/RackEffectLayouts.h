#pragma once

#include "dsp/JuceIncludes.h"

// Panel layouts of the delay units, the spring reverbs and the rack effects, written from their widget
// tables. The rack panels are "FXPanel" backgrounds of 248.5 x 649 without a foot switch (the rack
// compressors' "bgpanel" of the same size); the springs stand on a tall "PedalPanel". The layout registry (GearLayouts) holds the texts under the units' class names.
namespace RackEffectLayouts
{
// The layout of `gear` (one of these units' class names); empty for any other name.
juce::String write (const char* gear);
} // namespace RackEffectLayouts
