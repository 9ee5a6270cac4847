#pragma once

// The MIDI menu over the processor's global parameters, with the MIDI input that completes learns and
// a scripted dialog runner.

#include "core/FolderPaths.h"
#include "core/GearProcessor.h"
#include "presets/MidiMenu.h"
#include "presets/MidiProcessor.h"
#include "processor/RadeRedavuvo2AudioProcessor.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TestFolders.h"

#include <gtest/gtest.h>

#include <vector>

namespace vandrel::test
{
struct MidiMenuRig
{
    juce::ScopedJuceInitialiser_GUI gui;
    ScopedXdgFolders xdg;
    ModellingDSP::ProcessorBase owner;
    BrastokGUI::DirtManager parameters { owner, "RadeRedavuvo2", RadeRedavuvo2AudioProcessor::makeGlobalParameterXml() };
    MidiManager midi { parameters };
    MidiProcessor input { midi, parameters, [] (const void*, int, const juce::String&) {} };
    ScriptedDialogs dialogs;
    MidiMenu menu { midi, &dialogs };
    juce::MidiBuffer buffer;

    template <typename Row>
    std::vector<Row*> rowsOf()
    {
        std::vector<Row*> found;
        for (auto* row : menu.rows)
            if (auto* r = dynamic_cast<Row*> (row))
                found.push_back (r);
        return found;
    }

    template <typename Footer>
    Footer& footer()
    {
        auto found = rowsOf<Footer>();
        EXPECT_EQ (found.size(), 1u);
        return *found.front();
    }

    // The footer's "+": the new row, found directly above the footer.
    MidiMenuItem& addParameterRow()
    {
        auto& f = footer<MidiMenuParameterFooter>();
        f.addButton.onClick();
        return *dynamic_cast<MidiMenuItem*> (menu.rows[menu.rows.indexOf (&f) - 1]);
    }

    MidiMenuPresetItem& addPresetRow()
    {
        auto& f = footer<MidiMenuPresetFooter>();
        f.addButton.onClick();
        return *dynamic_cast<MidiMenuPresetItem*> (menu.rows[menu.rows.indexOf (&f) - 1]);
    }

    // The item `text` of a menu; null when there is none.
    static const juce::PopupMenu::Item* findItem (const juce::PopupMenu& menu, const juce::String& text)
    {
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            if (it.getItem().text == text)
                return &it.getItem();
        return nullptr;
    }

    // Opens the row's chooser (as its select button does) and runs the action of `name`.
    static void choose (MidiMenuItem& row, const juce::String& name)
    {
        row.createMenu();
        const auto* item = findItem (row.parameterMenu, name);
        ASSERT_NE (item, nullptr) << name;
        ASSERT_TRUE (item->isEnabled) << name;
        item->action();
    }

    // "Select User Preset ..." in the row's menu, then the dialog answered with `file` (cancelled when empty).
    void pickUserPreset (MidiMenuPresetItem& row, const juce::File& file)
    {
        const auto presetMenu = row.createPresetMenu();
        const auto* item = findItem (presetMenu, "Select User Preset ...");
        ASSERT_NE (item, nullptr);
        const auto before = dialogs.shown.size();
        item->action();
        ASSERT_EQ (dialogs.shown.size(), before + 1);
        if (file == juce::File())
            dialogs.cancel();
        else
            dialogs.answer (file.getFullPathName());
    }

    juce::File userPreset (const juce::String& name)
    {
        auto file = juce::File (getUserPresetsFolder()).getChildFile (name);
        file.replaceWithText ("preset");
        return file;
    }

    int index (const char* name) const { return midi.parameterNames.indexOf (name); }
    int controllerOf (const char* name) const { return midi.getMidiCC (index (name)); }
    bool inUse (const char* name) const { return midi.inUse[index (name)]; }

    // One audio block carrying `messages`, as the audio thread runs it.
    void block (std::initializer_list<juce::MidiMessage> messages)
    {
        buffer.clear();
        for (const auto& m : messages)
            buffer.addEvent (m, 0);
        input.processMidi (buffer, 64);
    }

    static juce::MidiMessage cc (int number, int value = 0) { return juce::MidiMessage::controllerEvent (1, number, value); }
    static juce::MidiMessage program (int number) { return juce::MidiMessage::programChange (1, number); }
};
} // namespace vandrel::test
