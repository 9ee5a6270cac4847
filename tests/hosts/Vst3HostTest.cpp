// JUCE's VST3 hosting classes drive the plug-in bundle of this build folder. The host's message
// thread is this test's main thread; the plug-in runs its own message thread, so every host call
// reaches the plug-in from a thread that is not the plug-in's message thread. Run under
// AddressSanitizer and UBSan; every case is bounded.
#include "tests/support/AllocGuard.h"
#include "tests/support/AutomatedPlay.h"
#include "tests/support/CapturedStandardError.h"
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
#include <mutex>
#include <optional>
#include <utility>

// Last: the X library's macros (None, Bool, Status) would break the headers above.
#include "tests/support/ForeignWindowLoad.h"
#include "tests/support/UncoveredRepaint.h"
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
    // The host's JUCE; its shutdown closes the plug-in's module (a test may shut it down itself).
    std::optional<juce::ScopedJuceInitialiser_GUI> juce { std::in_place };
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

    // [host thread] The plug-in's editor in a window of the host's on the screen; null if it has none.
    static std::unique_ptr<juce::AudioProcessorEditor> showEditor (juce::AudioPluginInstance& plugin)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor;
        onMessageThread ([&] {
            editor.reset (plugin.createEditorIfNeeded());
            if (editor == nullptr)
                return;
            editor->addToDesktop (0);
            editor->setVisible (true);
        });
        return editor;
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

namespace
{
// The test host's JUCE assertions (its build logs them through the current logger); the plug-in's JUCE
// keeps printing its own on the standard error.
struct HostAssertions : juce::Logger
{
    HostAssertions() { juce::Logger::setCurrentLogger (this); }
    ~HostAssertions() override { juce::Logger::setCurrentLogger (nullptr); }

    void logMessage (const juce::String& message) override
    {
        const std::lock_guard lock (mutex);
        lines.add (message);
    }

    juce::StringArray take()
    {
        const std::lock_guard lock (mutex);
        return std::exchange (lines, {});
    }

    std::mutex mutex;
    juce::StringArray lines;
};
} // namespace

// The last instance of the plug-in goes after its editor showed a full rig's panels, and the host's JUCE
// shuts down, which closes the plug-in's module: JUCE shuts down inside the plug-in with nothing of ours
// left running (the panel images' cache used to keep a timer of JUCE's running until then, and JUCE asserted
// as it deleted it from the host's thread), and LeakSanitizer finds nothing left of the unloaded module
// when the process ends. Every assertion of the plug-in's JUCE counts.
//
// The host's JUCE 7.0.5 asserts on its own now and then as it deletes the instance (a few runs in ten on a
// busy machine): InternalRunLoop::dispatchPendingEvents copies the callbacks of every ready descriptor, then
// calls them; when the first (the host's message queue) closes the editor, the plug-in's wrapper takes its
// descriptors out of the host's RunLoop (unregisterEventHandler), and a later copied callback, for a plug-in
// descriptor that was ready in the same poll (its message queue in every trace), looks its handlers up with
// eventHandlerMap[descriptor], which adds the entry back. ~RunLoop, as the last instance goes, unregisters
// that descriptor from a loop that no longer holds it: InternalRunLoop::unregisterFdCallback's jassertfalse
// (juce_linux_Messaging.cpp:165). The host's only assertions allowed are its checks in its VST3 hosting code
// (juce_VST3PluginFormat.cpp) and, from the editor's close, that one.
TEST_F (Vst3Host, TheLastInstanceUnloadsWithoutAnAssertion)
{
    const auto state = hostStateFor (vandrel::test::fullRigState (VANDREL_SHARED_DATA_DIR "/nam/lstm.nam"));
    XSetErrorHandler ([] (Display*, XErrorEvent*) { return 0; });
    bool editorShown = false;
    HostAssertions host;
    juce::StringArray hostBeforeClose;
    std::optional<vandrel::test::CapturedStandardError> captured;  // from the editor's close to the unload
    onHostThread ("VST3 editor before the unload", 170, [&] {
        auto plugin = create();
        if (plugin == nullptr)
            return;
        plugin->prepareToPlay (sampleRate, blockLength);
        plugin->setStateInformation (state.getData(), (int) state.getSize());
        auto editor = showEditor (*plugin);
        onMessageThread ([&] { editorShown = editor != nullptr && editor->isShowing(); });
        settledState (*plugin);
        std::this_thread::sleep_for (std::chrono::milliseconds (1500));  // the slots' panels and their pictures
        hostBeforeClose = host.take();
        captured.emplace();
        onMessageThread ([&] { editor.reset(); });
        plugin->releaseResources();
        onMessageThread ([&] { plugin.reset(); });
    });
    EXPECT_TRUE (editorShown);

    juce.reset();
    ASSERT_TRUE (captured.has_value());
    int pluginAssertions = 0;
    for (const auto& line : juce::StringArray::fromLines (captured->finish()))
        pluginAssertions += line.contains ("JUCE Assertion failure") ? 1 : 0;
    EXPECT_EQ (pluginAssertions, 0);

    for (const auto& line : hostBeforeClose)
        EXPECT_TRUE (line.contains ("juce_VST3PluginFormat.cpp")) << line;
    for (const auto& line : host.take())
    {
        std::cerr << "host, from the editor's close: " << line << '\n';
        EXPECT_TRUE (line.contains ("juce_VST3PluginFormat.cpp") || line.contains ("juce_linux_Messaging.cpp:165")) << line;
    }
}

// The editor in the host's window, left alone: a window moved over it and away, twenty times. What it
// uncovered shows the editor again within 50 ms in the median and within 500 ms every time, while the
// host's message loop runs the plug-in's events and timers.
TEST_F (Vst3Host, WhatAWindowUncoversRepaintsAtOnce)
{
    XSetErrorHandler ([] (Display*, XErrorEvent*) { return 0; });
    vandrel::test::UncoverCycles cycles;
    bool editorShown = false;
    onHostThread ("VST3 editor uncovered", 170, [&] {
        auto plugin = create();
        if (plugin == nullptr)
            return;
        plugin->prepareToPlay (sampleRate, blockLength);
        auto editor = showEditor (*plugin);
        juce::Rectangle<int> area;
        onMessageThread ([&] {
            editorShown = editor != nullptr && editor->isShowing();
            if (editorShown)
                area = editor->getScreenBounds();
        });
        settledState (*plugin);
        std::this_thread::sleep_for (std::chrono::milliseconds (3000)); // the panels, then the idle pace
        if (editorShown)
            cycles = vandrel::test::measureUncoverRepaints (area.getCentreX() - 150, area.getCentreY() - 100, 300, 200, 20, 300, 3000);
        onMessageThread ([&] { editor.reset(); });
        plugin->releaseResources();
        onMessageThread ([&] { plugin.reset(); });
    });
    ASSERT_TRUE (editorShown);
    vandrel::test::expectRepaintedAtOnce (cycles, "VST3");
}

namespace
{
// The host's transport: stopped or running at 120 bpm.
struct Transport : juce::AudioPlayHead
{
    explicit Transport (bool isRunning) : running (isRunning) {}

    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo position;
        position.setIsPlaying (running);
        position.setTimeInSamples (0);
        position.setBpm (120.0);
        return position;
    }

    const bool running;
};

// The host's own controls (its generic editor, a control surface, automation written while stopped):
// they move the parameters from the host's message thread, one automation step every 2 ms.
struct HostControls : juce::Timer
{
    explicit HostControls (const std::vector<juce::AudioProcessorParameter*>& p) : parameters (p) {}
    ~HostControls() override { stopTimer(); }

    void timerCallback() override
    {
        for (size_t i = 0; i < parameters.size(); ++i)
            parameters[i]->setValue (vandrel::test::automationValue ((int) i, step));
        ++step;
    }

    const std::vector<juce::AudioProcessorParameter*>& parameters;
    int step = 0;
};

struct Vst3HostAutomation : Vst3Host, ::testing::WithParamInterface<vandrel::test::HostCase>
{
    // [host thread] The plug-in prepared and given `state`, with its editor on the screen when the case has
    // it open (`shown` says whether it shows).
    std::unique_ptr<juce::AudioProcessorEditor> startCase (juce::AudioPluginInstance& plugin, const juce::MemoryBlock& state, bool& shown)
    {
        plugin.prepareToPlay (sampleRate, blockLength);
        plugin.setStateInformation (state.getData(), (int) state.getSize());
        auto editor = GetParam().editorOpen ? showEditor (plugin) : nullptr;
        onMessageThread ([&] { shown = editor != nullptr && editor->isShowing(); });
        return editor;
    }
};
} // namespace

// The host moves the global levels, the gate, the cabinet mix and, through automation parameters 1 and 2,
// two knobs of the amp's panel every 2 ms on a full rig, with its transport stopped or running and the
// plug-in's editor open or closed: running, its automation does it on its audio thread; stopped, its own
// controls on its message thread. There JUCE's VST3 wrapper sets each parameter on the host's message thread
// (and again on the audio thread, where the value is already set), and the parameter's listeners run under
// its lock, which the audio thread takes too: the plug-in's listeners only store (the editor's widgets show
// the values from its timer). In 5,000 blocks the plug-in makes no allocation, no write, no lock wait and no
// other system call on the audio thread.
// (The audio thread's first use of the wrapper's thread-local flag makes the dynamic loader allocate that
// thread's block for the plug-in: the loader's, not counted; it happens in the blocks before the count.)
TEST_P (Vst3HostAutomation, TheAudioThreadOnlyPlays)
{
    if (! vandrel::test::AllocGuard::available())
        GTEST_SKIP() << "needs the sanitizer allocator";
    const auto hostCase = GetParam();
    SCOPED_TRACE (vandrel::test::hostCaseName (hostCase));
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

    Transport transport (hostCase.transportRunning);
    plugin->setPlayHead (&transport);

    HostControls controls (automated);
    vandrel::test::AudioThreadCosts costs;
    std::atomic<int> badBlocks { 0 };
    bool editorShown = false;
    onHostThread ("VST3 automation", 170, [&] {
        auto editor = startCase (*plugin, state, editorShown);

        juce::AudioBuffer<float> buffer (2, blockLength);
        juce::MidiBuffer midi;
        costs = vandrel::test::playAutomated (blockLength / sampleRate, 5000, pluginBinary,
            [&] (int block, int step) {
                if (step >= 0 && hostCase.transportRunning)
                    for (size_t i = 0; i < automated.size(); ++i)
                        automated[i]->setValue (vandrel::test::automationValue ((int) i, step));
                badBlocks += play (*plugin, buffer, midi, block) ? 0 : 1;
            },
            [&] {
                settledState (*plugin);  // the rig's gear is built
                std::this_thread::sleep_for (std::chrono::milliseconds (1500));  // and the slots' panels
                if (! hostCase.transportRunning)
                    onMessageThread ([&] { controls.startTimer (2); });
            },
            [] { std::this_thread::sleep_for (std::chrono::milliseconds (10)); });

        onMessageThread ([&] { controls.stopTimer(); });
        EXPECT_TRUE (hostCase.transportRunning || controls.step > 100) << "moves of the host's controls: " << controls.step;
        onMessageThread ([&] { editor.reset(); });
        plugin->releaseResources();
        onMessageThread ([&] { plugin.reset(); });
    });

    EXPECT_EQ (editorShown, hostCase.editorOpen);
    EXPECT_EQ (badBlocks.load(), 0);
    // Still let through, and reported: with the transport stopped, the host's message thread and the audio
    // thread both set a moved parameter through JUCE's wrapper, each under the parameter's listener lock;
    // the plug-in's listeners only store, so the lock is held for microseconds, yet the audio thread may
    // meet it (1 to 15 times in 5,000 blocks on a machine at load 30, more the busier it is). Nothing else,
    // editor open or closed.
    vandrel::test::AllowedAudioCosts allowed;
    allowed.lockWaits = hostCase.transportRunning ? 0 : 50;
    vandrel::test::expectAudioWorkWithin (costs, 5000, allowed);
}

// The host switches a rig's second cabinet off and on again through "Automation 3", which the cabinet's
// "power" is bound to, with its transport running (its automation, on its audio thread) or stopped (its own
// controls, on its message thread) and the plug-in's editor open or closed. From 200 ms after each move the
// output plays as the rig with that cabinet out of the mix (the first cabinet alone and whole, not a cabinet
// passing the amp's signal on), then as before; and the audio thread only plays, as in TheAudioThreadOnlyPlays.
TEST_P (Vst3HostAutomation, ACabinetsPowerFollowsTheHost)
{
    const auto hostCase = GetParam();
    SCOPED_TRACE (vandrel::test::hostCaseName (hostCase));
    constexpr int automationNumber = 3;
    const auto state = hostStateFor (vandrel::test::cabinetPowerRigState (automationNumber));
    auto plugin = create();
    ASSERT_NE (plugin, nullptr);
    juce::AudioProcessorParameter* automation = nullptr;
    for (auto* parameter : plugin->getParameters())
        if (parameter->getName (100) == "Automation " + juce::String (automationNumber))
            automation = parameter;
    ASSERT_NE (automation, nullptr);
    XSetErrorHandler ([] (Display*, XErrorEvent*) { return 0; });
    Transport transport (hostCase.transportRunning);
    plugin->setPlayHead (&transport);

    vandrel::test::PowerPhases phases (blockLength / sampleRate);
    vandrel::test::AudioThreadCosts costs;
    std::atomic<int> badBlocks { 0 };
    bool editorShown = false;
    onHostThread ("VST3 cabinet power", 170, [&] {
        auto editor = startCase (*plugin, state, editorShown);

        juce::AudioBuffer<float> buffer (2, blockLength);
        juce::MidiBuffer midi;
        int playedPhase = -1, movedPhase = -1;
        costs = vandrel::test::playAutomated (blockLength / sampleRate, phases.blocks(), pluginBinary,
            [&] (int block, int step) {
                const int phase = phases.phaseOf (block, step);
                if (phase >= 0 && phase != playedPhase && hostCase.transportRunning)
                    automation->setValue (vandrel::test::PowerPhases::values[phase]);
                playedPhase = phase;
                badBlocks += play (*plugin, buffer, midi, block) ? 0 : 1;
                phases.add (block, buffer.getReadPointer (0), blockLength);
            },
            [&] {
                settledState (*plugin);
                // The slots' panels, and what the units load after they are built (a cabinet's response).
                std::this_thread::sleep_for (std::chrono::milliseconds (1500));
            },
            [&] {
                if (const int phase = phases.current.load(); ! hostCase.transportRunning && phase >= 0 && phase != movedPhase)
                {
                    movedPhase = phase;
                    onMessageThread ([&] { automation->setValue (vandrel::test::PowerPhases::values[phase]); });
                }
                std::this_thread::sleep_for (std::chrono::milliseconds (5));
            });

        onMessageThread ([&] { editor.reset(); });
        plugin->releaseResources();
        onMessageThread ([&] { plugin.reset(); });
    });

    EXPECT_EQ (editorShown, hostCase.editorOpen);
    EXPECT_EQ (badBlocks.load(), 0);
    std::cout << "output with cabinet 1 on, off, on: " << phases.levelDb (0) << ", " << phases.levelDb (1) << ", " << phases.levelDb (2) << " dB\n";
    EXPECT_NEAR (phases.levelDb (1) - phases.levelDb (0), vandrel::test::cabinetOutOfTheMixDb(), 0.5f) << "cabinet 1 switched off";
    EXPECT_NEAR (phases.levelDb (2), phases.levelDb (0), 0.5f) << "cabinet 1 switched on again";
    if (vandrel::test::AllocGuard::available())
    {
        vandrel::test::AllowedAudioCosts allowed;  // as in TheAudioThreadOnlyPlays
        allowed.lockWaits = hostCase.transportRunning ? 0 : 50;
        vandrel::test::expectAudioWorkWithin (costs, phases.blocks(), allowed);
    }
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

INSTANTIATE_TEST_SUITE_P (Hosts, Vst3HostAutomation, ::testing::ValuesIn (vandrel::test::hostCases),
                          [] (const auto& info) { return vandrel::test::hostCaseName (info.param); });
