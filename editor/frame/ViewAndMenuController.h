#pragma once

#include "core/ZevoZeveviz.h"
#include "editor/GearMenuPort.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class DraggableHolder;

// Told of every view switch. [message thread]
class ViewSetHelper
{
public:
    virtual ~ViewSetHelper() = default;
    virtual void setView (int view) = 0;
};

// The editor's four views (setView, addToView; the footer's section buttons and powers in this order).
namespace EditorView
{
enum : int
{
    prePedals = 0, amp = 1, cabinets = 2, postEffects = 3
};
}

// The chain sections a gear menu opens for (setMenuButton, openMenu, createHolders). Their own order,
// not the views': a section kind is never used as a view number or the other way round.
namespace SectionKind
{
enum : int
{
    amp = 0, pre = 1, post = 2, cabinet = 3
};
}

// Shows one of the four views (EditorView) and opens the gear menu for a slot of a section (SectionKind),
// applying the chosen gear to that slot. [message thread]
class ViewAndMenuController
{
public:
    using Slots = juce::OwnedArray<RadeRedavuvo2::ZevoZeveviz>;

    ViewAndMenuController();

    void addToView (juce::Component* component, int view);
    // Calls the transition callback with -80, tells the view setters, shows the view's components,
    // stores the view (also in the processor's mirror), calls the view-changed callback, then the
    // transition callback with 112. Switching to the view shown runs every step too.
    void setView (int view);
    void setViewButton (int view, juce::Button* button);
    void setMenuButton (int kind, int index, juce::Button* button);
    // Stores the menu and makes its choice apply the gear to the slot it was opened for.
    void setMenu (GearMenuPort* menu);

    // The gear menu for section `kind`, slot `index`, pointing at `button`'s parent.
    void openMenu (int kind, int index, juce::Component& button);
    // The gear chosen in the menu goes to the slot of the last opening.
    void applyGear (const juce::String& name);

    static int menuKey (int kind, int index) noexcept;

    juce::Array<int> menuOffsets { 0, -44, -44, -44, -44, -44, -44, -44 };
    std::function<void (float)> onTransition;
    int* viewMirror = nullptr;
    int currentView = EditorView::amp;
    juce::Array<juce::Component*> viewComponents;
    juce::Array<int> componentViews;
    juce::Array<ViewSetHelper*> viewSetters;
    GearMenuPort* gearMenu = nullptr;
    RadeRedavuvo2::ZevoZeveviz* ampSlot = nullptr;
    Slots* preSlots = nullptr;
    Slots* postSlots = nullptr;
    Slots* cabSlots = nullptr;
    int menuKind = -1, menuIndex = -1;
    std::function<void (int)> onViewChanged;
};

// The slot holders of one chain section: shown only in the section's view, each holding one
// processor-owned slot component. [message thread]
class HolderCreator : public ViewSetHelper
{
public:
    explicit HolderCreator (int view);
    ~HolderCreator() override;

    void setView (int view) override;

    // One holder per slot of `slots` in `parent`; `callback` receives the holders' commands ("cabDownload").
    void createHolders (int kind, ViewAndMenuController::Slots* slots, juce::Component* parent,
                        std::function<void (juce::String)> callback);
    // Puts slot i into holder i's gear area and shows the unit's name on it.
    void attachZevoZevevizs();
    // Takes the slot components out of the holders again (the processor keeps them).
    void detachZevoZevevizs();

    const int viewNumber;
    int menuKind = -1;
    juce::OwnedArray<DraggableHolder> holders;
    ViewAndMenuController::Slots* slots = nullptr;
};
