/*
 * Builds the scrolling list of MIDI assignments from a MidiManager, and turns clicks into edits of
 * that manager or into map and scene files. generate() makes rows from the stored controllers and
 * scenes, layoutRows() places them, and the rows report back through the onAdd and onRemove
 * callbacks set here. Loading a file changes the manager and raises rebuildRequested; the next
 * timer tick then drops the old rows and builds new ones. `rows` owns the row objects while
 * `content` shows them, so adding or removing a row must update both.
 */
#include "presets/MidiMenu.h"
#include "core/FileReading.h"
#include "core/FolderPaths.h"
#include "core/SafeFileWrite.h"
#include "core/StateReading.h"

namespace
{
constexpr int rebuildPollMs = 33;

struct FileKind
{
    const char* loadTitle;
    const char* saveTitle;
    const char* extension;
    // A function rather than a stored path, so the folder is looked up when a dialog opens and not
    // during static initialisation.
    juce::String (*folder)();
};

constexpr FileKind mapFiles { "Load Midi Preset", "Save Midi Preset", ".zqmidi", getMidiFolder };
constexpr FileKind sceneFiles { "Load Scene Preset", "Save Scene Preset", ".zqscene", getSceneFolder };
} // namespace

MidiMenu::MidiMenu (MidiManager& manager, vandrel::FileDialogRunner* dialogRunner)
    : midiManager (manager), dialogs (dialogRunner)
{
    addAndMakeVisible (menuButton);
    menuButton.onClick = [this] { callMenu(); };
    addAndMakeVisible (viewport);
    generate();
    // The false keeps ownership here: `content` is a member, and the viewport must not delete it.
    viewport.setViewedComponent (&content, false);
    viewport.setScrollBarsShown (true, false, false, false);
    startTimer (rebuildPollMs);
}

MidiMenu::~MidiMenu()
{
    // Ticks walk and rebuild `rows`, so the timer stops before the rows are deleted.
    stopTimer();
    rows.clear();
}

MidiMenuItem* MidiMenu::makeParameterRow()
{
    auto* row = new MidiMenuItem (midiManager);
    row->onRemove = [this] (MidiMenuItemBase& r) { removeRow (r); };
    return row;
}

MidiMenuPresetItem* MidiMenu::makePresetRow()
{
    auto* row = new MidiMenuPresetItem (midiManager, dialogs);
    row->onRemove = [this] (MidiMenuItemBase& r) { removeRow (r); };
    return row;
}

// Appends to `rows` without clearing it, so a rebuild must empty the list first, as timerCallback
// does. It sets no bounds; the caller lays the rows out afterwards.
void MidiMenu::generate()
{
    rows.add (new MidiMenuHeader ("Midi Parameters"));
    juce::Array<bool> shown;
    shown.insertMultiple (0, false, midiManager.getNumParameters());
    for (int i = 0; i < midiManager.getNumParameters(); ++i)
    {
        // Controller 0 is a valid assignment and gets a row; -1 means none.
        if (midiManager.getMidiCC (i) <= -1)
            continue;
        auto* row = makeParameterRow();
        rows.add (row);
        row->showParameter (midiManager.parameterNames[i]);
        shown.set (i, true);
    }
    // A name is in use only while a row shows it: a rebuild drops rows without a controller, and their
    // names must not stay greyed out in every chooser.
    for (int i = 0; i < midiManager.getNumParameters(); ++i)
        if (! shown[i])
            midiManager.setInUse (midiManager.parameterNames[i], false);

    auto* parameterFooter = rows.add (new MidiMenuParameterFooter());
    parameterFooter->onAdd = [this] (MidiMenuItemBase& footer) { addParameterRow (footer); };

    rows.add (new MidiMenuHeader ("Preset Midi Switch"));
    // A number learnt on the audio thread may still be waiting in its slot; without this step its
    // scene would look unnumbered below and get no row.
    midiManager.applyPendingSceneEdits();
    for (const auto& scene : midiManager.switches)
    {
        // A scene without a number stays in `switches` and is still saved; it just has no row
        // after a rebuild.
        if (scene.program < 0)
            continue;
        auto* row = makePresetRow();
        rows.add (row);
        row->showSwitch (scene.preset);
    }
    auto* presetFooter = rows.add (new MidiMenuPresetFooter());
    presetFooter->onAdd = [this] (MidiMenuItemBase& footer) { addPresetRow (footer); };

    for (auto* row : rows)
        content.addAndMakeVisible (row);
}

void MidiMenu::insertAboveFooter (MidiMenuItemBase* row, MidiMenuItemBase& footer)
{
    // The new row takes the footer's index and pushes the footer down. With a header at 0, rows at
    // 1 and 2 and the footer at 3, the row lands at 3 and the footer moves to 4.
    const int index = rows.indexOf (&footer);
    if (index < 0)
    {
        // `rows` has not taken ownership yet, so the row would leak here.
        delete row;
        return;
    }
    rows.insert (index, row);
    content.addAndMakeVisible (row);
    layoutRows();
}

void MidiMenu::addParameterRow (MidiMenuItemBase& footer) { insertAboveFooter (makeParameterRow(), footer); }
void MidiMenu::addPresetRow (MidiMenuItemBase& footer) { insertAboveFooter (makePresetRow(), footer); }

void MidiMenu::removeRow (MidiMenuItemBase& row)
{
    // A preset row has already removed its switch.
    if (auto* parameterRow = dynamic_cast<MidiMenuItem*> (&row))
        parameterRow->releaseParameter();
    // The row's own click handler is still running: the row goes now and is deleted once that returns.
    if (const int index = rows.indexOf (&row); index >= 0)
    {
        // The row leaves `rows` without being deleted. The posted lambda then holds it, in a
        // shared_ptr because a std::function needs a copyable capture, and the row dies with that
        // lambda.
        std::unique_ptr<MidiMenuItemBase> removed (rows.removeAndReturn (index));
        content.removeChildComponent (removed.get());
        juce::MessageManager::callAsync ([doomed = std::shared_ptr<MidiMenuItemBase> (std::move (removed))] {});
    }
    layoutRows();
}

void MidiMenu::layoutRows()
{
    // Room for the scroll bar is kept free even while it is hidden, so row widths do not jump when
    // it appears.
    const int width = juce::jmax (0, getWidth() - viewport.getScrollBarThickness());
    for (int i = 0; i < rows.size(); ++i)
        rows[i]->setBounds (juce::Rectangle<int> (0, rowHeight * i, width, rowHeight).reduced (4, 0));
    content.setBounds (0, 0, getWidth(), rowHeight * rows.size());
}

void MidiMenu::resized()
{
    layoutRows();
    // The boundary between list and strip is the menu's bottom edge in its parent, less the strip.
    const int boundary = getBottom() - stripHeight;
    if (boundary >= 0)
        viewport.setBounds (0, 0, getWidth(), boundary);
    else
        viewport.setBounds (0, boundary, getWidth(), 0);

    // The button sits in the right-hand quarter with a 4 pixel margin on both sides: at width 400,
    // half is 200 and quarter 100, giving x 304 and width 92. getBottom() is in parent
    // coordinates, so getY() is taken off the height to keep the lower edge 4 pixels above the
    // menu's bottom: at y 10 the top is height - 42 and the button 38 tall.
    const int half = getWidth() / 2;
    const int quarter = juce::jmax (0, getWidth() - half) / 2;
    menuButton.setBounds (half + quarter + 4, getBottom() - 52, juce::jmax (0, quarter - 8), juce::jmax (0, 48 - getY()));
}

void MidiMenu::paint (juce::Graphics& g)
{
    getLookAndFeel().drawPopupMenuBackground (g, getWidth(), getHeight());
    g.setColour (juce::Colour (0x4C000000));
    g.fillRect (0, getBottom() - stripHeight, getWidth(), juce::jmax (0, stripHeight - getY()));
}

void MidiMenu::timerCallback()
{
    // startLearn on a preset row raises this flag; rows that have a preset then get their Learn
    // button back without a rebuild.
    if (midiManager.presetRowsChanged)
    {
        for (auto* row : rows)
            if (auto* presetRow = dynamic_cast<MidiMenuPresetItem*> (row); presetRow != nullptr && presetRow->hasPresetName())
                presetRow->learnButton.setEnabled (true);
        midiManager.presetRowsChanged = false;
    }
    // The flag is taken and cleared in one step before the rebuild, so a request that arrives
    // during it is kept for the next tick.
    if (midiManager.rebuildRequested.exchange (false))
    {
        rows.clear();
        generate();
        resized();
    }
}

juce::PopupMenu MidiMenu::createMenu()
{
    // The popup is asynchronous and may outlive this component, so its items hold a SafePointer
    // and do nothing once the menu is gone.
    const juce::Component::SafePointer<MidiMenu> menu (this);
    juce::PopupMenu popup;
    const auto item = [&] (const char* text, int action) {
        popup.addItem (text, [menu, action] {
            if (menu != nullptr)
                menu->menuAction (action);
        });
    };
    item ("Load Midi Preset ...", 0);
    item ("Load Scene Preset...", 1);
    popup.addSeparator();
    item ("Save Midi Preset ...", 2);
    item ("Save Scene Preset...", 3);
    return popup;
}

void MidiMenu::callMenu()
{
    createMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&menuButton)
                                    .withPreferredPopupDirection (juce::PopupMenu::Options::PopupDirection::upwards));
}

void MidiMenu::menuAction (int action)
{
    if (action < 0 || action > 3)
        return;
    // Odd actions concern scenes and even ones the map, while values below 2 load and the others
    // save: 3 gives scenes and save.
    const bool scenes = action == 1 || action == 3;
    const auto& kind = scenes ? sceneFiles : mapFiles;
    const auto pattern = juce::String ("*") + kind.extension;
    const juce::Component::SafePointer<MidiMenu> menu (this);
    if (action < 2)
        openFileChooser (kind.loadTitle, kind.folder(), pattern, [menu, scenes] (juce::String path) {
            if (menu != nullptr)
                menu->loadFile (path, scenes);
        }, dialogRunner());
    else
        saveFileChooser (kind.saveTitle, kind.folder(), pattern, [menu, scenes] (juce::String path) {
            if (menu != nullptr)
                menu->saveFile (path, scenes);
        }, dialogRunner());
}

void MidiMenu::loadFile (const juce::String& path, bool scenes)
{
    // A file that cannot be read whole counts as an empty text.
    juce::MemoryBlock bytes;
    // juce::File expects an absolute path, so any other string skips the read and leaves `bytes`
    // empty.
    if (juce::File::isAbsolutePath (path))
        vandrel::readFileBytes (juce::File (path), scenes ? MidiManager::maxScenesBytes : MidiManager::maxMidiMapBytes, bytes);
    const auto text = vandrel::state::textFromBytes (bytes.getData(), bytes.getSize());
    if (scenes)
        midiManager.loadScenesFromString (text);
    else
        midiManager.loadMidiMapFromString (text);
    // Requested whatever the loader returned, because a text with some skipped pairs can still
    // have changed the manager.
    midiManager.rebuildRequested = true;
}

void MidiMenu::saveFile (juce::String path, bool scenes)
{
    if (! juce::File::isAbsolutePath (path))
        return;
    // The load dialog offers only names with the extension.
    const auto& kind = scenes ? sceneFiles : mapFiles;
    // A typed name such as "live" becomes "live.zqmidi" for a map.
    if (! path.endsWith (kind.extension))
        path += kind.extension;
    // Moves a freshly learnt number into `switches`, which is where a scene's number must be to
    // reach the saved text.
    if (scenes)
        midiManager.applyPendingSceneEdits();
    const auto text = scenes ? midiManager.scenesToString() : midiManager.midiMapToString();
    if (! vandrel::replaceFileText (juce::File (path), text))
        dialogRunner().showWarning (scenes ? "Scenes Not Saved" : "Midi Map Not Saved", "The file could not be written:\n" + path);
}
