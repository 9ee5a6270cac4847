/*
 * Builds and runs the impulse-response panel. Choosing a folder in the menu fills the file list,
 * and the list reports its folder back so that the menu's caption follows; choosing a file sends
 * it to the processor through loadFile. Knobs, algorithm box and phase button are attached to the
 * processor's parameters, while a timer polls the processor for the name to show. The processor is
 * held by reference and must outlive the panel.
 */
#include "cabinet/IRLoaderComponent.h"

#include "gui/widgets/PanelHints.h"
#include "cabinet/IRLoaderProcessor.h"
#include "core/FolderPaths.h"
#include "gui/widgets/Background.h"
#include "resources/ImageLoading.h"

namespace
{
constexpr const char* knobIds[] = { "highpass", "lowpass", "pan", "impact", "level" };
constexpr int knobArcModes[] = { 0, 2, 1, 0, 1 };

// A parameter id the manager does not know leaves the widget unattached, without an error.
template <typename Widget>
void bind (Widget& widget, BrastokGUI::DirtManager& manager, const char* id)
{
    if (auto* parameter = manager.parameterState.getParameter (id))
        widget.attachToParameter (*parameter, id, &manager);
}
} // namespace

IRLoaderComponent::IRLoaderComponent (IRLoaderInternalProcessor& p)
    : vandrel::FileDropHover (static_cast<juce::Component&> (*this)),
      folderIcon (loadImageByName ("FolderIcon.png", {})),
      fileList (getDataFolder() + "/" + "IRs/", ".wav"),
      processor (p)
{
    algorithmBox.setItems ("IMPACT I;IMPACT II;IMPACT III;IMPACT IV;IMPACT V;IMPACT VI");
    algorithmBox.setImages ("DownIcon.png", {}, 2, 0, 0, 2, 0.7f);

    folderBrowser.setUserFoldersFile (juce::File (getAppDataFolder() + "UserIRFolders.xml"));

    folderBrowser.onFolderChosen = [this] (juce::String path) { fileList.readFolder (path); };
    // Runs for folder changes reported by the list, whichever way they came about. Clearing
    // menuBuilt marks the menu as out of date for the new current folder.
    fileList.onFolderChanged = [this] (juce::String path) {
        folderBrowser.setText (FolderBrowser::displayName (path), juce::Justification::centred);
        folderBrowser.currentFolder = path;
        folderBrowser.menuBuilt = false;
        folderBrowser.repaint();
    };
    fileList.onFileChosen = [this] (juce::File file) { loadFile (file); };
    // The switch is left to the enclosing Background; when the panel has no such parent, a click
    // does nothing.
    cabinetButton.onClick = [this] {
        if (auto* background = findParentComponentOfClass<BrastokGUI::Widgets::Background>())
            background->handleMessage ("setCab", 1);
    };

    // knobIds, knobArcModes, knobs and labels share one order, so a change to one of them has to
    // be made in the others.
    for (size_t i = 0; i < knobs.size(); ++i)
        knobs[i].arcMode = knobArcModes[i];

    addAndMakeVisible (fileList);
    addAndMakeVisible (fileList.previousButton);
    addAndMakeVisible (fileList.nextButton);
    addAndMakeVisible (nameDisplay);
    addAndMakeVisible (folderBrowser);
    addAndMakeVisible (phaseButton);
    addAndMakeVisible (cabinetButton);
    addAndMakeVisible (algorithmBox);
    for (auto& knob : knobs)
        addAndMakeVisible (knob);
    for (auto& label : labels)
        addAndMakeVisible (label);
    // The name is a Button used only as a display, so mouse clicks pass through it.
    nameDisplay.setInterceptsMouseClicks (false, false);

    auto& manager = processor.dirtManager;
    for (size_t i = 0; i < knobs.size(); ++i)
        bind (knobs[i], manager, knobIds[i]);
    bind (algorithmBox, manager, "impactalgo");
    bind (phaseButton, manager, "phase");
    showName (processor.getFilename());

    // Ten checks a second; timerCallback repaints only when the name differs from the last one
    // shown.
    startTimer (100);
}

IRLoaderComponent::~IRLoaderComponent()
{
    stopTimer();
}

void IRLoaderComponent::showName (const juce::String& name)
{
    nameDisplay.setText (name, juce::Justification::centred);
    nameDisplay.repaint();
    lastShownName = name;
}

void IRLoaderComponent::timerCallback()
{
    // A response loaded from a preset or the host's state shows without a click.
    const auto name = processor.getFilename();
    if (name != lastShownName)
        showName (name);
}

void IRLoaderComponent::loadFile (const juce::File& file)
{
    // Returning here keeps currentFile and the shown name on the response that was loaded before.
    if (! processor.loadImpulseResponseFile (file))
        return;

    currentFile = file.getFullPathName();
    showName (file.getFileNameWithoutExtension());
    repaint();
}

void IRLoaderComponent::resized()
{
    // The minimums keep sizes from going negative while the panel is tiny or not laid out yet. At
    // 500 x 400 the list spans y 40 to 280 and the bottom row starts at 362.
    const int w = getWidth(), h = getHeight();
    const int w16 = juce::jmax (w, 16), h16 = juce::jmax (h, 16);

    // The algorithm list as wide as the 3D cabinet's, so that "IMPACT III" shows whole beside its arrow.
    folderBrowser.setBounds (10, 10, juce::jmax ((w16 - 16) / 2 - 26, 0), 28);
    algorithmBox.setBounds (folderBrowser.getRight() + 4, 10, 112, 28);
    phaseButton.setBounds (algorithmBox.getRight() + 4, 10, 24, 28);
    cabinetButton.setBounds (w - 48, 10, 24, 28);
    fileList.setBounds (10, juce::jmin (h16, 160) - 120, juce::jmax (w, 20) - 20, juce::jmax (h, 160) - 160);

    const int rowY = h16 - 38;
    fileList.nextButton.setBounds (w - 34, rowY, 24, 28);
    fileList.previousButton.setBounds (w - 62, rowY, 24, 28);
    nameDisplay.setBounds (10, rowY, juce::jmax (w - 76, 0), 28);

    const int listBottom = fileList.getBottom();
    const int top = juce::jmin (rowY, listBottom);
    const int space = juce::jmax (rowY - listBottom, 4) - 4;
    // Five equal columns: at width 500 a cell is 496 / 5 = 99, and the first knob starts at 99 / 2
    // - 21 = 28.
    const int cell = (juce::jmax (w, 4) - 4) / 5;
    knobCells = { 0, top, cell * 5, space };

    for (int i = 0; i < 5; ++i)
    {
        const int x = i * cell + cell / 2 - 21;
        // Centres the knobs between list and bottom row. At height 400, space is 82 - 4 = 78, so y
        // is 280 + 39 - 27 = 292.
        const int y = top + space / 2 - 27;
        knobs[(size_t) i].setBounds (x, y, 47, 51);
        labels[(size_t) i].setBounds (x, y + 43, 47, 26);
    }
}

void IRLoaderComponent::paintOverChildren (juce::Graphics& g)
{
    // Drawn after the children, because the folder menu would otherwise cover the icon; the drop
    // hint comes last to lie over everything.
    paintFolderIcon (g, folderIcon, folderBrowser.getBounds());

    if (dragHover)
        paintDropHint (g, getLocalBounds(), "Drag a .wav file or a folder with WAVs here", true);
}

void IRLoaderComponent::filesDropped (const juce::StringArray& files, int, int)
{
    // The extension is lowercased before comparing, so "take.WAV" is accepted as well.
    if (const auto dropped = takeDrop (files))
        vandrel::dropOntoFileList (*dropped, fileList, folderBrowser,
                                   [] (const juce::File& f) { return f.getFileExtension().toLowerCase() == ".wav"; });
}
