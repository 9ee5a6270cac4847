#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A click-away overlay: any press on it hides it. Its owner shows it again when needed.
class OverlayComponent : public juce::Component
{
public:
    void mouseDown (const juce::MouseEvent&) override { setVisible (false); }
};

namespace BrastokGUI::Widgets
{
// What panels ask of the plug-in editor; they find it as the nearest MainEditor among their parents.
// Both requests do nothing unless the editor implements them. Message thread.
class MainEditor
{
public:
    virtual ~MainEditor() = default;

    // A file that the user dropped on a cabinet panel: installed when it is a cabinet pack the plug-in
    // reads. Returns what the panel shows the user when it was not (empty: installed, or nothing to say).
    virtual juce::String installCabPack (juce::String /*filePath*/) { return {}; }

    // A command number: a gear slot sends 90210 after its unit changed.
    virtual void handleCommand (int /*command*/) {}
};
} // namespace BrastokGUI::Widgets
