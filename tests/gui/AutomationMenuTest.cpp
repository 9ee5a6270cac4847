/*
 * Exercises the automation menu of knobs, buttons and combo boxes together with the manager that
 * stores which slot moves which parameter. A menu action writes the slot to the widget's
 * automationNumber and, when the widget is bound, to the manager's list; setAutomationValue then
 * moves the parameters on that slot. Some cases run a menu item by its text without showing the
 * menu, others open it in a window and pump the message loop. The last case edits slots on the
 * message thread while a second thread sends automation values.
 */
#include "gui/widgets/AutomationMenu.h"
#include "gui/widgets/Button.h"
#include "gui/widgets/ComboBox.h"
#include "tests/gui/WidgetTestSupport.h"
#include "tests/support/AllocGuard.h"
#include "tests/support/GuiTest.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace vandrel::test;
using BrastokGUI::Widgets::Button;
using BrastokGUI::Widgets::ComboBox;
using Lines = std::vector<std::string>;

namespace
{
// The manager inside gear is shared by the widgets of a test and is new for each test; gui is
// declared first so that it outlives gear.
struct AutomationMenuTest : ::testing::Test
{
    juce::ScopedJuceInitialiser_GUI gui;
    TestGear gear;
};

juce::PopupMenu buttonMenu (Button& b)
{
    // The menu reflects the button's slot at the time of the call, so a test asks for a new one
    // after a change.
    return BrastokGUI::Widgets::makeAutomationMenu (b, b);
}
} // namespace

TEST_F (AutomationMenuTest, SharedSlotMovesBothParametersAndRemovalKeepsTheEntry)
{
    Button a, b;
    a.attachToParameter (gear.parameter ("A"), "A", &gear.manager);
    b.attachToParameter (gear.parameter ("B"), "B", &gear.manager);

    ASSERT_TRUE (choose (buttonMenu (a), "Automation 5"));
    ASSERT_TRUE (choose (buttonMenu (b), "Automation 5"));
    EXPECT_EQ (a.automationNumber, 5);
    EXPECT_EQ (b.automationNumber, 5);

    // One call moves both parameters on slot 5 before it returns, so the values are read without
    // pumping messages.
    gear.manager.setAutomationValue (5, 0.5f);
    EXPECT_FLOAT_EQ (gear.value ("A"), 0.5f);
    EXPECT_FLOAT_EQ (gear.value ("B"), 0.5f);

    // Removal stores slot 0 for the id instead of erasing it, so A keeps its place in the list and
    // the string reads A;0;B;5.
    ASSERT_TRUE (choose (buttonMenu (a), "Remove Automation"));
    EXPECT_EQ (a.automationNumber, 0);
    EXPECT_EQ (gear.manager.getAutomationNumber ("A"), 0);
    EXPECT_EQ (gear.manager.getAutomationString(), "A;0;B;5");

    // A's menu now shows neither a tick nor "Remove Automation"; the host moves B alone.
    EXPECT_EQ (describe (*findItem (buttonMenu (a), "Automation")->subMenu), automationSlots (0, false));
    gear.manager.setAutomationValue (5, 0.9f);
    EXPECT_FLOAT_EQ (gear.value ("A"), 0.5f);
    EXPECT_FLOAT_EQ (gear.value ("B"), 0.9f);

    // Choosing the ticked slot again stores the same binding and adds nothing.
    ASSERT_TRUE (choose (buttonMenu (b), "Automation 5"));
    EXPECT_EQ (gear.manager.getAutomationBindings().size(), 2);
    EXPECT_EQ (gear.manager.getAutomationString(), "A;0;B;5");

    // A panel built later reads the slots again; an id without entry has slot 0.
    Button rebuilt, unknown;
    rebuilt.attachToParameter (gear.parameter ("B"), "B", &gear.manager);
    // The leftover number shows that attaching overwrites the copy with the manager's answer,
    // which is 0 for an id without an entry.
    unknown.automationNumber = 9;
    unknown.attachToParameter (gear.parameter ("switch"), "switch", &gear.manager);
    EXPECT_EQ (rebuilt.automationNumber, 5);
    EXPECT_EQ (unknown.automationNumber, 0);
    EXPECT_EQ (gear.manager.getAutomationNumber ("no such id"), 0);
}

TEST_F (AutomationMenuTest, ChoiceOfAnUnboundWidgetChangesOnlyItsCopy)
{
    struct Case { const char* name; bool withManager; const char* id; };
    for (const auto& c : { Case { "no manager", false, "A" }, Case { "empty id", true, "" } })
    {
        Button button;
        button.bindTo (c.id, c.withManager ? &gear.manager : nullptr);
        button.automationNumber = 4;
        button.readAutomationNumber(); // without a manager the copy stays
        if (! c.withManager)
            EXPECT_EQ (button.automationNumber, 4) << c.name;

        ASSERT_TRUE (choose (buttonMenu (button), "Automation 7")) << c.name;
        EXPECT_EQ (button.automationNumber, 7) << c.name;
        EXPECT_EQ (gear.manager.getAutomationString(), "") << c.name;
    }
}

TEST_F (AutomationMenuTest, MenuFormsOfKnobAndButton)
{
    // Stored before the knob exists, so the knob has to pick up slot 3 while attaching.
    gear.manager.setAutomationNumber ({ "A", 3 });
    TestKnob knob;
    knob.attachToParameter (gear.parameter ("A"), "A", &gear.manager);
    ASSERT_EQ (knob.automationNumber, 3);

    const auto menu = knob.menu();
    EXPECT_EQ (describe (menu), (Lines { "Automation >", "---", "Set To Default", "---", "#1 custom" }));
    EXPECT_EQ (describe (*findItem (menu, "Automation")->subMenu), automationSlots (3, true));

    // Will point at an item owned by menu, which is why the menu is held in a local instead of
    // being a temporary.
    const juce::PopupMenu::Item* valueItem = nullptr;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (it.getItem().customComponent != nullptr)
            valueItem = &it.getItem();
    ASSERT_NE (valueItem, nullptr);
    int width = 0, height = 0;
    valueItem->customComponent->getIdealSize (width, height);
    EXPECT_EQ (width, 60);
    EXPECT_EQ (height, 25);
    EXPECT_FALSE (valueItem->customComponent->isTriggeredAutomatically()) << "a click into the value box closes the menu";

    knob.showAutomationSubmenu = false;
    EXPECT_EQ (describe (knob.menu()), (Lines { "Set To Default", "---", "#1 custom" }));

    // Slot 0: no "Remove Automation". The button's menu holds the submenu only.
    Button button;
    button.attachToParameter (gear.parameter ("B"), "B", &gear.manager);
    EXPECT_EQ (describe (buttonMenu (button)), (Lines { "Automation >" }));
    EXPECT_EQ (describe (*findItem (buttonMenu (button), "Automation")->subMenu), automationSlots (0, false));
    button.showAutomationSubmenu = false;
    EXPECT_TRUE (describe (buttonMenu (button)).empty());
}

TEST_F (AutomationMenuTest, SetToDefaultAndTheValueBox)
{
    TestKnob unbound;
    unbound.setValue (0.6);
    // Building the menu also writes the current value into the knob's value box, as the next check
    // shows.
    const auto unboundMenu = unbound.menu();
    EXPECT_EQ (unbound.valueBox.getText(), unbound.getTextFromValue (0.6)) << "the box shows the current value";
    ASSERT_TRUE (choose (unboundMenu, "Set To Default"));
    EXPECT_EQ (unbound.getValue(), 0.0) << "unbound, the default is 0";

    TestKnob bound;
    bound.attachToParameter (gear.parameter ("A"), "A", &gear.manager);
    bound.setValue (0.8);
    ASSERT_TRUE (choose (bound.menu(), "Set To Default"));
    EXPECT_DOUBLE_EQ (bound.getValue(), 0.25) << "bound, the parameter's default";

    // Committing a text in the open menu sets the value and closes the menus.
    TestWindow window (300, 200);
    window.addAndMakeVisible (bound);
    bound.setBounds (20, 20, 40, 40);
    // The menu may appear only once messages run, so the test waits for one modal component before
    // looking inside.
    BrastokGUI::Widgets::showAutomationMenu (bound, bound, bound.menu());
    ASSERT_TRUE (pumpUntil ([] { return openModalCount() == 1; }));
    EXPECT_TRUE (bound.valueBoxHolder.isShowing()) << "the value box sits inside the open menu";
    const int holderWidth = bound.valueBoxHolder.getWidth(), holderHeight = bound.valueBoxHolder.getHeight();
    // The box starts half the holder's height from the left and takes the rest: a holder of 60 x
    // 25 gives x = 12 and a width of 48.
    EXPECT_EQ (bound.valueBox.getBounds(), juce::Rectangle<int> (holderHeight / 2, 0, holderWidth - holderHeight / 2, holderHeight));
    snapshot (window, "menu-open");

    // The synchronous notification runs the commit inside setText, so the value and the closed
    // menu are checked at once; the parameter is waited for with the message loop.
    bound.valueBox.setText ("0.75", juce::sendNotificationSync);
    EXPECT_DOUBLE_EQ (bound.getValue(), 0.75);
    EXPECT_EQ (openModalCount(), 0);
    ASSERT_TRUE (pumpUntil ([&] { return gear.value ("A") == 0.75f; }));
}

TEST_F (AutomationMenuTest, WidgetDeletedWhileItsMenuIsOpen)
{
    TestWindow window (300, 200);
    auto knob = std::make_unique<TestKnob>();
    auto button = std::make_unique<Button>();
    button->attachToParameter (gear.parameter ("switch"), "switch", &gear.manager);
    for (juce::Component* c : { (juce::Component*) knob.get(), (juce::Component*) button.get() })
        window.addAndMakeVisible (c);
    knob->setBounds (10, 10, 40, 40);
    button->setBounds (100, 10, 60, 30);

    // Kept in a local so that its items can still be run after the knob is gone.
    const auto knobMenu = knob->menu();
    BrastokGUI::Widgets::showAutomationMenu (*knob, *knob, knobMenu);
    ASSERT_TRUE (pumpUntil ([] { return openModalCount() == 1; }));
    // Deleting the owner must take the open menu down at once, as no messages are pumped before
    // the count is read.
    knob.reset();
    EXPECT_EQ (openModalCount(), 0);
    EXPECT_TRUE (choose (knobMenu, "Automation 2")) << "an item of a deleted widget runs and does nothing";
    EXPECT_TRUE (choose (knobMenu, "Set To Default"));
    pumpFor (100);

    window.click (*button, { 30, 12 }, juce::ModifierKeys::rightButtonModifier);
    ASSERT_TRUE (pumpUntil ([] { return openModalCount() == 1; }));
    EXPECT_TRUE (button->isAutomationMenuShowing());
    button.reset();
    EXPECT_EQ (openModalCount(), 0);
    pumpFor (100);
    EXPECT_EQ (gear.manager.getAutomationString(), "");
}

// The automation thread moves the bound parameters while the message thread assigns and removes
// slots through menu actions: the reader never waits, allocates or sees a half-built list.
TEST_F (AutomationMenuTest, AutomationThreadStaysAllocationFreeWhileMenusEditSlots)
{
    if (! AllocGuard::available())
        GTEST_SKIP() << "allocation counting needs the sanitizer build";

    Button a, b;
    ComboBox c;
    c.setItems ("x;y;z");
    a.attachToParameter (gear.parameter ("A"), "A", &gear.manager);
    b.attachToParameter (gear.parameter ("B"), "B", &gear.manager);
    c.attachToParameter (gear.parameter ("choice"), "choice", &gear.manager);

    // The framework's attachments answer a change from another thread by posting one update message,
    // which stays pending until the message loop runs (it does not run during the loop below). The
    // first post happens here, outside the guard: the framework's message queue allocates when a post
    // finds it empty.
    std::thread ([&] {
        for (auto* id : { "A", "B", "choice" })
            gear.parameter (id).setValueNotifyingHost (0.5f);
    }).join();

    std::atomic<bool> stop { false };
    std::atomic<int> rounds { 0 };
    std::atomic<std::size_t> allocations { 0 };
    std::thread automation ([&] {
        // The guard has to count for this thread alone: the message thread builds menus and
        // strings all the while, yet the total is expected to be 0.
        AllocGuard guard;
        for (int i = 0; ! stop.load(); ++i)
        {
            // Slots run through 1..18 and values through 0.00..0.99; round 118 sends 0.18 to slot
            // 11.
            gear.manager.setAutomationValue (1 + i % 18, (float) (i % 100) / 100.0f);
            rounds.fetch_add (1);
        }
        // Frees count as well, so this thread may not be the one that releases a list the menus
        // have replaced.
        allocations = guard.allocations() + guard.frees();
    });

    // The factor 7 takes the combo box through all 18 slots in another order than A, and the two
    // meet when i is a multiple of 3: at i = 3 both choose slot 4. In those passes B asks for
    // removal instead of a slot.
    for (int i = 0; i < 3000; ++i)
    {
        choose (buttonMenu (a), "Automation " + juce::String (1 + i % 18));
        choose (BrastokGUI::Widgets::makeAutomationMenu (c, c), "Automation " + juce::String (1 + (i * 7) % 18));
        if (i % 3 == 0)
            choose (buttonMenu (b), "Remove Automation");
        else
            choose (buttonMenu (b), "Automation " + juce::String (1 + (i * 5) % 18));
    }
    choose (buttonMenu (a), "Automation 7");
    choose (buttonMenu (b), "Automation 11");
    choose (BrastokGUI::Widgets::makeAutomationMenu (c, c), "Remove Automation");

    // Holds the end back until the other thread has done at least 1000 rounds, so a late start
    // cannot leave the count without meaning.
    while (rounds.load() < 1000)
        std::this_thread::yield();
    stop = true;
    automation.join();
    EXPECT_EQ (allocations.load(), 0u);

    // The final assignments act, and nothing else does.
    gear.manager.setAutomationValue (7, 0.3f);
    gear.manager.setAutomationValue (11, 0.6f);
    // Taken after the writes to 7 and 11, so the later comparison shows only what the other
    // sixteen slots do.
    const float choiceBefore = gear.value ("choice");
    for (int n : { 1, 2, 3, 4, 5, 6, 8, 9, 10, 12, 13, 14, 15, 16, 17, 18 })
        gear.manager.setAutomationValue (n, 1.0f);
    EXPECT_FLOAT_EQ (gear.value ("A"), 0.3f);
    EXPECT_FLOAT_EQ (gear.value ("B"), 0.6f);
    EXPECT_EQ (gear.value ("choice"), choiceBefore);
    // Entries keep the order in which they were first stored: choice got its slot in pass 0, while
    // B had nothing to remove then and was first assigned in pass 1.
    EXPECT_EQ (gear.manager.getAutomationString(), "A;7;choice;0;B;11");
}
