#include "tools/vandrel-panel-images/PanelImages.h"
#include "tools/vandrel-panel-images/PanelLabels.h"

#include "browser/MenuCatalogue.h"
#include "core/GearLayouts.h"
#include "gear/GearCatalogue.h"
#include "gear/GearLayoutTable.h"
#include "gear/amps/fixed_chain/FixedChainLayouts.h"
#include "gear/amps/heads/HeadLayouts.h"
#include "gear/effects/DrivePedalLayouts.h"
#include "gear/effects/EffectPedalLayouts.h"
#include "gear/effects/RackEffectLayouts.h"
#include "gear/impulse_pair/KorvaneLayouts.h"
#include "gear/mixing/MixingLayouts.h"
#include "players/snapshot/SnapshotLayouts.h"
#include "gui/layout/PanelPlacement.h"

#include <algorithm>
#include <iterator>
#include <map>

// The registered layouts and icons: what the plug-in's catalogue and layout table hold, each layout with
// its look, family, unit's parameters and slot.
namespace vandrel::panelimages
{
std::unique_ptr<GearProcessor> unitOf (const juce::String& gear)
{
    const auto& factory = RadeRedavuvo2::builtInGearFactory();
    const auto& text = GearLayouts::find (gear);
    if (auto unit = factory.create (gear); text.isEmpty() || unit->getGuiXml() == text)
        return unit;

    // The catalogue key of each layout text, from one unit of every key.
    static const std::map<juce::String, juce::String> keyOfText = [&factory]
    {
        std::map<juce::String, juce::String> keys;
        for (const auto& key : factory.keys())
            keys.emplace (factory.create (key)->getGuiXml(), key);
        return keys;
    }();
    const auto found = keyOfText.find (text);
    return factory.create (found != keyOfText.end() ? found->second : gear);
}

namespace
{
// The look and family of a registry row, from the writer of its text.
std::pair<Look, juce::String> lookOf (const GearLayouts::LayoutText& row)
{
    using Writer = juce::String (*)();
    static const Writer mixing[] = {
        &MixingLayouts::vraksel, &MixingLayouts::barlum,  &MixingLayouts::kadun,   &MixingLayouts::livrix,
        &MixingLayouts::krastis, &MixingLayouts::nuvnel,  &MixingLayouts::rotlan,  &MixingLayouts::kliklis,
        &MixingLayouts::grorven, &MixingLayouts::trekmar, &MixingLayouts::spura,   &MixingLayouts::savper,
        &MixingLayouts::trusdar, &MixingLayouts::deessor, &MixingLayouts::gate,    &MixingLayouts::hplp,
        &MixingLayouts::drumGate, &MixingLayouts::transientPlus,
    };
    if (row.writeFor == &DrivePedalLayouts::write || row.writeFor == &EffectPedalLayouts::write)
        return { Look::pedal, "pedals" };
    if (row.writeFor == &RackEffectLayouts::write)
        return { Look::rack, "rack" };
    if (std::find (std::begin (mixing), std::end (mixing), row.write) != std::end (mixing))
        return { Look::rack, "mixing" };
    if (row.writeFor == &KorvaneLayouts::write)
    {
        // The second-generation amps are amps like the others, one family per picture folder; its
        // pedals keep the plain look.
        const auto panels = KorvaneLayouts::panels();
        const auto panel = std::find_if (panels.begin(), panels.end(), [&row] (const auto& p) { return juce::String (p.model) == row.gear; });
        if (panel != panels.end() && ! panel->pedal)
            return { Look::amp, juce::String ("impulse_pair/") + panel->folder };
        return { Look::plain, "players" };
    }
    if (row.write == &SnapshotLayouts::snapshotPlayer || juce::String (row.gear) == "BlankFXProcessor")
        return { Look::plain, "players" };
    if (row.writeFor == &SnapshotLayouts::embeddedUnit)
        return { Look::amp, "snapshot" };
    // The amp heads and combos, one family per folder.
    static const Writer heads[] = { &HeadLayouts::tulvo, &HeadLayouts::sitvik, &HeadLayouts::brenvi };
    static const Writer fixedChain[] = {
        &FixedChainLayouts::hovdar,  &FixedChainLayouts::kosdor,  &FixedChainLayouts::tutkel, &FixedChainLayouts::narlo,
        &FixedChainLayouts::skokzor, &FixedChainLayouts::zevros,  &FixedChainLayouts::tovnis, &FixedChainLayouts::ditnel,
        &FixedChainLayouts::statvak, &FixedChainLayouts::klakni,  &FixedChainLayouts::klukra, &FixedChainLayouts::flotrel,
        &FixedChainLayouts::drokzel, &FixedChainLayouts::klanma,
    };
    if (std::find (std::begin (heads), std::end (heads), row.write) != std::end (heads))
        return { Look::amp, "heads" };
    if (std::find (std::begin (fixedChain), std::end (fixedChain), row.write) != std::end (fixedChain))
        return { Look::amp, "fixed_chain" };
    return { Look::amp, "core_based" };
}

std::vector<Layout::Parameter> parametersOf (GearProcessor* unit)
{
    std::vector<Layout::Parameter> parameters;
    if (auto* manager = unit != nullptr ? unit->getDirtManager() : nullptr)
        for (const auto& id : manager->parameterIds)
            if (auto* parameter = manager->parameterState.getParameter (id))
                parameters.push_back ({ id, parameter->getName (64), parameter->getDefaultValue() });

    // A name that several parameters share, or that has nothing of its id (a placeholder), names none of
    // them: the id, in words, stands in.
    const auto compact = [] (const juce::String& text) { return text.toLowerCase().retainCharacters ("abcdefghijklmnopqrstuvwxyz0123456789"); };
    for (auto& parameter : parameters)
    {
        const auto id = compact (parameter.id), name = compact (parameter.name);
        const bool related = id.isNotEmpty() && name.isNotEmpty()
                             && (name.startsWith (id.substring (0, 3)) || id.startsWith (name.substring (0, 3)));
        if (! related || std::count_if (parameters.begin(), parameters.end(), [&parameter] (const auto& p) { return p.name == parameter.name; }) > 1)
            parameter.name = labels::wordsOf (parameter.id);
    }
    return parameters;
}
} // namespace

namespace
{
const juce::StringArray& ampRowIds()
{
    static const juce::StringArray ids = []
    {
        juce::StringArray found;
        for (const auto& row : MenuCatalogue::ampRows())
            found.add (row.id);
        return found;
    }();
    return ids;
}
} // namespace

std::vector<Layout> registeredLayouts()
{
    std::vector<Layout> layouts;
    for (const auto& row : GearLayouts::registry())
    {
        const auto [look, family] = lookOf (row);
        const auto text = GearLayouts::find (row.gear);
        const auto unit = unitOf (row.gear);
        // The name only of a unit whose panel this is (not the empty unit's "None").
        const bool own = unit != nullptr && text.isNotEmpty() && unit->getGuiXml() == text;
        // Amps and the players of the amp list show in the amp slot, the rest in the pre and post slots.
        const bool inAmpSlot = look == Look::amp || ampRowIds().contains (row.gear);
        layouts.push_back ({ row.gear, text, look, family, parametersOf (unit.get()), own ? unit->getCurrentItemName().trim() : juce::String(),
                             inAmpSlot ? BrastokGUI::AmpView::ampSlotHeight : BrastokGUI::GearView::slotHeight });
    }
    return layouts;
}

juce::StringArray registeredIcons()
{
    return MenuCatalogue::iconFiles();
}
} // namespace vandrel::panelimages
