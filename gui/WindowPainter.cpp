// JUCE's X headers and its window system's declarations come with this define; this file alone compiles
// without the shared precompiled header (gui/CMakeLists.txt), which leaves them out.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "gui/WindowPainter.h"

#include <juce_events/native/juce_linux_EventLoopInternal.h>

#include <atomic>
#include <map>
#include <utility>

namespace juce
{
// JUCE's hooks for its OpenGL contexts (juce_linux_Windowing.cpp): the component's handleCommandMessage (0)
// runs at each expose event of the peer's window, before the exposed area is added to what waits to be painted.
void juce_LinuxAddRepaintListener (ComponentPeer*, Component*);
void juce_LinuxRemoveRepaintListener (ComponentPeer*, Component*);
} // namespace juce

namespace vandrel
{
namespace
{
std::atomic<int> requests { 0 };

// The display connection of JUCE's window system, or null (no X display, none opened yet).
::Display* jucesDisplay()
{
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    if (windowSystem == nullptr || ! windowSystem->isX11Available())
        return nullptr;
    return windowSystem->getDisplay();
}
} // namespace

// Sits on a watched window's top-level component, where JUCE asks it about every repaint that reaches
// the window; the top-level component has a native peer, so JUCE never paints through it.
class WindowPainter::Hook final : public juce::CachedComponentImage
{
public:
    explicit Hook (juce::Component& c) : component (c) {}

    // Painted as a child (it lost its peer before the watcher took this away): as without it.
    void paint (juce::Graphics& g) override { component.paintEntireComponent (g, false); }
    bool invalidateAll() override { return request(); }
    bool invalidate (const juce::Rectangle<int>&) override { return request(); }
    void releaseResources() override {}

private:
    static bool request();

    juce::Component& component;
};

// The frame timer: runs while a repaint waits or a window other than an editor's shows. Lives from the
// first editor to JUCE's shutdown, so that a window left open after the last editor still paints.
class WindowPainter::Pump final : private juce::Timer, private juce::AsyncUpdater, public juce::DeletedAtShutdown
{
public:
    static inline Pump* instance = nullptr;

    static Pump& get()
    {
        if (instance == nullptr)
            instance = new Pump();
        return *instance;
    }

    ~Pump() override
    {
        stopTimer();
        cancelPendingUpdate();
        for (auto* peer : listened)
            if (juce::ComponentPeer::isValidPeer (peer))
                juce::juce_LinuxRemoveRepaintListener (peer, &exposes);
        if (instance == this)
            instance = nullptr;
    }

    // Hears the expose events of `peer`'s window from now on.
    void listenTo (juce::ComponentPeer& peer)
    {
        if (listened.addIfNotAlreadyThere (&peer))
            juce::juce_LinuxAddRepaintListener (&peer, &exposes);
    }

    // Hands JUCE the events of its display connection that wait in the library's queue while the
    // descriptor shows nothing (taken in by a round trip since JUCE last read). [message thread]
    static void readQueuedEvents()
    {
        auto* display = jucesDisplay();
        if (display == nullptr)
            return;
        auto* x = juce::X11Symbols::getInstance();
        int queued = 0;
        {
            const juce::XWindowSystemUtilities::ScopedXLock lock;
            queued = x->xEventsQueued (display, QueuedAlready);
        }
        if (queued > 0)
            juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (x->xConnectionNumber (display));
    }

    // A repaint was asked of a watched window: painted within a frame.
    void requested()
    {
        if (! isTimerRunning())
            startTimer (frameMilliseconds);
    }

    // Paints every window's pending regions; the timer runs on only while there is more to come.
    void paintAll()
    {
        if (paintEveryWindow())
        {
            if (! isTimerRunning())
                startTimer (frameMilliseconds);
        }
        else
            stopTimer();
    }

    bool pumping() const { return isTimerRunning(); }

    // The displays name no refresh rate: a JUCE window made or moved from now on reads a negative rate
    // and stops its frame timer (JUCE's startTimerHz stops a timer at a rate of zero or below). Done
    // again at each paint, as JUCE reads the displays afresh when the screens change; true if a display
    // named a rate again.
    static bool quietDisplays()
    {
        bool changed = false;
        auto& displays = const_cast<juce::Displays&> (juce::Desktop::getInstance().getDisplays());
        for (auto& display : displays.displays)
            if (display.verticalFrequencyHz != quietRate)
            {
                display.verticalFrequencyHz = quietRate;
                changed = true;
            }
        return changed;
    }

    // A watched window was made before the displays went quiet (the standalone's window is) and still
    // runs its frame timer: it reads the displays again at the next paint.
    void rereadSoon()
    {
        rereadPending = true;
        requested();
    }

private:
    static constexpr double quietRate = -1.0;

    Pump() { quietDisplays(); }

    // Told of each expose of a window it listens to, as JUCE reads the event: the window is painted once
    // JUCE has read every event that came with it (the message comes after the connection's callback).
    struct ExposeListener final : juce::Component
    {
        explicit ExposeListener (Pump& p) : pump (p) {}
        void handleCommandMessage (int) override { pump.triggerAsyncUpdate(); }
        Pump& pump;
    };

    bool rereadPending = false;
    ExposeListener exposes { *this };
    juce::Array<juce::ComponentPeer*> listened;     // compared, never used once gone
    std::map<juce::ComponentPeer*, juce::Rectangle<int>> sizes; // each window's size at its last paint

    void timerCallback() override
    {
        paintAll();
        readQueuedEvents();
    }

    void handleAsyncUpdate() override
    {
        paintAll();
        readQueuedEvents();
    }

    // A window whose size changed is painted whole: JUCE asks for the repaint of a resized window before
    // its peer takes the new size, so that the request covers the old area alone, and a window manager
    // may tell of the new area before it tells of the new size.
    void repaintResized (juce::ComponentPeer& peer)
    {
        const auto area = peer.getBounds().withZeroOrigin();
        auto& known = sizes[&peer];
        if (known != area)
        {
            if (! known.isEmpty())
                peer.repaint (area);
            known = area;
        }
    }

    // Makes the watched windows read the displays again, as JUCE does at each ConfigureNotify, so that
    // their frame timers stop: an event that says nothing new (JUCE asks the server for the geometry)
    // and raises nothing (no sibling above) is sent to each, and JUCE's reader of the connection handles
    // it now (it may already sit in the library's queue, where the descriptor no longer tells of it).
    static void rereadDisplays (const juce::Array<juce::ComponentPeer*>& peers)
    {
        auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
        if (peers.isEmpty() || windowSystem == nullptr || ! windowSystem->isX11Available() || windowSystem->getDisplay() == nullptr)
            return;
        auto* display = windowSystem->getDisplay();
        auto* x = juce::X11Symbols::getInstance();
        {
            const juce::XWindowSystemUtilities::ScopedXLock lock;
            for (auto* peer : peers)
            {
                const auto window = (::Window) peer->getNativeHandle();
                XEvent event {};
                event.xconfigure.type = ConfigureNotify;
                event.xconfigure.send_event = True;
                event.xconfigure.display = display;
                event.xconfigure.event = window;
                event.xconfigure.window = window;
                event.xconfigure.above = 0;
                x->xSendEvent (display, window, False, StructureNotifyMask, &event);
            }
            x->xSync (display, False);
        }
        juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (x->xConnectionNumber (display));
    }

    // What JUCE's frame timer did for each window, for all of them; true while a window other than an
    // editor's shows or a paint had to wait for the server to take the last one.
    bool paintEveryWindow()
    {
        const bool rateCameBack = quietDisplays();
        if (std::exchange (rereadPending, false) || rateCameBack)
        {
            juce::Array<juce::ComponentPeer*> watched;
            for (int i = 0; i < juce::ComponentPeer::getNumPeers(); ++i)
                if (auto* peer = juce::ComponentPeer::getPeer (i); dynamic_cast<Hook*> (peer->getComponent().getCachedComponentImage()) != nullptr)
                    watched.add (peer);
            rereadDisplays (watched);
        }
        bool more = false;
        auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
        const bool x11 = windowSystem != nullptr && windowSystem->isX11Available();
        // A paint may make or remove windows: the list is taken first, each checked before its turn.
        juce::Array<juce::ComponentPeer*> peers;
        for (int i = 0; i < juce::ComponentPeer::getNumPeers(); ++i)
            peers.add (juce::ComponentPeer::getPeer (i));
        forgetGone();
        for (auto* peer : peers)
        {
            if (! juce::ComponentPeer::isValidPeer (peer))
                continue;
            listenTo (*peer);
            repaintResized (*peer);
            auto& top = peer->getComponent();
            if (top.isVisible() && dynamic_cast<Hook*> (top.getCachedComponentImage()) == nullptr)
                more = true;
            if (x11)
            {
                const auto window = (::Window) peer->getNativeHandle();
                windowSystem->processPendingPaintsForWindow (window);
                if (windowSystem->getNumPaintsPendingForWindow (window) > 0)
                {
                    more = true;
                    continue;
                }
            }
            peer->performAnyPendingRepaintsNow();
        }
        // JUCE hands a painted image to the server in a request it does not send: without a flush it would
        // wait in the library's buffer until the next request that reads the connection (up to a tick).
        if (auto* display = jucesDisplay())
        {
            const juce::XWindowSystemUtilities::ScopedXLock lock;
            juce::X11Symbols::getInstance()->xFlush (display);
        }
        return more;
    }

    // Windows gone since the last paint: a new one may come at the same address.
    void forgetGone()
    {
        for (int i = listened.size(); --i >= 0;)
            if (! juce::ComponentPeer::isValidPeer (listened.getUnchecked (i)))
                listened.remove (i);
        for (auto it = sizes.begin(); it != sizes.end();)
            it = juce::ComponentPeer::isValidPeer (it->first) ? std::next (it) : sizes.erase (it);
    }
};

bool WindowPainter::Hook::request()
{
    requests.fetch_add (1, std::memory_order_relaxed);
    if (Pump::instance != nullptr)
        Pump::instance->requested();
    return true;
}

// Puts a Hook on the editor's top-level component whenever the editor's peer changes, and takes it away.
class WindowPainter::Watch final : private juce::ComponentMovementWatcher
{
public:
    explicit Watch (juce::Component& c) : juce::ComponentMovementWatcher (&c), editor (c) { rehook(); }
    ~Watch() override { unhook(); }

private:
    void componentPeerChanged() override { rehook(); }
    void componentMovedOrResized (bool, bool) override {}
    void componentVisibilityChanged() override {}

    void rehook()
    {
        auto* peer = editor.getPeer();
        auto* top = peer != nullptr ? &peer->getComponent() : nullptr;
        if (top == hooked.getComponent())
            return;
        unhook();
        // A window that caches its image already keeps JUCE's own painting.
        if (top == nullptr || top->getCachedComponentImage() != nullptr)
            return;
        hook = new Hook (*top);
        hooked = top;
        top->setCachedComponentImage (hook);  // the component owns it
        Pump::get().listenTo (*peer);
        Pump::get().rereadSoon();
    }

    void unhook()
    {
        if (auto* top = hooked.getComponent(); top != nullptr && top->getCachedComponentImage() == hook)
            top->setCachedComponentImage (nullptr);
        hooked = nullptr;
        hook = nullptr;
    }

    juce::Component& editor;
    juce::Component::SafePointer<juce::Component> hooked;
    Hook* hook = nullptr;  // owned by `hooked`; compared, never used
};

WindowPainter::WindowPainter (juce::Component& editor)
{
    // The editor's window, made after this, runs no frame timer.
    Pump::get();
    Pump::quietDisplays();
    watch = std::make_unique<Watch> (editor);
}

WindowPainter::~WindowPainter()
{
    watch = nullptr;
    // What the editor leaves on the screen (a dialog it opened) still paints.
    if (Pump::instance != nullptr)
        Pump::instance->paintAll();
}

void WindowPainter::paintPending()
{
    if (Pump::instance == nullptr)
        return;
    Pump::instance->paintAll();
    Pump::readQueuedEvents();
}

int WindowPainter::requestsSoFar() noexcept { return requests.load (std::memory_order_relaxed); }

bool WindowPainter::isPumping() { return Pump::instance != nullptr && Pump::instance->pumping(); }
} // namespace vandrel
