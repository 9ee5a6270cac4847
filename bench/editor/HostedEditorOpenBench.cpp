// The first editor of a full rig as a host opens it: our VST3 and LV2 bundles loaded through JUCE's hosting
// classes, each open in a fresh process, and how long the host's message thread is held.
//
//   bench_editor_open_hosted [--rounds N] [--seconds S] [--pack FILE] [--vst3 BINARY --lv2 BUNDLE_DIR]
//                            [--base-vst3 BINARY --base-lv2 BUNDLE_DIR] [--shots DIR]
//
// A process loads one bundle, restores the full rig (every slot filled: tests/support/FullRigState.h),
// plays 64-sample blocks at the pace of real time on a thread of its own, waits until the rig's gear is
// built (two saves 100 ms apart agree), then on its message thread makes the editor and shows it in a window
// of its own (VST3: createView and attached; LV2: the UI's instantiation). Then its message loop runs for
// S seconds (default 4), one event at a time, as a host's does. Printed per format, medians over the rounds:
//   open    wall time of making and showing the editor (the host waits for it);
//   stall   the longest single event of the loop after it (the host's thread held by the plug-in: an LV2
//           UI's idle call, a VST3 plug-in's descriptor callback on the host's run loop);
//   busy    the loop's time inside events over the S seconds.
// With --base-vst3/--base-lv2 (another build's bundles, e.g. main's), each round opens those too, in turn
// with this build's, and their figures print beside ours. --shots DIR writes each format's window after the
// first round as DIR/<side>.png, read back from the display.
//
// The bundles read the graphics pack from a fresh shared data folder: FILE, by default the pack installed
// in the user's shared data folder (./run.sh). Needs a display (xvfb-run -a -s "-screen 0 1920x1200x24").

#include "tests/support/FullRigState.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include <X11/Xlib.h>  // last: its macros (None, Bool, Status) would break the headers above
#include <X11/Xutil.h>

namespace juce
{
// JUCE's own step of the message loop (juce_linux_Messaging.cpp): true when it ran an event.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace
{
using Clock = std::chrono::steady_clock;

double secondsSince (Clock::time_point start) { return std::chrono::duration<double> (Clock::now() - start).count(); }

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 64;

std::unique_ptr<juce::AudioPluginInstance> load (juce::AudioPluginFormat& format, const juce::String& fileOrUri)
{
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, fileOrUri);
    if (found.isEmpty())
    {
        std::printf ("error: %s: no plug-in found\n", fileOrUri.toRawUTF8());
        return nullptr;
    }
    juce::String error;
    auto instance = format.createInstanceFromDescription (*found[0], sampleRate, blockSize, error);
    if (instance == nullptr)
    {
        std::printf ("error: %s: %s\n", fileOrUri.toRawUTF8(), error.toRawUTF8());
        return nullptr;
    }
    instance->enableAllBuses();
    instance->setPlayConfigDetails (2, 2, sampleRate, blockSize);
    instance->prepareToPlay (sampleRate, blockSize);
    return instance;
}

// The host's state bytes that restore `pluginState` (our processor's own state): JUCE's VST3 host keeps the
// component's state in an XML tree; its LV2 host keeps the plug-in's saved properties as text, where our
// wrapper's one property holds the state in base 64 (replaced here in the instance's own saved text).
juce::MemoryBlock hostStateFor (bool vst3, juce::AudioPluginInstance& plugin, const juce::MemoryBlock& pluginState)
{
    if (vst3)
    {
        juce::XmlElement state ("VST3PluginState");
        state.createNewChildElement ("IComponent")->addTextElement (pluginState.toBase64Encoding());
        juce::MemoryBlock bytes;
        juce::AudioProcessor::copyXmlToBinary (state, bytes);
        return bytes;
    }
    juce::MemoryBlock own;
    plugin.getStateInformation (own);
    const auto text = own.toString();
    const int key = text.indexOf ("StateString");
    const int open = key < 0 ? -1 : text.indexOfChar (key, '"');
    const int close = open < 0 ? -1 : text.indexOfChar (open + 1, '"');
    if (close < 0)
        return {};
    const auto replaced = text.substring (0, open + 1) + pluginState.toBase64Encoding() + text.substring (close);
    return juce::MemoryBlock (replaced.toRawUTF8(), replaced.getNumBytesAsUTF8() + 1);
}

// [message thread] Saves until two saves 100 ms apart agree (the restored gear is built); false after 60 s.
bool waitUntilSettled (juce::AudioPluginInstance& plugin)
{
    juce::MemoryBlock last, now;
    plugin.getStateInformation (last);
    const auto start = Clock::now();
    while (secondsSince (start) < 60.0)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
        plugin.getStateInformation (now);
        if (now == last)
            return true;
        last = now;
    }
    return false;
}

// The window's pixels as the display shows them (the plug-in draws into a window of its own inside it).
void saveWindow (juce::Component& window, const juce::File& file)
{
    auto* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return;
    const auto area = window.getScreenBounds();
    if (auto* image = XGetImage (display, DefaultRootWindow (display), area.getX(), area.getY(), (unsigned) area.getWidth(),
                                 (unsigned) area.getHeight(), AllPlanes, ZPixmap))
    {
        juce::Image picture (juce::Image::RGB, area.getWidth(), area.getHeight(), false);
        for (int y = 0; y < area.getHeight(); ++y)
            for (int x = 0; x < area.getWidth(); ++x)
            {
                const auto p = XGetPixel (image, x, y);
                picture.setPixelAt (x, y, juce::Colour ((juce::uint8) ((p >> 16) & 0xff), (juce::uint8) ((p >> 8) & 0xff),
                                                        (juce::uint8) (p & 0xff)));
            }
        XDestroyImage (image);
        file.deleteFile();
        juce::FileOutputStream out (file);
        juce::PNGImageFormat().writeImageToStream (picture, out);
    }
    XCloseDisplay (display);
}

// The child: one bundle, one first open. Prints "result <open s> <longest event s> <busy s>".
int runSide (const juce::String& format, const juce::String& path, double seconds, const juce::File& shot)
{
    XSetErrorHandler ([] (Display*, XErrorEvent*) { return 0; });
    juce::ScopedJuceInitialiser_GUI juce;
    juce::VST3PluginFormat vst3;
    juce::LV2PluginFormat lv2;
    const bool isVst3 = format == "vst3";
    std::unique_ptr<juce::AudioPluginInstance> plugin;
    if (isVst3)
        plugin = load (vst3, juce::File (path).getParentDirectory().getParentDirectory().getParentDirectory().getFullPathName());
    else
    {
        lv2.searchPathsForPlugins (juce::FileSearchPath (juce::File (path).getParentDirectory().getFullPathName()), false, false);
        plugin = load (lv2, VANDREL_LV2_URI);
    }
    if (plugin == nullptr)
        return 1;

    // The host plays while its user opens the editor; the slots swap their gear in on the audio thread.
    std::atomic<bool> stop { false };
    std::thread audio ([&] {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        auto next = Clock::now();
        const auto period = std::chrono::duration_cast<Clock::duration> (std::chrono::duration<double> (blockSize / sampleRate));
        for (int block = 0; ! stop; ++block)
        {
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < blockSize; ++i)
                    buffer.setSample (ch, i, 0.1f * std::sin (0.05f * (float) (block * blockSize + i)));
            plugin->processBlock (buffer, midi);
            next += period;
            std::this_thread::sleep_until (next);
        }
    });

    const auto state = hostStateFor (isVst3, *plugin, vandrel::test::fullRigState (VANDREL_SHARED_DATA_DIR "/nam/lstm.nam"));
    if (state.isEmpty())
    {
        juce::MemoryBlock own;
        plugin->getStateInformation (own);
        std::printf ("error: no state to restore (the host's state: %s)\n",
                     own.toString().substring (0, 300).replaceCharacters ("\r\n", "  ").toRawUTF8());
        stop = true;
        audio.join();
        return 1;
    }
    plugin->setStateInformation (state.getData(), (int) state.getSize());
    if (! waitUntilSettled (*plugin))
        std::printf ("error: the rig did not settle\n");
    juce::MessageManager::getInstance()->runDispatchLoopUntil (1000);

    const auto start = Clock::now();
    std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
    if (editor == nullptr)
    {
        std::printf ("error: no editor\n");
        stop = true;
        audio.join();
        return 1;
    }
    editor->setTopLeftPosition (20, 20);
    editor->addToDesktop (juce::ComponentPeer::windowHasDropShadow);
    editor->setVisible (true);
    const double open = secondsSince (start);

    double longest = 0.0, busy = 0.0;
    const auto loopStart = Clock::now();
    while (secondsSince (loopStart) < seconds)
    {
        const auto before = Clock::now();
        if (juce::dispatchNextMessageOnSystemQueue (true))
        {
            const double took = secondsSince (before);
            longest = std::max (longest, took);
            busy += took;
        }
        else
            std::this_thread::sleep_for (std::chrono::microseconds (500));
    }
    if (shot != juce::File())
        saveWindow (*editor, shot);
    std::printf ("result %.6f %.6f %.6f\n", open, longest, busy);
    std::fflush (stdout);
    stop = true;
    audio.join();
    // The plug-in's threads and windows may outlive an orderly teardown's ordering: nothing is unloaded.
    std::_Exit (0);
}

struct Figures
{
    std::vector<double> open, stall, busy;
};

bool runChild (const juce::String& format, const juce::String& path, double seconds, const juce::File& shot, Figures& into)
{
    const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName();
    juce::ChildProcess child;
    if (! child.start (juce::StringArray { self, "--side", format, path, juce::String (seconds), shot.getFullPathName() },
                       juce::ChildProcess::wantStdOut))
        return false;
    juce::StringArray lines;
    lines.addLines (child.readAllProcessOutput());
    for (const auto& line : lines)
    {
        if (line.startsWith ("error:"))
            std::printf ("  %s (%s)\n", line.toRawUTF8(), format.toRawUTF8());
        if (! line.startsWith ("result "))
            continue;
        const auto t = juce::StringArray::fromTokens (line, " ", "");
        into.open.push_back (t[1].getDoubleValue());
        into.stall.push_back (t[2].getDoubleValue());
        into.busy.push_back (t[3].getDoubleValue());
        return true;
    }
    return false;
}

double median (std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    std::sort (values.begin(), values.end());
    return values[values.size() / 2];
}

juce::String row (const char* name, const Figures& f)
{
    if (f.open.empty())
        return juce::String (name) + ": did not run";
    const auto range = [] (const std::vector<double>& v)
    {
        return juce::String (1000.0 * *std::min_element (v.begin(), v.end()), 0) + "-"
               + juce::String (1000.0 * *std::max_element (v.begin(), v.end()), 0);
    };
    return juce::String::formatted ("%-12s open %7.0f ms (%s)   longest event after %6.0f ms (%s)   busy %6.0f ms (%s)", name,
                                    1000.0 * median (f.open), range (f.open).toRawUTF8(), 1000.0 * median (f.stall),
                                    range (f.stall).toRawUTF8(), 1000.0 * median (f.busy), range (f.busy).toRawUTF8());
}
} // namespace

int main (int argc, char** argv)
{
    std::setvbuf (stdout, nullptr, _IOLBF, 0);
    if (argc == 6 && juce::String (argv[1]) == "--side")
        return runSide (argv[2], juce::String::fromUTF8 (argv[3]), juce::jlimit (0.5, 60.0, juce::String (argv[4]).getDoubleValue()),
                        juce::String (argv[5]).isEmpty() ? juce::File() : juce::File (juce::String::fromUTF8 (argv[5])));

    int rounds = 3;
    double seconds = 4.0;
    juce::String vst3Path = VANDREL_VST3_BINARY, lv2Path = VANDREL_LV2_BUNDLE "/", baseVst3, baseLv2;
    juce::File pack (juce::File::getSpecialLocation (juce::File::userHomeDirectory)
                         .getChildFile (".local/share/Brastok/VandrelData/newgfx.dat"));
    if (const char* data = std::getenv ("XDG_DATA_HOME"); data != nullptr && *data != 0)
        pack = juce::File (juce::String::fromUTF8 (data)).getChildFile ("Brastok/VandrelData/newgfx.dat");
    juce::File shots;
    const auto cwd = juce::File::getCurrentWorkingDirectory();
    for (int i = 1; i < argc; ++i)
    {
        const juce::String arg (argv[i]);
        const bool hasValue = i + 1 < argc;
        if (arg == "--rounds" && hasValue)
            rounds = juce::jlimit (1, 15, juce::String (argv[++i]).getIntValue());
        else if (arg == "--seconds" && hasValue)
            seconds = juce::jlimit (0.5, 60.0, juce::String (argv[++i]).getDoubleValue());
        else if (arg == "--pack" && hasValue)
            pack = cwd.getChildFile (juce::String::fromUTF8 (argv[++i]));
        else if (arg == "--vst3" && hasValue)
            vst3Path = cwd.getChildFile (juce::String::fromUTF8 (argv[++i])).getFullPathName();
        else if (arg == "--lv2" && hasValue)
            lv2Path = cwd.getChildFile (juce::String::fromUTF8 (argv[++i])).getFullPathName() + "/";
        else if (arg == "--base-vst3" && hasValue)
            baseVst3 = cwd.getChildFile (juce::String::fromUTF8 (argv[++i])).getFullPathName();
        else if (arg == "--base-lv2" && hasValue)
            baseLv2 = cwd.getChildFile (juce::String::fromUTF8 (argv[++i])).getFullPathName() + "/";
        else if (arg == "--shots" && hasValue)
            shots = cwd.getChildFile (juce::String::fromUTF8 (argv[++i]));
        else
        {
            std::fprintf (stderr, "usage: %s [--rounds N] [--seconds S] [--pack FILE] [--vst3 BINARY --lv2 BUNDLE_DIR] "
                                  "[--base-vst3 BINARY --base-lv2 BUNDLE_DIR] [--shots DIR]\n", argv[0]);
            return 2;
        }
    }
    if (! pack.existsAsFile())
    {
        std::fprintf (stderr, "no graphics pack at %s (./run.sh installs one, or give --pack)\n", pack.getFullPathName().toRawUTF8());
        return 1;
    }

    // The children find no user files and no installed copy of our LV2 bundle (JUCE's LV2 host reads
    // "~/.lv2"), only the graphics pack.
    const auto home = juce::File::createTempFile ("editor-open-bench");
    home.getChildFile ("data/Brastok/VandrelData").createDirectory();
    pack.copyFileTo (home.getChildFile ("data/Brastok/VandrelData/newgfx.dat"));
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    setenv ("XDG_DATA_HOME", home.getChildFile ("data").getFullPathName().toRawUTF8(), 1);
    setenv ("XDG_CONFIG_HOME", home.getChildFile ("config").getFullPathName().toRawUTF8(), 1);
    if (shots != juce::File())
        shots.createDirectory();

    struct Side
    {
        const char* name;
        juce::String format, path;
        Figures figures;
    };
    std::vector<Side> sides;
    if (baseVst3.isNotEmpty())
        sides.push_back ({ "base VST3", "vst3", baseVst3, {} });
    sides.push_back ({ "VST3", "vst3", vst3Path, {} });
    if (baseLv2.isNotEmpty())
        sides.push_back ({ "base LV2", "lv2", baseLv2, {} });
    sides.push_back ({ "LV2", "lv2", lv2Path, {} });

    std::printf ("First editor of a full rig through JUCE's hosting, a fresh process each, %d round%s, %.1f s of the host's loop after\n",
                 rounds, rounds == 1 ? "" : "s", seconds);
    for (int round = 0; round < rounds; ++round)
        for (auto& side : sides)
        {
            juce::File shot;
            if (shots != juce::File() && round == 0)
                shot = shots.getChildFile (juce::String (side.name).replaceCharacter (' ', '-').toLowerCase() + ".png");
            if (! runChild (side.format, side.path, seconds, shot, side.figures))
                std::printf ("  %s: round %d did not run\n", side.name, round + 1);
        }
    for (const auto& side : sides)
        std::printf ("%s\n", row (side.name, side.figures).toRawUTF8());
    home.deleteRecursively();
    return 0;
}
