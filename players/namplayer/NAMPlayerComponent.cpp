/*
 * Panel of the model player: it picks model files, hands them to the processor and shows the name,
 * description and knobs of the loaded model. A choice in the file list ends in loadModelFile,
 * which updates processor and panel together, while a timer polls the processor for changes that
 * came from elsewhere. Both ways meet in showModelName and refreshInfoList. The panel has two
 * forms: the normal one holds the browser itself, and after setupForPedal a click on the model
 * name opens the same browser widgets in a dialog.
 */
#include "players/namplayer/NAMPlayerComponent.h"

#include "core/FolderPaths.h"
#include "gui/widgets/PanelHints.h"
#include "players/namplayer/NAMPlayerProcessor.h"
#include "resources/ImageLoading.h"

namespace NAMPlayer
{
namespace
{
const juce::Colour panelColour (0xFF222222);
// The position of an id decides which entry of knobs() is attached to that parameter, so both must
// keep the same order.
constexpr const char* knobIds[] = { "gain", "bass", "mid", "treble", "level" };

juce::String fromUtf8 (const std::string& text)
{
    return juce::String::fromUTF8 (text.data(), (int) text.size());
}
} // namespace

const char* const NAMPlayerComponent::moreModelsUrl = "https://models.brastok.example/models";

NAMPlayerComponent::NAMPlayerComponent (NAMPlayerInternalProcessor& p)
    : vandrel::FileDropHover (static_cast<juce::Component&> (*this)),
      folderIcon (loadImageByName ("FolderIcon.png", {})),
      fileBrowser (getDataFolder() + "/" + "NAMs/", ".nam"),
      processor (p)
{
    // Clicks pass through the name label until setupForPedal turns it into a button.
    modelNameButton.setInterceptsMouseClicks (false, false);
    folderBrowser.setUserFoldersFile (juce::File (getAppDataFolder() + "UserNAMFolders.xml"));
    infoList.setLines (SimpleListBox::stereoNotice());

    moreModelsButton.onClick = [this] { launcher->start ({ "xdg-open", moreModelsUrl }); };
    // A folder chosen in the menu goes to the file list, and the list's own folder callback writes
    // the name back to the menu, so the menu follows the list however the list came to its folder.
    folderBrowser.onFolderChosen = [this] (juce::String folder) { openFolder (folder); };
    fileBrowser.onFolderChanged = [this] (juce::String folder) { showFolderName (folder); };
    fileBrowser.onFileChosen = [this] (juce::File file) { loadModelFile (file); };

    addAndMakeVisible (fileBrowser);
    addAndMakeVisible (infoList);
    addAndMakeVisible (moreModelsButton);
    addAndMakeVisible (folderBrowser);
    for (auto* knob : knobs())
        addAndMakeVisible (knob);
    for (auto* label : labels())
        addAndMakeVisible (label);
    addAndMakeVisible (modelNameButton);
    // The arrows are members of the file list but become children of this panel, so their bounds
    // are in panel coordinates.
    addAndMakeVisible (fileBrowser.previousButton);
    addAndMakeVisible (fileBrowser.nextButton);

    auto& manager = processor.dirtManager;
    // An id without a parameter leaves its knob unattached, and the others are still connected.
    for (size_t i = 0; i < std::size (knobIds); ++i)
        if (auto* parameter = manager.parameterState.getParameter (knobIds[i]))
            knobs()[i]->attachToParameter (*parameter, knobIds[i], &manager);

    // A model restored before the panel existed shows its name now, its description at the first tick.
    modelNameButton.setText (shownName (processor.modelDisplayName), juce::Justification::centred);
    startTimer (100);
}

NAMPlayerComponent::~NAMPlayerComponent()
{
    // No tick may run once the members it reads start to go.
    stopTimer();
    // The dialog's content holds the file list, the folder menu and the arrows: it goes before them.
    delete pedalBrowser.getComponent();
}

//==============================================================================
juce::String NAMPlayerComponent::shownName (const juce::String& name) const
{
    // The limit applies to the pedal only: 20 characters stay whole, while 21 become the first 20
    // plus " ...", which is 24.
    return isPedal && name.length() > 20 ? name.substring (0, 20) + " ..." : name;
}

void NAMPlayerComponent::showModelName (const juce::String& name)
{
    modelNameButton.setText (shownName (name), juce::Justification::centred);
    modelNameButton.repaint();
}

void NAMPlayerComponent::loadModelFile (const juce::File& file)
{
    nam::dspData data;
    // setModel runs only after a successful read. If either step fails, the early return leaves
    // the stored path, display name and description as they were, and only the label tells of the
    // failure.
    if (! NAMPlayerInternalProcessor::readModelFile (file, data) || ! processor.setModel (data))
    {
        showModelName ("Could not read " + file.getFileName());
        return;
    }

    const auto name = file.getFileNameWithoutExtension();
    showModelName (name);
    processor.setModelPath (file.getFullPathName());
    processor.modelDisplayName = name;
    metadata = data.metadata;
    modelInfoLines = NAMPlayerInternalProcessor::describeModel (data);
    refreshInfoList();
}

void NAMPlayerComponent::refreshInfoList()
{
    // Starts from a fresh copy of the model's own lines, so that metadata lines do not pile up
    // over repeated calls.
    shownLines = modelInfoLines;
    appendMetadataLines (shownLines, metadata);
    infoList.setLines (shownLines);
}

// Recursive: a nested object adds its key as a heading and then its own entries, without indent.
// Metadata that is not an object, such as null, adds nothing.
void NAMPlayerComponent::appendMetadataLines (juce::StringArray& lines, const nlohmann::json& object)
{
    if (! object.is_object())
        return;

    // Keys come in byte order (the object is a sorted map); the tests on them ignore case.
    for (const auto& [key, value] : object.items())
    {
        const auto k = fromUtf8 (key);
        const auto lower = k.toLowerCase();

        if (value.is_object())
        {
            // Skips the whole nested object, not just its heading; a plain value under such a key
            // is still listed.
            if (lower.contains ("date"))
                continue;
            lines.add (k);
            appendMetadataLines (lines, value);
        }
        else if (lower.contains ("loudness"))
            lines.add ("normalized");
        else if (lower.contains ("gain"))
            continue;
        else if (! value.is_null())
        {
            // Bytes that are not UTF-8 are replaced rather than thrown over.
            const auto text = fromUtf8 (value.dump (-1, ' ', false, nlohmann::json::error_handler_t::replace));
            // dump() puts quotes around strings, which are removed here along with quotes inside
            // the text. For example, "tone_type": "hi_gain" becomes "tone type : hi gain".
            lines.add (k.replace ("_", " ") + " : " + text.replace ("_", " ").removeCharacters ("\""));
        }
    }
}

void NAMPlayerComponent::openFolder (const juce::String& folder)
{
    fileBrowser.readFolder (folder);
}

void NAMPlayerComponent::showFolderName (const juce::String& folder)
{
    folderBrowser.setText (FolderBrowser::displayName (folder), juce::Justification::centred);
    folderBrowser.currentFolder = folder;
    folderBrowser.menuBuilt = false;
    folderBrowser.repaint();
}

void NAMPlayerComponent::timerCallback()
{
    // Catches a display name set outside loadModelFile. After a failed load the name is unchanged,
    // so this check leaves the failure message standing.
    if (lastShownName != processor.modelDisplayName)
    {
        showModelName (processor.modelDisplayName);
        lastShownName = processor.modelDisplayName;
    }

    // Reading and clearing the flag in one step means that a change signalled during the update
    // sets it again and is handled at the next tick.
    if (processor.infoChanged.exchange (false))
    {
        showModelName (processor.modelName);
        metadata = processor.modelMetadata;
        modelInfoLines = processor.infoLines;
        refreshInfoList();
        repaint();
    }
}

//==============================================================================
void NAMPlayerComponent::filesDropped (const juce::StringArray& files, int, int)
{
    // The extension is compared as the file list compares it: ".NAM" is not a model.
    if (const auto dropped = takeDrop (files))
        vandrel::dropOntoFileList (*dropped, fileBrowser, folderBrowser,
                                   [] (const juce::File& f) { return f.existsAsFile() && f.getFileExtension() == ".nam"; });
}

//==============================================================================
void NAMPlayerComponent::setupForPedal()
{
    // Set before showModelName below, which shortens names only for a pedal. Nothing is laid out
    // here: the pedal layout is applied at the next resized().
    isPedal = true;
    setInterceptsMouseClicks (false, true);
    modelNameButton.setInterceptsMouseClicks (true, true);
    folderBrowser.setVisible (false);
    fileBrowser.setVisible (false);
    infoList.setLines (SimpleListBox::pedalNotice());
    modelNameButton.onClick = [this] { openPedalBrowser(); };
    showModelName (processor.modelDisplayName);
}

void NAMPlayerComponent::openPedalBrowser()
{
    // One dialog at a time: a new click replaces the open one.
    delete pedalBrowser.getComponent();

    auto content = std::make_unique<juce::Component>();
    content->setSize (400, 300);
    // A component has one parent, so adding the widgets here takes them out of the panel or an
    // earlier dialog; it also makes the two hidden by setupForPedal visible again. They remain
    // members of this panel, and the content does not own them.
    for (auto* widget : std::initializer_list<juce::Component*> { &folderBrowser, &fileBrowser, &fileBrowser.previousButton, &fileBrowser.nextButton })
        content->addAndMakeVisible (widget);
    folderBrowser.setBounds (2, 2, 396, 26);
    fileBrowser.setBounds (2, 32, 396, 234);
    fileBrowser.nextButton.setBounds (362, 270, 28, 28);
    fileBrowser.previousButton.setBounds (330, 270, 28, 28);

    juce::DialogWindow::LaunchOptions options;
    options.dialogTitle = "NAM Pedal Browser";
    options.dialogBackgroundColour = panelColour;
    // The dialog takes over the content and deletes it when it closes.
    options.content.setOwned (content.release());
    options.componentToCentreAround = this;
    options.useNativeTitleBar = false;
    pedalBrowser = options.launchAsync();
}

//==============================================================================
void NAMPlayerComponent::resized()
{
    if (isPedal)
        layOutPedal();
    else
        layOutNormal();
}

// The form jmax (x, n) - n used throughout is a subtraction that stops at zero, so a small panel
// gives empty rectangles rather than negative sizes. At 800 x 400, w16 is 784, h140 is 260, the
// left column s is 548 and fw is 528.
void NAMPlayerComponent::layOutNormal()
{
    const int W = getWidth(), H = getHeight();
    const int h = juce::jmin (H, 124);
    const int w16 = juce::jmax (W, 16) - 16;
    const int h140 = juce::jmax (H, 140) - 140;
    const int s = (int) ((float) w16 * 0.7f);
    const int sp = juce::jmax (s, 0);
    const int fw = juce::jmax (s, 20) - 20;

    dropArea = { 8, h - 60, w16, h140 };

    const juce::Rectangle<int> column (sp + 18, h - 50, juce::jmax (w16 - sp, 20) - 20, juce::jmax (h140, 20) - 20);
    infoList.setBounds (sp + 28, h - 30, juce::jmax (column.getWidth(), 4) + 4, juce::jmax (h140, 42) - 42);
    moreModelsButton.setBounds (column.getX() + 12, column.getBottom() + 8, juce::jmax (column.getWidth(), 8) - 8, 26);
    folderBrowser.setBounds (18, h - 50, fw, 30);

    // a is the wanted bottom of the list and b its top. At 800 x 400 they are 210 and 106, giving
    // a height of 104. In a low panel a falls above b: the list is then empty and sits at a, and
    // the rows below follow it up.
    const int a = juce::jmax (h140, 16) + h - 174, b = h - 18;
    fileBrowser.setBounds (18, juce::jmin (a, b), fw, juce::jmax (a - b, 0));

    const int fx = juce::jmax (s, 16) - 28;
    const int rowY = fileBrowser.getBottom() + 4;
    fileBrowser.nextButton.setBounds (fx, rowY, 26, 30);
    fileBrowser.previousButton.setBounds (fx - 30, rowY, 26, 30);
    const int nx = juce::jmin (fx - 4, 18);
    modelNameButton.setBounds (nx, rowY, juce::jmax (fileBrowser.previousButton.getX() - 4 - nx, 0), 30);

    const int t = modelNameButton.getBottom() + 4;
    // k is the bottom of the knob area and t its top: 324 and 248 at 800 x 400, so the knobs start
    // at y 265.
    const int k = juce::jmax (h140, 16) + h - 60;
    const int ky = juce::jmin (k, t);
    const int kh = juce::jmax (k - t, 4) - 4;
    const int kx = fw / 2 - 182;

    for (int i = 0; i < 5; ++i)
        knobs()[(size_t) i]->setBounds (kx + 80 * i + 17, ky + kh / 2 - 19, 47, 51);
    for (int i = 0; i < 5; ++i)
    {
        const auto knob = knobs()[(size_t) i]->getBounds();
        labels()[(size_t) i]->setBounds (knob.getX(), gainKnob.getBottom() - 8, knob.getWidth(), 26);
    }
}

void NAMPlayerComponent::layOutPedal()
{
    const int W = juce::jmax (getWidth(), 0), H = getHeight();
    modelNameButton.setBounds (2, 2, juce::jmax (W, 4) - 4, 26);

    const int ky = juce::jmin (H, 32);
    const int kh = juce::jmax (H - 32, 4) - 4;
    const int third = W / 3, sixth = W / 6;
    // Comes to 0 for any width from 4 up.
    const int kx = (juce::jmax (W, 4) - 4) / 2 - W / 2 + 2;
    const juce::Rectangle<int> area (kx, ky + 38, third, kh);

    // Gain and level share a row, since ky + 15 equals area.getY() - 23, and sit between the three
    // columns of the lower knobs. At 300 x 300 both have y 179, with x 56 and 156; the lower ones
    // have y 250 and x 29, 129 and 229.
    gainKnob.setBounds (kx + sixth + 6, ky + kh / 2 + 15, 43, 47);
    levelKnob.setBounds (area.getX() + area.getWidth() + area.getWidth() / 2 + 6, area.getY() + area.getHeight() / 2 - 23, 43, 47);
    NAMKnob* lower[] = { &bassKnob, &midKnob, &trebleKnob };
    for (int j = 0; j < 3; ++j)
        lower[j]->setBounds (area.getX() + j * area.getWidth() + area.getWidth() / 2 - 21, area.getY() + area.getHeight() / 2 + 48, 43, 47);

    for (size_t i = 0; i < 5; ++i)
    {
        const auto knob = knobs()[i]->getBounds();
        labels()[i]->setBounds (knob.getX(), knob.getBottom() - 8, knob.getWidth(), 26);
    }

    // Placed last because its height depends on the gain knob: with that knob at y 179 the list
    // runs from 30 to 169, ending 10 pixels above it.
    infoList.setBounds (2, juce::jmin (gainKnob.getY(), 28) + 2, juce::jmax (W, 4) - 4, juce::jmax (gainKnob.getY() - 28, 12) - 12);
}

//==============================================================================
void NAMPlayerComponent::paint (juce::Graphics& g)
{
    g.setColour (panelColour);
    if (isPedal)
    {
        g.fillAll();
        g.setColour (juce::Colour (0x33000000));
        g.fillRoundedRectangle (infoList.getBounds().toFloat(), 4.0f);
        return;
    }

    // The fill stops 8 pixels left of the info list, and the panel paints nothing of its own from
    // there on.
    const int right = infoList.getX() - 8;
    if (right > 0)
        g.fillRect (getLocalBounds().withRight (right));
}

void NAMPlayerComponent::paintOverChildren (juce::Graphics& g)
{
    // Drawn after the children, since the folder menu would otherwise cover the icon. In pedal
    // form the menu lives in the dialog, so its bounds mean nothing here.
    if (! isPedal)
        paintFolderIcon (g, folderIcon, folderBrowser.getBounds());

    if (dragHover)
        paintDropHint (g, dropArea, "Drag a .nam file or a folder with NAMs here", true);
}
} // namespace NAMPlayer
