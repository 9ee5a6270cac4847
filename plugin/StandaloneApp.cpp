// The standalone application: JUCE's standalone window and audio holder under our own application class
// (JUCE_USE_CUSTOM_PLUGIN_STANDALONE_APP), so that
//  - its settings ("audioSetup", "shouldMuteInput", "filterState") live in $XDG_CONFIG_HOME/Vandrel.settings
//    (~/.config when unset, where JUCE's own application keeps them);
//  - the bar that says the input is muted against a feedback loop is drawn in the plug-in's colours and
//    unmutes the input with one click, a choice written to the settings file at once and kept;
//  - while the rig cannot play the guitar, a bar above the editor says what is missing, with one button to
//    the audio settings: no audio device at all (none, busy, unplugged), a device without an output, or one
//    without an input (the rig plays but hears nothing); it goes once both an input and an output are open.
// The input stays muted at first start, as JUCE has it: a microphone input next to speakers would howl.

#include <juce_core/system/juce_TargetPlatform.h>
#include <juce_audio_plugin_client/utility/juce_CheckSettingMacros.h>
#include <juce_audio_plugin_client/juce_audio_plugin_client.h>
#include <juce_audio_plugin_client/utility/juce_CreatePluginFilter.h>

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include "core/FolderPaths.h"

namespace
{
// The text of JUCE's bar, by which the bar is found in its window.
const juce::String mutedText ("Audio input is muted to avoid feedback loop");

const juce::Colour barColour (0xff29292b), barTextColour (0xffe6e6e6), orange (0xffdc8931);
constexpr int barButtonWidth = 110;

// A text button in its own colours (buttonColourId, textColourOffId) under any look-and-feel: the
// plug-in's theme draws every framework button in its dark greys, which would hide a bar's one action.
class BarButton final : public juce::TextButton
{
public:
    explicit BarButton (const juce::String& text) : juce::TextButton (text)
    {
        setColour (buttonColourId, orange);
        setColour (textColourOffId, juce::Colours::black);
    }

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override
    {
        auto fill = findColour (buttonColourId);
        if (down)
            fill = fill.darker (0.2f);
        else if (highlighted)
            fill = fill.brighter (0.1f);
        g.setColour (fill);
        g.fillRoundedRectangle (getLocalBounds().toFloat(), 4.0f);
        g.setColour (findColour (textColourOffId));
        g.setFont (getLookAndFeel().getTextButtonFont (*this, getHeight()));
        g.drawFittedText (getButtonText(), getLocalBounds().reduced (4, 0), juce::Justification::centred, 1);
    }
};

// A bar's face: dark, an orange line at its foot, the text at the left of its button.
void paintBar (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& text)
{
    g.setColour (barColour);
    g.fillRect (area);
    g.setColour (orange);
    g.fillRect (area.removeFromBottom (1));
    g.setColour (barTextColour);
    g.setFont (15.0f);
    g.drawText (text, area.reduced (10, 0).withTrimmedRight (barButtonWidth + 8), juce::Justification::centredLeft, true);
}

juce::Rectangle<int> barButtonArea (juce::Rectangle<int> area) { return area.reduced (4).removeFromRight (barButtonWidth); }

juce::Component* barOf (juce::Component& component)
{
    if (auto* label = dynamic_cast<juce::Label*> (&component); label != nullptr && label->getText() == mutedText)
        return label->getParentComponent();
    for (auto* child : component.getChildren())
        if (auto* bar = barOf (*child))
            return bar;
    return nullptr;
}

// Our face over JUCE's bar: it covers the bar whole (as the bar's child, at its size) and shows when the
// bar shows. "Unmute Input" unmutes the holder's input and saves the choice.
class InputMutedBar final : public juce::Component, private juce::ComponentListener
{
public:
    InputMutedBar (juce::Component& jucesBar, juce::StandalonePluginHolder& pluginHolder, juce::PropertiesFile& settingsFile)
        : bar (jucesBar), holder (pluginHolder), settings (settingsFile)
    {
        setOpaque (true);
        unmuteButton.onClick = [this] { unmute(); };
        addAndMakeVisible (unmuteButton);
        bar.addAndMakeVisible (this);
        bar.addComponentListener (this);
        setBounds (bar.getLocalBounds());
    }

    ~InputMutedBar() override
    {
        bar.removeComponentListener (this);
        bar.removeChildComponent (this);
    }

    void paint (juce::Graphics& g) override { paintBar (g, getLocalBounds(), mutedText); }
    void resized() override { unmuteButton.setBounds (barButtonArea (getLocalBounds())); }

    void unmute()
    {
        holder.getMuteInputValue().setValue (false);
        holder.saveAudioDeviceState();
        settings.saveIfNeeded();
    }

    BarButton unmuteButton { "Unmute Input" };

private:
    void componentMovedOrResized (juce::Component&, bool, bool) override { setBounds (bar.getLocalBounds()); }

    juce::Component& bar;
    juce::StandalonePluginHolder& holder;
    juce::PropertiesFile& settings;
};

// What the open audio device lacks for the rig to play the guitar, as the bar above the editor says it;
// empty when an input and an output are open.
juce::String missingAudioText (juce::AudioIODevice* device)
{
    if (device == nullptr)
        return "No audio device is open: the rig is silent";
    if (device->getActiveOutputChannels().isZero())
        return "No audio output is open: the rig is silent";
    if (device->getActiveInputChannels().isZero())
        return "No audio input is open: the rig cannot hear the guitar";
    return {};
}

// JUCE's window with a bar above the editor while the rig cannot play the guitar. The bar lies in the
// window's border above the content (the window grows by its height), so the editor keeps its size and
// place within the content, and the window's constrainer counts the bar.
class VandrelWindow final : public juce::StandaloneFilterWindow, private juce::ChangeListener
{
public:
    static constexpr int barHeight = 30;

    VandrelWindow (const juce::String& title, juce::Colour background, juce::PropertySet* settings)
        : juce::StandaloneFilterWindow (title, background, settings, false)
    {
        noDeviceBar.settingsButton.onClick = [this] { pluginHolder->showAudioSettingsDialog(); };
        juce::Component::addChildComponent (noDeviceBar);
        getDeviceManager().addChangeListener (this);
        updateNoDeviceBar();
    }

    ~VandrelWindow() override
    {
        getDeviceManager().removeChangeListener (this);
        // An audio settings dialog still open listens to the device manager, which goes with the base
        // class: the dialog goes first (the modal manager lets go of a dialog deleted under it).
        juce::Array<juce::Component*> dialogs;
        auto& desktop = juce::Desktop::getInstance();
        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* dialog = dynamic_cast<juce::DialogWindow*> (desktop.getComponent (i)))
                dialogs.add (dialog);
        for (auto* dialog : dialogs)
            delete dialog;
    }

    juce::BorderSize<int> getContentComponentBorder() override
    {
        auto border = juce::StandaloneFilterWindow::getContentComponentBorder();
        if (noDeviceBar.isVisible())
            border.setTop (border.getTop() + barHeight);
        return border;
    }

    void resized() override
    {
        juce::StandaloneFilterWindow::resized();
        const auto border = juce::StandaloneFilterWindow::getContentComponentBorder();
        noDeviceBar.setBounds (border.getLeft(), border.getTop(), juce::jmax (0, getWidth() - border.getLeftAndRight()), barHeight);
    }

private:
    struct NoDeviceBar final : public juce::Component
    {
        NoDeviceBar()
        {
            setOpaque (true);
            addAndMakeVisible (settingsButton);
        }

        void paint (juce::Graphics& g) override { paintBar (g, getLocalBounds(), text); }
        void resized() override { settingsButton.setBounds (barButtonArea (getLocalBounds())); }

        BarButton settingsButton { "Audio Settings" };
        juce::String text;
    };

    // [message thread] The device manager tells of every device opened, closed or failed and of every
    // change of its channels.
    void changeListenerCallback (juce::ChangeBroadcaster*) override { updateNoDeviceBar(); }

    void updateNoDeviceBar()
    {
        const auto text = missingAudioText (getDeviceManager().getCurrentAudioDevice());
        if (text != noDeviceBar.text)
        {
            noDeviceBar.text = text;
            noDeviceBar.repaint();
        }
        const bool show = text.isNotEmpty();
        if (show == noDeviceBar.isVisible())
            return;
        noDeviceBar.setVisible (show);
        // The content keeps its size; the window takes the bar's height on or off.
        if (auto* content = getContentComponent())
            setContentComponentSize (content->getWidth(), content->getHeight());
        resized();
    }

    NoDeviceBar noDeviceBar;
};

class VandrelStandaloneApp final : public juce::JUCEApplication
{
public:
    VandrelStandaloneApp()
    {
        juce::PropertiesFile::Options options;
        options.applicationName = getApplicationName();
        options.filenameSuffix = ".settings";
        options.folderName = vandrel::xdgConfigHome().getFullPathName();
        properties.setStorageParameters (options);
    }

    const juce::String getApplicationName() override { return JucePlugin_Name; }
    const juce::String getApplicationVersion() override { return JucePlugin_VersionString; }
    bool moreThanOneInstanceAllowed() override { return true; }
    void anotherInstanceStarted (const juce::String&) override {}

    void initialise (const juce::String&) override
    {
        auto* settings = properties.getUserSettings();
        window = std::make_unique<VandrelWindow> (
            getApplicationName(), juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
            settings);
        if (auto* bar = barOf (*window); bar != nullptr && window->getPluginHolder() != nullptr)
            mutedBar = std::make_unique<InputMutedBar> (*bar, *window->getPluginHolder(), *settings);
        window->setVisible (true);
    }

    void shutdown() override
    {
        mutedBar = nullptr;
        window = nullptr;
        properties.saveIfNeeded();
    }

    void systemRequestedQuit() override
    {
        if (window != nullptr)
            window->pluginHolder->savePluginState();
        // Open dialogs close first; the request comes back once they are gone.
        if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
            juce::Timer::callAfterDelay (100, [] {
                if (auto* app = juce::JUCEApplicationBase::getInstance())
                    app->systemRequestedQuit();
            });
        else
            quit();
    }

private:
    juce::ApplicationProperties properties;
    std::unique_ptr<VandrelWindow> window;
    std::unique_ptr<InputMutedBar> mutedBar;
};
} // namespace

juce::JUCEApplicationBase* juce_CreateApplication();
juce::JUCEApplicationBase* juce_CreateApplication() { return new VandrelStandaloneApp(); }
