// The standalone application on the test display: its window opens with the editor, and a close
// request as a window manager sends it (WM_DELETE_WINDOW) ends the program cleanly (under the
// sanitizers: no leak, no error) with the editor's size in "settings.ini".

#include "core/SettingsFile.h"
#include "core/UserFile.h"
#include "tests/support/TestFolders.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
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

TEST (Standalone, OpensTheEditorAndKeepsItsSizeWhenClosedLikeByAWindowManager)
{
    vandrel::test::ScopedXdgFolders folders;
    // Our connection keeps the server from resetting; the close protocol's atoms exist before the
    // program starts, as a window manager would have made them.
    Display* display = XOpenDisplay (nullptr);
    ASSERT_NE (display, nullptr);
    const auto previousHandler = XSetErrorHandler (noteXError);
    const Atom protocols = XInternAtom (display, "WM_PROTOCOLS", False);
    const Atom deleteWindow = XInternAtom (display, "WM_DELETE_WINDOW", False);
    XSync (display, False);

    juce::ChildProcess app;
    ASSERT_TRUE (app.start (juce::StringArray { VANDREL_STANDALONE_BINARY }, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr));

    Window window = 0;
    for (int i = 0; i < 600 && window == 0 && app.isRunning(); ++i)
    {
        std::this_thread::sleep_for (std::chrono::milliseconds (100));
        window = vandrelWindow (display, DefaultRootWindow (display));
    }
    ASSERT_NE (window, (Window) 0) << app.readAllProcessOutput();
    // The window grows to hold the editor once the program has built it.
    XWindowAttributes attributes {};
    for (int i = 0; i < 300 && app.isRunning(); ++i)
    {
        lastXError = 0;
        if (window != 0 && (XGetWindowAttributes (display, window, &attributes) == 0 || lastXError != 0))
            attributes = {};
        if (window != 0 && attributes.map_state == IsViewable && attributes.width >= 922 && attributes.height >= 530)
            break;
        // A window found during start-up may have gone: look again.
        if (lastXError != 0 || window == 0)
            window = vandrelWindow (display, DefaultRootWindow (display));
        std::this_thread::sleep_for (std::chrono::milliseconds (100));
    }
    ASSERT_NE (window, (Window) 0) << app.readAllProcessOutput();
    EXPECT_EQ (attributes.map_state, IsViewable);
    EXPECT_GE (attributes.width, 922);
    EXPECT_GE (attributes.height, 530);

    // Let the editor settle (its scans and first timer ticks), then close.
    std::this_thread::sleep_for (std::chrono::milliseconds (1500));
    XEvent close {};
    close.xclient.type = ClientMessage;
    close.xclient.window = window;
    close.xclient.message_type = protocols;
    close.xclient.format = 32;
    close.xclient.data.l[0] = (long) deleteWindow;
    close.xclient.data.l[1] = CurrentTime;
    XSendEvent (display, window, False, NoEventMask, &close);
    XFlush (display);

    const bool finished = app.waitForProcessToFinish (60000);
    const auto output = app.readAllProcessOutput();
    if (! finished)
        app.kill();
    XCloseDisplay (display);
    XSetErrorHandler (previousHandler);
    ASSERT_TRUE (finished) << output;
    EXPECT_EQ (app.getExitCode(), 0u) << output;
    EXPECT_FALSE (output.contains ("Sanitizer")) << output;

    const auto settingsFile = folders.configHome().getChildFile ("Brastok/Vandrel/settings.ini");
    vandrel::UserFile file (settingsFile, vandrel::maxSettingsBytes);
    const auto settings = vandrel::readSettingsTree (file);
    EXPECT_EQ ((int) settings["width"], 922);
    EXPECT_EQ ((int) settings["height"], 530);
}
} // namespace
