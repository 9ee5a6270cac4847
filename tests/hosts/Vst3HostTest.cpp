// JUCE's VST3 hosting classes drive the plug-in bundle of this build folder. The host's message
// thread is this test's main thread; the plug-in runs its own message thread, so every host call
// reaches the plug-in from a thread that is not the plug-in's message thread. Run under
// AddressSanitizer and UBSan; every case is bounded.
#include "tests/support/AllocGuard.h"
#include "tests/support/AutomatedPlay.h"
#include "tests/support/Bounded.h"
#include "tests/support/FullRigState.h"
#include "tests/support/LoadedStatic.h"
#include "tests/support/SwapLoad.h"
#include "tests/support/TestFolders.h"
#include "tests/support/ThreadWakes.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>

// Last: the X library's macros (None, Bool, Status) would break the headers above.
#include "tests/support/ForeignWindowLoad.h"
#include <X11/Xlib.h>

namespace
{
constexpr int blockLength = 64;
constexpr double sampleRate = 48000.0;
// What the allocation guard counts: work with the plug-in binary (the VST3 wrapper and the rig) on the
// call stack, not the host's, and not the dynamic loader's one-time block for the plug-in's
// thread-local variables on a new thread.
constexpr const char* pluginBinary = "Vandrel.so";

struct Vst3Host : ::testing::Test
{
    juce::ScopedJuceInitialiser_GUI juce;
    vandrel::test::ScopedXdgFolders folders;
    juce::VST3PluginFormat format;
    juce::PluginDescription description;

    void SetUp() override
    {
        // The binary sits in <bundle>/Contents/<architecture>/.
        const auto bundle = juce::File (VANDREL_VST3_BINARY).getParentDirectory().getParentDirectory().getParentDirectory();
        juce::OwnedArray<juce::PluginDescription> found;
        format.findAllTypesForFile (found, bundle.getFullPathName());
        ASSERT_EQ (found.size(), 1) << bundle.getFullPathName();
        description = *found.getFirst();
    }

    // The host's message loop runs on this thread while `fn` runs on a host thread.
    template <typename Fn>
    void onHostThread (const char* what, int seconds, Fn&& fn)
    {
        vandrel::test::runBounded (what, std::chrono::seconds (seconds), std::forward<Fn> (fn),
                                   [] { juce::MessageManager::getInstance()->runDispatchLoopUntil (2); });
    }

    std::unique_ptr<juce::AudioPluginInstance> create()
    {
        juce::String error;
        auto instance = format.createInstanceFromDescription (description, sampleRate, blockLength, error);
        if (instance != nullptr)
            instance->enableAllBuses();
        return instance;
    }

    // The host's state for the plug-in's own state bytes, as JUCE's VST3 host saves it.
    static juce::MemoryBlock hostStateFor (const juce::MemoryBlock& pluginState)
    {
        juce::XmlElement state ("VST3PluginState");
        state.createNewChildElement ("IComponent")->addTextElement (pluginState.toBase64Encoding());
        juce::MemoryBlock bytes;
        juce::AudioProcessor::copyXmlToBinary (state, bytes);
        return bytes;
    }

    // [host thread] The state once the gear it names is built: saved until two saves 100 ms apart agree.
    // Saved on the host's message thread, as VST3 asks: with its editor open, the plug-in's message thread
    // is the host's run loop, and JUCE's host holds that thread for a save made from another.
    static juce::MemoryBlock settledState (juce::AudioPluginInstance& plugin)
    {
        juce::MemoryBlock last, now;
        onMessageThread ([&] { plugin.getStateInformation (last); });
        for (int i = 0; i < 300; ++i)
        {
            std::this_thread::sleep_for (std::chrono::milliseconds (100));
            onMessageThread ([&] { plugin.getStateInformation (now); });
            if (now == last)
                break;
            last = now;
        }
        return now;
    }

    // [host thread] A fresh instance, prepared, that restored `state` (none: the default rig), saved.
    juce::MemoryBlock restoredAndSaved (const juce::MemoryBlock* state)
    {
        auto plugin = create();
        if (plugin == nullptr)
            return {};
        plugin->prepareToPlay (sampleRate, blockLength);
        if (state != nullptr)
            plugin->setStateInformation (state->getData(), (int) state->getSize());
        auto saved = settledState (*plugin);
        plugin->releaseResources();
        juce::MessageManager::getInstance()->callFunctionOnMessageThread (
            [] (void* instance) -> void* { delete static_cast<juce::AudioPluginInstance*> (instance); return nullptr; },
            plugin.release());
        return saved;
    }

    // [host thread] Runs `fn` on the host's message thread and waits for it.
    template <typename Fn>
    static void onMessageThread (Fn&& fn)
    {
        juce::MessageManager::getInstance()->callFunctionOnMessageThread (
            [] (void* f) -> void* { (*static_cast<Fn*> (f))(); return nullptr; }, &fn);
    }

    // One block of a quiet tone with `midi`; false when the output is not finite.
    static bool play (juce::AudioPluginInstance& plugin, juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, int block)
    {
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            for (int i = 0; i < blockLength; ++i)
                buffer.setSample (ch, i, 0.1f * std::sin (0.05f * (float) (block * blockLength + i)));
        plugin.processBlock (buffer, midi);
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            for (int i = 0; i < blockLength; ++i)
                if (! std::isfinite (buffer.getSample (ch, i)))
                    return false;
        return true;
    }
};
} // namespace

TEST_F (Vst3Host, InstancesCycleOnAHostThread)
{
    std::atomic<int> cycles { 0 }, badBlocks { 0 };
    onHostThread ("VST3 instance cycles", 400, [&] {
        juce::AudioBuffer<float> buffer (2, blockLength);
        juce::MidiBuffer midi;
        // At least 30 cycles, then more for up to a minute (300 at most): a busy machine runs the 30 slower.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds (60);
        for (int cycle = 0; cycle < 300 && (cycle < 30 || std::chrono::steady_clock::now() < end); ++cycle)
        {
            auto plugin = create();
            if (plugin == nullptr)
                return;
            plugin->prepareToPlay (sampleRate, blockLength);
            for (int block = 0; block < 4; ++block)
                badBlocks += play (*plugin, buffer, midi, block) ? 0 : 1;
            plugin->releaseResources();
            // JUCE's VST3 host frees an instance on its own message thread (its parameter timer runs there).
            juce::MessageManager::getInstance()->callFunctionOnMessageThread (
                [] (void* instance) -> void* { delete static_cast<juce::AudioPluginInstance*> (instance); return nullptr; },
                plugin.release());
            ++cycles;
        }
    });
    EXPECT_GE (cycles.load(), 30);
    EXPECT_EQ (badBlocks.load(), 0);
}

// A host thread saves and restores the state every 3 ms while the audio thread plays blocks with
// MIDI; every restore asks every slot for its gear again. The plug-in, its VST3 wrapper included,
// neither allocates nor frees in any audio block.
TEST_F (Vst3Host, StateSavedAndRestoredWhileAudioRunsAndGearIsBuilt)
{
    auto plugin = create();
    ASSERT_NE (plugin, nullptr);

    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 }, badBlocks { 0 }, restores { 0 };
    std::atomic<std::size_t> pluginAllocations { 0 };
    onHostThread ("VST3 state calls while audio runs", 120, [&] {
        plugin->prepareToPlay (sampleRate, blockLength);
        std::thread audio ([&] {
            juce::AudioBuffer<float> buffer (2, blockLength);
            juce::MidiBuffer midi, events;
            events.ensureSize (256);
            for (int block = 0; ! stop; ++block)
            {
                events.clear();
                if (block % 7 == 0)
                    events.addEvent (juce::MidiMessage::controllerEvent (1, 7, block % 128), 0);
                if (block % 11 == 0)
                    events.addEvent (juce::MidiMessage::programChange (1, block % 5), 0);
                {
                    // The plug-in's own: the host's per-block work is not counted.
                    const vandrel::test::AllocGuard guard (pluginBinary);
                    badBlocks += play (*plugin, buffer, block % 2 == 0 ? events : midi, block) ? 0 : 1;
                    pluginAllocations += guard.allocations() + guard.frees();
                }
                ++blocks;
                std::this_thread::sleep_for (std::chrono::microseconds (300));
            }
        });

        // Every 3 ms for 3 s, and until 20 restores have gone through the message side's gear builds.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds (3);
        while (std::chrono::steady_clock::now() < end || restores < 20)
        {
            juce::MemoryBlock state;
            plugin->getStateInformation (state);
            plugin->setStateInformation (state.getData(), (int) state.getSize());
            ++restores;
            std::this_thread::sleep_for (std::chrono::milliseconds (3));
        }
        stop = true;
        audio.join();
        plugin->releaseResources();
    });
    plugin.reset();

    EXPECT_GE (restores.load(), 20);
    EXPECT_GT (blocks.load(), 100);
    EXPECT_EQ (badBlocks.load(), 0);
    if (vandrel::test::AllocGuard::available())
    {
        EXPECT_EQ (pluginAllocations.load(), 0u);
    }
}

// Through the VST3 wrapper too, a restored state saves back to the same bytes, for the default rig and a full one.
// With no editor open, the plug-in's messages run on JUCE's own thread inside it. Played at real-time
// pace with nothing to do, that thread sleeps (it used to wake every millisecond to poll), and so does
// every other thread the plug-in started but JUCE's timer.
TEST_F (Vst3Host, AnIdleInstancesMessageThreadSleeps)
{
    long long fewest = -1;
    onHostThread ("VST3 idle instance", 120, [&] {
        const auto hostThreads = vandrel::test::threadWakes();
        auto plugin = create();
        if (plugin == nullptr)
            return;
        plugin->prepareToPlay (sampleRate, blockLength);
        juce::AudioBuffer<float> buffer (2, blockLength);
        juce::MidiBuffer midi;
        fewest = vandrel::test::quietestSecondOfPluginThreads (hostThreads, 3, 60.0, blockLength / sampleRate,
                                                  [&] (int block) { play (*plugin, buffer, midi, block); });
        plugin->releaseResources();
        juce::MessageManager::getInstance()->callFunctionOnMessageThread (
            [] (void* instance) -> void* { delete static_cast<juce::AudioPluginInstance*> (instance); return nullptr; },
            plugin.release());
    });
    EXPECT_GE (fewest, 0);
    EXPECT_LE (fewest, 3) << "wake-ups of the plug-in's threads in the quietest second";
}

TEST_F (Vst3Host, RestoredStateSavesBackToTheSameBytes)
{
    const auto fullRig = hostStateFor (vandrel::test::fullRigState (VANDREL_SHARED_DATA_DIR "/nam/lstm.nam"));
    struct Case { const char* rig; const juce::MemoryBlock* state; };
    onHostThread ("VST3 state round trips", 300, [&] {
        for (const auto& c : { Case { "default rig", nullptr }, Case { "full rig", &fullRig } })
        {
            const auto first = restoredAndSaved (c.state);
            const auto second = restoredAndSaved (&first);
            const auto third = restoredAndSaved (&second);
            EXPECT_GT (first.getSize(), 1000u) << c.rig;
            EXPECT_TRUE (first == second) << c.rig << ": the first restore changed the state";
            EXPECT_TRUE (second == third) << c.rig << ": the second restore changed the state";
        }
    });
}

// A host's offline bounce (non-real-time processing) of a full rig, whose units load and analyse off the
// audio thread, gives the same samples every time.
TEST_F (Vst3Host, OfflineBouncesOfAFullRigRepeatExactly)
{
    const auto state = hostStateFor (vandrel::test::fullRigState (VANDREL_SHARED_DATA_DIR "/nam/lstm.nam"));
    std::vector<float> bounces[2];
    onHostThread ("VST3 offline bounces", 300, [&] {
        for (auto& bounce : bounces)
        {
            auto plugin = create();
            if (plugin == nullptr)
                return;
            plugin->setNonRealtime (true);
            plugin->prepareToPlay (sampleRate, blockLength);
            plugin->setStateInformation (state.getData(), (int) state.getSize());
            juce::AudioBuffer<float> buffer (2, blockLength);
            juce::MidiBuffer midi;
            for (int block = 0; block < (int) (0.5 * sampleRate) / blockLength; ++block)
            {
                play (*plugin, buffer, midi, block);
                for (int ch = 0; ch < 2; ++ch)
                    bounce.insert (bounce.end(), buffer.getReadPointer (ch), buffer.getReadPointer (ch) + blockLength);
            }
            plugin->releaseResources();
            juce::MessageManager::getInstance()->callFunctionOnMessageThread (
                [] (void* instance) -> void* { delete static_cast<juce::AudioPluginInstance*> (instance); return nullptr; },
                plugin.release());
        }
    });
    ASSERT_FALSE (bounces[0].empty());
    EXPECT_GT (*std::max_element (bounces[0].begin(), bounces[0].end()), 1.0e-3f);
    EXPECT_TRUE (bounces[0] == bounces[1]);
}

// A host restores one of two full-rig states in turn every 50 ms for 6 s (five slots change unit each
// time) while the audio thread plays blocks at the real-time pace. No block costs the audio thread more
// than twice the worst block of either rig's steady play, nor does the 99th percentile: the work of taking a new unit over is done on
// the message side before the unit is staged. A second instance that does not play builds the same gear
// during steady play (see measureSwapLoad). (Under the sanitizers every restore waits for the previous
// one's gear builds, so far fewer than 200 go through.) Up to three runs: see measureSwapLoadRepeated.
TEST_F (Vst3Host, GearSwapsCostTheAudioThreadNoMoreThanTwiceSteadyPlay)
{
    const juce::MemoryBlock rigs[] = { hostStateFor (vandrel::test::fullRigState (VANDREL_SHARED_DATA_DIR "/nam/lstm.nam")),
                                       hostStateFor (vandrel::test::fullRigState (VANDREL_SHARED_DATA_DIR "/nam/lstm.nam", true)) };
    auto plugin = create();
    auto elsewhere = create();
    ASSERT_NE (plugin, nullptr);
    ASSERT_NE (elsewhere, nullptr);
    vandrel::test::SwapLoad load;
    onHostThread ("VST3 gear swaps", 300, [&] {
        plugin->prepareToPlay (sampleRate, blockLength);
        elsewhere->prepareToPlay (sampleRate, blockLength);
        juce::AudioBuffer<float> buffer (2, blockLength);
        juce::MidiBuffer midi;
        load = vandrel::test::measureSwapLoadRepeated ("VST3", 3,
            blockLength / sampleRate, [&] (int block) { play (*plugin, buffer, midi, block); },
            [&] (int rig) { plugin->setStateInformation (rigs[rig].getData(), (int) rigs[rig].getSize()); },
            [&] (int rig) { elsewhere->setStateInformation (rigs[rig].getData(), (int) rigs[rig].getSize()); });
        plugin->releaseResources();
        elsewhere->releaseResources();
    });
    plugin.reset();
    elsewhere.reset();

    EXPECT_GT (load.steadyBlocks, 100);
    EXPECT_GE (load.restores, 10);
    EXPECT_LE (load.swapWorst, 2.0 * load.steadyWorst);
    EXPECT_LE (load.swapP99, 2.0 * load.steadyP99);
}

// The host automates the global levels, the gate, the cabinet mix and, through automation parameters 1
// and 2, two knobs of the amp's panel every 2 ms of audio from its audio thread while the plug-in's editor
// is open on a full rig. The editor's widgets follow through values they read on the message thread: in
// 5,000 blocks the plug-in makes no allocation, no write, no lock wait and no other system call on the
// audio thread. (The automated knobs move "internal" from the message thread, which the host hands back to
// the audio thread: see RadeRedavuvo2AudioProcessor::gearStateChanged.)
TEST_F (Vst3Host, AnOpenEditorCostsTheAudioThreadNothingWhileTheHostAutomates)
{
    if (! vandrel::test::AllocGuard::available())
        GTEST_SKIP() << "needs the sanitizer allocator";
    const auto state = hostStateFor (vandrel::test::fullRigState (VANDREL_SHARED_DATA_DIR "/nam/lstm.nam", false, true));
    auto plugin = create();
    ASSERT_NE (plugin, nullptr);
    std::vector<juce::AudioProcessorParameter*> automated;
    for (const char* name : { "Input Volume", "Output Volume", "Gate Threshold", "Cab Mix", "Automation 1", "Automation 2" })
        for (auto* parameter : plugin->getParameters())
            if (parameter->getName (100) == name)
                automated.push_back (parameter);
    ASSERT_EQ (automated.size(), 6u);

    // As hosts do: an X error (the plug-in asks for properties a window manager would make, and the test
    // display runs none) is reported, not fatal. Neither JUCE in this process installs a handler of its
    // own (only a standalone application's does), and the X library's default one ends the process.
    XSetErrorHandler ([] (Display*, XErrorEvent*) { return 0; });

    // The host's transport runs, as it does while a host plays its automation. (While it is stopped, JUCE's
    // VST3 wrapper also sets each parameter again from the host's echo to the plug-in's controller, on the
    // message thread and under the parameter's listener lock, which the audio thread may then wait for.)
    struct RunningTransport : juce::AudioPlayHead
    {
        juce::Optional<PositionInfo> getPosition() const override
        {
            PositionInfo position;
            position.setIsPlaying (true);
            position.setTimeInSamples (0);
            position.setBpm (120.0);
            return position;
        }
    } transport;
    plugin->setPlayHead (&transport);

    vandrel::test::AudioThreadCosts costs;
    std::atomic<int> badBlocks { 0 };
    bool editorShown = false;
    onHostThread ("VST3 automation with the editor open", 300, [&] {
        plugin->prepareToPlay (sampleRate, blockLength);
        plugin->setStateInformation (state.getData(), (int) state.getSize());
        std::unique_ptr<juce::AudioProcessorEditor> editor;
        onMessageThread ([&] {
            editor.reset (plugin->createEditorIfNeeded());
            if (editor == nullptr)
                return;
            editor->addToDesktop (0);
            editor->setVisible (true);
            editorShown = editor->isShowing();
        });

        juce::AudioBuffer<float> buffer (2, blockLength);
        juce::MidiBuffer midi;
        costs = vandrel::test::playAutomated (blockLength / sampleRate, 5000, pluginBinary,
            [&] (int block, int step) {
                if (step >= 0)
                    for (size_t i = 0; i < automated.size(); ++i)
                        automated[i]->setValue (vandrel::test::automationValue ((int) i, step));
                badBlocks += play (*plugin, buffer, midi, block) ? 0 : 1;
            },
            [&] {
                settledState (*plugin);  // the rig's gear is built
                std::this_thread::sleep_for (std::chrono::milliseconds (1500));  // and the slots' panels
            },
            [] { std::this_thread::sleep_for (std::chrono::milliseconds (10)); });

        onMessageThread ([&] { editor.reset(); });
        plugin->releaseResources();
        onMessageThread ([&] { plugin.reset(); });
    });

    EXPECT_TRUE (editorShown);
    EXPECT_EQ (badBlocks.load(), 0);
    vandrel::test::expectOnlyAudioWork (costs, 5000);
}

// With no editor open, another program's windows come and go on the display while the host plays at the
// real-time pace. JUCE's message thread inside the plug-in has a display connection of its own; it makes no
// juce::Desktop for those windows (on a display without a settings manager the desktop asks for its dark
// mode through a child process of the host, and the copies of written pages after that fork cost the audio
// thread tens of milliseconds), starts no child process, and no block costs more than twice the worst block
// of a phase with the same windows out of its sight.
TEST_F (Vst3Host, OtherProgramsWindowsMakeNoDesktopWithoutAnEditor)
{
    auto plugin = create();
    ASSERT_NE (plugin, nullptr);
    const vandrel::test::PluginSingletons singletons (VANDREL_VST3_BINARY);
    ASSERT_TRUE (singletons.found()) << "no JUCE singletons in the plug-in's symbol table";
    ASSERT_NE (singletons.displayConnection(), nullptr) << "the plug-in's message thread has no display connection";
    const auto children = vandrel::test::AllocGuard::childProcessesStarted();

    vandrel::test::ForeignWindowLoad load;
    onHostThread ("VST3 with other programs' windows", 200, [&] {
        plugin->prepareToPlay (sampleRate, blockLength);
        settledState (*plugin);  // the default rig's gear is built
        juce::AudioBuffer<float> buffer (2, blockLength);
        juce::MidiBuffer midi;
        load = vandrel::test::measureForeignWindowLoadRepeated ("VST3", 3, blockLength / sampleRate,
                                                                [&] (int block) { play (*plugin, buffer, midi, block); });
        plugin->releaseResources();
    });

    EXPECT_EQ (singletons.desktopMade(), nullptr);
    EXPECT_EQ (vandrel::test::AllocGuard::childProcessesStarted(), children);
    EXPECT_GE (load.topLevelWindows, 20);
    EXPECT_GT (load.hiddenBlocks, 100);
    EXPECT_GT (load.topLevelBlocks, 100);
    EXPECT_LE (load.topLevelWorst, 2.0 * load.hiddenWorst);
    juce::MessageManager::getInstance()->callFunctionOnMessageThread (
        [] (void* instance) -> void* { delete static_cast<juce::AudioPluginInstance*> (instance); return nullptr; },
        plugin.release());
}
