/*
 * Builds and shows the context menu of a parameter's widget, and keeps the automation number that
 * the parameter is assigned to. A ParameterBinding holds that number and passes changes to the
 * DirtManager given to bindTo; the menu ticks the slot from this copy, so readAutomationNumber has
 * to run before a menu is built for the tick to be current. Knobs also get a reset item and an
 * editable value box, which setUpValueBox must have put in its holder beforehand. Menus run
 * asynchronously, so their callbacks check that the widget still exists.
 */
#include "gui/widgets/AutomationMenu.h"

namespace BrastokGUI::Widgets
{
namespace
{
constexpr int numAutomationSlots = DirtManager::numAutomationParameters;
constexpr int valueBoxItemId = 1;
constexpr int valueBoxWidth = 60, valueBoxHeight = 25;

// A menu item that stores `number` on the widget's binding while the widget lives.
std::function<void()> storeAction (juce::Component& widget, ParameterBinding& binding, int number)
{
    // The binding is captured by plain reference and guarded only by the widget's pointer, so it
    // must live at least as long as the widget.
    return [safe = juce::Component::SafePointer<juce::Component> (&widget), &binding, number]
    {
        if (safe != nullptr)
            binding.storeAutomationNumber (number);
    };
}
} // namespace

void LabelHolder::resized()
{
    if (auto* child = getChildComponent (0))
    {
        const int w = getWidth(), h = getHeight();
        // Indents the child by half the height: a 60 by 25 holder gives it x 12 and width 48. The
        // width stops at 0 when the holder is narrower than the indent.
        child->setBounds (h / 2, 0, juce::jmax (0, w - h / 2), h);
    }
}

//==============================================================================
void ParameterBinding::bindTo (const juce::String& id, DirtManager* manager)
{
    parameterManager = manager;
    parameterId = id;
}

void ParameterBinding::readAutomationNumber()
{
    if (parameterManager != nullptr)
        automationNumber = parameterManager->getAutomationNumber (parameterId);
}

void ParameterBinding::storeAutomationNumber (int number)
{
    // The local number changes even when no parameter or manager is bound; only the forwarding is
    // skipped.
    automationNumber = number;
    if (parameterId.isNotEmpty() && parameterManager != nullptr)
        parameterManager->setAutomationNumber ({ parameterId, automationNumber });
}

void ParameterBinding::dismissAutomationMenu()
{
    // JUCE closes every open menu here, not just this widget's, hence the check that this one is
    // showing.
    if (menuShowing)
        juce::PopupMenu::dismissAllActiveMenus();
    menuShowing = false;
}

//==============================================================================
juce::PopupMenu makeAutomationSubmenu (juce::Component& widget, ParameterBinding& binding)
{
    juce::PopupMenu menu;

    // Slots count from 1 and 0 means unassigned, so removal is offered only when there is
    // something to remove.
    if (binding.automationNumber >= 1)
    {
        juce::PopupMenu::Item remove ("Remove Automation");
        remove.action = storeAction (widget, binding, 0);
        menu.addItem (std::move (remove));
        menu.addSeparator();
    }

    for (int n = 1; n <= numAutomationSlots; ++n)
    {
        juce::PopupMenu::Item slot ("Automation " + juce::String (n));
        slot.isTicked = n == binding.automationNumber;
        slot.action = storeAction (widget, binding, n);
        menu.addItem (std::move (slot));
    }

    return menu;
}

juce::PopupMenu makeAutomationMenu (juce::Component& widget, ParameterBinding& binding)
{
    juce::PopupMenu menu;
    if (binding.showAutomationSubmenu)
        menu.addSubMenu ("Automation", makeAutomationSubmenu (widget, binding), true);
    return menu;
}

juce::PopupMenu makeAutomationMenu (juce::Slider& knob, ParameterBinding& binding, LabelHolder& valueBoxHolder)
{
    auto menu = makeAutomationMenu (static_cast<juce::Component&> (knob), binding);

    menu.addSeparator();
    juce::PopupMenu::Item toDefault ("Set To Default");
    toDefault.action = [safe = juce::Component::SafePointer<juce::Slider> (&knob)]
    {
        if (safe != nullptr)
            safe->setValue (safe->getDoubleClickReturnValue(), juce::sendNotificationAsync);
    };
    menu.addItem (std::move (toDefault));
    menu.addSeparator();

    // Refreshed silently on each build, since a notification would run onTextChange, which sets
    // the knob and closes menus.
    if (auto* valueBox = dynamic_cast<juce::Label*> (valueBoxHolder.getChildComponent (0)))
        valueBox->setText (knob.getTextFromValue (knob.getValue()), juce::dontSendNotification);

    // The menu refers to the holder without owning it, so the holder must outlive the menu. The
    // false keeps a click in the box from triggering the item and closing the menu.
    menu.addCustomItem (valueBoxItemId, valueBoxHolder, valueBoxWidth, valueBoxHeight, false);
    return menu;
}

void showAutomationMenu (juce::Component& widget, ParameterBinding& binding, juce::PopupMenu menu, bool atMouse)
{
    if (menu.getNumItems() == 0)
        return;

    auto options = juce::PopupMenu::Options().withParentComponent (widget.getTopLevelComponent());
    options = atMouse ? options.withMousePosition() : options.withTargetComponent (&widget);

    binding.menuShowing = true;
    // Runs however the menu ends, so the result is ignored and the flag is cleared even when
    // nothing was chosen.
    menu.showMenuAsync (options, [safe = juce::Component::SafePointer<juce::Component> (&widget), &binding] (int)
    {
        if (safe != nullptr)
            binding.menuShowing = false;
    });
}

void setUpValueBox (juce::Slider& knob, juce::Label& valueBox, LabelHolder& holder)
{
    // A single click starts editing, and losing the focus keeps the typed text instead of
    // discarding it.
    valueBox.setEditable (true, false, false);
    holder.addAndMakeVisible (valueBox);

    valueBox.onTextChange = [safe = juce::Component::SafePointer<juce::Slider> (&knob), &valueBox]
    {
        if (safe == nullptr)
            return;
        safe->setValue (safe->getValueFromText (valueBox.getText()), juce::sendNotificationAsync);
        juce::PopupMenu::dismissAllActiveMenus();
    };
}
} // namespace BrastokGUI::Widgets
