/*
 * Keeps the section buttons in step with the current view and the four power parameters, and steps
 * the amp slot through the catalogue. View changes arrive through controller.onViewChanged and
 * power changes through the parameter links; both end in updateSectionButtons. Clicks only request
 * a change: togglePower writes to the parameter and stepAmp calls setGear, while the display
 * follows from the callbacks. setParameterManager, setCatalogue and ampSlot have to be supplied
 * before those two have any effect.
 */
#include "editor/frame/FooterComponent.h"

#include "core/DirtManager.h"
#include "core/ZevoZeveviz.h"
#include "editor/frame/ViewAndMenuController.h"

namespace
{
// The order is shared: index i means the same section here, in sectionButtons(), in powerStates
// and as a view number.
const char* const powerIds[] = { "pre", "amp", "cab", "post" };
const juce::Colour accent { 0xFFDC8931 };
} // namespace

FooterComponent::FooterComponent (ViewAndMenuController& c) : controller (c)
{
    setComponentID ("AMP");
    for (auto* b : sectionButtons())
    {
        b->tintColour = accent;
        b->setClickingTogglesState (false);
    }
    for (juce::Component* child : std::initializer_list<juce::Component*> { &pedalButton, &ampButton, &nameButton, &cabButton,
                                                                              &previousArrow, &nextArrow, &fxButton })
        addAndMakeVisible (child);
    nameButton.setClickingTogglesState (false);
    nameButton.setText ({}, juce::Justification::centred);
    nextArrow.onClick = [this] { stepAmp (1); };
    previousArrow.onClick = [this] { stepAmp (-1); };
    const auto buttons = sectionButtons();
    for (int i = 0; i < 4; ++i)
        buttons[(size_t) i]->onDoubleClick = [this, i] { togglePower (i); };
    controller.onViewChanged = [this] (int view)
    {
        currentView = view;
        updateSectionButtons();
    };
}

FooterComponent::~FooterComponent()
{
    // The callback captures this, so it must not outlive the footer.
    controller.onViewChanged = nullptr;
}

void FooterComponent::resized()
{
    const int w = getWidth();
    pedalButton.setBounds (5, 10, 35, 39);
    ampButton.setBounds (51, 10, 49, 39);
    cabButton.setBounds (w - 88, 10, 49, 39);
    fxButton.setBounds (w - 39, 10, 35, 39);
    // At a width of 1000 the name spans 108 to 902, between the amp and cabinet buttons; at 200
    // its width is 0. The arrows are squares laid over its two ends.
    nameButton.setBounds (juce::jmin (w - 94, 104) + 4, 14, juce::jmax (w - 198, 8) - 8, 31);
    const auto name = nameButton.getBounds();
    previousArrow.setBounds (name.getX(), name.getY(), name.getHeight(), name.getHeight());
    nextArrow.setBounds (name.getRight() - name.getHeight(), name.getY(), name.getHeight(), name.getHeight());
}

void FooterComponent::setParameterManager (BrastokGUI::DirtManager* manager)
{
    parameterManager = manager;
    if (manager == nullptr)
        return;
    for (int i = 0; i < 4; ++i)
    {
        auto* parameter = manager->parameterState.getParameter (powerIds[i]);
        if (parameter == nullptr)
            continue;
        // onPower handlers have to accept repeats: updateSectionButtons reports all four sections,
        // then section i is reported again with its unrounded value.
        powerAttachments[(size_t) i] = std::make_unique<BrastokGUI::Widgets::ParameterLink> (*parameter, [this, i] (float value)
        {
            powerStates[(size_t) i] = (int) value;
            updateSectionButtons();
            if (onPower)
                onPower (i, value);
        });
    }
    // Sent in a second loop, so the links are all in place before the first callback runs.
    for (auto& attachment : powerAttachments)
        if (attachment != nullptr)
            attachment->sendInitialUpdate();
}

void FooterComponent::setCatalogue (const juce::Array<GearMenuPort::Entry>& rows)
{
    catalogue = rows;
    ampRows.clearQuick();
    for (const auto& row : rows)
        if (row.id != "info")
            ampRows.add (row);
}

void FooterComponent::setGearName (const juce::String& name)
{
    nameButton.setText (name, juce::Justification::centred);
    repaint();
}

void FooterComponent::updateSectionButtons()
{
    const auto buttons = sectionButtons();
    for (int k = 0; k < 4; ++k)
    {
        auto* b = buttons[(size_t) k];
        b->tintImage = k == currentView;
        // Opacity is 1.0 for the current view and 0.7 for others when powered, and 0.35 and 0.245
        // when off.
        b->imageOpacity = (k == currentView ? 1.0f : 0.7f) * (powerStates[(size_t) k] != 0 ? 1.0f : 0.35f);
        b->repaint();
    }
    if (onPower)
        for (int k = 0; k < 4; ++k)
            onPower (k, (float) powerStates[(size_t) k]);
}

void FooterComponent::togglePower (int section)
{
    if (parameterManager == nullptr || ! juce::isPositiveAndBelow (section, 4) || powerAttachments[(size_t) section] == nullptr)
        return;
    // powerStates is not touched here; the link's callback updates it.
    powerAttachments[(size_t) section]->setValueAsCompleteGesture (powerStates[(size_t) section] != 0 ? 0.0f : 1.0f);
}

void FooterComponent::stepAmp (int direction)
{
    if (ampRows.isEmpty())
        return;
    const auto shown = nameButton.text.toUpperCase();
    int found = -1;
    for (int i = 0; i < ampRows.size() && found < 0; ++i)
        if (ampRows.getReference (i).name.toUpperCase() == shown)
            found = i;
    if (found < 0 || ampSlot == nullptr)
        return;
    const int n = ampRows.size();
    // Adding n - 1 steps back without a negative remainder: with 5 rows, row 0 goes to (0 + 4) % 5
    // = 4, and row 4 goes forward to 0.
    const int target = (found + (direction > 0 ? 1 : n - 1)) % n;
    ampSlot->setGear (ampRows.getReference (target).id, nullptr, true);
}
