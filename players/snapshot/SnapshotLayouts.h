#pragma once

#include "core/GearLayouts.h"

// Panel layouts of the snapshot units, written from their widget tables. Their table is keyed by catalogue
// name; the texts are built once.
namespace SnapshotLayouts
{
// The Snapshot Player: the "AmpPanel" background without a picture and the "SnapshotContainer" that its
// own panel covers.
juce::String snapshotPlayer();

// The five units with one compiled-in snapshot, by catalogue name ("Benmel", "Gelex", "Kunsor", "Letmek",
// "Razel"): a background, the power toggle and the knobs; an empty string for any other name.
juce::String embeddedUnit (const char* model);
// The family's layouts by catalogue name.
const GearLayouts::Texts& texts();
} // namespace SnapshotLayouts
