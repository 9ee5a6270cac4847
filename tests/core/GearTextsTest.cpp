/*
 * Writes parameter lists and widget layouts as XML text and checks that they read back as given,
 * then holds the registered gear layouts against expected tables. Parameter rows go through the
 * text into a DirtManager, whose ids, ranges and defaults must match them. Layouts are examined as
 * raw text for line breaks, declaration and number spelling, which parsing would hide, and as
 * parsed XML for tags, attributes and geometry. Panel tables are compared by position, so a moved,
 * added or dropped widget fails just as a wrong coordinate does.
 */
#include "core/DirtManager.h"
#include "core/GearProcessor.h"
#include "core/GearTexts.h"
#include "gear/GearLayoutTable.h"
#include "gear/amps/fixed_chain/FixedChainLayouts.h"

#include <gtest/gtest.h>

#include <span>

using namespace GearTexts;

namespace
{
// Joins the names in the order the element holds them, so one string comparison checks presence,
// absence and order together. An element with id and x gives "id,x"; one without attributes gives
// an empty string.
juce::String attributeNames (const juce::XmlElement& e)
{
    juce::StringArray names;
    for (int i = 0; i < e.getNumAttributes(); ++i)
        names.add (e.getAttributeName (i));
    return names.joinIntoString (",");
}

// One widget row of a panel with a fixed layout.
struct PanelWidget { const char* element; const char* id; double x, y, w, h; const char* image; };

// The registered layout of `gear` against its widget rows, in order: the background first without a
// parent, every other widget on "AmpPanel" with an empty "parameter" attribute (the id binds it).
void expectPanel (const char* gear, std::span<const PanelWidget> widgets, bool backgroundHasParameter)
{
    // parseXML returns null when the text is no well-formed XML, so the pointer has to be checked
    // before it is used.
    auto xml = juce::parseXML (GearLayouts::find (gear));
    // A fatal failure returns from this helper alone; the calling test goes on with its next
    // statement, so one broken panel does not hide the result of the next.
    ASSERT_NE (xml, nullptr) << gear;
    // The counts must agree before the loop starts, because getChildElement gives null for an
    // index past the last child and the loop dereferences what it gets.
    ASSERT_EQ (xml->getNumChildElements(), (int) widgets.size()) << gear;
    for (int i = 0; i < (int) widgets.size(); ++i)
    {
        const auto& w = widgets[(size_t) i];
        const auto* e = xml->getChildElement (i);
        EXPECT_EQ (e->getTagName(), w.element) << gear << " " << i;
        EXPECT_EQ (e->getStringAttribute ("id"), w.id) << gear << " " << i;
        // Exact comparison of doubles works here because the tables hold whole and half values,
        // such as 223.5, which binary floating point stores without rounding.
        EXPECT_EQ (e->getDoubleAttribute ("x"), w.x) << gear << " " << w.id;
        EXPECT_EQ (e->getDoubleAttribute ("y"), w.y) << gear << " " << w.id;
        EXPECT_EQ (e->getDoubleAttribute ("w"), w.w) << gear << " " << w.id;
        EXPECT_EQ (e->getDoubleAttribute ("h"), w.h) << gear << " " << w.id;
        EXPECT_EQ (e->getStringAttribute ("image"), w.image) << gear << " " << w.id;
        const bool isBackground = i == 0;
        // An absent attribute reads as an empty string, which is what the first row expects; the
        // later rows have to name the panel they sit on.
        EXPECT_EQ (e->getStringAttribute ("background"), isBackground ? "" : "AmpPanel") << gear << " " << w.id;
        // hasAttribute tells a missing attribute from an empty one, which the string read after it
        // cannot, since both give "". With backgroundHasParameter false, row 0 must lack the
        // attribute and row 1 must have it; with true, both must have it.
        EXPECT_EQ (e->hasAttribute ("parameter"), ! isBackground || backgroundHasParameter) << gear << " " << w.id;
        EXPECT_EQ (e->getStringAttribute ("parameter"), "") << gear << " " << w.id;
    }
}
} // namespace

// Takes three rows through the text into a manager: one integer parameter, one with all optional
// values given, and one with nothing but an id, which shows the defaults.
TEST (GearTexts, ParameterListReadsBackThroughTheManager)
{
    // Sets up JUCE's message thread machinery for this scope. It is declared first so that it is
    // destroyed last, after the manager and its owner.
    juce::ScopedJuceInitialiser_GUI juce;
    const ParameterRow rows[] = {
        { "power", 0.0f, 1.0f, 1.0f, true, "Pawerewrameter 2" },
        { "drive", -2.5f, 10.0f, 5.0f, false, "Drive & \"Tone\"", 0.5f, 2.0f },
        { "mix" },
    };
    // The rows differ on purpose: "power" stops after its label, "drive" also gives the interval
    // 0.5 and the centre 2, and "mix" leaves everything after the id to the defaults.
    const auto text = writeParameterList (rows);

    // Declared before the manager that is constructed with it, so it is destroyed after it.
    ModellingDSP::ProcessorBase owner;
    BrastokGUI::DirtManager manager (owner, "Test", text);
    // The three ids are compared as one string, so a swapped order fails as well as a wrong name.
    EXPECT_EQ (juce::StringArray (manager.parameterIds.begin(), 3).joinIntoString (","), "power,drive,mix");
    // The ampersand and the quotes have a meaning of their own in an XML attribute, so this label
    // comes back whole only if the writer escapes them.
    EXPECT_EQ (manager.parameterLabels[1], "Drive & \"Tone\"");

    auto& state = manager.parameterState;
    // The flag set to true in the "power" row must lead to an integer parameter; the cast gives
    // null for any other parameter class.
    EXPECT_NE (dynamic_cast<juce::AudioParameterInt*> (state.getParameter ("power")), nullptr);
    const auto& drive = state.getParameter ("drive")->getNormalisableRange();
    EXPECT_EQ (drive.start, -2.5f);
    EXPECT_EQ (drive.end, 10.0f);
    EXPECT_EQ (drive.interval, 0.5f);
    // The middle of the control's travel has to land on the centre. A linear range from -2.5 to 10
    // would give 3.75 there, so a result of 2 shows that the skew was read.
    EXPECT_NEAR (drive.convertFrom0to1 (0.5f), 2.0f, 1e-5f); // centre 2
    // getDefaultValue is normalised to 0..1, so it is converted back through the skewed range
    // before it is compared with 5. The tolerance covers the rounding of that round trip.
    EXPECT_NEAR (drive.convertFrom0to1 (state.getParameter ("drive")->getDefaultValue()), 5.0f, 1e-5f);
    // The "mix" row names no interval, so this is the step a parameter gets by default.
    EXPECT_EQ (state.getParameter ("mix")->getNormalisableRange().interval, 0.01f);

    // Attributes in list order; absent optional values leave theirs out.
    auto xml = juce::parseXML (text);
    // The checks after this dereference the document, so a parse failure has to end the test here.
    ASSERT_NE (xml, nullptr);
    // "power" sets neither interval nor centre, and its element must therefore carry no attribute
    // for them, not even an empty one.
    EXPECT_EQ (attributeNames (*xml->getChildElement (0)), "id,label,min,max,default,type");
    EXPECT_FALSE (xml->getChildElement (2)->hasAttribute ("label"));
}

// Uses a background row that leaves out its optional fields and a toggle row that fills them, so
// both ways of writing a widget are covered.
TEST (GearTexts, LayoutKeepsOrderTextAndLeadingLineBreaks)
{
    // A null parameter leaves the attribute out, while the empty string of the toggle row writes
    // it empty. Coordinates are given as text, so their spelling is part of what is kept.
    const WidgetRow widgets[] = {
        { "background", "Panel", nullptr, "0", "0", "922.0", "518.0", "bg.png" },
        { "toggle", "on", "", "1.5", "2", "3", "4", "t.png", "Panel", { { { "radio", "1" }, { "frames", "3" } } } },
    };
    const auto text = writeLayout ({ .leadingLineBreaks = 3, .widgets = widgets });
    // Three requested line breaks come before the declaration, which itself is written by default.
    // The parse further down must still accept a text that opens this way.
    EXPECT_TRUE (text.startsWith ("\n\n\n<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Components>"));
    // The size keeps the ".0" it was given; passing it through a number formatter would shorten it
    // to 922.
    EXPECT_TRUE (text.contains ("w=\"922.0\""));

    auto xml = juce::parseXML (text);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "Components");
    // The extra pairs follow the fixed attributes in the order they were listed, radio before
    // frames.
    EXPECT_EQ (attributeNames (*xml->getChildElement (1)), "id,parameter,x,y,w,h,image,background,radio,frames");
    EXPECT_FALSE (xml->getChildElement (0)->hasAttribute ("parameter"));
    EXPECT_FALSE (xml->getChildElement (0)->hasAttribute ("background"));

    // Switching the declaration off must leave no trace of it anywhere in the text, not just at
    // the start.
    EXPECT_FALSE (writeLayout ({ .declaration = false, .widgets = widgets }).contains ("<?xml"));
}

// Numbers must be written short and still give the same float when parsed again.
TEST (GearTexts, NumbersReadBackExactly)
{
    // The cases cover whole values without a decimal point, short fractions, a value that needs
    // seven digits, and one small enough for exponent form.
    struct Case { float value; const char* text; };
    for (auto c : { Case { 5.0f, "5" }, Case { -100.0f, "-100" }, Case { 0.5f, "0.5" }, Case { 0.01f, "0.01" },
                    Case { 0.7263107f, "0.7263107" }, Case { 1.0e-7f, "1e-07" } })
    {
        EXPECT_EQ (formatNumber (c.value), c.text) << c.value;
        // Equality without a tolerance means that enough digits were written: 0.7263107 has to
        // return the very same float, which a text cut to 0.72631 would not.
        EXPECT_EQ (formatNumber (c.value).getFloatValue(), c.value);
    }
}

// The fixed-chain panels as the layout registry hands them out, against their widget tables.
TEST (GearTexts, FixedChainPanels)
{
    // Several rows share this picture, so its path is kept in one place.
    const char* const hovdarKnob = "@Graphics/Amps/Bivfis/Hovdar/HovdarKnob.png";
    // Row order is the order of the elements in the layout text, not the order on the panel:
    // "gain" comes before "channel", although it sits further right.
    const PanelWidget hovdar[] = {
        { "background", "AmpPanel", 0, 0, 922, 518, "@Graphics/Amps/Bivfis/Hovdar/HovdarBG.png" },
        { "knob", "gain", 268, 301, 67, 62, hovdarKnob },
        { "toggle", "channel", 223.5, 315.5, 35, 42, "@Graphics/Amps/Bivfis/Hovdar/HovdarChannel.png" },
        { "toggle", "power", 165, 301, 34, 67, "@Graphics/Amps/Bivfis/Hovdar/HovdarPower.png" },
        { "knob", "bass", 333, 301, 67, 62, hovdarKnob },         { "knob", "mid", 397.5, 301, 67, 62, hovdarKnob },
        { "knob", "treble", 463, 301, 67, 62, hovdarKnob },       { "knob", "depth", 527.5, 301, 67, 62, hovdarKnob },
        { "knob", "presence", 592.5, 301, 67, 62, hovdarKnob },   { "knob", "master", 658, 301, 67, 62, hovdarKnob },
    };
    const char* const kosdorKnob = "@Graphics/Amps/Kosdor/KosdorKnob.png";
    const PanelWidget kosdor[] = {
        { "background", "AmpPanel", 0, 0, 922, 518, "@Graphics/Amps/Kosdor/KosdorBG.png" },
        { "toggle", "power", 175, 301, 31, 67, "@Graphics/Amps/Kosdor/KosdorPower.png" },
        { "knob", "gain", 256, 316.5, 39, 40, kosdorKnob },       { "knob", "bass", 333.5, 316.5, 39, 40, kosdorKnob },
        { "knob", "mid", 411, 316.5, 39, 40, kosdorKnob },        { "knob", "treble", 489.5, 316.5, 39, 40, kosdorKnob },
        { "knob", "presence", 566, 316.5, 39, 40, kosdorKnob },   { "knob", "master", 644, 316.5, 39, 40, kosdorKnob },
    };

    // The last argument differs because Hovdar's background carries an empty parameter attribute
    // and the background of Kosdor1959 has none.
    expectPanel ("Hovdar", hovdar, true);
    expectPanel ("Kosdor1959", kosdor, false);
    // Exactly three line feeds must come before the declaration here and none for Hovdar. A parsed
    // document no longer shows this, so the raw text is checked.
    EXPECT_TRUE (GearLayouts::find ("Kosdor1959").startsWith ("\n\n\n<?xml"));
    EXPECT_TRUE (GearLayouts::find ("Hovdar").startsWith ("<?xml"));
}

// The three-channel fixed-chain panels against their widget tables: geometry, image, the attributes in the
// writer's order (the background without a parameter, Ditnel's channel toggles in a radio group without one).
TEST (GearTexts, ThreeChannelFixedChainPanels)
{
    // Unlike PanelWidget, a row here also lists the expected attribute names, because widgets of
    // the same element can differ in them.
    struct Widget { const char* element; const char* id; double x, y, w, h; const char* image; const char* attributes; };
    // Used for ordinary toggles as well as knobs: the names an element gets when it has a
    // parameter and no extras.
    const char* const knob = "id,parameter,x,y,w,h,image,background";
    const char* const tovnisKnob = "@Graphics/Amps/Tovnis/TovnisKnob.png";
    const Widget tovnis[] = {
        { "background", "AmpPanel", 0, 0, 922, 518, "@Graphics/Amps/Tovnis/TovnisBG.png", "id,x,y,w,h,image" },
        { "knob", "low", 293.5, 308, 41, 40, tovnisKnob, knob },       { "knob", "high", 340.5, 308, 41, 40, tovnisKnob, knob },
        { "knob", "gain", 389, 308, 41, 40, tovnisKnob, knob },        { "knob", "bass", 435.5, 308, 41, 40, tovnisKnob, knob },
        { "knob", "mid", 483, 308, 41, 40, tovnisKnob, knob },         { "knob", "treble", 530, 308, 41, 40, tovnisKnob, knob },
        { "knob", "presence", 578.5, 308, 41, 40, tovnisKnob, knob },  { "knob", "resonance", 624.5, 308, 41, 40, tovnisKnob, knob },
        { "knob", "master", 672.5, 308, 41, 40, tovnisKnob, knob },    { "knob", "focus", 719.5, 308, 41, 40, tovnisKnob, knob },
        { "toggle", "power", 190, 288.5, 37, 74, "@Graphics/Amps/Tovnis/TovnisPower.png", knob },
        { "switch3", "channel", 227, 293, 48, 66, "@Graphics/Amps/Tovnis/TovnisChannel.png", "id,parameter,x,y,w,h,image,background,frames" },
    };
    const char* const ditnelKnob = "@Graphics/Amps/Ditnel/DitnelKnob.png";
    // No parameter in this list: Ditnel's three channel toggles carry a radio attribute instead,
    // while its power toggle keeps the ordinary set.
    const char* const radio = "id,x,y,w,h,image,background,radio";
    const Widget ditnel[] = {
        { "background", "AmpPanel", 0, 0, 922, 518, "@Graphics/Amps/Ditnel/DitnelBG.png", "id,x,y,w,h,image" },
        { "toggle", "power", 109, 349, 65, 68, "@Graphics/Amps/Ditnel/DitnelPower.png", knob },
        { "toggle", "ld", 188, 349, 42, 28, "@Graphics/Amps/Ditnel/DitnelLD.png", radio },
        { "toggle", "cr", 185, 375, 45, 26, "@Graphics/Amps/Ditnel/DitnelCR.png", radio },
        { "toggle", "cl", 184, 401, 49, 25, "@Graphics/Amps/Ditnel/DitnelCL.png", radio },
        { "knob", "balance", 248, 346, 84, 83, ditnelKnob, knob },     { "knob", "gain", 323, 346, 84, 83, ditnelKnob, knob },
        { "knob", "bass", 398, 346, 84, 83, ditnelKnob, knob },        { "knob", "middle", 473, 346, 84, 83, ditnelKnob, knob },
        { "knob", "treble", 547, 346, 84, 83, ditnelKnob, knob },      { "knob", "presence", 622, 346, 84, 83, ditnelKnob, knob },
        { "knob", "resonance", 697, 346, 84, 83, ditnelKnob, knob },   { "knob", "master", 772, 346, 84, 83, ditnelKnob, knob },
    };
    const char* const statvakKnob = "@Graphics/Amps/Statvak/StatvakKnob.png";
    const Widget statvak[] = {
        { "background", "AmpPanel", 0, 0, 922, 518, "@Graphics/Amps/Statvak/StatvakBG.png", "id,x,y,w,h,image" },
        { "knob", "gain", 253, 300.5, 46, 51, statvakKnob, knob },     { "knob", "bass", 315, 300.5, 46, 51, statvakKnob, knob },
        { "knob", "mid", 377.5, 300.5, 46, 51, statvakKnob, knob },    { "knob", "treble", 439.5, 300.5, 46, 51, statvakKnob, knob },
        { "knob", "presence", 501.5, 300.5, 46, 51, statvakKnob, knob }, { "knob", "depth", 563.5, 300.5, 46, 51, statvakKnob, knob },
        { "knob", "focus", 625.5, 300.5, 46, 51, statvakKnob, knob },  { "knob", "master", 688, 300, 46, 51, statvakKnob, knob },
        { "switch3", "channel", 146, 295.5, 55, 28, "@Graphics/Amps/Statvak/StatvakChannel.png", "id,parameter,x,y,w,h,image,background,frames" },
        { "toggle", "power", 153, 325, 50, 37, "@Graphics/Amps/Statvak/StatvakPower.png", knob },
        { "toggle", "tight", 218, 300, 24, 58, "@Graphics/Amps/Statvak/StatvakTight.png", knob },
        { "toggle", "prepost", 359, 279, 82, 23, "@Graphics/Amps/Statvak/StatvakPrePostSwitch.png", knob },
    };

    // The span refers to the tables above without copying them, so they have to stay alive for as
    // long as the loop runs.
    struct Panel { const char* gear; std::span<const Widget> widgets; };
    for (const auto& panel : { Panel { "Tovnis", tovnis }, Panel { "Ditnel", ditnel }, Panel { "Statvak", statvak } })
    {
        const auto& text = GearLayouts::find (panel.gear);
        EXPECT_TRUE (text.startsWith ("<?xml")) << panel.gear;
        auto xml = juce::parseXML (text);
        // In the test body itself a fatal failure ends the whole test, so the panels after a
        // broken one are not looked at.
        ASSERT_NE (xml, nullptr) << panel.gear;
        EXPECT_EQ (xml->getTagName(), "Components");
        ASSERT_EQ (xml->getNumChildElements(), (int) panel.widgets.size()) << panel.gear;
        for (int i = 0; i < (int) panel.widgets.size(); ++i)
        {
            const auto& w = panel.widgets[(size_t) i];
            const auto* e = xml->getChildElement (i);
            EXPECT_EQ (e->getTagName(), w.element) << panel.gear << " " << i;
            EXPECT_EQ (e->getStringAttribute ("id"), w.id) << panel.gear << " " << i;
            EXPECT_EQ (e->getDoubleAttribute ("x"), w.x) << panel.gear << " " << w.id;
            EXPECT_EQ (e->getDoubleAttribute ("y"), w.y) << panel.gear << " " << w.id;
            EXPECT_EQ (e->getDoubleAttribute ("w"), w.w) << panel.gear << " " << w.id;
            EXPECT_EQ (e->getDoubleAttribute ("h"), w.h) << panel.gear << " " << w.id;
            EXPECT_EQ (e->getStringAttribute ("image"), w.image) << panel.gear << " " << w.id;
            // One comparison settles which attributes exist and in which order, so the reads that
            // follow need to check values alone.
            EXPECT_EQ (attributeNames (*e), w.attributes) << panel.gear << " " << w.id;
            // The fallback lets a background row pass without the attribute; a widget that has it
            // must name AmpPanel.
            EXPECT_EQ (e->getStringAttribute ("background", "AmpPanel"), "AmpPanel") << panel.gear << " " << w.id;
            // Holds both for an empty parameter and for a missing one, as with Ditnel's radio
            // toggles.
            EXPECT_EQ (e->getStringAttribute ("parameter"), "") << panel.gear << " " << w.id;
        }
    }
    // The loop compared the names of the extra attributes but not their values, so radio and
    // frames are each read from one widget here.
    auto ditnelXml = juce::parseXML (GearLayouts::find ("Ditnel"));
    EXPECT_EQ (ditnelXml->getChildByAttribute ("id", "cl")->getStringAttribute ("radio"), "122");
    auto tovnisXml = juce::parseXML (GearLayouts::find ("Tovnis"));
    EXPECT_EQ (tovnisXml->getChildByAttribute ("id", "channel")->getStringAttribute ("frames"), "3");
    // Read as a number, 922 and 922.0 are the same, so the spelling with ".0" can be checked in
    // the text alone.
    EXPECT_TRUE (GearLayouts::find ("Tovnis").contains ("w=\"922.0\" h=\"518.0\""));
}

// Drokzel's and Klanma's panels against their widget tables; Klanma's text opens with three line feeds, the
// declaration and an empty line.
TEST (GearTexts, DrokzelAndKlanmaPanels)
{
    const char* const dk = "@Graphics/Amps/Drokzel/DrokzelKnob.png";
    const char* const ds = "@Graphics/Amps/Drokzel/DrokzelSwitch.png";
    // The three small switches share one picture and stand in a column at x 297, so y is what
    // tells them apart.
    const PanelWidget drokzel[] = {
        { "background", "AmpPanel", 0, 0, 922, 518, "@Graphics/Amps/Drokzel/DrokzelBG.png" },
        { "knob", "master", 230, 163, 53, 56, dk },       { "knob", "gain", 336, 163.5, 53, 56, dk },
        { "knob", "bass", 402, 163, 53, 56, dk },         { "knob", "mid", 468, 163, 53, 56, dk },
        { "knob", "treble", 533.5, 163, 53, 56, dk },     { "knob", "depth", 600, 163, 53, 56, dk },
        { "knob", "presence", 667, 163.5, 53, 56, dk },
        { "toggle", "power", 148, 163.5, 35, 67, "@Graphics/Amps/Drokzel/DrokzelPower.png" },
        { "toggle", "channel", 187, 172.5, 30, 42, "@Graphics/Amps/Drokzel/DrokzelChannel.png" },
        { "toggle", "bright", 297, 152, 25, 26, ds },      { "toggle", "shift", 297, 178, 25, 26, ds },
        { "toggle", "boost", 297, 205.5, 25, 26, ds },
    };
    const char* const ks = "@Graphics/Amps/Klanma/KlanmaKnobSilver.png";
    const char* const kb = "@Graphics/Amps/Klanma/KlanmaKnobBlack.png";
    // The rows follow the text and not the panel: "orangePresence" stands apart from the other
    // knobs, and the orange and red knobs change places from pair to pair.
    const PanelWidget klanma[] = {
        { "background", "AmpPanel", 0, 0, 922, 518, "@Graphics/Amps/Klanma/KlanmaBG.png" },
        { "knob", "orangePresence", 390, 286.5, 40, 44, ks },
        { "toggle", "power", 63.5, 308.5, 35, 69, "@Graphics/Amps/Klanma/KlanmaPower.png" },
        { "toggle", "greenChannel", 279, 300, 20, 23, "@Graphics/Amps/Klanma/KlanmaClean.png" },
        { "toggle", "orangeRedChannel", 763, 298, 28, 68, "@Graphics/Amps/Klanma/KlanmaChannel.png" },
        { "knob", "orangeLevel", 225, 287.5, 39, 41, kb },      { "knob", "redLevel", 225, 334, 39, 41, kb },
        { "knob", "orangeMaster", 314.5, 286.5, 40, 44, ks },   { "knob", "redMaster", 314.5, 332.5, 40, 44, ks },
        { "knob", "redPresence", 390, 333, 40, 44, ks },        { "knob", "redBass", 465.5, 332.5, 40, 44, ks },
        { "knob", "orangeBass", 465.5, 286.5, 40, 44, ks },     { "knob", "redMid", 541, 333, 40, 44, ks },
        { "knob", "orangeMid", 541.5, 286, 40, 44, ks },        { "knob", "redTreble", 617, 333, 40, 44, ks },
        { "knob", "orangeTreble", 616.5, 286.5, 40, 44, ks },   { "knob", "redGain", 692.5, 333, 40, 44, ks },
        { "knob", "orangeGain", 692, 286.5, 40, 44, ks },
    };

    expectPanel ("Drokzel", drokzel, false);
    expectPanel ("Klanma", klanma, false);
    // The line feeds around the declaration leave no mark in the parsed document, so the opening
    // is compared as raw text, up to the root element.
    EXPECT_TRUE (GearLayouts::find ("Drokzel").startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Components>"));
    EXPECT_TRUE (GearLayouts::find ("Klanma").startsWith ("\n\n\n<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<Components>"));
}
