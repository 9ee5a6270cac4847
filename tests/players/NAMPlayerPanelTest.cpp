/*
 * Drives the NAM player's panel through its public members and checks what it shows against what
 * the unit holds. Each player test builds a processor, takes the panel from it, acts by clicking,
 * dropping, loading or ticking, then compares texts, bounds and the model path. Model files are
 * small generated Linear models in a scoped data folder, so the tests read and write no folders of
 * the user. Clicks arrive through the message queue, so tests pump it until the effect shows,
 * while timer ticks are called by hand. The folder menu and the knob are also tested alone,
 * without a unit.
 */
#include "core/FolderPaths.h"
#include "players/namplayer/NAMPlayerComponent.h"
#include "players/namplayer/NAMPlayerProcessor.h"
#include "tests/gui/WidgetTestSupport.h"
#include "tests/players/NAMFixtures.h"
#include "tests/support/GearUnitRig.h"
#include "tests/support/GuiTest.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TestFolders.h"

#include <gtest/gtest.h>

#include <cmath>

using NAMPlayer::NAMPlayerComponent;
using vandrel::test::describe;
using vandrel::test::linearModel;
using vandrel::test::pumpUntil;

namespace
{
using Lines = std::vector<std::string>;

// Standard strings let a whole list be compared with a braced literal, and gtest prints both sides
// readably when they differ.
Lines linesOf (const juce::StringArray& array)
{
    Lines lines;
    for (const auto& line : array)
        lines.push_back (line.toStdString());
    return lines;
}

// Takes the place of the real launcher: it starts no process, reports success, and keeps one entry
// per launch. The arguments are joined with "|" so that the boundaries between them stay visible
// in the comparison.
struct LaunchRecorder : vandrel::ProcessLauncher
{
    bool start (const juce::StringArray& arguments) override
    {
        launched.add (arguments.joinIntoString ("|"));
        return true;
    }
    juce::StringArray launched;
};

// The order of the members matters. JUCE is initialised first and shut down last, and `folders`
// must exist before `models`, whose initialiser asks it for the data home. The constructor's body
// runs after all of them, so the directory is created inside the scoped folder.
struct NAMPanelTest : ::testing::Test
{
    NAMPanelTest() { models.createDirectory(); }

    // A model file in the fixture folder: gain 0.5 after one sample, with `extra` after the weights.
    juce::File model (const juce::String& name, const juce::String& extra = ", \"sample_rate\": 48000")
    {
        const auto file = models.getChildFile (name);
        file.replaceWithText (linearModel ({ 0.0f, 0.5f }, extra));
        return file;
    }

    // The panel goes when the unit goes, so the reference may be used only while the unit lives.
    // Asking again gives the same panel, not a second one.
    NAMPlayerComponent& panelOf (NAMPlayerProcessor& unit)
    {
        auto* panel = dynamic_cast<NAMPlayerComponent*> (unit.createCustomComponent());
        EXPECT_NE (panel, nullptr);
        return *panel;
    }

    // Reads the list from disk rather than from the browser's memory, so it proves what was really
    // saved. A missing or unreadable file gives an empty list; order and duplicates are kept.
    juce::StringArray savedFolders() const
    {
        juce::StringArray paths;
        if (const auto xml = juce::parseXML (juce::File (getAppDataFolder() + "UserNAMFolders.xml")))
            for (auto* child : xml->getChildIterator())
                paths.add (child->getStringAttribute ("path"));
        return paths;
    }

    juce::ScopedJuceInitialiser_GUI gui;
    vandrel::test::ScopedXdgFolders folders;
    juce::File models { folders.dataHome().getChildFile ("My Models") };
};
} // namespace

TEST_F (NAMPanelTest, LaysOutAt922By518AndNeverNegativeWhenSmall)
{
    NAMPlayerProcessor unit (false);
    auto& panel = panelOf (unit);
    EXPECT_EQ (unit.createCustomComponent(), &panel) << "one panel per unit";

    panel.setSize (922, 518);
    // The name button and the two arrows share one row with gaps of 4: 18 + 554 = 572, the arrows
    // start at 576 and 606, and the last ends at 632, the right edge of the file list (18 + 614).
    // The level label starts at 426, above the knob's lower edge at 434, so these two overlap on
    // purpose of the expected layout.
    const std::pair<juce::Component*, juce::Rectangle<int>> expected[] = {
        { &panel.fileBrowser, { 18, 106, 614, 222 } },
        { &panel.modelNameButton, { 18, 332, 554, 30 } },
        { &panel.fileBrowser.previousButton, { 576, 332, 26, 30 } },
        { &panel.fileBrowser.nextButton, { 606, 332, 26, 30 } },
        { &panel.infoList, { 662, 94, 256, 336 } },
        { &panel.folderBrowser, { 18, 74, 614, 30 } },
        { &panel.gainKnob, { 142, 383, 47, 51 } },
        { &panel.bassKnob, { 222, 383, 47, 51 } },
        { &panel.midKnob, { 302, 383, 47, 51 } },
        { &panel.trebleKnob, { 382, 383, 47, 51 } },
        { &panel.levelKnob, { 462, 383, 47, 51 } },
        { &panel.levelLabel, { 462, 426, 47, 26 } },
    };
    for (const auto& [component, bounds] : expected)
        EXPECT_EQ (component->getBounds(), bounds) << component->getName();
    EXPECT_EQ (panel.dropArea, juce::Rectangle<int> (8, 64, 906, 378));
    vandrel::test::snapshot (panel, "panel");

    // One size is wide enough but too short, one is small both ways, and one is empty. Heights
    // left over after the fixed rows must stop at 0 here, while the information list keeps a width
    // of at least 8 even in a panel of width 0.
    for (const auto& size : { juce::Point<int> (922, 139), juce::Point<int> (60, 100), juce::Point<int> (0, 0) })
    {
        panel.setSize (size.x, size.y);
        for (auto* child : panel.getChildren())
            EXPECT_TRUE (child->getWidth() >= 0 && child->getHeight() >= 0) << size.toString();
        EXPECT_EQ (panel.dropArea.getHeight(), 0) << size.toString();
        EXPECT_EQ (panel.infoList.getHeight(), 0) << size.toString();
        EXPECT_EQ (panel.fileBrowser.getHeight(), 0) << size.toString();
        EXPECT_GE (panel.infoList.getWidth(), 8) << size.toString();
    }
}

TEST_F (NAMPanelTest, ANewPanelShowsTheNoticeAndTheFactoryFolder)
{
    NAMPlayerProcessor unit (false);
    auto& panel = panelOf (unit);
    EXPECT_EQ (panel.modelNameButton.text, "No File Loaded");
    EXPECT_EQ (panel.folderBrowser.text, "Factory NAMs");
    EXPECT_EQ (linesOf (panel.infoList.lines), (Lines { "Warning!", "", "Stereo Mode is supported but it",
                                                        "consumes twice the CPU.", "",
                                                        "To save CPU click on the input jack icon",
                                                        "and select MONO(L) or MONO(R)", "",
                                                        "Changing your host samplerate to the",
                                                        "model samplerate will also lower CPU." }));

    // "Factory NAMs" opens the factory folder; the button then names it.
    panel.folderBrowser.generateMenu();
    ASSERT_TRUE (vandrel::test::choose (panel.folderBrowser.menu, "Factory NAMs"));
    // Compared as files, not as text, so the slash at the end of the expected path makes no
    // difference.
    EXPECT_EQ (juce::File (panel.fileBrowser.currentFolder), juce::File (getDataFolder() + "/NAMs/"));
    EXPECT_EQ (panel.folderBrowser.text, "NAMs");

    // The link shows the site's logo beside its text.
    EXPECT_TRUE (panel.moreModelsButton.image.isValid());
    EXPECT_EQ (panel.moreModelsButton.text, "Get More NAMs");

    LaunchRecorder launches;
    // Set before the click, so that the test records the command instead of opening a browser.
    panel.launcher = &launches;
    panel.moreModelsButton.triggerClick();
    // triggerClick only posts the click, so nothing is launched until the message loop runs.
    EXPECT_TRUE (pumpUntil ([&] { return ! launches.launched.isEmpty(); }));
    // Exactly one launch with two arguments, the opener and the address.
    EXPECT_EQ (launches.launched, juce::StringArray (juce::String ("xdg-open|") + NAMPlayerComponent::moreModelsUrl));
    EXPECT_TRUE (juce::String (NAMPlayerComponent::moreModelsUrl).startsWith ("https://"));
}

TEST_F (NAMPanelTest, ChosenModelsPlayAndDescribeThemselvesAndUnreadableOnesChangeNothing)
{
    NAMPlayerProcessor unit (false);
    vandrel::test::GearUnitRig rig (unit);
    rig.prepare (48000.0, 256);
    auto& panel = panelOf (unit);

    const auto good = model ("Crunch.nam", ", \"sample_rate\": 48000, \"metadata\": { \"gear_type\": \"amp\" }");
    panel.fileBrowser.readFolder (models.getFullPathName());
    // Opening an item in the list must reach three places: the button's text, the unit's path and
    // the unit's display name. The name drops the ".nam" ending.
    panel.fileBrowser.openItem (good);
    EXPECT_EQ (panel.modelNameButton.text, "Crunch");
    EXPECT_EQ (unit.getInternal().getModelPath(), good.getFullPathName());
    EXPECT_EQ (unit.getInternal().modelDisplayName, "Crunch");
    // The file's own facts come first, then the metadata, where the key "gear_type" is shown with
    // a space.
    EXPECT_EQ (linesOf (panel.infoList.lines), (Lines { "version : 0.5.4", "architecture : Linear", "sample rate : 48000", "gear type : amp" }));

    // What plays is the chosen model: half the input, one sample late.
    juce::AudioBuffer<float> buffer (2, 256);
    for (int i = 0; i < 256; ++i)
        for (int ch = 0; ch < 2; ++ch)
            buffer.setSample (ch, i, std::sin (0.05f * (float) i));
    // A copy is needed because the rig writes its output over the buffer.
    const auto input = buffer;
    rig.run (buffer);
    // Checked after a block has run, because the playing side takes a new model while it
    // processes.
    ASSERT_TRUE (unit.getInternal().isModelLoaded());
    // Starts at 1 because each output sample is compared with the input sample before it: output 2
    // is 0.5 * sin (0.05), about 0.025.
    for (int i = 1; i < 256; ++i)
        ASSERT_NEAR (buffer.getSample (0, i), 0.5f * input.getSample (0, i - 1), 1e-5f) << i;

    // Without a rate (or one below 44 kHz) the model runs at 48 kHz, and the description says so.
    panel.loadModelFile (model ("NoRate.nam", ""));
    EXPECT_EQ (panel.modelInfoLines[2], "sample rate : 48000");

    // A file that does not read leaves the unit as it was and says so.
    const auto broken = models.getChildFile ("Broken.nam");
    broken.replaceWithText ("{ \"version\": ");
    const auto linesBefore = panel.infoList.lines;
    // One file exists but holds cut-off JSON, the other does not exist. Both must end the same
    // way, with NoRate.nam, the last good load, still in place.
    for (const auto& file : { broken, models.getChildFile ("Missing.nam") })
    {
        panel.loadModelFile (file);
        EXPECT_EQ (panel.modelNameButton.text, "Could not read " + file.getFileName());
        // The player's own loadModelFile keeps the path even of a file it refuses, as
        // NAMPlayerTest checks. Through the panel, the earlier path must survive, or the next
        // saved state would name the unreadable file.
        EXPECT_EQ (unit.getInternal().getModelPath(), models.getChildFile ("NoRate.nam").getFullPathName());
        EXPECT_EQ (unit.getInternal().modelDisplayName, "NoRate");
        EXPECT_EQ (panel.infoList.lines, linesBefore);
    }
}

TEST_F (NAMPanelTest, MetadataBecomesLines)
{
    struct Case
    {
        const char* name;
        const char* json;
        Lines lines;
    };
    // The JSON library keeps object members sorted by key, so "gear_type" comes before "tone_type"
    // whatever the order in the text. An object gives its key as a heading, underscores kept
    // ("gain_stage"), and then its members; in the "key : value" lines underscores become spaces
    // on both sides. "Input_Gain", "loudness_db" and "recording_date" show that the special words
    // also count inside longer keys.
    const Case cases[] = {
        { "five members in key order",
          R"({ "training": { "a_b": 1 }, "tone_type": "hi_gain", "loudness": -18.2, "gear_type": "amp", "date": { "year": 2023 } })",
          { "gear type : amp", "normalized", "tone type : hi gain", "training", "a b : 1" } },
        { "a gain key gives nothing", R"({ "Input_Gain": 3.5 })", {} },
        { "a loudness key gives its word only", R"({ "loudness_db": -12 })", { "normalized" } },
        { "an object under a date key is skipped whole", R"({ "recording_date": { "y": 1, "m": 2 } })", {} },
        { "a plain date is shown", R"({ "date": "2023-04-01" })", { "date : 2023-04-01" } },
        { "objects under gain or loudness keys are listed", R"({ "gain_stage": { "x": true } })", { "gain_stage", "x : true" } },
        { "null gives nothing", R"({ "modeled_by": null })", {} },
        { "arrays are compact", R"({ "taps": [1, 2.5, "a_b"] })", { "taps : [1,2.5,a b]" } },
        { "an array is no object", R"([ { "a": 1 } ])", {} },
        { "a text is no object", R"("gear_type")", {} },
    };
    for (const auto& c : cases)
    {
        juce::StringArray lines;
        // The function appends to the list it is given and needs no panel, so each case starts
        // with a fresh list.
        NAMPlayerComponent::appendMetadataLines (lines, nlohmann::json::parse (c.json));
        EXPECT_EQ (linesOf (lines), c.lines) << c.name;
    }

    // Text that is not UTF-8 is shown with replacement characters, never thrown over.
    juce::StringArray lines;
    // The value is built directly because the parser would reject the byte 0xff, which is never
    // valid in UTF-8. Writing such a string out with the library's default settings throws, so the
    // lines need its replacing mode. Only the start of the line is checked, as the replacement
    // follows it.
    NAMPlayerComponent::appendMetadataLines (lines, nlohmann::json { { "name", std::string ("a\xff") } });
    ASSERT_EQ (lines.size(), 1);
    EXPECT_TRUE (lines[0].startsWith ("name : a"));
}

TEST_F (NAMPanelTest, DropsLoadTheFirstNamFileOrListAFolder)
{
    NAMPlayerProcessor unit (false);
    auto& panel = panelOf (unit);
    const auto file = model ("Drop.nam");
    // A readable model whose ending differs only in case, so a refusal can come from the name
    // alone.
    const auto upper = model ("Upper.NAM");
    const auto missing = models.getChildFile ("Missing.nam");

    // Ignored: no path, a relative path, a missing file, a file that is not ".nam" (case counts).
    for (const auto& dropped : { juce::StringArray(), juce::StringArray ("Drop.nam"), juce::StringArray (missing.getFullPathName()),
                                 juce::StringArray (upper.getFullPathName(), file.getFullPathName()) })
    {
        // The drag enters first, so the check below also covers a hover state left behind by a
        // drop that is then ignored.
        panel.fileDragEnter (dropped, 0, 0);
        panel.filesDropped (dropped, 0, 0);
        EXPECT_FALSE (panel.dragHover);
        EXPECT_EQ (unit.getInternal().getModelPath(), "") << dropped.joinIntoString (",");
        EXPECT_EQ (panel.fileBrowser.currentFolder, getDataFolder() + "/NAMs/");
    }

    // A ".nam" file first: its folder is listed and it loads; the second path does not count.
    panel.filesDropped ({ file.getFullPathName(), upper.getFullPathName() }, 0, 0);
    EXPECT_EQ (unit.getInternal().getModelPath(), file.getFullPathName());
    EXPECT_EQ (panel.fileBrowser.currentFolder, models.getFullPathName());
    EXPECT_EQ (panel.folderBrowser.text, "My Models");
    // Dropping a file lists its folder but does not add that folder to the user's saved ones; only
    // dropping the folder itself does.
    EXPECT_TRUE (savedFolders().isEmpty());

    // A folder is listed and joins the user's folders, twice when dropped twice.
    panel.filesDropped ({ models.getFullPathName() }, 0, 0);
    panel.filesDropped ({ models.getFullPathName() }, 0, 0);
    EXPECT_EQ (savedFolders(), juce::StringArray (models.getFullPathName(), models.getFullPathName()));
    // Dropping a folder changes the list only; the model loaded before stays.
    EXPECT_EQ (unit.getInternal().getModelPath(), file.getFullPathName());
}

TEST_F (NAMPanelTest, ARestoredModelShowsItsNameAtOnceAndItsLinesAfterOneTick)
{
    NAMPlayerProcessor unit (false);
    juce::ValueTree state ("NAMPlayer");
    state.setProperty ("filename", model ("Restored.nam", ", \"sample_rate\": 44100").getFullPathName(), nullptr);
    // The state loads before the panel exists, so the panel has to pick up a model that is already
    // there. It reads the name when it is built, but the information lines wait for the timer.
    unit.loadExtraState (state);

    auto& panel = panelOf (unit);
    EXPECT_EQ (panel.modelNameButton.text, "Restored");
    EXPECT_EQ (panel.infoList.lines.size(), 10) << "the notice until the first tick";
    // Called directly, so the test does not depend on the timer's interval.
    panel.timerCallback();
    EXPECT_EQ (linesOf (panel.infoList.lines), (Lines { "version : 0.5.4", "architecture : Linear", "sample rate : 44100" }));
    // The tick takes the flag down, so later ticks do not treat the same model as new.
    EXPECT_FALSE (unit.getInternal().infoChanged.load());
}

TEST_F (NAMPanelTest, PedalLayoutShortensNamesAndBrowsesInADialog)
{
    // Held by pointer so that the test can destroy the unit while the dialog is still open.
    auto unit = std::make_unique<NAMPlayerProcessor> (true);
    auto& panel = panelOf (*unit);
    EXPECT_TRUE (panel.isPedal);
    // The notice has 10 lines in the large panel and 14 here, since its long lines are broken for
    // the narrower list. The space at a break is kept, either at the end of the first part or at
    // the start of the second.
    EXPECT_EQ (panel.infoList.lines.size(), 14);
    EXPECT_EQ (panel.infoList.lines[8], " or MONO(R)");
    EXPECT_EQ (panel.infoList.lines[10], "Changing your host ");
    EXPECT_EQ (panel.infoList.lines[13], " will also lower CPU.");

    vandrel::test::TestWindow window (400, 300);
    window.addAndMakeVisible (panel);
    panel.setBounds (0, 0, 400, 300);
    EXPECT_EQ (panel.modelNameButton.getBounds(), juce::Rectangle<int> (2, 2, 396, 26));
    // Only the size counts here; the origin is set to zero before comparing.
    EXPECT_EQ (panel.gainKnob.getBounds().withZeroOrigin(), juce::Rectangle<int> (43, 47));
    EXPECT_EQ (panel.gainKnob.getY(), panel.levelKnob.getY());
    EXPECT_TRUE (panel.dropArea.isEmpty());
    // These components have no room in the pedal panel and stay empty until the browser dialog
    // takes them in.
    for (auto* unplaced : std::initializer_list<juce::Component*> { &panel.fileBrowser, &panel.folderBrowser,
                                                                    &panel.fileBrowser.previousButton, &panel.fileBrowser.nextButton })
        EXPECT_TRUE (unplaced->getBounds().isEmpty());

    // Names: at most 20 code points and " ..." here, the unit keeps the whole name.
    struct Case { juce::String name, shown; };
    // The first name has 21 code points but 22 bytes, so counting bytes would cut it at the wrong
    // place; it loses its final "2". The second has exactly 20 and stays whole. The literal is
    // split after \xbc because the following "e" would otherwise be read as part of the hex
    // escape.
    const Case cases[] = {
        { juce::String::fromUTF8 ("Bl\xc3\xbc" "esbreaker Crunch12"), juce::String::fromUTF8 ("Bl\xc3\xbc" "esbreaker Crunch1 ...") },
        { "Bluesbreaker Crunch1", "Bluesbreaker Crunch1" },
    };
    for (const auto& c : cases)
    {
        panel.loadModelFile (model (c.name + ".nam"));
        EXPECT_EQ (panel.modelNameButton.text, c.shown);
        EXPECT_EQ (unit->getInternal().modelDisplayName, c.name);
        // A tick refreshes the panel from the unit, which holds the whole name; the button must
        // still show the short one.
        panel.timerCallback();
        EXPECT_EQ (panel.modelNameButton.text, c.shown);
    }

    // A click on the name opens the browser dialog, which holds the list, the folder menu and the arrows.
    panel.modelNameButton.triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return panel.getPedalBrowser() != nullptr; }));
    auto* dialog = panel.getPedalBrowser();
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->getName(), "NAM Pedal Browser");
    auto* content = dialog->getContentComponent();
    ASSERT_NE (content, nullptr);
    EXPECT_EQ (content->getLocalBounds(), juce::Rectangle<int> (400, 300));
    // The same components that were unplaced above now sit in the dialog, moved there rather than
    // copied. With a margin of 2, the arrows end at 270 + 28 = 298 in a height of 300, and the
    // list ends at 32 + 234 = 266, 4 above them.
    const std::pair<juce::Component*, juce::Rectangle<int>> placed[] = {
        { &panel.folderBrowser, { 2, 2, 396, 26 } },
        { &panel.fileBrowser, { 2, 32, 396, 234 } },
        { &panel.fileBrowser.nextButton, { 362, 270, 28, 28 } },
        { &panel.fileBrowser.previousButton, { 330, 270, 28, 28 } },
    };
    for (const auto& [component, bounds] : placed)
    {
        EXPECT_EQ (component->getParentComponent(), content);
        EXPECT_EQ (component->getBounds(), bounds);
        EXPECT_TRUE (component->isVisible());
    }

    // Choosing a model there loads it and leaves the dialog open.
    panel.fileBrowser.readFolder (models.getFullPathName());
    // This file was written by the loop over the names above.
    panel.fileBrowser.openItem (models.getChildFile ("Bluesbreaker Crunch1.nam"));
    EXPECT_EQ (unit->getInternal().modelDisplayName, "Bluesbreaker Crunch1");
    EXPECT_EQ (panel.getPedalBrowser(), dialog);

    // The panel in its window with the dialog over it, for a person to look at.
    pumpUntil ([&] { return dialog->isShowing(); });
    // A margin of 100 on every side leaves room for parts of the dialog that reach beyond the
    // window.
    juce::Image screen (juce::Image::ARGB, 400 + 2 * 100, 300 + 2 * 100, true);
    {
        juce::Graphics g (screen);
        g.drawImageAt (vandrel::test::paintToImage (window), 100, 100);
        // Turns the dialog's screen position into a place in the picture: a dialog 30 right of and
        // 20 below the window's corner is drawn at (130, 120).
        const auto offset = dialog->getScreenPosition() - window.getScreenPosition() + juce::Point<int> (100, 100);
        g.drawImageAt (vandrel::test::paintToImage (*dialog), offset.x, offset.y);
    }
    vandrel::test::saveSnapshot (screen, "with-browser");

    // The unit goes while its dialog is open: the dialog goes with the panel.
    juce::Component::SafePointer<juce::DialogWindow> watch (dialog);
    // The panel leaves the window before the unit destroys it; the window does not own it.
    window.removeAllChildren();
    unit.reset();
    EXPECT_EQ (watch.getComponent(), nullptr);
    // Runs messages that are still queued, so a late callback to the deleted panel or dialog would
    // show up inside this test.
    vandrel::test::pumpFor (50);
}

TEST_F (NAMPanelTest, FolderMenuAndItsListFile)
{
    NAMPlayer::FolderBrowser browser;
    vandrel::test::ScriptedDialogs dialogs;
    // Requests for a dialog are recorded instead of shown, so the last step can inspect them
    // without a person answering.
    browser.dialogs = &dialogs;
    browser.setUserFoldersFile (juce::File (getAppDataFolder() + "UserNAMFolders.xml"));
    ASSERT_TRUE (browser.userFoldersFile.existsAsFile());

    struct Case
    {
        const char* name;
        juce::StringArray paths;
        juce::String current;
        std::vector<std::string> main, sub;
    };
    // "Add Current Folder" appears only in the third case, where there is both a current folder
    // and at least one user folder. Folder names lose what follows the dot ("/x/a.b" is shown as
    // "a"), and a folder listed twice gets two entries in both menus.
    const Case cases[] = {
        { "no user folders", {}, "/x/Now", { "Factory NAMs", "---", "Add/Remove User Folders >" }, { "Add NAM Folder ..." } },
        { "one folder, no current folder", { "/x/a.b" }, "",
          { "Factory NAMs", "---", "Add/Remove User Folders >", "---", "a" }, { "Add NAM Folder ...", "---", "Remove a" } },
        { "twice, with a current folder", { "/x/A", "/x/A" }, "/x/Now",
          { "Factory NAMs", "---", "Add/Remove User Folders >", "---", "A", "A" },
          { "Add NAM Folder ...", "Add Current Folder", "---", "Remove A", "Remove A" } },
    };
    for (const auto& c : cases)
    {
        browser.userFolderPaths = c.paths;
        // Saved before the menu is made, because building the menu can read the list from the file
        // again.
        browser.saveUserFolders();
        browser.currentFolder = c.current;
        browser.generateMenu();
        EXPECT_EQ (describe (browser.menu), c.main) << c.name;
        const auto* sub = vandrel::test::findItem (browser.menu, "Add/Remove User Folders");
        ASSERT_NE (sub, nullptr);
        EXPECT_EQ (describe (*sub->subMenu), c.sub) << c.name;
    }

    // The file, byte for byte: a long attribute line continues on the next one.
    const juce::String longName = juce::String::repeatedString ("N", 60);
    browser.userFolderPaths = { "/x/a.b", "/x/" + longName };
    browser.saveUserFolders();
    juce::MemoryBlock bytes;
    ASSERT_TRUE (browser.userFoldersFile.loadFileAsData (bytes));
    EXPECT_EQ (bytes.toString(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                                 "\r\n"
                                 "<Folders>\r\n"
                                 "  <IR name=\"a\" path=\"/x/a.b\"/>\r\n"
                                 "  <IR name=\"" + longName + "\"\r\n"
                                 "      path=\"/x/" + longName + "\"/>\r\n"
                                 "</Folders>\r\n");

    // A foreign or broken file leaves the list last read.
    for (const char* text : { "<Other><IR path=\"/x/B\"/></Other>", "<Folders><IR path=\"/x/cut" })
    {
        browser.userFoldersFile.replaceWithText (text);
        // The file was changed behind the browser's back, so the flag is cleared by hand to have
        // the menu built afresh.
        browser.menuBuilt = false;
        browser.generateMenu();
        // User folders come last in the main menu, so the long name at the end shows that the
        // earlier list survived.
        EXPECT_EQ (describe (browser.menu).back(), longName.toStdString()) << text;
    }

    // "Add NAM Folder ..." asks for a folder without blocking.
    ASSERT_TRUE (vandrel::test::choose (browser.menu, "Add NAM Folder ..."));
    ASSERT_EQ (dialogs.shown.size(), 1u);
    EXPECT_EQ (dialogs.shown[0].request.title, "Add User NAM Folder");
    EXPECT_EQ (dialogs.shown[0].request.flags, juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories);
}

TEST_F (NAMPanelTest, KnobDrawsItsPointerAtTheEndsOfItsTravelAndBrightensOnlyItsGreys)
{
    struct Size { int w, h; float k; int t, side; };
    // The numbers in each row belong together: (47 - 4) / 100 = 0.43 and 47 - 2 * 3 = 41; (43 - 4)
    // / 100 = 0.39 and 43 - 2 * 3 = 37.
    for (const auto& s : { Size { 47, 51, 0.43f, 3, 41 }, Size { 43, 47, 0.39f, 3, 37 } })
    {
        NAMPlayer::NAMKnob knob;
        knob.setSize (s.w, s.h);
        const auto geo = knob.geometry();
        EXPECT_FLOAT_EQ (geo.s, s.k);
        EXPECT_EQ ((int) geo.m, s.t);
        EXPECT_EQ ((int) geo.bodyWidth, s.side);
        EXPECT_EQ ((int) geo.bodyHeight, s.side);
    }

    // Large enough to sample: k = 2, the drawing square 172 pixels from (16, 16), the pointer dot's
    // centre 38 pixels from the middle.
    NAMPlayer::NAMKnob knob;
    knob.setRange (0.0, 1.0);
    knob.setSize (204, 208);
    const juce::Colour orange (NAMPlayer::NAMKnob::valueColour);
    // Angles run clockwise from the top, and y grows downwards, hence the minus before the cosine.
    // The middle is 16 + 172 / 2 = 102. At 127 degrees the dot is at (132, 125), at -127 degrees
    // at (72, 125).
    const auto dotAt = [] (float degrees) {
        const float a = juce::degreesToRadians (degrees);
        return juce::Point<int> ((int) std::lround (102.0f + 38.0f * std::sin (a)), (int) std::lround (102.0f - 38.0f * std::cos (a)));
    };

    for (const auto& [value, angle] : { std::pair { 0.0, -127.0f }, std::pair { 1.0, 127.0f } })
    {
        knob.setValue (value, juce::dontSendNotification);
        const auto image = vandrel::test::snapshot (knob, juce::String (value));
        EXPECT_TRUE (vandrel::test::pixelNear (image, dotAt (angle).x, dotAt (angle).y, orange, 8)) << angle;
        // The mirrored point must not be orange, so a pointer that ignores the value, or a dot
        // drawn at both ends, fails.
        EXPECT_FALSE (vandrel::test::pixelNear (image, dotAt (-angle).x, dotAt (-angle).y, orange, 8)) << angle;
    }

    // The ring on the left (radius 86) and the pointer: hover brightens the first only.
    const auto plain = vandrel::test::paintToImage (knob);
    // Set directly, so no real mouse is needed.
    knob.isMouseOver = true;
    const auto hovered = vandrel::test::snapshot (knob, "hover");
    // The ring's leftmost point is 102 - 86 = 16, at the height of the middle.
    const auto ring = juce::Point<int> (16, 102), pointer = dotAt (127.0f);
    EXPECT_GT (vandrel::test::pixelAt (hovered, ring.x, ring.y).getBrightness(),
               vandrel::test::pixelAt (plain, ring.x, ring.y).getBrightness() + 0.05f);
    EXPECT_EQ (vandrel::test::pixelAt (hovered, pointer.x, pointer.y), vandrel::test::pixelAt (plain, pointer.x, pointer.y));
}
