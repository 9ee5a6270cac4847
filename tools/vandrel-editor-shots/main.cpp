// Writes PNGs of the whole editor, one per view and size, and at 922 x 530 the gear browser opened over
// each view ("browser-<view>.png"), every catalogue unit's panel in a slot of its kind
// ("units/<kind>-<id>.png"), every main-menu view ("view-<name>.png", its window open over the amp view) and
// the preset browser panel in list and save mode ("preset-panel-list.png", "preset-panel-save.png"), for a
// person to look at, and prints how long building and painting took.
//   vandrel-editor-shots OUTDIR
// The processor runs in a fresh temporary pair of user folders, so no settings of the user are read or
// written; the installed graphics pack and factory presets are read from the user's shared data folder when
// it has them.

#include "browser/MenuCatalogue.h"
#include "core/FolderPaths.h"
#include "core/SafeFileWrite.h"
#include "editor/BrowserGearMenu.h"
#include "editor/PluginEditor.h"
#include "editor/frame/DraggableHolder.h"
#include "presets/NewPresetBrowser.h"
#include "processor/RadeRedavuvo2AudioProcessor.h"

#include <cstdlib>
#include <functional>
#include <iostream>

namespace
{
int fail (const juce::String& message)
{
    std::cerr << "vandrel-editor-shots: " << message << std::endl;
    return 1;
}

double since (double start) { return juce::Time::getMillisecondCounterHiRes() - start; }

void pumpUntil (const std::function<bool()>& done, double timeoutMs)
{
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + timeoutMs;
    while (! done() && juce::Time::getMillisecondCounterHiRes() < deadline)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
}

// A catalogue id as a file name: letters and digits, anything else "_".
juce::String fileNameOf (const juce::String& id)
{
    juce::String out;
    for (auto c : id)
        out << (juce::CharacterFunctions::isLetterOrDigit (c) ? juce::String::charToString (c) : juce::String ("_"));
    return out;
}

bool writePng (const juce::Image& image, const juce::File& file)
{
    juce::MemoryOutputStream png;
    return juce::PNGImageFormat().writeImageToStream (image, png)
           && vandrel::replaceFileContent (file, png.getData(), png.getDataSize());
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: vandrel-editor-shots OUTDIR" << std::endl;
        return 2;
    }
    juce::ScopedJuceInitialiser_GUI gui;
    const auto outFolder = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (argv[1]));
    if (! outFolder.createDirectory())
        return fail ("cannot create " + outFolder.getFullPathName());

    // The installed graphics pack and factory presets, before the user folders move to the temporary ones.
    const auto installedPack = juce::File (getDataFolder()).getChildFile ("newgfx.dat");
    const auto installedPresets = juce::File (getDataFolder()).getChildFile ("Presets");
    juce::TemporaryFile home;
    const auto root = home.getFile();
    if (! root.createDirectory())
        return fail ("cannot create a temporary folder");
    const auto data = root.getChildFile ("data"), config = root.getChildFile ("config");
    setenv ("XDG_DATA_HOME", data.getFullPathName().toRawUTF8(), 1);
    setenv ("XDG_CONFIG_HOME", config.getFullPathName().toRawUTF8(), 1);
    if (installedPack.existsAsFile())
    {
        juce::File (getDataFolder()).createDirectory();
        installedPack.copyFileTo (juce::File (getDataFolder()).getChildFile ("newgfx.dat"));
    }
    if (installedPresets.isDirectory() && ! installedPresets.copyDirectoryTo (juce::File (getDataFolder()).getChildFile ("Presets")))
        return fail ("cannot copy " + installedPresets.getFullPathName());

    int written = 0;
    {
        auto processor = std::make_unique<RadeRedavuvo2AudioProcessor>();
        // An amp with module settings, so that its settings view has rows.
        processor->ampSlot.setGear ("Klakni", nullptr, false);
        const char* viewNames[] = { "pedals", "amp", "cabinets", "effects" };
        for (const auto size : { juce::Point<int> (922, 530), juce::Point<int> (1844, 1060) })
        {
            const auto built = juce::Time::getMillisecondCounterHiRes();
            std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditor());
            editor->setSize (size.x, size.y);
            const double buildMs = since (built);
            auto* vandrelEditor = dynamic_cast<RadeRedavuvo2AudioProcessorEditor*> (editor.get());
            // Let the slots build their units and the scans finish, as a few timer ticks would.
            const auto settle = juce::Time::getMillisecondCounterHiRes() + 400;
            while (juce::Time::getMillisecondCounterHiRes() < settle)
                juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
            vandrelEditor->timerCallback();

            for (int view = 0; view < 4; ++view)
            {
                vandrelEditor->viewController.setView (view);
                const auto painted = juce::Time::getMillisecondCounterHiRes();
                const auto image = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
                const double paintMs = since (painted);
                const auto file = outFolder.getChildFile (juce::String (view) + "-" + viewNames[view] + "-"
                                                          + juce::String (size.x) + "x" + juce::String (size.y) + ".png");
                if (! writePng (image, file))
                    return fail ("cannot write " + file.getFullPathName());
                ++written;
                std::cout << file.getFileName() << ": painted in " << juce::String (paintMs, 1) << " ms" << std::endl;
            }
            if (size.x == 922)
                for (int view = 0; view < 4; ++view)
                {
                    // The amp name in the footer; the first holder's name bar in the other views.
                    vandrelEditor->viewController.setView (view);
                    auto* holders = view == 0 ? &vandrelEditor->preHolders
                                    : view == 2 ? &vandrelEditor->cabHolders
                                    : view == 3 ? &vandrelEditor->postHolders : nullptr;
                    juce::Button& opener = holders == nullptr ? (juce::Button&) vandrelEditor->footer.nameButton
                                                              : holders->holders[0]->nameButton;
                    opener.triggerClick();
                    auto* browser = dynamic_cast<BrowserGearMenu*> (vandrelEditor->gearMenu.get());
                    if (browser == nullptr)
                        return fail ("the editor has no gear browser");
                    const auto deadline = juce::Time::getMillisecondCounterHiRes() + 10000;
                    do
                        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
                    while ((browser->menu.buildRunning || ! browser->menu.isVisible())
                           && juce::Time::getMillisecondCounterHiRes() < deadline);
                    const auto image = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
                    const auto file = outFolder.getChildFile ("browser-" + juce::String (view) + "-" + viewNames[view] + ".png");
                    if (! writePng (image, file))
                        return fail ("cannot write " + file.getFullPathName());
                    ++written;
                    browser->menu.setVisible (false);
                }
            if (size.x == 922)
            {
                // Each unit in the slot of its kind, pictured with the frame around it.
                auto& p = *processor;
                struct Kind { const char* name; RadeRedavuvo2::ZevoZeveviz* slot; juce::Component* frame; int view; juce::StringArray ids; };
                const auto idsOf = [] (std::span<const MenuCatalogue::Row> rows)
                {
                    juce::StringArray ids;
                    for (const auto& row : rows)
                        if (juce::String (row.id) != MenuCatalogue::headerId)
                            ids.addIfNotAlreadyThere (row.id);
                    return ids;
                };
                const Kind kinds[] = {
                    { "amp", &p.ampSlot, &vandrelEditor->ampContainer, 1, idsOf (MenuCatalogue::ampRows()) },
                    { "pedal", p.preSlots[0], vandrelEditor->preHolders.holders[0], 0, idsOf (MenuCatalogue::pedalRows()) },
                    { "effect", p.postSlots[0], vandrelEditor->postHolders.holders[0], 3, idsOf (MenuCatalogue::fxRows()) },
                    { "cabinet", p.cabSlots[0], vandrelEditor->cabHolders.holders[0], 2, { "CabLoader", "IRLoader" } },
                };
                const auto unitsFolder = outFolder.getChildFile ("units");
                if (! unitsFolder.createDirectory())
                    return fail ("cannot create " + unitsFolder.getFullPathName());
                for (const auto& kind : kinds)
                {
                    vandrelEditor->viewController.setView (kind.view);
                    for (const auto& id : kind.ids)
                    {
                        auto* before = kind.slot->newestProcessor;
                        kind.slot->setGear (id, nullptr, false);
                        pumpUntil ([&] { return kind.slot->newestProcessor != before && ! kind.slot->guiRebuildPending && kind.slot->panelBuilt; }, 5000);
                        // Cut from the whole editor, so that the panel shows over the editor's background.
                        const auto area = editor->getLocalArea (kind.frame, kind.frame->getLocalBounds());
                        const auto image = editor->createComponentSnapshot (area, true, 1.0f);
                        const auto file = unitsFolder.getChildFile (juce::String (kind.name) + "-" + fileNameOf (id) + ".png");
                        if (! writePng (image, file))
                            return fail ("cannot write " + file.getFullPathName());
                        ++written;
                    }
                }
            }
            std::cout << size.x << "x" << size.y << ": editor built in " << juce::String (buildMs, 1) << " ms" << std::endl;
            vandrelEditor->viewController.setView (1);

            if (size.x != 922)
                continue;
            struct MenuView
            {
                int id;
                const char* name;
            };
            const MenuView menuViews[] = { { 0, "tuner" }, { 1, "midi" }, { 2, "preset-browser" }, { -1, "calibrator" },
                                           { 99, "about" }, { 221, "amp-module-settings" }, { 1989, "cab-downloader" } };
            auto& menu = vandrelEditor->mainMenu;
            for (const auto& view : menuViews)
            {
                menu.showView (view.id);
                if (view.id == 0)
                {
                    // A string a little sharp of A4, as the pitch detector would report it.
                    processor->pitchDetector.pitch = 442.0f;
                    for (int tick = 0; tick < 61; ++tick)
                        menu.tunerView->timerCallback();
                }
                juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
                const auto image = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
                const auto file = outFolder.getChildFile (juce::String ("view-") + view.name + ".png");
                if (! writePng (image, file))
                    return fail ("cannot write " + file.getFullPathName());
                ++written;
                std::cout << file.getFileName() << std::endl;
            }
            menu.closeView();

            // The preset browser panel over the editor, in list mode and in save mode.
            vandrelEditor->showPresetPanel();
            auto& presetPanel = vandrelEditor->presetBrowser;
            for (const bool saving : { false, true })
            {
                if (saving)
                    presetPanel.openSavePanel();
                juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
                const auto image = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
                const auto file = outFolder.getChildFile (saving ? "preset-panel-save.png" : "preset-panel-list.png");
                if (! writePng (image, file))
                    return fail ("cannot write " + file.getFullPathName());
                ++written;
                std::cout << file.getFileName() << std::endl;
            }
            presetPanel.cancelSave();
            presetPanel.setVisible (false);
        }
    }
    root.deleteRecursively();
    std::cout << "vandrel-editor-shots: " << written << " pictures in " << outFolder.getFullPathName() << std::endl;
    return 0;
}
