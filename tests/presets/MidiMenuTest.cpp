/*
 * Runs the menu step by step on the test's own thread: button callbacks are called directly, ticks
 * are run through timerCallback() and MIDI comes in through block(). A row's edit lands in the
 * shared midi manager, block() completes a learn there, and the row notices only at its next poll.
 * Changes made straight on the manager reach the rows after rebuildRequested is set and the menu
 * ticks. The checks therefore read both ends, manager state and row texts, and the order of block,
 * poll and tick matters.
 */
#include "core/FolderPaths.h"
#include "gui/theme/NativeTheme.h"
#include "tests/presets/MidiMenuFixture.h"
#include "tests/support/GuiTest.h"
#include "tests/support/MenuRows.h"

namespace
{
// GoogleTest builds a new fixture object for each test, so inheriting the rig gives each one its
// own manager and menu, and bindings learnt in one test do not reach the next.
struct MidiMenuTest : ::testing::Test, vandrel::test::MidiMenuRig
{
};

using vandrel::test::MenuRow;
} // namespace

TEST_F (MidiMenuTest, ParameterLearnTakesTheNextControllerOrProgramFromTheAudioSide)
{
    auto& cabMix = addParameterRow();
    choose (cabMix, "Cab Mix");
    // The checks below use the bare index 9, so this stops the test early if the parameter order
    // ever changes.
    ASSERT_EQ (index ("Cab Mix"), 9);

    // The learn is one shared slot in the manager: learnIndex names the waiting parameter, and -1
    // means that nobody waits.
    cabMix.learnButton.onClick();
    EXPECT_EQ (cabMix.learnButton.text, "Learning...");
    EXPECT_EQ (midi.learnIndex, 9);
    EXPECT_TRUE (midi.getLearnFlag (9));

    // The binding is stored and the slot freed inside the block. The button text is the row's own
    // state and changes only when the row polls, which is why timerCallback() follows. The
    // controller's value, 0 here, plays no part in the binding.
    block ({ cc (14, 0) });
    EXPECT_EQ (midi.getMidiCC (9), 14);
    EXPECT_EQ (midi.learnIndex, -1);
    EXPECT_FALSE (midi.getLearnFlag (9));
    cabMix.timerCallback();
    EXPECT_EQ (cabMix.learnButton.text, "Learn");
    EXPECT_FALSE (cabMix.isLearning());

    // With the learn over, the same controller now moves the parameter: the top value 127 arrives
    // as 1.0.
    block ({ cc (14, 127) });
    EXPECT_EQ (parameters.parameterState.getParameter ("cabmix")->getValue(), 1.0f);

    // A program change's number carries the bank select digits.
    auto& amp = addParameterRow();
    choose (amp, "Amp Power");
    amp.learnButton.onClick();
    // Controllers 0 and 32 supply the hundreds and tens: 1 * 100 + 2 * 10 + 3 = 123. They must not
    // complete the learn themselves, or Amp Power would end up on 0 instead of 123.
    block ({ cc (0, 1), cc (32, 2), program (3) });
    EXPECT_EQ (controllerOf ("Amp Power"), 123);
    EXPECT_EQ (controllerOf ("Cab Mix"), 14);

    // A learn in another row (parameter or preset) ends this row's wait at its next poll.
    cabMix.learnButton.onClick();
    // This click takes over the single learn slot while cabMix still waits, so cabMix has to find
    // out by polling that the slot is no longer its own.
    amp.learnButton.onClick();
    cabMix.timerCallback();
    EXPECT_EQ (cabMix.learnButton.text, "Learn");
    amp.timerCallback();
    EXPECT_EQ (amp.learnButton.text, "Learning...");

    auto& preset = addPresetRow();
    pickUserPreset (preset, userPreset ("Lead.zqpreset"));
    // A preset learn uses the same slot as a parameter learn, so it ends amp's wait too.
    preset.learnButton.onClick();
    amp.timerCallback();
    EXPECT_EQ (amp.learnButton.text, "Learn");
    block ({ cc (50, 0) });
    EXPECT_EQ (controllerOf ("Amp Power"), 123) << "the ended learn binds nothing";

    // A row removed while it waits takes its learn with it: the next controller binds nothing.
    amp.learnButton.onClick();
    // Removal has to free the slot as well as the binding. Otherwise controller 60 would bind a
    // parameter whose row is gone, and the last check would read 60 instead of -1.
    amp.removeButton.onClick();
    EXPECT_EQ (midi.learnIndex, -1);
    block ({ cc (60, 0) });
    EXPECT_EQ (controllerOf ("Amp Power"), -1);
}

TEST_F (MidiMenuTest, PresetLearnTakesAProgramThatNoParameterUses)
{
    auto& cabMix = addParameterRow();
    choose (cabMix, "Cab Mix");
    // Puts number 14 into the parameter map, so that program 14 below collides with it.
    midi.setMidiCC ("Cab Mix", 14);

    auto& row = addPresetRow();
    pickUserPreset (row, userPreset ("Clean.zqpreset"));
    row.learnButton.onClick();
    // A preset learn is marked by -2 instead of a parameter index, and learnSwitchIndex then tells
    // which entry of switches is waiting.
    EXPECT_EQ (midi.learnIndex, -2);
    EXPECT_EQ (midi.learnSwitchIndex, 0);

    // With both bank digits at 0 the number is 0 * 100 + 0 * 10 + 14 = 14. Controllers and
    // programs share one number space, so 14 already belongs to Cab Mix; the learn refuses it and
    // keeps waiting.
    block ({ cc (0, 0), cc (32, 0), program (14) });
    row.timerCallback();
    EXPECT_EQ (row.learnButton.text, "Learning...") << "14 moves Cab Mix";
    EXPECT_EQ (midi.switches[0].program, -1);

    // The bank digits still count as 0, so the number is 5, which no parameter uses, and the learn
    // completes.
    block ({ program (5) });
    row.timerCallback();
    EXPECT_EQ (row.learnButton.text, "Learn");
    EXPECT_EQ (midi.learnIndex, -1);
    ASSERT_EQ (midi.switches.size(), 1);
    EXPECT_EQ (midi.switches[0].program, 5);
    // The scene text is a list of path;number; pairs. Only its end is compared because the path
    // depends on the test's folder.
    EXPECT_TRUE (midi.scenesToString().endsWith (";5;"));
}

TEST_F (MidiMenuTest, RowsFollowTheManagerAndTheFooters)
{
    // Turns the row list into text so that order and kinds can be compared at once. The last name
    // is the fallback for a row that matches none of the casts.
    const auto types = [this] {
        juce::StringArray names;
        for (auto* row : menu.rows)
            names.add (dynamic_cast<MidiMenuHeader*> (row) != nullptr               ? "header"
                       : dynamic_cast<MidiMenuItem*> (row) != nullptr               ? "parameter"
                       : dynamic_cast<MidiMenuParameterFooter*> (row) != nullptr    ? "parameter footer"
                       : dynamic_cast<MidiMenuPresetItem*> (row) != nullptr         ? "preset"
                                                                                    : "preset footer");
        return names.joinIntoString (", ");
    };
    menu.setBounds (0, 0, 400, 380);
    EXPECT_EQ (types(), "header, parameter footer, header, preset footer");
    // Four rows of 30 pixels each.
    EXPECT_EQ (menu.content.getHeight(), 120);
    EXPECT_EQ (rowsOf<MidiMenuHeader>()[0]->title, "Midi Parameters");
    EXPECT_EQ (rowsOf<MidiMenuHeader>()[1]->title, "Preset Midi Switch");

    // One binding and one switch with a number; a switch without one is not shown.
    midi.setMidiCC ("Input Volume", 7);
    midi.switches.add ({ juce::File ("/p/Input Volume.zqpreset"), 4 }); // named like the bound parameter
    midi.switches.add ({ juce::File ("/p/Unlearnt.zqpreset"), -1 });
    // The manager was edited directly, without going through a row, so the menu must be told to
    // build its rows again; that happens at the tick, not here.
    midi.rebuildRequested = true;
    menu.timerCallback();
    EXPECT_EQ (types(), "header, parameter, parameter footer, header, preset, preset footer");
    // Six rows of 30, as the switch with program -1 gets no row: 6 * 30 = 180.
    EXPECT_EQ (menu.content.getHeight(), 180);
    auto* bound = rowsOf<MidiMenuItem>()[0];
    auto* preset = rowsOf<MidiMenuPresetItem>()[0];
    EXPECT_EQ (bound->selectButton.text, "Input Volume");
    // Parameter and preset rows may carry the same text, since each is looked up in its own list:
    // one in the bindings, the other in the switches.
    EXPECT_EQ (preset->selectButton.text, "Input Volume");
    EXPECT_TRUE (bound->learnButton.isEnabled());
    EXPECT_TRUE (preset->learnButton.isEnabled());
    EXPECT_FALSE (inUse ("Input Volume")) << "a binding from the manager greys nothing out";

    // A row added by the footer is shown at once, without a tick, and starts with no parameter, so
    // there is nothing to learn for yet.
    auto& empty = addParameterRow();
    EXPECT_EQ (types(), "header, parameter, parameter, parameter footer, header, preset, preset footer");
    EXPECT_EQ (menu.content.getHeight(), 210);
    EXPECT_EQ (empty.selectButton.text, "");
    EXPECT_FALSE (empty.learnButton.isEnabled());
    // The new row sits directly below the bound one, one row height of 30 further down.
    EXPECT_EQ (empty.getY(), bound->getY() + 30);

    // Removing: the bound row frees its parameter; the empty row and the preset row change no binding.
    const auto map = midi.midiMapToString();
    empty.removeButton.onClick();
    preset->removeButton.onClick();
    // The map text covers parameter bindings only, so it must be unchanged after an empty row and
    // a preset row are gone.
    EXPECT_EQ (midi.midiMapToString(), map);
    // Only the entry with program 4 went with its row; the one with -1 had no row to be removed
    // by.
    EXPECT_EQ (midi.switches.size(), 1) << "the switch without a number stays";
    bound->removeButton.onClick();
    EXPECT_EQ (controllerOf ("Input Volume"), -1);
    EXPECT_FALSE (inUse ("Input Volume"));
    EXPECT_EQ (types(), "header, parameter footer, header, preset footer");
    EXPECT_EQ (menu.content.getHeight(), 120);

    // The menu's actions are 0 to 3. The numbers just outside that range must open no dialog.
    for (int action : { 4, -1 })
        menu.menuAction (action);
    EXPECT_TRUE (dialogs.shown.empty());
}

TEST_F (MidiMenuTest, ALoadedMapIsMergedAndShownAtTheNextTick)
{
    auto& row = addParameterRow();
    choose (row, "Gate Threshold");
    midi.setMidiCC ("Gate Threshold", 3);
    // Routing is bound in the manager but has no row yet. This gives the load one binding to keep
    // (Gate Threshold), one to overwrite (Routing 8 to 9) and one to add (Cab Mix).
    midi.setMidiCC ("Routing", 8);

    const auto file = juce::File (getMidiFolder()).getChildFile ("live.zqmidi");
    file.replaceWithText ("Routing;9;Cab Mix;21;");
    menu.menuAction (0);
    ASSERT_EQ (dialogs.shown.size(), 1u);
    dialogs.answer (file.getFullPathName());
    // Answering the dialog changes the manager only, so the single row added by hand is still the
    // only one.
    EXPECT_EQ (rowsOf<MidiMenuItem>().size(), 1u) << "rows change only at the tick";

    menu.timerCallback();
    juce::StringArray shown;
    for (auto* r : rowsOf<MidiMenuItem>())
        shown.add (r->selectButton.text + " " + juce::String (midi.getMidiCC (midi.parameterNames.indexOf (r->selectButton.text))));
    // Gate Threshold keeps 3 although the file does not name it, which shows a merge and not a
    // replacement. The rows come in parameter order, here indices 2, 4 and 9.
    EXPECT_EQ (shown.joinIntoString (", "), "Gate Threshold 3, Routing 9, Cab Mix 21");
}

TEST_F (MidiMenuTest, ChooserListsEveryParameterAndMovesTheController)
{
    auto& a = addParameterRow();
    auto& b = addParameterRow();
    choose (a, "Routing");
    b.createMenu();

    // In each entry the first flag marks a section header and the second a separator; ordinary
    // items have both false.
    std::vector<MenuRow> expected { { true, false, "Main Plug-In Parameters", false } };
    static const juce::StringArray main { "Input Volume", "Output Volume", "Gate Threshold", "Double Tracker", "Routing", "Amp Power",
                                          "Pre Section Power", "Post Section Power", "Cab Section Power", "Cab Mix", "Internal" };
    juce::StringArray texts;
    for (const auto& name : main)
        texts.add (name);
    for (int n = 1; n <= 18; ++n)
        texts.add ("Automation " + juce::String (n));
    for (int i = 0; i < texts.size(); ++i)
    {
        // There are 11 main names, so at i = 11, just before "Automation 1", the separator and the
        // second header go in.
        if (i == main.size())
        {
            expected.push_back ({ false, true, "", false });
            expected.push_back ({ true, false, "Automation Parameters", false });
        }
        // toRawUTF8() points into the string held by texts, which stays alive and unchanged until
        // the comparison below.
        expected.push_back ({ false, false, texts[i].toRawUTF8(), false });
    }
    expected.push_back ({ false, false, "aux1", false });
    expected.push_back ({ false, false, "aux2", false });

    // "Routing" is held by row a: disabled in every chooser, ticked in a's.
    auto items = vandrel::test::menuItems (b.parameterMenu);
    // 1 header + 11 main items + separator and header + 18 automation items + 2 aux items = 34
    // rows.
    ASSERT_EQ (items.size(), expected.size());
    // Routing is parameter 4, and the header ahead of it makes it item 5. It is checked here by
    // itself and then enabled again, so that the whole list can be compared with plain rows.
    EXPECT_FALSE (items[5].isEnabled);
    items[5].isEnabled = true;
    vandrel::test::expectMenuRows (items, expected);
    a.createMenu();
    const auto* own = findItem (a.parameterMenu, "Routing");
    EXPECT_TRUE (own->isTicked && ! own->isEnabled);

    // A's controller moves to the next name chosen in a; an empty row keeps the chosen name's own.
    midi.setMidiCC ("Routing", 20);
    midi.setMidiCC ("aux2", 30);
    // Row a stands for Routing, so its controller 20 travels to Cab Mix, Routing is left with -1,
    // and the in-use flag moves along.
    choose (a, "Cab Mix");
    EXPECT_EQ (controllerOf ("Cab Mix"), 20);
    EXPECT_EQ (controllerOf ("Routing"), -1);
    EXPECT_FALSE (inUse ("Routing"));
    EXPECT_TRUE (inUse ("Cab Mix"));
    // Row b had no parameter and so no controller to bring; aux2 keeps its 30. Only the next
    // choice moves that 30 on to aux1.
    choose (b, "aux2");
    EXPECT_EQ (controllerOf ("aux2"), 30);
    choose (b, "aux1");
    EXPECT_EQ (controllerOf ("aux1"), 30);
    EXPECT_EQ (controllerOf ("aux2"), -1);

    // A row without a controller disappears in a rebuild, and its name is free again.
    auto& c = addParameterRow();
    choose (c, "Internal");
    // A rebuild makes rows from the bindings. Internal never got a controller, so its row is
    // dropped and its flag must be cleared, or the name would stay greyed out with no row to free
    // it.
    midi.rebuildRequested = true;
    menu.timerCallback();
    EXPECT_FALSE (inUse ("Internal"));
    EXPECT_TRUE (inUse ("Cab Mix")) << "a name that a row still shows keeps its flag";
    // The row is fetched again from the menu, since a, b and c belong to the list from before the
    // rebuild.
    auto* shown = rowsOf<MidiMenuItem>()[0];
    shown->createMenu();
    EXPECT_TRUE (findItem (shown->parameterMenu, "Internal")->isEnabled);
}

TEST_F (MidiMenuTest, LayoutFollowsTheRowAndMenuFigures)
{
    MidiMenuItem row (midi);
    row.setSize (300, 30);
    // Buttons keep a 2 pixel margin, which makes them 26 high in a 30 pixel row. From the right:
    // remove starts at 300 - 2 - 26 = 272 and learn at 272 - 2 - 100 = 170.
    EXPECT_EQ (row.selectButton.getBounds(), juce::Rectangle<int> (2, 2, 116, 26));
    EXPECT_EQ (row.removeButton.getBounds(), juce::Rectangle<int> (272, 2, 26, 26));
    EXPECT_EQ (row.learnButton.getBounds(), juce::Rectangle<int> (170, 2, 100, 26));
    MidiMenuPresetFooter footer;
    footer.setSize (300, 30);
    EXPECT_EQ (footer.addButton.getBounds(), row.removeButton.getBounds());
    // Far too small for the fixed-width buttons, so the remaining width for the select button has
    // to be clamped to 0.
    row.setSize (6, 3);
    EXPECT_EQ (row.selectButton.getWidth(), 0) << "never negative";

    // The strip under the list is drawn darker than the list's background.
    NativeGUI::NativeTheme theme;
    juce::Component parent;
    parent.setSize (400, 420);
    parent.addAndMakeVisible (menu);
    menu.setLookAndFeel (&theme);
    struct Case
    {
        // List and strip together fill the height: 323 + 29 = 352 and 324 + 56 = 380. The button
        // ends 4 pixels above the bottom in both cases: 27 + 352 - 52 + 21 = 348 and 380 - 52 + 48
        // = 376.
        int y, height, list, strip, button;
    };
    for (const auto c : { Case { 27, 352, 323, 29, 21 }, Case { 0, 380, 324, 56, 48 } })
    {
        SCOPED_TRACE (c.y);
        menu.setBounds (0, c.y, 400, c.height);
        EXPECT_EQ (menu.viewport.getBounds(), juce::Rectangle<int> (0, 0, 400, c.list));
        EXPECT_EQ (menu.menuButton.getBounds(), juce::Rectangle<int> (304, c.y + c.height - 52, 92, c.button));
        const auto image = vandrel::test::snapshot (menu, "y" + juce::String (c.y));
        // Samples the last line of the list and then the last line of the strip, where black is
        // blended in at 76/255, about 30 percent.
        EXPECT_TRUE (vandrel::test::pixelNear (image, 20, c.list - 1, juce::Colour (0xFF393939)));
        EXPECT_TRUE (vandrel::test::pixelNear (image, 20, c.list + c.strip - 1,
                                               juce::Colour (0xFF393939).interpolatedWith (juce::Colours::black, 0x4C / 255.0f)));
    }
    // Rows keep 4 pixels free on each side and leave room for the scroll bar: 400 minus its
    // thickness minus 8.
    EXPECT_EQ (menu.rows[0]->getBounds(), juce::Rectangle<int> (4, 0, 400 - menu.viewport.getScrollBarThickness() - 8, 30));
    // The theme is a local and dies before the menu, which belongs to the fixture, so the menu
    // must let go of it first.
    menu.setLookAndFeel (nullptr);
}

TEST_F (MidiMenuTest, PresetRowsPickAUserPresetThroughTheDialog)
{
    auto& row = addPresetRow();
    EXPECT_EQ (row.selectButton.text, "Select Preset...");
    EXPECT_EQ (row.findSwitch(), -1);
    EXPECT_FALSE (row.learnButton.isEnabled());

    // Cancel: nothing changes, yet the user presets folder was made for the dialog.
    juce::File (getUserPresetsFolder()).deleteRecursively();
    // An empty file makes pickUserPreset() cancel the dialog.
    pickUserPreset (row, {});
    EXPECT_TRUE (juce::File (getUserPresetsFolder()).isDirectory());
    EXPECT_EQ (dialogs.shown.back().request.title, "Select Preset");
    EXPECT_EQ (dialogs.shown.back().request.folder, getUserPresetsFolder());
    EXPECT_EQ (dialogs.shown.back().request.patterns, "*.zqpreset");
    EXPECT_TRUE (midi.switches.isEmpty());
    EXPECT_EQ (row.selectButton.text, "Select Preset...");

    // The factory item opens the shared "Presets/" folder.
    const auto presetMenu = row.createPresetMenu();
    // The item pointer refers into presetMenu, so that menu has to stay alive in a local while the
    // action runs.
    findItem (presetMenu, "Select Factory Preset ...")->action();
    EXPECT_EQ (dialogs.shown.back().request.folder, getDataFolder() + "/Presets/");
    dialogs.cancel();

    // A new file: one switch without a number; the row shows its name and no longer opens the menu.
    const auto lead = userPreset ("Lead.zqpreset");
    pickUserPreset (row, lead);
    ASSERT_EQ (midi.switches.size(), 1);
    EXPECT_EQ (midi.switches[0].preset, lead);
    EXPECT_EQ (midi.switches[0].program, -1);
    EXPECT_EQ (row.selectButton.text, "Lead");
    EXPECT_FALSE (row.learnButton.isEnabled());
    // Choosing a file does not enable Learn by itself; the menu does so at its tick, once the row
    // has a switch.
    menu.timerCallback();
    EXPECT_TRUE (row.learnButton.isEnabled());
    // With its callback gone, the select button can no longer give this row another file.
    EXPECT_TRUE (row.selectButton.onClick == nullptr);

    // The same file under another case: no switch added; the row stands for the held one.
    midi.switches.getReference (0).program = 6;
    auto& second = addPresetRow();
    // The match ignores case, so no duplicate entry is made and findSwitch() gives 0. The row's
    // label and its Learn button nevertheless stay as they are on an empty row.
    pickUserPreset (second, juce::File (lead.getFullPathName().toUpperCase()));
    EXPECT_EQ (midi.switches.size(), 1);
    EXPECT_EQ (second.findSwitch(), 0);
    EXPECT_EQ (second.selectButton.text, "Select Preset...");
    menu.timerCallback();
    EXPECT_FALSE (second.learnButton.isEnabled());

    // A path holding ";" would break the scene text: refused with a warning, never stored or written.
    auto& third = addPresetRow();
    // The semicolon separates the fields of the scene text, so a path that contains one could not
    // be read back.
    pickUserPreset (third, userPreset ("a;b.zqpreset"));
    EXPECT_EQ (midi.switches.size(), 1);
    EXPECT_EQ (third.selectButton.text, "Select Preset...");
    EXPECT_EQ (dialogs.warnings.size(), 1);
    EXPECT_FALSE (midi.scenesToString().contains ("a;b"));

    // Remove takes the first switch of the file, whichever row shows it; an empty row removes nothing.
    midi.switches.add ({ userPreset ("Other.zqpreset"), 2 });
    // Two switches exist now, Lead and Other. The third row never got a file, so its removal
    // leaves both.
    third.removeButton.onClick();
    EXPECT_EQ (midi.switches.size(), 2);
    // This row matches Lead, so Lead's entry goes, and the first row, which still shows that file,
    // finds nothing any more.
    second.removeButton.onClick();
    ASSERT_EQ (midi.switches.size(), 1);
    EXPECT_EQ (midi.switches[0].preset.getFileName(), "Other.zqpreset");
    EXPECT_EQ (row.findSwitch(), -1);
}

TEST_F (MidiMenuTest, RemovingAWaitingPresetRowEndsOnlyItsOwnLearn)
{
    midi.switches.add ({ userPreset ("A.zqpreset"), 1 });
    midi.switches.add ({ userPreset ("B.zqpreset"), 2 });
    midi.rebuildRequested = true;
    menu.timerCallback();
    auto rows = rowsOf<MidiMenuPresetItem>();
    ASSERT_EQ (rows.size(), 2u);

    // B waits; removing A shifts B up, and B's learn still lands on B.
    rows[1]->learnButton.onClick();
    // B's entry moves from index 1 to 0, so the waiting learn has to move with it; one left at
    // index 1 would point past the end. The pointer rows[0] is not used after this.
    rows[0]->removeButton.onClick();
    block ({ cc (0, 0), cc (32, 0), program (9) });
    ASSERT_EQ (midi.switches.size(), 1);
    EXPECT_EQ (midi.switches[0].preset.getFileName(), "B.zqpreset");
    // The row's poll runs before its new number is read.
    rows[1]->timerCallback();
    EXPECT_EQ (midi.switches[0].program, 9);

    // Removing the waiting row itself: the next program recalls instead of binding.
    rows[1]->learnButton.onClick();
    rows[1]->removeButton.onClick();
    EXPECT_EQ (midi.learnIndex, -1);
    // The learn was given up with the row, so this program must not bring back an entry or bind
    // one.
    block ({ program (9) });
    EXPECT_TRUE (midi.switches.isEmpty());
}

TEST_F (MidiMenuTest, FilesAreSavedAndLoadedThroughTheDialogs)
{
    struct Case
    {
        int action;
        const char* title;
        juce::String folder;
        const char* pattern;
        int flags;
    };
    const int open = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;
    // The save flags are JUCE's saveMode (2) + canSelectFiles (4) + warnAboutOverwriting (128) =
    // 134, so overwriting a file asks first.
    const Case cases[] = {
        { 0, "Load Midi Preset", getMidiFolder(), "*.zqmidi", open },
        { 1, "Load Scene Preset", getSceneFolder(), "*.zqscene", open },
        { 2, "Save Midi Preset", getMidiFolder(), "*.zqmidi", 134 },
        { 3, "Save Scene Preset", getSceneFolder(), "*.zqscene", 134 },
    };
    for (const auto& c : cases)
    {
        menu.menuAction (c.action);
        const auto& request = dialogs.shown.back().request;
        EXPECT_EQ (request.title, c.title);
        EXPECT_EQ (request.folder, c.folder);
        EXPECT_EQ (request.patterns, c.pattern);
        EXPECT_EQ (request.flags, c.flags) << c.title;
        dialogs.cancel();
    }
    const auto items = vandrel::test::menuItems (menu.createMenu());
    const MenuRow menuRows[] = { { false, false, "Load Midi Preset ...", false }, { false, false, "Load Scene Preset...", false },
                                 { false, true, "", false }, { false, false, "Save Midi Preset ...", false },
                                 { false, false, "Save Scene Preset...", false } };
    vandrel::test::expectMenuRows (items, menuRows);
    // The separator counts as item 2, which makes this the midi save entry. Its dialog is left
    // open and answered below.
    items[3].action();
    EXPECT_EQ (dialogs.shown.back().request.title, "Save Midi Preset");

    // No binding saves an empty file; a name without the extension gets it, one with it keeps it.
    const juce::File midiFolder (getMidiFolder()), sceneFolder (getSceneFolder());
    dialogs.answer (midiFolder.getChildFile ("empty.zqmidi").getFullPathName());
    EXPECT_TRUE (midiFolder.getChildFile ("empty.zqmidi").existsAsFile());
    EXPECT_EQ (midiFolder.getChildFile ("empty.zqmidi").getSize(), 0);

    midi.setMidiCC ("Cab Mix", 21);
    midi.switches.add ({ juce::File ("/p/Lead.zqpreset"), 5 });
    // Both saves are answered with a bare name, to show that the extension is added and that no
    // file is left under the bare name.
    menu.menuAction (2);
    dialogs.answer (midiFolder.getChildFile ("live").getFullPathName());
    menu.menuAction (3);
    dialogs.answer (sceneFolder.getChildFile ("gig").getFullPathName());
    EXPECT_EQ (midiFolder.getChildFile ("live.zqmidi").loadFileAsString(), "Cab Mix;21;");
    EXPECT_EQ (sceneFolder.getChildFile ("gig.zqscene").loadFileAsString(), "/p/Lead.zqpreset;5;");
    EXPECT_FALSE (midiFolder.getChildFile ("live").exists());

    // Loading scenes replaces every switch.
    midi.switches.clearQuick();
    // The list in memory now differs from the saved file, so an entry that survived the load would
    // show up as a second switch. Midi maps are merged on loading; scenes are not.
    midi.switches.add ({ juce::File ("/p/Old.zqpreset"), 1 });
    menu.menuAction (1);
    dialogs.answer (sceneFolder.getChildFile ("gig.zqscene").getFullPathName());
    menu.timerCallback();
    ASSERT_EQ (rowsOf<MidiMenuPresetItem>().size(), 1u);
    EXPECT_EQ (rowsOf<MidiMenuPresetItem>()[0]->selectButton.text, "Lead");
    EXPECT_EQ (midi.switches.size(), 1);
}
