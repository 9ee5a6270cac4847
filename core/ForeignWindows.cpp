// JUCE's X headers and its window system's declarations come with this define; this file alone compiles
// without the shared precompiled header (core/CMakeLists.txt), which leaves them out.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "core/ForeignWindows.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>

namespace RadeRedavuvo2::ForeignWindows
{
#if JUCE_LINUX || JUCE_BSD
namespace
{
// Editors of this copy of the plug-in alive now; changed on the message thread or with it locked.
std::atomic<int> editorsOpen { 0 };
// Whether this file made the connection deaf and has not undone it.
std::atomic<bool> deaf { false };

// JUCE's connection and the root window whose children it asked to hear of; none before JUCE opened one.
struct Connection
{
    ::Display* display = nullptr;
    ::Window root = 0;
};

Connection connection()
{
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    if (windowSystem == nullptr || ! windowSystem->isX11Available() || windowSystem->getDisplay() == nullptr)
        return {};
    auto* display = windowSystem->getDisplay();
    auto* x = juce::X11Symbols::getInstance();
    return { display, x->xRootWindow (display, x->xDefaultScreen (display)) };
}

// [message thread]
void becomeDeaf()
{
    if (editorsOpen.load() > 0)
        return;
    const auto c = connection();
    if (c.display == nullptr)
        return;
    auto* x = juce::X11Symbols::getInstance();
    const juce::XWindowSystemUtilities::ScopedXLock lock;
    x->xSelectInput (c.display, c.root, NoEventMask);
    // The round trip reads every event the server sent before the change into the queue; those about the
    // root's children are dropped before JUCE's loop sees them.
    x->xSync (c.display, False);
    XEvent event;
    while (x->xCheckWindowEvent (c.display, c.root, SubstructureNotifyMask, &event))
    {
    }
    deaf = true;
}

// [message thread, or with it locked]
void hearAgain()
{
    if (! deaf.exchange (false))
        return;
    const auto c = connection();
    if (c.display == nullptr)
        return;
    auto* x = juce::X11Symbols::getInstance();
    const juce::XWindowSystemUtilities::ScopedXLock lock;
    x->xSelectInput (c.display, c.root, SubstructureNotifyMask);  // as JUCE asked when it opened the connection
    x->xFlush (c.display);
}

void postBecomeDeaf()
{
    if (auto* messages = juce::MessageManager::getInstanceWithoutCreating())
        messages->callAsync ([] { becomeDeaf(); });
}
} // namespace

void ignoreWhileNoEditor()
{
    if (auto* messages = juce::MessageManager::getInstanceWithoutCreating(); messages != nullptr && messages->isThisTheMessageThread())
        becomeDeaf();
    else
        postBecomeDeaf();
}

EditorPresence::EditorPresence (bool inWrapper) : inPluginWrapper (inWrapper)
{
    ++editorsOpen;
    hearAgain();
}

EditorPresence::~EditorPresence()
{
    // Posted: the editor's window goes after its members.
    if (--editorsOpen == 0 && inPluginWrapper)
        postBecomeDeaf();
}
#else
void ignoreWhileNoEditor() {}
EditorPresence::EditorPresence (bool inWrapper) : inPluginWrapper (inWrapper) {}
EditorPresence::~EditorPresence() {}
#endif
} // namespace RadeRedavuvo2::ForeignWindows
