#pragma once

#include "editor/PluginEditor.h"
#include "editor/frame/DraggableHolder.h"
#include "processor/RadeRedavuvo2AudioProcessor.h"
#include "tests/support/GuiTest.h"
#include "tests/support/TestFolders.h"

#include <gtest/gtest.h>

#include <memory>

namespace vandrel::test
{
// A processor in fresh user folders and its editor.
struct EditorRig
{
    juce::ScopedJuceInitialiser_GUI juce;
    ScopedXdgFolders folders;
    std::unique_ptr<RadeRedavuvo2AudioProcessor> processor = std::make_unique<RadeRedavuvo2AudioProcessor>();
    std::unique_ptr<RadeRedavuvo2AudioProcessorEditor> editor;

    RadeRedavuvo2AudioProcessorEditor& open()
    {
        editor.reset (dynamic_cast<RadeRedavuvo2AudioProcessorEditor*> (processor->createEditor()));
        EXPECT_NE (editor, nullptr);
        return *editor;
    }

    ~EditorRig()
    {
        editor.reset();
        processor.reset();
    }
};

// The gear menu as the editor drives it: every call recorded.
struct FakeGearMenu : GearMenuPort
{
    juce::Component& component() override { return panel; }
    juce::Array<Entry> ampCatalogue() const override { return catalogue; }
    void setVerticalOffset (int pixels) override { offset = pixels; }
    void setHorizontalAnchor (int x) override { anchor = x; }
    void setCabinetMode (bool cabinets) override { cabinetMode = cabinets; }
    void markListOutOfDate() override { ++outOfDate; }
    void reloadMenu (const juce::String& listName, const juce::String&) override { reloads.add (listName); }
    void setCabinetTree (const juce::ValueTree& tree) override { cabinetTree = tree; }

    juce::Component panel;
    juce::Array<Entry> catalogue;
    int offset = 999, anchor = -1, outOfDate = 0;
    bool cabinetMode = false;
    juce::StringArray reloads;
    juce::ValueTree cabinetTree;
};
} // namespace vandrel::test
