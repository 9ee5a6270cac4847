#pragma once

#include "gui/EditorTimer.h"
#include "gui/FileDialogs.h"
#include "gui/widgets/Button.h"
#include "presets/MidiManager.h"

#include <functional>

// The rows of the MIDI menu: parameter rows (a parameter chosen from a menu, its controller learnt from
// the next incoming message), preset rows (a preset file recalled by a program number), the footers that
// add rows and the section headers. Rows edit the MidiManager on the message thread; the audio thread's
// MidiProcessor completes learns, which the rows poll every 100 ms.
class MidiMenuItemBase : public juce::Component
{
public:
    ~MidiMenuItemBase() override = default;

    std::function<void (MidiMenuItemBase&)> onRemove; // a row's "x"
    std::function<void (MidiMenuItemBase&)> onAdd;    // a footer's "+"
};

// Where a row puts its three buttons (and a footer its "+", at `remove`), in whole pixels.
struct MidiRowLayout
{
    juce::Rectangle<int> select, remove, learn;

    static MidiRowLayout forSize (int width, int height) noexcept;
};

// A section title ("Midi Parameters", "Preset Midi Switch").
class MidiMenuHeader : public MidiMenuItemBase
{
public:
    explicit MidiMenuHeader (juce::String titleText) : title (std::move (titleText)) {}

    void paint (juce::Graphics&) override;

    const juce::String title;
};

// A row of a select button, a number, a Learn button and an "x". The number and whether the row has
// chosen anything come from the subclass; a learn runs while the 100 ms poll timer runs.
class MidiMenuRow : public MidiMenuItemBase, public vandrel::EditorTimer
{
public:
    ~MidiMenuRow() override;

    bool isLearning() const { return isTimerRunning(); }

    // Hovering enables Learn once something is chosen; nothing disables it again.
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    MidiManager& manager;
    BrastokGUI::Widgets::Button selectButton, removeButton, learnButton;

protected:
    MidiMenuRow (MidiManager& manager, const juce::String& selectText, const char* imageName, int imageInset);

    virtual bool hasChoice() const = 0;
    // The number between the select and Learn buttons.
    virtual int shownNumber() const = 0;
    void enableLearnWhenChosen();
    // The Learn label reads "Learning..." and the poll starts.
    void beginLearnWait();
    // The Learn label reads "Learn" again, the number is repainted, the poll stops.
    void endLearnWait();
};

// One controller binding. The select button's text is the row's only record of its parameter (empty:
// none chosen yet); the controller number shown is read from the manager on every paint.
class MidiMenuItem : public MidiMenuRow
{
public:
    explicit MidiMenuItem (MidiManager& manager);

    // [message thread] Rebuilds parameterMenu: the parameter names, those other rows hold disabled,
    // the row's own ticked; each item chooses its name. The select button shows it.
    void createMenu();
    // [message thread] The row takes `name`; a controller the row's old parameter had moves to it.
    void chooseParameter (const juce::String& name);
    // [message thread] Shows a binding's parameter; the in-use flags stay as they are.
    void showParameter (const juce::String& name);
    // [message thread] Marks the row's parameter as the one waiting for the next controller.
    void startLearn();
    // [message thread] Frees the row's parameter: not in use, no controller, no learn left waiting.
    void releaseParameter();

    juce::String getParameterName() const { return selectButton.text; }

    // [message thread] The learn poll: ends the wait once the parameter's learn flag is cleared.
    void timerCallback() override;

    juce::PopupMenu parameterMenu;

private:
    bool hasChoice() const override { return getParameterName().isNotEmpty(); }
    int shownNumber() const override;
    void setParameterName (const juce::String& name);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiMenuItem)
};

// A section's last row: its "+" (where a row has its "x") calls onAdd.
class MidiMenuFooter : public MidiMenuItemBase
{
public:
    MidiMenuFooter();
    void paint (juce::Graphics&) override {}
    void resized() override;

    BrastokGUI::Widgets::Button addButton;
};

// Closes the parameter rows.
class MidiMenuParameterFooter : public MidiMenuFooter
{
};

// One preset switch: a preset file and the program number that recalls it. The row finds its switch by
// file (the first entry of `switches` whose path equals presetFile ignoring case).
class MidiMenuPresetItem : public MidiMenuRow
{
public:
    static constexpr const char* noPresetText = "Select Preset...";

    MidiMenuPresetItem (MidiManager& manager, vandrel::FileDialogRunner* dialogs = nullptr);

    // [message thread] The menu of the select button: user or factory preset.
    juce::PopupMenu createPresetMenu();
    void selectPreset();
    // [message thread] Asks the dialog runner for a preset file in `folder` and takes the chosen one.
    void _selectPreset (const juce::String& folder);
    // [message thread] The chosen file: a new switch at program -1, or the switch that already holds
    // it. A path holding ";" cannot be kept in the scene text and is refused with a warning.
    void takePreset (const juce::File& file);
    // [message thread] Shows a switch's preset: the file, its name on the select button.
    void showSwitch (const juce::File& preset);
    void startLearn();
    // [message thread] Removes the row's switch (ending its learn), then calls onRemove.
    void removeSwitch();

    // Index of the row's switch in `switches`, -1 when there is none.
    int findSwitch() const;
    bool hasPresetName() const { return selectButton.text != noPresetText; }

    // [message thread] The learn poll: ends the wait once the audio thread stored a number or another
    // learn started.
    void timerCallback() override;

    juce::File presetFile;
    vandrel::FileDialogRunner* dialogs; // null: the native dialogs

private:
    bool hasChoice() const override { return hasPresetName(); }
    int shownNumber() const override;
    vandrel::FileDialogRunner& dialogRunner() const { return dialogs != nullptr ? *dialogs : vandrel::nativeFileDialogs(); }

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiMenuPresetItem)
};

// Closes the preset rows.
class MidiMenuPresetFooter : public MidiMenuFooter
{
};
