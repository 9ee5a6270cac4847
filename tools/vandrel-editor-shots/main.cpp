// Writes PNGs of the whole editor, one per view and size, and one per main-menu view (at 922 x 530, its
// window open over the amp view), for a person to look at, and prints how long building and painting took.
//   vandrel-editor-shots OUTDIR
// The processor runs in a fresh temporary pair of user folders, so no settings of the user are read or
// written; the installed graphics pack is read from the user's shared data folder when there is one.

#include "core/FolderPaths.h"
#include "core/SafeFileWrite.h"
#include "editor/PluginEditor.h"
#include "processor/RadeRedavuvo2AudioProcessor.h"

#include <cstdlib>
#include <iostream>

namespace
{
int fail (const juce::String& message)
{
    std::cerr << "vandrel-editor-shots: " << message << std::endl;
    return 1;
}

double since (double start) { return juce::Time::getMillisecondCounterHiRes() - start; }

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

    // The installed graphics pack, before the user folders move to the temporary ones.
    const auto installedPack = juce::File (getDataFolder()).getChildFile ("newgfx.dat");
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
        }
    }
    root.deleteRecursively();
    std::cout << "vandrel-editor-shots: " << written << " pictures in " << outFolder.getFullPathName() << std::endl;
    return 0;
}
