#include "gui/GraphicsPack.h"
#include "gui/layout/PanelBuilder.h"
#include "gui/layout/PanelPlacement.h"
#include "gui/widgets/HotSpot.h"
#include "gui/widgets/Meters.h"
#include "gui/widgets/Switch3.h"
#include "gui/widgets/Toggle.h"
#include "tests/support/GuiTest.h"
#include "tools/vandrel-panel-images/PanelImages.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace vandrel::test;
using namespace vandrel::panelimages;

namespace
{
struct PanelImagesTest : ::testing::Test
{
    juce::ScopedJuceInitialiser_GUI gui;
};

// Every kind of use, each way a strip is laid out, and the uses a widget cannot draw.
const std::vector<Layout> fixture {
    { "FirstProcessor", R"(<?xml version="1.0" encoding="UTF-8"?>
<Components>
  <background id="Panel" x="0" y="0" w="200" h="100" image="@Graphics/First/FirstBG.png"/>
  <knob id="gain" x="10" y="10" w="30" h="30" image="@Graphics/First/Knob.png"/>
  <knob id="tone" x="50" y="10" w="30" h="30" image="FatKnob.png" fat="true"/>
  <knob id="level" x="90" y="10" w="40" h="10" frames="128" orientation="horizontal" image="Slider.png"/>
  <knob id="wide" x="10" y="50" w="100" h="4" frames="4" image="Wide.png"/>
  <knob id="edge" x="10" y="60" w="20" h="20" stepped="true" wantsOffset="false" image="Edge.png"/>
  <switch3 id="channel" x="140" y="10" w="10" h="20" image="Lever.png"/>
  <switch3 id="voice" x="160" y="10" w="20" h="20" frames="5" image="Selector.png"/>
  <toggle id="power" x="140" y="40" w="20" h="10" image="Lamp.png"/>
  <vu id="meter" x="170" y="40" w="10" h="40" frames="61" image="Bar.png"/>
  <vu id="led" x="185" y="40" w="10" h="10" frames="11" wantsOffset="false" image="Led.png"/>
  <hotspot id="mode" x="100" y="60" w="60" h="20" image="Modes.png" hotspots="0,0,40,40;60,0,40,40;"/>
  <vectorknob id="mix" x="60" y="60" w="20" h="20" image="Vector.png"/>
  <textlabel id="title" image="NotAWidget.png"/>
</Components>)" },
    { "SecondProcessor", R"(<Components><background image="Shared.png" w="50" h="50"/>
      <knob id="a" x="5" y="5" w="20" h="20" image="Knob.png"/><toggle id="b" x="30" y="5" w="10" h="10" image="Knob.png"/></Components>)" },
    { "Third", R"(<Components><background image="Shared.png" w="50" h="50"/><knob id="c" x="5" y="5" w="20" h="20" frames="30" image="Knob.png"/></Components>)" },
};

std::string lines (const juce::StringArray& texts)
{
    return texts.joinIntoString ("\n").toStdString();
}

GraphicsStore& load (GraphicsStore& store, const juce::MemoryBlock& pack)
{
    juce::MemoryInputStream stream (pack, false);
    GraphicsPack::readRecords (stream, store);
    return store;
}

const ImagePlan* findPlan (const Result& result, const juce::String& name)
{
    for (const auto& plan : result.images)
        if (plan.name == name)
            return &plan;
    return nullptr;
}

// The widgets of each layout have visible pixels in their bounds, painted as a slot shows them, except
// those in `blank` ("gear: kind \"id\"").
void expectEveryPictureShows (const std::vector<Layout>& layouts, const GraphicsStore& store, const juce::StringArray& blank = {})
{
    for (const auto& layout : layouts)
    {
        const auto panel = renderPanel (layout, store, 150);
        saveSnapshot (panel.image, juce::File::createLegalFileName (layout.gear));
        EXPECT_EQ (panel.image.getHeight(), 150) << layout.gear;
        for (const auto& widget : panel.widgets)
        {
            const auto where = layout.gear + ": " + widget.description;
            EXPECT_EQ (widget.hasImage && ! widget.visible, blank.contains (where)) << where;
        }
    }
}
} // namespace

TEST_F (PanelImagesTest, DrawsEveryNamedImageAsItsWidgetReadsIt)
{
    const auto result = generate (fixture);

    EXPECT_EQ (lines (result.problems), lines ({
        R"(Knob.png: SecondProcessor's toggle "b" of 2 frames conflicts with FirstProcessor's knob "gain" of 60 frames (the first use wins))",
        R"(Knob.png: Third's knob "c" of 30 frames conflicts with FirstProcessor's knob "gain" of 60 frames (the first use wins))",
        R"(FirstProcessor: knob "wide" cannot draw Wide.png: grid under ten frames)",
        R"(FirstProcessor: knob "edge" cannot draw Edge.png: no frame at the maximum)",
        R"(FirstProcessor: vu "led" cannot draw Led.png: no frame at the maximum)", // level 1 asks for frame 11 of 0..10
    }));

    // Twice the layout's size per frame; strips are vertical unless the widget reads a grid.
    struct Size { const char* name; int width, height; };
    const Size sizes[] = {
        { "FirstBG.png", 400, 200 },  { "Knob.png", 60, 60 * 60 },      { "FatKnob.png", 600, 6 * 60 },
        { "Slider.png", 80, 128 * 20 }, { "Wide.png", 2000, 8 },       { "Edge.png", 40, 60 * 40 },
        { "Lever.png", 20, 3 * 40 },  { "Selector.png", 40, 5 * 40 },  { "Lamp.png", 40, 2 * 20 },
        { "Bar.png", 20, 61 * 80 },   { "Led.png", 20, 11 * 20 },      { "Modes.png", 120, 3 * 40 },
        { "Vector.png", 40, 60 * 40 }, { "Shared.png", 100, 100 },
    };

    const auto again = generate (fixture).pack;
    EXPECT_TRUE (again.getSize() == result.pack.getSize() && std::memcmp (again.getData(), result.pack.getData(), again.getSize()) == 0)
        << "two runs give the same bytes";

    GraphicsStore store;
    load (store, result.pack);
    EXPECT_EQ (store.size(), (int) std::size (sizes)) << "one record per name; elements that make no widget name none";
    EXPECT_TRUE (std::is_sorted (store.names.begin(), store.names.end()));
    for (const auto& s : sizes)
    {
        const auto image = store.getImage (s.name);
        ASSERT_TRUE (image.isValid()) << s.name;
        EXPECT_EQ (image.getBounds(), juce::Rectangle<int> (s.width, s.height)) << s.name;
        saveSnapshot (image, s.name);
    }

    // Labels under the knobs only on a background that one layout uses.
    const auto* first = findPlan (result, "FirstBG.png");
    ASSERT_NE (first, nullptr);
    juce::StringArray labels;
    for (const auto& label : first->labels)
        labels.add (label.text);
    EXPECT_EQ (labels, juce::StringArray ({ "gain", "tone", "level", "wide", "edge", "mix" }));
    EXPECT_TRUE (findPlan (result, "Shared.png")->labels.empty());
    EXPECT_EQ (findPlan (result, "Shared.png")->gears, juce::StringArray ({ "SecondProcessor", "Third" }));

    expectEveryPictureShows (fixture, store, { R"(FirstProcessor: knob "wide")" });
}

TEST_F (PanelImagesTest, FramesFollowTheValue)
{
    const auto result = generate (fixture);
    GraphicsStore store;
    load (store, result.pack);

    // A knob's first and last reachable frames differ; frames past the last reachable one repeat it.
    const auto knob = store.getImage ("Knob.png");
    const auto frame = [] (const juce::Image& image, int k, int side) { return image.getClippedImage ({ 0, k * side, side, side }); };
    const auto same = [] (const juce::Image& a, const juce::Image& b)
    {
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return false;
        return true;
    };
    EXPECT_FALSE (same (frame (knob, 0, 60), frame (knob, 58, 60)));
    EXPECT_TRUE (same (frame (knob, 58, 60), frame (knob, 59, 60)));

    // The toggle is dark, then lit.
    const auto lamp = store.getImage ("Lamp.png");
    EXPECT_GT (lamp.getPixelAt (20, 30).getBrightness(), lamp.getPixelAt (20, 10).getBrightness() + 0.2f);

    // A hot spot lights area k in frame k; the numbers of "hotspots" are at image scale.
    const auto modes = store.getImage ("Modes.png");
    for (int k = 0; k < 2; ++k)
    {
        const int lit = k == 0 ? 20 : 80, dark = k == 0 ? 80 : 20;
        EXPECT_GT (modes.getPixelAt (lit, 40 * k + 20).getAlpha(), 200) << k;
        EXPECT_LT (modes.getPixelAt (dark, 40 * k + 20).getAlpha(), 150) << k;
    }

    // The meter's lamp brightens with the level.
    const auto led = store.getImage ("Led.png");
    EXPECT_GT (led.getPixelAt (10, 10 * 20 + 10).getBrightness(), led.getPixelAt (10, 10).getBrightness() + 0.2f);

    // Colours come from the name: two names, two panels.
    EXPECT_NE (store.getImage ("FirstBG.png").getPixelAt (20, 100), store.getImage ("Shared.png").getPixelAt (20, 50));
}

TEST_F (PanelImagesTest, RegisteredLayouts)
{
    const auto layouts = registeredLayouts();
    const auto started = juce::Time::getMillisecondCounterHiRes();
    const auto result = generate (layouts);
    std::cout << "generating the registered panel images took "
              << (juce::Time::getMillisecondCounterHiRes() - started) / 1000.0 << " s\n";

    // Uses that cannot be drawn and conflicting names, pinned: a new one is a decision to make.
    EXPECT_EQ (lines (result.problems), lines ({
        // The ratio hot spots lie over the ratio switch and name its strip: the switch's drawing serves both.
        R"(TrusdarSwitchRatio.png: Trusdar's hotspot "ratio" of 7 frames conflicts with Trusdar's switch3 "ratio" of 7 frames (the first use wins))",
        // The needle reads at most 10 / 11 (its tenth mark), so the frame a full level would ask for is never shown.
        R"(Trusdar: vu "vu" cannot draw TrusdarMeter.png: no frame at the maximum)",
    }));

    // Every image that a panel names is in the pack and decodes, whatever draws it.
    GraphicsStore store;
    load (store, result.pack);
    for (const auto& layout : layouts)
    {
        BrastokGUI::GearPanelBackground background;
        juce::OwnedArray<juce::Component> components;
        juce::Array<juce::Rectangle<int>> rectangles;
        juce::Rectangle<int> backgroundRectangle;
        BrastokGUI::createComponentsFromXml (background, layout.text, components, rectangles, backgroundRectangle, nullptr);

        juce::StringArray names { background.imageName };
        for (auto* c : components)
        {
            if (auto* s = dynamic_cast<BrastokGUI::Widgets::Switch3*> (c))
                names.add (s->switchImageName);
            else if (auto* k = dynamic_cast<BrastokGUI::Widgets::Knob*> (c))
                names.add (k->imageName);
            else if (auto* t = dynamic_cast<BrastokGUI::Widgets::Toggle*> (c))
                names.add (t->imageName);
            else if (auto* h = dynamic_cast<BrastokGUI::Widgets::HotSpot*> (c))
                names.add (h->imageName);
            else if (auto* v = dynamic_cast<BrastokGUI::Widgets::VUMeter*> (c))
                names.add (v->imageName);
        }
        for (const auto& name : names)
            if (name.fromLastOccurrenceOf ("/", false, false).isNotEmpty())
                EXPECT_TRUE (store.getImage (name).isValid()) << layout.gear << ": " << name;
    }

    // Two runs of the tool over these texts give the same bytes: tests/tools/panel-image-tools.sh.
    expectEveryPictureShows (layouts, store);
}

TEST_F (PanelImagesTest, CacheKeyFollowsTheTexts)
{
    const auto key = cacheKey (fixture);
    EXPECT_EQ (key.length(), 16);
    EXPECT_EQ (cacheKey (fixture), key);

    auto changed = fixture;
    changed[2].text = changed[2].text.replace ("30", "31");
    EXPECT_NE (cacheKey (changed), key);
    auto renamed = fixture;
    renamed[2].gear = "Fourth";
    EXPECT_NE (cacheKey (renamed), key);
    EXPECT_NE (cacheKey (fixture, { "namicon.png" }), key) << "the browser's icons are drawn into the pack too";
}
