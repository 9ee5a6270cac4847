#pragma once

#include "core/GearLayouts.h"

// Panel layouts of the modelled amp heads written from widget tables (Tulvo's and Sitvik's
// literal); their table is keyed by catalogue name.
namespace HeadLayouts
{
juce::String tulvo();
juce::String sitvik();
juce::String brenvi();
// The family's layouts by catalogue name.
const GearLayouts::Texts& texts();
} // namespace HeadLayouts
