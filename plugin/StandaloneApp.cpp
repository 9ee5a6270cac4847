// The standalone application: JUCE's standalone window and audio holder under our own application class
// (JUCE_USE_CUSTOM_PLUGIN_STANDALONE_APP), so that
//  - its settings ("audioSetup", "shouldMuteInput", "filterState") live in $XDG_CONFIG_HOME/Vandrel.settings
//    (~/.config when unset, where JUCE's own application keeps them);
//  - the bar that says the input is muted against a feedback loop is drawn in the plug-in's colours and
//    unmutes the input with one click, a choice written to the settings file at once and kept.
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
        unmuteButton.setColour (juce::TextButton::buttonColourId, juce::Colour (0xffdc8931));
        unmuteButton.setColour (juce::TextButton::textColourOffId, juce::Colours::black);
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

    void paint (juce::Graphics& g) override
    {
        g.fillAll (juce::Colour (0xff29292b));
        g.setColour (juce::Colour (0xffdc8931));
        g.fillRect (getLocalBounds().removeFromBottom (1));
        g.setColour (juce::Colour (0xffe6e6e6));
        g.setFont (15.0f);
        g.drawText (mutedText, getLocalBounds().reduced (10, 0).withTrimmedRight (unmuteButton.getWidth() + 8),
                    juce::Justification::centredLeft, true);
    }

    void resized() override { unmuteButton.setBounds (getLocalBounds().reduced (4).removeFromRight (110)); }

    void unmute()
    {
        holder.getMuteInputValue().setValue (false);
        holder.saveAudioDeviceState();
        settings.saveIfNeeded();
    }

    juce::TextButton unmuteButton { "Unmute Input" };

private:
    void componentMovedOrResized (juce::Component&, bool, bool) override { setBounds (bar.getLocalBounds()); }

    juce::Component& bar;
    juce::StandalonePluginHolder& holder;
    juce::PropertiesFile& settings;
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
        window = std::make_unique<juce::StandaloneFilterWindow> (
            getApplicationName(), juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
            settings, false);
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
    std::unique_ptr<juce::StandaloneFilterWindow> window;
    std::unique_ptr<InputMutedBar> mutedBar;
};
} // namespace

juce::JUCEApplicationBase* juce_CreateApplication();
juce::JUCEApplicationBase* juce_CreateApplication() { return new VandrelStandaloneApp(); }
