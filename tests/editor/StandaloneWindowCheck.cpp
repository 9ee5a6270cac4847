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

#include <chrono>
#include <functional>
#include <vector>
#include <thread>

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
} // namespace
