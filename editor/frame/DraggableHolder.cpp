/*
 * Builds the frame around one gear slot and turns clicks, drops and messages into calls on the
 * slot component inside gearArea. That component is looked up with slotComponent() when it is
 * needed instead of being stored, so its users have to cope with null. Gear changes go out through
 * setGear, and setGearName brings the name bar and buttons in line with the slot's
 * newestProcessor. A drop runs from itemDropped to swapGearSlots, which reads both slots before it
 * writes either. Drops do nothing until viewController and slotNumber are set.
 */
#include "editor/frame/DraggableHolder.h"

#include "core/DirtManager.h"
#include "core/GearProcessor.h"
#include "core/ZevoZeveviz.h"
#include "editor/frame/ViewAndMenuController.h"
#include "resources/ImageLoading.h"

DraggableHolder::DraggableHolder (int sectionNumber) : section (sectionNumber)
{
    for (auto* b : { &removeButton, &presetButton, &settingsButton })
        addAndMakeVisible (b);
    presetButton.drawBackground = false;
    presetButton.font = juce::Font (12.0f);
    powerButton.onImage = loadImageByName ("PowerIconOrange.png", {});
    powerButton.useOnImage = true;
    addAndMakeVisible (nameButton);
    addAndMakeVisible (powerButton);
    addAndMakeVisible (gearArea);

    powerButton.onRightMouseDown = [this]
    {
        // The menu is built at the click, so its tick and items match the unit then in the slot.
        // Without a "power" parameter there is no menu to show.
        if (auto menu = makeAutomationMenu())
            menu->showMenuAsync (juce::PopupMenu::Options().withParentComponent (getTopLevelComponent()).withTargetComponent (this));
    };
    presetButton.onClick = [this]
    {
        if (auto* slot = slotComponent())
            slot->modulePresetMenu (juce::PopupMenu::Options().withTargetComponent (&removeButton));
    };
    presetButton.setClickingTogglesState (false);
    removeButton.setClickingTogglesState (false);
    // Emptying the slot takes a double click; a single click on the button has no handler here.
    removeButton.onDoubleClick = [this]
    {
        if (auto* slot = slotComponent())
            slot->setGear ("None", nullptr, true);
    };
    settingsButton.setClickingTogglesState (false);
    settingsButton.onClick = [this]
    {
        auto* slot = slotComponent();
        auto* unit = slot != nullptr ? slot->newestProcessor : nullptr;
        // Checked again at the click, because the enabled state dates from the last setGearName
        // and the unit may have changed since.
        if (unit == nullptr || ! unit->hasVandrelMenu())
            return;
        juce::PopupMenu menu;
        unit->makeVandrelMenu (menu);
        menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&settingsButton));
    };
}

void DraggableHolder::paint (juce::Graphics& g)
{
    if (! dragHover)
        return;
    // The highlight ends above the name bar: at a width of 200 with nameButton at y 268 it covers
    // 192 by 260 pixels from (4, 4).
    const auto area = juce::Rectangle<int> (0, 0, getWidth(), nameButton.getY()).reduced (4).toFloat();
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x26));
    g.fillRoundedRectangle (area, 4.0f);
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x41));
    g.drawRoundedRectangle (area, 4.0f, 1.0f);
}

void DraggableHolder::handleMessage (const juce::String& message, const juce::var&)
{
    // This message needs no slot, so it is handled before the null check.
    if (message == "cabCallDownloads" && messageCallback)
        messageCallback ("cabDownload");
    auto* slot = slotComponent();
    if (slot == nullptr)
        return;
    if (message == "setIR")
        slot->setGear ("IRLoader", nullptr, true);
    if (message == "setCab")
    {
        // An IR loader request leaves the requested name alone: it still names the former cabinet.
        const auto requested = slot->getRequestedGearName();
        slot->setGear (requested != "_empty_" ? requested : juce::String ("CAB:Fenlis 4x12"), nullptr, true);
    }
}

void DraggableHolder::itemDragEnter (const SourceDetails&)
{
    dragHover = true;
    repaint();
}

void DraggableHolder::itemDragExit (const SourceDetails&)
{
    dragHover = false;
    repaint();
}

void DraggableHolder::itemDropped (const SourceDetails& details)
{
    // JUCE sends no itemDragExit after a drop, so the highlight has to be cleared here.
    dragHover = false;
    if (viewController != nullptr)
    {
        // Only a slot of this holder's own section: a drop carries nothing but a slot number.
        const auto* list = section == SectionKind::pre    ? viewController->preSlots
                           : section == SectionKind::post ? viewController->postSlots
                                                          : nullptr;
        // A source deleted during the drag, or a component of another type, gives null. Without
        // the contains() test, slot 2 of the post section would be taken for slot 2 of the pre
        // section.
        auto* source = dynamic_cast<RadeRedavuvo2::ZevoZeveviz*> (details.sourceComponent.get());
        if (list != nullptr && source != nullptr && list->contains (source))
            swapGearSlots (*viewController, (int) details.description, slotNumber, section);
    }
    repaint();
}

void DraggableHolder::swapGearSlots (ViewAndMenuController& controller, int from, int to, int section)
{
    if (from == to)
        return;
    auto* list = section == SectionKind::pre ? controller.preSlots : section == SectionKind::post ? controller.postSlots : nullptr;
    // The range check also stops a holder whose slotNumber is still -1.
    if (list == nullptr || ! juce::isPositiveAndBelow (from, list->size()) || ! juce::isPositiveAndBelow (to, list->size()))
        return;
    auto* a = (*list)[from];
    auto* b = (*list)[to];
    if (a == nullptr || b == nullptr)
        return;
    // The gear name is the type of the unit's parameter tree, or an empty string when the slot has
    // no unit or no manager.
    const auto typeOf = [] (RadeRedavuvo2::ZevoZeveviz& slot)
    {
        auto* manager = slot.newestProcessor != nullptr ? slot.newestProcessor->getDirtManager() : nullptr;
        return manager != nullptr ? manager->parameterState.state.getType().toString() : juce::String();
    };
    // Both states and both names are read before the first setGear. That call replaces the gear in
    // a, so reading a afterwards would hand b its own gear back.
    const auto stateA = juce::ValueTree::fromXml (a->getSlotState());
    const auto stateB = juce::ValueTree::fromXml (b->getSlotState());
    const auto nameA = typeOf (*a), nameB = typeOf (*b);
    // An invalid tree is passed as null, so that slot gets the gear name without settings.
    a->setGear (nameB, stateB.isValid() ? &stateB : nullptr, false);
    b->setGear (nameA, stateA.isValid() ? &stateA : nullptr, false);
}

std::optional<juce::PopupMenu> DraggableHolder::makeAutomationMenu() const
{
    auto* slot = slotComponent();
    auto* unit = slot != nullptr ? slot->newestProcessor : nullptr;
    auto* manager = unit != nullptr ? unit->getDirtManager() : nullptr;
    if (manager == nullptr || manager->parameterState.getParameter ("power") == nullptr)
        return std::nullopt;

    // A number below 1 means that nothing is bound; "Remove Automation" writes 0 to return to that
    // state.
    const int bound = manager->getAutomationNumber ("power");
    // The item acts only while the slot still shows this unit: a replaced unit's manager is never touched.
    const auto bind = [safeSlot = juce::Component::SafePointer<RadeRedavuvo2::ZevoZeveviz> (slot),
                       generation = slot->getUnitGeneration()] (int number)
    {
        // The item captures neither the holder nor the manager, so it does not depend on the
        // holder outliving the open menu.
        return [safeSlot, generation, number]
        {
            auto* s = safeSlot.getComponent();
            // The SafePointer turns null when the slot component is deleted; the generation tells
            // a new unit in the same slot from the one the menu was built for.
            if (s == nullptr || s->getUnitGeneration() != generation || s->newestProcessor == nullptr)
                return;
            if (auto* m = s->newestProcessor->getDirtManager())
                m->setAutomationNumber ({ "power", number });
        };
    };
    juce::PopupMenu sub;
    if (bound >= 1)
    {
        sub.addItem ("Remove Automation", bind (0));
        sub.addSeparator();
    }
    for (int n = 1; n <= 18; ++n)
        sub.addItem ("Automation " + juce::String (n), true, n == bound, bind (n));
    juce::PopupMenu menu;
    menu.addSubMenu ("Automation", sub, true);
    return menu;
}

DraggableHolder::~DraggableHolder()
{
    // The slot component belongs to the processor: it only leaves the gear area.
    gearArea.removeAllChildren();
}

RadeRedavuvo2::ZevoZeveviz* DraggableHolder::slotComponent() const
{
    for (auto* child : gearArea.getChildren())
        if (auto* slot = dynamic_cast<RadeRedavuvo2::ZevoZeveviz*> (child))
            return slot;
    return nullptr;
}

void DraggableHolder::resized()
{
    const int w = getWidth(), h = getHeight();
    removeButton.setBounds (2, 3, 27, 31);
    const int settingsX = juce::jmax (w, 0) - 27;
    settingsButton.setBounds (settingsX, 3, 27, 31);
    // At a width of 200 the settings button starts at 173 and the preset button fills 29 to 173.
    // At 56 or less the preset width is held at 0 instead of going negative.
    presetButton.setBounds (juce::jmin (settingsX, 29), 3, juce::jmax (settingsX - 29, 0), 31);

    // The name bar gives up 50 pixels on the right for cabIndex 1 and on the left for 2: at a
    // width of 300 it spans 0 to 250 or 50 to 300.
    int nameX = 0, nameW = w;
    if (cabIndex == 1)
        nameW = juce::jmax (w, 50) - 50;
    else if (cabIndex == 2)
        nameX = 50, nameW = juce::jmax (w - 50, 0);
    nameButton.setBounds (nameX, h - 32, nameW, 32);
    const auto name = nameButton.getBounds();
    const int inner = juce::jmax (name.getHeight(), 4) - 4;
    powerButton.setBounds (name.getX() + 2, name.getY() + 2, inner, inner);

    const int top = section == SectionKind::cabinet ? 0 : 35;
    // With a height of 300 the name bar starts at 268, so a pre or post gear area starts at 35 and
    // is 229 high. With a height of 60 the bar starts at 28, and the area shrinks to height 0 at y
    // 24.
    gearArea.setBounds (0, juce::jmin (name.getY() - 4, top), w, juce::jmax (name.getY() - 4 - top, 0));
    for (auto* child : gearArea.getChildren())
        child->setBounds (gearArea.getLocalBounds());

    forwardButton.setBounds (name.getRight() - inner, name.getY(), inner, name.getHeight());
    backButton.setBounds (forwardButton.getX() - inner, name.getY(), inner, name.getHeight());
}

void DraggableHolder::setGearName (const juce::String& name)
{
    nameButton.setText (name, juce::Justification::centred);
    nameButton.font = juce::Font (12.0f);
    nameButton.textColour = juce::Colours::white;

    // Without a slot component only the name changes; the other buttons keep their former look.
    if (auto* slot = slotComponent())
    {
        auto* unit = slot->newestProcessor;
        const bool hasMenu = unit != nullptr && unit->hasVandrelMenu();
        settingsButton.imageOpacity = hasMenu ? 1.0f : 0.1f;
        settingsButton.setEnabled (hasMenu);
        settingsButton.repaint();

        if (auto* manager = unit != nullptr ? unit->getDirtManager() : nullptr)
        {
            presetButton.setText (manager->parameterState.state.getProperty ("modulePresetName", "Default").toString(),
                                  juce::Justification::centred);
            presetButton.font = juce::Font (12.0f);
            presetButton.textColour = juce::Colours::white;
        }

        // The three buttons are hidden for "None", whatever its case or surrounding spaces, and on
        // the cabinet holders, where the gear area starts at the top edge.
        const bool visible = name.trim().toUpperCase() != "NONE" && cabIndex < 1;
        for (auto* b : { &removeButton, &settingsButton, &presetButton })
            b->setVisible (visible);
    }
    repaint();
}
