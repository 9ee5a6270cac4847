// Writes one PNG per registered gear panel, as a gear slot shows it with the installed graphics pack and
// its unit bound (every knob at its default), and "contact-sheet.png" of all panels, for a person to look at.
//   vandrel-panels OUTDIR [--height H]     H: the slot's height in pixels (default: each background's own)

#include "tools/vandrel-panel-images/PanelImages.h"

#include "core/FolderPaths.h"
#include "core/SafeFileWrite.h"
#include "gui/GraphicsPack.h"

#include <iostream>

namespace
{
// Upper limit for --height: main refuses larger values before any panel is rendered, and usage()
// prints the same number.
constexpr int maxHeight = 4096;

// The contact sheet: every panel scaled to one height, its name under it, in rows of a fixed width.
constexpr int sheetPanelHeight = 180, sheetCaption = 18, sheetGap = 10, sheetWidth = 2400;

// Works in two passes because the sheet's height is known only once every panel has its place;
// places[i] belongs to panels[i].
juce::Image contactSheet (const std::vector<std::pair<juce::String, juce::Image>>& panels)
{
    std::vector<juce::Rectangle<int>> places;
    int x = sheetGap, y = sheetGap;
    for (const auto& [name, image] : panels)
    {
        // Keeps the panel's proportions: 600 by 300 becomes 600 * 180 / 300 = 360 wide. The inner
        // jmax avoids dividing by zero for an empty image, the outer one keeps a very narrow panel
        // at least a pixel wide.
        const int w = juce::jmax (1, image.getWidth() * sheetPanelHeight / juce::jmax (1, image.getHeight()));
        // Wraps only when the row already holds a panel, so one wider than the sheet gets a single
        // row, cut at the right edge, instead of leaving an empty row before it.
        if (x + w + sheetGap > sheetWidth && x > sheetGap)
        {
            x = sheetGap;
            y += sheetPanelHeight + sheetCaption + sheetGap;
        }
        places.push_back ({ x, y, w, sheetPanelHeight });
        x += w + sheetGap;
    }

    // y is still the top of the last row, so that row's height is added here; with no panels the
    // sheet is 10 + 180 + 18 + 10 = 218 high.
    juce::Image sheet (juce::Image::RGB, sheetWidth, y + sheetPanelHeight + sheetCaption + sheetGap, true, juce::SoftwareImageType());
    juce::Graphics g (sheet);
    g.fillAll (juce::Colour (0xFF3C3E42));
    g.setFont (14.0f);
    for (size_t i = 0; i < panels.size(); ++i)
    {
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        g.drawImage (panels[i].second, places[i].toFloat(), juce::RectanglePlacement::stretchToFit);
        g.setColour (juce::Colours::white);
        g.drawText (panels[i].first, places[i].getX(), places[i].getBottom(), juce::jmax (places[i].getWidth(), 60), sheetCaption,
                    juce::Justification::centredLeft, true);
    }
    return sheet;
}

// Encodes into memory first, so the file is touched only once the PNG's bytes are all there.
bool writePng (const juce::File& file, const juce::Image& image)
{
    juce::MemoryOutputStream png;
    juce::PNGImageFormat().writeImageToStream (image, png);
    return vandrel::replaceFileContent (file, png.getData(), png.getDataSize());
}

int fail (const juce::String& message)
{
    std::cerr << "vandrel-panels: " << message << std::endl;
    return 1;
}

// Returns 2, so a script can tell a wrong command line from a failed run, which returns 1.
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

    // 0 stands for no requested height and reaches renderPanel as such.
    int height = 0;
    if (argc == 4 && juce::String (argv[2]) == "--height")
    {
        const juce::String text (argv[3]);
        // Five digits at most keep getIntValue from overflowing: "99999" parses and is then
        // refused as above maxHeight. Empty text passes containsOnly but gives 0, refused like
        // "-5".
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
    std::vector<std::pair<juce::String, juce::Image>> panels;
    for (const auto& layout : vandrel::panelimages::registeredLayouts())
    {
        // Declared before the panel and kept for the whole iteration, since renderPanel is handed
        // this unit's dirt manager.
        const auto unit = vandrel::panelimages::unitOf (layout.gear);
        const auto panel = vandrel::panelimages::renderPanel (layout, store, height, unit->getDirtManager());

        const auto file = outFolder.getChildFile (juce::File::createLegalFileName (layout.gear) + ".png");
        if (! writePng (file, panel.image))
            return fail ("cannot write " + file.getFullPathName());
        // Only the caption drops "Processor"; the file name keeps it. Copying a juce::Image shares
        // its pixels, so the list stays cheap.
        panels.emplace_back (layout.gear.replace ("Processor", ""), panel.image);
        ++written;
    }
    if (const auto sheet = outFolder.getChildFile ("contact-sheet.png"); ! writePng (sheet, contactSheet (panels)))
        return fail ("cannot write " + sheet.getFullPathName());

    std::cout << "vandrel-panels: " << written << " panels in " << outFolder.getFullPathName() << ", "
              << juce::String ((juce::Time::getMillisecondCounterHiRes() - started) / 1000.0, 2) << " s" << std::endl;
    return 0;
}
