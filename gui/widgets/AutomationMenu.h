#pragma once

#include "core/DirtManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

// Parameter binding of the panel widgets and their right-click automation menu.
//
// A widget that edits a gear parameter derives from ParameterBinding beside its framework component
// and offers attachToParameter (parameter, id, manager), which does, in order:
//     bindTo (id, manager);
//     attachment = a ParameterLink for (parameter, *this);   // never JUCE's attachments: see ParameterLink.h
//     readAutomationNumber();
// Its right press builds its menu with one of the makeAutomationMenu forms and shows it with
// showAutomationMenu. Its destructor calls dismissAutomationMenu() first.
//
// Everything here runs on the message thread. The manager's binding list is the one cross-thread piece:
// DirtManager::setAutomationNumber publishes it so that the automation thread never waits or allocates.

namespace BrastokGUI::Widgets
{
// Holds the knob's value box as the custom item of its automation menu. The first child gets the
// holder's bounds less a left margin of half the holder's height.
class LabelHolder : public juce::Component
{
public:
    void resized() override;
};

// The binding fields of a widget, and the bookkeeping its automation menu shares.
class ParameterBinding
{
public:
    virtual ~ParameterBinding() = default;

    DirtManager* parameterManager = nullptr; // the gear's manager, not owned; null = unbound
    juce::String parameterId;
    int automationNumber = 0;                // the widget's copy of its parameter's slot; 0 = none
    bool showAutomationSubmenu = true;       // the menu carries the "Automation" submenu

    // First step of attachToParameter: remembers the manager and the id.
    void bindTo (const juce::String& id, DirtManager* manager);

    // Last step of attachToParameter: a widget with a manager takes its slot from the manager's list
    // (0 when the list has no entry for the id); without one the copy stays as it is.
    void readAutomationNumber();

    // What a menu choice does: sets the widget's copy, then, when the widget has both an id and a
    // manager, stores (id, number) in the manager's list. 0 removes the slot but keeps the entry.
    void storeAutomationNumber (int number);

    // True while an automation menu that this widget opened is on screen.
    bool isAutomationMenuShowing() const noexcept { return menuShowing; }

protected:
    // Call first in the widget's destructor: the menu refers to the widget (and, for a knob, shows its
    // value box), so a menu that is still open is dismissed before either goes.
    void dismissAutomationMenu();

private:
    friend void showAutomationMenu (juce::Component&, ParameterBinding&, juce::PopupMenu, bool);
    bool menuShowing = false;
};

// The inner menu: "Remove Automation" and a separator while a slot is set, then "Automation 1" to
// "Automation 18" with the widget's slot ticked. `binding` belongs to `widget`; an item that runs
// after the widget was deleted does nothing.
juce::PopupMenu makeAutomationSubmenu (juce::Component& widget, ParameterBinding& binding);

// The menu of a button, drop-down, toggle or hot spot: the "Automation" submenu when
// showAutomationSubmenu is set, otherwise an empty menu.
juce::PopupMenu makeAutomationMenu (juce::Component& widget, ParameterBinding& binding);

// The knob's menu: the "Automation" submenu (when shown), a separator, "Set To Default" (the slider's
// double-click return value, 0 before the knob is bound), a separator, and `valueBoxHolder` as custom
// item 1 of ideal size 60 x 25 that a click does not close. The value box (the holder's first child,
// see setUpValueBox) first shows the slider's text for its current value.
juce::PopupMenu makeAutomationMenu (juce::Slider& knob, ParameterBinding& binding, LabelHolder& valueBoxHolder);

// Opens `menu` asynchronously inside the widget's top-level component: anchored to the widget, or at
// the mouse when `atMouse` is set. Items carry their own actions. An empty menu opens nothing.
void showAutomationMenu (juce::Component& widget, ParameterBinding& binding, juce::PopupMenu menu,
                         bool atMouse = false);

// The knob's value box, set up once by the knob's constructor: editable on a single click (not on a
// double click), a lost focus keeps the edit, shown inside `holder`. Committing a text sets the
// slider's value read from it (getValueFromText, asynchronous notification) and closes every open
// popup menu.
void setUpValueBox (juce::Slider& knob, juce::Label& valueBox, LabelHolder& holder);

// A press with the right mouse button. The test is on that flag alone: a Control-click with the left
// button is an ordinary press.
inline bool isRightPress (const juce::MouseEvent& e) noexcept
{
    return e.mods.isRightButtonDown();
}
} // namespace BrastokGUI::Widgets
