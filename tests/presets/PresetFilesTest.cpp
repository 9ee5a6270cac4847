/*
 * Checks the text files that hold the preset panel's favourites and the MIDI settings, both as
 * exact text and as state read back. The objects load when they are constructed and their files
 * are read after they are destroyed, so inner scopes play the part of a program run and a second
 * object that of a restart. The MIDI texts are flat lists of pairs split by ";", and their loaders
 * return whether every pair was taken while still keeping the good ones. Each test makes its own
 * temporary XDG folders first, so no settings carry over between tests.
 */
#include "core/GearProcessor.h"
#include "presets/MidiManager.h"
#include "presets/PresetPanelState.h"
#include "tests/support/TestFolders.h"

#include <gtest/gtest.h>

namespace
{
// A processor that only carries parameters.
using ParameterOwner = ModellingDSP::ProcessorBase;

// The MIDI map goes by label and not by id: "Input Volume" is the name used in its text, never
// "inVolume".
const char* parameterList = R"(<Parameters>
  <parameter id="inVolume" label="Input Volume" min="-70" max="26" centre="0"/>
  <parameter id="cabmix" label="Cab Mix" min="-100" max="100"/>
</Parameters>)";
} // namespace

TEST (PresetBrowserFile, EmptyFavouritesWriteThreeCrLfLines)
{
    juce::ScopedJuceInitialiser_GUI juce;
    vandrel::test::ScopedXdgFolders xdg;
    {
        // Building and destroying the state is enough to produce the file, with nothing set in
        // between.
        PresetPanelState state;
    }
    const auto text = PresetPanelState::getFavouritesFile().loadFileAsString();
    // The line ends are compared as bytes, and all four toggles are written even when they are
    // off.
    EXPECT_EQ (text, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n"
                     "<favtree gate=\"0\" routing=\"0\" doubler=\"0\" pin=\"0\"/>\r\n");
}

TEST (PresetBrowserFile, FavouritesAndTogglesSurviveARestart)
{
    juce::ScopedJuceInitialiser_GUI juce;
    vandrel::test::ScopedXdgFolders xdg;
    // Neither file is ever created: favourites are kept as paths, whether or not something exists
    // there.
    const auto lead = xdg.dataHome().getChildFile ("Lead.zqpreset"), clean = xdg.dataHome().getChildFile ("Clean.zqpreset");
    {
        PresetPanelState state;
        state.favourites = { lead, clean };
        state.keepRouting = true;
    }
    const auto text = PresetPanelState::getFavouritesFile().loadFileAsString();
    // The favourites keep their order, one indented child for each, and the toggles are attributes
    // of the root.
    EXPECT_TRUE (text.contains ("<favtree gate=\"0\" routing=\"1\" doubler=\"0\" pin=\"0\">\r\n  <favdata filename=\"" + lead.getFullPathName()
                                + "\"/>\r\n  <favdata filename=\"" + clean.getFullPathName() + "\"/>\r\n</favtree>"));

    PresetPanelState again;
    EXPECT_EQ (again.favourites, juce::Array<juce::File> ({ lead, clean }));
    EXPECT_TRUE (again.keepRouting);
    EXPECT_FALSE (again.keepGate);
}

// What a "presets.ini" text gives: the four toggles (gate, routing, doubler, pin) and the favourite paths.
TEST (PresetBrowserFile, ReadsTogglesAndEveryChildsFilename)
{
    juce::ScopedJuceInitialiser_GUI juce;
    vandrel::test::ScopedXdgFolders xdg;
    struct Case { const char* text; const char* toggles; juce::StringArray paths; };
    // "1", "true" and "yes" all count as on. A root with another tag is ignored along with its
    // children, while a child's own tag doesn't matter, and a child without a filename still adds
    // an empty path.
    const Case cases[] = {
        { "<favtree gate=\"1\" routing=\"true\" doubler=\"0\"/>", "1100", {} },
        { "<other gate=\"1\" pin=\"1\"><favdata filename=\"/a.zqpreset\"/></other>", "0000", {} },
        { "<favtree pin=\"yes\"><x filename=\"/b.zqpreset\"/><favdata/><favdata filename=\"/c\"/></favtree>", "0001",
          { "/b.zqpreset", "", "/c" } },
    };
    for (const auto& c : cases)
    {
        PresetPanelState::getFavouritesFile().replaceWithText (c.text);
        // Built after the text is written, because the file is read on construction. What it
        // leaves behind on destruction is overwritten by the next case.
        PresetPanelState browser;
        juce::String toggles;
        for (const bool on : { browser.keepGate, browser.keepRouting, browser.keepDoubler, browser.pin })
            toggles << (on ? "1" : "0");
        EXPECT_EQ (toggles, c.toggles) << c.text;
        juce::StringArray paths;
        for (const auto& f : browser.favourites)
            paths.add (f.getFullPathName());
        EXPECT_EQ (paths, c.paths) << c.text;
    }
}

TEST (MidiManagerFiles, MapAndScenesRoundTripThroughTheirFiles)
{
    juce::ScopedJuceInitialiser_GUI juce;
    vandrel::test::ScopedXdgFolders xdg;
    ParameterOwner owner;
    BrastokGUI::DirtManager manager (owner, "RadeRedavuvo2", parameterList);

    const auto scenePath = xdg.dataHome().getChildFile ("Lead.zqpreset").getFullPathName();
    {
        MidiManager midi (manager);
        // The map file is there as soon as the manager has been constructed, before any number is
        // assigned.
        EXPECT_TRUE (MidiManager::getMidiIniFile().existsAsFile());
        EXPECT_EQ (MidiManager::getMidiIniFile().getParentDirectory(), xdg.configHome().getChildFile ("Vandrel"));
        // The two arrays run in parallel: a parameter's controller number sits at the index of its
        // name, so their sizes must always match.
        EXPECT_EQ (midi.parameterNames.size(), midi.midiCCs.size());
        midi.setMidiCC ("Input Volume", 7);
        midi.setMidiCC ("Cab Mix", 21);
        midi.switches.add ({ juce::File (scenePath), 5 });
        // A negative program keeps the scene in memory but out of the file, which is why only the
        // entry with 5 comes back.
        midi.switches.add ({ juce::File (scenePath), -3 });
        EXPECT_EQ (midi.midiMapToString(), "Input Volume;7;Cab Mix;21;");
    }
    EXPECT_EQ (MidiManager::getMidiIniFile().loadFileAsString(), "Input Volume;7;Cab Mix;21;");
    EXPECT_EQ (MidiManager::getScenesIniFile().loadFileAsString(), scenePath + ";5;");

    MidiManager again (manager);
    EXPECT_EQ (again.midiCCs[again.parameterNames.indexOf ("Input Volume")], 7);
    ASSERT_EQ (again.switches.size(), 1);
    EXPECT_EQ (again.switches[0].program, 5);
}

TEST (MidiManagerFiles, MalformedTextsAreSkipped)
{
    juce::ScopedJuceInitialiser_GUI juce;
    vandrel::test::ScopedXdgFolders xdg;
    ParameterOwner owner;
    BrastokGUI::DirtManager manager (owner, "RadeRedavuvo2", parameterList);
    MidiManager midi (manager);
    // Reads the current number by name on every call, so one lambda serves after each load.
    const auto index = [&] (const char* name) { return midi.midiCCs[midi.parameterNames.indexOf (name)]; };

    // A text counts as whole when every pair was taken.
    EXPECT_TRUE (midi.loadMidiMapFromString ("Input Volume;7;"));
    // Two of the three pairs are refused, as names must match in case and be known, so the result
    // is false. Cab Mix is still taken, even without a closing separator.
    EXPECT_FALSE (midi.loadMidiMapFromString ("input volume;3;Unknown;4;Cab Mix;3"));
    EXPECT_EQ (index ("Input Volume"), 7);
    EXPECT_EQ (index ("Cab Mix"), 3);
    // An empty number is stored as 0, yet the text doesn't count as whole.
    EXPECT_FALSE (midi.loadMidiMapFromString ("Cab Mix;;"));
    EXPECT_EQ (index ("Cab Mix"), 0);
    // The value -1 is accepted like any other number, and a missing separator at the end is no
    // error.
    EXPECT_TRUE (midi.loadMidiMapFromString ("Input Volume;-1"));
    EXPECT_EQ (index ("Input Volume"), -1);
    // An unknown name gives -1 instead of an index.
    EXPECT_EQ (midi.setMidiCC ("Nope", 3), -1);

    // This path has 1 + 5000 + 13 = 5014 characters, more than the 4096 bytes Linux allows.
    midi.loadScenesFromString ("/" + juce::String::repeatedString ("/", 5000) + "long.zqpreset;9;");
    EXPECT_TRUE (midi.switches.isEmpty()) << "no file has a path that long";

    // The extension matches ignoring case; a last path without its number gets 0, as it always did.
    EXPECT_FALSE (midi.loadScenesFromString ("/a/b.txt;1;/p/x.zqpreset;4;/p/y.ZQPRESET;2;relative.zqpreset;3;/p/z.zqpreset"));
    ASSERT_EQ (midi.switches.size(), 3);
    EXPECT_EQ (midi.switches[0].program, 4);
    EXPECT_EQ (midi.switches[1].program, 2);
    EXPECT_EQ (midi.switches[2].program, 0);
    EXPECT_EQ (midi.switches[2].preset.getFullPathName(), "/p/z.zqpreset");
    EXPECT_TRUE (midi.loadScenesFromString ("/p/x.zqpreset;4;/p/y.ZQPRESET;2;"));
}

// A ";" inside a path would split it into two fields when the text is read back, so addScene turns
// such a file away and explains why.
TEST (MidiManagerFiles, AScenePathWithTheSeparatorIsRefusedWhereItIsChosen)
{
    juce::ScopedJuceInitialiser_GUI juce;
    vandrel::test::ScopedXdgFolders xdg;
    ParameterOwner owner;
    BrastokGUI::DirtManager manager (owner, "RadeRedavuvo2", parameterList);
    MidiManager midi (manager);
    EXPECT_TRUE (midi.loadScenesFromString ("/p/a.zqpreset;1;/p/b.zqpreset;2;"));

    juce::String problem;
    EXPECT_EQ (midi.addScene (juce::File ("/p/Rock;Roll.zqpreset"), problem), -1);
    EXPECT_TRUE (problem.contains ("\"Rock;Roll.zqpreset\"") && problem.contains ("\";\"")) << problem;
    // The new scene lands at index 2, behind the two that were loaded, and the message from the
    // refused call is cleared.
    EXPECT_EQ (midi.addScene (juce::File ("/p/c.zqpreset"), problem), 2);
    EXPECT_TRUE (problem.isEmpty());
    // The match ignores case, so "/P/A.zqpreset" finds "/p/a.zqpreset" at index 0.
    EXPECT_EQ (midi.addScene (juce::File ("/P/A.zqpreset"), problem), 0) << "an existing scene is found again";
    midi.switches.getReference (2).program = 3;
    // Three entries remain: neither the refused file nor the repeated one has added a scene.
    EXPECT_EQ (midi.scenesToString(), "/p/a.zqpreset;1;/p/b.zqpreset;2;/p/c.zqpreset;3;");
}

TEST (MidiManagerFiles, LongTextsLoadInOnePass)
{
    juce::ScopedJuceInitialiser_GUI juce;
    vandrel::test::ScopedXdgFolders xdg;
    ParameterOwner owner;
    BrastokGUI::DirtManager manager (owner, "RadeRedavuvo2", parameterList);
    MidiManager midi (manager);

    // 100,000 scenes and as many automation bindings: a parser that rescans its text per field takes
    // minutes here.
    constexpr int count = 100000;
    juce::MemoryOutputStream scenes, bindings;
    for (int i = 0; i < count; ++i)
    {
        scenes << "/presets/p" << i << ".zqpreset;" << i << ";";
        // Numbers cycle through 1 to 18. The last binding has no separator after it, whereas every
        // scene does, and both texts must come back exactly that way.
        bindings << "id" << i << ";" << (i % 18 + 1) << (i + 1 < count ? ";" : "");
    }
    EXPECT_TRUE (midi.loadScenesFromString (scenes.toUTF8()));
    ASSERT_EQ (midi.switches.size(), count);
    EXPECT_EQ (midi.switches[count - 1].program, count - 1);
    EXPECT_EQ (midi.scenesToString(), scenes.toUTF8());

    manager.setAutomationString (bindings.toUTF8());
    ASSERT_EQ (manager.getAutomationBindings().size(), count);
    // 99999 is 18 times 5555 with 9 left over, so the last binding carries number 10.
    EXPECT_EQ (manager.getAutomationNumber ("id99999"), 99999 % 18 + 1);
    EXPECT_EQ (manager.getAutomationString(), bindings.toUTF8());
}
