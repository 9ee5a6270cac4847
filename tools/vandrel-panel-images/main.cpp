// Draws every image that the registered layout texts name, and the gear browser's icons, into a graphics pack.
//   vandrel-panel-images OUT.dat            writes the pack
//   vandrel-panel-images --install CACHE    installs the pack as "newgfx.dat" in the shared data folder;
//                                           the pack is kept in the folder CACHE under a key of the layout
//                                           texts and the generator version, and drawn only when the key changes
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
    juce::ScopedJuceInitialiser_GUI gui;
    const auto started = juce::Time::getMillisecondCounterHiRes();
    const auto cwd = juce::File::getCurrentWorkingDirectory();
    const auto layouts = registeredLayouts();
    const auto icons = registeredIcons();

    if (argc == 2 && ! juce::String (argv[1]).startsWith ("--"))
    {
        const auto out = cwd.getChildFile (juce::String::fromUTF8 (argv[1]));
        if (out.isDirectory())
            return fail ("cannot write " + out.getFullPathName() + ": it is a folder");
        const auto pack = generateAndReport (layouts, icons);
        if (! pack)
            return 1;
        if (! vandrel::replaceFileContent (out, pack->getData(), pack->getSize()))
            return fail ("cannot write " + out.getFullPathName());
    }
    else if (argc == 3 && juce::String (argv[1]) == "--install")
    {
        const auto cacheFolder = cwd.getChildFile (juce::String::fromUTF8 (argv[2]));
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
        std::cerr << "usage: vandrel-panel-images OUT.dat\n       vandrel-panel-images --install CACHE_DIR\n";
        return 2;
    }

    std::cout << "vandrel-panel-images: done in "
              << juce::String ((juce::Time::getMillisecondCounterHiRes() - started) / 1000.0, 2) << " s" << std::endl;
    return 0;
}
