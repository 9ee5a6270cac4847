// Writes one PNG per registered gear panel, as a gear slot shows it with the installed graphics pack,
// for a person to look at.
//   vandrel-panels OUTDIR [--height H]     H: the slot's height in pixels (default: each background's own)

#include "tools/vandrel-panel-images/PanelImages.h"

#include "core/FolderPaths.h"
#include "core/SafeFileWrite.h"
#include "gui/GraphicsPack.h"

#include <iostream>

namespace
{
constexpr int maxHeight = 4096;

int fail (const juce::String& message)
{
    std::cerr << "vandrel-panels: " << message << std::endl;
    return 1;
}

int usage()
{
    std::cerr << "usage: vandrel-panels OUTDIR [--height H]   (H from 1 to " << maxHeight << ")\n";
    return 2;
}
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI gui;
    const auto started = juce::Time::getMillisecondCounterHiRes();

    int height = 0;
    if (argc == 4 && juce::String (argv[2]) == "--height")
    {
        const juce::String text (argv[3]);
        height = text.containsOnly ("0123456789") && text.length() <= 5 ? text.getIntValue() : 0;
        if (height < 1 || height > maxHeight)
            return usage();
    }
    else if (argc != 2)
        return usage();

    const auto outFolder = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (argv[1]));
    if (! outFolder.createDirectory())
        return fail ("cannot create " + outFolder.getFullPathName());

    const auto packFile = juce::File (getDataFolder()).getChildFile ("newgfx.dat");
    if (! packFile.existsAsFile())
        return fail ("no graphics pack at " + packFile.getFullPathName()
                     + " (./run.sh or vandrel-panel-images --install CACHE_DIR installs it)");

    GraphicsStore store;
    GraphicsPack::readFile (packFile, store);

    int written = 0;
    for (const auto& layout : vandrel::panelimages::registeredLayouts())
    {
        const auto panel = vandrel::panelimages::renderPanel (layout, store, height);
        juce::MemoryOutputStream png;
        juce::PNGImageFormat().writeImageToStream (panel.image, png);

        const auto file = outFolder.getChildFile (juce::File::createLegalFileName (layout.gear) + ".png");
        if (! vandrel::replaceFileContent (file, png.getData(), png.getDataSize()))
            return fail ("cannot write " + file.getFullPathName());
        ++written;
    }

    std::cout << "vandrel-panels: " << written << " panels in " << outFolder.getFullPathName() << ", "
              << juce::String ((juce::Time::getMillisecondCounterHiRes() - started) / 1000.0, 2) << " s" << std::endl;
    return 0;
}
