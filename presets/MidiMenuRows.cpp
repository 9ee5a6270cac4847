/*
 * Implements the rows of the MIDI list: headers, footers with an add button, and parameter and
 * preset rows that choose a target, learn a number for it and remove it. The rows keep the choice
 * but not the number, which they read from the MidiManager whenever they paint. A learn is started
 * by writing the manager's learn state; the audio thread completes it, and the row's timer polls
 * that state to learn that the wait is over. Because both threads use learnIndex, the order in
 * which it, the flags and learnSwitchIndex are written matters. Removal ends in onRemove, where
 * the owning menu takes the row out of its list.
 */
#include "presets/MidiMenuRows.h"
#include "core/FolderPaths.h"

namespace
{
constexpr int learnPollMs = 100;
const juce::Colour textColour { 0xFFFFFFFF };
constexpr const char* learnText = "Learn";
constexpr const char* learningText = "Learning...";

void setLabel (BrastokGUI::Widgets::Button& button, const juce::String& text)
{
    button.text = text;
    button.repaint();
}

// Ends a parameter learn that waits for `index`, unless the audio thread completed it meanwhile.
void endParameterLearn (MidiManager& manager, int index) noexcept
{
    // indexOf gives -1 for an unknown name, and -1 is also the idle value of learnIndex, so it
    // must not go further.
    if (index < 0)
        return;
    // The exchange succeeds only while learnIndex still holds `index`; a learn that has since
    // moved to another parameter or to a scene keeps running. Clearing the flag afterwards lets a
    // polling row see the end.
    int waiting = index;
    manager.learnIndex.compare_exchange_strong (waiting, -1);
    manager.setLearnFlag (index, false);
}
} // namespace

// Splits a row into its three buttons. At 300 by 30 the side is 26, select spans x 2 to 118,
// remove starts at 272 and learn at 170 with width 100, which leaves 118 to 170 for the number.
// The jmax calls keep widths and heights from going negative in a tiny row.
MidiRowLayout MidiRowLayout::forSize (int w, int h) noexcept
{
    const int side = juce::jmax (h, 4) - 4;
    const int selectWidth = juce::jmax ((int) ((double) w / 2.5), 4) - 4;
    const juce::Rectangle<int> remove (w - juce::jmax (h, 0) + 2, 2, side, side);
    const int learnWidth = juce::jmax (w / 3, 0);
    return { { 2, 2, selectWidth, side }, remove, { remove.getX() - learnWidth - 2, remove.getY(), learnWidth, side } };
}

//==============================================================================
void MidiMenuHeader::paint (juce::Graphics& g)
{
    g.setColour (textColour);
    g.setFont (16.0f);
    g.drawText (title, 4, 4, juce::jmax ((int) ((double) getWidth() / 2.5) - 8, 0), juce::jmax (getHeight() - 8, 0),
                juce::Justification::centredLeft, true);
}

//==============================================================================
MidiMenuFooter::MidiMenuFooter()
{
    addAndMakeVisible (addButton);
    addButton.setText ("+", juce::Justification::centred);
    // onAdd is tested at click time because the menu assigns it after construction.
    addButton.onClick = [this] {
        if (onAdd)
            onAdd (*this);
    };
}

void MidiMenuFooter::resized()
{
    // Uses the remove button's rectangle, so "+" lines up with the "x" buttons of the rows above.
    addButton.setBounds (MidiRowLayout::forSize (getWidth(), getHeight()).remove);
}

//==============================================================================
MidiMenuRow::MidiMenuRow (MidiManager& m, const juce::String& selectText, const char* imageName, int imageInset) : manager (m)
{
    addAndMakeVisible (selectButton);
    selectButton.setText (selectText, juce::Justification::centred);
    selectButton.setImages (imageName, {}, imageInset, 0, 0, 2, 1.0f);
    addAndMakeVisible (removeButton);
    removeButton.setText ("x", juce::Justification::centred);
    addAndMakeVisible (learnButton);
    learnButton.setText (learnText, juce::Justification::centred);
    // There is nothing to learn for until a parameter or preset is chosen.
    learnButton.setEnabled (false);
}

MidiMenuRow::~MidiMenuRow() { stopTimer(); }

// Switches the button on but never off, so it can be called at any time without undoing an earlier
// enable.
void MidiMenuRow::enableLearnWhenChosen()
{
    if (hasChoice())
        learnButton.setEnabled (true);
}

// takePreset does not enable Learn itself; moving the pointer into or out of the row is one of the
// moments that does.
void MidiMenuRow::mouseEnter (const juce::MouseEvent&) { enableLearnWhenChosen(); }
void MidiMenuRow::mouseExit (const juce::MouseEvent&) { enableLearnWhenChosen(); }

// The timer started here calls the derived row's timerCallback every 100 ms until that calls
// endLearnWait.
void MidiMenuRow::beginLearnWait()
{
    setLabel (learnButton, learningText);
    startTimer (learnPollMs);
    repaint();
}

void MidiMenuRow::endLearnWait()
{
    // The repaint that follows also draws the number just learnt, since paint asks shownNumber()
    // afresh.
    setLabel (learnButton, learnText);
    repaint();
    stopTimer();
}

void MidiMenuRow::paint (juce::Graphics& g)
{
    g.setColour (textColour);
    g.setFont (14.0f);
    // When a narrow row makes the buttons overlap, the smaller edge and a zero width leave no room
    // for the number, instead of a negative rectangle.
    const int left = juce::jmin (learnButton.getX(), selectButton.getRight());
    const int width = juce::jmax (learnButton.getX() - selectButton.getRight(), 0);
    g.drawText (juce::String (shownNumber()), left, 0, width, getHeight(), juce::Justification::centred, true);
}

void MidiMenuRow::resized()
{
    const auto layout = MidiRowLayout::forSize (getWidth(), getHeight());
    selectButton.setBounds (layout.select);
    removeButton.setBounds (layout.remove);
    learnButton.setBounds (layout.learn);
}

//==============================================================================
MidiMenuItem::MidiMenuItem (MidiManager& m) : MidiMenuRow (m, {}, "DownIcon.png", 1)
{
    removeButton.onClick = [this] {
        if (onRemove)
            onRemove (*this);
    };
    // The menu is built anew for each click, so its ticks and greyed names match the manager at
    // that moment.
    selectButton.onClick = [this] {
        createMenu();
        parameterMenu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this).withMinimumNumColumns (2));
    };
    learnButton.onClick = [this] { startLearn(); };
}

void MidiMenuItem::createMenu()
{
    parameterMenu.clear();
    parameterMenu.addSectionHeader ("Main Plug-In Parameters");
    const auto names = manager.parameterNames;
    bool automationHeader = false;
    for (int i = 0; i < names.size(); ++i)
    {
        const auto& name = names[i];
        // The second header goes in once, before the first name containing "Automation"; later
        // names stay below it whatever they hold, so the grouping depends on the order of
        // parameterNames.
        if (! automationHeader && name.contains ("Automation"))
        {
            parameterMenu.addSeparator();
            parameterMenu.addSectionHeader ("Automation Parameters");
            automationHeader = true;
        }
        juce::PopupMenu::Item item (name);
        // An index past the end of inUse counts as free.
        item.setEnabled (! (i < manager.inUse.size() && manager.inUse[i]));
        item.setTicked (name == getParameterName());
        item.setAction ([row = juce::Component::SafePointer<MidiMenuItem> (this), name] {
            if (row != nullptr)
                row->chooseParameter (name);
        });
        parameterMenu.addItem (std::move (item));
    }
}

void MidiMenuItem::chooseParameter (const juce::String& name)
{
    const auto oldName = getParameterName();
    // Going on with the same name would store its controller and then clear it again to -1.
    if (name == oldName)
        return;
    // Looked up before the label changes, because the label is where the row keeps its parameter
    // name.
    const int oldIndex = manager.parameterNames.indexOf (oldName);
    if (isLearning())
        endParameterLearn (manager, oldIndex); // the old parameter must not take the next controller
    if (oldName.isNotEmpty())
        manager.setInUse (oldName, false);

    setParameterName (name);
    manager.setInUse (name, true);

    // The row's controller moves with it; a row without one leaves the new parameter's as it was.
    if (const int oldController = manager.getMidiCC (oldIndex); oldName.isNotEmpty() && oldController >= 0)
    {
        // With the old parameter on controller 74, the new one gets 74 and the old one -1, so one
        // controller does not end up moving both.
        manager.setMidiCC (name, oldController);
        manager.setMidiCC (oldName, -1);
    }
    enableLearnWhenChosen();
    repaint();
}

// Changes the row alone: the manager already holds the assignment that generate() is showing.
void MidiMenuItem::showParameter (const juce::String& name)
{
    setParameterName (name);
    enableLearnWhenChosen();
}

void MidiMenuItem::startLearn()
{
    const auto name = getParameterName();
    // Nothing is waiting while the flags are rewritten, so the audio thread cannot complete a
    // learn halfway through the loop. Clearing the other flags also ends the wait of any other
    // parameter row.
    manager.learnIndex = -1;
    for (int i = 0; i < manager.getNumParameters(); ++i)
    {
        const bool waits = manager.parameterNames[i] == name;
        // The flag is set before learnIndex names the parameter. In the other order, a learn
        // completed in between would have its cleared flag set again, and the row would wait on.
        manager.setLearnFlag (i, waits);
        if (waits)
            manager.learnIndex = i;
    }
    beginLearnWait();
}

// Called by the menu when it removes the row. The name becomes selectable in other rows, and its
// controller is cleared so that a rebuild does not bring the row back.
void MidiMenuItem::releaseParameter()
{
    const auto name = getParameterName();
    if (name.isEmpty())
        return;
    if (isLearning())
        endParameterLearn (manager, manager.parameterNames.indexOf (name));
    manager.setInUse (name, false);
    manager.setMidiCC (name, -1);
}

void MidiMenuItem::timerCallback()
{
    // An unknown or empty name gives index -1, which reads as false, so such a row stops waiting
    // at its first tick.
    if (! manager.getLearnFlag (manager.parameterNames.indexOf (getParameterName())))
        endLearnWait();
}

void MidiMenuItem::setParameterName (const juce::String& name) { setLabel (selectButton, name); }

int MidiMenuItem::shownNumber() const { return manager.getMidiCC (manager.parameterNames.indexOf (getParameterName())); }

//==============================================================================
MidiMenuPresetItem::MidiMenuPresetItem (MidiManager& m, vandrel::FileDialogRunner* dialogRunner)
    : MidiMenuRow (m, noPresetText, "FadersIcon.png", 0), dialogs (dialogRunner)
{
    // Goes through removeSwitch rather than straight to onRemove, because the scene must leave the
    // manager before the row goes.
    removeButton.onClick = [this] { removeSwitch(); };
    selectButton.onClick = [this] { selectPreset(); };
    learnButton.onClick = [this] { startLearn(); };
}

juce::PopupMenu MidiMenuPresetItem::createPresetMenu()
{
    const juce::Component::SafePointer<MidiMenuPresetItem> row (this);
    juce::PopupMenu menu;
    menu.addItem ("Select User Preset ...", [row] {
        if (row != nullptr)
            row->_selectPreset (getUserPresetsFolder());
    });
    menu.addSeparator();
    menu.addItem ("Select Factory Preset ...", [row] {
        if (row != nullptr)
            row->_selectPreset (getDataFolder() + "/" + "Presets/");
    });
    return menu;
}

void MidiMenuPresetItem::selectPreset()
{
    createPresetMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this));
}

void MidiMenuPresetItem::_selectPreset (const juce::String& folder)
{
    openFileChooser ("Select Preset", folder, "*.zqpreset",
                     [row = juce::Component::SafePointer<MidiMenuPresetItem> (this)] (juce::String path) {
                         if (row != nullptr && juce::File::isAbsolutePath (path))
                             row->takePreset (juce::File (path));
                     },
                     dialogRunner());
}

void MidiMenuPresetItem::takePreset (const juce::File& file)
{
    // Set before the lookup because findSwitch searches for presetFile; the old value is kept so
    // that a refusal can put it back.
    const auto previous = std::exchange (presetFile, file);
    const bool held = findSwitch() >= 0;
    juce::String problem;
    if (manager.addScene (file, problem) < 0)
    {
        presetFile = previous;
        dialogRunner().showWarning ("Preset Not Used", problem);
        return;
    }
    if (held)
        return; // the row now stands for that switch; its label and Learn button stay as they are
    setLabel (selectButton, file.getFileNameWithoutExtension());
    // Once a new scene is made the select button no longer opens the menu, so the row stays with
    // this preset.
    selectButton.onClick = nullptr;
    repaint();
}

void MidiMenuPresetItem::showSwitch (const juce::File& preset)
{
    presetFile = preset;
    setLabel (selectButton, preset.getFileNameWithoutExtension());
    enableLearnWhenChosen();
}

int MidiMenuPresetItem::findSwitch() const
{
    // A row without a file has no switch, even when the audio thread appended one without a preset.
    const auto path = presetFile.getFullPathName();
    if (path.isEmpty())
        return -1;
    // The index is searched for on each call and not stored, since removing another scene shifts
    // it. Case is ignored, as it is when addScene compares paths.
    for (int i = 0; i < manager.switches.size(); ++i)
        if (manager.switches.getReference (i).preset.getFullPathName().equalsIgnoreCase (path))
            return i;
    return -1;
}

void MidiMenuPresetItem::startLearn()
{
    // Clearing the parameter flags ends the wait of a parameter row whose learn this one replaces.
    for (int i = 0; i < manager.getNumParameters(); ++i)
        manager.setLearnFlag (i, false);
    // Applying a waiting number can append a scene, so it comes before the index is looked up.
    manager.applyPendingSceneEdits();
    // The switch index first: the audio thread reads it once it sees -2.
    manager.learnSwitchIndex = findSwitch();
    manager.learnIndex = -2;
    manager.presetRowsChanged = true;
    beginLearnWait();
}

void MidiMenuPresetItem::removeSwitch()
{
    // A switch learn is paused while the list shifts, so a number learnt meanwhile cannot land on the
    // switch that moves into the waiting index.
    int waitingState = -2;
    // Succeeds only during a scene learn; a parameter learn, with learnIndex at 0 or more, is left
    // running.
    const bool switchLearn = manager.learnIndex.compare_exchange_strong (waitingState, -1);
    // A number learnt just before the pause still refers to the old positions, so it must be
    // written before the removal shifts them.
    manager.applyPendingSceneEdits();
    const int index = findSwitch();
    int waiting = manager.learnSwitchIndex;
    bool learnEnds = false;
    if (index >= 0)
    {
        manager.switches.remove (index);
        // The audio thread's table has to match the shortened list before the learn resumes below.
        manager.publishScenes();
        learnEnds = waiting == index; // the switch that waited is gone
        // Follows the waiting scene to its new place: removing 2 while 4 waits gives 3, and
        // removing 4 while 2 waits changes nothing.
        if (waiting > index)
            --waiting;
    }
    if (switchLearn && learnEnds)
        manager.learnSwitchIndex = -1;
    else if (switchLearn)
    {
        // As in startLearn, the index is written before the -2 that tells the audio thread to read
        // it.
        manager.learnSwitchIndex = waiting;
        manager.learnIndex = -2;
    }

    // Comes last, since the menu takes the row out of its list here.
    if (onRemove)
        onRemove (*this);
}

void MidiMenuPresetItem::timerCallback()
{
    manager.applyPendingSceneEdits();
    // Comparing the index as well ends this wait when another preset row starts a learn:
    // learnIndex is still -2 then, but learnSwitchIndex points elsewhere.
    if (manager.learnIndex != -2 || manager.learnSwitchIndex != findSwitch())
        endLearnWait();
}

int MidiMenuPresetItem::shownNumber() const
{
    // A row without a scene shows -1, the same value as a scene that has no number yet.
    const int index = findSwitch();
    return index >= 0 ? manager.switches.getReference (index).program : -1;
}
