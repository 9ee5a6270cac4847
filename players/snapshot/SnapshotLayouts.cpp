/*
 * Turns fixed tables of widget rows into layout texts through GearTexts::writeLayout. The player
 * has a table and a function of its own, while the five embedded units share one function that
 * finds their table by name. A second table at the end ties each catalogue name to the function
 * that writes its text, and texts() hands it out through an object built on the first call. The
 * name of an embedded unit therefore stands in two places, its Panel entry and its catalogue row,
 * and has to be spelt alike in both.
 */
#include "players/snapshot/SnapshotLayouts.h"

#include "core/GearTexts.h"

#include <span>

namespace SnapshotLayouts
{
namespace
{
    using GearTexts::WidgetRow;

    // The container's last field repeats the background's id, so renaming "AmpPanel" means
    // changing both rows. The container starts at y 60 and is 388 high: it ends at 448, which
    // leaves 70 of the background's 518 free below it.
    constexpr WidgetRow playerWidgets[] = {
        { "background", "AmpPanel", nullptr, "0", "0", "922.0", "518.0", "" },
        { "container", "SnapshotContainer", nullptr, "0", "60", "922.0", "388.0", nullptr, "AmpPanel" },
    };

    // A knob or the power toggle of an embedded unit: no background id to refer to.
    constexpr WidgetRow widget (const char* element, const char* id, const char* x, const char* y, const char* w,
                                const char* h, const char* image)
    {
        return { element, id, "", x, y, w, h, image };
    }

    // The widgets in the tables below lie inside this 922 by 518 area: the one reaching furthest
    // right, Gelex's toggle, ends at 693 + 72 = 765.
    constexpr WidgetRow background (const char* image)
    {
        return { "background", nullptr, nullptr, "0", "0", "922", "518", image };
    }

    constexpr const char* benmelKnob = "@Graphics/Amps/Tessmark2Extra/Benmel/VelsaKnob.png";
    // No "depth" knob here: of the five units, just Gelex and Letmek have one.
    constexpr WidgetRow benmel[] = {
        background ("@Graphics/Amps/Tessmark2Extra/Benmel/BenmelBG.png"),
        widget ("toggle", "power", "103", "334", "54", "63", "@Graphics/Amps/Tessmark2Extra/Benmel/FlotrelPower.png"),
        widget ("knob", "presence", "242", "339", "50", "51", benmelKnob),
        widget ("knob", "bass", "325", "339", "50", "51", benmelKnob),
        widget ("knob", "mid", "409", "339", "50", "51", benmelKnob),
        widget ("knob", "treble", "491", "339", "50", "51", benmelKnob),
        widget ("knob", "gain", "575", "339", "50", "51", benmelKnob),
        widget ("knob", "master", "658", "339", "50", "51", benmelKnob),
    };

    constexpr const char* gelexKnob = "@Graphics/Amps/Tessmark2Extra/Gelex/GravlorKnob.png";
    // The knob boxes overlap their neighbours by one or two pixels: "depth" ends at 218 + 67 =
    // 285, while "presence" starts at 284. This is also the one unit whose toggle stands to the
    // right of its knobs.
    constexpr WidgetRow gelex[] = {
        background ("@Graphics/Amps/Tessmark2Extra/Gelex/GelexBG.png"),
        widget ("toggle", "power", "693", "339", "72", "59", "@Graphics/Amps/Tessmark2Extra/Gelex/GrulnelPower.png"),
        widget ("knob", "depth", "218", "336", "67", "70", gelexKnob),
        widget ("knob", "presence", "284", "335", "67", "70", gelexKnob),
        widget ("knob", "bass", "349", "334", "67", "70", gelexKnob),
        widget ("knob", "mid", "415", "335", "67", "70", gelexKnob),
        widget ("knob", "treble", "481", "336", "67", "70", gelexKnob),
        widget ("knob", "master", "546", "336", "67", "70", gelexKnob),
        widget ("knob", "gain", "612", "335", "67", "70", gelexKnob),
    };

    constexpr const char* kunsorKnob = "@Graphics/Amps/Tessmark2Extra/Kunsor/TritkorKnob.png";
    constexpr WidgetRow kunsor[] = {
        background ("@Graphics/Amps/Tessmark2Extra/Kunsor/KunsorBG.png"),
        widget ("toggle", "power", "150", "339", "72", "59", "@Graphics/Amps/Tessmark2Extra/Kunsor/GrulnelPower.png"),
        widget ("knob", "presence", "243", "350", "49", "51", kunsorKnob),
        widget ("knob", "bass", "325", "351", "49", "51", kunsorKnob),
        widget ("knob", "mid", "407", "350", "49", "51", kunsorKnob),
        widget ("knob", "treble", "490", "350", "49", "51", kunsorKnob),
        widget ("knob", "master", "573", "351", "49", "51", kunsorKnob),
        widget ("knob", "gain", "655", "351", "49", "51", kunsorKnob),
    };

    constexpr const char* letmekKnob = "@Graphics/Amps/Tessmark2Extra/Letmek/GravlorKnob.png";
    // The rows are not in left-to-right order: "gain" at x 239 comes before the toggle at x 150.
    // Read a widget's place from its x, not from its row.
    constexpr WidgetRow letmek[] = {
        background ("@Graphics/Amps/Tessmark2Extra/Letmek/LetmekBG.png"),
        widget ("knob", "gain", "239", "337", "67", "70", letmekKnob),
        widget ("toggle", "power", "150", "340", "72", "59", "@Graphics/Amps/Tessmark2Extra/Letmek/GrulnelPower.png"),
        widget ("knob", "bass", "307", "336", "67", "70", letmekKnob),
        widget ("knob", "mid", "376", "337", "67", "70", letmekKnob),
        widget ("knob", "treble", "444", "335", "67", "70", letmekKnob),
        widget ("knob", "depth", "513", "336", "67", "70", letmekKnob),
        widget ("knob", "presence", "580", "335", "67", "70", letmekKnob),
        widget ("knob", "master", "650", "336", "67", "70", letmekKnob),
    };

    constexpr const char* razelKnob = "@Graphics/Amps/Tessmark2Extra/Razel/GravlorKnob.png";
    // The knobs share y 334, but their steps in x vary from 77 to 83, so each position has to be
    // given and cannot be computed from a fixed spacing.
    constexpr WidgetRow razel[] = {
        background ("@Graphics/Amps/Tessmark2Extra/Razel/RazelBG.png"),
        widget ("toggle", "power", "149", "339", "72", "59", "@Graphics/Amps/Tessmark2Extra/Razel/GrulnelPower.png"),
        widget ("knob", "gain", "245", "334", "67", "70", razelKnob),
        widget ("knob", "presence", "323", "334", "67", "70", razelKnob),
        widget ("knob", "bass", "405", "334", "67", "70", razelKnob),
        widget ("knob", "mid", "485", "334", "67", "70", razelKnob),
        widget ("knob", "treble", "562", "334", "67", "70", razelKnob),
        widget ("knob", "master", "645", "334", "67", "70", razelKnob),
    };

    // Pairs a name with a view of its widget table. The span copies nothing, so the table it
    // points at must outlive it; the constexpr arrays above last as long as the program.
    struct Panel
    {
        const char* model;
        std::span<const WidgetRow> widgets;
    };

    constexpr Panel panels[] = { { "Benmel", benmel }, { "Gelex", gelex }, { "Kunsor", kunsor }, { "Letmek", letmek }, { "Razel", razel } };
} // namespace

juce::String snapshotPlayer()
{
    return GearTexts::writeLayout ({ .declaration = false, .widgets = playerWidgets });
}

juce::String embeddedUnit (const char* model)
{
    // The names are compared as text, not as pointers, and letter case counts: "gelex" finds no
    // panel and falls through to the empty string.
    for (const auto& panel : panels)
        if (juce::String (panel.model) == model)
            return GearTexts::writeLayout ({ .widgets = panel.widgets });
    return {};
}

namespace
{
    // The player's function takes no argument and sits in the third field; embeddedUnit takes a
    // name and sits in the fourth, with the third left null.
    constexpr GearLayouts::LayoutText rows[] = {
        { "SnapshotPlayer", nullptr, &SnapshotLayouts::snapshotPlayer },
        { "Benmel", nullptr, nullptr, &SnapshotLayouts::embeddedUnit },
        { "Gelex", nullptr, nullptr, &SnapshotLayouts::embeddedUnit },
        { "Kunsor", nullptr, nullptr, &SnapshotLayouts::embeddedUnit },
        { "Letmek", nullptr, nullptr, &SnapshotLayouts::embeddedUnit },
        { "Razel", nullptr, nullptr, &SnapshotLayouts::embeddedUnit },
    };
} // namespace

const GearLayouts::Texts& texts()
{
    // A local static is built once, even when several threads make the first call together, and
    // the returned reference stays valid until the program ends.
    static const GearLayouts::Texts texts (rows);
    return texts;
}
} // namespace SnapshotLayouts
