// The main menus, the view window and the editor's callbacks, in an editor on its processor.

#include "tests/editor/EditorRig.h"

#include "cabinet/CabFileCache.h"
#include "core/FolderPaths.h"
#include "presets/MidiMenu.h"
#include "presets/NewPresetBrowser.h"
#include "presets/PresetBrowser.h"
#include "tests/support/AllocGuard.h"
#include "tests/support/CabFixtures.h"
#include "tests/support/MenuRows.h"

#include <thread>

using vandrel::test::EditorRig;
using vandrel::test::FakeGearMenu;

using vandrel::test::clickNow;

namespace
{
// A menu as text rows: "-" for a separator, " *" after a ticked item, " >" after a submenu.
juce::StringArray rowsOf (const juce::PopupMenu& menu)
{
    juce::StringArray rows;
    for (const auto& item : vandrel::test::menuItems (menu))
        rows.add (item.isSeparator ? juce::String ("-")
                                   : item.text + (item.isTicked ? " *" : "") + (item.subMenu != nullptr ? " >" : ""));
    return rows;
}

juce::PopupMenu::Item itemOf (const juce::PopupMenu& menu, const juce::String& text)
{
    for (const auto& item : vandrel::test::menuItems (menu))
        if (item.text == text)
            return item;
    ADD_FAILURE() << "no item " << text;
    return {};
}

struct LaunchRecorder : vandrel::ProcessLauncher
{
    bool start (const juce::StringArray& arguments) override
    {
        started.add (arguments.joinIntoString (" "));
        return true;
    }
    juce::StringArray started;
};

struct GestureCounter : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { ++begins; }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int) override { ++ends; }
    int begins = 0, ends = 0;
};

// Puts `name` into `slot` and waits until the slot shows it.
bool putGear (RadeRedavuvo2::ZevoZeveviz& slot, const juce::String& name)
{
    slot.setGear (name, nullptr, false);
    return vandrel::test::pumpUntil ([&] { return slot.newestProcessor != nullptr && slot.getRequestedGearName() == name
                                                  && slot.newestProcessor->getName() != "None"; }, 5000);
}

TEST (MainMenu, RoutingMenuTicksTheModeAndSetsItInOneGesture)
{
    EditorRig rig;
    auto& editor = rig.open();
    auto& routing = *rig.processor->parameterManager.parameterState.getParameter ("routing");
    routing.setValueNotifyingHost (routing.convertTo0to1 (4.0f));
    ASSERT_TRUE (vandrel::test::pumpUntil ([&] { return editor.mainMenu.routingValue == 4; }, 500));
    GestureCounter gestures;
    rig.processor->addListener (&gestures);

    auto menu = editor.mainMenu.buildMenu (0);
    EXPECT_EQ (rowsOf (menu), juce::StringArray ({ "(L) Mono", "(R) Mono", "Stereo", "-", "(L) Mono To Stereo",
                                                   "(R) Mono To Stereo *", "-", "Calibrate Input ..." }));
    itemOf (menu, "(R) Mono To Stereo").action();
    EXPECT_EQ (gestures.begins, 0);
    itemOf (menu, "(L) Mono").action();
    EXPECT_EQ (gestures.begins, 1);
    EXPECT_EQ (gestures.ends, 1);
    EXPECT_EQ ((int) routing.convertFrom0to1 (routing.getValue()), 0);
    EXPECT_TRUE (vandrel::test::pumpUntil ([&] { return editor.mainMenu.routingValue == 0; }, 500)) << "shown by the editor's timer";
    EXPECT_EQ (rowsOf (editor.mainMenu.buildMenu (0))[0], "(L) Mono *");

    itemOf (menu, "Calibrate Input ...").action();
    EXPECT_EQ (editor.mainMenu.viewWindow.getName(), "Input Calibrator");
    EXPECT_EQ (editor.mainMenu.viewWindow.getContentComponent(), editor.mainMenu.calibratorView.get());
    rig.processor->removeListener (&gestures);

    // Menus that do not exist show nothing.
    EXPECT_EQ (editor.mainMenu.buildMenu (4).getNumItems(), 0);
}

TEST (MainMenu, OversamplingMenuListsTheSlotsThatHoldGear)
{
    EditorRig rig;
    auto& editor = rig.open();
    auto& p = *rig.processor;

    // Every pre and post slot empty: the amp's submenu is the only one.
    auto menu = editor.mainMenu.buildMenu (1);
    const auto ampName = p.ampSlot.newestProcessor->getCurrentItemName();
    EXPECT_EQ (rowsOf (menu), juce::StringArray (ampName + " >", "-"));
    auto sub = *itemOf (menu, ampName).subMenu;
    EXPECT_EQ (rowsOf (sub), juce::StringArray ({ "None *", "Mid", "High" }));
    itemOf (sub, "High").action();
    EXPECT_EQ (p.ampSlot.oversamplingChoice.load(), 2);
    EXPECT_EQ (rowsOf (*itemOf (editor.mainMenu.buildMenu (1), ampName).subMenu)[2], "High *");

    // A pre slot holding X: a submenu "X" before the amp's; its choice goes to that slot.
    ASSERT_TRUE (putGear (*p.preSlots[1], "Grilen"));
    const auto pedal = p.preSlots[1]->newestProcessor->getCurrentItemName();
    menu = editor.mainMenu.buildMenu (1);
    EXPECT_EQ (rowsOf (menu), juce::StringArray (pedal + " >", "-", ampName + " >", "-"));
    itemOf (*itemOf (menu, pedal).subMenu, "Mid").action();
    EXPECT_EQ (p.preSlots[1]->oversamplingChoice.load(), 1);
    EXPECT_EQ (p.ampSlot.oversamplingChoice.load(), 2);
}

TEST (MainMenu, HelpAndSettingsMenus)
{
    EditorRig rig;
    auto& editor = rig.open();
    auto& p = *rig.processor;
    LaunchRecorder launcher;
    editor.mainMenu.launcher = &launcher;

    auto help = editor.mainMenu.buildMenu (2);
    EXPECT_EQ (rowsOf (help), juce::StringArray ({ "Open Manual ...", "-", "About ..." }));
    itemOf (help, "Open Manual ...").action();
    itemOf (help, "About ...").action();
    EXPECT_EQ (editor.mainMenu.viewWindow.getName(), "About");

    // The amp without module settings: no "Show ... Settings ..." and no separator of its own.
    const bool smooth = p.smoothGearChanges;
    auto settings = editor.mainMenu.buildMenu (3);
    EXPECT_EQ (rowsOf (settings), juce::StringArray ({ "Check For Update...", "-", "Reset Size", smooth ? "Crossfade *" : "Crossfade",
                                                       "-", "Data Folders >", "-", "Download 3D Cab Packs ..." }));
    itemOf (settings, "Check For Update...").action();
    EXPECT_EQ (launcher.started, juce::StringArray ({ "xdg-open https://www.brastok.example/vandrelmanual",
                                                      "xdg-open https://www.brastok.example/updatechecker.php?product=Vandrel&version=1.3.4" }));

    // The data folders open in the file manager.
    auto folders = *itemOf (settings, "Data Folders").subMenu;
    EXPECT_EQ (rowsOf (folders), juce::StringArray ({ "Open User Data Folder ...", "Open Vandrel Data Folder ..." }));
    juce::File (getDataFolder()).createDirectory();
    itemOf (folders, "Open User Data Folder ...").action();
    itemOf (folders, "Open Vandrel Data Folder ...").action();
    ASSERT_EQ (launcher.started.size(), 4);
    EXPECT_EQ (launcher.started[2], "xdg-open " + juce::File (getAppDataFolder()).getFullPathName());
    EXPECT_EQ (launcher.started[3], "xdg-open " + juce::File (getDataFolder()).getFullPathName());

    // "Reset Size": 922 x 530 at the same place.
    editor.setBounds (5, 7, 1200, 700);
    itemOf (settings, "Reset Size").action();
    EXPECT_EQ (editor.getBounds(), juce::Rectangle<int> (5, 7, 922, 530));

    // "Crossfade" twice: as before.
    itemOf (settings, "Crossfade").action();
    itemOf (editor.mainMenu.buildMenu (3), "Crossfade").action();
    EXPECT_EQ (p.smoothGearChanges, smooth);

    itemOf (settings, "Download 3D Cab Packs ...").action();
    EXPECT_EQ (editor.mainMenu.viewWindow.getName(), "Cab Downloader");

    // An amp with module settings: "Show X Settings ..." and a separator; it opens view 221.
    ASSERT_TRUE (putGear (p.ampSlot, "Klakni"));
    const auto amp = p.ampSlot.newestProcessor->getCurrentItemName();
    settings = editor.mainMenu.buildMenu (3);
    const auto rows = rowsOf (settings);
    ASSERT_EQ (rows.size(), 10);
    EXPECT_EQ (rows[5], "Show " + amp + " Settings ...");
    EXPECT_EQ (rows[6], "-");
    itemOf (settings, "Show " + amp + " Settings ...").action();
    EXPECT_EQ (editor.mainMenu.viewWindow.getName(), "Amp Module Settings");
    EXPECT_FALSE (editor.mainMenu.moduleSettingsList.rows.isEmpty());

    // Items chosen after the editor closed do nothing.
    const auto late = editor.mainMenu.buildMenu (2);
    const int launched = launcher.started.size();
    rig.editor.reset();
    itemOf (late, "Open Manual ...").action();
    itemOf (late, "About ...").action();
    EXPECT_EQ (launcher.started.size(), launched);
}

struct ViewRow
{
    int id;
    const char* title;
    int width, height;
};

// One table: title, size and place of every view; only view 0 sets the tuner flag; other ids clear it.
TEST (MainMenu, ViewWindowShowsEachViewAtItsPlace)
{
    EditorRig rig;
    auto& editor = rig.open();
    auto& menu = editor.mainMenu;
    auto& tunerFlag = rig.processor->pitchDetector.enabled;
    const juce::Component* views[] = { menu.tunerView.get(), menu.midiView.get(), menu.presetBrowserView.get(),
                                       menu.calibratorView.get(), &menu.aboutBox, &menu.moduleSettingsList, &menu.cabDownloader };
    const ViewRow table[] = { { 0, "Tuner", 340, 340 },           { 1, "Midi Manager & Automation", 400, 380 },
                              { 2, "Preset Browser", 550, 330 },  { -1, "Input Calibrator", 400, 280 },
                              { 99, "About", 550, 330 },          { 221, "Amp Module Settings", 550, 330 },
                              { 1989, "Cab Downloader", 550, 330 } };
    EXPECT_FALSE (menu.viewWindow.isVisible());
    for (size_t i = 0; i < std::size (table); ++i)
    {
        const auto& row = table[i];
        for (int twice = 0; twice < 2; ++twice)
        {
            menu.showView (row.id);
            EXPECT_EQ (menu.viewWindow.getName(), row.title) << row.id;
            EXPECT_EQ (menu.viewWindow.getBounds(), juce::Rectangle<int> (461 - row.width / 2, 80, row.width, row.height)) << row.id;
            EXPECT_TRUE (menu.viewWindow.isVisible());
            EXPECT_EQ (menu.viewWindow.getParentComponent(), &editor.content);
            ASSERT_NE (views[i], nullptr) << row.id;
            EXPECT_EQ (menu.viewWindow.getContentComponent(), views[i]) << row.id;
            EXPECT_TRUE (menu.viewWindow.getLocalBounds().contains (views[i]->getBounds())) << row.id;
            EXPECT_EQ (tunerFlag.load(), row.id == 0) << row.id;
        }
    }

    // An unknown id only clears the tuner flag.
    menu.showView (0);
    EXPECT_TRUE (menu.tunerView->isTimerRunning());
    menu.showView (5);
    EXPECT_FALSE (tunerFlag.load());
    EXPECT_EQ (menu.viewWindow.getName(), "Tuner");
    EXPECT_TRUE (menu.viewWindow.isVisible());

    // The close button and the about box's "OK" hide the window and stop the tuner's timer.
    menu.showView (0);
    clickNow (*menu.viewWindow.getCloseButton());
    EXPECT_FALSE (menu.viewWindow.isVisible());
    EXPECT_FALSE (menu.tunerView->isTimerRunning());
    EXPECT_FALSE (tunerFlag.load());
    menu.showView (0);
    menu.showView (99);
    EXPECT_TRUE (menu.tunerView->isTimerRunning());
    clickNow (menu.aboutBox.okButton);
    EXPECT_FALSE (menu.viewWindow.isVisible());
    EXPECT_FALSE (menu.tunerView->isTimerRunning());

    // The downloader's caption names a known account; the target folder is made.
    menu.cabAccountSource = [] { return juce::String ("player@brastok.example"); };
    menu.showView (1989);
    EXPECT_EQ (menu.cabDownloader.status, "Download & Install 3D Cabs for player@brastok.example");
    EXPECT_TRUE (juce::File (menu.cabDownloader.folder).isDirectory());
    EXPECT_TRUE (menu.cabDownloader.folder.endsWith ("Cabs/"));
}

juce::Component* findMenuItem (const juce::String& text)
{
    auto* window = juce::Component::getCurrentlyModalComponent();
    if (window == nullptr)
        return nullptr;
    for (auto* child : window->getChildren())
        if (auto* handler = child->getAccessibilityHandler(); handler != nullptr && handler->getTitle() == text)
            return child;
    return nullptr;
}

// A click on a shown menu's item, through the menu window's peer as the windowing system sends it.
bool clickMenuItem (const juce::String& text)
{
    juce::Component* item = nullptr;
    if (! vandrel::test::pumpUntil ([&] { return findMenuItem (text) != nullptr; }, 2000))
        return false;
    vandrel::test::pumpFor (300);  // menus ignore releases in their first moments
    // Move, press, release; the menu may close (and go) after any of them.
    for (auto mods : { juce::ModifierKeys(), juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), juce::ModifierKeys() })
    {
        item = findMenuItem (text);
        auto* peer = item != nullptr ? item->getPeer() : nullptr;
        if (peer == nullptr)
            break;
        const auto global = item->localPointToGlobal (item->getLocalBounds().getCentre());
        juce::Desktop::setMousePosition (global);
        juce::ModifierKeys::currentModifiers = mods;
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, peer->globalToLocal (global.toFloat()), mods,
                                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                juce::Time::currentTimeMillis());
        vandrel::test::pumpFor (120);
    }
    return vandrel::test::pumpUntil ([] { return juce::Component::getCurrentlyModalComponent() == nullptr; }, 2000);
}

// In a window, synthesised clicks on the header's icons and on the items of the menus they open
// reach every view.
TEST (MainMenu, ClicksOpenEveryViewInAWindow)
{
    EditorRig rig;
    auto& editor = rig.open();
    auto& p = *rig.processor;
    ASSERT_TRUE (putGear (p.ampSlot, "Klakni"));
    const auto amp = p.ampSlot.newestProcessor->getCurrentItemName();
    vandrel::test::TestWindow window (922, 530);
    window.addAndMakeVisible (editor);
    editor.setBounds (0, 0, 922, 530);
    auto& menu = editor.mainMenu;
    auto& h = editor.header;

    const auto centre = [] (juce::Component& c) { return c.getLocalBounds().getCentre(); };
    window.click (h.tunerIcon, centre (h.tunerIcon));
    EXPECT_EQ (menu.viewWindow.getName(), "Tuner");
    window.click (h.midiIcon, centre (h.midiIcon));
    EXPECT_EQ (menu.viewWindow.getName(), "Midi Manager & Automation");

    struct MenuPath
    {
        juce::Button* icon;
        juce::String item, title;
    };
    const MenuPath paths[] = { { &h.jackIcon, "Calibrate Input ...", "Input Calibrator" },
                               { &h.helpIcon, "About ...", "About" },
                               { &h.cogIcon, "Show " + amp + " Settings ...", "Amp Module Settings" },
                               { &h.cogIcon, "Download 3D Cab Packs ...", "Cab Downloader" } };
    // The shared test displays are busy: a menu that lost the pointer to another test's window is opened
    // again, up to three times.
    for (const auto& path : paths)
    {
        for (int attempt = 0; attempt < 3 && menu.viewWindow.getName() != path.title; ++attempt)
        {
            juce::PopupMenu::dismissAllActiveMenus();
            vandrel::test::pumpUntil ([] { return juce::Component::getCurrentlyModalComponent() == nullptr; }, 1000);
            window.click (*path.icon, centre (*path.icon));
            clickMenuItem (path.item);
        }
        EXPECT_EQ (menu.viewWindow.getName(), path.title) << path.item;
    }
    // The menu icon is not shown in the header; its action opens the preset browser.
    clickNow (h.menuIcon);
    EXPECT_EQ (menu.viewWindow.getName(), "Preset Browser");

    // The window's own close button.
    auto& close = *menu.viewWindow.getCloseButton();
    window.click (close, centre (close));
    EXPECT_FALSE (menu.viewWindow.isVisible());
    vandrel::test::snapshot (editor, "after-close");
    window.removeChildComponent (&editor);
}

// The editor's callbacks: section power, the cabinet holders' download request, the gear-change
// command, the amp panel's rebuild, the preset panel's opener and the downloads' end.
TEST (EditorActions, CallbacksReachTheirViews)
{
    EditorRig rig;
    auto& editor = rig.open();
    auto& p = *rig.processor;

    // Section power: "pre" off dims the pre holders; "amp" the amp container.
    auto& footerPower = *p.parameterManager.parameterState.getParameter ("pre");
    footerPower.setValueNotifyingHost (0.0f);
    ASSERT_TRUE (vandrel::test::pumpUntil ([&] { return editor.preHolders.holders[0]->getAlpha() < 0.9f; }, 1000));
    for (auto* holder : editor.preHolders.holders)
        EXPECT_NEAR (holder->getAlpha(), 127.0f / 255.0f, 1e-3f);
    EXPECT_EQ (editor.ampContainer.getAlpha(), 1.0f);
    editor.setSectionPower (1, 0.0f);
    EXPECT_NEAR (editor.ampContainer.getAlpha(), 127.0f / 255.0f, 1e-3f);

    // The cabinet holders' request: "cabDownload" opens the downloader, other case does nothing.
    auto& holder = *editor.cabHolders.holders[0];
    holder.messageCallback ("CabDownload");
    EXPECT_FALSE (editor.mainMenu.viewWindow.isVisible());
    holder.messageCallback ("cabDownload");
    EXPECT_EQ (editor.mainMenu.viewWindow.getName(), "Cab Downloader");

    // Module settings: a gear change in a pre, post or cabinet slot empties the rows through that slot's
    // own command; another command does not. A rebuild of the amp's panel closes the settings view but
    // not the tuner.
    ASSERT_TRUE (putGear (p.ampSlot, "Klakni"));
    vandrel::test::pumpFor (80);
    auto& rows = editor.mainMenu.moduleSettingsList.rows;
    struct Change { RadeRedavuvo2::ZevoZeveviz* slot; const char* gear; };
    for (const auto& change : { Change { p.preSlots[0], "Screamer" }, Change { p.postSlots[0], "Grilen" },
                                Change { p.cabSlots[0], "IRLoader" } })
    {
        editor.mainMenu.showView (221);
        ASSERT_FALSE (rows.isEmpty());
        editor.handleCommand (12345);
        EXPECT_FALSE (rows.isEmpty());
        change.slot->setGear (change.gear, nullptr, false);
        EXPECT_TRUE (vandrel::test::pumpUntil ([&] { return rows.isEmpty(); }, 5000)) << change.gear;
        EXPECT_EQ (editor.mainMenu.moduleSettingsList.content.getHeight(), 40);
    }
    const auto rebuildAmpPanel = [&] { p.ampSlot.panelBuilt = false; p.ampSlot.createGUI(); };
    rebuildAmpPanel();
    EXPECT_FALSE (editor.mainMenu.viewWindow.isVisible());
    editor.mainMenu.showView (0);
    rebuildAmpPanel();
    EXPECT_TRUE (editor.mainMenu.viewWindow.isVisible());
    p.ampSlot.onSettingsButton();
    EXPECT_EQ (editor.mainMenu.viewWindow.getName(), "Amp Module Settings");

    // The preset panel opened twice: one overlay, holding the panel.
    auto& panel = editor.presetBrowser;
    for (int i = 0; i < 2; ++i)
        clickNow (editor.header.presetButton);
    int overlays = 0;
    for (auto* child : editor.content.getChildren())
        overlays += dynamic_cast<OverlayComponent*> (child) != nullptr ? 1 : 0;
    EXPECT_EQ (overlays, 1);
    EXPECT_EQ (panel.getParentComponent(), &panel.overlay);
    EXPECT_TRUE (panel.isVisible() && panel.overlay.isVisible());

    // Downloads finished (on the downloader's thread): the gear menu's cabinet list, then the cabinet
    // cache, rebuilt; the arrows then step through the new list.
    auto gear = std::make_unique<FakeGearMenu>();
    auto* fake = gear.get();
    editor.setGearMenu (std::move (gear));
    ASSERT_TRUE (vandrel::test::pumpUntil ([&] { return p.cabFileCache.cabCacheReady.load(); }, 10000));
    const int before = p.cabFileCache.getCabEntries().size();
    for (const char* name : { "Zed One", "Zed Two" })
        vandrel::test::writeBytes (CabFileCache::userCabsFolder().getChildFile (juce::String (name) + ".zqcabnew"),
                                   vandrel::test::cabPayload (vandrel::test::cabSettings (name, 1), { 1.0f, 0.5f }, 44100));
    std::thread downloads ([&] { editor.mainMenu.cabDownloader.onComplete(); });
    downloads.join();
    ASSERT_TRUE (vandrel::test::pumpUntil ([&] { return p.cabFileCache.getCabEntries().size() == before + 2; }, 10000));
    EXPECT_TRUE (fake->reloads.contains ("cabArray"));
    EXPECT_GE (fake->outOfDate, 1);

    // Stepping: "IR Loader" → next is the second cabinet, previous the last; an unknown name nothing.
    editor.timerCallback();
    const auto entries = p.cabFileCache.getCabEntries();
    auto& cabHolder = *editor.cabHolders.holders[1];
    auto& slot = *p.cabSlots[1];
    cabHolder.nameButton.setText ("IR Loader", juce::Justification::centred);
    editor.stepCabinet (1, 1);
    EXPECT_EQ (slot.getRequestedGearName(), "CAB:" + entries[1].name);
    cabHolder.nameButton.setText ("IR Loader", juce::Justification::centred);
    editor.stepCabinet (1, -1);
    EXPECT_EQ (slot.getRequestedGearName(), "CAB:" + entries.getLast().name);
    cabHolder.nameButton.setText ("Nowhere", juce::Justification::centred);
    editor.stepCabinet (1, 1);
    EXPECT_EQ (slot.getRequestedGearName(), "CAB:" + entries.getLast().name);
    vandrel::test::pumpFor (100);
}

// Completed scans published from another thread while editors open and close: every callback that
// runs reaches a live editor only (the sanitizers watch), and the panel gets the lists and its colour.
TEST (EditorActions, PresetScansNeverReachAClosedEditor)
{
    EditorRig rig;
    auto& p = *rig.processor;
    p.rebuildPresetIndex();
    ASSERT_TRUE (vandrel::test::pumpUntil ([&] { return p.presetIndex.presetIndexReady.load() && p.threadPool.getNumJobs() == 0; }, 5000));
    std::atomic<bool> stop { false };
    std::thread scans ([&]
    {
        while (! stop)
        {
            p.presetIndex.publish (std::make_shared<const vandrel::PresetIndexLists>());
            std::this_thread::sleep_for (std::chrono::microseconds (300));
        }
    });
    for (int i = 0; i < 12; ++i)
    {
        rig.open();
        vandrel::test::pumpFor (5);
        rig.editor.reset();
        vandrel::test::pumpFor (2);
    }
    stop = true;
    scans.join();
    vandrel::test::pumpFor (20);

    auto& editor = rig.open();
    // The scan the new editor queued lands first, so that only the lists published below can follow.
    ASSERT_TRUE (vandrel::test::pumpUntil ([&] { return p.threadPool.getNumJobs() == 0; }, 5000));
    vandrel::test::pumpFor (40);
    // Without its list hook the header's next poll cannot mark it ready again: the check below sees what
    // the callback did, whenever the editor's timer ticks.
    editor.header.presetListHook = {};
    editor.presetBrowser.listColour = juce::Colours::darkgrey;
    const auto published = std::make_shared<const vandrel::PresetIndexLists>();
    std::thread ([&] { p.presetIndex.publish (published); }).join();
    EXPECT_EQ (editor.presetBrowser.listColour, juce::Colours::darkgrey);  // nothing changed on the pool thread
    ASSERT_TRUE (vandrel::test::pumpUntil ([&] { return editor.presetBrowser.presetIndex == published; }, 1000));
    EXPECT_EQ (editor.presetBrowser.listColour, juce::Colours::white);
    EXPECT_FALSE (editor.header.ready);
}

// With the tuner shown and a calibration started from its view, a render thread's blocks allocate
// nothing, and the calibration runs.
TEST (EditorActions, TunerAndCalibrationRenderWithoutAllocating)
{
    if (! vandrel::test::AllocGuard::available())
        GTEST_SKIP();
    EditorRig rig;
    auto& p = *rig.processor;
    rig.prepare (48000.0, 64);
    auto& editor = rig.open();
    editor.mainMenu.showView (0);
    ASSERT_TRUE (p.pitchDetector.enabled.load());

    bool counted = false;
    const auto tally = vandrel::test::renderWhile (
        p, [] (int frame) { return 0.3f * std::sin (2.0f * juce::MathConstants<float>::pi * 220.0f * (float) frame / 48000.0f); },
        [&]
        {
            vandrel::test::pumpFor (200);
            editor.mainMenu.showView (-1);
            clickNow (editor.mainMenu.calibratorView->calibrateButton);
            editor.mainMenu.showView (0);
            counted = vandrel::test::pumpUntil ([&] { return p.calibrator.getWindowsCounted() > 0; }, 5000);
        });

    EXPECT_GT (tally.blocks, 10);
    EXPECT_EQ (tally.allocations, 0u);
    EXPECT_TRUE (counted);
    EXPECT_TRUE (p.calibrator.isRunning() || p.calibrator.isDone());
    EXPECT_TRUE (p.pitchDetector.enabled.load());
}
} // namespace
