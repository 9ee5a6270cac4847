#pragma once

#include "core/GearLayouts.h"

// Panel layouts of the mixing units, written from their widget tables. Their table is keyed by catalogue
// name; the texts are built once.
namespace MixingLayouts
{
juce::String vraksel();
juce::String barlum();
juce::String kadun();
juce::String livrix();
juce::String krastis();
juce::String nuvnel();
juce::String rotlan();
juce::String kliklis();
juce::String grorven();
juce::String trekmar();
juce::String spura();
juce::String savper();
juce::String trusdar();
// Written as its model writes it: the "level" knob has no blank between "parameter" and "text".
juce::String deessor();
juce::String gate();
juce::String hplp();
juce::String drumGate();
juce::String transientPlus();
// The family's layouts by catalogue name.
const GearLayouts::Texts& texts();
} // namespace MixingLayouts
