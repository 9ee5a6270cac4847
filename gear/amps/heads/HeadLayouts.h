#pragma once

#include "dsp/JuceIncludes.h"

// Panel layouts of the modelled amp heads written from widget tables; the layout registry (GearLayouts)
// holds the texts.
namespace HeadLayouts
{
juce::String tulvo();
juce::String sitvik();
juce::String brenvi();
} // namespace HeadLayouts
