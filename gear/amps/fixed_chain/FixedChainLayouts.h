#pragma once

#include "core/GearLayouts.h"

// Panel layouts of the fixed-chain amp models, written from their widget tables. Their table is keyed by
// catalogue name; the texts are built once.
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
// The family's layouts by catalogue name.
const GearLayouts::Texts& texts();
} // namespace FixedChainLayouts
