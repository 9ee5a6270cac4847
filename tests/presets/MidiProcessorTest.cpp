/*
 * Feeds hand-built MIDI blocks to MidiProcessor and checks what comes of them: parameter values,
 * learnt bindings and scene loads. A block goes through processMidi, which moves parameters at
 * once but only posts a scene; the load itself runs later, from handOver or from the timer in the
 * message loop. The load callback records a name and a size, so no preset is applied here.
 * MidiManager holds the state both steps share: the scene table, the learn indices and the load
 * guard. Tests therefore set that state, send a block, then hand over before they look at the
 * loads.
 */
#include "core/GearProcessor.h"
#include "presets/MidiProcessor.h"
#include "tests/support/AllocGuard.h"
#include "tests/support/TestFolders.h"

#include <gtest/gtest.h>

namespace
{
// A processor that only carries parameters.
using ParameterOwner = ModellingDSP::ProcessorBase;

const char* globalParameters = R"(<Parameters>
  <parameter id="inVolume" label="Input Volume" type="float" min="-70" max="26" default="0" interval="0.01" centre="0"/>
  <parameter id="outVolume" label="Output Volume" type="float" min="-70" max="16" default="0" interval="0.01" centre="0"/>
  <parameter id="doubleTracker" label="Double Tracker" type="int" min="0" max="1" default="0"/>
  <parameter id="cabmix" label="Cab Mix" type="float" min="-100" max="100" default="0" interval="0.01"/>
</Parameters>)";

// What one call of the load callback was given, without the data pointer, so nothing here depends
// on how long the preset's bytes live.
struct Load
{
    juce::String name;
    size_t bytes;
};

// One rig of parameters, a MIDI manager and the MIDI input, with scene loads recorded.
struct MidiRig : ::testing::Test
{
    // Declaration order matters: the message manager and the redirected folders come before the
    // objects that use them, and are destroyed after them.
    juce::ScopedJuceInitialiser_GUI juce;
    vandrel::test::ScopedXdgFolders xdg;
    ParameterOwner owner;
    BrastokGUI::DirtManager parameters { owner, "RadeRedavuvo2", globalParameters };
    MidiManager midi { parameters };
    // Declared before input, whose callback appends to it, so it outlives the processor.
    std::vector<Load> loads;
    MidiProcessor input { midi, parameters, [this] (const void*, int n, const juce::String& name) {
                             loads.push_back ({ name, (size_t) n });
                         } };
    juce::MidiBuffer buffer;

    // Replaces the whole table, then publishes it once, so the MIDI side is handed the complete
    // new set. Tests that skip publishScenes after editing switches would be checking the old one.
    void setScenes (std::initializer_list<MidiManager::SceneEntry> scenes)
    {
        midi.switches.clearQuick();
        for (const auto& scene : scenes)
            midi.switches.add (scene);
        midi.publishScenes();
    }

    int index (const char* id) const { return midi.parameterIds.indexOf (id); }
    juce::RangedAudioParameter& parameter (const char* id) { return *parameters.parameterState.getParameter (id); }
    // Parameters store 0 to 1; this converts back to the parameter's own units, such as dB.
    float plain (const char* id) { return parameter (id).convertFrom0to1 (parameter (id).getValue()); }

    juce::File presetFile (const char* name)
    {
        auto file = xdg.dataHome().getChildFile (name);
        file.replaceWithText ("preset bytes");
        return file;
    }

    // Runs one audio block with the messages all at sample 0. MidiBuffer keeps events of equal
    // time in the order they were added, so a bank select listed before a program change also
    // arrives before it. Posted scenes are not loaded here; the caller does that with handOver.
    void block (std::initializer_list<juce::MidiMessage> messages, int numSamples = 64)
    {
        buffer.clear();
        for (const auto& m : messages)
            buffer.addEvent (m, 0);
        input.processMidi (buffer, numSamples);
    }

    static juce::MidiMessage cc (int number, int value, int channel = 1) { return juce::MidiMessage::controllerEvent (channel, number, value); }
    static juce::MidiMessage program (int number, int channel = 1) { return juce::MidiMessage::programChange (channel, number); }
};
} // namespace

TEST_F (MidiRig, ProgramNumbersCarryTheBankSelectDigits)
{
    struct Case
    {
        std::vector<juce::MidiMessage> messages;
        int scene;
    };
    // The scene number is the decimal digits of MSB, LSB and program written side by side without
    // padding: 2, 12 and 3 give 2123, while 0, 0 and 5 give 005, which is 5. The largest,
    // 127127127, still fits an int. The first case relies on the bank the processor starts with,
    // so it has to stay first.
    const Case cases[] = {
        { { program (5) }, 105 },                                   // MSB 1, LSB 0 before any bank select
        { { cc (0, 0), cc (32, 0), program (5) }, 5 },
        { { cc (0, 2), cc (32, 12), program (3, 16) }, 2123 },    // any channel
        { { cc (0, 127), cc (32, 127), program (127) }, 127127127 },
    };
    const auto file = presetFile ("Scene.zqpreset");
    for (const auto& c : cases)
    {
        setScenes ({ { file, c.scene } });
        loads.clear();
        // Starts every case with the guard free, so a scene is not refused because of the case
        // before.
        midi.sceneLoadGuard = 0;
        buffer.clear();
        for (const auto& m : c.messages)
            buffer.addEvent (m, 0);
        input.processMidi (buffer, 64);
        input.handOver();
        ASSERT_EQ (loads.size(), 1u) << c.scene;
        EXPECT_EQ (loads[0].name, "Scene");
        EXPECT_EQ (midi.sceneLoadGuard.load(), 0) << "a finished load frees the guard";
    }
    // The last case put in two controllers and one program change, and processMidi has taken none
    // of them out.
    EXPECT_EQ (buffer.getNumEvents(), 3) << "the buffer is left as it was";
}

TEST_F (MidiRig, ControllersDriveMappedParametersAndProgramChangesToggle)
{
    // The range is skewed so that 0 dB sits at one half. 64/127 is 0.504, just above it, which
    // comes out at 0.2505 dB and snaps to 0.25 on the 0.01 interval.
    midi.setMidiCCAt (index ("inVolume"), 7);
    block ({ cc (7, 64) });
    EXPECT_FLOAT_EQ (plain ("inVolume"), 0.25f) << "64/127 on the skewed -70..26 dB range";

    // Bank select never drives a parameter, even one mapped to 0 or 32.
    midi.setMidiCCAt (index ("outVolume"), 0);
    midi.setMidiCCAt (index ("cabmix"), 32);
    // Had these been treated as ordinary controllers, 127 would have pushed both parameters to
    // their maximum. They also leave the bank at 127, 127 for the steps below.
    block ({ cc (0, 127), cc (32, 127) });
    EXPECT_FLOAT_EQ (plain ("outVolume"), 0.0f);
    EXPECT_FLOAT_EQ (plain ("cabmix"), 0.0f);

    // Anything but exactly 0 counts as on. Bank select persists: MSB 127, LSB 127 still stand.
    midi.setMidiCCAt (index ("cabmix"), 105);
    midi.setMidiCCAt (index ("doubleTracker"), 105);
    parameter ("cabmix").setValueNotifyingHost (0.3f);
    block ({ program (5) });
    EXPECT_EQ (parameter ("cabmix").getValue(), 0.3f) << "1271275 is not 105";
    // The bank is now 1, 0, so program 5 makes 105, a number two parameters share. One message
    // flips both: cabmix from 0.3 to 0, the tracker from 0 to 1.
    block ({ cc (0, 1), cc (32, 0), program (5) });
    EXPECT_EQ (parameter ("cabmix").getValue(), 0.0f);
    EXPECT_EQ (parameter ("doubleTracker").getValue(), 1.0f);
    block ({ program (5) });
    EXPECT_EQ (parameter ("cabmix").getValue(), 1.0f);

    // Other messages are ignored.
    block ({ juce::MidiMessage::noteOn (1, 7, 1.0f), juce::MidiMessage::pitchWheel (1, 0) });
    EXPECT_FLOAT_EQ (plain ("inVolume"), 0.25f);
}

TEST_F (MidiRig, LearningBindsTheNextNumberAndActsOnIt)
{
    const int cabmix = index ("cabmix");
    midi.setLearnFlag (cabmix, true);
    // learnIndex is what arms the learn: a parameter's index waits for that parameter, -2 waits
    // for a scene, and -1 means idle.
    midi.learnIndex = cabmix;
    block ({ cc (21, 127) });
    EXPECT_EQ (midi.getMidiCC (cabmix), 21);
    EXPECT_FALSE (midi.getLearnFlag (cabmix));
    EXPECT_EQ (midi.learnIndex.load(), -1);
    EXPECT_FLOAT_EQ (plain ("cabmix"), 100.0f);

    // A program change binds its composite number and toggles at once.
    const int tracker = index ("doubleTracker");
    midi.learnIndex = tracker;
    // The starting bank of 1, 0 applies, so program 9 is bound as 109.
    block ({ program (9) });
    EXPECT_EQ (midi.getMidiCC (tracker), 109);
    EXPECT_EQ (parameter ("doubleTracker").getValue(), 1.0f);

    // An index past the list ends the learn without writing.
    midi.learnIndex = 999;
    block ({ cc (22, 1) });
    EXPECT_EQ (midi.learnIndex.load(), -1);

    // Scene learn refuses a number bound to a parameter and takes the next free one.
    setScenes ({ { presetFile ("A.zqpreset"), -1 } });
    midi.learnSwitchIndex = 0;
    midi.learnIndex = -2;
    // 21 already belongs to cabmix, so the learn stays armed at -2 rather than ending without a
    // result.
    block ({ cc (21, 0) });
    EXPECT_EQ (midi.learnIndex.load(), -2);
    block ({ cc (23, 0) });
    EXPECT_EQ (midi.learnIndex.load(), -1);
    // The learnt number is read from switches only after the pending edits are applied. handOver
    // does this too, as the next step relies on.
    midi.applyPendingSceneEdits();
    EXPECT_EQ (midi.switches[0].program, 23);
    EXPECT_TRUE (midi.presetRowsChanged.load());

    // A scene index past the table appends a scene without a preset, which never loads.
    midi.learnSwitchIndex = 5;
    midi.learnIndex = -2;
    block ({ program (1) });
    input.handOver();
    ASSERT_EQ (midi.switches.size(), 2);
    EXPECT_EQ (midi.switches[1].program, 101);
    EXPECT_EQ (midi.switches[1].preset, juce::File());
    block ({ program (1) });
    input.handOver();
    EXPECT_TRUE (loads.empty());
    // The text is path and number in turn, each followed by a semicolon. A scene without a preset
    // has an empty path, hence the two semicolons in a row.
    EXPECT_EQ (midi.scenesToString(), midi.switches[0].preset.getFullPathName() + ";23;;101;");
}

TEST_F (MidiRig, OneSceneLoadPerBlockAndControllersRecallOnlyOnAnUpwardCrossing)
{
    setScenes ({ { presetFile ("One.zqpreset"), 101 }, { presetFile ("Two.zqpreset"), 102 }, { presetFile ("Pedal.zqpreset"), 40 } });

    // Program 1 posts scene One and takes the guard, so program 2 in the same block is refused. In
    // the next block the guard is free again and Two replaces One before anything was loaded.
    block ({ program (1), program (2) }, 32);
    EXPECT_EQ (midi.sceneLoadGuard.load(), 1);
    block ({ program (2) }, 32);  // the countdown frees the guard before the events, even if nothing loaded yet
    input.handOver();
    ASSERT_EQ (loads.size(), 1u);
    EXPECT_EQ (loads[0].name, "Two") << "the latest posted scene is loaded";

    loads.clear();
    // A controller recalls its scene when it goes from below 64 to 64 or more. 10 to 70 loads; 90
    // and 127 stay above; 30 falls back; 64 loads again; the repeated 64 is no crossing.
    for (int value : { 10, 70, 90, 127, 30, 64, 64 })
    {
        block ({ cc (40, value) });
        input.handOver();
    }
    ASSERT_EQ (loads.size(), 2u) << "70 and the second rise to 64";

    // A scene whose preset file cannot be read leaves the guard to the countdown.
    loads.clear();
    setScenes ({ { xdg.dataHome().getChildFile ("Missing.zqpreset"), 103 } });
    block ({ program (3) });
    input.handOver();
    EXPECT_TRUE (loads.empty());
    EXPECT_EQ (midi.sceneLoadGuard.load(), 1);
    // A block of a single sample without events is enough to count the guard down from 1 to 0.
    block ({}, 1);
    EXPECT_EQ (midi.sceneLoadGuard.load(), 0);
}

TEST_F (MidiRig, TheTimerLoadsPostedScenesOnTheMessageThread)
{
    setScenes ({ { presetFile ("Timed.zqpreset"), 105 } });
    block ({ program (5) });
    // handOver is not called here, so a load can come only from the processor's own timer. The
    // loop gives it at most 50 rounds of 10 ms and stops at the first load.
    for (int i = 0; i < 50 && loads.empty(); ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    ASSERT_EQ (loads.size(), 1u);
    EXPECT_EQ (loads[0].name, "Timed");
    EXPECT_EQ (loads[0].bytes, 12u);
}

TEST_F (MidiRig, TheAudioThreadPathNeverAllocates)
{
    if (! vandrel::test::AllocGuard::available())
        GTEST_SKIP() << "needs a sanitizer build";

    midi.setMidiCCAt (index ("inVolume"), 7);
    midi.setMidiCCAt (index ("doubleTracker"), 105);
    setScenes ({ { presetFile ("S.zqpreset"), 105 } });
    // The events are added before the measured call, because a growing MidiBuffer may allocate and
    // that is not what is being tested.
    buffer.addEvent (cc (0, 1), 0);
    buffer.addEvent (cc (7, 100), 1);
    buffer.addEvent (program (5), 2);
    buffer.addEvent (juce::MidiMessage::noteOn (1, 60, 1.0f), 3);
    EXPECT_NO_ALLOCATION (input.processMidi (buffer, 128));

    // Runs the same events with a parameter learn armed, so the binding path is measured as well.
    midi.learnIndex = index ("outVolume");
    EXPECT_NO_ALLOCATION (input.processMidi (buffer, 128));
    // Index 3 is past the one-scene table, so this covers the learn that appends a scene.
    // Controller 50 gives it a number that was not mapped to a parameter above.
    midi.learnSwitchIndex = 3;
    midi.learnIndex = -2;
    buffer.addEvent (cc (50, 1), 4);
    EXPECT_NO_ALLOCATION (input.processMidi (buffer, 128));
    EXPECT_EQ (midi.learnIndex.load(), -1);
}

// "scenes.ini" as learning writes it: a number learnt for an entry that left the table meanwhile stays as a
// scene without a preset, ahead of the presets learnt on the same number later. Read back by a new manager,
// a program change loads the first scene on its number that has a preset, in the file's order.
TEST (MidiScenes, AProgramChangeLoadsTheFirstSceneWithAPresetOnItsNumber)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    vandrel::test::ScopedXdgFolders xdg;
    ParameterOwner owner;
    BrastokGUI::DirtManager parameters { owner, "RadeRedavuvo2", globalParameters };
    const auto preset = [&] (const char* name) {
        auto file = xdg.dataHome().getChildFile (name);
        file.replaceWithText (name);
        return file;
    };
    const auto b = preset ("B.zqpreset"), c = preset ("C.zqpreset"), d = preset ("D.zqpreset");
    juce::MidiBuffer buffer;
    const auto send = [&buffer] (MidiProcessor& input, const juce::MidiMessage& m) {
        buffer.clear();
        buffer.addEvent (m, 0);
        input.processMidi (buffer, 64);
    };
    const auto program = [] (int n) { return juce::MidiMessage::programChange (1, n); };

    {
        // Lives in its own scope so that it is gone before the second manager is made, which then
        // knows the scenes only from the file.
        MidiManager midi { parameters };
        MidiProcessor input { midi, parameters, [] (const void*, int, const juce::String&) {} };
        // Arms a scene learn, sends the program change and hands over, so that the edit is in the
        // table before the next learn begins. With the starting bank, number 1 is learnt as 101.
        const auto learn = [&] (int sceneIndex, int number) {
            midi.learnSwitchIndex = sceneIndex;
            midi.learnIndex = -2;
            send (input, program (number));
            input.handOver();
        };
        learn (0, 1);  // the waiting entry is gone: a scene without a preset on 101
        for (const auto& [file, number] : std::initializer_list<std::pair<juce::File, int>> { { b, 1 }, { c, 2 }, { d, 1 } })
        {
            juce::String problem;
            // addScene returns the index of the new row, which is the row the learn must fill.
            learn (midi.addScene (file, problem), number);
            ASSERT_TRUE (problem.isEmpty()) << problem;
        }
        // Four scenes exist by now, so index 4 is just past the end and appends a fifth.
        learn (4, 3);  // one more without a preset, alone on 103
    }
    const auto text = MidiManager::getScenesIniFile().loadFileAsString();
    ASSERT_EQ (text, ";101;" + b.getFullPathName() + ";101;" + c.getFullPathName() + ";102;" + d.getFullPathName() + ";101;;103;");

    MidiManager midi { parameters };
    std::vector<Load> loads;
    MidiProcessor input { midi, parameters, [&loads] (const void*, int n, const juce::String& name) {
                             loads.push_back ({ name, (size_t) n });
                         } };
    // On 101 the file holds an empty scene, B and D in that order: the empty one is passed over, B
    // loads and D is not reached. Sending 1 again at the end shows that the choice does not move
    // on to D.
    const struct { int program; const char* loaded; } cases[] = { { 1, "B" }, { 2, "C" }, { 3, nullptr }, { 1, "B" } };
    for (const auto& step : cases)
    {
        loads.clear();
        send (input, program (step.program));
        input.handOver();
        if (step.loaded == nullptr)
        {
            EXPECT_TRUE (loads.empty()) << step.program;
            // Unlike a scene whose file is missing, one with no preset at all posts nothing.
            EXPECT_EQ (midi.sceneLoadGuard.load(), 0) << "no load takes the guard";
            continue;
        }
        ASSERT_EQ (loads.size(), 1u) << step.program;
        EXPECT_EQ (loads[0].name, step.loaded);
        // The preset helper writes the file's name as its content, and "B.zqpreset" is 10
        // characters long.
        EXPECT_EQ (loads[0].bytes, 10u) << "the file's bytes";
    }
}
