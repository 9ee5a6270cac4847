#pragma once

#include "core/GearLayouts.h"

// Panel layouts of the delay units, the spring reverbs and the rack effects, written from their widget
// tables. The rack panels are "FXPanel" backgrounds of 248.5 x 649 without a foot switch (the rack
// compressors' "bgpanel" of the same size); the springs stand on a tall "PedalPanel". Their table is keyed by
// catalogue name.
namespace RackEffectLayouts
{
// The layout of `gear` (one of these units' catalogue names); empty for any other name.
juce::String write (const char* gear);
// The family's layouts by catalogue name.
const GearLayouts::Texts& texts();
} // namespace RackEffectLayouts
