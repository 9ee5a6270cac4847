/*
 * Holds one amp panel as a constant widget table and writes it out as layout text on request. The
 * first row is the background image, and its id is the name that the other rows give as their
 * background, so the two must stay equal. Rows are written in table order.
 */
#include "core/HeadLayouts.h"

#include "core/GearTexts.h"

namespace HeadLayouts
{
namespace
{
    using GearTexts::WidgetRow;

    constexpr const char* brenviKnob = "@Graphics/Amps/Brenvi/BrenviKnob.png";
    constexpr const char* brenviSwitch = "@Graphics/Amps/Brenvi/BrenviCh.png";
    constexpr const char* panel = "AmpPanel";

    // Builds a knob row of fixed size and image, so that the table gives only what differs. With y
    // left out, "preGreen" at "107" lands on y "316"; "midGreen" passes "315.5" instead. The
    // parameter is empty rather than null, so the attribute is still written, with no text.
    constexpr WidgetRow knob (const char* id, const char* x, const char* y = "316")
    {
        return { "knob", id, "", x, y, "56", "53", brenviKnob, panel };
    }

    // The lamps show the channel; the panel does not let them be clicked.
    constexpr WidgetRow brenviWidgets[] = {
        { "background", panel, "", "0", "0", "922.0", "518.0", "@Graphics/Amps/Brenvi/BrenviBG.png" },
        { "toggle", "ch", "", "83", "319", "24", "24", brenviSwitch, panel },
        { "toggle", "bright", "", "148.5", "297.5", "24", "24", brenviSwitch, panel },
        { "toggle", "preGreenPower", "", "107", "294", "26", "21", "@Graphics/Amps/Brenvi/BrenviLedGreen.png", panel, { { { "ignore", "1" } } } },
        { "toggle", "preRedPower", "", "369", "294", "23", "22", "@Graphics/Amps/Brenvi/BrenviLedRed.png", panel, { { { "ignore", "1" } } } },
        { "toggle", "power", "", "827", "292", "44", "74", "@Graphics/Amps/Brenvi/BrenviPower.png", panel },
        knob ("preGreen", "107"),
        knob ("lowGreen", "161.5"),
        { "toggle", "crunch", "", "148.5", "319", "24", "24", brenviSwitch, panel },
        knob ("midGreen", "212", "315.5"),
        knob ("highGreen", "262"),
        knob ("postGreen", "312.5"),
        knob ("preRed", "367"),
        knob ("lowRed", "417.5"),
        knob ("midRed", "467.5"),
        knob ("highRed", "518"),
        knob ("postRed", "568.5"),
        knob ("resonanceGreen", "621.5"),
        knob ("presenceGreen", "671.5"),
        knob ("resonanceRed", "723"),
        knob ("presenceRed", "773.5", "315.5"),
    };
} // namespace

juce::String brenvi()
{
    // Three line breaks come before the XML declaration, which LayoutSpec turns on by default.
    return GearTexts::writeLayout ({ .leadingLineBreaks = 3, .widgets = brenviWidgets });
}
} // namespace HeadLayouts
