#pragma once

#include "dsp/JuceIncludes.h"

// Panel layouts of the fixed-chain amp models, written from their widget tables. The layout registry
// (GearLayouts) holds the texts; these build them once.
namespace FixedChainLayouts
{
juce::String hovdar();
juce::String kosdor();
juce::String tutkel();
juce::String narlo();
juce::String skokzor();
juce::String zevros();
juce::String tovnis();
juce::String ditnel();
juce::String statvak();
juce::String klakni();
juce::String klukra();
juce::String flotrel();
juce::String drokzel();
juce::String klanma();
} // namespace FixedChainLayouts
