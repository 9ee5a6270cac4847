#pragma once

#include "editor/PluginEditor.h"
#include "editor/frame/DraggableHolder.h"
#include "processor/RadeRedavuvo2AudioProcessor.h"
#include "tests/support/AllocGuard.h"
#include "tests/support/GuiTest.h"
#include "tests/support/TestFolders.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

namespace juce
{
// gtest prints string lists as their texts.
inline void PrintTo (const StringArray& strings, std::ostream* os) { *os << strings.joinIntoString ("|").toStdString(); }
} // namespace juce

namespace vandrel::test
{
// A button's click as the framework delivers it (posted), then the message loop until it ran.
inline void clickNow (juce::Button& button)
{
    button.triggerClick();
    pumpFor (10);
}

// What a render thread did under the allocation guard.
struct RenderTally
{
    int blocks = 0;
    size_t allocations = 0;
};

// Renders stereo 64-sample blocks of `sample` (a function of the frame number) through `processor` on
// a thread of its own, each under the allocation guard, while `whileRendering` runs on this thread.
inline RenderTally renderWhile (juce::AudioProcessor& processor, std::function<float (int)> sample,
                                const std::function<void()>& whileRendering)
{
    std::atomic<bool> stop { false };
    std::atomic<size_t> allocations { 0 };
    std::atomic<int> blocks { 0 };
    std::thread audio ([&] {
        juce::AudioBuffer<float> buffer (2, 64);
        juce::MidiBuffer midi;
        int frame = 0;
        while (! stop)
        {
            for (int i = 0; i < 64; ++i, ++frame)
                for (int ch = 0; ch < 2; ++ch)
                    buffer.setSample (ch, i, sample (frame));
            {
                AllocGuard guard;
                processor.processBlock (buffer, midi);
                allocations += guard.allocations() + guard.frees();
            }
            ++blocks;
            std::this_thread::sleep_for (std::chrono::microseconds (150));
        }
    });
    whileRendering();
    stop = true;
    audio.join();
    return { blocks.load(), allocations.load() };
}

// A processor in fresh user folders and its editor.
struct EditorRig
{
    juce::ScopedJuceInitialiser_GUI juce;
    ScopedXdgFolders folders;
    std::unique_ptr<RadeRedavuvo2AudioProcessor> processor = std::make_unique<RadeRedavuvo2AudioProcessor>();
    std::unique_ptr<RadeRedavuvo2AudioProcessorEditor> editor;

    // Prepares the processor as a stereo host would.
    void prepare (double sampleRate, int blockSize)
    {
        processor->setPlayConfigDetails (2, 2, sampleRate, blockSize);
        processor->prepareToPlay (sampleRate, blockSize);
    }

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

// Waits for the slot's new unit, then builds its panel as the ticks do once its pictures are decoded (the
// slot's view shows).
inline ::testing::AssertionResult buildsPanelFor (RadeRedavuvo2::ZevoZeveviz& slot, const juce::String& id)
{
    auto* before = slot.newestProcessor;
    slot.setGear (id, nullptr, false);
    if (! pumpUntil ([&] { return slot.newestProcessor != before; }, 5000))
        return ::testing::AssertionFailure() << id << ": no new unit";
    for (int tick = 0; tick < 5000 && ! slot.runPendingWork(); ++tick)
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    if (slot.guiRebuildPending || ! slot.panelBuilt)
        return ::testing::AssertionFailure() << id << ": no panel";
    return ::testing::AssertionSuccess();
}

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
