/*
 * Runs the popup menus of the header icons and the single window that shows the tool views in
 * turn. An icon click goes either to callMenu, which builds its menu afresh from the present
 * state, or straight to showView; several menu items lead to showView as well. showView puts a
 * borrowed component into the window, prepares it and starts the timer it needs, and closeView
 * hides the window and ends the tuner's and calibrator's activity.
 */
#include "editor/menu/MainMenu.h"

#include "core/FolderPaths.h"
#include "editor/frame/HeaderComponent.h"
#include "gui/widgets/Overlays.h"
#include "presets/MidiMenu.h"
#include "presets/PresetBrowser.h"

namespace
{
// buildMenu compares with this "None" to leave out empty slots, so the two texts must stay the
// same.
juce::String itemNameOf (RadeRedavuvo2::ZevoZeveviz& slot)
{
    return slot.newestProcessor != nullptr ? slot.newestProcessor->getCurrentItemName() : juce::String ("None");
}

struct ViewSpec
{
    int id;
    const char* title;
    int width, height;
};

// Each row gives a view's title and window size. A new view needs a row here and a case in
// showView's content switch; without either, showView returns before it changes the window.
constexpr ViewSpec viewSpecs[] = {
    { MenuView::tuner, "Tuner", 340, 340 },
    { MenuView::midi, "Midi Manager & Automation", 400, 380 },
    { MenuView::presetBrowser, "Preset Browser", 550, 330 },
    { MenuView::calibrator, "Input Calibrator", 400, 280 },
    { MenuView::about, "About", 550, 330 },
    { MenuView::moduleSettings, "Amp Module Settings", 550, 330 },
    { MenuView::cabDownloader, "Cab Downloader", 550, 330 },
};
} // namespace

// The last argument keeps the window off the desktop; showView makes it a child of viewParent
// instead.
MainMenu::ViewWindow::ViewWindow (MainMenu& owner)
    : juce::DocumentWindow ("Window", juce::Colours::blue.withBrightness (0.1f).withSaturation (0.1f),
                            juce::DocumentWindow::closeButton, false),
      menu (owner)
{
}

// The base class disables the title bar buttons when the window is not the active one, so the
// close button is enabled again after it.
void MainMenu::ViewWindow::activeWindowStatusChanged()
{
    juce::DocumentWindow::activeWindowStatusChanged();
    if (auto* close = getCloseButton())
        close->setEnabled (true);
}

// JUCE builds new title bar buttons when the look and feel changes, so the new close button needs
// enabling too.
void MainMenu::ViewWindow::lookAndFeelChanged()
{
    juce::DocumentWindow::lookAndFeelChanged();
    if (auto* close = getCloseButton())
        close->setEnabled (true);
}

MainMenu::MainMenu (HeaderComponent& h, juce::Component& parent) : header (h), viewParent (parent)
{
    header.jackIcon.onClick = [this] { callMenu (0); };
    header.hqIcon.onClick = [this] { callMenu (1); };
    header.helpIcon.onClick = [this] { callMenu (2); };
    header.cogIcon.onClick = [this] { callMenu (3); };
    header.tunerIcon.onClick = [this] { showView (MenuView::tuner); };
    header.midiIcon.onClick = [this] { showView (MenuView::midi); };
    header.menuIcon.onClick = [this] { showView (MenuView::presetBrowser); };
    aboutBox.okButton.onClick = [this] { closeView(); };
}

MainMenu::~MainMenu()
{
    // The icons belong to the header and their lambdas hold this object's plain pointer, so a
    // click after its end would call into freed memory. The header must therefore still exist
    // here.
    for (auto* button : { &header.jackIcon, &header.hqIcon, &header.helpIcon, &header.cogIcon,
                          &header.tunerIcon, &header.midiIcon, &header.menuIcon })
        button->onClick = nullptr;
    // The window only borrows its content, so it lets go before the views are destroyed.
    viewWindow.clearContentComponent();
    if (tunerView != nullptr && tunerActive != nullptr)
        tunerActive->store (false, std::memory_order_release);
}

void MainMenu::addParameter (juce::RangedAudioParameter& routing)
{
    // setRouting does not write routingValue itself; the tick in the routing menu follows the
    // parameter through this callback. The initial update gives it the present value before a menu
    // is opened.
    routingAttachment = std::make_unique<BrastokGUI::Widgets::ParameterLink> (routing, [this] (float value) { routingValue = (int) value; });
    routingAttachment->sendInitialUpdate();
}

void MainMenu::setRouting (int mode)
{
    // Without an earlier addParameter there is no link and the choice does nothing.
    if (routingAttachment != nullptr)
        routingAttachment->setValueAsCompleteGesture ((float) mode);
}

juce::Button* MainMenu::menuButton (int which) const
{
    switch (which)
    {
        case 0: return &header.jackIcon;
        case 1: return &header.hqIcon;
        case 2: return &header.helpIcon;
        case 3: return &header.cogIcon;
        default: return nullptr;
    }
}

// The popup is asynchronous, so a choice can arrive after this object's end; the actions added
// here therefore go through alive.guard. An unknown number gives an empty menu.
juce::PopupMenu MainMenu::buildMenu (int which)
{
    juce::PopupMenu menu;
    switch (which)
    {
        case 0:
        {
            const char* names[] = { "(L) Mono", "(R) Mono", "Stereo", "(L) Mono To Stereo", "(R) Mono To Stereo" };
            for (int mode = 0; mode < 5; ++mode)
            {
                if (mode == 3)
                    menu.addSeparator();
                // The position in names is the value sent to the parameter, "Stereo" being 2, so
                // reordering the names would change what each item sets.
                menu.addItem (names[mode], true, routingValue == mode, alive.guard ([this, mode] { setRouting (mode); }));
            }
            menu.addSeparator();
            menu.addItem ("Calibrate Input ...", alive.guard ([this] { showView (MenuView::calibrator); }));
            break;
        }
        case 1:
        {
            // The menu stays empty without the pre slots, even if there is an amp, and callMenu
            // then shows nothing.
            if (preSlots == nullptr)
                break;
            const auto addSlot = [this, &menu] (RadeRedavuvo2::ZevoZeveviz* slot, bool evenWhenEmpty)
            {
                if (slot == nullptr)
                    return;
                const auto name = itemNameOf (*slot);
                // Empty pedal and effect slots are left out, while the amp passes true and stays
                // listed as "None".
                if (name == "None" && ! evenWhenEmpty)
                    return;
                juce::PopupMenu sub;
                const char* qualities[] = { "None", "Mid", "High" };
                const int choice = slot->oversamplingChoice.load();
                for (int q = 0; q < 3; ++q)
                    sub.addItem (qualities[q], true, choice == q, alive.guard ([slot, q] { slot->oversamplingChoice.store (q); }));
                // The position in qualities is stored as the slot's choice: 0 for "None", 1 for
                // "Mid", 2 for "High". The tick shows the choice at the time the menu was built.
                menu.addSubMenu (name, sub);
            };
            for (auto* slot : *preSlots)
                addSlot (slot, false);
            if (ampSlot != nullptr)
            {
                // This tests for slots, not for listed items. JUCE adds no separator to an empty
                // menu, so pedals that were all left out leave no line at the top.
                if (! preSlots->isEmpty())
                    menu.addSeparator();
                addSlot (ampSlot, true);
                if (postSlots != nullptr && ! postSlots->isEmpty())
                {
                    menu.addSeparator();
                    for (auto* slot : *postSlots)
                        addSlot (slot, false);
                }
            }
            break;
        }
        case 2:
            menu.addItem ("Open Manual ...", alive.guard ([this] { vandrel::showWebPage (juce::String (makerSite) + manualPath, *launcher); }));
            menu.addSeparator();
            menu.addItem ("About ...", alive.guard ([this] { showView (MenuView::about); }));
            break;
        case 3:
        {
            menu.addItem ("Check For Update...", alive.guard ([this]
            {
                vandrel::showWebPage (juce::String (makerSite) + updateCheckPath + "?product=Vandrel&version="
                                          + AboutBox::productVersion,
                                      *launcher);
            }));
            menu.addSeparator();
            menu.addItem ("Reset Size", alive.guard ([this]
            {
                // The editor is looked up at the click, not when the menu is built. A cast of null
                // gives null, so the one check below covers both a missing editor and a failed
                // cast.
                auto* editor = header.findParentComponentOfClass<BrastokGUI::Widgets::MainEditor>();
                auto* component = dynamic_cast<juce::Component*> (editor);
                if (component == nullptr)
                    return;
                // A set onResetSize replaces the fixed default size completely.
                if (onResetSize)
                    onResetSize();
                else
                    component->setSize (resetWidth, resetHeight);
            }));
            if (addSettingsItems)
                addSettingsItems (menu);
            menu.addSeparator();
            // The item appears only when the amp's present unit has settings. Otherwise the
            // separator just added is the last one, as JUCE does not add a second in a row.
            if (ampSlot != nullptr && ampSlot->newestProcessor != nullptr
                && ! ampSlot->newestProcessor->getModuleSettings().isEmpty())
            {
                menu.addItem ("Show " + itemNameOf (*ampSlot) + " Settings ...", alive.guard ([this] { showView (MenuView::moduleSettings); }));
                menu.addSeparator();
            }
            juce::PopupMenu folders;
            folders.addItem ("Open User Data Folder ...", alive.guard ([this]
                             { vandrel::showFolderInFileManager (juce::File (getAppDataFolder()), *launcher); }));
            folders.addItem ("Open Vandrel Data Folder ...", alive.guard ([this]
                             { vandrel::showFolderInFileManager (juce::File (getDataFolder() + "/"), *launcher); }));
            menu.addSubMenu ("Data Folders", folders);
            menu.addSeparator();
            menu.addItem ("Download 3D Cab Packs ...", alive.guard ([this] { showView (MenuView::cabDownloader); }));
            break;
        }
        default:
            break;
    }
    return menu;
}

void MainMenu::callMenu (int which)
{
    auto* button = menuButton (which);
    auto menu = buildMenu (which);
    // menuButton returns null for an unknown number, and a menu without items is not opened.
    if (button == nullptr || menu.getNumItems() == 0)
        return;
    // This returns at once and the popup keeps its own copy of the items, so the local menu may go
    // out of scope. The chosen item runs its own action.
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (button).withStandardItemHeight (20));
}

void MainMenu::showView (int view)
{
    // Lowered before anything else, whichever view follows, and raised again below only for the
    // tuner.
    if (tunerView != nullptr && tunerActive != nullptr)
        tunerActive->store (false, std::memory_order_release);

    const ViewSpec* spec = nullptr;
    for (const auto& s : viewSpecs)
        if (s.id == view)
            spec = &s;
    if (spec == nullptr)
        return;

    juce::Component* content = nullptr;
    switch (view)
    {
        case MenuView::tuner: content = tunerView.get(); break;
        case MenuView::midi: content = midiView.get(); break;
        case MenuView::presetBrowser: content = presetBrowserView.get(); break;
        case MenuView::calibrator: content = calibratorView.get(); break;
        case MenuView::about: content = &aboutBox; break;
        case MenuView::moduleSettings: content = &moduleSettingsList; break;
        case MenuView::cabDownloader: content = &cabDownloader; break;
        default: break;
    }
    // A view that has not been created leaves the window with its present title and content.
    if (content == nullptr)
        return;
    // The calibrator's repaints end when another view takes its place; opening it again starts
    // them below.
    if (calibratorView != nullptr && content != calibratorView.get())
        calibratorView->stopTimer();

    if (viewWindow.getName() != spec->title)
    {
        viewWindow.setName (spec->title);
        viewWindow.repaint();
    }

    // The flag goes up before the tuner's timer starts. The About view's setup does its work only
    // the first time, while the cab downloader is prepared at each opening.
    if (view == MenuView::tuner && tunerActive != nullptr)
        tunerActive->store (true, std::memory_order_release);
    else if (view == MenuView::about)
        aboutBox.setup();
    else if (view == MenuView::cabDownloader)
        prepareCabDownloader();

    const int centre = viewParent.getX() + viewParent.getWidth() / 2;
    // With viewParent at x 0 and 1000 wide, the 340 wide tuner window starts at x 330.
    viewWindow.setBounds (centre - spec->width / 2, 80, spec->width, spec->height);
    content->setSize (spec->width, spec->height);
    // Filled at each opening, since the amp's unit may have changed; without a unit the list gets
    // an empty array.
    if (view == MenuView::moduleSettings)
        moduleSettingsList.fill (ampSlot != nullptr && ampSlot->newestProcessor != nullptr
                                     ? ampSlot->newestProcessor->getModuleSettings()
                                     : juce::Array<ModuleSettings>());
    // The views need no null check here, because a null one has already returned at the content
    // test. 16 ms is about 60 calls a second.
    if (view == MenuView::tuner)
        tunerView->startTimer (16);
    else if (view == MenuView::calibrator)
        calibratorView->startTimer (CalibratorGUI::repaintMs);

    // With false the window keeps the bounds set above and fits the content inside its frame, so
    // the size in viewSpecs is the outer one.
    viewWindow.setContentNonOwned (content, false);
    viewWindow.setVisible (true);
    // Adding a window that is already a child changes nothing, so this may run at each opening.
    viewParent.addChildComponent (viewWindow);
    viewWindow.toFront (true);
}

// The content stays in the hidden window. Both timers are stopped whichever view was shown, which
// does no harm to one that is not running.
void MainMenu::closeView()
{
    viewWindow.setVisible (false);
    if (calibratorView != nullptr)
        calibratorView->stopTimer();
    if (tunerView != nullptr)
    {
        tunerView->stopTimer();
        if (tunerActive != nullptr)
            tunerActive->store (false, std::memory_order_release);
    }
}

void MainMenu::prepareCabDownloader()
{
    const auto account = cabAccountSource ? cabAccountSource() : juce::String();
    const auto target = juce::File (getAppDataFolder() + "Cabs/");
    // An existing folder counts as success, so this can run at each opening.
    target.createDirectory();
    // getFullPathName drops the slash at the end, so it is added back for code that appends a file
    // name.
    cabDownloader.folder = target.getFullPathName() + "/";
    // Without a plausible address, status and email keep their earlier values; the progress is
    // reset either way.
    if (juce::URL::isProbablyAnEmailAddress (account))
    {
        cabDownloader.status = "Download & Install 3D Cabs for " + account;
        cabDownloader.email = account;
    }
    cabDownloader.progress = 0.0;
}
