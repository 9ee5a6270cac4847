// Kept apart from the other helpers: the X headers define macros (None, Bool, Status) that clash with
// other code.
#include <X11/Xlib.h>

#include <initializer_list>

namespace vandrel::test
{
// A display without a window manager lacks atoms that the framework looks up once, when it first
// connects, and then sets on its windows without checking them (an unknown atom ends the process with
// BadAtom). Interning them on a connection kept open for the life of the process makes them exist; it
// must happen before the framework connects, so it also runs when the program starts. Returns false
// without a display.
bool prepareTestDisplay()
{
    static Display* const display = []
    {
        auto* d = XOpenDisplay (nullptr);
        if (d != nullptr)
        {
            for (auto* name : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE",
                                "WM_STATE", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN", "_NET_WM_STATE_SKIP_TASKBAR",
                                "_NET_WM_STATE_ABOVE", "_NET_WM_STATE_FULLSCREEN", "_NET_WM_WINDOW_TYPE",
                                "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_WINDOW_TYPE_COMBO" })
                XInternAtom (d, name, False);
            // The server may have served an earlier test: the pointer starts where a fresh one puts it.
            const auto screen = DefaultScreen (d);
            XWarpPointer (d, 0, RootWindow (d, screen), 0, 0, 0, 0, DisplayWidth (d, screen) / 2, DisplayHeight (d, screen) / 2);
            XSync (d, False);
        }
        return d;
    }();
    return display != nullptr;
}

namespace
{
const bool preparedAtStart = prepareTestDisplay();
}
} // namespace vandrel::test
