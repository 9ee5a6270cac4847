#pragma once

#include "core/ZevoZevevizCommunicator.h"
#include "gui/widgets/Background.h"
#include "gui/widgets/Button.h"

#include <functional>
#include <optional>

class ViewAndMenuController;
namespace RadeRedavuvo2 { class ZevoZeveviz; }

// The editor's frame around one slot of the pre-amp (section 1), post-amp (2) or cabinet (3) section:
// the name bar with the power switch, the remove, module-preset and settings buttons above the panel
// (pre and post only) and the gear area that holds the processor-owned slot component. The holder never
// owns the slot component. [message thread]
class DraggableHolder : public BrastokGUI::Widgets::Background,
                        public juce::DragAndDropTarget,
                        public ZevoZevevizCommunicator
{
public:
    explicit DraggableHolder (int section);
    ~DraggableHolder() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    // "cabCallDownloads" sends "cabDownload" to messageCallback; "setIR" puts the IR loader into the
    // slot, "setCab" the cabinet it held before ("CAB:Fenlis 4x12" when it never held one).
    void handleMessage (const juce::String& message, const juce::var& value) override;

    // A slot dragged over the holder: the description is the dragged slot's number in its section.
    bool isInterestedInDragSource (const SourceDetails&) override { return true; }
    void itemDragEnter (const SourceDetails&) override;
    void itemDragExit (const SourceDetails&) override;
    void itemDropped (const SourceDetails&) override;

    // Exchanges the gear and settings of slots `from` and `to` of section 1 (pre) or 2 (post); anything
    // else does nothing.
    static void swapGearSlots (ViewAndMenuController& controller, int from, int to, int section);

    // The power switch's automation menu: "Automation 1" .. "Automation 18" for the unit's "power",
    // the bound one ticked and "Remove Automation" first. None when the unit has no "power". Items do
    // nothing once the slot's unit was replaced.
    std::optional<juce::PopupMenu> makeAutomationMenu() const;

    int getSlotNumber() override { return slotNumber; }
    // Shows `name` on the name bar and refreshes the buttons for the unit now in the slot.
    void setGearName (const juce::String& name) override;

    // The slot component in the gear area, if any.
    RadeRedavuvo2::ZevoZeveviz* slotComponent() const;

    BrastokGUI::Widgets::Button nameButton { "None", "DownIcon.png", 4, 2, {}, juce::Justification::centred, 0.7f };
    BrastokGUI::Widgets::Button powerButton { "PowerIconOff.png", 2, false, {}, 1, 0.7f };
    BrastokGUI::Widgets::Button forwardButton { "ArrowF.png", 3, false, {}, 1, 0.7f };
    BrastokGUI::Widgets::Button backButton { "ArrowB.png", 3, false, {}, 1, 0.7f };
    juce::Component gearArea;
    bool dragHover = false;
    int slotNumber = -1;
    const int section;
    int cabIndex = 0;  // 1 or 2 on the cabinet holders
    ViewAndMenuController* viewController = nullptr;
    BrastokGUI::Widgets::Button removeButton { "X", {}, 2, 1, {}, juce::Justification::centred, 0.7f };
    BrastokGUI::Widgets::Button presetButton { "Default", {}, 4, 2, {}, juce::Justification::centred, 0.7f };
    BrastokGUI::Widgets::Button settingsButton { "CogIcon.png", 2, true, {}, 1, 0.7f };
    std::function<void (juce::String)> messageCallback;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DraggableHolder)
};
