/*
 * Tests the 3D cabinet panel inside a real window: its layout, its painting, the dragging of the
 * microphone, the microphone list, file drops and the export of the rendered response. The fixture
 * nests the unit's panel in a recording background, a recording editor and a test window, so mouse
 * input and resizing take the same path as in use. Parameter changes reach the widgets only when
 * the pending changes are delivered, and a new cabinet reaches the stage only when its timer
 * callback runs, so the helpers do both by hand before a test looks at the result. The last test
 * needs no panel and checks the embedded pictures.
 */
#include "cabinet/Cab3DComponent.h"
#include "cabinet/CabLoaderProcessor.h"
#include "core/FolderPaths.h"
#include "core/GearNames.h"
#include "gui/widgets/Background.h"
#include "gui/widgets/Overlays.h"
#include "gui/widgets/ParameterLink.h"
#include "resources/EmbeddedFiles.h"
#include "resources/ImageLoading.h"
#include "resources/SharedImages.h"
#include "tests/support/AllocGuard.h"
#include "tests/support/GearUnitRig.h"
#include "tests/support/GuiTest.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TestFolders.h"
#include "tests/support/TextFit.h"

#include <gtest/gtest.h>

// Pumps the message loop and hands the parameters' changes to the panel's widgets, as the editor's timer does.
bool pumpUntil (const std::function<bool()>& condition, int timeoutMs = 3000)
{
    return vandrel::test::pumpUntil ([&] {
        // Delivery comes before the check, so once a condition on a parameter holds, the widgets
        // have already been told of that change and can be checked right after.
        BrastokGUI::Widgets::ParameterLink::deliverPendingChanges();
        return condition();
    }, timeoutMs);
}

namespace
{
// The slot holder's stand-in: it records what panels ask of it, and paints the dark slot behind them.
struct RecordingBackground : BrastokGUI::Widgets::Background
{
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xFF26282B)); }
    // Kept as "name=value", so a message setIR with the value 1 is stored as "setIR=1".
    void handleMessage (const juce::String& message, const juce::var& value) override { messages.add (message + "=" + value.toString()); }
    void resized() override
    {
        // Every child fills the whole area, which gives the panel the editor's full size.
        for (auto* child : getChildren())
            child->setBounds (getLocalBounds());
    }
    juce::StringArray messages;
};

// Stands for the main editor that takes dropped files. It records each path and returns `answer`:
// an empty answer means the drop was accepted, any other text is the refusal the panel should
// show.
struct RecordingEditor : juce::Component, BrastokGUI::Widgets::MainEditor
{
    juce::String installCabPack (juce::String path) override
    {
        installed.add (path);
        return answer;
    }
    void resized() override
    {
        for (auto* child : getChildren())
            child->setBounds (getLocalBounds());
    }
    juce::StringArray installed;
    juce::String answer;
};

// A cabinet of `speakers` speakers at `rate`, in pack `pack`.
CabData cabinet (int speakers, const juce::String& pack = {}, float rate = 44100.0f)
{
    CabData data;
    data.speakerCount = speakers;
    data.sampleRate = rate;
    data.packName = pack;
    // 50 ms at the cabinet's own rate: 2205 samples at 44100 Hz, 2400 at 48000 Hz.
    data.impulse.setSize (1, (int) (rate * 0.05f));
    // setSize leaves the new memory unset, and the loop below fills only the first 200 samples.
    data.impulse.clear();
    // A decaying burst with alternating signs: sample 0 is 1.0, sample 1 about -0.58, and by
    // sample 199 the level is below 0.002.
    for (int i = 0; i < 200; ++i)
        data.impulse.setSample (0, i, std::exp (-0.03f * (float) i) * (i % 2 == 0 ? 1.0f : -0.6f));
    return data;
}

struct Cab3DPanelTest : ::testing::Test
{
    // The order matters: the panel is created after the unit is prepared, and the nesting is done
    // before the size is set.
    Cab3DPanelTest()
    {
        unit.prepare ({ 44100.0, 512, 2 }); // renders the default cabinet of four speakers
        panel = dynamic_cast<Cab3DComponent*> (unit.createCustomComponent());
        editor.addAndMakeVisible (background);
        background.addAndMakeVisible (panel);
        // Sizing after both children are added starts the chain of resized() calls: the editor
        // sizes the background, which sizes the panel. A child added later would keep its empty
        // bounds.
        editor.setSize (922, 518);
        window.addAndMakeVisible (editor);
        // Save requests go to the scripted dialogs, so a test can inspect and answer them without
        // a real file chooser.
        panel->stage.mic.dialogs = &dialogs;
    }

    // Only detaches the panel; removeAllChildren does not delete it.
    ~Cab3DPanelTest() override { background.removeAllChildren(); }

    // The parameter's value in its own units, such as 10 for the last microphone, not the host's 0
    // to 1 form.
    float value (const char* id)
    {
        auto* p = unit.manager->parameterState.getParameter (id);
        return p->convertFrom0to1 (p->getValue());
    }

    void set (const char* id, float plain)
    {
        auto* p = unit.manager->parameterState.getParameter (id);
        // The host call takes the 0 to 1 form, hence the conversion.
        p->setValueNotifyingHost (p->convertTo0to1 (plain));
        BrastokGUI::Widgets::ParameterLink::deliverPendingChanges();  // the editor's next tick
    }

    // Installs `data` as a cabinet change job would and lets the stage's timer pick it up.
    void install (CabData data)
    {
        unit.internal.processing.setCab (std::move (data));
        // Called directly, so the test need not wait for the real timer.
        panel->stage.timerCallback();
    }

    Cab3DMic& mic() { return panel->stage.mic; }

    // Drags the microphone by (dx, dy) from its capsule point.
    void dragMic (int dx, int dy)
    {
        // The point inside the component that marks the position: a quarter of the width across
        // and an eighth of the width down. Both come from the width. It is relative to the
        // microphone, so repeated drags add up from wherever it stands.
        const juce::Point<int> capsule (mic().getWidth() / 4, mic().getWidth() / 8);
        window.drag (mic(), capsule, capsule + juce::Point<int> (dx, dy));
        BrastokGUI::Widgets::ParameterLink::deliverPendingChanges();  // the editor's next tick
    }

    // Members are built from top to bottom and destroyed in reverse, so JUCE is running before the
    // first component exists and stops after the last is gone. The window, editor and background
    // likewise go before the unit.
    juce::ScopedJuceInitialiser_GUI gui;
    vandrel::SharedImages::Holder images;  // as the processor's graphics store keeps them
    vandrel::test::ScopedXdgFolders folders;
    CabLoaderProcessor unit;
    vandrel::test::ScriptedDialogs dialogs;
    vandrel::test::TestWindow window { 922, 518 };
    RecordingEditor editor;
    RecordingBackground background;
    // Borrowed from the unit, which returns the same panel on each request.
    Cab3DComponent* panel = nullptr;
};
} // namespace

TEST_F (Cab3DPanelTest, LaysOutAt922By518)
{
    ASSERT_NE (panel, nullptr);
    EXPECT_EQ (unit.createCustomComponent(), panel) << "one panel per unit";
    EXPECT_EQ (panel->getBounds(), juce::Rectangle<int> (0, 0, 922, 518));

    EXPECT_EQ (panel->stage.getBounds(), juce::Rectangle<int> (286, 40, 254, 278));
    EXPECT_EQ (panel->micSelector.getBounds(), juce::Rectangle<int> (818, 33, 102, 395));
    EXPECT_EQ (panel->knobs[0].getBounds(), juce::Rectangle<int> (53, 461, 39, 43));
    // Centred on its knob: 41 + 63 / 2 and 53 + 39 / 2 are both 72.5.
    EXPECT_EQ (panel->captions[0].getX(), 41);
    EXPECT_EQ (panel->captions[0].getWidth(), 63);
    EXPECT_EQ (panel->captions[6].getWidth(), 39);
    EXPECT_EQ (panel->captions[1].getBounds(), juce::Rectangle<int> (178, 496, 47, 26));
    EXPECT_EQ (panel->modelVersion.getBounds(), juce::Rectangle<int> (826, 8, 50, 28));
    EXPECT_EQ (panel->nextMicButton.getBounds(), juce::Rectangle<int> (869, 425, 35, 28));

    // Width and height are packed into one number: 84 * 1000 + 84 = 84084, so an item is 84 by 84.
    for (auto* item : panel->micSelector.items)
        EXPECT_EQ (item->getBounds().getWidth() * 1000 + item->getBounds().getHeight(), 84084) << item->name;

    // Every text of the lists shows whole: the drop-downs' items beside their arrows, each microphone's
    // name under its picture (its letters squeezed no narrower than the item allows).
    vandrel::test::expectItemsFit (panel->impactAlgorithm, "impact algorithm");
    vandrel::test::expectItemsFit (panel->roomAlgorithm, "room");
    vandrel::test::expectItemsFit (panel->modelVersion, "model version");
    for (auto* item : panel->micSelector.items)
        EXPECT_LE (vandrel::test::shownWidth (item->name, MicSelectorItem::nameFont()) * MicSelectorItem::narrowestName,
                   (float) item->nameBounds().getWidth()) << item->name;
    // The items are stacked without gaps, so item 3 starts at 252.
    EXPECT_EQ (panel->micSelector.items[3]->getY(), 3 * 84);

    // The stage with four speakers.
    auto& stage = panel->stage;
    ASSERT_TRUE (stage.ready);
    EXPECT_EQ (stage.layoutCode, 4);
    EXPECT_EQ (stage.speakerArea, juce::Rectangle<int> (30, 50, 193, 182));
    // Each 83 pixel speaker sits in the middle of a quarter of the area. A quarter is 96.5 by 91,
    // which leaves about 7 pixels at the left and 4 at the top: 30 + 7 = 37 and 50 + 4 = 54. The
    // next column and row start 96 and 91 further on.
    const juce::Point<int> corners[] = { { 37, 54 }, { 133, 54 }, { 37, 145 }, { 133, 145 } };
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ (stage.speakers[i]->getBounds(), juce::Rectangle<int> (corners[i].x, corners[i].y, 83, 83)) << i;
        EXPECT_TRUE (stage.speakers[i]->isVisible()) << i;
    }

    vandrel::test::snapshot (background, "panel");
    // The default cabinet's picture shows its speakers: one set of rings, no faint second set over it.
    ASSERT_TRUE (stage.picture.isValid());
    for (auto* speaker : stage.speakers)
        EXPECT_EQ (vandrel::test::maxAlpha (vandrel::test::paintToImage (*speaker)), 0);
}

TEST_F (Cab3DPanelTest, SpeakerLayoutsShowTheirSpeakersAndPackOpacity)
{
    struct Case
    {
        int speakers;
        juce::String pack;
        std::array<bool, 4> shown;
        float opacity;
    };
    // Three speakers show items 0 and 2 only. The opacity depends on the pack name: 0.28 for the
    // one named here, 0.16 for another name or none.
    const Case cases[] = {
        { 1, "", { true, false, false, false }, 0.16f },
        { 2, "MUTZEL AMP", { true, true, false, false }, 0.28f },
        { 3, "Other", { true, false, true, false }, 0.16f },
        { 4, "MUTZEL AMP", { true, true, true, true }, 0.28f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.speakers);
        install (cabinet (c.speakers, c.pack));
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_EQ (panel->stage.speakers[i]->isVisible(), c.shown[(size_t) i]) << i;
            // Checked on hidden speakers too, since the opacity is set for all four.
            EXPECT_FLOAT_EQ (panel->stage.speakers[i]->opacity, c.opacity);
        }
        vandrel::test::snapshot (background, "stage-" + juce::String (c.speakers));
        // Without a cabinet picture the rings are the speakers' own.
        ASSERT_FALSE (panel->stage.picture.isValid());
        // Items the layout hides are skipped, such as item 1 of three speakers.
        for (int i = 0; i < c.speakers; ++i)
            if (c.shown[(size_t) i])
                EXPECT_GT (vandrel::test::maxAlpha (vandrel::test::paintToImage (*panel->stage.speakers[i])), 0) << i;
    }
}

TEST_F (Cab3DPanelTest, ASingleSpeakerKeepsTheDraggedMicrophoneInItsQuarter)
{
    install (cabinet (1));
    set ("x", 0.1f);
    set ("y", 0.1f);

    const float startX = value ("x");
    dragMic (10, 10);
    EXPECT_GT (value ("x"), startX) << "a drag inside the area moves the microphone";

    // A pixel is about 1 / 193 of x, so a step adds about 0.1. The twelve steps cover 240 pixels,
    // more than the whole area, so without the limit x would pass 0.5 at about the fourth step.
    for (int step = 0; step < 12; ++step)
    {
        dragMic (20, 20);
        ASSERT_LE (value ("x"), 0.5f) << step;
        ASSERT_LE (value ("y"), 0.5f) << step;
    }
    // Shows that the microphone came close to the limit; one that never moved would also pass the
    // checks in the loop.
    EXPECT_GT (value ("x"), 0.4f);

    // Automation may still put it further; the microphone is drawn there.
    set ("x", 0.9f);
    const auto area = panel->stage.speakerArea;
    // The capsule point, not the left edge, lies on the position: 30 + 0.9 * 193 = 203.7, less a
    // quarter of the microphone's width, rounded down.
    EXPECT_EQ (mic().getX(), (int) std::floor ((float) area.getX() + 0.9f * (float) area.getWidth() - (float) mic().getWidth() / 4.0f));
}

TEST_F (Cab3DPanelTest, ADiagonalDragOutOfTheRightEdgeStillMovesDown)
{
    set ("x", 0.98f);
    set ("y", 0.3f);
    const float x = value ("x"), y = value ("y");

    // 40 pixels to the right would take x about 0.2 further, past the edge, while 20 pixels down
    // is about 0.11 of the height of 182.
    dragMic (40, 20);
    // x has to stay where it was. Clamping it to 1.0 would move it by 0.02 and fail here, so the
    // sideways part is refused while the downward part is kept.
    EXPECT_NEAR (value ("x"), x, 0.01f);
    EXPECT_GT (value ("y"), y + 0.05f);
}

TEST_F (Cab3DPanelTest, DoubleClickPutsTheMicrophoneBackToItsStart)
{
    set ("x", 0.7f);
    set ("y", 0.8f);
    const juce::Point<int> capsule (mic().getWidth() / 4, mic().getWidth() / 8);
    window.doubleClick (mic(), capsule);

    EXPECT_FLOAT_EQ (value ("x"), 0.25f);
    EXPECT_FLOAT_EQ (value ("y"), 0.25f);
    BrastokGUI::Widgets::ParameterLink::deliverPendingChanges();  // the editor's next tick
    // Across, 30 + 0.25 * 193 = 78.25, less a quarter of the microphone's width and rounded down,
    // gives 62.
    EXPECT_EQ (mic().getPosition(), juce::Point<int> (62, 87));
}

TEST_F (Cab3DPanelTest, DraggingTheMicrophoneLeavesTheAudioThreadFreeOfAllocation)
{
    if (! vandrel::test::AllocGuard::available())
        GTEST_SKIP() << "allocation counting needs the sanitizer build";

    vandrel::test::GearUnitRig rig (unit);
    juce::AudioBuffer<float> block (2, 512);
    block.clear();
    // One run before counting starts, so the work of a first block is not counted.
    rig.run (block);

    juce::dsp::AudioBlock<float> audio (block);
    const juce::dsp::ProcessContextReplacing<float> context (audio);
    for (int step = 0; step < 3; ++step)
    {
        // The drag itself is outside the counted calls, since the message thread may allocate.
        // Each step gives the audio side a new position to take in.
        dragMic (6, 4);
        EXPECT_NO_ALLOCATION (unit.deliverPendingParameterChanges());
        EXPECT_NO_ALLOCATION (unit.process (context));
    }
}

TEST_F (Cab3DPanelTest, MicrophoneListFollowsMicAndAngle)
{
    auto& selector = panel->micSelector;
    const auto& names = GearNames::cabMicNames();

    // next wraps from the last to the first, previous from the first to the last
    set ("mic", 10.0f);
    // triggerClick only posts the click, so its effect has to be waited for.
    panel->nextMicButton.triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return value ("mic") == 0.0f; }));
    panel->previousMicButton.triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return value ("mic") == 10.0f; }));
    EXPECT_EQ (selector.selectedIndex, 10);
    EXPECT_TRUE (selector.items[10]->selected);
    EXPECT_FALSE (selector.items[0]->selected);

    // A click on an item chooses it.
    window.click (*selector.items[2], { 40, 40 });
    ASSERT_TRUE (pumpUntil ([&] { return value ("mic") == 2.0f; }));

    set ("is45", 1.0f);
    for (int i = 0; i < selector.items.size(); ++i)
    {
        // The picture's file name is the microphone's name without spaces: "Dynamic 57M" becomes
        // "Dynamic57MAngled.png".
        const auto stem = names[i].removeCharacters (" ");
        EXPECT_TRUE (selector.items[i]->angled);
        // Images compare equal only when they share the same pixel data, so this checks that the
        // picture is shared as well as that it is the right one.
        EXPECT_TRUE (selector.items[i]->picture.get() == loadImageByName (stem + "Angled.png", {})) << stem;
    }
    EXPECT_TRUE (mic().picture.get() == selector.items[2]->picture.get());
    EXPECT_TRUE (panel->is45Button.getToggleState());

    vandrel::test::snapshot (background, "angled");
}

TEST_F (Cab3DPanelTest, ModelVersionListShowsTheLegacyMode)
{
    struct Case { float legacy; const char* shown; };
    // The list does not follow the numeric order: 2 is v3, 0 is v2 and 1 is v1.
    for (const auto& c : { Case { 2.0f, "v3" }, Case { 0.0f, "v2" }, Case { 1.0f, "v1" } })
    {
        set ("legacy", c.legacy);
        EXPECT_TRUE (pumpUntil ([&] { return panel->modelVersion.getText() == c.shown; })) << c.shown;
    }
}

TEST_F (Cab3DPanelTest, ButtonsAndDropsReachTheSlotAndTheEditor)
{
    panel->downloadButton.triggerClick();
    panel->irButton.triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return background.messages.size() == 2; }));
    EXPECT_EQ (background.messages.joinIntoString (","), "cabCallDownloads=1,setIR=1");

    const auto root = folders.dataHome();
    const auto pack = root.getChildFile ("A.zqcabpacknew");
    pack.replaceWithText ("pack");
    root.getChildFile ("B.zqcabnew").replaceWithText ("cab");
    root.getChildFile ("C.zqcabpack").replaceWithText ("old pack");

    // Every first dropped path goes to the editor, which decides; nothing dropped asks nothing.
    for (const auto& dropped : { root.getChildFile ("B.zqcabnew"), root, pack })
        panel->filesDropped ({ dropped.getFullPathName() }, 10, 10);
    panel->filesDropped ({}, 10, 10);
    // The folder is in the list too: the panel passes paths on without judging their kind, and the
    // empty drop added nothing.
    EXPECT_EQ (editor.installed, juce::StringArray (root.getChildFile ("B.zqcabnew").getFullPathName(), root.getFullPathName(), pack.getFullPathName()));
    EXPECT_EQ (panel->dropMessage, "");
    // The editor's refusal shows on the panel; a later installed drop takes it away.
    editor.answer = "\"C.zqcabpack\": enciphered";
    panel->filesDropped ({ root.getChildFile ("C.zqcabpack").getFullPathName() }, 10, 10);
    EXPECT_EQ (panel->dropMessage, editor.answer);
    editor.answer = {};
    panel->filesDropped ({ pack.getFullPathName() }, 10, 10);
    EXPECT_EQ (panel->dropMessage, "");

    panel->fileDragEnter ({ pack.getFullPathName() }, 5, 5);
    const auto hovering = vandrel::test::snapshot (*panel, "hover");
    // The panel is painted without its background, so the pixel shows the overlay's own colour,
    // black at about 75 % opacity (0xBF is 191 of 255).
    EXPECT_TRUE (vandrel::test::pixelNear (hovering, 150, 420, juce::Colour (0xBF000000), 3));
    panel->fileDragExit ({});
    EXPECT_FALSE (panel->dragHover);
}

TEST_F (Cab3DPanelTest, ExportSavesTheRenderedResponseAsAOneChannelFloatWav)
{
    // Before any rendering there is nothing to save.
    CabLoaderProcessor fresh;
    Cab3DMic unrendered (fresh.internal.processing);
    // The iterator refers to the menu it walks, so the menu needs a name that outlives it.
    const auto unrenderedMenu = unrendered.makeMenu();
    juce::PopupMenu::MenuItemIterator none (unrenderedMenu);
    ASSERT_TRUE (none.next());
    EXPECT_EQ (none.getItem().text, "Save Current Cab/Mic position as IR ...");
    EXPECT_FALSE (none.getItem().isEnabled);

    // A 48 kHz cabinet, rendered.
    unit.internal.processing.setCab (cabinet (4, {}, 48000.0f));
    // Runs the rendering on this thread, so the response is there when the call returns.
    unit.internal.processing.runRegeneration();
    const auto menu = mic().makeMenu();
    juce::PopupMenu::MenuItemIterator item (menu);
    ASSERT_TRUE (item.next());
    EXPECT_TRUE (item.getItem().isEnabled);

    const auto folder = juce::File (getAppDataFolder() + "Converted IRs/");
    const auto target = folder.getChildFile ("My Cab.wav");
    juce::int64 firstSize = 0;

    for (int save = 0; save < 2; ++save)
    {
        // Calls the item's action as choosing it would; the file is written once the dialog is
        // answered.
        item.getItem().action();
        ASSERT_EQ (dialogs.shown.size(), (size_t) save + 1);
        const auto& request = dialogs.shown.back().request;
        EXPECT_EQ (request.title, "Convert 3D Cab To IR");
        // Compared as files, so a trailing separator makes no difference.
        EXPECT_EQ (juce::File (request.folder), folder);
        EXPECT_EQ (request.patterns, "*.wav");
        EXPECT_EQ (request.flags, juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                                      | juce::FileBrowserComponent::warnAboutOverwriting);
        dialogs.answer (target.getFullPathName());

        juce::WavAudioFormat wav;
        // The reader takes over the released stream; `true` also has it deleted if the file cannot
        // be opened as WAV.
        std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (target.createInputStream().release(), true));
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ (reader->numChannels, 1u);
        // The cabinet's rate, not the 44100 Hz the unit was prepared with.
        EXPECT_EQ (reader->sampleRate, 48000.0);
        EXPECT_EQ (reader->bitsPerSample, 32u);
        EXPECT_TRUE (reader->usesFloatingPointData);

        float rate = 0.0f;
        const auto stored = unit.internal.processing.convolver.copyStoredImpulse (rate);
        ASSERT_EQ (reader->lengthInSamples, (juce::int64) stored.getNumSamples());
        juce::AudioBuffer<float> read (1, stored.getNumSamples());
        reader->read (&read, 0, stored.getNumSamples(), 0, true, false);
        // Exact equality is right here, because 32-bit float samples are stored without rounding.
        EXPECT_EQ (read.getSample (0, 10), stored.getSample (0, 10));

        // A JUCE file stream opened on an existing file writes at its end, so a save that did not
        // replace the old file would show as a larger one.
        if (save == 0)
            firstSize = target.getSize();
        else
            EXPECT_EQ (target.getSize(), firstSize) << "a second save replaces the file";
    }

    // Cancelling writes nothing; the folder stays.
    item.getItem().action();
    dialogs.cancel();
    // The one file is the WAV saved twice above.
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles), 1);
}

TEST (CabinetPictures, CompiledInAtTheirSizes)
{
    juce::ScopedJuceInitialiser_GUI gui;
    // `bytes` is the exact size of the embedded file; 0 means the size is not checked.
    struct Case { juce::String name; int width, height; size_t bytes; };
    std::vector<Case> cases = {
        { "Speaker.png", 724, 724, 578141 }, { "Microphone.png", 1000, 1000, 157436 },
        { "Icon45.png", 64, 64, 0 }, { "PhaseIcon.png", 64, 64, 0 }, { "CabIcon.png", 64, 64, 0 },
        { "DownloadIcon.png", 64, 64, 0 }, { "IRLogo.png", 64, 64, 0 },
    };
    // Eleven microphones with two angles each give 22 pictures, besides the seven listed above.
    for (const auto& name : GearNames::cabMicNames())
        for (auto* angle : { "Straight.png", "Angled.png" })
            cases.push_back ({ name.removeCharacters (" ") + angle, 256, 256, 0 });
    ASSERT_EQ (cases.size(), 7u + 22u);

    for (const auto& c : cases)
    {
        const auto* file = vandrel::resources::findEmbeddedFile (c.name);
        ASSERT_NE (file, nullptr) << c.name;
        if (c.bytes != 0)
            EXPECT_EQ (file->size, c.bytes) << c.name;
        const auto image = loadImageByName (c.name, {});
        ASSERT_TRUE (image.isValid()) << c.name;
        EXPECT_EQ (image.getWidth(), c.width) << c.name;
        EXPECT_EQ (image.getHeight(), c.height) << c.name;
        // A picture can decode at the right size and still be blank, so at least one pixel must be
        // nearly opaque.
        EXPECT_GT (vandrel::test::maxAlpha (image), 200) << c.name << " draws something";
    }
}
