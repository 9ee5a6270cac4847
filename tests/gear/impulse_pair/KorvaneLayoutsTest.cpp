// The panels of the 61 second-generation models as the hosting unit hands them out.

#include "gear/GearLayoutTable.h"
#include "core/GearNames.h"
#include "gear/impulse_pair/KorvaneProcessor.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace
{
// Knob sets and the models that show them; every panel also has its "power" toggle.
struct KnobSet
{
    // Widget ids separated by single spaces. Their order does not matter, because both sides are
    // sorted before they are compared.
    const char* knobs;
    const char* models;
};
// Each model belongs in one row, as a second entry would replace the first in the map built from
// this table. The rows add up to 61 names.
const KnobSet knobSets[] = {
    { "gain bass mid treble presence master",
      "Flokgan Kranzor Norlex Flalsor Privran Gravlor Lensan Tritkor Gusren Dovgan Sustun Skosnok Kitvel Streklen Tildil Klitkan" },
    { "gain bass mid treble presence depth master",
      "Slesla Vrosno Navdax Brelrest Trilor Zamdil Brulvak Strovlen Pumli Sleli Truvor Velsa Grulnel Numro" },
    { "gain bass mid treble master", "Klesril Vrulkel Givlis Flemla Rikvik Lumbel Himli Krotren Dreslen" },
    { "bass mid treble presence depth master", "Krolmar" },
    { "gain bass treble presence master", "Striktun" },
    { "bass mid treble master", "Skanfen Plursul" },
    { "gain bass mid treble", "Benrik Gimtel" },
    { "gain bass treble", "Hunkan" },
    { "gain treble master", "Huvma Gremgan Vromzan Netvi Kavsel Bovro Folros Brivgar Vrorpol Vitvor Skadar Domtash" },
    { "bass treble master", "Bikgar Treskus" },
    { "gain master", "Gusvo" },
};

juce::StringArray words (const char* text)
{
    return juce::StringArray::fromTokens (text, " ", "");
}

// Takes its argument by value, so the caller's list keeps its order. The sort is case-sensitive.
juce::StringArray sorted (juce::StringArray a)
{
    a.sort (false);
    return a;
}

struct Box
{
    double x, y, w, h;
};

// A missing attribute reads as 0, so a widget without a width or height fails the size check in
// the panel test.
Box boxOf (const juce::XmlElement& e)
{
    return { e.getDoubleAttribute ("x"), e.getDoubleAttribute ("y"), e.getDoubleAttribute ("w"), e.getDoubleAttribute ("h") };
}

// Boxes that only touch do not overlap, because the comparisons are strict. Netvi's treble and
// master share the columns 108 to 117, but treble ends at 67.5 + 71 = 138.5 and master starts at
// 143.5, so the result is false.
bool overlap (const Box& a, const Box& b)
{
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

// Null if the processor's text does not parse, as with the empty text of an unknown name, so
// callers assert on the result before using it.
std::unique_ptr<juce::XmlElement> panelOf (const juce::String& model)
{
    return juce::parseXML (KorvaneProcessor (model).getGuiXml());
}

struct KorvaneLayouts : ::testing::Test
{
    juce::ScopedJuceInitialiser_GUI juce;
};
} // namespace

TEST_F (KorvaneLayouts, EveryPanelShowsItsKnobSetAndThePowerToggleInsideItsBackground)
{
    std::map<juce::String, juce::String> expectedKnobs;
    for (const auto& set : knobSets)
        for (const auto& model : words (set.models))
            expectedKnobs[model] = sorted (words (set.knobs)).joinIntoString (" ");

    const auto& amps = GearNames::korvaneAmpNames();
    const auto& pedals = GearNames::korvanePedalNames();
    // Catches a model added to the name lists but not to the knob sets, or the reverse. If the
    // counts agree but a name differs, the lookup below yields an empty string and the knob
    // comparison fails for that model.
    ASSERT_EQ (expectedKnobs.size(), (size_t) (amps.size() + pedals.size()));

    juce::StringArray pedalSwitches;
    juce::StringArray all (amps);
    all.addArray (pedals);
    for (const auto& model : all)
    {
        SCOPED_TRACE (model);
        const bool pedal = pedals.contains (model);
        auto xml = panelOf (model);
        ASSERT_NE (xml, nullptr);
        EXPECT_EQ (xml->getTagName(), "Components");
        // The layout table and the processor must hand out identical text, so a panel cannot
        // change in one place only.
        EXPECT_EQ (GearLayouts::find (model), KorvaneProcessor (model).getGuiXml());

        const auto* background = xml->getChildByName ("background");
        ASSERT_NE (background, nullptr);
        const juce::String panelId = pedal ? "PedalPanel" : "AmpPanel";
        EXPECT_EQ (background->getStringAttribute ("id"), panelId);
        // Position and size are compared as text, so "0.0" would fail here although it is the same
        // number.
        EXPECT_EQ (background->getStringAttribute ("x"), "0");
        EXPECT_EQ (background->getStringAttribute ("y"), "0");
        EXPECT_EQ (background->getStringAttribute ("w"), pedal ? "291.0" : "922.0");
        EXPECT_EQ (background->getStringAttribute ("h"), pedal ? "475.0" : "518.0");
        const juce::String folder = pedal ? "@Graphics/Pedals/Tessmark2/" : "@Graphics/Amps/Tessmark2/";
        EXPECT_TRUE (background->getStringAttribute ("image").startsWith (folder));
        const Box panel = boxOf (*background);

        juce::StringArray knobs, toggles;
        std::vector<Box> boxes;
        for (auto* e : xml->getChildIterator())
        {
            // The background is one of the children too. It is skipped by address, since it would
            // otherwise count as an unexpected element.
            if (e == background)
                continue;
            const auto id = e->getStringAttribute ("id");
            if (e->hasTagName ("knob"))
                knobs.add (id);
            else if (e->hasTagName ("toggle"))
                toggles.add (id);
            else
                ADD_FAILURE() << "unexpected element " << e->getTagName();

            // The attribute has to be present and empty; leaving it out fails as well.
            EXPECT_TRUE (e->hasAttribute ("parameter") && e->getStringAttribute ("parameter").isEmpty()) << id;
            EXPECT_EQ (e->getStringAttribute ("background"), panelId) << id;
            EXPECT_TRUE (e->getStringAttribute ("image").startsWith (folder)) << id;
            // Compares two truth values, so it fails both when a Rikvik knob lacks the mark and
            // when any other widget has it, Rikvik's own power toggle included.
            EXPECT_EQ (e->getStringAttribute ("fat") == "true", model == "Rikvik" && e->hasTagName ("knob")) << id;

            const auto box = boxOf (*e);
            EXPECT_TRUE (box.w > 0 && box.h > 0 && box.x >= 0 && box.y >= 0 && box.x + box.w <= panel.w && box.y + box.h <= panel.h)
                << id << " lies outside the panel";
            // Each widget is compared with those before it and added afterwards, so every pair is
            // tested once and none against itself.
            for (const auto& other : boxes)
                EXPECT_FALSE (overlap (box, other)) << id << " overlaps another widget";
            boxes.push_back (box);
        }

        // A knob that appears twice stays in the joined text twice, so duplicates fail as well as
        // missing or extra knobs.
        EXPECT_EQ (sorted (knobs).joinIntoString (" "), expectedKnobs[model]);
        EXPECT_EQ (toggles, juce::StringArray ("power"));
        if (pedal)
            pedalSwitches.addIfNotAlreadyThere (xml->getChildByName ("toggle")->getStringAttribute ("image"));
    }
    EXPECT_EQ (pedalSwitches.size(), 1); // one footswitch picture for every pedal
}

// Panels whose art fixes their positions.
TEST_F (KorvaneLayouts, FixedPositions)
{
    struct Widget
    {
        const char* model;
        const char* id;
        double x, y, w, h;
    };
    // All values are whole or half units, which a double holds exactly, so the comparisons below
    // need no tolerance.
    const Widget widgets[] = {
        { "Skanfen", "master", 313.5, 342, 55, 54 },  { "Skanfen", "bass", 421.5, 341.5, 55, 54 },
        { "Skanfen", "mid", 530.5, 342, 55, 54 },     { "Skanfen", "treble", 639.5, 342, 54, 54 },
        { "Skanfen", "power", 722, 346, 83, 53 },     { "Rikvik", "gain", 276.5, 330.5, 49, 100 },
        { "Rikvik", "bass", 348, 330.5, 49, 100 },    { "Rikvik", "mid", 418.5, 330.5, 49, 100 },
        { "Rikvik", "treble", 488.5, 330.5, 49, 100 }, { "Rikvik", "master", 559, 330.5, 49, 100 },
        { "Rikvik", "power", 618.5, 351, 77.5, 56.5 }, { "Gusvo", "gain", 57, 88, 73, 71 },
        { "Gusvo", "master", 154, 88, 73, 71 },       { "Gusvo", "power", 106, 269.5, 74, 112 },
        { "Netvi", "treble", 44, 67.5, 73, 71 },      { "Netvi", "master", 108, 143.5, 73, 71 },
        { "Netvi", "gain", 167, 67.5, 73, 71 },       { "Netvi", "power", 108, 286.5, 74, 112 },
    };
    for (const auto& w : widgets)
    {
        auto xml = panelOf (w.model);
        ASSERT_NE (xml, nullptr) << w.model;
        // Searches the direct children for the id, whatever their tag, and gives null if none has
        // it.
        auto* e = xml->getChildByAttribute ("id", w.id);
        ASSERT_NE (e, nullptr) << w.model << " " << w.id;
        const auto box = boxOf (*e);
        EXPECT_EQ (box.x, w.x) << w.model << " " << w.id;
        EXPECT_EQ (box.y, w.y) << w.model << " " << w.id;
        EXPECT_EQ (box.w, w.w) << w.model << " " << w.id;
        EXPECT_EQ (box.h, w.h) << w.model << " " << w.id;
    }
}

TEST_F (KorvaneLayouts, NamesOutsideTheModelTablesHaveNoPanel)
{
    // Lookup is exact: neither a lower-case first letter nor a trailing space finds Skanfen. An
    // unknown name gives empty text instead of a default panel.
    for (const char* name : { "skanfen", "Skanfen ", "TulvoProcessor", "BlankFXProcessor", "" })
        EXPECT_EQ (KorvaneProcessor (name).getGuiXml(), "") << name;
}
