#pragma once

#include "core/GearLayouts.h"

#include <span>

// Panel layouts of the 61 second-generation models, written from one compact table: per model its knobs,
// its pictures and, where the panel art fixes them, its positions. Their table is keyed by display
// name (the models' catalogue names); the texts are built once.
namespace KorvaneLayouts
{
// One widget placed by hand. Numbers stay text, as the layout keeps them.
struct Placement
{
    const char* id; // a knob's parameter id, or "power" for the toggle
    const char* x;
    const char* y;
    const char* w;
    const char* h;
};

struct Panel
{
    const char* model;                  // display name
    bool pedal;                         // "PedalPanel" 291 x 475; otherwise "AmpPanel" 922 x 518
    const char* folder;                 // picture folder under the panel's pack folder; "" for none
    std::span<const char* const> knobs; // knob ids, left to right
    const char* knobPicture;            // file names in that folder
    const char* switchPicture;
    std::span<const Placement> placements {}; // knobs and toggle in element order; empty: placed by rule
    bool fatKnobs = false;
    const char* masterKnobPicture = nullptr; // null: knobPicture
};

// Every model with a panel: amps in the order of the amp name table, then pedals.
std::span<const Panel> panels();

// The layout text of a model's panel, or an empty string for a name without one.
juce::String write (const char* model);

// Every panel's layout by display name.
const GearLayouts::Texts& texts();
} // namespace KorvaneLayouts
