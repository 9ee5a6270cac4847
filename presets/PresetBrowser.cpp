/*
 * Lists preset files from a factory or user folder, loads the one chosen and saves the current
 * state as a new one. A chosen file's bytes go to the PresetManager together with the flags of the
 * three ignore toggles; saving takes the state from the manager, replaces the file and lists its
 * folder again. The folder shown outlives the browser through presetManager.presetsFolder, read in
 * the constructor and written back in the destructor, so the manager has to outlive the browser.
 */
#include "presets/PresetBrowser.h"
#include "core/FileReading.h"
#include "core/FolderPaths.h"
#include "core/SafeFileWrite.h"
#include "core/StateReading.h"
#include "presets/PresetManager.h"

namespace
{
const juce::String presetExtension (".zqpreset");
// JUCE switches off other buttons of the same parent that share a nonzero group id, so the two
// folder toggles exclude each other.
constexpr int radioGroup = 183;

juce::String factoryPresetsFolder() { return getDataFolder() + "/" + "Presets/"; }

// A relative path gives an empty File instead of being handed to juce::File, which expects an
// absolute one. saveToFile tests for that result.
juce::File fileFromPath (const juce::String& path)
{
    return juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
}
} // namespace

PresetBrowser::PresetBrowser (juce::String rootFolder, juce::String pattern, PresetManager& manager)
    : FileBrowser (std::move (rootFolder), std::move (pattern)),
      presetManager (manager)
{
    addAndMakeVisible (saveButton);

    for (auto* value : { &ignoreGate, &ignoreRouting, &ignoreDoubler })
        value->setValue (0);

    factoryToggle.setToggleState (true, juce::dontSendNotification);
    factoryToggle.setRadioGroupId (radioGroup);
    userToggle.setRadioGroupId (radioGroup);

    addAndMakeVisible (factoryToggle);
    addAndMakeVisible (userToggle);
    addAndMakeVisible (previousButton);
    addAndMakeVisible (nextButton);

    onFileChosen = [this] (juce::File file) { loadFromFile (file); };
    saveButton.onClick = [this]
    {
        // The dialog answers later: the browser may be gone by then.
        saveFileChooser ("Save Preset", getUserPresetsFolder(), "*" + presetExtension,
                         [browser = juce::Component::SafePointer<PresetBrowser> (this)] (juce::String path)
                         {
                             if (browser != nullptr)
                                 browser->saveToFile (path);
                         },
                         dialogRunner());
    };
    factoryToggle.onClick = [this] { readFolder (factoryPresetsFolder()); };
    userToggle.onClick = [this] { readFolder (getUserPresetsFolder()); };

    // After referTo each toggle shares one value with its member: it takes on the 0 set above, and
    // later clicks show up in keepFlags without a listener.
    ignoreGateToggle.getToggleStateValue().referTo (ignoreGate);
    ignoreRoutingToggle.getToggleStateValue().referTo (ignoreRouting);
    ignoreDoublerToggle.getToggleStateValue().referTo (ignoreDoubler);
    addAndMakeVisible (ignoreGateToggle);
    addAndMakeVisible (ignoreRoutingToggle);
    addAndMakeVisible (ignoreDoublerToggle);

    readFolder (presetManager.presetsFolder);

    addAndMakeVisible (browseButton);
    // Folder and launcher are looked up at the click, so launcher must be non-null by then.
    browseButton.onClick = [this] { vandrel::showFolderInFileManager (fileFromPath (currentFolder), *launcher); };
}

PresetBrowser::~PresetBrowser()
{
    presetManager.presetsFolder = currentFolder;
}

vandrel::FileDialogRunner& PresetBrowser::dialogRunner() const
{
    return dialogs != nullptr ? *dialogs : vandrel::nativeFileDialogs();
}

// A path that is relative or names a directory skips the write and ends in the same warning as a
// failed write.
void PresetBrowser::saveToFile (juce::String path)
{
    // Only the end of the name counts: "a.zqpreset.old" gets the extension too.
    if (! path.endsWith (presetExtension))
        path << presetExtension;

    const auto file = fileFromPath (path);
    bool written = false;
    if (file != juce::File() && ! file.isDirectory())
    {
        juce::MemoryBlock state;
        // The preset is named after the file: "Lead.zqpreset" is stored as "Lead".
        presetManager.saveState (state, file.getFileNameWithoutExtension());
        written = vandrel::replaceFileContent (file, state.getData(), state.getSize());
    }

    if (! written)
    {
        dialogRunner().showWarning ("Preset Not Saved", "The preset could not be written to\n" + path);
        return;
    }

    // Reached only after a successful write. The list moves to the saved file's folder, which may
    // differ from the one shown before.
    readFolder (file.getParentDirectory().getFullPathName());
    if (onPresetSaved)
        onPresetSaved();
}

void PresetBrowser::loadFromFile (juce::File file)
{
    juce::MemoryBlock bytes; // stays empty when the file cannot be read whole within the cap
    vandrel::readFileBytes (file, vandrel::state::maxStateBytes, bytes);
    // Called even when the read failed, so loadState must cope with a size of 0.
    presetManager.loadState (bytes.getData(), (int) bytes.getSize(), file.getFileNameWithoutExtension(), keepFlags());
}

// Packs each toggle into the lowest bit of its own byte: gate bit 0, routing bit 8, doubler bit
// 16. Gate and doubler on give 1 + 65536 = 65537.
juce::uint32 PresetBrowser::keepFlags() const
{
    return (ignoreGate.getValue() ? 1u : 0u)
         | (ignoreRouting.getValue() ? 1u << 8 : 0u)
         | (ignoreDoubler.getValue() ? 1u << 16 : 0u);
}

void PresetBrowser::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xFF282628));
    g.setColour (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
    const auto frame = viewport.getBounds();
    g.fillRoundedRectangle (juce::Rectangle<int> (frame.getX() - 2, frame.getY() - 2, juce::jmax (frame.getWidth() + 4, 0),
                                                  juce::jmax (frame.getHeight() + 4, 0)).toFloat(), 4.0f);
}

void PresetBrowser::resized()
{
    const int w = getWidth(), h = getHeight();

    // The clamps keep sizes from going negative in a tiny window. At h = 400 the list starts at
    // 36, is 328 high and ends at 364.
    viewport.setBounds (4, juce::jmin (h, 64) - 28, juce::jmax (w, 8) - 8, juce::jmax (h, 72) - 72);
    const int listBottom = viewport.getBottom();

    // The save button first takes the whole strip under the list; its y and height place the rest.
    saveButton.setBounds (w - 232, listBottom + 8, 224, juce::jmax (h - listBottom - 4, 8) - 8);
    // Read before saveButton gets its final bounds below. At h = 400, y is 372 and stripHeight is
    // 24.
    const int y = saveButton.getY(), stripHeight = saveButton.getHeight();

    previousButton.setBounds (6, y, stripHeight + 4, stripHeight + 4);
    nextButton.setBounds (previousButton.getRight() + 4, y, stripHeight + 4, stripHeight + 4);
    factoryToggle.setBounds (w / 2 - 200, y, 120, stripHeight);
    userToggle.setBounds (w / 2 - 76, y, 120, stripHeight);
    saveButton.setBounds (w - 120, y, 112, stripHeight);
    browseButton.setBounds (saveButton.getX() - 4 - 112, y, 112, stripHeight);

    layOutRows();

    const int third = w / 3;
    juce::ToggleButton* ignoreToggles[] = { &ignoreGateToggle, &ignoreRoutingToggle, &ignoreDoublerToggle };
    for (int k = 0; k < 3; ++k)
    {
        auto& toggle = *ignoreToggles[k];
        toggle.setBounds (8 + k * third, 0, juce::jmax (third, 0), 32);
        // Fitting the text changes the width but keeps the left edge, so the toggle is centred in
        // its third afterwards: at w = 600 the middle one centres on 8 + 200 + 100 = 308.
        toggle.changeWidthToFitText();
        toggle.setCentrePosition (8 + k * third + juce::jmax (third, 0) / 2, 16);
    }
}
