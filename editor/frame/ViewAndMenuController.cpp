/*
 * Switches the editor between its views, opens the shared gear menu for one slot and builds the
 * holders that show the slots. openMenu records the section and index it opened for; a later
 * choice arrives through onGearChosen at applyGear, which finds the slot from that record.
 * HolderCreator borrows its slot components: createHolders must run before attachZevoZevevizs has
 * anything to fill, and the slots leave the holders before these are deleted.
 */
#include "editor/frame/ViewAndMenuController.h"

#include "core/GearProcessor.h"
#include "editor/frame/DraggableHolder.h"

ViewAndMenuController::ViewAndMenuController() = default;

void ViewAndMenuController::addToView (juce::Component* component, int view)
{
    // The two arrays run in parallel, entry i of one belonging to entry i of the other, so both
    // must grow together. The component is borrowed and must outlive the last setView.
    viewComponents.add (component);
    componentViews.add (view);
}

void ViewAndMenuController::setView (int view)
{
    if (onTransition)
        onTransition (-80.0f);
    for (auto* setter : viewSetters)
        setter->setView (view);
    // A component registered for two views ends with the visibility of its later entry.
    for (int i = 0; i < viewComponents.size(); ++i)
        viewComponents.getUnchecked (i)->setVisible (componentViews[i] == view);
    // Stored before onViewChanged runs, so a callback that reads currentView or the mirror finds
    // the new view.
    currentView = view;
    if (viewMirror != nullptr)
        *viewMirror = view;
    if (onViewChanged)
        onViewChanged (view);
    if (onTransition)
        onTransition (112.0f);
}

void ViewAndMenuController::setViewButton (int view, juce::Button* button)
{
    button->onClick = [this, view] { setView (view); };
}

void ViewAndMenuController::setMenuButton (int kind, int index, juce::Button* button)
{
    button->onClick = [this, kind, index, button] { openMenu (kind, index, *button); };
}

void ViewAndMenuController::setMenu (GearMenuPort* menu)
{
    gearMenu = menu;
    if (gearMenu != nullptr)
        gearMenu->onGearChosen = [this] (juce::String name) { applyGear (name); };
}

// Index into menuOffsets. Pre and post slots share the keys from 1 on: index 2 of either gives 3.
// The second cabinet (index 1) gives 7, the last of the eight default offsets. An unknown kind
// gives -1, which openMenu turns into offset 0.
int ViewAndMenuController::menuKey (int kind, int index) noexcept
{
    if (kind == SectionKind::amp)
        return 0;
    if (kind == SectionKind::pre || kind == SectionKind::post)
        return index + 1;
    if (kind == SectionKind::cabinet)
        return index + 6;
    return -1;
}

namespace
{
juce::String itemNameOf (RadeRedavuvo2::ZevoZeveviz* slot)
{
    return slot != nullptr && slot->newestProcessor != nullptr ? slot->newestProcessor->getCurrentItemName() : juce::String();
}

// Null for a missing list, a negative index or one past the end, so the initial menuIndex of -1
// finds no slot.
RadeRedavuvo2::ZevoZeveviz* slotAt (ViewAndMenuController::Slots* slots, int index)
{
    return slots != nullptr && juce::isPositiveAndBelow (index, slots->size()) ? (*slots)[index] : nullptr;
}
} // namespace

void ViewAndMenuController::openMenu (int kind, int index, juce::Component& button)
{
    if (gearMenu == nullptr)
        return;
    if (kind == SectionKind::amp)
        setView (EditorView::amp);

    const int key = menuKey (kind, index);
    gearMenu->setVerticalOffset (juce::isPositiveAndBelow (key, menuOffsets.size()) ? menuOffsets[key] : 0);
    gearMenu->setCabinetMode (kind == SectionKind::cabinet);
    // The middle of the button's parent, in the coordinates of that parent's own parent: x 200 and
    // width 100 give 250.
    if (auto* parent = button.getParentComponent())
        gearMenu->setHorizontalAnchor (parent->getX() + parent->getWidth() / 2);
    // Called directly, after the offset, mode and anchor are set, because JUCE calls resized by
    // itself only when the size changes.
    gearMenu->component().resized();
    // menuKind still names the previous opening here, so another slot of the same section does not
    // mark the list, while the first opening (-1) does. It must be compared before it is stored
    // below.
    if (kind != menuKind)
        gearMenu->markListOutOfDate();

    switch (kind)
    {
        case SectionKind::amp: gearMenu->reloadMenu ("ampArray", itemNameOf (ampSlot)); break;
        case SectionKind::pre: gearMenu->reloadMenu ("pedalArray", itemNameOf (slotAt (preSlots, index))); break;
        case SectionKind::post: gearMenu->reloadMenu ("fxArray", itemNameOf (slotAt (postSlots, index))); break;
        case SectionKind::cabinet: gearMenu->reloadMenu ("cabArray", itemNameOf (slotAt (cabSlots, index))); break;
        default: break;
    }
    gearMenu->component().setVisible (true);
    gearMenu->component().toFront (false);
    menuKind = kind;
    menuIndex = index;
}

void ViewAndMenuController::applyGear (const juce::String& name)
{
    if (menuKind == SectionKind::amp)
    {
        if (ampSlot != nullptr)
            ampSlot->setGear (name, nullptr, true);
        return;
    }
    // With no opening yet, or an unknown kind, this stays null; slotAt then returns null and the
    // choice is dropped.
    Slots* slots = menuKind == SectionKind::pre ? preSlots
                 : menuKind == SectionKind::post ? postSlots
                 : menuKind == SectionKind::cabinet ? cabSlots
                                                    : nullptr;
    if (auto* slot = slotAt (slots, menuIndex))
        slot->setGear (name, nullptr, menuKind != SectionKind::cabinet);
}

//==============================================================================
HolderCreator::HolderCreator (int view) : viewNumber (view) {}

HolderCreator::~HolderCreator()
{
    detachZevoZevevizs();
    for (int i = holders.size(); --i >= 0;)
        holders.remove (i);
}

void HolderCreator::setView (int view)
{
    for (auto* holder : holders)
        holder->setVisible (view == viewNumber);
}

void HolderCreator::createHolders (int kind, ViewAndMenuController::Slots* sectionSlots, juce::Component* parent,
                                   std::function<void (juce::String)> callback)
{
    if (sectionSlots == nullptr)
        return;
    menuKind = kind;
    slots = sectionSlots;
    for (int i = 0; i < slots->size(); ++i)
    {
        // Holders are added and none are cleared, so call this once per section:
        // attachZevoZevevizs pairs holder i with slot i.
        auto* holder = holders.add (new DraggableHolder (kind));
        holder->slotNumber = i;
        if (kind == SectionKind::cabinet)
        {
            // cabIndex counts from 1, slotNumber from 0: the first cabinet has 1 and 0.
            holder->cabIndex = i + 1;
            for (auto* b : { &holder->removeButton, &holder->settingsButton, &holder->presetButton })
                b->setVisible (false);
        }
        if (callback)
            holder->messageCallback = callback;
        holder->powerButton.dimWhenOff = true;
        // The slot's own switch, which follows whichever unit the slot holds: bound once.
        if (auto* slot = (*slots)[i])
            holder->powerButton.getToggleStateValue().referTo (slot->powerValue);
        if (parent != nullptr)
            parent->addAndMakeVisible (holder);
    }
}

void HolderCreator::attachZevoZevevizs()
{
    if (slots == nullptr)
        return;
    for (int i = 0; i < holders.size(); ++i)
    {
        auto* slot = (*slots)[i];
        if (slot == nullptr)
            continue;
        auto* holder = holders.getUnchecked (i);
        slot->setVisible (true);
        holder->gearArea.addAndMakeVisible (slot);
        // The bounds are relative to the gear area and taken once, so the holder must be laid out
        // before this call.
        slot->setBounds (0, 0, holder->gearArea.getWidth(), holder->gearArea.getHeight());
        holder->setGearName (itemNameOf (slot));
    }
}

void HolderCreator::detachZevoZevevizs()
{
    // This only unparents the children, it deletes none of them.
    for (auto* holder : holders)
        holder->gearArea.removeAllChildren();
}
