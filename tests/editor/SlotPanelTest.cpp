#include "tests/editor/EditorRig.h"

#include "core/PresetManagerHelper.h"
#include "editor/DisplayFunctions.h"
#include "editor/slots/AmpHelperMenu.h"
#include "editor/slots/SlotPanel.h"
#include "gui/GraphicsStore.h"
#include "gui/widgets/ComboBoxButtons.h"
#include "gui/widgets/HotSpot.h"
#include "gui/widgets/Meters.h"
#include "gui/widgets/ParameterLink.h"
#include "gui/widgets/PopupManager.h"
#include "gui/widgets/Switch3.h"
#include "tests/support/MenuRows.h"

using namespace RadeRedavuvo2;
using BrastokGUI::Widgets::Knob;

namespace
{
const char* parameters = R"(<Parameters>
  <parameter id="power" type="int" min="0" max="1" default="1"/>
  <parameter id="gain" min="-20" max="20" default="0"/>
  <parameter id="plain" min="0" max="10" default="5"/>
  <parameter id="odd" min="0" max="10" default="5"/>
  <parameter id="mode" type="int" min="0" max="3" default="3"/>
  <parameter id="spot" min="0" max="3" default="0"/>
  <parameter id="time" min="0" max="500" default="120"/>
</Parameters>)";

// One widget of each kind; the knob "gain" sits at (10, 20, 31, 35) in layout units.
juce::String layoutWith (int backgroundWidth, int backgroundHeight)
{
    return R"(<Components><background image="@Graphics/T/PanelBG.png" x="0" y="0" w=")" + juce::String (backgroundWidth)
           + R"(" h=")" + juce::String (backgroundHeight) + R"("/>
  <knob id="gain" x="10" y="20" w="31" h="35" image="Knob.png" text="db"/>
  <knob id="plain" x="60" y="20" w="30" h="30" image="Knob.png"/>
  <knob id="odd" x="100" y="20" w="30" h="30" image="Knob.png" text="specialConvert"/>
  <combo id="mode" x="10" y="80" w="80" h="20" items="A;B;C;D"/>
  <hotspot id="spot" x="100" y="80" w="60" h="20" image="Spots.png" hotspots="0,0,20,20;40,0,20,20"/>
  <switch3 id="time" x="10" y="120" w="20" h="30" image="Lever.png" text="ms"/>
  <knob id="unknown" x="40" y="120" w="30" h="30" image="Knob.png"/>
  <vu id="m0" x="200" y="20" w="10" h="40" image="Meter.png"/>
  <vu id="m1" x="220" y="20" w="10" h="40" image="Meter.png"/>
</Components>)";
}

int layoutWidth = 402, layoutHeight = 400;
std::array<float, 4> guiScale { 1.0f, 1.0f, 0.0f, 0.0f };
juce::String currentName = "Fixture";

// A unit with one widget of each kind, two meters and, on request, a custom panel.
class PanelUnit : public GearProcessor
{
public:
    PanelUnit() : manager (*this, "Fixture", parameters) { attachParameterListeners (manager); }
    const juce::String getName() const override { return "Fixture"; }
    juce::String getCurrentItemName() override { return currentName; }
    BrastokGUI::DirtManager* getDirtManager() override { return &manager; }
    juce::String getGuiXml() override { return layoutWith (layoutWidth, layoutHeight); }
    std::array<float, 4> getGuiScale() override { return guiScale; }
    bool hasMeter() override { return true; }
    float getMeterValueAt (int index) override { return meterStep * (float) (index + 1); }
    void specialConvertSlider (juce::Slider* slider) override
    {
        slider->textFromValueFunction = [] (double) { return juce::String ("converted"); };
    }
    juce::Component* createCustomComponent() override
    {
        if (! withCustomPanel)
            return nullptr;
        if (custom == nullptr)
            custom = panelComponents.add (new juce::Component ("custom"));
        return custom;
    }
    static inline bool withCustomPanel = false;
    static inline float meterStep = 0.25f;
    juce::Component* custom = nullptr;
    BrastokGUI::DirtManager manager;
};

std::unique_ptr<GearProcessor> makePanelUnit (const GearRequest&) { return std::make_unique<PanelUnit>(); }
const GearRegistration table[] = { { "Fixture", &makePanelUnit } };

// The component that shows a slot: it records the names the slot reports and the drags it starts.
struct Host : juce::Component, juce::DragAndDropContainer, ZevoZevevizCommunicator
{
    int getSlotNumber() override { return 3; }
    void setGearName (const juce::String& name) override { names.add (name); }
    void dragOperationStarted (const juce::DragAndDropTarget::SourceDetails& details) override { drags.add (details.description); }
    juce::StringArray names;
    juce::Array<juce::var> drags;
};

// Module presets as the preset manager lists them; records what the menu asks of it.
struct FakePresets : PresetManagerHelper
{
    void doAction (juce::Component*, int action) override { actions.add (action); }
    juce::Array<juce::File> getModulePresets (int source, juce::Component*) override { return source == 0 ? user : factory; }
    void loadModulePreset (juce::Component*, const juce::File& file) override { loaded.add (file); }
    juce::Array<juce::File> factory, user, loaded;
    juce::Array<int> actions;
};

juce::MemoryBlock pngOf (int w, int h)
{
    juce::Image image (juce::Image::ARGB, w, h, true);
    juce::MemoryOutputStream out;
    juce::PNGImageFormat().writeImageToStream (image, out);
    return out.getMemoryBlock();
}

struct SlotPanelTest : ::testing::Test
{
    juce::ScopedJuceInitialiser_GUI gui;
    GearFactory factory { table, {}, {} };
    GraphicsStore store;
    BrastokGUI::Widgets::PopupManager popup;
    Host host;

    SlotPanelTest()
    {
        ZevoZeveviz::setPanelLayer (&SlotPanel::instance());
        for (auto* name : { "PanelBG.png", "Knob.png", "Spots.png", "Lever.png", "Meter.png" })
            store.addRecord (name, pngOf (20, 20));
        layoutWidth = 402, layoutHeight = 400;
        guiScale = { 1.0f, 1.0f, 0.0f, 0.0f };
        currentName = "Fixture";
        PanelUnit::withCustomPanel = false;
        PanelUnit::meterStep = 0.25f;
    }

    // A slot of `w` x `h` in the host, holding a fixture unit with its panel built.
    std::unique_ptr<ZevoZeveviz> slotWithPanel (int w, int h, int kind = -1, bool graphics = true)
    {
        auto slot = std::make_unique<ZevoZeveviz> (nullptr, true);
        slot->setGearFactory (&factory);
        slot->slotKind = kind;
        slot->graphicsStore = graphics ? &store : nullptr;
        slot->valuePopup = &popup;
        host.setSize (w, h);
        host.addAndMakeVisible (popup);
        host.addAndMakeVisible (*slot);
        slot->setBounds (0, 0, w, h);
        slot->setGear ("Fixture", nullptr, false);
        EXPECT_TRUE (vandrel::test::pumpUntil ([&] { return slot->newestProcessor->getName() == "Fixture" && ! slot->guiRebuildPending; }));
        return slot;
    }

    template <typename T>
    static T* widget (ZevoZeveviz& slot, const char* id)
    {
        for (auto* c : slot.newestProcessor->panelComponents)
            if (c->getComponentID() == id)
                return dynamic_cast<T*> (c);
        return nullptr;
    }
};

// Scale and placement: slot height over background height, the unit's scale factor, the background
// centred at the top, widgets rounded half to even; a background of height 0 draws at scale 1.
TEST_F (SlotPanelTest, PlacesTheWidgetsScaledOverTheBackground)
{
    struct Case { int slotW, slotH, bgW, bgH; float factor; float scale; juce::Rectangle<int> background, gain; };
    const Case cases[] = {
        { 300, 200, 402, 400, 1.0f, 0.5f, { 50, 0, 201, 200 }, { 55, 10, 15, 18 } },
        { 300, 200, 402, 400, 2.0f, 1.0f, { -51, 0, 402, 400 }, { -41, 20, 31, 35 } },
        { 300, 200, 300, 0, 1.0f, 1.0f, { 0, 0, 300, 0 }, { 10, 20, 31, 35 } },
    };
    for (const auto& c : cases)
    {
        layoutWidth = c.bgW, layoutHeight = c.bgH;
        guiScale = { c.factor, 1.0f, 0.0f, 0.0f };
        auto slot = slotWithPanel (c.slotW, c.slotH);
        EXPECT_FLOAT_EQ (slot->panelScale, c.scale) << c.bgH << " " << c.factor;
        EXPECT_EQ (slot->backgroundView.getBounds(), c.background) << c.bgH << " " << c.factor;
        ASSERT_NE (widget<Knob> (*slot, "gain"), nullptr);
        EXPECT_EQ (widget<Knob> (*slot, "gain")->getBounds(), c.gain) << c.bgH << " " << c.factor;
        EXPECT_TRUE (slot->backgroundView.getImage().isValid());
    }
}

// Children bottom to top: background, widgets in layout order, custom panel over the whole slot, the
// amp strip; the value pop-up above them. A second build call without a rebuild only renames the holder.
TEST_F (SlotPanelTest, StacksThePanelAndRenamesOnASecondCall)
{
    PanelUnit::withCustomPanel = true;
    auto slot = slotWithPanel (500, 400, ZevoZeveviz::ampSlotKind);
    auto* unit = dynamic_cast<PanelUnit*> (slot->newestProcessor);
    ASSERT_NE (unit, nullptr);
    auto& list = unit->panelComponents;
    ASSERT_GE (list.size(), 3);
    EXPECT_EQ (slot->getChildComponent (0), &slot->backgroundView);
    for (int i = 0; i < list.size(); ++i)
        EXPECT_EQ (slot->getIndexOfChildComponent (list[i]), i + 1) << i;
    EXPECT_EQ (unit->custom->getBounds(), slot->getLocalBounds());
    auto* strip = dynamic_cast<AmpHelperMenu*> (list.getLast());
    ASSERT_NE (strip, nullptr);
    EXPECT_EQ (list.indexOf (unit->custom), list.size() - 2);
    EXPECT_EQ (host.getIndexOfChildComponent (&popup), host.getNumChildComponents() - 1);

    const int children = slot->getNumChildComponents();
    const int named = host.names.size();
    currentName = "Other Name";
    slot->createGUI();
    EXPECT_EQ (slot->getNumChildComponents(), children);
    EXPECT_EQ (host.names.size(), named + 1);
    EXPECT_EQ (host.names[named], "Other Name");
}

// Meters: meter i shows the unit's meter value i on each tick, and is painted again only when it shows
// another frame; a cabinet slot (no graphics store) gets no images and no meters.
TEST_F (SlotPanelTest, FeedsMetersExceptOnCabinetSlots)
{
    auto slot = slotWithPanel (300, 200);
    ASSERT_EQ (slot->meters.size(), 2);
    auto& meter = *dynamic_cast<BrastokGUI::Widgets::VUMeter*> (slot->meters[0]);
    auto& repaints = vandrel::test::RepaintCounter::counting (meter);
    slot->runPendingWork();
    for (int i = 0; i < 2; ++i)
        EXPECT_FLOAT_EQ (dynamic_cast<BrastokGUI::Widgets::VUMeter*> (slot->meters[i])->level.load(), 0.25f * (float) (i + 1));
    EXPECT_EQ (repaints.requests, 1);

    const auto frame = meter.sourceFrame();
    for (int tick = 0; tick < 5; ++tick)
        slot->runPendingWork();
    EXPECT_EQ (repaints.requests, 1);
    PanelUnit::meterStep = 0.2501f;  // the same frame
    slot->runPendingWork();
    EXPECT_EQ (meter.sourceFrame(), frame);
    EXPECT_EQ (repaints.requests, 1);
    PanelUnit::meterStep = 0.5f;
    slot->runPendingWork();
    EXPECT_NE (meter.sourceFrame(), frame);
    EXPECT_EQ (repaints.requests, 2);

    auto cabinet = slotWithPanel (300, 200, -1, false);
    EXPECT_TRUE (cabinet->meters.isEmpty());
    EXPECT_FALSE (widget<Knob> (*cabinet, "gain")->image.isValid());
    EXPECT_FALSE (cabinet->backgroundView.getImage().isValid());
}

// Binding moves widgets to the parameters: unit texts, the unit's own conversion, the arrows' wrap,
// the hot spot's truncation; an id the unit does not have stays unbound.
TEST_F (SlotPanelTest, BindsEachWidgetKindToItsParameter)
{
    auto slot = slotWithPanel (300, 200);
    auto* unit = dynamic_cast<PanelUnit*> (slot->newestProcessor);
    auto& state = unit->manager.parameterState;
    const auto set = [&] (const char* id, float plain)
    {
        auto* p = state.getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (plain));
        vandrel::test::pumpFor (10);
        BrastokGUI::Widgets::ParameterLink::deliverPendingChanges();  // the editor's timer shows it
    };

    set ("gain", 3.0f);
    auto* gain = widget<Knob> (*slot, "gain");
    EXPECT_EQ (gain->getTextFromValue (gain->getValue()), BrastokGUI::formatValueText ("db", 3.0f));
    auto* plain = widget<Knob> (*slot, "plain");
    EXPECT_EQ (plain->getTextFromValue (plain->getValue()), state.getParameter ("plain")->getCurrentValueAsText());
    auto* odd = widget<Knob> (*slot, "odd");
    EXPECT_EQ (odd->getTextFromValue (odd->getValue()), "converted");
    auto* lever = widget<BrastokGUI::Widgets::Switch3> (*slot, "time");
    EXPECT_EQ (lever->getTextFromValue (lever->getValue()), "120.0 ms");
    EXPECT_EQ (widget<Knob> (*slot, "unknown")->attachment, nullptr);

    auto* selector = widget<BrastokGUI::Widgets::ComboBoxButtons> (*slot, "mode");
    auto* modeParameter = state.getParameter ("mode");
    const auto mode = [&] { return (int) modeParameter->convertFrom0to1 (modeParameter->getValue()); };
    ASSERT_EQ (mode(), 3);
    selector->nextButton.triggerClick();
    vandrel::test::pumpFor (10);
    EXPECT_EQ (mode(), 0);
    selector->previousButton.triggerClick();
    vandrel::test::pumpFor (10);
    EXPECT_EQ (mode(), 3);

    set ("spot", 2.9f);
    EXPECT_EQ (widget<BrastokGUI::Widgets::HotSpot> (*slot, "spot")->selectedIndex, 2);
}

// The amp strip: none for the two player units; placed, bound to "aux1"/"aux2" in dB, "Default" as
// preset name, laid out from its width; fades in on entry and hides on the check once the mouse left.
TEST_F (SlotPanelTest, AmpStripPlacesBindsAndHides)
{
    for (auto* player : { "Snapshot Player", "NAM Player" })
    {
        currentName = player;
        auto slot = slotWithPanel (500, 400, ZevoZeveviz::ampSlotKind);
        for (auto* c : slot->newestProcessor->panelComponents)
            EXPECT_EQ (dynamic_cast<AmpHelperMenu*> (c), nullptr) << player;
    }
    currentName = "Fixture";
    auto slot = slotWithPanel (500, 400, ZevoZeveviz::ampSlotKind);
    auto* strip = dynamic_cast<AmpHelperMenu*> (slot->newestProcessor->panelComponents.getLast());
    ASSERT_NE (strip, nullptr);
    EXPECT_EQ (strip->getBounds(), juce::Rectangle<int> (0, 60, 500, 41));
    EXPECT_EQ (strip->outputKnob.getX(), 457);
    EXPECT_EQ (strip->outputLabel.getX(), 411);
    EXPECT_EQ (strip->presetButton.getX(), 134);
    ASSERT_NE (slot->settingsButton, nullptr);
    EXPECT_EQ (slot->settingsButton->getBounds(), juce::Rectangle<int> (370, 7, 33, 33));
    EXPECT_EQ (strip->presetButton.text, "Default");

    auto* aux2 = slot->newestProcessor->getDirtManager()->parameterState.getParameter ("aux2");
    aux2->setValueNotifyingHost (aux2->convertTo0to1 (3.0f));
    vandrel::test::pumpFor (10);
    BrastokGUI::Widgets::ParameterLink::deliverPendingChanges();  // the editor's timer shows it
    EXPECT_EQ (strip->outputKnob.getTextFromValue (strip->outputKnob.getValue()), "+3.0 dB");
    EXPECT_NE (strip->inputKnob.attachment, nullptr);

    vandrel::test::TestWindow window (500, 400);
    window.addAndMakeVisible (host);
    host.setTopLeftPosition (0, 0);
    EXPECT_FALSE (strip->background.isVisible());
    window.hover (*strip, { 200, 20 });
    EXPECT_TRUE (strip->background.isVisible());
    EXPECT_TRUE (vandrel::test::pumpUntil ([&] { return strip->background.getAlpha() >= 1.0f; }, 1000));
    window.hover (*slot, { 200, 300 });
    EXPECT_TRUE (strip->hideRequested);
    strip->timerCallback();
    EXPECT_FALSE (strip->background.isVisible());
}

// The module preset menu: none for the empty unit; header, save, load, default; the preset lists as
// submenus, one item per file even where names repeat; a chosen item does nothing once the unit changed.
TEST_F (SlotPanelTest, ModulePresetMenuListsAndLoadsPresets)
{
    ZevoZeveviz empty (nullptr, true);
    EXPECT_FALSE (empty.makeModulePresetMenu().has_value());

    auto slot = slotWithPanel (300, 200);
    FakePresets presets;
    slot->presetManagerHelper = &presets;
    using vandrel::test::MenuRow;
    const MenuRow common[] = { { true, false, "Fixture", false }, { false, false, "Save Fixture Preset ...", false },
                               { false, false, "Load Fixture Preset ...", false }, { false, true, "", false },
                               { false, false, "Default Preset", false } };
    // The header shows the display name also while the unit holds an item of another name.
    currentName = "Some Cabinet";
    auto items = vandrel::test::menuItems (*slot->makeModulePresetMenu());
    vandrel::test::expectMenuRows (items, common);
    for (int i : { 1, 2, 4 })
        items[(size_t) i].action();
    EXPECT_EQ (presets.actions, juce::Array<int> ({ 0, 1, 2 }));

    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory);
    presets.user = { folder.getChildFile ("a/Crunch.zqpreset"), folder.getChildFile ("b/Crunch.zqpreset") };
    items = vandrel::test::menuItems (*slot->makeModulePresetMenu());
    ASSERT_EQ (items.size(), 7u);
    EXPECT_TRUE (items[5].isSeparator);
    EXPECT_EQ (items[6].text, "User");
    ASSERT_NE (items[6].subMenu, nullptr);
    const auto userItems = vandrel::test::menuItems (*items[6].subMenu);
    ASSERT_EQ (userItems.size(), 2u);
    for (const auto& item : userItems)
    {
        EXPECT_EQ (item.text, "Crunch");
        item.action();
    }
    EXPECT_EQ (presets.loaded, presets.user);

    presets.factory = { folder.getChildFile ("Clean.zqpreset") };
    items = vandrel::test::menuItems (*slot->makeModulePresetMenu());
    ASSERT_EQ (items.size(), 8u);
    EXPECT_EQ (items[6].text, "Factory");
    EXPECT_EQ (items[7].text, "User");

    // Chosen after the unit was replaced: nothing happens.
    const auto late = vandrel::test::menuItems (*slot->makeModulePresetMenu());
    auto* before = slot->newestProcessor;
    slot->setGear ("Fixture", nullptr, false);
    ASSERT_TRUE (vandrel::test::pumpUntil ([&] { return slot->newestProcessor != before; }));
    late[1].action();
    vandrel::test::menuItems (*late[7].subMenu)[0].action();
    EXPECT_EQ (presets.actions.size(), 3);
    EXPECT_EQ (presets.loaded.size(), 2);
}

// Gestures: a drag starts once the press moved 10 pixels (rounded) from where it began, with the
// holder's slot number; the empty unit and a slot built non-draggable never drag. A right press opens
// the module preset menu.
TEST_F (SlotPanelTest, DragsPastTheThresholdAndOpensTheMenuOnARightPress)
{
    vandrel::test::TestWindow window (300, 200);
    window.addAndMakeVisible (host);
    host.setTopLeftPosition (0, 0);
    auto slot = slotWithPanel (300, 200);
    // The knobs would take the presses: the gestures are the slot's own.
    for (auto* c : slot->newestProcessor->panelComponents)
        c->setInterceptsMouseClicks (false, false);

    struct Case { juce::Point<int> to; int drags; };
    const Case moves[] = { { { 58, 55 }, 0 } /* 9.43 px */, { { 59, 54 }, 1 } /* 9.85 px */ };
    for (const auto& c : moves)
    {
        host.drags.clear();
        window.drag (*slot, { 50, 50 }, c.to);
        vandrel::test::pumpFor (20);
        EXPECT_EQ (host.drags.size(), c.drags) << c.to.toString();
        if (! host.drags.isEmpty())
            EXPECT_EQ ((int) host.drags[0], 3);
    }

    ZevoZeveviz fixed (nullptr, false);
    fixed.setGearFactory (&factory);
    fixed.setGear ("Fixture", nullptr, false);
    ASSERT_TRUE (vandrel::test::pumpUntil ([&] { return fixed.newestProcessor->getName() == "Fixture"; }));
    ZevoZeveviz empty (nullptr, true);
    for (auto* s : { &fixed, &empty })
    {
        host.addAndMakeVisible (*s);
        s->setBounds (0, 0, 300, 200);
        host.drags.clear();
        window.drag (*s, { 50, 50 }, { 90, 90 });
        vandrel::test::pumpFor (20);
        EXPECT_TRUE (host.drags.isEmpty());
        host.removeChildComponent (s);
    }

    window.click (*slot, { 50, 50 }, juce::ModifierKeys::rightButtonModifier);
    EXPECT_TRUE (vandrel::test::pumpUntil ([] { return vandrel::test::openModalCount() > 0; }, 1000));
    juce::PopupMenu::dismissAllActiveMenus();
    vandrel::test::pumpFor (20);
}

// With the editor closed (no parent) a staged unit waits; the first tick after the slot is shown again
// builds its panel.
TEST_F (SlotPanelTest, BuildsOnTheFirstTickAfterTheSlotIsShownAgain)
{
    ZevoZeveviz slot (nullptr, true);
    slot.setGearFactory (&factory);
    slot.setSize (300, 200);
    slot.setGear ("Fixture", nullptr, false);
    ASSERT_TRUE (vandrel::test::pumpUntil ([&] { return slot.newestProcessor->getName() == "Fixture"; }));
    slot.runPendingWork();
    EXPECT_TRUE (slot.guiRebuildPending);
    EXPECT_TRUE (slot.newestProcessor->panelComponents.isEmpty());
    host.addAndMakeVisible (slot);
    slot.runPendingWork();
    EXPECT_FALSE (slot.guiRebuildPending);
    EXPECT_FALSE (slot.newestProcessor->panelComponents.isEmpty());
    EXPECT_EQ (host.names[host.names.size() - 1], "Fixture");
    host.removeChildComponent (&slot);
}
} // namespace
