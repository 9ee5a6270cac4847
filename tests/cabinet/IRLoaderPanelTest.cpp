/*
 * Drives the cabinet panel through a real unit and reads the result back from the panel's widgets,
 * the unit and the saved folder list. The fixture redirects the application folders, asks the unit
 * for its panel and places it at 600 by 300 inside a background that records messages. Tests drop
 * files, run a menu item or click, or change the unit directly. Changes that reach the panel
 * through a timer or a posted message have to be waited for with pumpUntil before they are
 * checked.
 */
#include "cabinet/IRLoaderComponent.h"
#include "cabinet/IRLoaderProcessor.h"
#include "core/FolderPaths.h"
#include "gui/widgets/Background.h"
#include "gui/widgets/ParameterLink.h"
#include "tests/support/CabFixtures.h"
#include "tests/support/GuiTest.h"
#include "tests/support/TestFolders.h"
#include "tests/support/TextFit.h"

#include <gtest/gtest.h>

using vandrel::test::pumpUntil;

namespace
{
// The slot holder's stand-in: it records what panels ask of it, and paints the dark slot behind them.
struct RecordingBackground : BrastokGUI::Widgets::Background
{
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xFF26282B)); }
    // Flattens a message to one string, so setCab with the value 1 is kept as "setCab=1".
    void handleMessage (const juce::String& message, const juce::var& value) override { messages.add (message + "=" + value.toString()); }
    juce::StringArray messages;
};

// Five samples with the peak first, then halved twice: 0.5 gives 0.5, 0.25, 0.125, 0, 0.
std::vector<float> click (float peak) { return { peak, 0.5f * peak, 0.25f * peak, 0.0f, 0.0f }; }

struct IRLoaderPanelTest : ::testing::Test
{
    IRLoaderPanelTest()
    {
        panel = dynamic_cast<IRLoaderComponent*> (unit.createCustomComponent());
        background.setSize (600, 300);
        background.addAndMakeVisible (panel);
        panel->setBounds (0, 0, 600, 300);
        irs.createDirectory();
    }

    // Detaches the panel without deleting it; the raw pointer in this fixture owns nothing.
    ~IRLoaderPanelTest() override { background.removeAllChildren(); }

    juce::File wav (const juce::String& name, float peak = 0.5f)
    {
        return vandrel::test::writeBytes (irs.getChildFile (name), vandrel::test::wavOf (click (peak), 48000.0));
    }

    // Counts in the file on disk, so it sees what was saved and not what the panel holds. A
    // missing or malformed file gives an invalid tree without children, hence 0.
    int userFolderCount (const juce::String& path)
    {
        const auto tree = juce::ValueTree::fromXml (juce::File (getAppDataFolder() + "UserIRFolders.xml").loadFileAsString());
        int n = 0;
        for (const auto& child : tree)
            n += child.hasType ("IR") && child.getProperty ("path").toString() == path ? 1 : 0;
        return n;
    }

    juce::ScopedJuceInitialiser_GUI gui;
    // Has to stand before unit and irs, because members are built in this order: irs asks it for a
    // path, and the unit is built with the folders already redirected.
    vandrel::test::ScopedXdgFolders folders;
    IRLoaderProcessor unit;
    RecordingBackground background;
    IRLoaderComponent* panel = nullptr;
    juce::File irs { folders.dataHome().getChildFile ("My IRs") };
};
} // namespace

TEST_F (IRLoaderPanelTest, LaysOutAt600By300)
{
    ASSERT_NE (panel, nullptr);
    EXPECT_EQ (unit.createCustomComponent(), panel) << "one panel per unit";

    // Neighbours in the top row are 4 pixels apart: the browser ends at 276 and the algorithm list
    // starts at 280; that list ends at 392 and the polarity button starts at 396.
    EXPECT_EQ (panel->folderBrowser.getBounds(), juce::Rectangle<int> (10, 10, 266, 28));
    EXPECT_EQ (panel->algorithmBox.getBounds(), juce::Rectangle<int> (280, 10, 112, 28));
    vandrel::test::expectItemsFit (panel->algorithmBox, "algorithm");
    EXPECT_EQ (panel->phaseButton.getX(), 396);
    EXPECT_EQ (panel->cabinetButton.getX(), 552);
    EXPECT_EQ (panel->fileList.getBounds(), juce::Rectangle<int> (10, 40, 580, 140));
    EXPECT_EQ (panel->nameDisplay.getBounds(), juce::Rectangle<int> (10, 262, 524, 28));
    EXPECT_EQ (panel->fileList.previousButton.getBounds(), juce::Rectangle<int> (538, 262, 24, 28));
    EXPECT_EQ (panel->fileList.nextButton.getBounds(), juce::Rectangle<int> (566, 262, 24, 28));

    // The knobs step by 119 pixels, from 38 to 514. Each ends at y 243 while its label starts at
    // 235, so the two overlap by 8 pixels.
    const int knobX[] = { 38, 157, 276, 395, 514 };
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ (panel->knobs[(size_t) i].getBounds(), juce::Rectangle<int> (knobX[i], 192, 47, 51)) << i;
        EXPECT_EQ (panel->labels[(size_t) i].getBounds(), juce::Rectangle<int> (knobX[i], 235, 47, 26)) << i;
    }

    // The knobs and switches are the unit's parameters.
    auto& manager = unit.internal.dirtManager;
    // These calls take normalised values: 0 puts the lowpass at its lowest, 1200, and 1 picks the
    // last algorithm, IMPACT VI.
    manager.parameterState.getParameter ("lowpass")->setValueNotifyingHost (0.0f);
    manager.parameterState.getParameter ("phase")->setValueNotifyingHost (1.0f);
    manager.parameterState.getParameter ("impactalgo")->setValueNotifyingHost (1.0f);
    BrastokGUI::Widgets::ParameterLink::deliverPendingChanges();  // the editor's timer shows them
    EXPECT_TRUE (pumpUntil ([&] { return panel->knobs[1].getValue() == 1200.0 && panel->phaseButton.getToggleState()
                                         && panel->algorithmBox.getText() == "IMPACT VI"; }));

    vandrel::test::snapshot (background, "panel");
}

TEST_F (IRLoaderPanelTest, ANewPanelShowsTheFactoryFolderAndTheUnitsResponse)
{
    EXPECT_EQ (panel->folderBrowser.text, "Factory IRs");
    EXPECT_EQ (panel->nameDisplay.text, unit.internal.getFilename());
    EXPECT_TRUE (juce::File (getAppDataFolder() + "UserIRFolders.xml").existsAsFile());

    // Choosing the factory folder shows its name.
    panel->folderBrowser.generateMenu();
    // generateMenu fills the menu, so it has to run before the iterator is made. The item's action
    // is then called directly, without opening a popup.
    juce::PopupMenu::MenuItemIterator it (panel->folderBrowser.menu);
    ASSERT_TRUE (it.next());
    it.getItem().action();
    EXPECT_EQ (panel->folderBrowser.text, "IRs");
    EXPECT_EQ (panel->fileList.currentFolder, getDataFolder() + "/IRs/");
}

TEST_F (IRLoaderPanelTest, DroppedFilesLoadByExtensionAndRefusedOnesChangeNothing)
{
    struct Case
    {
        const char* name;
        juce::File file;
        juce::String shown; // the name display afterwards
    };
    irs.getChildFile ("broken.wav").replaceWithText ("not audio");
    irs.getChildFile ("Other.aif").replaceWithText ("FORM");
    // The order matters, since the cases share one panel: Room from the first drop must stay on
    // display through both refused files until Hall replaces it.
    const Case cases[] = {
        { "upper-case extension", wav ("Room.WAV"), "Room" },
        { "another format", irs.getChildFile ("Other.aif"), "Room" },
        { "not audio", irs.getChildFile ("broken.wav"), "Room" },
        { "plain wav", wav ("Hall.wav", 0.25f), "Hall" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        panel->filesDropped ({ c.file.getFullPathName() }, 10, 10);
        EXPECT_EQ (panel->nameDisplay.text, c.shown);
        EXPECT_EQ (unit.internal.getFilename(), c.shown);
    }
    EXPECT_EQ (panel->currentFile, irs.getChildFile ("Hall.wav").getFullPathName());
    EXPECT_EQ (panel->fileList.currentFolder, irs.getFullPathName());
    EXPECT_EQ (panel->folderBrowser.text, "My IRs");
}

TEST_F (IRLoaderPanelTest, AFolderDroppedTwiceIsListedTwice)
{
    wav ("a.wav");
    panel->filesDropped ({ irs.getFullPathName() }, 10, 10);
    panel->filesDropped ({ irs.getFullPathName() }, 10, 10);

    EXPECT_EQ (userFolderCount (irs.getFullPathName()), 2);
    EXPECT_EQ (panel->fileList.currentFolder, irs.getFullPathName());
    ASSERT_EQ (panel->fileList.files.size(), 1);
}

TEST_F (IRLoaderPanelTest, ARestoredResponseShowsItsNameWithinOneTick)
{
    juce::ValueTree state ("IRLoader");
    state.setProperty ("filename", "Restored", nullptr);
    state.setProperty ("data", vandrel::test::wavOf (click (0.3f), 44100.0), nullptr);
    unit.loadExtraState (state);

    // Counted in the editors' shared ticks, which a busy machine spaces out but does not add: the panel's
    // 100 ms timer is due within that many ticks and one more.
    const auto ticksBefore = vandrel::EditorTimer::ticksSoFar();
    ASSERT_TRUE (pumpUntil ([&] { return panel->nameDisplay.text == "Restored"; }, 10000));
    // The division rounds down, and the 2 covers the lost part and the one further tick: a 30 ms
    // tick would allow 3 + 2 = 5, where 100 ms takes 4.
    EXPECT_LE (vandrel::EditorTimer::ticksSoFar() - ticksBefore, 100 / vandrel::EditorTimer::tickMilliseconds + 2);
}

TEST_F (IRLoaderPanelTest, TheCabinetButtonAsksTheSlotForAModelledCabinet)
{
    // triggerClick only posts the click, so the message arrives once the message loop has run.
    panel->cabinetButton.triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return background.messages.size() == 1; }));
    EXPECT_EQ (background.messages[0], "setCab=1");
}

TEST_F (IRLoaderPanelTest, AFileDragShowsTheDropHint)
{
    panel->fileDragEnter ({ "x.wav" }, 5, 5);
    // The panel is painted by itself, so the alpha at this pixel is its own: about 0xBF (191)
    // under the hint, below 0x40 (64) without it.
    const auto hovering = vandrel::test::snapshot (*panel, "hover");
    // (394, 20): the gap between the algorithm list and the polarity button.
    EXPECT_TRUE (vandrel::test::pixelNear (hovering, 394, 20, juce::Colour (0xBF000000), 3));

    panel->fileDragExit ({ "x.wav" });
    const auto plain = vandrel::test::paintToImage (*panel);
    EXPECT_LT (vandrel::test::pixelAt (plain, 394, 20).getAlpha(), 0x40);
}
