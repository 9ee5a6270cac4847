#include "tests/editor/EditorRig.h"

#include "core/FolderPaths.h"
#include "presets/NewPresetBrowser.h"
#include "presets/PresetManager.h"
#include "tests/support/AllocGuard.h"

#include <thread>

namespace
{
FileBrowserItem* rowNamed (NPFileHolder& holder, const juce::String& name)
{
    for (auto* row : holder.rows)
        if (row->file.getFileNameWithoutExtension() == name)
            return row;
    return nullptr;
}

// The preset panel as a user drives it in an open editor: the header's preset name opens it, a typed
// search, a folder row and a preset row load the preset, while a render thread plays without allocating.
TEST (PresetPanelWindow, SearchFolderAndPresetClicksLoadThePreset)
{
    vandrel::test::EditorRig rig;
    auto& p = *rig.processor;
    auto& routing = *p.parameterManager.parameterState.getParameter ("routing");
    routing.setValueNotifyingHost (routing.convertTo0to1 (0.0f));
    juce::MemoryBlock bytes;
    p.presetManager->saveState (bytes, "Slow Ab");
    routing.setValueNotifyingHost (routing.convertTo0to1 (2.0f));
    p.presetManager->currentPresetName = PresetManager::noPresetName;  // a fresh rig: no preset loaded
    const juce::File factory (getDataFolder() + "/Presets");
    ASSERT_TRUE (factory.getChildFile ("Blues Lab").createDirectory());
    ASSERT_TRUE (factory.getChildFile ("Blues Lab/Slow Ab.zqpreset").replaceWithData (bytes.getData(), bytes.getSize()));
    ASSERT_TRUE (factory.getChildFile ("Clean.zqpreset").replaceWithData (bytes.getData(), bytes.getSize()));

    p.setPlayConfigDetails (2, 2, 48000.0, 64);
    p.prepareToPlay (48000.0, 64);
    auto& editor = rig.open();
    vandrel::test::TestWindow window (editor.getWidth(), editor.getHeight());
    window.addAndMakeVisible (editor);
    auto& panel = editor.presetBrowser;
    ASSERT_TRUE (vandrel::test::pumpUntil ([&] { return panel.folderTree.rows.size() == 2; }, 20000)) << "no index scan";

    // Plays blocks until the scope ends (also when an assertion returns early).
    struct Render
    {
        RadeRedavuvo2AudioProcessor& p;
        std::atomic<bool> stop { false };
        std::atomic<size_t> allocations { 0 };
        std::thread audio { [this] {
            juce::AudioBuffer<float> buffer (2, 64);
            juce::MidiBuffer midi;
            while (! stop)
            {
                buffer.clear();
                {
                    vandrel::test::AllocGuard guard;
                    p.processBlock (buffer, midi);
                    allocations += guard.allocations() + guard.frees();
                }
                std::this_thread::sleep_for (std::chrono::microseconds (200));
            }
        } };
        size_t finish()
        {
            stop = true;
            if (audio.joinable())
                audio.join();
            return allocations;
        }
        ~Render() { finish(); }
    } render { p };

    // Nothing loaded yet: the save form suggests no name, never the header's placeholder.
    window.click (editor.header.presetButton, editor.header.presetButton.getLocalBounds().getCentre());
    window.click (panel.saveButton, { 38, 10 });
    ASSERT_TRUE (panel.presetNameBox.isShowing());
    EXPECT_EQ (editor.header.presetButton.text, "PRESETS");
    EXPECT_EQ (panel.presetNameBox.getText(), "");
    vandrel::test::clickNow (panel.cancelButton);

    window.click (editor.header.presetButton, editor.header.presetButton.getLocalBounds().getCentre());
    EXPECT_EQ (panel.getParentComponent(), &panel.overlay);
    EXPECT_TRUE (panel.isShowing() && panel.overlay.isShowing());
    vandrel::test::snapshot (editor, "list-mode");

    window.click (panel.searchBox, { 20, 8 });
    for (const auto c : juce::String ("ab"))
        window.getPeer()->handleKeyPress (juce::KeyPress ((int) c, {}, c));
    ASSERT_TRUE (vandrel::test::pumpUntil ([&] { return panel.folderTree.rows[0]->file.getFileName() == "Search : ab"; }))
        << panel.searchBox.getText();
    EXPECT_EQ (panel.fileList.rows.size(), 1);

    auto* folder = rowNamed (panel.folderTree, "Blues Lab");
    ASSERT_NE (folder, nullptr);
    window.click (*folder, { 30, 11 });
    ASSERT_EQ (panel.fileList.rows.size(), 1);
    auto* preset = rowNamed (panel.fileList, "Slow Ab");
    ASSERT_NE (preset, nullptr);
    window.click (*preset, { 30, 11 });
    vandrel::test::pumpFor (100);
    const auto allocations = render.finish();

    EXPECT_EQ (p.presetManager->currentPresetName, "Slow Ab");
    EXPECT_EQ (routing.convertFrom0to1 (routing.getValue()), 0.0f);
    EXPECT_FALSE (panel.overlay.isVisible()) << "the pin is off: a load closes the panel";
    if (vandrel::test::AllocGuard::available())
        EXPECT_EQ (allocations, 0u);

    // Resting on a folder row opens it while the pin is off; with the pin on only a click does.
    window.click (editor.header.presetButton, editor.header.presetButton.getLocalBounds().getCentre());
    panel.showFactoryPresets();
    window.click (panel.pinButton, { 10, 10 });
    ASSERT_TRUE (panel.pinButton.getToggleState());
    auto* lab = rowNamed (panel.folderTree, "Blues Lab");
    ASSERT_NE (lab, nullptr);
    window.hover (*lab, { 30, 11 });
    vandrel::test::pumpFor (250);
    EXPECT_EQ (panel.fileList.rows[0]->file.getFileNameWithoutExtension(), "Clean");
    window.click (panel.pinButton, { 10, 10 });
    window.hover (*rowNamed (panel.folderTree, "Presets"), { 30, 11 });
    window.hover (*lab, { 30, 11 });
    EXPECT_TRUE (vandrel::test::pumpUntil ([&] { return panel.fileList.rows[0]->file.getFileNameWithoutExtension() == "Slow Ab"; }, 2000));

    // The save form over the editor, for a person to look at.
    window.click (panel.saveButton, { 38, 10 });
    vandrel::test::pumpFor (50);
    EXPECT_TRUE (panel.presetNameBox.isShowing());
    EXPECT_EQ (panel.presetNameBox.getText(), "Slow Ab");
    vandrel::test::snapshot (editor, "save-mode");

    // Closed while open: the next editor makes a panel of its own, hidden until its preset name is
    // clicked, over the favourites and toggles the processor kept.
    window.removeChildComponent (&editor);
    rig.editor.reset();
    auto& second = rig.open();
    EXPECT_EQ (second.presetBrowser.getParentComponent(), &second.content);
    EXPECT_FALSE (second.presetBrowser.isVisible());
    EXPECT_FALSE (second.presetBrowser.pinButton.getToggleState());  // as the first panel left it
}
} // namespace
