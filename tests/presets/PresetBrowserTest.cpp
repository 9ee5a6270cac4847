/*
 * Drives a PresetBrowser against a real PresetManager and real files under temporary XDG folders,
 * while scripted dialogs and a launch recorder stand in for the desktop. A preset goes out through
 * saveToFile and comes back through openItem or loadFromFile, and the checks read the result from
 * the bytes on disk, the global parameters and the manager's fields. Button tests click and then
 * pump the message loop, because a triggered click arrives as a message. The shown folder lives in
 * the manager and passes from one browser to the next, while the toggles belong to a single
 * browser.
 */
#include "core/FolderPaths.h"
#include "core/StateReading.h"
#include "core/ZevoZeveviz.h"
#include "presets/PresetBrowser.h"
#include "presets/PresetManager.h"
#include "tests/support/GuiTest.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TestFolders.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

using RadeRedavuvo2::ZevoZeveviz;
using namespace vandrel::test;

namespace
{
// The ids are what setGlobal and global look up, and values used in the tests have to lie inside
// these ranges: input volume -10 and 6 fit in -70 to 26, routing 0 and 3 in 0 to 4.
const char* globalParameters = R"(<Parameters>
  <parameter id="inVolume" label="Input Volume" type="float" min="-70" max="26" default="0" interval="0.01"/>
  <parameter id="outVolume" label="Output Volume" type="float" min="-70" max="16" default="0" interval="0.01"/>
  <parameter id="gate" label="Gate Threshold" type="float" min="-150" max="0" default="-150" interval="0.01"/>
  <parameter id="doubleTracker" label="Double Tracker" type="int" min="0" max="1" default="0"/>
  <parameter id="routing" label="Routing" type="int" min="0" max="4" default="2"/>
</Parameters>)";

// Takes the place of the real launcher: it reports success without starting a process, so a test
// can look at the command line alone.
struct LaunchRecorder : vandrel::ProcessLauncher
{
    bool start (const juce::StringArray& arguments) override
    {
        // The bar keeps argument boundaries visible: two arguments come out as "xdg-open|/path",
        // and a path split in two would show a second bar.
        launched.add (arguments.joinIntoString ("|"));
        return true;
    }
    juce::StringArray launched;
};

// Members are built in declaration order, and later ones take earlier ones as arguments: owner
// goes into parameters, then parameters, amp, the three slot arrays and factoryFolder go into
// presets. Moving a member up can hand over an object that isn't built yet.
struct PresetBrowserTest : ::testing::Test
{
    juce::ScopedJuceInitialiser_GUI gui;
    // Stays above the folder members, since tmp is worked out from its data home.
    ScopedXdgFolders xdg;

    // The rig's global parameters and an amp slot with nothing in it.
    ModellingDSP::ProcessorBase owner;
    BrastokGUI::DirtManager parameters { owner, "RadeRedavuvo2", globalParameters };
    ZevoZeveviz amp { {}, false };
    juce::OwnedArray<ZevoZeveviz> pre, post, cabs;
    // The trailing slash matters: currentFolder is compared with this exact string.
    juce::String factoryFolder { getDataFolder() + "/" + "Presets/" };
    PresetManager presets { parameters, amp, pre, post, cabs, factoryFolder };

    ScriptedDialogs dialogs;
    LaunchRecorder launches;
    juce::File tmp { xdg.dataHome().getChildFile ("saved") };

    // Runs after all members are built, so the manager is constructed before the factory folder
    // exists on disk. A browser made later finds both folders present.
    PresetBrowserTest()
    {
        juce::File (factoryFolder).createDirectory();
        tmp.createDirectory();
    }

    // The dialogs and the launcher go in after construction as plain pointers to fixture members,
    // which outlive a browser held by the test body. Calling this twice in one test gives two
    // browsers on the same manager.
    std::unique_ptr<PresetBrowser> makeBrowser()
    {
        auto browser = std::make_unique<PresetBrowser> (factoryFolder, ".zqpreset", presets);
        browser->dialogs = &dialogs;
        browser->launcher = &launches;
        return browser;
    }

    // setValueNotifyingHost takes a value from 0 to 1, so the plain value is converted first: on a
    // linear 0 to 4 range, routing 3 goes in as 0.75. The id must be one from globalParameters, as
    // the pointer is used directly.
    void setGlobal (const char* id, float plain)
    {
        auto* p = parameters.parameterState.getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (plain));
    }
    // The raw value is in plain units, so it compares directly with what setGlobal was given.
    float global (const char* id) { return parameters.parameterState.getRawParameterValue (id)->load(); }

    // Serialises the rig as it is at the moment of the call. Comparing it with a saved file only
    // makes sense while no parameter has changed since that save.
    juce::MemoryBlock stateNamed (const juce::String& name)
    {
        juce::MemoryBlock block;
        presets.saveState (block, name);
        return block;
    }
};
} // namespace

// The expected numbers follow from the size: the bottom row starts at 372, 28 above the lower
// edge, and Save ends at 480 + 112 = 592, 8 from the right edge. Browse ends at 476, which leaves
// a gap of 4 before Save.
TEST_F (PresetBrowserTest, LayoutOf600By400)
{
    auto browser = makeBrowser();
    browser->setSize (600, 400);

    struct Case { const char* name; juce::Component& component; juce::Rectangle<int> bounds; };
    const Case cases[] = {
        { "viewport", browser->viewport, { 4, 36, 592, 328 } },
        { "save", browser->saveButton, { 480, 372, 112, 24 } },
        { "browse", browser->browseButton, { 364, 372, 112, 24 } },
        { "factory", browser->factoryToggle, { 100, 372, 120, 24 } },
        { "user", browser->userToggle, { 224, 372, 120, 24 } },
        { "previous", browser->previousButton, { 6, 372, 28, 28 } },
        { "next", browser->nextButton, { 38, 372, 28, 28 } },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (c.component.getBounds(), c.bounds) << c.name;
        // Bounds are relative to the parent, so the coordinates above mean what they say only if
        // the browser itself is the parent.
        EXPECT_EQ (c.component.getParentComponent(), browser.get()) << c.name;
    }

    const juce::ToggleButton* ignoreToggles[] = { &browser->ignoreGateToggle, &browser->ignoreRoutingToggle, &browser->ignoreDoublerToggle };
    // The centres are 200 apart, so toggles narrower than 200 can't overlap.
    const int centres[] = { 108, 308, 508 };
    for (int k = 0; k < 3; ++k)
    {
        EXPECT_EQ (ignoreToggles[k]->getBounds().getCentre(), juce::Point<int> (centres[k], 16)) << k;
        EXPECT_LT (ignoreToggles[k]->getWidth(), 200) << "narrowed to its text";
    }

    // The rows take the browser's width, not the viewport's.
    EXPECT_EQ (browser->rows[0]->getBounds(), juce::Rectangle<int> (0, -1, 596, 24));
    snapshot (*browser, "600x400");
}

// Each case checks the whole chain of a save: extension, bytes, stored name, callback and shown
// folder. The stored name is the written file name without its final ".zqpreset".
TEST_F (PresetBrowserTest, SaveWritesTheStateShowsItsFolderAndNotifiesOnce)
{
    auto browser = makeBrowser();
    int saved = 0;
    browser->onPresetSaved = [&] { ++saved; };

    struct Case { const char* chosen; const char* written; const char* presetName; };
    const Case cases[] = {
        { "MyTone", "MyTone.zqpreset", "MyTone" },
        { "b.zqpreset", "b.zqpreset", "b" },
        { "a.zqpreset.old", "a.zqpreset.old.zqpreset", "a.zqpreset.old" }, // only the end of the name counts
        { "x.ZQPRESET", "x.ZQPRESET.zqpreset", "x.ZQPRESET" },             // and the case
    };
    for (const auto& c : cases)
    {
        // Counting from the value before the save shows one notification per save, not merely one
        // by the end.
        const int before = saved;
        browser->saveToFile (tmp.getChildFile (c.chosen).getFullPathName());

        const auto file = tmp.getChildFile (c.written);
        juce::MemoryBlock bytes;
        ASSERT_TRUE (file.loadFileAsData (bytes)) << c.chosen;
        EXPECT_TRUE (bytes == stateNamed (c.presetName)) << c.chosen;
        EXPECT_EQ (vandrel::state::readBinaryTree (bytes)["presetName"].toString(), c.presetName);
        EXPECT_EQ (saved, before + 1) << c.chosen;
        EXPECT_EQ (browser->currentFolder, tmp.getFullPathName()) << c.chosen;
    }

    // The list shows the folder's presets.
    juce::StringArray names;
    // The row that leads to the parent folder is left out, so only preset files are compared.
    for (auto* row : browser->rows)
        if (! row->isParentRow)
            names.add (row->file.getFileName());
    // The order ignores case: "MyTone" comes after "b", although a capital M sorts before a small
    // b by character code.
    EXPECT_EQ (names, juce::StringArray ({ "a.zqpreset.old.zqpreset", "b.zqpreset", "MyTone.zqpreset", "x.ZQPRESET.zqpreset" }));
    EXPECT_TRUE (dialogs.warnings.isEmpty());
}

TEST_F (PresetBrowserTest, AFailedSaveWarnsOnceAndDoesNothingElse)
{
    auto browser = makeBrowser();
    int saved = 0;
    browser->onPresetSaved = [&] { ++saved; };
    const auto regularFile = tmp.getChildFile ("plain");
    ASSERT_TRUE (regularFile.replaceWithText ("x"));
    // Saving to "Folder" gets the extension added and then meets this directory under the final
    // name.
    tmp.getChildFile ("Folder.zqpreset").createDirectory();

    const juce::String paths[] = {
        regularFile.getChildFile ("MyTone").getFullPathName(), // below a regular file: no folder can be made
        tmp.getChildFile ("Folder").getFullPathName(),         // Folder.zqpreset is a folder
        "MyTone",                                              // relative: no place of its own
    };
    for (const auto& path : paths)
    {
        // Cleared for each path, so the size of 1 below counts this attempt's warnings only.
        dialogs.warnings.clear();
        browser->saveToFile (path);
        EXPECT_EQ (dialogs.warnings.size(), 1) << path;
        EXPECT_EQ (saved, 0) << path;
        EXPECT_EQ (browser->currentFolder, factoryFolder) << path;
    }
    // The obstacles must survive too: a failed save neither replaces the regular file nor removes
    // the folder.
    EXPECT_TRUE (regularFile.existsAsFile());
    EXPECT_EQ (regularFile.loadFileAsString(), "x");
    EXPECT_TRUE (tmp.getChildFile ("Folder.zqpreset").isDirectory());
}

TEST_F (PresetBrowserTest, SaveButtonAsksTheSaveDialogAndSurvivesItsOwner)
{
    auto browser = makeBrowser();
    int saved = 0;
    browser->onPresetSaved = [&] { ++saved; };

    // triggerClick only posts the click, so nothing has been shown until pumpFor has run the
    // message loop.
    browser->saveButton.triggerClick();
    pumpFor (50);
    ASSERT_EQ (dialogs.shown.size(), 1u);
    // A reference into the list of shown dialogs, read only before the next click adds another
    // entry.
    const auto& request = dialogs.shown[0].request;
    EXPECT_EQ (request.title, "Save Preset");
    EXPECT_EQ (request.folder, getUserPresetsFolder());
    EXPECT_EQ (request.patterns, "*.zqpreset");
    EXPECT_EQ (request.flags, 134);

    dialogs.answer (getUserPresetsFolder() + "Lead");
    EXPECT_TRUE (juce::File (getUserPresetsFolder() + "Lead.zqpreset").existsAsFile());
    EXPECT_EQ (saved, 1);

    browser->saveButton.triggerClick();
    pumpFor (50);
    dialogs.cancel();
    EXPECT_EQ (saved, 1) << "cancel saves nothing";

    // The dialog answers after the browser is gone: nothing is written, nothing crashes.
    browser->saveButton.triggerClick();
    pumpFor (50);
    ASSERT_EQ (dialogs.shown.size(), 3u);
    // The third dialog is still open here, so its answer reaches a callback whose browser no
    // longer exists. The counter is a local of the test and can still be read afterwards.
    browser.reset();
    dialogs.answer (getUserPresetsFolder() + "Late");
    EXPECT_FALSE (juce::File (getUserPresetsFolder() + "Late.zqpreset").exists());
    EXPECT_EQ (saved, 1);
}

// The preset holds input volume 6 and routing 3, and the rig is set to -10 and 0 before each load.
// A value that comes back as 6 or 3 was loaded, and one that stays was kept by its toggle.
TEST_F (PresetBrowserTest, LoadAppliesThePresetWithTheKeepFlags)
{
    auto browser = makeBrowser();
    setGlobal ("inVolume", 6.0f);
    setGlobal ("routing", 3.0f);
    browser->saveToFile (tmp.getChildFile ("Lead").getFullPathName());
    const auto lead = tmp.getChildFile ("Lead.zqpreset");

    struct Case { bool gate, routing, doubler; juce::uint32 flags; float inVolume, routingValue; };
    // Each toggle has a bit of its own in the flags: routing alone gives 256, and all three give
    // 65536 + 256 + 1 = 65793.
    const Case cases[] = {
        { false, false, false, 0, 6.0f, 3.0f },
        { false, true, false, 256, 6.0f, 0.0f },
        { true, true, true, 65793, -10.0f, 0.0f },
    };
    for (const auto& c : cases)
    {
        browser->ignoreGateToggle.setToggleState (c.gate, juce::dontSendNotification);
        browser->ignoreRoutingToggle.setToggleState (c.routing, juce::dontSendNotification);
        browser->ignoreDoublerToggle.setToggleState (c.doubler, juce::dontSendNotification);
        EXPECT_EQ (browser->keepFlags(), c.flags);

        setGlobal ("inVolume", -10.0f);
        setGlobal ("routing", 0.0f);
        // With every toggle on, both checked parameters stay where they were, so the change from
        // "Other" to "Lead" is what proves that the load took place.
        presets.currentPresetName = "Other";
        browser->openItem (lead); // as a double click or an arrow step hands it over
        // The gate toggle maps to keepLevels, which is why it also holds the input volume at -10
        // in the last case.
        EXPECT_EQ (presets.keepLevels, c.gate) << c.flags;
        EXPECT_EQ (presets.keepRouting, c.routing) << c.flags;
        EXPECT_EQ (presets.keepDoubleTracker, c.doubler) << c.flags;
        EXPECT_FLOAT_EQ (global ("inVolume"), c.inVolume) << c.flags;
        EXPECT_FLOAT_EQ (global ("routing"), c.routingValue) << c.flags;
        EXPECT_EQ (presets.currentPresetName, "Lead");
    }
}

TEST_F (PresetBrowserTest, UnreadablePresetFilesLeaveTheRigAsItIs)
{
    auto browser = makeBrowser();
    browser->saveToFile (tmp.getChildFile ("Lead").getFullPathName());
    juce::MemoryBlock lead;
    ASSERT_TRUE (tmp.getChildFile ("Lead.zqpreset").loadFileAsData (lead));

    // A valid preset followed by more than the state cap of zeros (a sparse file: nothing is stored).
    const auto oversized = tmp.getChildFile ("Huge.zqpreset");
    ASSERT_TRUE (oversized.replaceWithData (lead.getData(), lead.getSize()));
    // Growing the file fills it with zeros up to one byte past the cap, the smallest size that is
    // too large.
    std::filesystem::resize_file (oversized.getFullPathName().toStdString(), vandrel::state::maxStateBytes + 1);

    // A named pipe with no writer would block a plain whole-file read for ever.
    const auto pipe = tmp.getChildFile ("Pipe.zqpreset");
    ASSERT_EQ (mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);

    // The last two cases are a file that doesn't exist and a folder given in place of a file.
    const juce::File cases[] = { oversized, pipe, tmp.getChildFile ("Missing.zqpreset"), tmp };
    for (const auto& file : cases)
    {
        // Lead was saved with the default input volume of 0, so a preset applied by mistake would
        // move this away from -10.
        setGlobal ("inVolume", -10.0f);
        presets.currentPresetName = "Current";
        browser->ignoreRoutingToggle.setToggleState (true, juce::dontSendNotification);
        browser->loadFromFile (file);
        EXPECT_FLOAT_EQ (global ("inVolume"), -10.0f) << file.getFileName();
        EXPECT_EQ (presets.currentPresetName, "Current") << file.getFileName();
        EXPECT_TRUE (presets.keepRouting) << "the keep flags are still handed over";
    }
}

TEST_F (PresetBrowserTest, BrowseHandsTheFolderToXdgOpenAsOneArgument)
{
    auto browser = makeBrowser();
    // The name has quotes and a command substitution in it, which a shell would act on but a plain
    // argument list would not.
    const auto hostile = tmp.getChildFile ("a\"$(touch x)\"b");
    ASSERT_TRUE (hostile.createDirectory().wasOk());

    browser->readFolder (hostile.getFullPathName());
    browser->browseButton.triggerClick();
    pumpFor (50);
    EXPECT_EQ (launches.launched, juce::StringArray ({ "xdg-open|" + hostile.getFullPathName() }));

    browser->readFolder (tmp.getChildFile ("gone").getFullPathName());
    browser->browseButton.triggerClick();
    pumpFor (50);
    EXPECT_EQ (launches.launched.size(), 1) << "a missing folder starts nothing";

    // The real launcher passes that name through untouched, with no shell to read it.
    const auto previous = juce::File::getCurrentWorkingDirectory();
    // A shell running "touch x" would create x in the working directory, so that directory is set
    // to tmp, where the last check looks for it.
    tmp.setAsCurrentWorkingDirectory();
    const auto literal = tmp.getChildFile ("c\"$(touch x)\"d");
    {
        vandrel::ProcessLauncher launcher;
        ASSERT_TRUE (launcher.start ({ "touch", literal.getFullPathName() }));
        // start can return before touch has finished, so the file is polled for up to 500 times 10
        // ms, or 5 seconds.
        for (int i = 0; i < 500 && ! literal.existsAsFile(); ++i)
            juce::Thread::sleep (10);
    }
    // The working directory belongs to the whole process, so it is put back for the tests that
    // follow.
    previous.setAsCurrentWorkingDirectory();
    EXPECT_TRUE (literal.existsAsFile());
    EXPECT_FALSE (tmp.getChildFile ("x").exists()) << "no command inside the name ran";
}

TEST_F (PresetBrowserTest, ShownFolderOutlivesTheBrowserButTheTogglesDoNot)
{
    {
        auto browser = makeBrowser();
        EXPECT_EQ (browser->currentFolder, factoryFolder);
        EXPECT_TRUE (browser->factoryToggle.getToggleState());

        browser->userToggle.triggerClick();
        pumpFor (50);
        EXPECT_EQ (browser->currentFolder, getUserPresetsFolder());
        EXPECT_FALSE (browser->factoryToggle.getToggleState());
        // Switched on just before this browser goes away, so the flags of 0 in the next one show a
        // fresh start and not a value that was never set.
        browser->ignoreGateToggle.setToggleState (true, juce::dontSendNotification);
    }
    EXPECT_EQ (presets.presetsFolder, getUserPresetsFolder());

    auto next = makeBrowser();
    EXPECT_EQ (next->currentFolder, getUserPresetsFolder());
    // The factory toggle starts on even though the user folder is shown: the toggle state isn't
    // worked out from the restored folder.
    EXPECT_TRUE (next->factoryToggle.getToggleState());
    EXPECT_FALSE (next->userToggle.getToggleState());
    EXPECT_EQ (next->keepFlags(), 0u);

    // The toggle is on already, and clicking it must still move the list to the factory folder.
    next->factoryToggle.triggerClick();
    pumpFor (50);
    EXPECT_EQ (next->currentFolder, factoryFolder);
}
