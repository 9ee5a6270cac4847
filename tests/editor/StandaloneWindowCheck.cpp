// The standalone application on the test display: its window opens with the editor, and a close
// request as a window manager sends it (WM_DELETE_WINDOW) ends the program cleanly (under the
// sanitizers: no leak, no error) with the editor's size in "settings.ini". At first start the input is
// muted against a feedback loop: the bar that says so is drawn in the plug-in's colours, and one click on
// its button unmutes the input for good.

#include "core/SettingsFile.h"
#include "core/UserFile.h"
#include "tests/support/TestFolders.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>
#include <juce_graphics/juce_graphics.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>
#include <thread>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/UncoveredRepaint.h"

namespace
{
// Errors of requests on windows that went away meanwhile (the program's start-up windows come and go)
// are noted here instead of ending the test.
int lastXError = 0;
int noteXError (Display*, XErrorEvent* error)
{
    lastXError = error->error_code;
    return 0;
}

// The window of class "Vandrel", searched through the whole tree (one test at a time uses a display).
Window vandrelWindow (Display* display, Window window)
{
    XClassHint hint {};
    if (XGetClassHint (display, window, &hint) != 0)
    {
        const bool match = hint.res_class != nullptr && juce::String (hint.res_class) == "Vandrel";
        XFree (hint.res_name);
        XFree (hint.res_class);
        if (match)
            return window;
    }
    Window root, parent, *children = nullptr;
    unsigned int childCount = 0;
    Window found = 0;
    if (XQueryTree (display, window, &root, &parent, &children, &childCount))
    {
        for (unsigned int i = 0; i < childCount && found == 0; ++i)
            found = vandrelWindow (display, children[i]);
        if (children != nullptr)
            XFree (children);
    }
    return found;
}

// The program on the test display, seen as a window manager sees it. The display connection keeps the
// server from resetting; the close protocol's atoms exist before the program starts, as a window
// manager would have made them.
struct StandaloneRun
{
    Display* display = nullptr;
    XErrorHandler previousHandler = nullptr;
    Atom protocols = 0, deleteWindow = 0;
    juce::ChildProcess app;
    Window window = 0;
    XWindowAttributes attributes {};

    StandaloneRun()
    {
        display = XOpenDisplay (nullptr);
        if (display == nullptr)
            return;
        previousHandler = XSetErrorHandler (noteXError);
        protocols = XInternAtom (display, "WM_PROTOCOLS", False);
        deleteWindow = XInternAtom (display, "WM_DELETE_WINDOW", False);
        XSync (display, False);
    }

    ~StandaloneRun()
    {
        if (app.isRunning())
            app.kill();
        if (display != nullptr)
        {
            XCloseDisplay (display);
            XSetErrorHandler (previousHandler);
        }
    }

    // Starts the program and waits until its window is mapped at least minWidth x minHeight.
    bool start (int minWidth, int minHeight)
    {
        if (display == nullptr
            || ! app.start (juce::StringArray { VANDREL_STANDALONE_BINARY }, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
            return false;
        for (int i = 0; i < 600 && window == 0 && app.isRunning(); ++i)
        {
            std::this_thread::sleep_for (std::chrono::milliseconds (100));
            window = vandrelWindow (display, DefaultRootWindow (display));
        }
        return waitForSize ([&] { return attributes.width >= minWidth && attributes.height >= minHeight; });
    }

    // Waits (30 s at most) until the window is viewable and its size passes `fits`.
    bool waitForSize (const std::function<bool()>& fits)
    {
        for (int i = 0; i < 300 && app.isRunning(); ++i)
        {
            lastXError = 0;
            if (window != 0 && (XGetWindowAttributes (display, window, &attributes) == 0 || lastXError != 0))
                attributes = {};
            if (window != 0 && attributes.map_state == IsViewable && fits())
                return true;
            // A window found during start-up may have gone: look again.
            if (lastXError != 0 || window == 0)
                window = vandrelWindow (display, DefaultRootWindow (display));
            std::this_thread::sleep_for (std::chrono::milliseconds (100));
        }
        return false;
    }

    // The window's pixels, 0xRRGGBB per pixel, rows top to bottom.
    std::vector<juce::uint32> pixels()
    {
        std::vector<juce::uint32> rgb;
        XImage* image = XGetImage (display, window, 0, 0, (unsigned) attributes.width, (unsigned) attributes.height, AllPlanes, ZPixmap);
        if (image == nullptr)
            return rgb;
        for (int y = 0; y < attributes.height; ++y)
            for (int x = 0; x < attributes.width; ++x)
                rgb.push_back ((juce::uint32) XGetPixel (image, x, y) & 0xffffffu);
        XDestroyImage (image);
        return rgb;
    }

    // A press and release of the first button at (x, y) in the window, as the server delivers them. The
    // pointer moves there first, as a user's would: the framework also reads where the pointer really is.
    void click (int x, int y)
    {
        XWarpPointer (display, 0, window, 0, 0, 0, 0, x, y);
        XSync (display, False);
        std::this_thread::sleep_for (std::chrono::milliseconds (300));
        for (const int type : { ButtonPress, ButtonRelease })
        {
            XEvent event {};
            event.xbutton.type = type;
            event.xbutton.display = display;
            event.xbutton.window = window;
            event.xbutton.root = DefaultRootWindow (display);
            event.xbutton.x = x;
            event.xbutton.y = y;
            event.xbutton.x_root = x;
            event.xbutton.y_root = y;
            event.xbutton.button = Button1;
            event.xbutton.state = type == ButtonRelease ? Button1Mask : 0;
            event.xbutton.same_screen = True;
            event.xbutton.time = CurrentTime;
            XSendEvent (display, window, True, type == ButtonPress ? ButtonPressMask : ButtonReleaseMask, &event);
            XFlush (display);
            std::this_thread::sleep_for (std::chrono::milliseconds (150));
        }
        nudge();
    }

    // A property of the window changed: one event on the program's connection, as a window manager's
    // traffic gives it. JUCE 7.0.5 reads its X queue only when the connection has bytes to read, and a
    // round trip that the program makes meanwhile (a timer's query of a window property) takes an event
    // that arrives with it into the queue: an event sent alone, such as the close request, can stay
    // there, unseen, until another one comes.
    void nudge()
    {
        const auto property = XInternAtom (display, "_VANDREL_TEST_NUDGE", False);
        const unsigned char value = 1;
        lastXError = 0;
        XChangeProperty (display, window, property, XA_INTEGER, 8, PropModeReplace, &value, 1);
        XFlush (display);
    }

    // Sends the close request and waits for the program to end (nudged once a second); its output.
    juce::String close (bool& finished)
    {
        XEvent event {};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = protocols;
        event.xclient.format = 32;
        event.xclient.data.l[0] = (long) deleteWindow;
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent (display, window, False, NoEventMask, &event);
        XFlush (display);
        finished = false;
        for (int i = 0; i < 60 && ! finished; ++i)
        {
            finished = app.waitForProcessToFinish (1000);
            if (! finished)
                nudge();
        }
        return output();
    }

    // What the program printed; one still running is ended first, since its output has no end before.
    juce::String output()
    {
        if (app.isRunning())
            app.kill();
        return app.readAllProcessOutput();
    }
};

// Saves the window's pixels as a PNG under build/gui-snapshots/, for a person to look at.
void savePixels (const std::vector<juce::uint32>& rgb, int width, int height, const juce::String& name)
{
    juce::Image image (juce::Image::RGB, width, height, false);
    for (int y = 0; y < height && (size_t) ((y + 1) * width) <= rgb.size(); ++y)
        for (int x = 0; x < width; ++x)
            image.setPixelAt (x, y, juce::Colour ((juce::uint32) (0xff000000u | rgb[(size_t) (y * width + x)])));
    const auto file = juce::File (VANDREL_SOURCE_DIR).getChildFile ("build/gui-snapshots/Standalone." + name + ".png");
    file.getParentDirectory().createDirectory();
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat().writeImageToStream (image, out);
}

// Whether two colours are within `tolerance` per channel.
bool near (juce::uint32 a, juce::uint32 b, int tolerance)
{
    for (int shift : { 0, 8, 16 })
        if (std::abs ((int) ((a >> shift) & 0xff) - (int) ((b >> shift) & 0xff)) > tolerance)
            return false;
    return true;
}

// The box (in the window's rows top..bottom - 1) of the pixels near `colour`; empty when there is none.
juce::Rectangle<int> boxOf (const std::vector<juce::uint32>& rgb, int width, int top, int bottom, juce::uint32 colour)
{
    juce::Rectangle<int> box;
    for (int y = juce::jmax (top, 0); y < bottom && (size_t) ((y + 1) * width) <= rgb.size(); ++y)
        for (int x = 0; x < width; ++x)
            if (near (rgb[(size_t) (y * width + x)], colour, 6))
                box = box.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : box.getUnion ({ x, y, 1, 1 });
    return box;
}

TEST (Standalone, OpensTheEditorAndKeepsItsSizeWhenClosedLikeByAWindowManager)
{
    vandrel::test::ScopedXdgFolders folders;
    StandaloneRun run;
    ASSERT_NE (run.display, nullptr);
    // The window grows to hold the editor once the program has built it.
    ASSERT_TRUE (run.start (922, 530)) << run.output();
    EXPECT_EQ (run.attributes.map_state, IsViewable);

    // Let the editor settle (its scans and first timer ticks), then close.
    std::this_thread::sleep_for (std::chrono::milliseconds (1500));
    bool finished = false;
    const auto output = run.close (finished);
    ASSERT_TRUE (finished) << output;
    EXPECT_EQ (run.app.getExitCode(), 0u) << output;
    EXPECT_FALSE (output.contains ("Sanitizer")) << output;

    const auto settingsFile = folders.configHome().getChildFile ("Brastok/Vandrel/settings.ini");
    vandrel::UserFile file (settingsFile, vandrel::maxSettingsBytes);
    const auto settings = vandrel::readSettingsTree (file);
    EXPECT_EQ ((int) settings["width"], 922);
    EXPECT_EQ ((int) settings["height"], 530);
}

// First start: the input is muted and the bar says so in the plug-in's colours (dark, the button orange,
// none of JUCE's pale yellow); one click on its button unmutes the input, the bar goes and the window
// shrinks by its height; the choice is in the settings file and the next start shows no bar.
TEST (Standalone, FirstStartMutesTheInputUntilOneClickOnTheThemedBarUnmutesItForGood)
{
    vandrel::test::ScopedXdgFolders folders;
    constexpr juce::uint32 orange = 0xdc8931, dark = 0x29292b, paleYellow = 0xfafad2;
    int unmutedHeight = 0;
    {
        StandaloneRun run;
        ASSERT_NE (run.display, nullptr);
        ASSERT_TRUE (run.start (922, 530 + 30)) << run.output();
        std::this_thread::sleep_for (std::chrono::milliseconds (1500));
        // The bar lies right above the editor (530 rows at the window's bottom), closed by an orange line
        // across it; dark, with light text and none of JUCE's pale yellow. A loaded machine may paint late.
        int width = 0, height = 0;
        std::vector<juce::uint32> shown;
        juce::Rectangle<int> line;
        for (int i = 0; i < 100 && line.isEmpty(); ++i)
        {
            if (i > 0)
                std::this_thread::sleep_for (std::chrono::milliseconds (200));
            ASSERT_TRUE (run.waitForSize ([] { return true; })) << run.output();
            width = run.attributes.width;
            height = run.attributes.height;
            shown = run.pixels();
            line = boxOf (shown, width, 0, height - 530 + 1, orange);
        }
        savePixels (shown, width, height, "first-start");
        ASSERT_FALSE (line.isEmpty()) << width << "x" << height;
        EXPECT_GE (line.getWidth(), width - 16);
        const int barBottom = line.getBottom(), barMiddle = barBottom - 15;
        EXPECT_TRUE (boxOf (shown, width, barBottom - 30, barBottom, paleYellow).isEmpty());
        EXPECT_TRUE (near (shown[(size_t) (barMiddle * width + 4)], dark, 6));
        EXPECT_LT (boxOf (shown, width, barBottom - 30, barBottom, 0xe6e6e6).getX(), width / 2) << "the text shows";

        // "Unmute Input" at the bar's right end.
        run.click (width - 4 - 55, barMiddle);
        EXPECT_TRUE (run.waitForSize ([&] { return run.attributes.height == height - 30; }))
            << "window " << run.attributes.width << "x" << run.attributes.height << ", was " << width << "x" << height;
        unmutedHeight = run.attributes.height;
        bool finished = false;
        const auto output = run.close (finished);
        ASSERT_TRUE (finished) << output;
        EXPECT_EQ (run.app.getExitCode(), 0u) << output;
        EXPECT_FALSE (output.contains ("Sanitizer")) << output;
    }

    const auto settingsFile = folders.configHome().getChildFile ("Vandrel.settings");
    const auto settings = juce::XmlDocument::parse (settingsFile);
    ASSERT_NE (settings, nullptr) << settingsFile.getFullPathName();
    const auto* mute = settings->getChildByAttribute ("name", "shouldMuteInput");
    ASSERT_NE (mute, nullptr) << settingsFile.loadFileAsString();
    EXPECT_EQ (mute->getStringAttribute ("val"), "0");

    StandaloneRun again;
    ASSERT_TRUE (again.start (922, 530)) << again.output();
    std::this_thread::sleep_for (std::chrono::milliseconds (1500));
    ASSERT_TRUE (again.waitForSize ([] { return true; }));
    EXPECT_EQ (again.attributes.height, unmutedHeight);
    bool finished = false;
    const auto output = again.close (finished);
    ASSERT_TRUE (finished) << output;
    EXPECT_EQ (again.app.getExitCode(), 0u) << output;
}

// A window moved over the editor and away, twenty times, the editor left alone between: what it uncovered
// shows the editor again within 50 ms in the median and within 500 ms every time (the editor paints an
// expose as soon as it reads it, not at its next tick, and reads what a round trip left in its queue).
TEST (Standalone, WhatAWindowUncoversRepaintsAtOnce)
{
    vandrel::test::ScopedXdgFolders folders;
    StandaloneRun run;
    ASSERT_NE (run.display, nullptr);
    ASSERT_TRUE (run.start (922, 530)) << run.output();
    // The pointer off the window; the rig's panels built and the editor idle.
    const int screenWidth = DisplayWidth (run.display, DefaultScreen (run.display));
    const int screenHeight = DisplayHeight (run.display, DefaultScreen (run.display));
    XWarpPointer (run.display, 0, DefaultRootWindow (run.display), 0, 0, 0, 0, screenWidth - 1, screenHeight - 1);
    XSync (run.display, False);
    std::this_thread::sleep_for (std::chrono::milliseconds (4000));
    ASSERT_TRUE (run.waitForSize ([] { return true; })) << run.output();

    int x = 0, y = 0;
    Window child = 0;
    XTranslateCoordinates (run.display, run.window, DefaultRootWindow (run.display), 0, 0, &x, &y, &child);
    // The middle of the editor (its 530 rows at the window's foot).
    const int editorTop = y + run.attributes.height - 530;
    const auto cycles = vandrel::test::measureUncoverRepaints (x + run.attributes.width / 2 - 150, editorTop + 165, 300, 200, 20, 300, 3000);
    vandrel::test::expectRepaintedAtOnce (cycles, "standalone");

    bool finished = false;
    const auto output = run.close (finished);
    ASSERT_TRUE (finished) << output;
    EXPECT_EQ (run.app.getExitCode(), 0u) << output;
    EXPECT_FALSE (output.contains ("Sanitizer")) << output;
}
} // namespace

// While the rig cannot play the guitar, the window shows it under a bar that says what is missing (no
// device, no input); its one button opens the audio settings, and once an output and an input are open
// there the bar goes. The device: ALSA's JACK plug-in, its server (a dummy one, paced in real time as a sound
// card) not running at first, as an interface that is unplugged or busy; it starts while the window is open.
namespace
{
// The window of class "Vandrel" titled `name`, searched through the whole tree; 0 if none is mapped.
Window vandrelWindowNamed (Display* display, Window window, const juce::String& name)
{
    XClassHint hint {};
    if (XGetClassHint (display, window, &hint) != 0)
    {
        bool match = hint.res_class != nullptr && juce::String (hint.res_class) == "Vandrel";
        XFree (hint.res_name);
        XFree (hint.res_class);
        // The title as the program sets it (UTF-8, which XFetchName does not return).
        XTextProperty title {};
        if (match && XGetWMName (display, window, &title) != 0 && title.value != nullptr)
        {
            match = juce::String::fromUTF8 ((const char*) title.value, (int) title.nitems) == name;
            XFree (title.value);
        }
        else
        {
            match = false;
        }
        XWindowAttributes attributes {};
        if (match && XGetWindowAttributes (display, window, &attributes) != 0 && attributes.map_state == IsViewable)
            return window;
    }
    Window root, parent, *children = nullptr;
    unsigned int childCount = 0;
    Window found = 0;
    if (XQueryTree (display, window, &root, &parent, &children, &childCount))
    {
        for (unsigned int i = 0; i < childCount && found == 0; ++i)
            found = vandrelWindowNamed (display, children[i], name);
        if (children != nullptr)
            XFree (children);
    }
    return found;
}

// A mapped top-level window of the program that is none of `known` (a pop-up menu); 0 if none.
Window otherProgramWindow (Display* display, std::initializer_list<Window> known)
{
    Window root, parent, *children = nullptr;
    unsigned int childCount = 0;
    Window found = 0;
    if (XQueryTree (display, DefaultRootWindow (display), &root, &parent, &children, &childCount))
    {
        for (unsigned int i = childCount; i-- > 0 && found == 0;)
        {
            if (std::find (known.begin(), known.end(), children[i]) != known.end())
                continue;
            XWindowAttributes attributes {};
            XClassHint hint {};
            if (XGetWindowAttributes (display, children[i], &attributes) == 0 || attributes.map_state != IsViewable
                || XGetClassHint (display, children[i], &hint) == 0)
                continue;
            if (hint.res_class != nullptr && juce::String (hint.res_class) == "Vandrel")
                found = children[i];
            XFree (hint.res_name);
            XFree (hint.res_class);
        }
        if (children != nullptr)
            XFree (children);
    }
    return found;
}

// An environment variable set for the scope (the program inherits this process's environment).
struct ScopedEnvironment
{
    ScopedEnvironment (const char* variable, const juce::String& value) : name (variable)
    {
        if (const char* old = std::getenv (variable))
            previous = juce::String (old);
        ::setenv (variable, value.toRawUTF8(), 1);
    }
    ~ScopedEnvironment()
    {
        if (previous.has_value())
            ::setenv (name, previous->toRawUTF8(), 1);
        else
            ::unsetenv (name);
    }
    const char* name;
    std::optional<juce::String> previous;
};

// A JACK server with the dummy back end (48 kHz, 256-sample periods). Its name is this checkout's own,
// so that a server left behind by a run that was killed is replaced by the next run's. It is stopped as
// its user would stop it (SIGTERM): killed, it would keep its place in JACK's table of servers.
struct DummyJackServer
{
    // Short: JACK 1.9.21's tools fail on names of 24 characters.
    juce::String name = "vandrel-" + juce::String::toHexString (juce::String (VANDREL_SOURCE_DIR).hashCode());
    juce::File log;
    juce::String lastListing;
    pid_t pid = -1;

    explicit DummyJackServer (const juce::File& logFile) : log (logFile) {}

    // Starts it and waits (20 s at most) until its ports are listed.
    bool start()
    {
        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init (&files);
        posix_spawn_file_actions_addopen (&files, 1, log.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2 (&files, 1, 2);
        std::vector<std::string> args { "jackd", "-n", name.toStdString(), "--no-realtime", "-d", "dummy", "-r", "48000", "-p", "256" };
        std::vector<char*> argv;
        for (auto& arg : args)
            argv.push_back (arg.data());
        argv.push_back (nullptr);
        const int failed = posix_spawnp (&pid, "jackd", &files, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy (&files);
        if (failed != 0)
        {
            pid = -1;
            return false;
        }
        for (int i = 0; i < 200 && running(); ++i)
        {
            juce::ChildProcess list;
            if (list.start (juce::StringArray { "jack_lsp", "-s", name }))
            {
                lastListing = list.readAllProcessOutput();
                if (lastListing.contains ("system:playback_1"))
                    return true;
            }
            std::this_thread::sleep_for (std::chrono::milliseconds (100));
        }
        return false;
    }

    bool running() { return pid > 0 && ::waitpid (pid, nullptr, WNOHANG) == 0; }

    ~DummyJackServer()
    {
        if (! running())
            return;
        ::kill (pid, SIGTERM);
        for (int i = 0; i < 100 && running(); ++i)
            std::this_thread::sleep_for (std::chrono::milliseconds (100));
        if (running())
        {
            ::kill (pid, SIGKILL);
            ::waitpid (pid, nullptr, 0);
        }
    }
};

// Rows of the window (top..bottom - 1) that are orange across nearly the whole width: the bars' foot lines.
std::vector<int> orangeLines (const std::vector<juce::uint32>& rgb, int width, int top, int bottom)
{
    std::vector<int> rows;
    for (int y = juce::jmax (top, 0); y < bottom && (size_t) ((y + 1) * width) <= rgb.size(); ++y)
    {
        int count = 0;
        for (int x = 0; x < width; ++x)
            count += near (rgb[(size_t) (y * width + x)], 0xdc8931, 6) ? 1 : 0;
        if (count >= width - 16)
            rows.push_back (y);
    }
    return rows;
}

// Checks the bar whose foot line is row `line`: dark, its light text at the left, its button at the right
// end orange (not the theme's dark grey) with black text. Returns the button's box.
juce::Rectangle<int> expectThemedBar (const std::vector<juce::uint32>& rgb, int width, int line, const char* which)
{
    constexpr juce::uint32 orange = 0xdc8931, dark = 0x29292b;
    const int top = line - 29;
    EXPECT_TRUE (near (rgb[(size_t) ((top + 15) * width + 4)], dark, 6)) << which;
    const auto text = boxOf (rgb, width, top, line, 0xe6e6e6);
    EXPECT_FALSE (text.isEmpty()) << which;
    EXPECT_LT (text.getX(), 20) << which;
    EXPECT_LT (text.getRight(), width - 120) << which;
    const auto button = boxOf (rgb, width, top, line, orange);
    EXPECT_GE (button.getX(), width - 130) << which << " " << button.toString();
    EXPECT_GE (button.getRight(), width - 12) << which << " " << button.toString();
    EXPECT_GE (button.getWidth(), 100) << which << " " << button.toString();
    EXPECT_GE (button.getHeight(), 18) << which << " " << button.toString();
    const auto buttonText = boxOf (rgb, width, button.getY(), button.getBottom(), 0x000000);
    EXPECT_TRUE (! buttonText.isEmpty() && button.contains (buttonText)) << which << ": the button's text " << buttonText.toString();
    return button;
}

// The box of the bar's text (its light pixels) in the bar whose foot line is row `line`.
juce::Rectangle<int> barText (const std::vector<juce::uint32>& rgb, int width, int line)
{
    return boxOf (rgb, width, line - 29, line, 0xe6e6e6);
}

// The window's place on the screen and its size.
juce::Rectangle<int> onScreen (Display* display, Window window)
{
    XWindowAttributes attributes {};
    if (XGetWindowAttributes (display, window, &attributes) == 0)
        return {};
    int x = 0, y = 0;
    Window child = 0;
    XTranslateCoordinates (display, window, DefaultRootWindow (display), 0, 0, &x, &y, &child);
    return { x, y, attributes.width, attributes.height };
}

// A window of ours in one colour that no window of the program paints, at `area` of the screen.
struct ColourWindow
{
    ColourWindow (Display* d, juce::Rectangle<int> area, unsigned long colour) : display (d)
    {
        XSetWindowAttributes attributes {};
        attributes.override_redirect = True;
        attributes.background_pixel = colour;
        window = XCreateWindow (display, DefaultRootWindow (display), area.getX(), area.getY(), (unsigned) area.getWidth(),
                                (unsigned) area.getHeight(), 0, CopyFromParent, InputOutput, CopyFromParent,
                                CWOverrideRedirect | CWBackPixel, &attributes);
        XMapRaised (display, window);
        XSync (display, False);
    }
    ~ColourWindow()
    {
        XDestroyWindow (display, window);
        XSync (display, False);
    }
    Display* display;
    Window window = 0;
};

TEST (Standalone, TheBarSaysWhatTheRigLacksUntilAnOutputAndAnInputAreOpen)
{
    vandrel::test::ScopedXdgFolders folders;
    DummyJackServer jack (folders.configHome().getChildFile ("jackd.log"));
    const auto alsaConfig = folders.configHome().getChildFile ("alsa-jack.conf");
    ASSERT_TRUE (alsaConfig.replaceWithText ("pcm.vandreljack {\n"
                                             "    type jack\n"
                                             "    playback_ports { 0 system:playback_1 1 system:playback_2 }\n"
                                             "    capture_ports { 0 system:capture_1 1 system:capture_2 }\n"
                                             "    hint { show on description \"Vandrel JACK\" }\n"
                                             "}\n"));
    // The panel images, as ./run.sh installs them: the pack drawn for the test run.
    const juce::File pack (juce::SystemStats::getEnvironmentVariable ("VANDREL_PANEL_PACK", {}));
    ASSERT_TRUE (pack.existsAsFile()) << "VANDREL_PANEL_PACK names no pack (ctest's panel_pack draws it): \""
                                      << pack.getFullPathName() << "\"";
    const auto dataFolder = folders.dataHome().getChildFile ("Brastok/VandrelData");
    ASSERT_TRUE (dataFolder.createDirectory());
    ASSERT_TRUE (pack.copyFileTo (dataFolder.getChildFile ("newgfx.dat")));
    const ScopedEnvironment alsa ("ALSA_CONFIG_PATH", alsaConfig.getFullPathName());
    const ScopedEnvironment server ("JACK_DEFAULT_SERVER", jack.name);
    const ScopedEnvironment noStart ("JACK_NO_START_SERVER", "1");

    StandaloneRun run;
    ASSERT_NE (run.display, nullptr);
    // The atoms of a window manager's protocols exist, as on a desktop: without them the framework's
    // every look at a window's state is an X error that it prints, and the program's output, read at
    // its end only, would fill its pipe and stop the program.
    for (const char* atom : { "WM_STATE", "WM_CHANGE_STATE", "WM_TAKE_FOCUS", "_NET_WM_PING", "_NET_WM_STATE",
                              "_NET_WM_STATE_HIDDEN", "_NET_WM_WINDOW_TYPE", "_NET_FRAME_EXTENTS" })
        XInternAtom (run.display, atom, False);
    XSync (run.display, False);
    {
        // JACK's client library stays loaded for the program's life: the small blocks it leaves behind are
        // then found in it (LeakSanitizer's suppressions), not in a module ALSA has unloaded.
        const ScopedEnvironment preload ("LD_PRELOAD", "libjack.so.0");
        ASSERT_TRUE (run.start (922, 530 + 60)) << run.output();
    }
    // The pointer away from the window (a button under it would be drawn lit).
    XWarpPointer (run.display, 0, DefaultRootWindow (run.display), 0, 0, 0, 0, 0, 0);
    XSync (run.display, False);
    // First start: the no-device bar above the muted-input bar, the editor below them.
    int width = 0, height = 0;
    std::vector<juce::uint32> shown;
    std::vector<int> lines;
    for (int i = 0; i < 100 && lines.size() < 2; ++i)
    {
        if (i > 0)
            std::this_thread::sleep_for (std::chrono::milliseconds (200));
        ASSERT_TRUE (run.waitForSize ([] { return true; })) << run.output();
        width = run.attributes.width;
        height = run.attributes.height;
        shown = run.pixels();
        lines = orangeLines (shown, width, 0, height - 530);
    }
    // The rig's views fill in once the default gear is built.
    std::this_thread::sleep_for (std::chrono::milliseconds (3000));
    shown = run.pixels();
    savePixels (shown, width, height, "no-device");
    ASSERT_EQ (lines.size(), 2u) << width << "x" << height;
    // The editor right below the bars (the window's frame below it).
    const int editorTop = lines[1] + 1;
    EXPECT_LE (height - 530 - editorTop, 8);
    EXPECT_EQ (lines[0], lines[1] - 30);
    const auto settingsButton = expectThemedBar (shown, width, lines[0], "no-device bar");
    expectThemedBar (shown, width, lines[1], "muted-input bar");
    const int noDeviceText = barText (shown, width, lines[0]).getWidth();

    // The button opens the audio settings; the device is there now.
    ASSERT_TRUE (jack.start()) << jack.name << ": " << jack.log.loadFileAsString() << "\n" << jack.lastListing;
    run.click (settingsButton.getCentreX(), settingsButton.getCentreY());
    Window dialog = 0;  // the settings scan the devices first: several seconds on a busy machine
    for (int i = 0; i < 600 && dialog == 0; ++i)
    {
        std::this_thread::sleep_for (std::chrono::milliseconds (100));
        if (i % 10 == 9)
            run.nudge();  // the click's release may wait unseen in the program's queue (see nudge)
        dialog = vandrelWindowNamed (run.display, DefaultRootWindow (run.display), "Audio/MIDI Settings");
    }
    ASSERT_NE (dialog, 0u) << run.output();
    std::this_thread::sleep_for (std::chrono::milliseconds (1000));
    const Window mainWindow = run.window;
    const auto dialogArea = onScreen (run.display, dialog);
    ASSERT_FALSE (dialogArea.isEmpty());

    // Under the settings, where they grow, a window in a colour the program never paints (the test display
    // keeps nothing of a covered window: a part the program does not paint shows what lies under it).
    std::optional<ColourWindow> under;
    under.emplace (run.display, dialogArea.withHeight (dialogArea.getHeight() + 300), vandrel::test::coverColour);
    XRaiseWindow (run.display, dialog);
    XSync (run.display, False);

    // Chooses item `first` (else the last: "<< none >>") of the device list whose row is at `rowY` in the
    // settings, until `done` holds (at most 6 tries: a click on a framework menu's item is sometimes not
    // taken, as the menu watches the button's real state, which clicks sent to a window do not change).
    const auto choose = [&] (int rowY, bool first, const std::function<bool()>& done) {
        for (int attempt = 0; attempt < 6 && ! done(); ++attempt)
        {
            Window menu = otherProgramWindow (run.display, { mainWindow, dialog, under.has_value() ? under->window : 0 });
            if (menu == 0)
            {
                run.window = dialog;
                run.click (240, rowY);
                for (int i = 0; i < 50 && menu == 0; ++i)
                {
                    std::this_thread::sleep_for (std::chrono::milliseconds (100));
                    menu = otherProgramWindow (run.display, { mainWindow, dialog, under.has_value() ? under->window : 0 });
                }
                std::this_thread::sleep_for (std::chrono::milliseconds (300));
            }
            if (menu == 0)
                continue;
            XWindowAttributes menuAttributes {};
            XGetWindowAttributes (run.display, menu, &menuAttributes);
            run.window = menu;
            run.click (menuAttributes.width / 2, first ? 10 : menuAttributes.height - 10);
            for (int i = 0; i < 60 && ! done(); ++i)
                std::this_thread::sleep_for (std::chrono::milliseconds (50));
        }
        run.window = mainWindow;
        return done();
    };
    const auto dialogHeight = [&] { return onScreen (run.display, dialog).getHeight(); };
    const int smallHeight = dialogHeight();
    const auto barTextWidth = [&] {
        XWindowAttributes now {};
        if (XGetWindowAttributes (run.display, mainWindow, &now) == 0)
            return -1;
        run.attributes = now;
        const auto rgb = run.pixels();
        const auto bars = orangeLines (rgb, now.width, 0, now.height - 530);
        return bars.size() == 2 ? barText (rgb, now.width, bars[0]).getWidth() : 0;
    };

    // Twenty times: the output picked, the settings grow and are painted whole at once, and the bar says the
    // input is missing; then no output again.
    std::vector<double> paintedAfter;
    int grown = 0;
    for (int pick = 0; pick < 20; ++pick)
    {
        SCOPED_TRACE ("pick " + std::to_string (pick + 1));
        if (! choose (63, true, [&] { return dialogHeight() > smallHeight + 40; }))
        {
            ADD_FAILURE() << "the settings did not grow: " << dialogHeight() << " rows, " << smallHeight << " before";
            break;
        }
        ++grown;
        const auto seen = std::chrono::steady_clock::now();
        double took = 0.0;
        for (;;)
        {
            const auto area = onScreen (run.display, dialog);
            const int left = vandrel::test::pixelsOfColour (run.display, area.getX(), area.getY(), area.getWidth(), area.getHeight(),
                                                            vandrel::test::coverColour);
            took = std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - seen).count();
            if (left == 0 || took > 3000.0)
                break;
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        }
        paintedAfter.push_back (took);
        EXPECT_LE (took, 500.0) << "the grown settings were not painted whole";

        // The bar now says the input is missing: a longer text than without a device.
        int text = 0;
        for (int i = 0; i < 40 && (text = barTextWidth()) <= noDeviceText + 40; ++i)
            std::this_thread::sleep_for (std::chrono::milliseconds (50));
        EXPECT_GT (text, noDeviceText + 40) << "the bar's text, " << noDeviceText << " px wide without a device";
        if (pick == 0)
        {
            const auto area = onScreen (run.display, dialog);
            run.window = dialog;
            run.attributes.width = area.getWidth();
            run.attributes.height = area.getHeight();
            savePixels (run.pixels(), area.getWidth(), area.getHeight(), "settings-after-output");
            run.window = mainWindow;
            ASSERT_TRUE (run.waitForSize ([] { return true; }));
        }
        if (pick == 19)
            break;  // the output stays for the input's turn
        if (! choose (63, false, [&] { return dialogHeight() <= smallHeight; }))
        {
            ADD_FAILURE() << "the settings did not shrink: " << dialogHeight() << " rows, " << smallHeight << " before";
            break;
        }
        for (int i = 0; i < 40 && barTextWidth() != noDeviceText; ++i)
            std::this_thread::sleep_for (std::chrono::milliseconds (50));
        EXPECT_EQ (barTextWidth(), noDeviceText) << "no device: the bar says so again";
    }
    EXPECT_EQ (grown, 20);
    if (! paintedAfter.empty())
    {
        std::sort (paintedAfter.begin(), paintedAfter.end());
        std::printf ("grown settings painted whole after %.1f ms (median), %.1f ms (worst) over %d picks\n",
                     paintedAfter[paintedAfter.size() / 2], paintedAfter.back(), (int) paintedAfter.size());
    }

    // The window with an output and no input, nothing over it (the settings below it for the while).
    under.reset();
    XLowerWindow (run.display, dialog);
    XSync (run.display, False);
    std::this_thread::sleep_for (std::chrono::milliseconds (500));
    ASSERT_TRUE (run.waitForSize ([] { return true; }));
    savePixels (run.pixels(), run.attributes.width, run.attributes.height, "output-without-input");
    XRaiseWindow (run.display, dialog);
    XSync (run.display, False);
    std::this_thread::sleep_for (std::chrono::milliseconds (300));

    // The input picked too (the list below the output's): the bar goes and the window loses its height.
    const auto barGone = [&] {
        XWindowAttributes now {};
        return XGetWindowAttributes (run.display, mainWindow, &now) != 0 && now.height == height - 30;
    };
    EXPECT_TRUE (choose (93, true, barGone)) << "the input's list";
    EXPECT_TRUE (run.waitForSize ([&] { return run.attributes.height == height - 30; }))
        << "window " << run.attributes.width << "x" << run.attributes.height << ", was " << width << "x" << height;

    // The settings close (as a window manager closes them), uncovering the editor.
    XEvent close {};
    close.xclient.type = ClientMessage;
    close.xclient.window = dialog;
    close.xclient.message_type = run.protocols;
    close.xclient.format = 32;
    close.xclient.data.l[0] = (long) run.deleteWindow;
    close.xclient.data.l[1] = CurrentTime;
    XSendEvent (run.display, dialog, False, NoEventMask, &close);
    XFlush (run.display);
    bool settingsClosed = false;
    for (int i = 0; i < 600 && ! settingsClosed; ++i)
    {
        std::this_thread::sleep_for (std::chrono::milliseconds (100));
        settingsClosed = vandrelWindowNamed (run.display, DefaultRootWindow (run.display), "Audio/MIDI Settings") == 0;
    }
    ASSERT_TRUE (settingsClosed) << "the audio settings did not close\n" << run.output();
    // The rig looked as it does with a device: the editor's 530 rows, 30 higher now, hardly differ from
    // before (silence: no meter moves). A loaded machine may repaint what the settings covered late.
    ASSERT_EQ (run.attributes.width, width);
    std::vector<juce::uint32> playing;
    int moved = width * 530;
    for (int i = 0; i < 50 && moved >= width * 530 / 100; ++i)
    {
        std::this_thread::sleep_for (std::chrono::milliseconds (200));
        ASSERT_TRUE (run.waitForSize ([] { return true; })) << run.output();
        ASSERT_EQ (run.attributes.height, height - 30);
        playing = run.pixels();
        moved = 0;
        for (int y = 0; y < 530; ++y)
            for (int x = 0; x < width; ++x)
                moved += near (shown[(size_t) ((editorTop + y) * width + x)],
                               playing[(size_t) ((editorTop - 30 + y) * width + x)], 8) ? 0 : 1;
    }
    savePixels (playing, width, height - 30, "device-opened");
    EXPECT_LT (moved, width * 530 / 100) << "pixels of the editor that changed when the device opened";
    const auto linesNow = orangeLines (playing, width, 0, editorTop - 30);
    ASSERT_EQ (linesNow.size(), 1u);
    expectThemedBar (playing, width, linesNow[0], "muted-input bar");

    bool finished = false;
    const auto output = run.close (finished);
    ASSERT_TRUE (finished) << output;
    EXPECT_EQ (run.app.getExitCode(), 0u) << output;
    EXPECT_FALSE (output.contains ("Sanitizer")) << output;
}
} // namespace
