/*
 * Supplies the panel layouts of three amp heads as text, and a table that finds them by name. Two
 * layouts are complete XML literals that are copied into a juce::String; the third is a constexpr
 * table of widget rows that GearTexts::writeLayout turns into text. A caller reaches them through
 * texts(), whose rows pair a name with the function producing the layout.
 */
#include "gear/amps/heads/HeadLayouts.h"

#include "core/GearTexts.h"

namespace HeadLayouts
{
namespace
{
    // The raw string opens directly on the XML declaration, because XML allows nothing in front of
    // it, not even a line break. The other elements name "AmpPanel" as their background, so that
    // id and these references have to change together.
    constexpr const char* tulvoText = R"(<?xml version="1.0" encoding="UTF-8"?>

<Components>
  <background id="AmpPanel" parameter="" x="0" y="0" w="922.0" h="518.0" image="TulvoBG.png"/>
  <knob id="gain" parameter="" x="276" y="152.5" w="38" h="38" image="TulvoKnob.png" background="AmpPanel"/>
  <toggle id="power" parameter="" x="73" y="143.5" w="66" h="56" image="TulvoSwitch.png" background="AmpPanel"/>
  <knob id="bass" parameter="" x="342" y="153" w="38" h="37" image="TulvoKnob.png" background="AmpPanel"/>
  <knob id="mid" parameter="" x="407.5" y="153" w="38" h="37" image="TulvoKnob.png" background="AmpPanel"/>
  <knob id="treble" parameter="" x="474" y="153" w="37" h="37" image="TulvoKnob.png" background="AmpPanel"/>
  <knob id="clarity" parameter="" x="539.5" y="153" w="38" h="37" image="TulvoKnob.png" background="AmpPanel"/>
  <knob id="master" parameter="" x="605.5" y="153.5" w="38" h="37" image="TulvoKnob.png" background="AmpPanel"/>
  <toggle id="mode" parameter="" x="315" y="153.5" w="26" h="35" image="TulvoMode.png" background="AmpPanel"/>
</Components>
)";

    // Here the background id is "amp", not "AmpPanel". The ids "special1" to "special4" do not
    // follow the panel from left to right: "special4" sits at x 313.5 and "special1" at 575.5.
    // They must equal the ids SitvikHead gives its hooks.
    constexpr const char* sitvikText = R"(<?xml version="1.0" encoding="UTF-8"?>

<Components>
  <background id="amp" parameter="" x="0" y="0" w="922.0" h="518.0" image="TorvexBG.png"/>
  <knob id="presence" parameter="" x="277.5" y="354.5" w="36" h="37" image="TorvexKnob.png" background="amp"/>
  <toggle id="power" parameter="" x="90" y="342" w="39" h="62" image="TorvexPower.png" background="amp"/>
  <knob id="bass" parameter="" x="343.5" y="354.5" w="36" h="37" image="TorvexKnob.png" background="amp"/>
  <knob id="mid" parameter="" x="408.5" y="354.5" w="36" h="37" image="TorvexKnob.png" background="amp"/>
  <knob id="treble" parameter="" x="474.5" y="354.5" w="36" h="37" image="TorvexKnob.png" background="amp"/>
  <knob id="master" parameter="" x="540.5" y="354.5" w="36" h="37" image="TorvexKnob.png" background="amp"/>
  <knob id="gain" parameter="" x="605.5" y="354.5" w="36" h="37" image="TorvexKnob.png" background="amp"/>
  <toggle id="special2" help="midboost" parameter="" x="446" y="376.5" w="30" h="27" image="TorvexSwitch.png" background="amp"/>
  <toggle id="special3" help="gainboost" parameter="" x="510.5" y="376.5" w="30" h="27" image="TorvexSwitch.png" background="amp"/>
  <toggle id="special1" help="tight" parameter="" x="575.5" y="376.5" w="30" h="27" image="TorvexSwitch.png" background="amp"/>
  <toggle id="special4" help="deep" parameter="" x="313.5" y="377" w="30" h="27" image="TorvexSwitch.png" background="amp"/>
  <toggle id="channel" parameter="" x="655.5" y="348" w="41" h="46" image="TorvexLoHi.png" background="amp"/>
</Components>
)";

    using GearTexts::WidgetRow;

    constexpr const char* brenviKnob = "@Graphics/Amps/Brenvi/BrenviKnob.png";
    constexpr const char* brenviSwitch = "@Graphics/Amps/Brenvi/BrenviCh.png";
    // Serves both as the id of the background row and as the reference to it in the other rows, so
    // the two cannot drift apart.
    constexpr const char* panel = "AmpPanel";

    // Fills in what the knob rows share: size, image and background. Coordinates are text, so
    // "161.5" is stored as typed. The default y fits all but two knobs, which pass "315.5".
    constexpr WidgetRow knob (const char* id, const char* x, const char* y = "316")
    {
        // Positional, so the order has to follow WidgetRow's members; the empty third entry is the
        // same one the toggle rows leave empty.
        return { "knob", id, "", x, y, "56", "53", brenviKnob, panel };
    }

    // The lamps show the channel; the panel does not let them be clicked.
    constexpr WidgetRow brenviWidgets[] = {
        { "background", panel, "", "0", "0", "922.0", "518.0", "@Graphics/Amps/Brenvi/BrenviBG.png" },
        { "toggle", "ch", "", "83", "319", "24", "24", brenviSwitch, panel },
        { "toggle", "bright", "", "148.5", "267.5", "24", "24", brenviSwitch, panel },
        { "toggle", "preGreenPower", "", "107", "294", "26", "21", "@Graphics/Amps/Brenvi/BrenviLedGreen.png", panel, { { { "ignore", "1" } } } },
        { "toggle", "preRedPower", "", "369", "294", "23", "22", "@Graphics/Amps/Brenvi/BrenviLedRed.png", panel, { { { "ignore", "1" } } } },
        { "toggle", "power", "", "827", "292", "44", "74", "@Graphics/Amps/Brenvi/BrenviPower.png", panel },
        knob ("preGreen", "107"),
        knob ("lowGreen", "161.5"),
        { "toggle", "crunch", "", "148.5", "292", "24", "24", brenviSwitch, panel }, // above the knobs, not on them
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

// Writes the text from the table again on each call, so a caller that needs it repeatedly should
// keep the result.
juce::String brenvi()
{
    return GearTexts::writeLayout ({ .leadingLineBreaks = 3, .widgets = brenviWidgets });
}

juce::String tulvo()
{
    // Decodes the literal as UTF-8, the encoding its XML header declares.
    return juce::String::fromUTF8 (tulvoText);
}

juce::String sitvik()
{
    return juce::String::fromUTF8 (sitvikText);
}

namespace
{
    // The names are the lookup keys and must match what callers pass to find(), as the Sitvik and
    // Tulvo processors do. "_Brenvi" keeps its leading underscore, unlike the function it points
    // to.
    constexpr GearLayouts::LayoutText rows[] = {
        { "Tulvo", nullptr, &HeadLayouts::tulvo },
        { "Sitvik", nullptr, &HeadLayouts::sitvik },
        { "_Brenvi", nullptr, &HeadLayouts::brenvi },
    };
} // namespace

const GearLayouts::Texts& texts()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid and static initialisation order does not matter. C++ makes this first construction
    // happen once even with several threads calling.
    static const GearLayouts::Texts texts (rows);
    return texts;
}
} // namespace HeadLayouts
