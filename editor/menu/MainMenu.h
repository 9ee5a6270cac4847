#pragma once

#include "cabinet/CabDownloader.h"
#include "core/ZevoZeveviz.h"
#include "editor/menu/AboutBox.h"
#include "editor/menu/CalibratorGUI.h"
#include "editor/menu/ParameterList.h"
#include "editor/menu/TunerGUI.h"
#include "gui/ProcessLauncher.h"
#include "gui/widgets/ParameterLink.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>
#include <memory>

class HeaderComponent;
class MidiMenu;
class PresetBrowser;

// The views of the main menu's view window: the argument of MainMenu::showView.
namespace MenuView
{
enum : int
{
    tuner = 0, midi = 1, presetBrowser = 2, calibrator = -1, about = 99, moduleSettings = 221, cabDownloader = 1989
};
}

// The editor's main menus (routing, oversampling, help, settings), opened by the header's icons, and
// the views they open (MenuView), one at a time, in one window inside `viewParent`. [message thread]
class MainMenu
{
public:
    // The maker's pages: the manual and the update check are on this host.
    static constexpr const char* makerSite = "https://www.brastok.example/";
    static constexpr const char* manualPath = "vandrelmanual";
    static constexpr const char* updateCheckPath = "updatechecker.php";

    MainMenu (HeaderComponent& header, juce::Component& viewParent);
    ~MainMenu();

    // Links the global "routing" parameter; routingValue follows it from now on (truncated to int).
    void addParameter (juce::RangedAudioParameter& routing);

    // Menu 0 routing, 1 oversampling, 2 help, 3 settings, as shown now; any other number (or the
    // oversampling menu without slots) gives an empty menu. Its items do nothing once this menu is gone.
    juce::PopupMenu buildMenu (int which);
    // Shows buildMenu (which) at its header icon; an empty menu shows nothing.
    void callMenu (int which);

    // Shows a view in the view window; unknown ids and views never given leave the window as it was.
    // Any call clears the tuner flag; only the tuner view sets it again.
    void showView (int view);
    // Hides the window, stops the tuner's timer and clears the tuner flag.
    void closeView();

    // The view window: a document window that lives inside the editor and closes through closeView.
    class ViewWindow : public juce::DocumentWindow
    {
    public:
        explicit ViewWindow (MainMenu& owner);
        void closeButtonPressed() override { menu.closeView(); }
        // The close button works whether or not the window has the keyboard focus (the framework
        // disables title-bar buttons of an inactive window, and this one lives inside the editor).
        void activeWindowStatusChanged() override;
        void lookAndFeelChanged() override;

    private:
        MainMenu& menu;
    };

    HeaderComponent& header;
    juce::Component& viewParent;
    std::function<void()> onResetSize;
    int routingValue = 2;
    int resetWidth = 922, resetHeight = 518;
    std::function<void (juce::PopupMenu&)> addSettingsItems;
    std::unique_ptr<BrastokGUI::Widgets::ParameterLink> routingAttachment;
    juce::OwnedArray<RadeRedavuvo2::ZevoZeveviz>* preSlots = nullptr;
    juce::OwnedArray<RadeRedavuvo2::ZevoZeveviz>* postSlots = nullptr;
    RadeRedavuvo2::ZevoZeveviz* ampSlot = nullptr;

    // The views. The editor gives the first four; the others are the menu's own.
    std::atomic<bool>* tunerActive = nullptr;
    std::unique_ptr<TunerGUI> tunerView;
    std::unique_ptr<CalibratorGUI> calibratorView;
    std::unique_ptr<MidiMenu> midiView;
    std::unique_ptr<PresetBrowser> presetBrowserView;
    AboutBox aboutBox;
    ParameterListComponent moduleSettingsList;
    CabDownloader cabDownloader;
    // The account the cabinet downloads are for (an e-mail address); empty or unset: none known.
    std::function<juce::String()> cabAccountSource;
    // Starts the web browser and the file manager; tests put a recorder here.
    vandrel::ProcessLauncher* launcher = &ownLauncher;
    ViewWindow viewWindow { *this };

private:
    juce::Button* menuButton (int which) const;
    void setRouting (int mode);
    void prepareCabDownloader();

    vandrel::ProcessLauncher ownLauncher;
    // Menus are shown asynchronously: an item chosen after this menu went does nothing. Last member,
    // so revoked first.
    RadeRedavuvo2::AliveToken alive;
};
