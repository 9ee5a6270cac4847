#include "gear/GearLayoutTable.h"
#include "gui/GraphicsPack.h"
#include "gui/layout/PanelBuilder.h"
#include "gui/layout/PanelPlacement.h"
#include "gui/widgets/HotSpot.h"
#include "gui/widgets/Meters.h"
#include "gui/widgets/Switch3.h"
#include "gui/widgets/Toggle.h"
#include "gui/widgets/VectorKnob.h"
#include "tests/support/GuiTest.h"
#include "tools/vandrel-panel-images/PanelLabels.h"
#include "tests/support/RegisteredPack.h"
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

// Every kind of use, each way a strip is laid out, and the uses a widget cannot draw. The small panels show
// in a slot four times their height, where labels of 14 picture pixels read.
const std::vector<Layout> fixture {
    { .gear = "FirstProcessor", .text = R"(<?xml version="1.0" encoding="UTF-8"?>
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
</Components>)", .slotHeight = 400 },
    { .gear = "SecondProcessor", .text = R"(<Components><background image="Shared.png" w="50" h="50"/>
      <knob id="a" x="5" y="5" w="20" h="20" image="Knob.png"/><toggle id="b" x="30" y="5" w="10" h="10" image="Knob.png"/></Components>)",
      .slotHeight = 200 },
    { .gear = "Third", .text = R"(<Components><background image="Shared.png" w="50" h="50"/><knob id="c" x="5" y="5" w="20" h="20" frames="30" image="Knob.png"/></Components>)",
      .slotHeight = 200 },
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

// A background's title and labels lie on it, and where no widget of any layout that shows it draws.
void expectNothingOverWidgets (const ImagePlan& plan)
{
    EXPECT_TRUE (plan.title.text.isNotEmpty() && ! plan.title.area.isEmpty()) << plan.name << " has a title";
    // Labels by the ink of their capitals, the title by its area.
    std::vector<std::pair<juce::String, juce::Rectangle<int>>> texts { { plan.title.text, plan.title.area } };
    for (const auto& label : plan.labels)
        texts.push_back ({ label.text, vandrel::panelimages::labels::inkOf (label) });
    for (const auto& [text, area] : texts)
    {
        EXPECT_TRUE (juce::Rectangle<int> (plan.frameWidth, plan.frameHeight).contains (area)) << plan.name << ": " << text;
        for (const auto& widget : plan.widgets)
            EXPECT_FALSE (area.intersects (widget)) << plan.name << ": \"" << text << "\" lies over a widget";
    }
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
        // Two layouts with other widgets on one background: neither's labels would fit the other.
        R"(Shared.png: its layouts (SecondProcessor, Third) differ in labels, scales or bezels: it shows none)",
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

    // Labels in capitals by every knob, switch, toggle and selector, only on a background whose layouts agree.
    const auto* first = findPlan (result, "FirstBG.png");
    ASSERT_NE (first, nullptr);
    juce::StringArray labels;
    for (const auto& label : first->labels)
        labels.add (label.text);
    EXPECT_EQ (labels, juce::StringArray ({ "GAIN", "TONE", "LEVEL", "WIDE", "EDGE", "CHANNEL", "VOICE", "POWER", "MODE", "MIX" }));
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
    auto started = juce::Time::getMillisecondCounterHiRes();
    const auto layouts = registeredLayouts();
    std::cout << "reading the registered layouts and their units took "
              << (juce::Time::getMillisecondCounterHiRes() - started) / 1000.0 << " s\n";
    started = juce::Time::getMillisecondCounterHiRes();
    GraphicsStore store;
    const auto result = registeredPanelImages (layouts, store);
    std::cout << "planning and checking the registered panel images took "
              << (juce::Time::getMillisecondCounterHiRes() - started) / 1000.0 << " s\n";

    // Uses that cannot be drawn and conflicting names, pinned: a new one is a decision to make.
    EXPECT_EQ (lines (result.problems), lines ({
        // The ratio hot spots lie over the ratio switch and name its strip: the switch's drawing serves both.
        R"(TrusdarSwitchRatio.png: Trusdar's hotspot "ratio" of 7 frames conflicts with Trusdar's switch3 "ratio" of 7 frames (the first use wins))",
        // The needle reads at most 10 / 11 (its tenth mark), so the frame a full level would ask for is never shown.
        R"(Trusdar: vu "vu" cannot draw TrusdarMeter.png: no frame at the maximum)",
    }));

    // Widgets the layouts stack on purpose: a foot switch whose clickable rectangle spans the pedal's face,
    // a channel switch whose second area holds the boost and gain, a knob picture around its smaller
    // neighbour, a level lamp at a knob's corner, the ratio switch's hot spots.
    const juce::StringArray deliberateStacks {
        "Zevros: chan / boost",              "Zevros: chan / gain",               "Zevros: chan / masterClean",
        "Vrivrik: drive / power",            "Vrivrik: tone / power",             "Vrivrik: level / power",
        "Sletvan: power / tone",             "Sletvan: power / level",            "Sletvan: power / drive",
        "SletvanX: power / tone",            "SletvanX: power / level",           "SletvanX: power / drive",
        "Screamer: power / tone",            "Kliklis: gain / vu",                "Trusdar: ratio / ratio",
        "TremoloSpemvak: power / wave",      "TremoloSpemvak: power / rate",      "TremoloSpemvak: power / depth",
        "ChorusTrolnor: power / level",      "ChorusTrolnor: power / eq",         "ChorusTrolnor: power / rate",
        "ChorusTrolnor: power / depth",      "Vumun: pitch / mix",                "StimlexSpectrum: power / balance",
        "StimlexSpectrum: power / spectrum",
    };

    // Every image that a panel names is in the pack and decodes, whatever draws it.
    juce::StringArray overlaps;
    for (const auto& layout : layouts)
    {
        BrastokGUI::GearPanelBackground background;
        juce::OwnedArray<juce::Component> components;
        juce::Array<juce::Rectangle<int>> rectangles;
        juce::Rectangle<int> backgroundRectangle;
        BrastokGUI::createComponentsFromXml (background, layout.text, components, rectangles, backgroundRectangle, nullptr);

        // Every picture has the frames its widget reads (a conflicting use is pinned above).
        juce::StringArray names { background.imageName };
        for (auto* c : components)
        {
            std::pair<juce::String, int> use;
            if (auto* s = dynamic_cast<BrastokGUI::Widgets::Switch3*> (c))
                use = { s->switchImageName, s->positionCount };
            else if (auto* k = dynamic_cast<BrastokGUI::Widgets::Knob*> (c))
                use = { k->imageName, k->frameCount };
            else if (auto* t = dynamic_cast<BrastokGUI::Widgets::Toggle*> (c))
                use = { t->imageName, t->frameCount };
            else if (auto* h = dynamic_cast<BrastokGUI::Widgets::HotSpot*> (c))
                use = { h->imageName, h->areaCount };
            else if (auto* v = dynamic_cast<BrastokGUI::Widgets::VUMeter*> (c))
                use = { v->imageName, v->frameCount };
            names.add (use.first);
            const auto* plan = findPlan (result, use.first.fromLastOccurrenceOf ("/", false, false));
            if (plan != nullptr && plan->name != "TrusdarSwitchRatio.png" && dynamic_cast<BrastokGUI::Widgets::VectorKnob*> (c) == nullptr)
            {
                EXPECT_EQ (plan->frames, use.second) << layout.gear << ": " << use.first;
                EXPECT_EQ (store.getImage (plan->name).getBounds(), juce::Rectangle<int> (plan->width(), plan->height())) << plan->name;
            }
        }
        for (const auto& name : names)
            if (name.fromLastOccurrenceOf ("/", false, false).isNotEmpty())
                EXPECT_TRUE (store.getImage (name).isValid()) << layout.gear << ": " << name;

        // Widgets lie side by side, but for the stacks that the layouts make on purpose.
        const auto picture = juce::Rectangle<int> (backgroundRectangle.getWidth(), backgroundRectangle.getHeight()) + backgroundRectangle.getPosition();
        for (int i = 0; i < components.size(); ++i)
            for (int j = i + 1; j < components.size(); ++j)
            {
                // Knob boxes may meet at their transparent corners: a stack covers more than a quarter of the smaller one.
                const auto area = [] (juce::Rectangle<int> r) { return (juce::int64) r.getWidth() * r.getHeight(); };
                const auto common = rectangles[i].getIntersection (rectangles[j]);
                if (rectangles[i].intersects (picture) && area (common) * 4 > juce::jmin (area (rectangles[i]), area (rectangles[j])))
                    overlaps.add (layout.gear + ": " + components[i]->getComponentID() + " / " + components[j]->getComponentID());
            }
    }
    auto stacks = deliberateStacks;
    stacks.sort (false);
    overlaps.sort (false);
    EXPECT_EQ (lines (overlaps), lines (stacks));

    // Titles and labels lie where no widget of any layout that shows the background is.
    for (const auto& plan : result.images)
        if (plan.kind == Kind::background)
            expectNothingOverWidgets (plan);

    // Two runs of the tool over these texts give the same bytes: tests/tools/panel-image-tools.sh.
    expectEveryPictureShows (layouts, store);
}

TEST_F (PanelImagesTest, LabelsShowDisplayNamesInTheCaseOfTheLookAndTitlesMoveOffWidgets)
{
    // Toggles across the top where a centred title would go, a switch in the middle, knobs along the bottom edge
    // (no room under them), one knob without a parameter.
    const auto text = [] (const char* background)
    {
        return juce::String (R"(<Components><background image=")") + background + R"(" w="200" h="100"/>
          <toggle id="power" x="60" y="2" w="20" h="14" image="Power.png"/><toggle id="bright" x="90" y="2" w="20" h="14" image="Bright.png"/>
          <switch3 id="channel" x="90" y="30" w="20" h="20" image="Channel.png"/>
          <knob id="pres" x="20" y="70" w="30" h="30" image="K.png"/><knob id="tone" x="150" y="70" w="30" h="30" image="K.png"/></Components>)";
    };
    const std::vector<Layout::Parameter> parameters { { "pres", "Presence", 0.5f }, { "channel", "Channel", 0.0f } };
    const std::vector<Layout> layouts {
        { "AmpProcessor", text ("Amp.png"), Look::amp, "heads", parameters },
        { "PedalProcessor", text ("Pedal.png"), Look::pedal, "pedals", parameters },
        { "RackProcessor", text ("Rack.png"), Look::rack, "rack", parameters },
        { "Player", text ("Player.png"), Look::plain, "players", parameters },
    };
    const auto result = generate (layouts);
    EXPECT_EQ (lines (result.problems), "");

    struct Case { const char* background; const char* title; const char* labels; };
    const Case cases[] = {
        // Every look labels its toggles too, in capitals; an amp only in the rows the amp view shows: its two
        // toggles lie under its header.
        { "Amp.png", "Amp", "CHANNEL PRESENCE TONE" },
        { "Pedal.png", "PEDAL", "POWER BRIGHT CHANNEL PRESENCE TONE" },
        { "Rack.png", "Rack", "POWER BRIGHT CHANNEL PRESENCE TONE" },
        { "Player.png", "Player", "POWER BRIGHT CHANNEL PRESENCE TONE" },
    };
    for (const auto& c : cases)
    {
        const auto* plan = findPlan (result, c.background);
        ASSERT_NE (plan, nullptr) << c.background;
        EXPECT_EQ (plan->title.text, c.title);
        juce::StringArray labels;
        for (const auto& label : plan->labels)
            labels.add (label.text);
        EXPECT_EQ (labels.joinIntoString (" "), juce::String (c.labels)) << c.background;
        expectNothingOverWidgets (*plan);
    }

    // An amp's power switch carries its pilot lamp centred above the lever, also on a wide face: dark in
    // the off frame, glowing in the on frame below it.
    GraphicsStore store;
    load (store, result.pack);
    const auto power = store.getImage ("Power.png");
    ASSERT_EQ (power.getBounds(), juce::Rectangle<int> (40, 56));
    saveSnapshot (power, "amp-power");
    EXPECT_GT (power.getPixelAt (20, 6 + 28).getBrightness(), power.getPixelAt (20, 6).getBrightness() + 0.3f);
}

TEST_F (PanelImagesTest, BoundPanelsRestAtTheirDefaults)
{
    // Unbound, every knob shows its first frame and the lamp is dark: the panel looks switched off. Bound
    // to its unit, the knobs at their defaults and the power lamp lit show a unit in use.
    const Layout kosdor { "Kosdor1959", GearLayouts::find ("Kosdor1959"), Look::amp, "fixed_chain", {} };
    ASSERT_TRUE (kosdor.text.isNotEmpty());
    const auto result = generate ({ kosdor });
    GraphicsStore store;
    load (store, result.pack);

    const auto unit = unitOf (kosdor.gear);
    ASSERT_NE (unit->getDirtManager(), nullptr);
    const auto bound = renderPanel (kosdor, store, 0, unit->getDirtManager());
    const auto unbound = renderPanel (kosdor, store);
    saveSnapshot (bound.image, "KosdorBound");

    const auto brightness = [] (const juce::Image& image, juce::Rectangle<int> area)
    {
        float sum = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                sum += image.getPixelAt (x, y).getBrightness();
        return sum / (float) juce::jmax (1, area.getWidth() * area.getHeight());
    };
    int knobsMoved = 0;
    for (size_t i = 0; i < bound.widgets.size(); ++i)
    {
        const auto& widget = bound.widgets[i];
        if (widget.description == "toggle \"power\"")
            EXPECT_GT (brightness (bound.image, widget.bounds), brightness (unbound.image, widget.bounds) + 0.05f) << "the lamp is lit";
        if (widget.description.startsWith ("knob"))
            for (int y = widget.bounds.getY(); y < widget.bounds.getBottom(); ++y)
                if (bound.image.getPixelAt (widget.bounds.getCentreX(), y) != unbound.image.getPixelAt (widget.bounds.getCentreX(), y))
                {
                    ++knobsMoved;
                    break;
                }
    }
    EXPECT_EQ (knobsMoved, 6) << "every knob of the panel rests off its minimum";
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
