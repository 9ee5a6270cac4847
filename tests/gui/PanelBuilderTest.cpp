/*
 * Builds panels from small XML texts and checks what comes back: the widgets, one rectangle for
 * each, and the background's name and size. A Panel holds those outputs, build() refills them
 * through createComponentsFromXml, and only() hands out the single widget under its concrete
 * class. Later tests run the registered layouts through the same builder, then cover the
 * arithmetic of PanelPlacement and the full path of build, loadPanelImages and placePanel in a
 * slot. That order matters, since building records image names and unscaled rectangles, loading
 * fetches the pictures, and placing applies the scale.
 */
#include "gear/GearLayoutTable.h"
#include "gui/layout/PanelBuilder.h"
#include "gui/layout/PanelPlacement.h"
#include "gui/widgets/ComboBoxButtons.h"
#include "gui/widgets/HotSpot.h"
#include "gui/widgets/Meters.h"
#include "gui/widgets/Switch3.h"
#include "gui/widgets/Toggle.h"
#include "gui/widgets/VectorKnob.h"
#include "tests/gui/GraphicsTestImages.h"
#include "tests/gui/WidgetTestSupport.h"
#include "tests/support/GuiTest.h"

#include <gtest/gtest.h>

using namespace vandrel::test;
using namespace BrastokGUI::Widgets;
using BrastokGUI::GearPanelBackground;
using Rect = juce::Rectangle<int>;

namespace
{
// One build with the slot's outputs.
struct Panel
{
    // These four are reused by successive builds, so they also show what the builder replaces and
    // what it leaves from the previous text.
    GearPanelBackground background;
    // Owns the widgets: a rebuild deletes the old ones, and a reference from only() dangles after
    // the next build().
    juce::OwnedArray<juce::Component> components;
    // Runs parallel to components: entry i is the unscaled rectangle of widget i.
    juce::Array<Rect> rectangles;
    Rect backgroundRectangle;

    // Takes only the child elements and adds the root itself. Returning the panel lets a test
    // chain only() onto the call.
    Panel& build (const juce::String& children, PopupManager* popup = nullptr)
    {
        BrastokGUI::createComponentsFromXml (background, "<Components>" + children + "</Components>", components,
                                             rectangles, backgroundRectangle, popup);
        return *this;
    }

    // Fails the test unless exactly one widget was built. The EXPECTs only record a failure and go
    // on; with an empty array components[0] is null, the cast gives null, and the throw ends the
    // test before anything is dereferenced.
    template <typename Widget>
    Widget& only()
    {
        EXPECT_EQ (components.size(), 1);
        EXPECT_EQ (rectangles.size(), components.size());
        auto* widget = dynamic_cast<Widget*> (components[0]);
        if (widget == nullptr)
            throw std::runtime_error ("the widget is of another class");
        return *widget;
    }
};

struct PanelBuilderTest : ::testing::Test
{
    // Constructed before and destroyed after each test body, so the components a test creates
    // locally are gone before JUCE shuts down.
    juce::ScopedJuceInitialiser_GUI gui;
};
} // namespace

TEST_F (PanelBuilderTest, BackgroundAloneMakesNoWidgets)
{
    Panel panel;
    panel.build (R"(<background image="@Graphics/Amps/Panel.png" x="0" y="0" w="922.0" h="518.0"/>)");
    EXPECT_TRUE (panel.components.isEmpty());
    EXPECT_TRUE (panel.rectangles.isEmpty());
    EXPECT_EQ (panel.backgroundRectangle, Rect (0, 0, 922, 518));
    EXPECT_EQ (panel.background.imageName, "@Graphics/Amps/Panel.png");
    EXPECT_EQ (panel.background.width, 922);
    EXPECT_EQ (panel.background.height, 518);

    // The second background has no y and gets 0, not a value left from the first one. Widgets
    // differ: a knob without x or y is put at 10.
    panel.build (R"(<background image="a.png" w="1" h="2"/><background image="b.png" x="5" w="3" h="4"/>)");
    EXPECT_EQ (panel.background.imageName, "b.png") << "the last background counts";
    EXPECT_EQ (panel.backgroundRectangle, Rect (5, 0, 3, 4));
}

TEST_F (PanelBuilderTest, KnobDefaultsAndFields)
{
    PopupManager popup;
    Panel panel;
    // Use plain only up to the next build(), which deletes this knob.
    auto& plain = panel.build ("<knob/>", &popup).only<Knob>();
    EXPECT_EQ (plain.getComponentID(), "");
    EXPECT_EQ (panel.rectangles[0], Rect (10, 10, 10, 10));
    EXPECT_EQ (plain.hitTestRect, Rect (0, 0, 10, 10));
    EXPECT_FALSE (plain.useHitTestRect);
    EXPECT_EQ (plain.frameCount, 60);
    EXPECT_TRUE (plain.wantsOffset);
    EXPECT_FALSE (plain.fat || plain.stepped || plain.reverse || plain.tempoMode);
    EXPECT_EQ (plain.getSliderStyle(), juce::Slider::RotaryVerticalDrag);
    EXPECT_EQ (plain.popupManager.get(), &popup);

    // Sets each attribute to something other than its default. The knob nested inside must not
    // become a widget, or only() would count two.
    auto& full = panel.build (R"(<knob id="gain" x="1" y="2" w="30" h="40" x2="3" y2="4" w2="5" h2="6" hasHitTest="true"
                                       frames="128" image="k.png" orientation="horizontal" wantsOffset="false"
                                       tempo="true" text="db" fat="true" stepped="true" reverse="true"><knob/></knob>)")
                      .only<Knob>();
    EXPECT_EQ (full.getComponentID(), "gain");
    EXPECT_EQ (panel.rectangles[0], Rect (1, 2, 30, 40));
    EXPECT_EQ (full.hitTestRect, Rect (3, 4, 5, 6));
    EXPECT_TRUE (full.useHitTestRect && full.fat && full.stepped && full.reverse && full.tempoMode);
    EXPECT_FALSE (full.wantsOffset);
    EXPECT_EQ (full.frameCount, 128);
    EXPECT_EQ (full.imageName, "k.png");
    EXPECT_EQ (full.tagText, "db");
    EXPECT_EQ (full.getSliderStyle(), juce::Slider::LinearHorizontal);
    // The builder got no popup manager this time, and the knob holds null rather than the one from
    // the previous build.
    EXPECT_EQ (full.popupManager.get(), nullptr);

    // The tag is matched without regard to case. The hit attributes are given here on purpose, to
    // show that they have no effect on this widget.
    auto& vector = panel.build (R"(<VectorKnob id="mix" hasHitTest="true" w2="3" frames="7" reverse="true"/>)").only<VectorKnob>();
    EXPECT_EQ (vector.getComponentID(), "mix");
    EXPECT_EQ (vector.frameCount, 7);
    EXPECT_TRUE (vector.reverse);
    EXPECT_FALSE (vector.useHitTestRect) << "a vector knob takes no hit rectangle";
    EXPECT_EQ (vector.hitTestRect, Rect());
}

TEST_F (PanelBuilderTest, NumbersAndFlagsAsWritten)
{
    struct Case { const char* attribute; int x; };
    // Fractions are cut toward zero, so -3.9 gives -3 where a floor would give -4. Text without a
    // number and an empty value both give 0, not the default; only a missing attribute gives 10.
    // Attribute names are case-sensitive, so X counts as missing. Huge values stop at the largest
    // int.
    for (const auto& c : { Case { R"(x="97.5")", 97 }, Case { R"(x="-3.9")", -3 }, Case { R"(x="abc")", 0 },
                           Case { R"(x="")", 0 }, Case { R"(x="  12px")", 12 }, Case { R"(x="1e3")", 1000 },
                           Case { R"(x="1e300")", std::numeric_limits<int>::max() }, Case { R"(X="5")", 10 } })
    {
        Panel panel;
        panel.build (juce::String ("<knob ") + c.attribute + "/>");
        EXPECT_EQ (panel.rectangles[0].getX(), c.x) << c.attribute;
    }

    struct Flags { const char* attributes; bool wantsOffset, fat; };
    // Flags compare the exact lower-case word. "False" does not switch wantsOffset off and "TRUE"
    // does not switch fat on; each then keeps its default, true and false.
    for (const auto& f : { Flags { R"(wantsOffset="False")", true, false }, Flags { R"(wantsOffset="false")", false, false },
                           Flags { R"(fat="TRUE")", true, false }, Flags { R"(fat="true")", true, true } })
    {
        Panel panel;
        auto& meter = panel.build (juce::String ("<vu ") + f.attributes + "/>").only<VUMeter>();
        EXPECT_EQ (meter.wantsOffset, f.wantsOffset) << f.attributes;
        EXPECT_EQ (meter.fat, f.fat) << f.attributes;
        EXPECT_EQ (meter.frameCount, 60);
    }

    // Written without a blank between attributes, as some layout texts are.
    Panel panel;
    auto& knob = panel.build (R"(<knob id="mix"text="%"/>)").only<Knob>();
    EXPECT_EQ (knob.getComponentID(), "mix");
    EXPECT_EQ (knob.tagText, "%");
}

TEST_F (PanelBuilderTest, HotSpotsSelectorsTogglesAndSwitches)
{
    Panel panel;
    auto& hotSpot = panel.build (R"(<hotspot id="mode" x="0" y="0" w="297" h="40" image="m.png" hotspots="8,13,24,24;178,13,24,24"/>)")
                        .only<HotSpot>();
    // The numbers in hotspots are halved and cut to whole pixels: 8,13,24,24 becomes 4,6,12,12,
    // and 178 becomes 89.
    EXPECT_EQ (hotSpot.areas, juce::Array<Rect> ({ Rect (4, 6, 12, 12), Rect (89, 6, 12, 12) }));
    EXPECT_EQ (hotSpot.areaCount, 2);
    EXPECT_EQ (hotSpot.referenceWidth, 297.0f);
    EXPECT_EQ (hotSpot.areasText, "8,13,24,24;178,13,24,24");

    // Missing numbers count as 0 and a fifth one is ignored. Halving cuts toward zero, so -3 gives
    // -1, and 1,2 gives position 0,1 with no size.
    auto& odd = panel.build (R"(<hotspot hotspots="1,2;-3,5,7,9,11;"/>)").only<HotSpot>();
    EXPECT_EQ (odd.areas, juce::Array<Rect> ({ Rect (0, 1, 0, 0), Rect (-1, 2, 3, 4), Rect() }));
    EXPECT_EQ (odd.areaCount, 3) << "a trailing ';' adds an area and a frame";
    // Without the attribute the count is 2, so it does not come from parsed areas.
    EXPECT_EQ (panel.build ("<hotspot/>").only<HotSpot>().areaCount, 2);

    auto& selector = panel.build (R"(<combo id="scale" x="78" y="210" w="140" h="17" items="A;;C" parameter=""/>)")
                         .only<ComboBoxButtons>();
    // The empty entry between the semicolons is kept and uses up an id. Ids start at 1, so "C" has
    // id 3.
    EXPECT_EQ (selector.items, juce::StringArray ({ "A", "", "C" }));
    EXPECT_EQ (selector.getItemText (selector.indexOfItemId (3)), "C");
    EXPECT_EQ (panel.rectangles[0], Rect (78, 210, 140, 17));

    struct Radio { const char* value; int group; };
    // In JUCE group 0 means no radio group, and a negative value ends up there too.
    for (const auto& r : { Radio { "2", 2 }, Radio { "0", 0 }, Radio { "-1", 0 } })
    {
        auto& toggle = panel.build (juce::String (R"(<Toggle w="30" h="20" y2="5" radio=")") + r.value + "\"/>").only<Toggle>();
        EXPECT_EQ (toggle.getRadioGroupId(), r.group) << r.value;
        // The missing w2 and h2 take the widget's own size, so y2="5" moves the full 30 x 20
        // rectangle down instead of shortening it.
        EXPECT_EQ (toggle.hitTestRect, Rect (0, 5, 30, 20));
    }

    auto& toggleSwitch = panel.build (R"(<switch3 id="ch" image="s.png" text="specialConvert"/>)").only<Switch3>();
    EXPECT_EQ (toggleSwitch.positionCount, 3);
    // A switch keeps its strip in switchImageName and leaves imageName empty, so code that
    // collects picture names has to read the former.
    EXPECT_EQ (toggleSwitch.switchImageName, "s.png");
    EXPECT_EQ (toggleSwitch.imageName, "");
    EXPECT_EQ (toggleSwitch.tagText, "specialConvert");
    EXPECT_EQ (toggleSwitch.switchHitTestRect, Rect (0, 0, 10, 10));
    EXPECT_EQ (toggleSwitch.getSliderStyle(), juce::Slider::LinearVertical);
}

TEST_F (PanelBuilderTest, UnknownTagsAndBadTexts)
{
    Panel panel;
    // Tags the builder does not know make neither a widget nor a rectangle, and it does not look
    // inside them: the knob in the container is skipped as well.
    panel.build (R"(<xknob/><textlabel/><knob id="a"/><container><knob/></container><vectorslider/>)");
    ASSERT_EQ (panel.components.size(), 1);
    EXPECT_EQ (panel.components[0]->getComponentID(), "a");

    panel.build (R"(<background image="bg.png" w="100" h="50"/><knob/>)");
    // build() loads no pictures, so one is set by hand to make its release visible below.
    panel.background.image = solidImage (4, 4);
    // Calls the builder directly so that the text stays cut off, without the closing tag build()
    // would add. Text that does not parse still clears the widgets and rectangles, while the
    // background's name and rectangle survive.
    BrastokGUI::createComponentsFromXml (panel.background, "<Components><knob", panel.components, panel.rectangles,
                                         panel.backgroundRectangle, nullptr);
    EXPECT_TRUE (panel.components.isEmpty());
    EXPECT_TRUE (panel.rectangles.isEmpty());
    EXPECT_EQ (panel.background.imageName, "bg.png") << "the name is kept";
    EXPECT_EQ (panel.backgroundRectangle, Rect (0, 0, 100, 50));
    EXPECT_TRUE (panel.background.image.isNull()) << "the image is released";
}

TEST_F (PanelBuilderTest, EveryRegisteredLayoutBuilds)
{
    for (const auto& row : GearLayouts::registry())
    {
        const auto& text = GearLayouts::find (row.gear);
        const auto xml = juce::parseXML (text);
        ASSERT_NE (xml, nullptr) << row.gear;

        int widgets = 0;
        // Must name the same tags as the builder. A new widget tag used in a registered layout has
        // to be added here, or the counts differ.
        const juce::StringArray made { "knob", "vectorknob", "switch3", "toggle", "combo", "hotspot", "vu" };
        for (auto* child : xml->getChildIterator())
            widgets += made.contains (child->getTagName(), true) ? 1 : 0;

        Panel panel;
        BrastokGUI::createComponentsFromXml (panel.background, text, panel.components, panel.rectangles,
                                             panel.backgroundRectangle, nullptr);
        EXPECT_EQ (panel.components.size(), widgets) << row.gear;
        EXPECT_GT (panel.backgroundRectangle.getHeight(), 0) << row.gear << " has a background";

        // The pictures a prefetch decodes before the panel is built are those the built panel loads.
        juce::StringArray loaded { panel.background.imageName };
        for (auto* component : panel.components)
        {
            if (auto* knob = dynamic_cast<BrastokGUI::Widgets::Knob*> (component))
                loaded.add (knob->imageName);
            // Not an else of the Knob test: a component that is both a Knob and a Switch3 must
            // still add its switchImageName. An empty imageName added above is dropped below.
            if (auto* toggleSwitch = dynamic_cast<BrastokGUI::Widgets::Switch3*> (component))
                loaded.add (toggleSwitch->switchImageName);
            else if (auto* toggle = dynamic_cast<BrastokGUI::Widgets::Toggle*> (component))
                loaded.add (toggle->imageName);
            else if (auto* hotSpot = dynamic_cast<BrastokGUI::Widgets::HotSpot*> (component))
                loaded.add (hotSpot->imageName);
            else if (auto* meter = dynamic_cast<BrastokGUI::Widgets::VUMeter*> (component))
                loaded.add (meter->imageName);
        }
        loaded.removeEmptyStrings();
        loaded.removeDuplicates (false);
        loaded.sort (false);
        // Only the loaded list was stripped of empty and repeated names, so layoutImageNames
        // itself must return each name once and no empty ones. Sorting both makes the order
        // irrelevant.
        auto listed = BrastokGUI::layoutImageNames (text);
        listed.sort (false);
        EXPECT_EQ (listed, loaded) << row.gear;
    }
}

TEST_F (PanelBuilderTest, RebuildClosesTheOpenMenuFirst)
{
    TestWindow window (300, 300);
    Panel panel;
    panel.build (R"(<knob id="a" x="10" y="10" w="40" h="40"/>)");
    auto* knob = dynamic_cast<Knob*> (panel.components[0]);
    knob->setBounds (10, 10, 40, 40);
    window.addAndMakeVisible (knob);

    // The menu opens through the message loop, hence the wait. The ASSERT stops here if it never
    // opens, as the rebuild would then prove nothing.
    window.click (*knob, { 20, 20 }, juce::ModifierKeys::rightButtonModifier);
    ASSERT_TRUE (pumpUntil ([] { return openModalCount() == 1; }));

    // Deletes knob "a" while its menu is still open; the knob pointer must not be used from here
    // on.
    panel.build (R"(<knob id="b"/>)");
    EXPECT_TRUE (pumpUntil ([] { return openModalCount() == 0; }));
    pumpFor (50); // the menu window goes without touching the deleted knob or its value box
    EXPECT_EQ (panel.components[0]->getComponentID(), "b");
}

//==============================================================================
TEST_F (PanelBuilderTest, PlacementScalesAndCentres)
{
    using BrastokGUI::PanelPlacement;

    // s = 0.5: (10, 20, 31, 35) -> offset (5, 10), size 15 x 18 (20.5 rounds to 20, 27.5 to 28).
    auto half = PanelPlacement::compute (400, 100, Rect (0, 0, 400, 200));
    // The slot's height sets the scale, 100 / 200. The 400-wide panel shrinks to 200 and is
    // centred, leaving 100 on each side.
    EXPECT_EQ (half.scale, 0.5f);
    EXPECT_EQ (half.panel, Rect (100, 0, 200, 100));
    // Edges are rounded, not sizes: the width is 20 - 5 = 15, though 31 * 0.5 = 15.5 would round
    // to 16. The panel's own 100 is then added to x.
    EXPECT_EQ (half.widgetBounds ({ 10, 20, 31, 35 }), Rect (105, 10, 15, 18));
    // Hit rectangles round outward so that scaling cuts nothing off, and they stay relative to the
    // widget, without the panel's offset.
    EXPECT_EQ (half.hitRectangle ({ 1, 3, 5, 5 }), Rect (0, 1, 3, 3)) << "floor of 0.5 and 1.5, ceiling of 3 and 4";

    // A 201-pixel panel in a 300-pixel slot starts at 150 - 100.
    EXPECT_EQ (PanelPlacement::compute (300, 50, Rect (0, 0, 201, 50)).panel, Rect (50, 0, 201, 50));

    // The unit's scale factor and offsets.
    auto scaled = PanelPlacement::compute (300, 50, Rect (0, 0, 100, 50), { 2.0f, 1.0f, 7.9f, -3.5f });
    // The height gives 50 / 50 = 1, which the unit's factor doubles. The 200-wide panel is centred
    // at 50, then moved by 7.9 and -3.5 with the fractions dropped: 57 and -3.
    EXPECT_EQ (scaled.scale, 2.0f);
    EXPECT_EQ (scaled.panel, Rect (57, -3, 200, 100));

    // No background height: scale 1, an empty panel.
    for (auto background : { Rect(), Rect (0, 0, 100, 0) })
    {
        // Dividing by a height of 0 would give no usable scale, so the scale falls back to 1 and
        // widgets keep their size.
        auto none = PanelPlacement::compute (300, 50, background);
        EXPECT_EQ (none.scale, 1.0f);
        EXPECT_TRUE (none.panel.isEmpty());
        EXPECT_EQ (none.widgetBounds ({ 10, 10, 10, 10 }).getWidth(), 10);
    }
}

TEST_F (PanelBuilderTest, PlacedPanelTakesImagesBoundsAndHitRectangles)
{
    GraphicsStore store;
    store.addRecord ("bg.png", pngBytes (solidImage (200, 100, juce::Colours::blue)));
    store.addRecord ("knob.png", pngBytes (framesPicture (60, false)));
    store.addRecord ("sw.png", pngBytes (framesPicture (3, false)));
    store.addRecord ("hs.png", pngBytes (framesPicture (2, false)));

    Panel panel;
    panel.build (R"(<background image="@Graphics/bg.png" w="200" h="100"/>
                    <knob id="k" image="knob.png" x="10" y="10" w="20" h="20" x2="2" y2="2" w2="5" h2="5"/>
                    <switch3 image="sw.png" x="40" y="10" w="10" h="20"/>
                    <hotspot image="hs.png" x="10" y="10" w="20" h="20" hotspots="0,0,40,40"/>)");
    // Needed before placing, as build() only recorded names. The layout's "@Graphics/bg.png" finds
    // the record stored as "bg.png".
    BrastokGUI::loadPanelImages (store, panel.background, panel.components);
    EXPECT_EQ (panel.background.image.getWidth(), 200);
    EXPECT_EQ (dynamic_cast<Knob*> (panel.components[0])->image.getHeight(), 480);
    EXPECT_EQ (dynamic_cast<Switch3*> (panel.components[1])->image.getHeight(), 24) << "the switch's strip";

    TestWindow window (400, 200);
    juce::Component slot;
    slot.setBounds (0, 0, 400, 200);
    window.addAndMakeVisible (slot);
    juce::ImageComponent backgroundView;
    const auto placement = BrastokGUI::placePanel (slot, backgroundView, panel.background, panel.backgroundRectangle,
                                                   panel.components, panel.rectangles);
    EXPECT_EQ (placement.scale, 2.0f);
    EXPECT_EQ (backgroundView.getBounds(), Rect (0, 0, 400, 200));
    EXPECT_EQ (slot.getIndexOfChildComponent (&backgroundView), 0) << "below every widget";
    EXPECT_EQ (panel.components[0]->getBounds(), Rect (20, 20, 40, 40));
    // Placing overwrites the hit rectangles with scaled ones: 2..7 becomes 4..14, so 10 wide.
    EXPECT_EQ (dynamic_cast<Knob*> (panel.components[0])->hitTestRect, Rect (4, 4, 10, 10));
    EXPECT_EQ (dynamic_cast<Switch3*> (panel.components[1])->switchHitTestRect, Rect (0, 0, 20, 40));
    EXPECT_EQ (dynamic_cast<Switch3*> (panel.components[1])->scale, 2.0f);

    // The hot spot lies over the knob with the same rectangle and takes the click.
    auto* hotSpot = dynamic_cast<HotSpot*> (panel.components[2]);
    // Starts at the other index, so that a click that never arrives cannot pass for a hit on area
    // 0.
    hotSpot->selectedIndex = 1;
    window.click (*hotSpot, { 20, 20 });
    EXPECT_EQ (hotSpot->selectedIndex, 0);
    // The point lies right of every widget, the switch ending at x = 100, so only the background
    // can colour it.
    EXPECT_TRUE (pixelNear (snapshot (slot, "placed"), 300, 100, juce::Colours::blue));
}
