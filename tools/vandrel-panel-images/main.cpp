// Draws every image that the registered layout texts name, and the gear browser's icons, into a graphics pack.
//   vandrel-panel-images OUT.dat            writes the pack
//   vandrel-panel-images --install CACHE    installs the pack as "newgfx.dat" in the shared data folder;
//                                           the pack is kept in the folder CACHE under a key of the layout
//                                           texts and the generator version, and drawn only when the key changes
//   vandrel-panel-images --part I/N OUT.dat  writes part I of N (1 <= I <= N <= 64) of the pack, for drawing it in
//                                           processes side by side: the N parts joined in order are the pack
// Uses that the widgets cannot draw and names used with conflicting frames or kinds are listed as notes.

#include "tools/vandrel-panel-images/PanelImages.h"

#include "core/FileReading.h"
#include "core/FolderPaths.h"
#include "core/SafeFileWrite.h"
#include "gui/GraphicsPack.h"

#include <cstring>
#include <iostream>
#include <optional>

namespace
{
using namespace vandrel::panelimages;

int fail (const juce::String& message)
{
    std::cerr << "vandrel-panel-images: " << message << std::endl;
    return 1;
}

// The pack for `layouts`, with its notes; empty when it is larger than the plug-in reads (reported).
std::optional<juce::MemoryBlock> generateAndReport (const std::vector<Layout>& layouts, const juce::StringArray& icons)
{
    auto result = generate (layouts, icons);
    if (result.pack.getSize() > GraphicsPack::maxPackBytes)
    {
        fail ("the pack of " + juce::String ((juce::int64) result.pack.getSize()) + " bytes is larger than the plug-in reads");
        return std::nullopt;
    }
    for (const auto& problem : result.problems)
        std::cout << "note: " << problem << "\n";
    std::cout << "vandrel-panel-images: " << result.images.size() << " images, " << result.pack.getSize() << " bytes"
              << std::endl;
    return std::move (result.pack);
}

// "I/N" with 1 <= I <= N <= 64.
bool parsePart (const juce::String& text, int& part, int& parts)
{
    const auto i = text.upToFirstOccurrenceOf ("/", false, false), n = text.fromFirstOccurrenceOf ("/", false, false);
    const auto number = [] (const juce::String& t) { return t.length() >= 1 && t.length() <= 2 && t.containsOnly ("0123456789"); };
    if (! number (i) || ! number (n))
        return false;
    part = i.getIntValue();
    parts = n.getIntValue();
    return part >= 1 && part <= parts && parts <= 64;
}

// Compares whole blocks; empty blocks hold no data pointer to compare.
bool sameBytes (const juce::MemoryBlock& a, const juce::MemoryBlock& b)
{
    return a.getSize() == b.getSize() && (a.isEmpty() || std::memcmp (a.getData(), b.getData(), a.getSize()) == 0);
}

// The cached pack for `key`, drawn and stored when missing; stale packs of other keys are removed.
bool cachedPack (const juce::File& cacheFolder, const juce::String& key, const std::vector<Layout>& layouts,
                 const juce::StringArray& icons, juce::MemoryBlock& pack)
{
    const auto cached = cacheFolder.getChildFile ("newgfx-" + key + ".dat");
    if (vandrel::readFileBytes (cached, GraphicsPack::maxPackBytes, pack) == vandrel::ReadStatus::ok)
    {
        std::cout << "vandrel-panel-images: layouts unchanged, using " << cached.getFullPathName() << std::endl;
        return true;
    }

    auto drawn = generateAndReport (layouts, icons);
    if (! drawn)
        return false;
    pack = std::move (*drawn);
    if (! vandrel::replaceFileContent (cached, pack.getData(), pack.getSize()))
    {
        fail ("cannot write " + cached.getFullPathName());
        return false;
    }

    for (const auto& stale : cacheFolder.findChildFiles (juce::File::findFiles, false, "newgfx-*.dat"))
        if (stale != cached)
            stale.deleteFile();
    return true;
}
} // namespace

int main (int argc, char** argv)
{
    // The command line first: a refusal costs nothing of the layouts' reading.
    const juce::String mode = argc >= 2 ? juce::String (argv[1]) : juce::String();
    int part = 0, parts = 0;
    const bool toFile = argc == 2 && ! mode.startsWith ("--");
    const bool install = argc == 3 && mode == "--install";
    const bool inParts = argc == 4 && mode == "--part" && parsePart (argv[2], part, parts);
    if (! toFile && ! install && ! inParts)
    {
        std::cerr << "usage: vandrel-panel-images OUT.dat\n       vandrel-panel-images --install CACHE_DIR\n"
                     "       vandrel-panel-images --part I/N OUT.dat\n";
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI gui;
    const auto started = juce::Time::getMillisecondCounterHiRes();
    const auto cwd = juce::File::getCurrentWorkingDirectory();
    const auto out = cwd.getChildFile (juce::String::fromUTF8 (argv[argc - 1]));
    if (! install && out.isDirectory())
        return fail ("cannot write " + out.getFullPathName() + ": it is a folder");
    const auto layouts = registeredLayouts();
    const auto icons = registeredIcons();

    if (toFile)
    {
        const auto pack = generateAndReport (layouts, icons);
        if (! pack)
            return 1;
        if (! vandrel::replaceFileContent (out, pack->getData(), pack->getSize()))
            return fail ("cannot write " + out.getFullPathName());
    }
    else if (install)
    {
        const auto& cacheFolder = out;
        juce::MemoryBlock pack;
        if (! cacheFolder.createDirectory())
            return fail ("cannot use the cache folder " + cacheFolder.getFullPathName());
        if (! cachedPack (cacheFolder, cacheKey (layouts, icons), layouts, icons, pack))
            return 1;

        const auto installed = juce::File (getDataFolder()).getChildFile ("newgfx.dat");
        juce::MemoryBlock present;
        if (vandrel::readFileBytes (installed, GraphicsPack::maxPackBytes, present) == vandrel::ReadStatus::ok
            && sameBytes (present, pack))
            std::cout << "vandrel-panel-images: " << installed.getFullPathName() << " is up to date" << std::endl;
        else if (vandrel::replaceFileContent (installed, pack.getData(), pack.getSize()))
            std::cout << "vandrel-panel-images: installed " << installed.getFullPathName() << std::endl;
        else
            return fail ("cannot write " + installed.getFullPathName());
    }
    else
    {
        const auto plans = planImages (layouts, icons).images;
        const auto range = partOf (plans, part - 1, parts);
        const auto pack = drawPack ({ plans.begin() + range.getStart(), plans.begin() + range.getEnd() });
        if (! vandrel::replaceFileContent (out, pack.getData(), pack.getSize()))
            return fail ("cannot write " + out.getFullPathName());
        std::cout << "vandrel-panel-images: part " << part << " of " << parts << ": " << range.getLength() << " of "
                  << plans.size() << " images, " << pack.getSize() << " bytes, layouts " << cacheKey (layouts, icons) << std::endl;
    }

    std::cout << "vandrel-panel-images: done in "
              << juce::String ((juce::Time::getMillisecondCounterHiRes() - started) / 1000.0, 2) << " s" << std::endl;
    return 0;
}
