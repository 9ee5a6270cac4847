#include "core/FixedChainLayouts.h"

#include "core/GearTexts.h"

namespace FixedChainLayouts
{
namespace
{
    using GearTexts::WidgetRow;

    constexpr const char* hovdarKnob = "@Graphics/Amps/Bivfis/Hovdar/HovdarKnob.png";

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
} // namespace

juce::String hovdar()
{
    return GearTexts::writeLayout ({ .widgets = hovdarWidgets });
}

juce::String kosdor()
{
    return GearTexts::writeLayout ({ .leadingLineBreaks = 3, .widgets = kosdorWidgets });
}
} // namespace FixedChainLayouts
