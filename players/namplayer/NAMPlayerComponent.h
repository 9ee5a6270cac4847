#pragma once

#include "gui/EditorTimer.h"
#include "gui/FileBrowser.h"
#include "gui/FileDrops.h"
#include "gui/ProcessLauncher.h"
#include "gui/widgets/Button.h"
#include "gui/widgets/TextLabel.h"
#include "players/namplayer/NAMPlayerWidgets.h"

#include "nam/dsp.h"

#include <array>

namespace NAMPlayer
{
class NAMPlayerInternalProcessor;

// The model player's panel: the loaded model's name, five knobs, a list of model files under the shared
// "NAMs/" folder with a folder menu over it, a list of the model's description and metadata, and a link
// to a site of shared models. A ".nam" file or a folder dropped on it is loaded or listed. The pedal
// layout shows only the name, the knobs and the list, and opens the file list in a dialog from the name.
// Message thread only: construction, layout, mouse, drops, the timer and model loading.
class NAMPlayerComponent : public juce::Component, public vandrel::EditorTimer, public vandrel::FileDropHover
{
public:
    explicit NAMPlayerComponent (NAMPlayerInternalProcessor& processor);
    // Closes the pedal browser dialog first: it holds members of the panel.
    ~NAMPlayerComponent() override;

    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;

    // Only the first path counts: a ".nam" file is listed with its folder and loaded, a folder is listed
    // and added to the user's folders; anything else is ignored.
    void filesDropped (const juce::StringArray& files, int, int) override;

    // Follows the unit's model name and, once the unit restored a model, its description.
    void timerCallback() override;

    // Switches to the pedal layout; called once, before the panel is first sized.
    void setupForPedal();

    // Reads `file` and hands its model to the unit. A file that does not read leaves the unit, its
    // path and name as they were and says so on the name button.
    void loadModelFile (const juce::File& file);
    void openFolder (const juce::String& folder);
    void showFolderName (const juce::String& folder);
    void refreshInfoList();

    // Lines for a metadata object, in key order: nested objects give their key then their own lines
    // (keys holding "date" are left out), keys holding "loudness" give "normalized", keys holding "gain"
    // nothing, the rest "key : value". Anything but an object gives no line.
    static void appendMetadataLines (juce::StringArray& lines, const nlohmann::json& metadata);

    // A model name as the layout shows it: in the pedal layout at most 20 characters and " ...".
    juce::String shownName (const juce::String& name) const;

    // The pedal browser dialog, open while not null.
    juce::DialogWindow* getPedalBrowser() const { return pedalBrowser.getComponent(); }
    void openPedalBrowser();

    // The page that "Get More NAMs" opens in the web browser.
    static const char* const moreModelsUrl;

    bool isPedal = false;
    juce::Image folderIcon;
    juce::String lastShownName;
    juce::Rectangle<int> dropArea;
    juce::StringArray modelInfoLines;
    juce::StringArray shownLines;
    FileBrowser fileBrowser;
    BrastokGUI::Widgets::Button modelNameButton { {}, 0.7f };
    FolderBrowser folderBrowser;
    BrastokGUI::Widgets::Button moreModelsButton { "Get More NAMs", "ModelSiteLogo.png", 1, 0, {}, juce::Justification::centred, 0.7f };
    NAMKnob gainKnob, bassKnob, midKnob, trebleKnob, levelKnob;
    BrastokGUI::Widgets::TextLabel gainLabel { "Gain", juce::Justification::centred, 14 };
    BrastokGUI::Widgets::TextLabel bassLabel { "Bass", juce::Justification::centred, 14 };
    BrastokGUI::Widgets::TextLabel midLabel { "Mid", juce::Justification::centred, 14 };
    BrastokGUI::Widgets::TextLabel trebleLabel { "Treble", juce::Justification::centred, 14 };
    BrastokGUI::Widgets::TextLabel levelLabel { "Level", juce::Justification::centred, 14 };
    SimpleListBox infoList;
    NAMPlayerInternalProcessor& processor;
    nlohmann::json metadata;

    // Where "Get More NAMs" starts the web browser; tests put a recording one in.
    vandrel::ProcessLauncher* launcher = &ownLauncher;

private:
    std::array<NAMKnob*, 5> knobs() { return { &gainKnob, &bassKnob, &midKnob, &trebleKnob, &levelKnob }; }
    std::array<BrastokGUI::Widgets::TextLabel*, 5> labels() { return { &gainLabel, &bassLabel, &midLabel, &trebleLabel, &levelLabel }; }
    void layOutNormal();
    void layOutPedal();
    void showModelName (const juce::String& name);

    juce::Component::SafePointer<juce::DialogWindow> pedalBrowser;
    vandrel::ProcessLauncher ownLauncher;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NAMPlayerComponent)
};
} // namespace NAMPlayer
