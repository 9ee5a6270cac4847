#include "core/DirtManager.h"
#include "core/GearNames.h"
#include "core/StateReading.h"
#include "gear/GearCatalogue.h"
#include "gear/GearLayoutTable.h"
#include "tools/vandrel-panel-images/PanelImages.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
// Units whose panel is a component of their own: no layout text, or a bare background under the component.
const std::set<juce::String> ownPanels { "IRLoader", "CabLoader", "NAMPlayer", "NAMPlayerPedal" };

// Widget ids that are deliberately no parameter of their unit.
const std::set<juce::String> notParameters {
    "vu",                // a level meter: it shows the unit's meter value
    "SnapshotContainer", // the Snapshot Player's own panel covers this area
};

// Images a layout names that the panel-image generator does not draw yet (store names).
const std::set<juce::String> imagesToDraw {
    "Flogar Distortion.png", // the first of Flogar's two backgrounds: a panel shows the last one's picture
};

// Every catalogue name: the table's keys (the second-generation key stands for its display names) and the
// second-generation amp and pedal names.
juce::StringArray catalogueNames()
{
    juce::StringArray names;
    for (const auto& row : RadeRedavuvo2::builtInGearTable())
        if (juce::String (row.key) != RadeRedavuvo2::korvaneKey)
            names.add (row.key);
    names.addArray (GearNames::korvaneAmpNames());
    names.addArray (GearNames::korvanePedalNames());
    return names;
}

// The store name of an image as a layout writes it: the text after the last "/".
juce::String storeName (const juce::String& image)
{
    return image.fromLastOccurrenceOf ("/", false, false);
}
} // namespace

// Every catalogue name's unit shows the layout that the layout table holds under that name; the text parses
// with the checked reader, every widget is bound to one of the unit's parameters, and every image it names
// is drawn by the panel-image generator.
TEST (CatalogueLayouts, EveryUnitsLayoutParsesBindsItsParametersAndHasItsImages)
{
    juce::ScopedJuceInitialiser_GUI gui;
    const auto names = catalogueNames();
    ASSERT_GT (names.size(), 100);

    for (const auto& name : names)
    {
        SCOPED_TRACE (name.toStdString());
        const auto unit = RadeRedavuvo2::builtInGearFactory().create (name);
        ASSERT_NE (unit, nullptr);
        const auto text = unit->getGuiXml();
        if (ownPanels.count (name) > 0)
        {
            EXPECT_TRUE (GearLayouts::find (name).isEmpty());
            if (text.isNotEmpty())
            {
                const auto xml = vandrel::state::parseXml (text);
                ASSERT_NE (xml, nullptr);
                for (const auto* child : xml->getChildIterator())
                    EXPECT_TRUE (child->hasTagName ("background")) << child->getTagName();
            }
            continue;
        }
        // The table's text, or for an amp with a channel selector its channel's form of it.
        EXPECT_FALSE (GearLayouts::find (name).isEmpty());

        const auto xml = vandrel::state::parseXml (text);
        ASSERT_NE (xml, nullptr);
        EXPECT_TRUE (xml->hasTagName ("Components"));

        auto* manager = unit->getDirtManager();
        ASSERT_NE (manager, nullptr);
        juce::StringArray named;
        for (const auto* widget : xml->getChildIterator())
        {
            if (const auto image = storeName (widget->getStringAttribute ("image")); image.isNotEmpty())
                named.addIfNotAlreadyThere (image);
            if (widget->hasTagName ("background"))
                continue;
            const auto id = widget->getStringAttribute ("parameter").isNotEmpty() ? widget->getStringAttribute ("parameter")
                                                                                : widget->getStringAttribute ("id");
            if (notParameters.count (id) == 0)
                EXPECT_NE (manager->parameterState.getParameter (id), nullptr) << widget->getTagName() << " \"" << id << "\"";
        }

        const auto images = vandrel::panelimages::imagesOf ({ name, text });
        for (const auto& image : named)
            EXPECT_TRUE (images.drawn.contains (image) || imagesToDraw.count (image) > 0) << image;
        for (const auto& problem : images.problems)
            EXPECT_TRUE (imagesToDraw.count (problem.fromFirstOccurrenceOf (" cannot draw ", false, false).upToFirstOccurrenceOf (":", false, false)) > 0)
                << problem;
    }
}
