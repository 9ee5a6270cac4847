/*
 * Runs the snapshot player as a gear unit and checks its sound, its saved state, the folders it
 * makes and the notices it sends to the rig. A loaded snapshot waits in the player's switcher
 * until audio blocks take it over and fade it in, and the notice about it is delivered by the
 * message loop. Tests therefore run blocks and messages in turn, and prepare a unit before it
 * plays. State tests hand the unit a tree whose data property holds XML text, the same form that a
 * save produces.
 */
#include "gear/GearCatalogue.h"
#include "gui/ImageDecoding.h"
#include "players/snapshot/SnapshotFolders.h"
#include "players/snapshot/SnapshotPanel.h"
#include "players/snapshot/SnapshotProcessor.h"
#include "resources/EmbeddedFiles.h"
#include "resources/SnapshotFiles.h"
#include "tests/players/SnapshotFixtures.h"
#include "tests/support/CostMeter.h"
#include "tests/support/GearUnitRig.h"
#include "tests/support/GiantPictures.h"
#include "tests/support/TestFolders.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

using namespace vandrel::test::snapshots;
using ProfilingPlayer::DescriptionHolder;
using vandrel::resources::findEmbeddedFile;

namespace
{
// Sample rate, largest block and channel count, in that order.
const juce::dsp::ProcessSpec spec48 { 48000.0, 64, 2 };

struct Rig
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const vandrel::test::ScopedXdgFolders folders;
    // Spelled out instead of asked from the player code, and not created here, so a test can see
    // the unit make the folder itself. It is derived from folders and must stay below it.
    const juce::File snapshots = folders.configHome().getChildFile ("Brastok/Snapshots");

    // A snapshot file at `relative` inside the snapshots folder.
    juce::File snapshot (const juce::String& relative, const Fixture& f)
    {
        const auto file = snapshots.getChildFile (relative);
        file.getParentDirectory().createDirectory();
        const auto bytes = f.write();
        file.replaceWithData (bytes.data(), bytes.size());
        return file;
    }
};

void runMessages (int milliseconds = 60)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

// Blocks of noise until the running hand-over has ended (without running messages).
void finishHandOver (SnapshotProcessor& unit)
{
    // The same buffer goes through again and again, already processed; only the number of blocks
    // matters here. The unit has to be prepared first.
    auto audio = noise (2, 64, 9);
    // The limit of 2000 blocks of 64 samples, about 2.7 seconds at 48 kHz, keeps a hand-over that
    // does not end from hanging the test. The check after the loop reports that case.
    for (int i = 0; i < 2000 && unit.getPlayer().switcher.fadePending.load(); ++i)
        run (unit, audio);
    EXPECT_FALSE (unit.getPlayer().switcher.fadePending.load());
}

// The "data" tree a unit saves.
std::unique_ptr<juce::XmlElement> savedData (SnapshotProcessor& unit)
{
    // The state is XML text inside a property of the tree, so it is parsed a second time here.
    // Text that is not XML gives a null pointer.
    juce::ValueTree tree ("SnapshotPlayer");
    unit.saveExtraState (tree);
    return juce::parseXML (tree.getProperty ("data").toString());
}

// The counterpart of savedData: wraps a text, sound or not, in the tree that loadExtraState takes.
juce::ValueTree stateWith (const juce::String& data)
{
    juce::ValueTree tree ("SnapshotPlayer");
    tree.setProperty ("data", data, nullptr);
    return tree;
}

// A RealPlayer "data" text as a save writes it.
juce::String dataText (const juce::String& profileFilename, const juce::String& lastIRPath = "Default IR")
{
    // The numbers differ from a new unit's start values: knobs 9 against 5, level -6 against 6,
    // oversampling 2 against 0. A restore that took effect can thus be told from one that did not.
    juce::ValueTree state ("RealPlayer");
    state.setProperty ("profileFilename", profileFilename, nullptr);
    for (auto* id : { "gain", "bass", "mid", "treble", "master" })
        state.setProperty (id, 9.0, nullptr);
    state.setProperty ("level", -6.0, nullptr);
    state.setProperty ("lastIRPath", lastIRPath, nullptr);
    state.setProperty ("oversampling", 2, nullptr);
    return state.toXmlString();
}

// The Demo snapshot: its capture's gain position 0.3, compensation 0.25.
Fixture demoSnapshot()
{
    // The compensation also serves as a mark: tests read 0.25 from the playing chain to tell this
    // snapshot from the default one, which has about 0.586.
    Fixture f;
    f.info = { { "name", "Demo3" }, { "kind", "Full Rig" } };
    f.settings = { { "initialGainPosition", "0.3" }, { "compensation", "0.25" }, { "hasPoweramp", "1" }, { "capEnabled", "1" } };
    return f;
}
} // namespace

TEST (SnapshotPlayerUnit, TheCompiledInDefaultSnapshot)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const auto* file = findEmbeddedFile (vandrel::resources::defaultSnapshotFile);
    ASSERT_NE (file, nullptr);
    EXPECT_EQ (file->size, 95079u);

    ProfilingPlayer::SnapshotHeader header;
    ASSERT_TRUE (ProfilingPlayer::readSnapshotHeader (file->data, file->size, ProfilingPlayer::SnapshotSource::memory, header));
    DescriptionHolder expected;
    expected.name = "Siltun";
    expected.author = "Brastok";
    expected.kind = "Full Rig";
    expected.cat = "High-Gain";
    EXPECT_EQ (header.description, expected);

    // The settings text: these attributes and nothing else.
    const auto* bytes = reinterpret_cast<const char*> (file->data);
    // The file begins with texts that each end in a zero byte, and the settings are the third.
    // Each step skips a text and its zero: with lengths 3 and 5 the settings would start at 4 + 6
    // = 10.
    const auto* settingsText = bytes + std::strlen (bytes) + 1;
    settingsText += std::strlen (settingsText) + 1;
    const auto settings = juce::parseXML (juce::String::fromUTF8 (settingsText));
    ASSERT_NE (settings, nullptr);
    EXPECT_EQ (settings->getTagName(), "SnapshotSettings");
    const std::pair<const char*, const char*> attributes[] = { { "maxGain", "18.0" },   { "capEnabled", "1" },  { "capFreq", "15000.0" },
                                                               { "tonestackEnabled", "0" }, { "hasPoweramp", "0" },
                                                               { "compensation", "0.5862103700637817" } };
    // Must hold before the loop, which uses the attribute index for the expected table as well.
    // The order of the attributes is checked along with their values.
    ASSERT_EQ (settings->getNumAttributes(), (int) std::size (attributes));
    for (int i = 0; i < settings->getNumAttributes(); ++i)
    {
        EXPECT_EQ (settings->getAttributeName (i), attributes[i].first);
        EXPECT_EQ (settings->getAttributeValue (i), attributes[i].second);
    }
    // The text has more digits than a float can keep. The literal is rounded to float too, so an
    // exact comparison works.
    EXPECT_EQ (header.settings.compensation, 0.5862103700637817f);
    EXPECT_EQ (header.settings.maxGain, 18.0f);

    EXPECT_EQ (header.pictureSize, 86240u);
    EXPECT_TRUE (ImageDecoding::decode (bytes + header.pictureOffset, header.pictureSize).isValid());

    const auto content = ProfilingPlayer::readSnapshot (file->data, file->size, ProfilingPlayer::SnapshotSource::memory);
    ASSERT_TRUE (content.has_value());
    EXPECT_EQ (content->sampleRate, 44100);
    EXPECT_EQ (content->input.getNumSamples(), 1024);
    EXPECT_EQ (content->output.getNumSamples(), 1024);
}

TEST (SnapshotPlayerUnit, NamesParametersLayoutAndPanel)
{
    Rig rig;
    // Created by type name through the factory, the route that also proves the unit is registered
    // there.
    auto unit = RadeRedavuvo2::builtInGearFactory().create ("SnapshotPlayer");
    ASSERT_NE (dynamic_cast<SnapshotProcessor*> (unit.get()), nullptr);
    EXPECT_EQ (unit->getName(), "Snapshot Player");
    EXPECT_EQ (unit->getPackName(), "SNAPSHOT PLAYER");

    auto* manager = unit->getDirtManager();
    EXPECT_EQ (manager->parameterState.state.getType().toString(), "SnapshotPlayer");
    // The expected list has 1 + 18 + 2 = 21 ids, and their order has to match too.
    juce::StringArray ids { "power" };
    for (int n = 1; n <= 18; ++n)
        ids.add ("Automation" + juce::String (n));
    ids.addArray ({ "aux1", "aux2" });
    EXPECT_EQ (manager->parameterIds, ids);
    EXPECT_EQ (manager->parameterLabels[0], "Pawerewrameter 2");

    const auto layout = juce::parseXML (unit->getGuiXml());
    ASSERT_NE (layout, nullptr);
    auto* background = layout->getChildByName ("background");
    auto* container = layout->getChildByName ("container");
    ASSERT_NE (background, nullptr);
    ASSERT_NE (container, nullptr);
    EXPECT_EQ (background->getStringAttribute ("id"), "AmpPanel");
    // The fallback none separates an attribute that is missing from one that is present but empty;
    // only the second gives an empty text.
    EXPECT_EQ (background->getStringAttribute ("image", "none"), "");
    EXPECT_EQ (background->getStringAttribute ("w") + " " + background->getStringAttribute ("h"), "922.0 518.0");
    EXPECT_EQ (container->getStringAttribute ("id"), "SnapshotContainer");
    EXPECT_EQ (container->getStringAttribute ("x") + " " + container->getStringAttribute ("y") + " "
                   + container->getStringAttribute ("w") + " " + container->getStringAttribute ("h"),
               "0 60 922.0 388.0");
    EXPECT_EQ (container->getStringAttribute ("background"), "AmpPanel");

    // One holder with the panel, kept in the component list; none off the message side.
    auto* panel = unit->createCustomComponent();
    ASSERT_NE (dynamic_cast<ProfilingPlayerGUI::SnapshotHolder*> (panel), nullptr);
    EXPECT_EQ (unit->createCustomComponent(), panel);
    EXPECT_EQ (unit->panelComponents.size(), 1);
    // Starts out as the real panel, so a null pointer afterwards can only come from the call on
    // the other thread.
    juce::Component* fromOtherThread = panel;
    std::thread ([&] { fromOtherThread = unit->createCustomComponent(); }).join();
    EXPECT_EQ (fromOtherThread, nullptr);
}

TEST (SnapshotPlayerUnit, ANewUnitFadesItsDefaultSnapshotInAndTellsTheRigOnceItPlays)
{
    Rig rig;
    SnapshotProcessor unit;
    std::vector<std::pair<bool, bool>> notices; // isHead, on the message thread
    unit.setPropertiesCallback = [&] (const juce::NamedValueSet& properties) {
        EXPECT_EQ (properties.size(), 1);
        // Records the thread as well, since blocks run on another thread while the notice has to
        // arrive on the message thread.
        notices.emplace_back ((bool) properties["isHead"], juce::MessageManager::getInstance()->isThisTheMessageThread());
    };

    const juce::dsp::ProcessSpec spec { 44100.0, 64, 2 };
    unit.prepare (spec);
    runMessages();
    EXPECT_TRUE (notices.empty()) << "nothing before the unit plays";

    const auto* file = findEmbeddedFile (vandrel::resources::defaultSnapshotFile);
    // The same snapshot in a chain of its own, without a fade, gives the samples to compare with.
    auto reference = referenceChain (file->data, file->size, ProfilingPlayer::SnapshotSource::memory, spec);

    // The fade takes 8820 samples, 0.2 seconds at 44.1 kHz; the 2000 after it show the chain at
    // full strength.
    const auto input = noise (2, 8820 + 2000, 1);
    auto played = input, expected = input;
    std::thread ([&] { run (unit, played); }).join();
    run (*reference, expected);

    // Silent at the swap, half way at 4410, the chain itself from 8820 on.
    EXPECT_EQ (played.getSample (0, 0), 0.0f);
    // Half way through the fade the factor is 0.5. The tolerance is a thousandth of the sample,
    // plus a tiny constant for samples near zero.
    EXPECT_NEAR (played.getSample (0, 4410), expected.getSample (0, 4410) * 0.5f, 1e-3f * std::abs (expected.getSample (0, 4410)) + 1e-7f);
    // Asks for equal samples, not close ones: once the fade is over it must not leave even a
    // rounding difference.
    for (int i = 8820; i < input.getNumSamples(); ++i)
        for (int c = 0; c < 2; ++c)
            ASSERT_EQ (played.getSample (c, i), expected.getSample (c, i)) << i;

    runMessages();
    ASSERT_EQ (notices, (std::vector<std::pair<bool, bool>> { { false, true } }));

    // Leaving the rig reports isHead as true, although the default snapshot is a full rig and was
    // reported as false. The call comes from another thread, yet the notice must still arrive on
    // the message thread.
    std::thread ([&] { unit.gearRemoved(); }).join();
    runMessages();
    EXPECT_EQ (notices, (std::vector<std::pair<bool, bool>> { { false, true }, { true, true } }));
}

TEST (SnapshotPlayerUnit, WhenOneSnapshotPlayerReplacesAnotherTheRigHearsTheNewOneLast)
{
    Rig rig;
    const auto head = rig.snapshot ("Heads/Head.ZQSnapshot", [] { Fixture f; f.info = { { "kind", "Amp Head" } }; return f; }());

    // Tries both orders of construction, because the order of the notices has to follow the swap
    // and not the age of the units.
    for (const bool newBuiltFirst : { false, true })
    {
        // Declared before the units, whose callbacks keep a reference to it.
        juce::StringArray notices;
        std::unique_ptr<SnapshotProcessor> outgoing, incoming;
        if (newBuiltFirst)
            incoming = std::make_unique<SnapshotProcessor>();
        outgoing = std::make_unique<SnapshotProcessor>();
        if (! newBuiltFirst)
            incoming = std::make_unique<SnapshotProcessor>();

        for (const auto& [unit, tag] : { std::pair { outgoing.get(), "old" }, { incoming.get(), "new" } })
        {
            // The tag is copied into the callback, as the loop variable is gone by the time a
            // notice arrives.
            unit->setPropertiesCallback = [&notices, name = juce::String (tag)] (const juce::NamedValueSet& p) {
                notices.add (name + ((bool) p["isHead"] ? " head" : " full rig"));
            };
            unit->prepare (spec48);
        }

        // The outgoing unit plays a head snapshot.
        DescriptionHolder headDescription;
        headDescription.kind = "Amp Head";
        ASSERT_TRUE (outgoing->getPlayer().loadSnapshotFile (head.getFullPathName(), {}, headDescription, true));
        finishHandOver (*outgoing);
        // Delivers the notices from the outgoing unit's start and load, then drops them, so that
        // the list ends up with those of the swap alone. The incoming unit has not played yet, so
        // its first notice is still to come.
        runMessages();
        notices.clear();

        // The swap: the old unit leaves, the new one plays its first block.
        std::thread ([&] {
            outgoing->gearRemoved();
            auto block = noise (2, 64, 3);
            run (*incoming, block);
        }).join();
        runMessages();
        // The last notice is the one the rig is left with, so the unit that stays must come
        // second.
        EXPECT_EQ (notices, (juce::StringArray { "old head", "new full rig" })) << newBuiltFirst;
    }
}

TEST (SnapshotPlayerUnit, ANewUnitCreatesItsFoldersAndLeavesWhatIsInThem)
{
    Rig rig;
    const auto kept = rig.snapshots.getChildFile ("Pack/keep.ZQSnapshot");
    kept.getParentDirectory().createDirectory();
    ASSERT_TRUE (kept.replaceWithText ("mine"));
    const auto responses = rig.folders.configHome().getChildFile ("Brastok/Plomvar");
    // Makes sure that the folder found later is the unit's doing. The snapshots folder already
    // exists, made along with Pack above.
    ASSERT_FALSE (responses.exists());

    SnapshotProcessor unit;
    EXPECT_TRUE (rig.snapshots.isDirectory());
    EXPECT_TRUE (responses.isDirectory());
    EXPECT_EQ (kept.loadFileAsString(), "mine");
}

TEST (SnapshotPlayerUnit, PowerOffPassesTheBlockUnchanged)
{
    Rig rig;
    SnapshotProcessor unit;
    vandrel::test::GearUnitRig slot (unit);
    slot.prepare (48000.0, 64);
    // Plays for a while first, because a new unit starts from silence and fades its snapshot in.
    slot.playNoise (200, 64);

    slot.set ("power", 0.0f);
    const auto input = noise (2, 512, 4);
    auto played = input;
    slot.runInBlocks (played, { 64 });
    EXPECT_TRUE (sameSamples (played, input));

    // The counterpart to the check above: a unit that passed its input through at all times would
    // satisfy the first half alone.
    slot.set ("power", 1.0f);
    played = input;
    slot.runInBlocks (played, { 64 });
    EXPECT_FALSE (sameSamples (played, input));
}

TEST (SnapshotPlayerUnit, StateSavesTheSnapshotKnobsLevelAndChoiceAndANewUnitPlaysThemWithoutAPanel)
{
    Rig rig;
    const auto demo = rig.snapshot ("Demo/Demo3.ZQSnapshot", demoSnapshot());

    juce::ValueTree tree ("SnapshotPlayer");
    {
        // This unit is gone at the end of the block, so the restored one has just the tree and the
        // snapshot file to go by.
        SnapshotProcessor unit;
        unit.prepare (spec48);

        // Before any change: the engine's start values.
        const auto fresh = savedData (unit);
        ASSERT_NE (fresh, nullptr);
        // The default snapshot is compiled in and has no file, so an empty name is saved for it.
        // The fallback none would show that the attribute is missing.
        EXPECT_EQ (fresh->getStringAttribute ("profileFilename", "none"), "");
        for (auto* id : { "gain", "bass", "mid", "treble", "master" })
            EXPECT_EQ (fresh->getDoubleAttribute (id), 5.0) << id;
        EXPECT_EQ (fresh->getDoubleAttribute ("level"), 6.0);
        EXPECT_EQ (fresh->getStringAttribute ("lastIRPath"), "Default IR");
        EXPECT_EQ (fresh->getIntAttribute ("oversampling", -1), 0);

        finishHandOver (unit);
        auto& player = unit.getPlayer();
        ASSERT_TRUE (player.loadSnapshotFile (demo.getFullPathName(), {}, {}, true));
        finishHandOver (unit);
        // Moved after the load, and away from the capture's own 0.3, so that the saved gain can be
        // told from the one in the snapshot.
        player.switcher.setControl (0, 7.0f);
        player.switcher.setLevel (-3.0f);
        unit.setOversampling (1);
        unit.saveExtraState (tree);
    }

    const auto text = tree.getProperty ("data").toString();
    EXPECT_TRUE (text.startsWith ("<?xml")) << text;
    EXPECT_TRUE (text.contains ("\r\n"));
    const auto data = juce::parseXML (text);
    ASSERT_NE (data, nullptr);
    EXPECT_EQ (data->getTagName(), "RealPlayer");
    // The attributes have to appear in exactly this order, not merely be present.
    const juce::StringArray order { "profileFilename", "gain", "bass", "mid", "treble", "master", "level", "lastIRPath", "oversampling" };
    ASSERT_EQ (data->getNumAttributes(), order.size());
    for (int i = 0; i < order.size(); ++i)
        EXPECT_EQ (data->getAttributeName (i), order[i]);
    // Saved relative to the snapshots folder; the restore below turns it back into the full path.
    EXPECT_EQ (data->getStringAttribute ("profileFilename"), "Demo/Demo3.ZQSnapshot");
    EXPECT_EQ (data->getDoubleAttribute ("gain"), 7.0);
    EXPECT_EQ (data->getDoubleAttribute ("bass"), 5.0);
    EXPECT_EQ (data->getDoubleAttribute ("level"), -3.0);
    EXPECT_EQ (data->getStringAttribute ("lastIRPath"), "Default IR");
    EXPECT_EQ (data->getIntAttribute ("oversampling"), 1);

    // A new unit, restored as its slot does it (prepare, then the state), never given a panel.
    SnapshotProcessor restored;
    restored.prepare (spec48);
    restored.loadExtraState (tree);
    auto& player = restored.getPlayer();
    auto& switcher = player.switcher;
    EXPECT_EQ (player.currentSnapshotPath, demo.getFullPathName());
    EXPECT_FALSE (switcher.hasWaitingLoad()) << "the restored snapshot replaces the default's hand-over";
    // The saved knob value 7.0 is a gain of 0.7 in the switcher. For the level, -3 dB is a factor
    // of 10^(-3/20), about 0.70795.
    EXPECT_EQ (switcher.gain.load(), 0.7f);
    EXPECT_EQ (switcher.storedGain, 0.7f);
    EXPECT_NEAR (switcher.levelGain.load(), 0.70795f, 1e-5f);
    EXPECT_EQ (switcher.levelDb.load(), -3.0f);
    EXPECT_EQ (player.restoredLevel, -3.0f);
    EXPECT_EQ (switcher.oversampling.load(), 1);
    // The value 1 means new knob values without new double-click defaults. It waits here for a
    // panel, although this unit has none.
    EXPECT_EQ (player.controlsChanged, 1);
    EXPECT_EQ ((float) player.controlValues[0].getValue(), 7.0f);

    // The first block swaps straight to the Demo snapshot at the restored positions.
    auto block = noise (2, 64, 5);
    run (restored, block);
    EXPECT_EQ (switcher.state.load(), 2);
    // The 0.25 shows that the Demo snapshot already plays in the first block, and the gain
    // position is the restored 0.7 instead of the capture's 0.3.
    EXPECT_EQ (switcher.playing().compensation, 0.25f);
    EXPECT_EQ (switcher.playing().amp.left.gainPosition, 0.7f);
    EXPECT_EQ (switcher.playing().amp.right.gainPosition, 0.7f);
    finishHandOver (restored);
    // Checked again, because the end of the hand-over must not bring the capture's 0.3 back.
    EXPECT_EQ (switcher.playing().amp.left.gainPosition, 0.7f);
    EXPECT_EQ (switcher.playing().compensation, 0.25f);
}

// A restored snapshot whose picture is at the decoder's cap (32768 x 1024, 128 MB decoded), in five units as
// a rig may hold them: the restores decode nothing (the heap grows by the encoded bytes only), and the
// picture is decoded when a panel first shows it, under the panel's budget: past a 64 MB budget it is a
// missing picture and takes nothing from it.
TEST (SnapshotPlayerUnit, ARestoredSnapshotsPictureIsDecodedWhenShownNotWhenRestored)
{
    Rig rig;
    Fixture giant = demoSnapshot();
    const auto jpeg = vandrel::test::giantJpeg();
    giant.pictureBytes.assign (static_cast<const unsigned char*> (jpeg.getData()),
                               static_cast<const unsigned char*> (jpeg.getData()) + jpeg.getSize());
    rig.snapshot ("Demo/Giant.ZQSnapshot", giant);

    std::vector<std::unique_ptr<SnapshotProcessor>> units;
    for (int i = 0; i < 5; ++i)
    {
        units.push_back (std::make_unique<SnapshotProcessor>());
        // Prepared outside the measured part, so that memory taken for audio does not count
        // towards the restores.
        units.back()->prepare (spec48);
    }
    // The limit is 32 MB for all five units. One decoded picture takes 32768 x 1024 x 4 bytes, or
    // 128 MB, so a single decode would already break it.
    vandrel::test::expectHeapWithin ("five restores of a snapshot with a giant picture", std::size_t (32) << 20, [&] {
        for (auto& unit : units)
            unit->loadExtraState (stateWith (dataText ("Demo/Giant.ZQSnapshot")));
    });
    // A restore that failed would use little memory as well, so the paths show that all five went
    // through.
    for (auto& unit : units)
        EXPECT_TRUE (unit->getPlayer().currentSnapshotPath.endsWith ("Giant.ZQSnapshot"));

    const auto budget = std::make_shared<vandrel::PictureBudget> (std::size_t (64) << 20);
    EXPECT_TRUE (units[0]->getPlayer().getSnapshotImage (budget).isNull());
    // The peak of 0 shows that the picture was turned down before any of the budget was taken, not
    // taken and given back.
    EXPECT_EQ (budget->peakBytes(), 0u);

    // A picture that fits is shown.
    rig.snapshot ("Demo/Small.ZQSnapshot", demoSnapshot());
    units[1]->loadExtraState (stateWith (dataText ("Demo/Small.ZQSnapshot")));
    // Uses the budget that just turned the giant down, to show that a picture that fits still gets
    // its share.
    EXPECT_EQ (units[1]->getPlayer().getSnapshotImage (budget).getPixelAt (1, 2), juce::Colours::orange);
    EXPECT_GT (budget->usedBytes(), 0u);
}

TEST (SnapshotPlayerUnit, StatesThatNameNoSnapshotInsideTheSnapshotsFolderRestoreNothing)
{
    Rig rig;
    const auto demo = rig.snapshot ("Demo/Demo3.ZQSnapshot", demoSnapshot());
    // These files all hold readable snapshot content, so a case that points at one restores
    // nothing because of its name or place, not because of what is in it.
    rig.snapshot ("Demo/Demo3.txt", demoSnapshot());
    rig.snapshot ("Folder.ZQSnapshot/inner.ZQSnapshot", demoSnapshot());
    save (rig.snapshots.getParentDirectory(), "x.ZQSnapshot", demoSnapshot().write()); // beside the folder

    struct Case { const char* name; juce::String data; };
    // The absolute path leads to a file that does lie inside the snapshots folder and still does
    // not count: names have to be relative. The other tree has sound data under a different tag.
    const Case cases[] = {
        { "empty data", {} },
        { "not XML", "RealPlayer" },
        { "another tree", dataText ("Demo/Demo3.ZQSnapshot").replace ("RealPlayer", "OtherPlayer") },
        { "empty name", dataText ("") },
        { "missing file", dataText ("Demo/Missing.ZQSnapshot") },
        { "outside", dataText ("../x.ZQSnapshot") },
        { "absolute", dataText (demo.getFullPathName()) },
        { "other extension", dataText ("Demo/Demo3.txt") },
        { "a folder", dataText ("Folder.ZQSnapshot") },
    };

    for (const auto& c : cases)
    {
        SnapshotProcessor unit;
        unit.prepare (spec48);
        unit.loadExtraState (stateWith (c.data));
        const auto& player = unit.getPlayer();
        EXPECT_TRUE (player.currentSnapshotPath.isEmpty()) << c.name;
        // These are the start values, while the data holds 9, -6 and 2. Without a usable snapshot
        // name the level and the oversampling are not taken over either.
        EXPECT_EQ (player.switcher.storedGain, 0.5f) << c.name;
        EXPECT_EQ (player.switcher.levelDb.load(), 6.0f) << c.name;
        EXPECT_EQ (player.switcher.oversampling.load(), 0) << c.name;
        EXPECT_EQ (player.restoredLevel, 6.0f) << c.name;
        EXPECT_EQ (player.controlsChanged, 2) << c.name << ": only the default snapshot's values";
        EXPECT_FALSE (player.switcher.hasWaitingLoad()) << c.name;
    }

    // The same data with a name inside the folder restores.
    SnapshotProcessor unit;
    // This unit is not prepared, so the state can also be loaded before that. The saved gain 9.0
    // arrives as 0.9.
    unit.loadExtraState (stateWith (dataText ("Demo/Demo3.ZQSnapshot")));
    EXPECT_EQ (unit.getPlayer().currentSnapshotPath, demo.getFullPathName());
    EXPECT_EQ (unit.getPlayer().switcher.storedGain, 0.9f);
    EXPECT_EQ (unit.getPlayer().switcher.oversampling.load(), 2);
}

TEST (SnapshotPlayerUnit, TheCabinetResponseOfAStateLoadsOnlyFromAnAudioFile)
{
    Rig rig;
    rig.snapshot ("Demo/Demo3.ZQSnapshot", demoSnapshot());
    const auto folder = rig.folders.dataHome().getChildFile ("responses");
    folder.createDirectory();

    const auto wav = folder.getChildFile ("cab.wav");
    {
        // The built-in response has 2048 samples, so a length of 300 tells that the one from this
        // file was loaded.
        juce::AudioBuffer<float> response (1, 300);
        response.clear();
        response.setSample (0, 0, 0.5f);
        std::unique_ptr<juce::OutputStream> stream = wav.createOutputStream();
        ASSERT_NE (stream, nullptr);
        // The writer takes over the stream, hence the release. It is destroyed at the end of this
        // block, which finishes the file before a unit reads it.
        std::unique_ptr<juce::AudioFormatWriter> writer (juce::WavAudioFormat().createWriterFor (stream.release(), 44100.0, 1, 32, {}, 0));
        ASSERT_NE (writer, nullptr);
        writer->writeFromAudioSampleBuffer (response, 0, 300);
    }
    // Has the extension of an audio file but not the content, so the extension alone cannot
    // decide.
    const auto notAudio = folder.getChildFile ("text.wav");
    notAudio.replaceWithText ("not a response");

    struct Case { const char* name; juce::String path; juce::String irName; bool disabled; int samples; };
    // A path that gives no response falls back to Default IR and its 2048 samples. Disabled keeps
    // that response stored and only sets the flag. The relative name fails although a cab.wav
    // exists in the responses folder.
    const Case cases[] = {
        { "a response file", wav.getFullPathName(), wav.getFullPathName(), false, 300 },
        { "default", "Default IR", "Default IR", false, 2048 },
        { "disabled", "Disabled", "Disabled", true, 2048 },
        { "not audio", notAudio.getFullPathName(), "Default IR", false, 2048 },
        { "missing", folder.getChildFile ("none.wav").getFullPathName(), "Default IR", false, 2048 },
        { "a folder", folder.getFullPathName(), "Default IR", false, 2048 },
        { "relative", "cab.wav", "Default IR", false, 2048 },
    };

    for (const auto& c : cases)
    {
        SnapshotProcessor unit;
        // The snapshot name is a good one in each case, because a state without a usable snapshot
        // restores nothing and would hide what the response path does.
        unit.loadExtraState (stateWith (dataText ("Demo/Demo3.ZQSnapshot", c.path)));
        auto& player = unit.getPlayer();
        EXPECT_EQ (player.irName, c.irName) << c.name;
        EXPECT_EQ (player.irDisabled.load(), c.disabled) << c.name;
        EXPECT_EQ (player.cabinetIR.copyStoredImpulse().getNumSamples(), c.samples) << c.name;
    }
}
