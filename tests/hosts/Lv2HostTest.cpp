// An LV2 host built on lilv drives the plug-in bundle of this build folder the way hosts do: the
// host creates, runs, saves, restores and frees instances from threads of its own while the
// plug-in's message thread builds gear. Run under AddressSanitizer and UBSan; every case is bounded.
#include "tests/support/AllocGuard.h"
#include "tests/support/AutomatedPlay.h"
#include "tests/support/CapturedStandardError.h"
#include "tests/support/Bounded.h"
#include "tests/support/FullRigState.h"
#include "tests/support/LoadedStatic.h"
#include "tests/support/SwapLoad.h"
#include "tests/support/TestFolders.h"
#include "tests/support/ThreadWakes.h"

#include <lilv/lilv.h>
#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/midi/midi.h>
#include <lv2/options/options.h>
#include <lv2/patch/patch.h>
#include <lv2/state/state.h>
#include <lv2/time/time.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>

#include <dlfcn.h>

#include <gtest/gtest.h>

// Last: the X library's macros (None, Bool, Status) would break the headers above.
#include "tests/support/ForeignWindowLoad.h"
#include "tests/support/UncoveredRepaint.h"
#include <X11/Xlib.h>

#include <atomic>
#include <cmath>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace
{
constexpr int blockLength = 64;
constexpr double sampleRate = 48000.0;

// The URID map feature; the plug-in maps from several threads.
class UridMap
{
public:
    LV2_URID operator() (const char* uri)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        auto [it, added] = ids.emplace (uri, (LV2_URID) ids.size() + 1);
        return it->second;
    }

    LV2_URID_Map feature { this, [] (LV2_URID_Map_Handle self, const char* uri) { return (*static_cast<UridMap*> (self)) (uri); } };

private:
    std::mutex mutex;
    std::map<std::string, LV2_URID> ids;
};

// The lilv world with the bundle of this build folder loaded, and the features a host offers.
struct Host
{
    Host()
    {
        LilvNode* bundle = lilv_new_file_uri (world, nullptr, VANDREL_LV2_BUNDLE);
        lilv_world_load_bundle (world, bundle);
        lilv_node_free (bundle);
        LilvNode* uri = lilv_new_uri (world, VANDREL_LV2_URI);
        plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), uri);
        lilv_node_free (uri);
    }
    ~Host() { lilv_world_free (world); }

    LilvWorld* world = lilv_world_new();
    const LilvPlugin* plugin = nullptr;
    UridMap urids;
    const int32_t maxBlock = blockLength;
    const LV2_Options_Option options[2] {
        { LV2_OPTIONS_INSTANCE, 0, urids (LV2_BUF_SIZE__maxBlockLength), sizeof (int32_t), urids (LV2_ATOM__Int), &maxBlock },
        { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr },
    };
    const LV2_Feature mapFeature { LV2_URID__map, &urids.feature };
    const LV2_Feature boundedFeature { LV2_BUF_SIZE__boundedBlockLength, nullptr };
    const LV2_Feature optionsFeature { LV2_OPTIONS__options, const_cast<LV2_Options_Option*> (options) };
    const LV2_Feature* features[4] { &mapFeature, &boundedFeature, &optionsFeature, nullptr };
};

// One instance with every port connected to buffers of one block.
struct Instance
{
    explicit Instance (Host& h) : host (h), instance (lilv_plugin_instantiate (h.plugin, sampleRate, h.features))
    {
        if (instance == nullptr)
            return;

        LilvNode* audioClass = lilv_new_uri (host.world, LILV_URI_AUDIO_PORT);
        LilvNode* atomClass = lilv_new_uri (host.world, LILV_URI_ATOM_PORT);
        LilvNode* inputClass = lilv_new_uri (host.world, LILV_URI_INPUT_PORT);

        const auto numPorts = lilv_plugin_get_num_ports (host.plugin);
        std::vector<float> defaults (numPorts);
        lilv_plugin_get_port_ranges_float (host.plugin, nullptr, nullptr, defaults.data());
        controls.resize (numPorts);
        for (uint32_t i = 0; i < numPorts; ++i)
        {
            const auto* port = lilv_plugin_get_port_by_index (host.plugin, i);
            const bool input = lilv_port_is_a (host.plugin, port, inputClass);
            void* data = nullptr;
            if (lilv_port_is_a (host.plugin, port, audioClass))
                data = (input ? audioIn : audioOut).emplace_back (blockLength, 0.0f).data();
            else if (lilv_port_is_a (host.plugin, port, atomClass))
                data = input ? (void*) atomIn.data() : (void*) atomOut.data();
            else
            {
                controls[i] = std::isnan (defaults[i]) ? 0.0f : defaults[i];
                data = &controls[i];
            }
            lilv_instance_connect_port (instance, i, data);
        }

        lilv_node_free (audioClass);
        lilv_node_free (atomClass);
        lilv_node_free (inputClass);
    }

    ~Instance()
    {
        if (instance != nullptr)
            lilv_instance_free (instance);
    }

    // One block of a quiet tone with `midi` (status, data 1, data 2) at its start; the output must
    // stay finite.
    bool run (int block, std::initializer_list<uint8_t> midi = {})
    {
        auto* in = reinterpret_cast<LV2_Atom_Sequence*> (atomIn.data());
        lv2_atom_sequence_clear (in);
        in->atom.type = sequenceType;
        if (midi.size() > 0)
        {
            struct { LV2_Atom_Event event; uint8_t bytes[3]; } message {};
            message.event.body.type = midiEventType;
            message.event.body.size = (uint32_t) midi.size();
            std::copy (midi.begin(), midi.end(), message.bytes);
            lv2_atom_sequence_append_event (in, (uint32_t) (atomIn.size() * 8 - sizeof (LV2_Atom)), &message.event);
        }
        return runPrepared (block);
    }

    // One block with the input sequence as the caller wrote it.
    bool runPrepared (int block)
    {
        auto* out = reinterpret_cast<LV2_Atom*> (atomOut.data());
        out->size = (uint32_t) (atomOut.size() * 8 - sizeof (LV2_Atom));
        out->type = chunkType;

        for (auto& channel : audioIn)
            for (int i = 0; i < blockLength; ++i)
                channel[(size_t) i] = 0.1f * std::sin (0.05f * (float) (block * blockLength + i));
        lilv_instance_run (instance, blockLength);

        for (auto& channel : audioOut)
            for (float sample : channel)
                if (! std::isfinite (sample))
                    return false;
        return true;
    }

    Host& host;
    LilvInstance* instance;
    // Mapped once: the map takes a lock and allocates, which a host's audio thread does not.
    const LV2_URID sequenceType = host.urids (LV2_ATOM__Sequence), chunkType = host.urids (LV2_ATOM__Chunk),
                   midiEventType = host.urids (LV2_MIDI__MidiEvent);
    std::vector<std::vector<float>> audioIn, audioOut;
    std::vector<float> controls;
    std::vector<uint64_t> atomIn = std::vector<uint64_t> (1024), atomOut = std::vector<uint64_t> (1024);
};

struct Lv2Host : ::testing::Test
{
    vandrel::test::ScopedXdgFolders folders;
    Host host;

    void SetUp() override { ASSERT_NE (host.plugin, nullptr) << "no plug-in " VANDREL_LV2_URI " in " VANDREL_LV2_BUNDLE; }
};
} // namespace

// Each cycle builds the processor, prepares it (which asks for default gear), plays four blocks and
// frees it while the plug-in's message thread may be building that gear.
TEST_F (Lv2Host, InstancesCycleOnAHostThread)
{
    std::atomic<int> cycles { 0 }, badBlocks { 0 };
    vandrel::test::runBounded ("LV2 instance cycles", std::chrono::seconds (400), [&] {
        // At least 30 cycles, then more for up to a minute (300 at most): a busy machine runs the 30 slower.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds (60);
        for (int cycle = 0; cycle < 300 && (cycle < 30 || std::chrono::steady_clock::now() < end); ++cycle)
        {
            Instance plugin (host);
            if (plugin.instance == nullptr)
                return;
            lilv_instance_activate (plugin.instance);
            for (int block = 0; block < 4; ++block)
                badBlocks += plugin.run (block) ? 0 : 1;
            lilv_instance_deactivate (plugin.instance);
            ++cycles;
        }
    });
    EXPECT_GE (cycles.load(), 30);
    EXPECT_EQ (badBlocks.load(), 0);
}

// A host thread saves and restores the state every 3 ms while the audio thread plays blocks with
// MIDI in them; every restore asks every slot for its gear again, which the message thread builds.
TEST_F (Lv2Host, StateSavedAndRestoredWhileAudioRunsAndGearIsBuilt)
{
    Instance plugin (host);
    ASSERT_NE (plugin.instance, nullptr);
    const auto* stateInterface = static_cast<const LV2_State_Interface*> (
        lilv_instance_get_extension_data (plugin.instance, LV2_STATE__interface));
    ASSERT_NE (stateInterface, nullptr);
    lilv_instance_activate (plugin.instance);

    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 }, badBlocks { 0 }, restores { 0 };
    vandrel::test::runBounded ("LV2 state calls while audio runs", std::chrono::seconds (120), [&] {
        std::thread audio ([&] {
            for (int block = 0; ! stop; ++block)
            {
                const uint8_t cc = (uint8_t) (block % 128);
                if (block % 7 == 0)
                    badBlocks += plugin.run (block, { 0xb0, 7, cc }) ? 0 : 1;
                else if (block % 11 == 0)
                    badBlocks += plugin.run (block, { 0xc0, (uint8_t) (block % 5) }) ? 0 : 1;
                else
                    badBlocks += plugin.run (block) ? 0 : 1;
                ++blocks;
                std::this_thread::sleep_for (std::chrono::microseconds (300));
            }
        });

        // Every 3 ms for 3 s, and until 20 restores have gone through the message side's gear builds.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds (3);
        while (std::chrono::steady_clock::now() < end || restores < 20)
        {
            LilvState* state = lilv_state_new_from_instance (host.plugin, plugin.instance, &host.urids.feature, nullptr,
                                                             nullptr, nullptr, nullptr, nullptr, nullptr, 0, host.features);
            if (state != nullptr)
            {
                lilv_state_restore (state, plugin.instance, nullptr, nullptr, 0, host.features);
                lilv_state_free (state);
                ++restores;
            }
            std::this_thread::sleep_for (std::chrono::milliseconds (3));
        }
        stop = true;
        audio.join();
    });
    lilv_instance_deactivate (plugin.instance);

    EXPECT_GE (restores.load(), 20);
    EXPECT_GT (blocks.load(), 100);
    EXPECT_EQ (badBlocks.load(), 0);
}

namespace
{
// One property as the plug-in's state interface stores it: the host keeps it and hands it back.
struct StoredState
{
    uint32_t key = 0, type = 0;
    std::string value;

    bool operator== (const StoredState& other) const { return key == other.key && type == other.type && value == other.value; }
};

StoredState saveThroughInterface (Instance& plugin)
{
    const auto* state = static_cast<const LV2_State_Interface*> (lilv_instance_get_extension_data (plugin.instance, LV2_STATE__interface));
    StoredState stored;
    state->save (lilv_instance_get_handle (plugin.instance),
                 [] (LV2_State_Handle handle, uint32_t key, const void* value, size_t size, uint32_t type, uint32_t) {
                     auto& into = *static_cast<StoredState*> (handle);
                     into = { key, type, std::string (static_cast<const char*> (value), size) };
                     return (LV2_State_Status) LV2_STATE_SUCCESS;
                 },
                 &stored, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, plugin.host.features);
    return stored;
}

void restoreThroughInterface (Instance& plugin, const StoredState& stored)
{
    const auto* state = static_cast<const LV2_State_Interface*> (lilv_instance_get_extension_data (plugin.instance, LV2_STATE__interface));
    state->restore (lilv_instance_get_handle (plugin.instance),
                    [] (LV2_State_Handle handle, uint32_t key, size_t* size, uint32_t* type, uint32_t* flags) -> const void* {
                        const auto& from = *static_cast<const StoredState*> (handle);
                        if (key != from.key)
                            return nullptr;
                        *size = from.value.size();
                        *type = from.type;
                        *flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
                        return from.value.data();
                    },
                    const_cast<StoredState*> (&stored), 0, plugin.host.features);
}

// A fresh activated instance that restored `state` (none: the default rig), saved once the gear it
// names is built: saved until two saves 100 ms apart agree.
StoredState restoredAndSaved (Host& host, const StoredState* state)
{
    Instance plugin (host);
    if (plugin.instance == nullptr)
        return {};
    lilv_instance_activate (plugin.instance);
    if (state != nullptr)
        restoreThroughInterface (plugin, *state);
    auto last = saveThroughInterface (plugin);
    for (int i = 0; i < 300; ++i)
    {
        std::this_thread::sleep_for (std::chrono::milliseconds (100));
        const auto now = saveThroughInterface (plugin);
        if (now == last)
            break;
        last = now;
    }
    lilv_instance_deactivate (plugin.instance);
    return last;
}
} // namespace

// Through the LV2 wrapper too, a restored state saves back to the same bytes, for the default rig and a full one.
// With no editor open, the plug-in's messages run on JUCE's own thread inside it. Played at real-time
// pace with nothing to do, that thread sleeps (it used to wake every millisecond to poll), and so does
// every other thread the plug-in started but JUCE's timer.
TEST_F (Lv2Host, AnIdleInstancesMessageThreadSleeps)
{
    long long fewest = -1;
    vandrel::test::runBounded ("LV2 idle instance", std::chrono::seconds (120), [&] {
        const auto hostThreads = vandrel::test::threadWakes();
        Instance plugin (host);
        if (plugin.instance == nullptr)
            return;
        lilv_instance_activate (plugin.instance);
        fewest = vandrel::test::quietestSecondOfPluginThreads (hostThreads, 3, 60.0, blockLength / sampleRate,
                                                  [&] (int block) { plugin.run (block); });
        lilv_instance_deactivate (plugin.instance);
    });
    EXPECT_GE (fewest, 0);
    EXPECT_LE (fewest, 3) << "wake-ups of the plug-in's threads in the quietest second";
}

TEST_F (Lv2Host, RestoredStateSavesBackToTheSameBytes)
{
    vandrel::test::runBounded ("LV2 state round trips", std::chrono::seconds (300), [&] {
        const auto fresh = restoredAndSaved (host, nullptr);
        ASSERT_GT (fresh.value.size(), 1000u);
        auto fullRig = fresh;
        const auto bytes = vandrel::test::fullRigState (VANDREL_SHARED_DATA_DIR "/nam/lstm.nam").toBase64Encoding();
        fullRig.value.assign (bytes.toRawUTF8(), bytes.getNumBytesAsUTF8() + 1);

        struct Case { const char* rig; const StoredState* state; };
        for (const auto& c : { Case { "default rig", nullptr }, Case { "full rig", &fullRig } })
        {
            const auto first = restoredAndSaved (host, c.state);
            const auto second = restoredAndSaved (host, &first);
            const auto third = restoredAndSaved (host, &second);
            EXPECT_TRUE (first == second) << c.rig << ": the first restore changed the state";
            EXPECT_TRUE (second == third) << c.rig << ": the second restore changed the state";
        }
    });
}

// The host automates a parameter from an audio thread that never ran the plug-in before. The plug-in
// allocates nothing for it, not even through the dynamic loader (the first use of a thread_local in a
// plug-in loaded at run time makes the loader allocate that thread's block), and the value arrives.
TEST_F (Lv2Host, FirstAutomatedParameterOnANewAudioThreadDoesNotAllocate)
{
    if (! vandrel::test::AllocGuard::available())
        GTEST_SKIP() << "needs the sanitizer allocator";
    Instance plugin (host);
    ASSERT_NE (plugin.instance, nullptr);
    lilv_instance_activate (plugin.instance);
    for (int block = 0; block < 4; ++block)
        plugin.run (block);

    // One patch:Set of "outVolume" to -6 dB; every URID is mapped before the audio thread starts.
    LV2_Atom_Forge forge;
    lv2_atom_forge_init (&forge, &host.urids.feature);
    const auto outVolume = host.urids (VANDREL_LV2_URI ":outVolume");
    lv2_atom_forge_set_buffer (&forge, reinterpret_cast<uint8_t*> (plugin.atomIn.data()), plugin.atomIn.size() * 8);
    LV2_Atom_Forge_Frame sequence, object;
    lv2_atom_forge_sequence_head (&forge, &sequence, 0);
    lv2_atom_forge_frame_time (&forge, 0);
    lv2_atom_forge_object (&forge, &object, 0, host.urids (LV2_PATCH__Set));
    lv2_atom_forge_key (&forge, host.urids (LV2_PATCH__property));
    lv2_atom_forge_urid (&forge, outVolume);
    lv2_atom_forge_key (&forge, host.urids (LV2_PATCH__value));
    lv2_atom_forge_float (&forge, -6.0f);
    lv2_atom_forge_pop (&forge, &object);
    lv2_atom_forge_pop (&forge, &sequence);
    auto* out = reinterpret_cast<LV2_Atom*> (plugin.atomOut.data());
    out->size = (uint32_t) (plugin.atomOut.size() * 8 - sizeof (LV2_Atom));
    out->type = host.urids (LV2_ATOM__Chunk);

    std::size_t allocations = 1, frees = 1;
    std::thread audio ([&] {
        const vandrel::test::AllocGuard guard;
        lilv_instance_run (plugin.instance, blockLength);
        allocations = guard.allocations();
        frees = guard.frees();
    });
    audio.join();
    EXPECT_EQ (allocations, 0u);
    EXPECT_EQ (frees, 0u);

    const auto saved = saveThroughInterface (plugin);
    juce::MemoryBlock bytes;
    ASSERT_TRUE (bytes.fromBase64Encoding (juce::String::fromUTF8 (saved.value.c_str())));
    const auto state = juce::ValueTree::readFromData (bytes.getData(), bytes.getSize());
    EXPECT_NEAR ((float) state.getChildWithProperty ("id", "outVolume")["value"], -6.0f, 0.01f);
    lilv_instance_deactivate (plugin.instance);
}

// The LV2 host restores one of two full-rig states in turn every 50 ms for 6 s while the audio thread
// plays: no block costs the audio thread more than twice the worst block of either rig's steady play, nor
// does the 99th percentile. During steady play a second instance that does not play builds the same gear
// (see measureSwapLoad). Up to three runs (measureSwapLoadRepeated).
TEST_F (Lv2Host, GearSwapsCostTheAudioThreadNoMoreThanTwiceSteadyPlay)
{
    Instance plugin (host), elsewhere (host);
    ASSERT_NE (plugin.instance, nullptr);
    ASSERT_NE (elsewhere.instance, nullptr);
    lilv_instance_activate (plugin.instance);
    lilv_instance_activate (elsewhere.instance);
    const auto fresh = saveThroughInterface (plugin);
    StoredState rigs[2] = { fresh, fresh };
    for (int i = 0; i < 2; ++i)
    {
        const auto text = vandrel::test::fullRigState (VANDREL_SHARED_DATA_DIR "/nam/lstm.nam", i == 1).toBase64Encoding();
        rigs[i].value.assign (text.toRawUTF8(), text.getNumBytesAsUTF8() + 1);
    }
    vandrel::test::SwapLoad load;
    vandrel::test::runBounded ("LV2 gear swaps", std::chrono::seconds (300), [&] {
        load = vandrel::test::measureSwapLoadRepeated ("LV2", 3,
            blockLength / sampleRate, [&] (int block) { plugin.run (block); },
            [&] (int rig) { restoreThroughInterface (plugin, rigs[rig]); },
            [&] (int rig) { restoreThroughInterface (elsewhere, rigs[rig]); });
    });
    lilv_instance_deactivate (plugin.instance);
    lilv_instance_deactivate (elsewhere.instance);

    EXPECT_GT (load.steadyBlocks, 100);
    EXPECT_GE (load.restores, 10);
    EXPECT_LE (load.swapWorst, 2.0 * load.steadyWorst);
    EXPECT_LE (load.swapP99, 2.0 * load.steadyP99);
}

namespace
{
// The plug-in's editor as an LV2 host shows it: the plug-in's UI in an X window of the host, with access
// to the instance. The host's thread that makes it becomes the plug-in's message thread and drives it
// through idle().
struct EditorWindow
{
    explicit EditorWindow (Instance& plugin)
    {
        // As hosts do: an X error (the plug-in asks for properties a window manager would make, and the
        // test display runs none) is reported, not fatal.
        XSetErrorHandler ([] (Display*, XErrorEvent*) { return 0; });
        display = XOpenDisplay (nullptr);
        if (display == nullptr)
            return;
        window = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, 922, 530, 0, 0, 0);
        XMapWindow (display, window);
        XFlush (display);

        char* path = lilv_file_uri_parse (lilv_node_as_uri (lilv_plugin_get_library_uri (plugin.host.plugin)), nullptr);
        library = dlopen (path, RTLD_NOW);
        lilv_free (path);
        const auto descriptorAt = library != nullptr ? (LV2UI_DescriptorFunction) dlsym (library, "lv2ui_descriptor") : nullptr;
        descriptor = descriptorAt != nullptr ? descriptorAt (0) : nullptr;
        if (descriptor == nullptr)
            return;

        const LV2_Feature instanceAccess { LV2_INSTANCE_ACCESS_URI, lilv_instance_get_handle (plugin.instance) };
        const LV2_Feature parent { LV2_UI__parent, (void*) window };
        const LV2_Feature* features[] { &instanceAccess, &parent, &plugin.host.mapFeature, nullptr };
        LV2UI_Widget widget = nullptr;
        ui = descriptor->instantiate (descriptor, VANDREL_LV2_URI, VANDREL_LV2_BUNDLE,
                                      [] (LV2UI_Controller, uint32_t, uint32_t, uint32_t, const void*) {}, nullptr, &widget, features);
        idleInterface = static_cast<const LV2UI_Idle_Interface*> (descriptor->extension_data (LV2_UI__idleInterface));
    }

    ~EditorWindow()
    {
        if (ui != nullptr)
            descriptor->cleanup (ui);
        if (library != nullptr)
            dlclose (library);
        if (display != nullptr)
        {
            XDestroyWindow (display, window);
            XCloseDisplay (display);
        }
    }

    bool isOpen() const { return ui != nullptr && idleInterface != nullptr; }

    // Runs the plug-in's pending messages and timers for about `milliseconds`.
    void idle (int milliseconds)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (milliseconds);
        do
        {
            idleInterface->idle (ui);
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        } while (std::chrono::steady_clock::now() < end);
    }

    Display* display = nullptr;
    Window window = 0;
    void* library = nullptr;
    const LV2UI_Descriptor* descriptor = nullptr;
    LV2UI_Handle ui = nullptr;
    const LV2UI_Idle_Interface* idleInterface = nullptr;
};
} // namespace

// The editor in the host's window, left alone: a window moved over it and away, twenty times. What it
// uncovered shows the editor again within 50 ms in the median and within 500 ms every time, while the host
// calls the UI's idle every few milliseconds.
TEST_F (Lv2Host, WhatAWindowUncoversRepaintsAtOnce)
{
    Instance plugin (host);
    ASSERT_NE (plugin.instance, nullptr);
    lilv_instance_activate (plugin.instance);
    vandrel::test::UncoverCycles cycles;
    {
        EditorWindow editor (plugin);
        ASSERT_TRUE (editor.isOpen()) << "no editor";
        editor.idle (4000); // the panels, then the idle pace
        std::atomic<bool> measured { false };
        std::thread measure ([&] {
            // The host's window at the screen's origin, 922 x 530.
            cycles = vandrel::test::measureUncoverRepaints (461 - 150, 265 - 100, 300, 200, 20, 300, 3000);
            measured = true;
        });
        while (! measured)
            editor.idle (10);
        measure.join();
    }
    lilv_instance_deactivate (plugin.instance);
    vandrel::test::expectRepaintedAtOnce (cycles, "LV2");
}

// The last instance of the plug-in and its editor go after the editor showed a full rig's panels, which
// shuts JUCE down inside the plug-in: with nothing of ours left running (the panel images' cache used to
// keep a timer of JUCE's running until then, and JUCE asserted as it deleted it from the host's thread),
// and LeakSanitizer finds nothing left of the unloaded module when the process ends.
TEST_F (Lv2Host, TheLastInstanceUnloadsWithoutAnAssertion)
{
    std::optional<Instance> plugin;
    plugin.emplace (host);
    ASSERT_NE (plugin->instance, nullptr);
    lilv_instance_activate (plugin->instance);
    auto rig = saveThroughInterface (*plugin);
    const auto text = vandrel::test::fullRigState (VANDREL_SHARED_DATA_DIR "/nam/lstm.nam").toBase64Encoding();
    rig.value.assign (text.toRawUTF8(), text.getNumBytesAsUTF8() + 1);

    std::optional<EditorWindow> editor;
    editor.emplace (*plugin);
    ASSERT_TRUE (editor->isOpen()) << "no editor";
    restoreThroughInterface (*plugin, rig);
    auto last = saveThroughInterface (*plugin);
    for (int i = 0; i < 300; ++i)
    {
        editor->idle (100);
        const auto now = saveThroughInterface (*plugin);
        if (now == last)
            break;
        last = now;
    }
    editor->idle (1500);  // the slots' panels and their pictures
    lilv_instance_deactivate (plugin->instance);

    vandrel::test::CapturedStandardError captured;
    editor.reset();
    plugin.reset();
    const auto written = captured.finish();
    EXPECT_EQ (written.find ("JUCE Assertion failure"), std::string::npos) << written;
}

namespace
{
struct Lv2HostAutomation : Lv2Host, ::testing::WithParamInterface<vandrel::test::HostCase>
{
    // An active instance that restored `state` (the plug-in's own state bytes) and, when the case says, its
    // editor; both go when the test ends, the editor first.
    Instance& start (const juce::MemoryBlock& state)
    {
        auto& plugin = instance.emplace (host);
        if (plugin.instance == nullptr)
            return plugin;
        lilv_instance_activate (plugin.instance);
        auto stored = saveThroughInterface (plugin);
        const auto text = state.toBase64Encoding();
        stored.value.assign (text.toRawUTF8(), text.getNumBytesAsUTF8() + 1);
        if (GetParam().editorOpen)
            editor.emplace (plugin);
        restoreThroughInterface (plugin, stored);
        return plugin;
    }

    // The instance was made, and its editor where the case asks for one.
    bool started() const
    {
        return instance.has_value() && instance->instance != nullptr && editor.has_value() == GetParam().editorOpen
               && (! editor.has_value() || editor->isOpen());
    }

    // Runs the editor's messages for `milliseconds`, or waits that long without one.
    void idle (int milliseconds)
    {
        if (editor.has_value())
            editor->idle (milliseconds);
        else
            std::this_thread::sleep_for (std::chrono::milliseconds (milliseconds));
    }

    // Until the rig's gear is built (two saves 100 ms apart agree), then the slots' panels and what the units
    // load after they are built (a cabinet's response, which its first blocks then ask to be worked out).
    void settle (Instance& plugin)
    {
        auto last = saveThroughInterface (plugin);
        for (int i = 0; i < 300; ++i)
        {
            idle (100);
            const auto now = saveThroughInterface (plugin);
            if (now == last)
                break;
            last = now;
        }
        idle (1500);
    }

    // The host's events of one block, in the instance's input sequence: the transport's position (at 120
    // bpm, running or stopped as the case says), then any patch:Set. Every URID is mapped when this is made,
    // before the audio thread starts.
    struct BlockEvents
    {
        BlockEvents (Host& host, bool transportRunning)
            : running (transportRunning), patchSet (host.urids (LV2_PATCH__Set)), patchProperty (host.urids (LV2_PATCH__property)),
              patchValue (host.urids (LV2_PATCH__value)), position (host.urids (LV2_TIME__Position)), speed (host.urids (LV2_TIME__speed)),
              frame (host.urids (LV2_TIME__frame)), tempo (host.urids (LV2_TIME__beatsPerMinute))
        {
            lv2_atom_forge_init (&forge, &host.urids.feature);
        }

        void begin (Instance& plugin, int block)
        {
            lv2_atom_forge_set_buffer (&forge, reinterpret_cast<uint8_t*> (plugin.atomIn.data()), plugin.atomIn.size() * 8);
            lv2_atom_forge_sequence_head (&forge, &sequence, 0);
            lv2_atom_forge_frame_time (&forge, 0);
            LV2_Atom_Forge_Frame object;
            lv2_atom_forge_object (&forge, &object, 0, position);
            lv2_atom_forge_key (&forge, speed);
            lv2_atom_forge_float (&forge, running ? 1.0f : 0.0f);
            lv2_atom_forge_key (&forge, frame);
            lv2_atom_forge_long (&forge, running ? (int64_t) block * blockLength : 0);
            lv2_atom_forge_key (&forge, tempo);
            lv2_atom_forge_float (&forge, 120.0f);
            lv2_atom_forge_pop (&forge, &object);
        }

        void set (LV2_URID property, float value)
        {
            LV2_Atom_Forge_Frame object;
            lv2_atom_forge_frame_time (&forge, 0);
            lv2_atom_forge_object (&forge, &object, 0, patchSet);
            lv2_atom_forge_key (&forge, patchProperty);
            lv2_atom_forge_urid (&forge, property);
            lv2_atom_forge_key (&forge, patchValue);
            lv2_atom_forge_float (&forge, value);
            lv2_atom_forge_pop (&forge, &object);
        }

        void end() { lv2_atom_forge_pop (&forge, &sequence); }

        const bool running;
        const LV2_URID patchSet, patchProperty, patchValue, position, speed, frame, tempo;
        LV2_Atom_Forge forge;
        LV2_Atom_Forge_Frame sequence;
    };

    std::optional<Instance> instance;
    std::optional<EditorWindow> editor;  // after the instance: goes first
};
} // namespace

// The host automates the global levels, the gate, the cabinet mix and, through automation parameters 1
// and 2, two knobs of the amp's panel (patch:Set events every 2 ms of audio) on a full rig, with its
// transport stopped or running (a time:Position in every block) and the plug-in's editor open or closed.
// The editor's widgets follow through values they read on the message thread: in 5,000 blocks the
// plug-in makes no allocation, no write, no lock wait and no other system call on the audio thread.
TEST_P (Lv2HostAutomation, TheAudioThreadOnlyPlays)
{
    if (! vandrel::test::AllocGuard::available())
        GTEST_SKIP() << "needs the sanitizer allocator";
    const auto hostCase = GetParam();
    SCOPED_TRACE (vandrel::test::hostCaseName (hostCase));
    auto& plugin = start (vandrel::test::fullRigState (VANDREL_SHARED_DATA_DIR "/nam/lstm.nam", false, true));
    ASSERT_TRUE (started()) << "no instance, or no editor";

    // Each automated property with its plain range; every URID is mapped before the audio thread starts.
    struct Automated { LV2_URID property; float low, high; };
    const Automated automated[] = {
        { host.urids (VANDREL_LV2_URI ":inVolume"), -12.0f, 12.0f },   { host.urids (VANDREL_LV2_URI ":outVolume"), -24.0f, 0.0f },
        { host.urids (VANDREL_LV2_URI ":gate"), -150.0f, -60.0f },     { host.urids (VANDREL_LV2_URI ":cabmix"), -100.0f, 100.0f },
        { host.urids (VANDREL_LV2_URI ":Automation1"), 0.0f, 1.0f },   { host.urids (VANDREL_LV2_URI ":Automation2"), 0.0f, 1.0f },
    };
    BlockEvents events (host, hostCase.transportRunning);

    std::atomic<int> badBlocks { 0 };
    const auto costs = vandrel::test::playAutomated (blockLength / sampleRate, 5000, nullptr,
        [&] (int block, int step) {
            events.begin (plugin, block);
            for (size_t i = 0; step >= 0 && i < std::size (automated); ++i)
            {
                const auto& a = automated[i];
                events.set (a.property, a.low + (a.high - a.low) * vandrel::test::automationValue ((int) i, step));
            }
            events.end();
            badBlocks += plugin.runPrepared (block) ? 0 : 1;
        },
        [&] { settle (plugin); }, [&] { idle (10); });
    lilv_instance_deactivate (plugin.instance);

    EXPECT_EQ (badBlocks.load(), 0);
    vandrel::test::AllowedAudioCosts allowed;  // nothing
    vandrel::test::expectAudioWorkWithin (costs, 5000, allowed);
}

// The host switches a rig's second cabinet off and on again through "Automation3" (a patch:Set in the block
// of each move), which the cabinet's "power" is bound to, with its transport stopped or running and the
// plug-in's editor open or closed. From 200 ms after each move the output plays as the rig with that cabinet
// out of the mix (the first cabinet alone and whole, not a cabinet passing the amp's signal on), then as
// before; and the audio thread only plays, as in TheAudioThreadOnlyPlays.
TEST_P (Lv2HostAutomation, ACabinetsPowerFollowsTheHost)
{
    const auto hostCase = GetParam();
    SCOPED_TRACE (vandrel::test::hostCaseName (hostCase));
    constexpr int automationNumber = 3;
    auto& plugin = start (vandrel::test::cabinetPowerRigState (automationNumber));
    ASSERT_TRUE (started()) << "no instance, or no editor";
    const auto automation = host.urids ((VANDREL_LV2_URI ":Automation" + std::to_string (automationNumber)).c_str());
    BlockEvents events (host, hostCase.transportRunning);

    vandrel::test::PowerPhases phases (blockLength / sampleRate);
    std::atomic<int> badBlocks { 0 };
    int playedPhase = -1;
    const auto costs = vandrel::test::playAutomated (blockLength / sampleRate, phases.blocks(), nullptr,
        [&] (int block, int step) {
            const int phase = phases.phaseOf (block, step);
            events.begin (plugin, block);
            if (phase >= 0 && phase != playedPhase)
                events.set (automation, vandrel::test::PowerPhases::values[phase]);
            events.end();
            playedPhase = phase;
            badBlocks += plugin.runPrepared (block) ? 0 : 1;
            phases.add (block, plugin.audioOut[0].data(), blockLength);
        },
        [&] { settle (plugin); }, [&] { idle (10); });
    lilv_instance_deactivate (plugin.instance);

    EXPECT_EQ (badBlocks.load(), 0);
    std::cout << "output with cabinet 1 on, off, on: " << phases.levelDb (0) << ", " << phases.levelDb (1) << ", " << phases.levelDb (2) << " dB\n";
    EXPECT_NEAR (phases.levelDb (1) - phases.levelDb (0), vandrel::test::cabinetOutOfTheMixDb(), 0.5f) << "cabinet 1 switched off";
    EXPECT_NEAR (phases.levelDb (2), phases.levelDb (0), 0.5f) << "cabinet 1 switched on again";
    if (vandrel::test::AllocGuard::available())
        vandrel::test::expectAudioWorkWithin (costs, phases.blocks(), {});
}

// With no editor open, another program's windows come and go on the display while the host plays at the
// real-time pace. JUCE's message thread inside the plug-in has a display connection of its own; it makes no
// juce::Desktop for those windows (on a display without a settings manager the desktop asks for its dark
// mode through a child process of the host, and the copies of written pages after that fork cost the audio
// thread tens of milliseconds), starts no child process, and no block costs more than twice the worst block
// of a phase with the same windows out of its sight.
TEST_F (Lv2Host, OtherProgramsWindowsMakeNoDesktopWithoutAnEditor)
{
    Instance plugin (host);
    ASSERT_NE (plugin.instance, nullptr);
    char* binary = lilv_file_uri_parse (lilv_node_as_uri (lilv_plugin_get_library_uri (host.plugin)), nullptr);
    const vandrel::test::PluginSingletons singletons (binary);
    lilv_free (binary);
    ASSERT_TRUE (singletons.found()) << "no JUCE singletons in the plug-in's symbol table";
    ASSERT_NE (singletons.displayConnection(), nullptr) << "the plug-in's message thread has no display connection";
    const auto children = vandrel::test::AllocGuard::childProcessesStarted();

    lilv_instance_activate (plugin.instance);
    vandrel::test::ForeignWindowLoad load;
    vandrel::test::runBounded ("LV2 with other programs' windows", std::chrono::seconds (200), [&] {
        // Until the default rig's gear is built: two saves 100 ms apart agree.
        auto last = saveThroughInterface (plugin);
        for (int i = 0; i < 300; ++i)
        {
            std::this_thread::sleep_for (std::chrono::milliseconds (100));
            const auto now = saveThroughInterface (plugin);
            if (now == last)
                break;
            last = now;
        }
        load = vandrel::test::measureForeignWindowLoadRepeated ("LV2", 3, blockLength / sampleRate,
                                                                [&] (int block) { plugin.run (block); });
    });
    lilv_instance_deactivate (plugin.instance);

    EXPECT_EQ (singletons.desktopMade(), nullptr);
    EXPECT_EQ (vandrel::test::AllocGuard::childProcessesStarted(), children);
    EXPECT_GE (load.topLevelWindows, 20);
    EXPECT_GT (load.hiddenBlocks, 100);
    EXPECT_GT (load.topLevelBlocks, 100);
    EXPECT_LE (load.topLevelWorst, 2.0 * load.hiddenWorst);
}

// The plug-in's display connection hears of other programs' top-level windows while its editor is open
// (JUCE's pop-ups close when the host's window moves) and not before or after. Seen from the display
// server: the events asked for on the root window, which no other client of this test asks for.
TEST_F (Lv2Host, OnlyAnOpenEditorHearsOfOtherProgramsWindows)
{
    Display* display = XOpenDisplay (nullptr);
    ASSERT_NE (display, nullptr);
    const auto heard = [display] {
        XWindowAttributes root {};
        XGetWindowAttributes (display, DefaultRootWindow (display), &root);
        return (root.all_event_masks & SubstructureNotifyMask) != 0;
    };
    // The plug-in's message thread changes it within a message or two.
    const auto settlesTo = [&] (bool expected) {
        for (int i = 0; i < 200 && heard() != expected; ++i)
            std::this_thread::sleep_for (std::chrono::milliseconds (10));
        return heard() == expected;
    };

    Instance plugin (host);
    ASSERT_NE (plugin.instance, nullptr);
    lilv_instance_activate (plugin.instance);
    EXPECT_TRUE (settlesTo (false)) << "no editor yet";
    {
        EditorWindow editor (plugin);
        ASSERT_TRUE (editor.isOpen()) << "no editor";
        editor.idle (100);
        EXPECT_TRUE (heard()) << "editor open";
    }
    EXPECT_TRUE (settlesTo (false)) << "editor closed";
    lilv_instance_deactivate (plugin.instance);
    XCloseDisplay (display);
}

INSTANTIATE_TEST_SUITE_P (Hosts, Lv2HostAutomation, ::testing::ValuesIn (vandrel::test::hostCases),
                          [] (const auto& info) { return vandrel::test::hostCaseName (info.param); });
