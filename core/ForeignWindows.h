#pragma once

namespace RadeRedavuvo2
{
// Keeps the plug-in's display connection deaf to other programs' windows while no editor of ours exists.
//
// JUCE's plug-in message thread opens its own X connection and asks it for the structure events of every
// top-level window on the display. The first window configured anywhere (a host's menu or tooltip,
// another program) reaches code that makes juce::Desktop, and on a display without a settings manager
// the desktop's dark-mode check starts a child process of the host. With no editor there is nothing of
// ours for those events to act on, so the connection stops asking for them until an editor is made, and
// asks again once the last editor has gone. Linux only; elsewhere both calls do nothing.
namespace ForeignWindows
{
    // [any thread, not the audio thread] In a plug-in wrapper with no editor of ours: the connection stops
    // hearing of other programs' windows. Done on the message thread (posted; the X library is not ours to
    // call from another thread), so it takes effect within one message; events already queued are dropped.
    void ignoreWhileNoEditor();

    // One per editor, made before its window: [message thread, or with it locked by the wrapper] while one
    // exists the connection hears of other programs' windows again, as JUCE's windows expect (a host window
    // that moves closes their pop-ups). `inPluginWrapper`: the last one to go makes the connection deaf again.
    class EditorPresence
    {
    public:
        explicit EditorPresence (bool inPluginWrapper);
        ~EditorPresence();

        EditorPresence (const EditorPresence&) = delete;
        EditorPresence& operator= (const EditorPresence&) = delete;

    private:
        const bool inPluginWrapper;
    };
}
} // namespace RadeRedavuvo2
