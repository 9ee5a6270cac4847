// JUCE's X headers and its window system's declarations come with this define; this file alone compiles
// without the shared precompiled header (gui/CMakeLists.txt), which leaves them out.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "gui/WindowPainter.h"

#include <juce_events/native/juce_linux_EventLoopInternal.h>

#include <atomic>
#include <utility>

namespace vandrel
{
namespace
{
std::atomic<int> requests { 0 };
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
class WindowPainter::Pump final : private juce::Timer, public juce::DeletedAtShutdown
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
        if (instance == this)
            instance = nullptr;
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

    bool rereadPending = false;

    void timerCallback() override { paintAll(); }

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
        for (auto* peer : peers)
        {
            if (! juce::ComponentPeer::isValidPeer (peer))
                continue;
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
        return more;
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
    if (Pump::instance != nullptr)
        Pump::instance->paintAll();
}

int WindowPainter::requestsSoFar() noexcept { return requests.load (std::memory_order_relaxed); }

bool WindowPainter::isPumping() { return Pump::instance != nullptr && Pump::instance->pumping(); }
} // namespace vandrel
