/*
 * Drives the same menu as a user would: it sits in a real window, clicks go through mouse events,
 * and popup menus and timers run because the message loop is pumped. Parameter and preset rows are
 * added, chosen, learnt and removed in one pass. Only the file dialogs stay scripted, and MIDI
 * still comes in through block().
 */
#include "gui/theme/NativeTheme.h"
#include "tests/presets/MidiMenuFixture.h"
#include "tests/support/GuiTest.h"

using namespace vandrel::test;

namespace
{
struct MidiMenuWindowTest : ::testing::Test, MidiMenuRig
{
    MidiMenuWindowTest()
    {
        menu.setLookAndFeel (&theme);
        window.addAndMakeVisible (menu);
        menu.setBounds (0, 0, 400, 380);
    }

    // The theme is a member of this struct and is destroyed before the menu in the rig base, so
    // the menu must drop it here. Popups that a failed test left open are closed first.
    ~MidiMenuWindowTest() override
    {
        juce::PopupMenu::dismissAllActiveMenus();
        menu.setLookAndFeel (nullptr);
    }

    static juce::Point<int> centreOf (const juce::Component& c) { return c.getLocalBounds().getCentre(); }

    void click (juce::Component& c) { window.click (c, centreOf (c)); }

    // Clicks the item `text` of the open popup menu with events sent through the menu window's own peer,
    // as the windowing system delivers them.
    void clickMenuItem (const juce::String& text)
    {
        // The popup opens asynchronously, so the loop is pumped until exactly one modal component
        // is there.
        ASSERT_TRUE (pumpUntil ([] { return openModalCount() == 1; })) << "no menu opened";
        auto* menuWindow = juce::Component::getCurrentlyModalComponent();
        ASSERT_NE (menuWindow, nullptr);
        juce::Component* item = nullptr;
        // The item components are internal to JUCE's popup, so they are found by the title that
        // they give to accessibility clients.
        for (auto* child : menuWindow->getChildren())
            if (auto* handler = child->getAccessibilityHandler(); handler != nullptr && handler->getTitle() == text)
                item = child;
        ASSERT_NE (item, nullptr) << text;
        auto* peer = menuWindow->getPeer();
        ASSERT_NE (peer, nullptr);

        // The event position is relative to the popup window, as its peer expects, not to the
        // item.
        const auto at = menuWindow->getLocalPoint (item, centreOf (*item)).toFloat();
        const auto send = [&] (juce::ModifierKeys mods) {
            juce::Desktop::setMousePosition (menuWindow->localPointToGlobal (at).roundToInt());
            // The global modifier state is set along with the event's own, so code that reads
            // either one sees the same button.
            juce::ModifierKeys::currentModifiers = mods;
            peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, mods, juce::MouseInputSource::defaultPressure,
                                    juce::MouseInputSource::defaultOrientation, juce::Time::currentTimeMillis());
        };
        // A move without buttons puts the mouse over the item first; the press and the release
        // follow as separate events.
        send ({});
        pumpFor (300); // a menu ignores releases in its first 250 ms
        send (juce::ModifierKeys::leftButtonModifier);
        pumpFor (20);
        send ({});
        EXPECT_TRUE (pumpUntil ([] { return openModalCount() == 0; })) << "the menu stayed open";
        pumpFor (50); // the item's action is posted
    }

    NativeGUI::NativeTheme theme;
    TestWindow window { 400, 380 };
};
} // namespace

TEST_F (MidiMenuWindowTest, RowsAreAddedChosenLearntAndRemovedByClicks)
{
    click (footer<MidiMenuParameterFooter>().addButton);
    click (footer<MidiMenuParameterFooter>().addButton);
    auto rows = rowsOf<MidiMenuItem>();
    ASSERT_EQ (rows.size(), 2u);
    auto& row = *rows[0];
    EXPECT_FALSE (row.learnButton.isEnabled());

    click (row.selectButton);
    clickMenuItem ("Cab Mix");
    EXPECT_EQ (row.selectButton.text, "Cab Mix");
    EXPECT_TRUE (inUse ("Cab Mix"));
    EXPECT_TRUE (row.learnButton.isEnabled());

    click (row.learnButton);
    EXPECT_EQ (row.learnButton.text, "Learning...");
    // No poll is called by hand here. The block binds the controller, and the row's own running
    // timer must then restore the text.
    block ({ cc (14, 0) });
    EXPECT_TRUE (pumpUntil ([&] { return row.learnButton.text == "Learn"; }, 1000)) << "the 100 ms poll";
    EXPECT_EQ (controllerOf ("Cab Mix"), 14);

    // The second row's chooser greys out Cab Mix; it takes Routing.
    click (rows[1]->selectButton);
    clickMenuItem ("Routing");
    EXPECT_EQ (rows[1]->selectButton.text, "Routing");

    // A preset row: the menu, the (scripted) dialog, then Learn is enabled by the menu's tick.
    click (footer<MidiMenuPresetFooter>().addButton);
    auto& preset = *rowsOf<MidiMenuPresetItem>()[0];
    click (preset.selectButton);
    clickMenuItem ("Select User Preset ...");
    ASSERT_EQ (dialogs.shown.size(), 1u);
    dialogs.answer (userPreset ("Lead Tone.zqpreset").getFullPathName());
    EXPECT_TRUE (pumpUntil ([&] { return preset.learnButton.isEnabled(); }, 1000));
    EXPECT_EQ (preset.selectButton.text, "Lead Tone");
    // Gives the preset's switch a number directly, without a learn.
    midi.switches.getReference (0).program = 4;
    window.moveAway();
    window.repaint();
    pumpFor (50);
    snapshot (window, "menu");

    // "x" on the Routing row frees Routing; "x" on Cab Mix clears its controller.
    click (rows[1]->removeButton);
    // The row of Cab Mix has to survive this, as the reference to it is used for the next click.
    EXPECT_EQ (rowsOf<MidiMenuItem>().size(), 1u);
    EXPECT_FALSE (inUse ("Routing"));
    click (row.removeButton);
    EXPECT_TRUE (rowsOf<MidiMenuItem>().empty());
    EXPECT_EQ (controllerOf ("Cab Mix"), -1);
    // Removing parameter rows must leave the switches alone.
    EXPECT_EQ (midi.switches.size(), 1) << "the preset row stays";
    pumpFor (50);
}
