/*
 * Joins the layout tables of the gear families into one lookup by catalogue name. registry()
 * flattens their rows into a list built once, while find() leaves that list alone and asks the
 * families in array order. The first non-empty text wins, so a name held by two families resolves
 * to the earlier one.
 */
#include "gear/GearLayoutTable.h"

#include "gear/amps/core_based/CoreBasedLayouts.h"
#include "gear/amps/fixed_chain/FixedChainLayouts.h"
#include "gear/amps/heads/HeadLayouts.h"
#include "gear/effects/DrivePedalLayouts.h"
#include "gear/effects/EffectPedalLayouts.h"
#include "gear/effects/RackEffectLayouts.h"
#include "gear/impulse_pair/KorvaneLayouts.h"
#include "gear/mixing/MixingLayouts.h"
#include "players/snapshot/SnapshotLayouts.h"

#include <vector>

namespace GearLayouts
{
namespace
{
    // Every family with layouts, in build order of the panels.
    constexpr Lookup families[] = {
        &HeadLayouts::texts,
        &FixedChainLayouts::texts,
        &CoreBasedLayouts::texts,
        &MixingLayouts::texts,
        &DrivePedalLayouts::texts,
        &SnapshotLayouts::texts,
        &RackEffectLayouts::texts,
        &EffectPedalLayouts::texts,
        &KorvaneLayouts::texts,
    };
} // namespace

std::span<const LayoutText> registry()
{
    static const std::vector<LayoutText> all = []
    {
        std::vector<LayoutText> rows;
        for (const auto family : families)
            for (const auto& row : family().rows())
                rows.push_back (row);
        return rows;
    }();
    return all;
}

const juce::String& find (const juce::String& gear)
{
    for (const auto family : families)
        if (const auto& text = family().find (gear); text.isNotEmpty())
            return text;
    // The caller gets a reference, so a miss must return a string that outlives the call.
    static const juce::String none;
    return none;
}
} // namespace GearLayouts
