/*
 * Builds a slot's panel from its XML layout, connects the widgets to parameters and feeds the
 * meters. updateComponents creates and places the widgets, and bindWidgets then walks the same
 * panelComponents array, so it has to run after the build. feedMeters relies on the meter order
 * recorded during the build. The methods keep their results in the slot and its newest unit, not
 * in the shared SlotPanel object, and do nothing to a slot without a unit.
 */
#include "editor/slots/SlotPanel.h"

#include "core/GearProcessor.h"
#include "editor/DisplayFunctions.h"
#include "editor/slots/AmpHelperMenu.h"
#include "gui/GraphicsStore.h"
#include "gui/layout/PanelBuilder.h"
#include "gui/layout/PanelPlacement.h"
#include "gui/widgets/ComboBoxButtons.h"
#include "gui/widgets/HotSpot.h"
#include "gui/widgets/Knob.h"
#include "gui/widgets/Meters.h"
#include "gui/widgets/Toggle.h"

using RadeRedavuvo2::ZevoZeveviz;

namespace
{
// Gives null when the slot has no popup or one of another type; the null is passed on to the knobs
// as it is.
BrastokGUI::Widgets::PopupManager* popupOf (ZevoZeveviz& slot)
{
    return dynamic_cast<BrastokGUI::Widgets::PopupManager*> (slot.valuePopup);
}
} // namespace

SlotPanel& SlotPanel::instance()
{
    static SlotPanel panel;
    return panel;
}

// The names are compared exactly, including case. Units with other names get the strip when they
// sit in the amp slot.
bool SlotPanel::hasHelperStrip (const juce::String& itemName)
{
    return itemName != "Snapshot Player" && itemName != "NAM Player";
}

void SlotPanel::updateComponents (ZevoZeveviz& slot)
{
    auto* unit = slot.newestProcessor;
    if (unit == nullptr)
        return;
    auto& components = unit->panelComponents;

    BrastokGUI::GearPanelBackground background;
    // Cleared first so that the layout is read without the rectangle of the previous panel.
    slot.backgroundRectangle = {};
    BrastokGUI::createComponentsFromXml (background, slot.guiXml, components, slot.widgetRectangles,
                                         slot.backgroundRectangle, popupOf (slot));

    // The cabinet slots have no graphics store: no pictures and no meters.
    if (slot.graphicsStore != nullptr)
    {
        BrastokGUI::loadPanelImages (*slot.graphicsStore, background, components);
        // The order of adding matters: a meter's position in this list is the number feedMeters
        // passes to getMeterValueAt.
        for (auto* component : components)
            if (auto* meter = dynamic_cast<BrastokGUI::Widgets::VUMeter*> (component))
                slot.meters.add (meter);
    }

    const auto placement = BrastokGUI::placePanel (slot, slot.backgroundView, background, slot.backgroundRectangle,
                                                   components, slot.widgetRectangles, unit->getGuiScale());
    slot.panelScale = placement.scale;
    slot.backgroundRectangle = placement.panel;
    // Runs after the placed rectangle is stored, because it moves that rectangle too, and before
    // the helper strip exists: the strip joins the same component array and would otherwise be
    // measured and shifted with the widgets.
    if (slot.slotKind == ZevoZeveviz::ampSlotKind)
        showBetweenTheBands (slot, components);
    slot.backgroundImage = background.image;
    // The picture ignores the mouse, so it takes no clicks or hovers meant for the slot.
    slot.backgroundView.setInterceptsMouseClicks (false, false);

    // Only direct children of the custom panel are searched; a knob nested deeper gets no popup
    // here.
    if (auto* custom = slot.addCustomPanel())
        for (auto* child : custom->getChildren())
            if (auto* knob = dynamic_cast<BrastokGUI::Widgets::Knob*> (child))
                knob->popupManager = popupOf (slot);

    if (slot.slotKind == ZevoZeveviz::ampSlotKind && hasHelperStrip (unit->getCurrentItemName()))
        addHelperStrip (slot, *unit);
}

// Answers true when there is nothing to wait for. Otherwise the names come from the unit's own
// layout and not from slot.guiXml, so the question needs no panel built beforehand.
bool SlotPanel::picturesDecoded (ZevoZeveviz& slot)
{
    // The cabinet slots load no pictures.
    if (slot.graphicsStore == nullptr || slot.newestProcessor == nullptr)
        return true;
    return slot.graphicsStore->isDecoded (BrastokGUI::layoutImageNames (slot.newestProcessor->getGuiXml()));
}

void SlotPanel::showBetweenTheBands (ZevoZeveviz& slot, juce::OwnedArray<juce::Component>& widgets)
{
    // The amp view's header, helper strip and footer cover rows of the slot: a panel whose widgets reach
    // under them moves, picture and widgets together, as far as its widgets fit between them.
    juce::Rectangle<int> used;
    // Collects the smallest rectangle around the widgets. Widgets at y 100 to 140 and 200 to 260
    // give a used range of 100 to 260.
    for (auto* widget : widgets)
        used = used.isEmpty() ? widget->getBounds() : used.getUnion (widget->getBounds());
    const int shift = BrastokGUI::AmpView::shiftToShow (used);
    if (shift == 0)
        return;
    for (auto* widget : widgets)
        widget->setTopLeftPosition (widget->getPosition().translated (0, shift));
    // The picture gets the same shift as the widgets, so knobs stay on their painted places. With
    // a shift of -12, a widget at y 100 goes to 88 and a panel top at 20 goes to 8.
    slot.backgroundRectangle.translate (0, shift);
    slot.backgroundView.setBounds (slot.backgroundRectangle);
}

void SlotPanel::addHelperStrip (ZevoZeveviz& slot, GearProcessor& unit)
{
    auto* strip = new AmpHelperMenu();
    // The unit's array takes the new strip at once and deletes it with the panel; the slot is only
    // its parent component.
    unit.panelComponents.add (strip);
    slot.addAndMakeVisible (strip);
    // Setting the bounds runs the strip's resized, and the settings button below is placed from
    // the label position found there.
    strip->setBounds (0, BrastokGUI::AmpView::helperStripTop, slot.getWidth(), BrastokGUI::AmpView::helperStripHeight);

    // The button belongs to the slot and is made once. A later strip takes it over as a child, and
    // deleting a strip only detaches it.
    if (slot.settingsButton == nullptr)
    {
        auto button = std::make_unique<BrastokGUI::Widgets::Button> ("CogIcon.png", 2, true, juce::String(), 1, 0.7f);
        button->onClick = [&slot]
        {
            // Looked up at the click, so the handler may be set or replaced after the button was
            // made.
            if (slot.onSettingsButton)
                slot.onSettingsButton();
        };
        slot.settingsButton = std::move (button);
    }
    const int h = strip->getHeight();
    strip->background.addAndMakeVisible (*slot.settingsButton);
    // Must follow addAndMakeVisible, which would show the button even for a unit without module
    // settings.
    slot.settingsButton->setVisible (slot.hasModuleSettings);
    // In a strip 44 high the button is 36 square and starts 44 pixels left of the output label.
    slot.settingsButton->setBounds (strip->outputLabel.getX() - juce::jmax (h, 0), 7, juce::jmax (h, 8) - 8, juce::jmax (h, 8) - 8);

    for (auto* knob : { &strip->inputKnob, &strip->outputKnob })
        knob->popupManager = popupOf (slot);
    strip->presetButton.onClick = [&slot, button = &strip->presetButton]
    {
        // With the slot as parent the menu opens inside the editor and not as a desktop window of
        // its own.
        slot.modulePresetMenu (juce::PopupMenu::Options().withTargetComponent (button).withParentComponent (&slot));
    };

    auto* manager = unit.getDirtManager();
    // Without a manager the strip still stands, with unattached trims and the name "Default".
    if (manager == nullptr)
        return;
    const std::pair<BrastokGUI::Widgets::Knob*, const char*> trims[] = { { &strip->inputKnob, "aux1" },
                                                                         { &strip->outputKnob, "aux2" } };
    // A missing parameter skips just its own trim. The text is refreshed last, once both the value
    // and the decibel display are in place.
    for (const auto& [knob, id] : trims)
        if (auto* parameter = manager->parameterState.getParameter (id))
        {
            knob->attachToParameter (*parameter, id, manager);
            BrastokGUI::getDisplayFunction ("db", knob);
            knob->updateText();
        }
    // Read once at the build; a state without the property shows "Default".
    strip->presetButton.setText (manager->parameterState.state.getProperty ("modulePresetName", "Default").toString(),
                                 juce::Justification::centred);
    strip->presetButton.font = juce::Font (12.0f);
    strip->presetButton.textColour = juce::Colours::white;
}

void SlotPanel::bindWidgets (ZevoZeveviz& slot)
{
    auto* unit = slot.newestProcessor;
    auto* manager = unit != nullptr ? unit->getDirtManager() : nullptr;
    if (manager == nullptr)
        return;
    using namespace BrastokGUI::Widgets;
    for (auto* component : unit->panelComponents)
    {
        const auto id = component->getComponentID();
        // Widgets without an id, or with an id the manager does not list, stay as the layout made
        // them.
        if (id.isEmpty() || ! manager->parameterIds.contains (id))
            continue;
        auto* parameter = manager->parameterState.getParameter (id);
        if (parameter == nullptr)
            continue;
        if (auto* knob = dynamic_cast<Knob*> (component))
        {
            knob->attachToParameter (*parameter, id, manager);
            // The tag picks how the value is shown: "specialConvert" hands the knob to the unit,
            // another tag names a display function, and an empty one keeps the knob's own text.
            if (knob->tagText == "specialConvert")
                unit->specialConvertSlider (knob);
            else if (knob->tagText.isNotEmpty())
                BrastokGUI::getDisplayFunction (knob->tagText, knob);
            // Comes after the display choice, so the first text already uses it.
            knob->updateText();
        }
        else if (auto* toggle = dynamic_cast<Toggle*> (component))
            toggle->attachToParameter (*parameter, id, manager);
        else if (auto* hotSpot = dynamic_cast<HotSpot*> (component))
            hotSpot->attachToParameter (*parameter, id, manager);
        else if (auto* selector = dynamic_cast<ComboBoxButtons*> (component))
            selector->attachToParameter (*parameter, id, manager);
    }
}

void SlotPanel::feedMeters (ZevoZeveviz& slot)
{
    auto* unit = slot.newestProcessor;
    if (unit == nullptr)
        return;
    // The index counts on even if an entry is not a VUMeter, which keeps the remaining meters on
    // their own numbers.
    for (int i = 0; i < slot.meters.size(); ++i)
        if (auto* meter = dynamic_cast<BrastokGUI::Widgets::VUMeter*> (slot.meters.getUnchecked (i)))
        {
            // Painted again only when it shows another frame: a silent meter costs no painting.
            const auto shown = meter->sourceFrame();
            meter->level.store (unit->getMeterValueAt (i), std::memory_order_relaxed);
            if (meter->sourceFrame() != shown)
                meter->repaint();
        }
}
