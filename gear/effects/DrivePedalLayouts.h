#pragma once

#include "dsp/JuceIncludes.h"

// Panel layouts of the drive pedals, written from their widget tables. Every panel is a "PedalPanel"
// background of 291 x 475 with knobs and a "power" foot switch. The layout registry (GearLayouts) holds the
// texts under the units' class names; this builds them once.
namespace DrivePedalLayouts
{
// The layout of `gear` (a drive pedal's class name); empty for any other name.
juce::String write (const char* gear);
} // namespace DrivePedalLayouts
