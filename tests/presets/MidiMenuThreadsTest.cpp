/*
 * Plays the audio thread against the message thread: one thread feeds four prepared MIDI blocks to
 * the input in a loop, while the test thread adds, chooses, learns, loads and removes rows. The
 * main loop checks only for allocations and frees on the audio side, as the interleaving leaves
 * the bindings open. After the audio thread is joined, a fixed sequence of edits brings the
 * manager to a known state that can be compared.
 */
#include "core/FolderPaths.h"
#include "tests/presets/MidiMenuFixture.h"
#include "tests/support/AllocGuard.h"

#include <array>
#include <thread>

namespace
{
struct MidiMenuThreadsTest : ::testing::Test, vandrel::test::MidiMenuRig
{
    // Waits (briefly) until the audio thread has run another block, so edits and blocks interleave.
    void letAudioRun (const std::atomic<int>& blocks)
    {
        const int seen = blocks.load();
        // The wait is bounded, so a starved audio thread slows the test but cannot hang it; a
        // round may then go on without a new block.
        for (int spin = 0; spin < 2000 && blocks.load() == seen; ++spin)
            std::this_thread::yield();
    }
};
} // namespace

// The audio thread completes learns and moves parameters while the message thread edits the menu: the
// audio side never allocates, the sanitizers see nothing, and the last edits decide the bindings.
TEST_F (MidiMenuThreadsTest, AudioThreadNeverAllocatesWhileTheMenuEdits)
{
    if (! vandrel::test::AllocGuard::available())
        GTEST_SKIP() << "allocation counting needs the sanitizer build";

    // The blocks are filled before the thread starts, so building them is not counted. Between
    // them they offer plain controllers to parameter learns and programs 5 and 7 to preset learns.
    std::array<juce::MidiBuffer, 4> audioBlocks;
    audioBlocks[0].addEvent (cc (14, 100), 0);
    audioBlocks[1].addEvent (cc (0, 0), 0);
    audioBlocks[1].addEvent (cc (32, 0), 1);
    audioBlocks[1].addEvent (program (5), 2);
    audioBlocks[2].addEvent (cc (20, 127), 0);
    audioBlocks[2].addEvent (program (7), 1);
    audioBlocks[3].addEvent (cc (21, 0), 0);

    std::atomic<bool> running { true };
    std::atomic<int> blocks { 0 };
    std::atomic<size_t> allocations { 0 };
    std::thread audio ([&] {
        // Created inside the thread, so that it covers the audio loop. Frees are added to the
        // count as well, since releasing memory on the audio thread is as unwelcome as taking it.
        vandrel::test::AllocGuard guard;
        for (size_t n = 0; running.load(); ++n)
        {
            input.processMidi (audioBlocks[n % audioBlocks.size()], 64);
            ++blocks;
        }
        allocations = guard.allocations() + guard.frees();
    });

    juce::Array<juce::File> presets;
    for (int i = 0; i < 6; ++i)
        presets.add (userPreset ("Scene " + juce::String (i) + ".zqpreset"));
    const auto sceneFile = juce::File (getSceneFolder()).getChildFile ("set.zqscene");
    sceneFile.replaceWithText (presets[0].getFullPathName() + ";3;" + presets[1].getFullPathName() + ";4;");

    for (int k = 0; k < 120; ++k)
    {
        auto& row = addParameterRow();
        const auto name = midi.parameterNames[(k * 7) % midi.getNumParameters()];
        // A name in use is disabled in the chooser and choose() would fail on it, so the row stays
        // empty in that round. Its learn callback is run all the same.
        if (! midi.inUse[midi.parameterNames.indexOf (name)])
            choose (row, name);
        row.learnButton.onClick();
        letAudioRun (blocks);

        auto& presetRow = addPresetRow();
        pickUserPreset (presetRow, presets[k % presets.size()]);
        presetRow.learnButton.onClick();
        letAudioRun (blocks);

        // Reloads the scenes at k = 9, 19, up to 119, replacing the switches while a preset learn
        // may be waiting.
        if (k % 10 == 9)
        {
            menu.menuAction (1);
            dialogs.answer (sceneFile.getFullPathName());
        }
        for (auto* r : rowsOf<MidiMenuItem>())
            r->timerCallback();
        for (auto* r : rowsOf<MidiMenuPresetItem>())
            r->timerCallback();
        menu.timerCallback();

        // Trims one row per round to keep the lists short and to remove rows during learns.
        if (auto rows = rowsOf<MidiMenuItem>(); rows.size() > 4)
            rows.front()->removeButton.onClick();
        if (auto rows = rowsOf<MidiMenuPresetItem>(); rows.size() > 3)
            rows.front()->removeButton.onClick();
        letAudioRun (blocks);
    }
    // The thread has to end before its count is read, because the count is stored only after its
    // loop.
    running = false;
    audio.join();
    EXPECT_EQ (allocations.load(), 0u);
    EXPECT_GT (blocks.load(), 120);

    // The last edits: every row removed, the scene file loaded, one row learns Cab Mix from controller 14.
    midi.rebuildRequested = true;
    menu.timerCallback();
    // rowsOf() returns its own vector, so removing rows from the menu does not disturb the
    // iteration.
    for (auto* r : rowsOf<MidiMenuItem>())
        r->removeButton.onClick();
    for (auto* r : rowsOf<MidiMenuPresetItem>())
        r->removeButton.onClick();
    menu.menuAction (1);
    dialogs.answer (sceneFile.getFullPathName());
    auto& last = addParameterRow();
    choose (last, "Cab Mix");
    last.learnButton.onClick();
    juce::MidiBuffer lastBlock;
    lastBlock.addEvent (cc (14, 0), 0);
    // Runs on the test thread, now the only one left, so this learn has a definite result.
    EXPECT_NO_ALLOCATION (input.processMidi (lastBlock, 64));

    EXPECT_EQ (midi.midiMapToString(), "Cab Mix;14;");
    EXPECT_EQ (midi.scenesToString(), sceneFile.loadFileAsString());
}
