#pragma once

#include "core/GearLayouts.h"

// Panel layouts of the drive pedals, written from their widget tables. Every panel is a "PedalPanel"
// background of 291 x 475 with knobs and a "power" foot switch. Their table is keyed by catalogue name;
// the texts are built once.
namespace DrivePedalLayouts
{
// The layout of `gear` (a drive pedal's catalogue name); empty for any other name.
juce::String write (const char* gear);
// The family's layouts by catalogue name.
const GearLayouts::Texts& texts();
} // namespace DrivePedalLayouts
