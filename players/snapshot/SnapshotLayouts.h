#pragma once

#include "dsp/JuceIncludes.h"

// Panel layouts of the snapshot units, written from their widget tables. The layout registry (GearLayouts)
// holds the texts; these build them once.
namespace SnapshotLayouts
{
// The Snapshot Player: the "AmpPanel" background without a picture and the "SnapshotContainer" that its
// own panel covers.
juce::String snapshotPlayer();

// The five units with one compiled-in snapshot, by catalogue name ("Benmel", "Gelex", "Kunsor", "Letmek",
// "Razel"): a background, the power toggle and the knobs; an empty string for any other name.
juce::String embeddedUnit (const char* model);
} // namespace SnapshotLayouts
