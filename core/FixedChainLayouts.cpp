/*
 * Turns six fixed widget tables into layout texts, with one public function per table. A row holds
 * strings for the widget kind, its id, position and size, and an image path; rows after the
 * background also name the AmpPanel that the first row introduces, and a few add name and value
 * pairs. The tables are compile-time constants and there is no mutable state, so the functions can
 * be called in any order. Each call passes its table to GearTexts::writeLayout and returns the
 * resulting string.
 */
#include "core/FixedChainLayouts.h"

#include "core/GearTexts.h"

namespace FixedChainLayouts
{
namespace
{
    using GearTexts::WidgetRow;

    // Shared by the seven knob rows below, so a new path here changes the image of them all.
    constexpr const char* hovdarKnob = "@Graphics/Amps/Bivfis/Hovdar/HovdarKnob.png";

    // Rows do not follow screen order: gain at x 268 comes before channel at 223.5 and power at
    // 165. The knobs are 67 wide but sit only 64.5 to 65.5 apart, so neighbouring rectangles
    // overlap slightly: gain ends at 268 + 67 = 335, while bass starts at 333.
    constexpr WidgetRow hovdarWidgets[] = {
        { "background", "AmpPanel", "", "0", "0", "922.0", "518.0", "@Graphics/Amps/Bivfis/Hovdar/HovdarBG.png" },
        { "knob", "gain", "", "268", "301", "67", "62", hovdarKnob, "AmpPanel" },
        { "toggle", "channel", "", "223.5", "315.5", "35", "42", "@Graphics/Amps/Bivfis/Hovdar/HovdarChannel.png", "AmpPanel" },
        { "toggle", "power", "", "165", "301", "34", "67", "@Graphics/Amps/Bivfis/Hovdar/HovdarPower.png", "AmpPanel" },
        { "knob", "bass", "", "333", "301", "67", "62", hovdarKnob, "AmpPanel" },
        { "knob", "mid", "", "397.5", "301", "67", "62", hovdarKnob, "AmpPanel" },
        { "knob", "treble", "", "463", "301", "67", "62", hovdarKnob, "AmpPanel" },
        { "knob", "depth", "", "527.5", "301", "67", "62", hovdarKnob, "AmpPanel" },
        { "knob", "presence", "", "592.5", "301", "67", "62", hovdarKnob, "AmpPanel" },
        { "knob", "master", "", "658", "301", "67", "62", hovdarKnob, "AmpPanel" },
    };

    // Six knobs share this image; this table has no depth or channel row. The step between knobs
    // varies from 76.5 to 78.5, so the x values cannot be replaced by a start and a constant step.
    constexpr const char* kosdorKnob = "@Graphics/Amps/Kosdor/KosdorKnob.png";

    // The background carries no parameter attribute here.
    constexpr WidgetRow kosdorWidgets[] = {
        { "background", "AmpPanel", nullptr, "0", "0", "922.0", "518.0", "@Graphics/Amps/Kosdor/KosdorBG.png" },
        { "toggle", "power", "", "175", "301", "31", "67", "@Graphics/Amps/Kosdor/KosdorPower.png", "AmpPanel" },
        { "knob", "gain", "", "256", "316.5", "39", "40", kosdorKnob, "AmpPanel" },
        { "knob", "bass", "", "333.5", "316.5", "39", "40", kosdorKnob, "AmpPanel" },
        { "knob", "mid", "", "411", "316.5", "39", "40", kosdorKnob, "AmpPanel" },
        { "knob", "treble", "", "489.5", "316.5", "39", "40", kosdorKnob, "AmpPanel" },
        { "knob", "presence", "", "566", "316.5", "39", "40", kosdorKnob, "AmpPanel" },
        { "knob", "master", "", "644", "316.5", "39", "40", kosdorKnob, "AmpPanel" },
    };

    constexpr const char* tutkelKnob = "@Graphics/Amps/Bivfis/Tutkel/TutkelKnob.png";

    // Knob heights on the panel differ by up to one unit (y from 298 to 299) and the steps between
    // them run from 67 to 69. Each position is therefore written out in its own row and has to be
    // edited there.
    constexpr WidgetRow tutkelWidgets[] = {
        { "background", "AmpPanel", "", "0", "0", "922.0", "518.0", "@Graphics/Amps/Bivfis/Tutkel/TutkelBG.png" },
        { "knob", "gain", "", "202", "299", "52", "60", tutkelKnob, "AmpPanel" },
        { "toggle", "power", "", "67", "300", "33", "71", "@Graphics/Amps/Bivfis/Tutkel/TutkelPower.png", "AmpPanel" },
        { "toggle", "channel", "", "126.5", "311", "32", "44", "@Graphics/Amps/Bivfis/Tutkel/TutkelChannel.png", "AmpPanel" },
        { "knob", "bass", "", "269", "298.5", "52", "60", tutkelKnob, "AmpPanel" },
        { "knob", "mid", "", "337", "299", "52", "60", tutkelKnob, "AmpPanel" },
        { "knob", "treble", "", "404", "298", "52", "60", tutkelKnob, "AmpPanel" },
        { "knob", "depth", "", "471.5", "299", "52", "60", tutkelKnob, "AmpPanel" },
        { "knob", "presence", "", "540.5", "298.5", "52", "60", tutkelKnob, "AmpPanel" },
        { "knob", "master", "", "608", "299", "52", "60", tutkelKnob, "AmpPanel" },
    };

    constexpr const char* narloKnob = "@Graphics/Amps/Bivfis/Narlo/NarloKnob.png";

    // The seven knobs are exactly 75 apart, from 183 to 633, which leaves 75 - 53 = 22 between
    // neighbours. Only y varies: depth and master use 305.5, the others 306.
    constexpr WidgetRow narloWidgets[] = {
        { "background", "AmpPanel", "", "0", "0", "922.0", "518.0", "@Graphics/Amps/Bivfis/Narlo/NarloBG.png" },
        { "toggle", "power", "", "63", "297.5", "39", "72", "@Graphics/Amps/Bivfis/Narlo/NarloPower.png", "AmpPanel" },
        { "toggle", "channel", "", "127", "317.5", "27", "39", "@Graphics/Amps/Bivfis/Narlo/NarloChannel.png", "AmpPanel" },
        { "knob", "gain", "", "183", "306", "53", "53", narloKnob, "AmpPanel" },
        { "knob", "bass", "", "258", "306", "53", "53", narloKnob, "AmpPanel" },
        { "knob", "mid", "", "333", "306", "53", "53", narloKnob, "AmpPanel" },
        { "knob", "treble", "", "408", "306", "53", "53", narloKnob, "AmpPanel" },
        { "knob", "depth", "", "483", "305.5", "53", "53", narloKnob, "AmpPanel" },
        { "knob", "presence", "", "558", "306", "53", "53", narloKnob, "AmpPanel" },
        { "knob", "master", "", "633", "305.5", "53", "53", narloKnob, "AmpPanel" },
    };

    // In the table below, the rows "a" and "b" must keep the same "radio" value, since that shared
    // value is what groups them. Their rectangles overlap: "a" ends at 193 + 52 = 245 and "b"
    // starts at 236.5. This is also the one table with a "switch3" row.
    constexpr const char* skokzorKnob = "@Graphics/Amps/Skokzor/SkokzorKnob.png";

    // "a" and "b" form one radio group; the background carries no parameter attribute.
    constexpr WidgetRow skokzorWidgets[] = {
        { "background", "AmpPanel", nullptr, "0", "0", "922.0", "518.0", "@Graphics/Amps/Skokzor/SkokzorBG.png" },
        { "toggle", "power", "", "130.5", "364", "69", "107", "@Graphics/Amps/Skokzor/SkokzorPower.png", "AmpPanel" },
        { "toggle", "a", "", "193", "367.5", "52", "53", "@Graphics/Amps/Skokzor/SkokzorA.png", "AmpPanel", { { { "radio", "1322" } } } },
        { "toggle", "b", "", "236.5", "370", "46", "45", "@Graphics/Amps/Skokzor/SkokzorB.png", "AmpPanel", { { { "radio", "1322" } } } },
        { "toggle", "wide", "", "197.5", "415.5", "42", "42", "@Graphics/Amps/Skokzor/SkokzorWide.png", "AmpPanel" },
        { "switch3", "agrr", "", "238.5", "414.5", "42", "42", "@Graphics/Amps/Skokzor/SkokzorAggr.png", "AmpPanel" },
        { "knob", "gain", "", "287.5", "384.5", "68", "67", skokzorKnob, "AmpPanel" },
        { "knob", "bass", "", "369.5", "384.5", "68", "67", skokzorKnob, "AmpPanel" },
        { "knob", "mid", "", "452", "384.5", "68", "67", skokzorKnob, "AmpPanel" },
        { "knob", "treble", "", "536", "384.5", "68", "67", skokzorKnob, "AmpPanel" },
        { "knob", "presence", "", "617", "384.5", "68", "67", skokzorKnob, "AmpPanel" },
        { "knob", "depth", "", "701", "384", "68", "68", skokzorKnob, "AmpPanel" },
        { "knob", "master", "", "783.5", "384.5", "68", "67", skokzorKnob, "AmpPanel" },
    };

    // In the table below, the "chan" rectangle runs from x 467 to 467 + 227 = 694 and encloses the
    // whole "boost" rectangle (545 to 576.5); it also crosses the gain and masterClean knobs.
    // Moving any of these means checking the others. The tone knobs run treble, mid, bass from
    // left to right, the reverse of the other tables.
    constexpr const char* zevrosKnob = "@Graphics/Amps/Zevros/ZevrosKnob.png";

    // The "chan" toggle has a second rectangle; the background carries no parameter attribute.
    constexpr WidgetRow zevrosWidgets[] = {
        { "background", "AmpPanel", nullptr, "0", "0", "922.0", "518.0", "@Graphics/Amps/Zevros/ZevrosBG.png" },
        { "knob", "treble", "", "171.5", "378", "61", "65", zevrosKnob, "AmpPanel" },
        { "knob", "mid", "", "242", "378", "61", "65", zevrosKnob, "AmpPanel" },
        { "knob", "bass", "", "313", "378", "61", "65", zevrosKnob, "AmpPanel" },
        { "toggle", "power", "", "101", "362", "48", "75", "@Graphics/Amps/Zevros/ZevrosPower.png", "AmpPanel" },
        { "toggle", "chan", "", "467", "368.5", "227", "37", "@Graphics/Amps/Zevros/ZevrosChannel.png", "AmpPanel",
          { { { "x2", "112" }, { "y2", "5" }, { "w2", "33" }, { "h2", "33" } } } },
        { "toggle", "boost", "", "545", "373.5", "31.5", "29", "@Graphics/Amps/Zevros/ZevrosBoost.png", "AmpPanel" },
        { "knob", "master", "", "406.5", "378", "61", "65", zevrosKnob, "AmpPanel" },
        { "knob", "gain", "", "477.5", "378", "61", "65", zevrosKnob, "AmpPanel" },
        { "knob", "masterClean", "", "616.5", "378", "61", "65", zevrosKnob, "AmpPanel" },
        { "knob", "gainClean", "", "687", "378", "61", "65", zevrosKnob, "AmpPanel" },
    };
} // namespace

juce::String hovdar()
{
    // writeLayout runs on every call, as no text is kept here. The table has static storage, so it
    // outlives the call that reads it.
    return GearTexts::writeLayout ({ .widgets = hovdarWidgets });
}

juce::String kosdor()
{
    // The only layout that sets leadingLineBreaks. Designated initialisers must follow the order
    // in which the members are declared, so this one has to stay ahead of widgets.
    return GearTexts::writeLayout ({ .leadingLineBreaks = 3, .widgets = kosdorWidgets });
}
juce::String tutkel()
{
    return GearTexts::writeLayout ({ .widgets = tutkelWidgets });
}

juce::String narlo()
{
    return GearTexts::writeLayout ({ .widgets = narloWidgets });
}

juce::String skokzor()
{
    return GearTexts::writeLayout ({ .widgets = skokzorWidgets });
}

juce::String zevros()
{
    // The extra pairs of the "chan" row travel inside the table, so this call needs no special
    // case for the second rectangle.
    return GearTexts::writeLayout ({ .widgets = zevrosWidgets });
}
} // namespace FixedChainLayouts
