/*
 * Checks the holder that frames a gear slot, from its layout and its buttons to removal,
 * automation, cabinet requests and swaps by dragging. Slots filled through putGear build their
 * units from a small factory private to these tests, and each unit's "level" then serves as a
 * marker that shows where its settings went. Gear arrives while the message loop runs, so the
 * tests pump the loop until newestProcessor is the expected unit before they touch it. Simple
 * cases use a lone holder and slot; those that need real sections open the whole editor.
 */
#include "tests/editor/EditorRig.h"

#include "core/GearFactory.h"
#include "tests/support/MenuRows.h"

using vandrel::test::EditorRig;
using RadeRedavuvo2::ZevoZeveviz;

namespace
{
// Two units with "power" and "level"; only "Alpha" has a settings menu of its own.
struct LevelUnit : GearProcessor
{
    // The manager is declared last, so name and ownMenu are already set when it receives *this.
    // Both parameters default to 1, so a level such as 0.25 read back later cannot come from a
    // freshly built unit.
    LevelUnit (const char* n, bool menu)
        : name (n), ownMenu (menu),
          manager (*this, n, R"(<Parameters><parameter id="power" type="int" min="0" max="1" default="1"/>
                               <parameter id="level" min="0" max="1" default="1"/></Parameters>)") {}
    const juce::String getName() const override { return name; }
    BrastokGUI::DirtManager* getDirtManager() override { return &manager; }
    bool hasVandrelMenu() override { return ownMenu; }
    juce::String name;
    bool ownMenu;
    BrastokGUI::DirtManager manager;
};
const RadeRedavuvo2::GearRegistration levelTable[] = {
    { "Alpha", [] (const RadeRedavuvo2::GearRequest&) -> std::unique_ptr<GearProcessor> { return std::make_unique<LevelUnit> ("Alpha", true); } },
    { "Beta", [] (const RadeRedavuvo2::GearRequest&) -> std::unique_ptr<GearProcessor> { return std::make_unique<LevelUnit> ("Beta", false); } },
};
// Slots are given this object's address, so it lives at namespace scope and outlasts every rig.
const RadeRedavuvo2::GearFactory levelFactory { levelTable, {}, {} };

// Null while the slot holds another kind of unit, such as "None".
LevelUnit* unitOf (ZevoZeveviz& slot) { return dynamic_cast<LevelUnit*> (slot.newestProcessor); }

// -1 lies outside the parameter's 0 to 1 range, so a missing unit matches no expected level.
float levelOf (ZevoZeveviz& slot)
{
    auto* unit = unitOf (slot);
    return unit != nullptr ? unit->manager.parameterState.getParameter ("level")->getValue() : -1.0f;
}

// The slot must already hold a LevelUnit. The host value is normalised, which for a 0 to 1 range
// equals the plain level.
void setLevel (ZevoZeveviz& slot, float value)
{
    unitOf (slot)->manager.parameterState.getParameter ("level")->setValueNotifyingHost (value);
}

void putGear (ZevoZeveviz& slot, const char* name, float level)
{
    slot.setGearFactory (&levelFactory);
    slot.setGear (name, nullptr, false);
    // The name is compared too, because the slot may still hold the previous LevelUnit, as when
    // "Beta" follows "Alpha". A failed wait returns from this helper before setLevel can
    // dereference a null unit.
    ASSERT_TRUE (vandrel::test::pumpUntil ([&] { return unitOf (slot) != nullptr && unitOf (slot)->name == name; }));
    setLevel (slot, level);
}

// A standalone holder with its own slot in the gear area.
struct HolderRig
{
    // Declared first, so JUCE is running before the components are built and until after they are
    // destroyed.
    juce::ScopedJuceInitialiser_GUI gui;
    DraggableHolder holder { 1 };
    ZevoZeveviz slot { nullptr, true };
    HolderRig()
    {
        holder.setSize (180, 409);
        holder.gearArea.addAndMakeVisible (slot);
    }
};

TEST (SlotHolder, LaysOutItsButtonsAndGearArea)
{
    juce::ScopedJuceInitialiser_GUI gui;
    using R = juce::Rectangle<int>;
    DraggableHolder pre (1);
    pre.setSize (180, 409);
    const std::pair<juce::Component*, R> preParts[] = {
        { &pre.removeButton, { 2, 3, 27, 31 } },   { &pre.settingsButton, { 153, 3, 27, 31 } },
        { &pre.presetButton, { 29, 3, 124, 31 } }, { &pre.nameButton, { 0, 377, 180, 32 } },
        { &pre.powerButton, { 2, 379, 28, 28 } },  { &pre.gearArea, { 0, 35, 180, 338 } },
    };
    for (const auto& [part, bounds] : preParts)
        EXPECT_EQ (part->getBounds(), bounds) << part->getName();

    DraggableHolder first (3), second (3);
    // Set before setSize, because the size change triggers the layout. The name bars mirror each
    // other: 399 of 449 pixels, with the 50 left over on the right for cabinet 1 and on the left
    // for cabinet 2.
    first.cabIndex = 1, second.cabIndex = 2;
    first.setSize (449, 412);
    second.setSize (449, 412);
    EXPECT_EQ (first.nameButton.getBounds(), R (0, 380, 399, 32));
    EXPECT_EQ (first.gearArea.getBounds(), R (0, 0, 449, 376));
    EXPECT_EQ (second.nameButton.getBounds(), R (50, 380, 399, 32));
}

// The name bar and the buttons follow the unit: the empty unit (any case and blanks) hides the three
// upper buttons; a unit without its own menu dims and disables the settings button; the preset button
// shows "modulePresetName" or "Default".
TEST (SlotHolder, RefreshesItsButtonsForTheUnit)
{
    HolderRig rig;
    auto& h = rig.holder;
    putGear (rig.slot, "Alpha", 0.5f);
    h.setGearName ("Alpha");
    EXPECT_EQ (h.nameButton.text, "Alpha");
    EXPECT_TRUE (h.removeButton.isVisible() && h.presetButton.isVisible() && h.settingsButton.isVisible());
    EXPECT_FLOAT_EQ (h.settingsButton.imageOpacity, 1.0f);
    EXPECT_TRUE (h.settingsButton.isEnabled());
    EXPECT_EQ (h.presetButton.text, "Default");

    putGear (rig.slot, "Beta", 0.5f);
    unitOf (rig.slot)->manager.parameterState.state.setProperty ("modulePresetName", "Crunchy", nullptr);
    h.setGearName ("Beta");
    EXPECT_FLOAT_EQ (h.settingsButton.imageOpacity, 0.1f);
    EXPECT_FALSE (h.settingsButton.isEnabled());
    EXPECT_EQ (h.presetButton.text, "Crunchy");

    // The slot still holds "Beta" here, so the buttons hide because of the name passed in.
    h.setGearName (" none ");
    EXPECT_FALSE (h.removeButton.isVisible() || h.presetButton.isVisible() || h.settingsButton.isVisible());
}

// A double click on remove empties the slot and keeps the unit's settings for its return; the power
// switch and the unit's "power" follow each other; the switch's automation menu binds "power".
TEST (SlotHolder, RemovePowerAndAutomation)
{
    HolderRig rig;
    auto& h = rig.holder;
    auto& slot = rig.slot;
    putGear (slot, "Alpha", 0.25f);
    h.powerButton.getToggleStateValue().referTo (slot.powerValue);

    // The parameter is read next without pumping, so the switch must reach the unit within this
    // call. The way back, from parameter to switch, is given up to 5 seconds of message loop.
    h.powerButton.setToggleState (false, juce::sendNotificationSync);
    auto* power = unitOf (slot)->manager.parameterState.getParameter ("power");
    EXPECT_EQ (power->getValue(), 0.0f);
    power->setValueNotifyingHost (1.0f);
    EXPECT_TRUE (vandrel::test::pumpUntil ([&] { return h.powerButton.getToggleState(); }, 5000));

    using vandrel::test::MenuRow;
    std::vector<MenuRow> unbound;
    std::vector<std::string> texts;
    for (int n = 1; n <= 18; ++n)
        texts.push_back ("Automation " + std::to_string (n));
    // A second loop, because the rows keep c_str() pointers into texts: growing that vector could
    // move its strings and leave earlier pointers dangling.
    for (int n = 1; n <= 18; ++n)
        unbound.push_back ({ false, false, texts[(size_t) n - 1].c_str(), false });
    auto menu = h.makeAutomationMenu();
    ASSERT_TRUE (menu.has_value());
    auto top = vandrel::test::menuItems (*menu);
    ASSERT_EQ (top.size(), 1u);
    EXPECT_EQ (top[0].text, "Automation");
    vandrel::test::expectMenuRows (vandrel::test::menuItems (*top[0].subMenu), unbound);
    // Rows count from 0 and automation numbers from 1, so row 4 binds number 5.
    vandrel::test::menuItems (*top[0].subMenu)[4].action();
    EXPECT_EQ (unitOf (slot)->manager.getAutomationNumber ("power"), 5);

    auto bound = unbound;
    // Ticked before the two extra rows go in at the front, which move this row from index 4 to 6.
    bound[4].ticked = true;
    bound.insert (bound.begin(), { { false, false, "Remove Automation", false }, { false, true, "", false } });
    const auto boundItems = vandrel::test::menuItems (*vandrel::test::menuItems (*h.makeAutomationMenu())[0].subMenu);
    vandrel::test::expectMenuRows (boundItems, bound);

    // Chosen after the unit was replaced: the replaced manager is left alone.
    auto* replaced = unitOf (slot);
    h.removeButton.onDoubleClick();
    ASSERT_TRUE (vandrel::test::pumpUntil ([&] { return slot.newestProcessor->getName() == "None"; }));
    boundItems[0].action();
    EXPECT_EQ (slot.newestProcessor->getName(), "None");
    slot.setGear ("Alpha", nullptr, true);
    ASSERT_TRUE (vandrel::test::pumpUntil ([&] { return unitOf (slot) != nullptr && unitOf (slot) != replaced; }));
    // Level 0.25 and number 5, not the defaults, show that the settings came back and that the
    // stale "Remove Automation" did not clear the binding.
    EXPECT_FLOAT_EQ (levelOf (slot), 0.25f);
    EXPECT_EQ (unitOf (slot)->manager.getAutomationNumber ("power"), 5);
}

// The cabinet panels' requests: "cabCallDownloads" reaches the callback as "cabDownload"; a slot that
// never held a cabinet gets "Fenlis 4x12" on "setCab"; "setIR" then "setCab" returns to the cabinet.
TEST (SlotHolder, AnswersTheCabinetPanelsRequests)
{
    HolderRig rig;
    juce::StringArray sent;
    rig.holder.messageCallback = [&] (juce::String m) { sent.add (m); };
    rig.holder.handleMessage ("cabCallDownloads", {});
    rig.holder.handleMessage ("somethingElse", {});
    // A single entry proves both the renaming and that the unknown message was not passed on.
    EXPECT_EQ (sent, juce::StringArray ("cabDownload"));
    rig.holder.handleMessage ("setCab", {});
    EXPECT_EQ (rig.slot.getRequestedGearName(), "CAB:Fenlis 4x12");

    EditorRig editorRig;
    auto& editor = editorRig.open();
    auto& slot = *editorRig.processor->cabSlots[0];
    auto& holder = *editor.cabHolders.holders[0];
    slot.setGear ("CabLoader", nullptr, false);
    ASSERT_TRUE (vandrel::test::pumpUntil ([&] { return slot.newestProcessor->getName() != "None"; }, 5000));
    const auto cabinet = slot.newestProcessor->getName();
    holder.handleMessage ("setIR", {});
    ASSERT_TRUE (vandrel::test::pumpUntil ([&] { return slot.newestProcessor->getName() == "IR Loader"; }, 5000));
    // The requested name stays on the cabinet while the IR loader is in the slot, so "setCab" has
    // a cabinet to return to.
    EXPECT_EQ (slot.getRequestedGearName(), "CabLoader");
    holder.handleMessage ("setCab", {});
    EXPECT_TRUE (vandrel::test::pumpUntil ([&] { return slot.newestProcessor->getName() == cabinet; }, 5000));
}

// A slot dragged onto another holder of its section swaps gear and settings; its own holder, a cabinet
// holder, a number that is no slot and a slot of the other section change nothing.
TEST (SlotHolder, DropsSwapOnlySlotsOfTheHoldersOwnSection)
{
    EditorRig rig;
    auto& p = *rig.processor;
    auto& editor = rig.open();
    editor.setSize (922, 530);
    editor.viewController.setView (0);
    putGear (*p.preSlots[0], "Alpha", 0.25f);
    putGear (*p.preSlots[3], "Beta", 0.75f);
    putGear (*p.postSlots[0], "Beta", 0.5f);
    vandrel::test::pumpFor (80);

    // Gives, for example, "Alpha 0.25, Beta 0.75, Beta 0.50". The three levels differ, so even an
    // exchange between the two "Beta" units would show.
    const auto state = [&]
    {
        juce::StringArray s;
        for (auto* slot : { p.preSlots[0], p.preSlots[3], p.postSlots[0] })
            s.add (unitOf (*slot)->name + " " + juce::String (levelOf (*slot), 2));
        return s.joinIntoString (", ");
    };
    const auto before = state();
    using SD = juce::DragAndDropTarget::SourceDetails;
    auto& pre = editor.preHolders.holders;
    pre[0]->itemDropped (SD (juce::var (0), p.preSlots[0], {}));
    editor.cabHolders.holders[0]->itemDropped (SD (juce::var (0), p.preSlots[0], {}));
    pre[3]->itemDropped (SD (juce::var (-1), p.preSlots[0], {}));
    // Number 0 is valid in both sections, so only the source component tells that this slot
    // belongs to the other one.
    pre[3]->itemDropped (SD (juce::var (0), p.postSlots[0], {}));
    // Gives a wrongly started swap time to land; comparing at once could pass too early.
    vandrel::test::pumpFor (80);
    EXPECT_EQ (state(), before);

    vandrel::test::TestWindow window (922, 530);
    window.addAndMakeVisible (editor);
    editor.setTopLeftPosition (0, 0);
    auto& from = *p.preSlots[0];
    // The drag's end point is relative to the dragged slot, so the target's screen centre is
    // reduced by the slot's screen position.
    const auto to = pre[3]->getScreenBounds().getCentre() - from.getScreenPosition();
    window.drag (from, { 60, 60 }, to);
    EXPECT_TRUE (vandrel::test::pumpUntil ([&] { return unitOf (*p.preSlots[0])->name == "Beta" && unitOf (*p.preSlots[3])->name == "Alpha"; }, 3000));
    // The levels cross over together with the names, so the settings moved with their units.
    EXPECT_FLOAT_EQ (levelOf (*p.preSlots[0]), 0.75f);
    EXPECT_FLOAT_EQ (levelOf (*p.preSlots[3]), 0.25f);
    EXPECT_FALSE (pre[3]->dragHover);
}
} // namespace
