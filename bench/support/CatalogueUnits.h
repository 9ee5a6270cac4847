#pragma once

#include "browser/MenuCatalogue.h"
#include "gear/GearCatalogue.h"

namespace vandrel::bench
{
// Every unit the gear browser offers, in catalogue order: fn (menu name, catalogue id).
template <typename Fn>
void forEachCatalogueUnit (Fn&& fn)
{
    for (auto rows : { MenuCatalogue::ampRows(), MenuCatalogue::pedalRows(), MenuCatalogue::fxRows() })
        for (const auto& row : rows)
            if (juce::String (row.id) != MenuCatalogue::headerId)
                fn (row.name, juce::String (row.id));
}

// The unit of a catalogue id, built as a slot builds it.
inline std::unique_ptr<GearProcessor> makeCatalogueUnit (const juce::String& id)
{
    return RadeRedavuvo2::builtInGearFactory().create (id);
}
} // namespace vandrel::bench
