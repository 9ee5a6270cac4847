// Fuzz entry point for the per-user files as their owners read them from disk. The first byte picks
// "settings.ini", "presets.ini", "menuFavourites.dat", "midi.ini", "scenes.ini" or "CabFileCache.dat";
// the rest is the file. Its owner is built over it and destroyed, twice: what the first one wrote (or
// left, when it could not take the file whole) the second one reads and leaves byte for byte.

#include "browser/AmpMenu.h"
#include "cabinet/CabFileCache.h"
#include "cabinet/IconCache.h"
#include "core/FolderPaths.h"
#include "core/SettingsFile.h"
#include "fuzz/UserFolderStore.h"
#include "presets/MidiManager.h"
#include "presets/NewPresetBrowser.h"

#include <cstddef>
#include <cstdint>
#include <functional>

namespace
{
struct Store : vandrel::fuzz::UserFolderStore
{
    IconCache icons;
};

void check (bool condition)
{
    if (! condition)
        __builtin_trap();
}

// The settings file as the processor keeps it: read, the window size taken, written at the end.
void settingsOwner()
{
    vandrel::UserFile file (juce::File (getAppDataFolder() + "settings.ini"), vandrel::maxSettingsBytes);
    const auto settings = vandrel::readSettingsTree (file);
    const int width = vandrel::settingsInteger (settings, "width", 922, 230, 7376);
    check (width >= 230 && width <= 7376);
    file.setUnchangedContent (vandrel::settingsBytes (settings));
    file.write (vandrel::settingsBytes (settings));
}

void cacheOwner()
{
    const auto tree = CabFileCache::readCacheFile();
    bool usable = false;
    const auto found = CabFileCache::findCachedCabinet (tree.getChild (0)["name"].toString(), usable);
    check (! tree.isValid() || ! tree.hasType ("newCabCache") || usable);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static Store* store = new Store();
    if (size == 0)
        return 0;

    const std::function<void()> owners[] = {
        settingsOwner,
        [] { PresetPanelState state; },
        [] { AmpMenu menu (store->icons); },
        [] { MidiManager midi (store->parameters); },
        [] { MidiManager midi (store->parameters); },
        cacheOwner,
    };
    const juce::File files[] = {
        juce::File (getAppDataFolder() + "settings.ini"), PresetPanelState::getFavouritesFile(), AmpMenu::favouritesFile(),
        MidiManager::getMidiIniFile(), MidiManager::getScenesIniFile(), CabFileCache::cacheFile(),
    };
    const auto which = (size_t) data[0] % std::size (owners);
    const auto& file = files[which];
    file.getParentDirectory().createDirectory();
    for (const auto& other : files)
        other.deleteFile();
    // Set-aside copies of earlier runs would pile up.
    for (const auto& aside : file.getParentDirectory().findChildFiles (juce::File::findFiles, false, "*.damaged*"))
        aside.deleteFile();
    check (file.replaceWithData (data + 1, size - 1));

    owners[which]();
    juce::MemoryBlock first;
    file.loadFileAsData (first);
    owners[which]();
    juce::MemoryBlock second;
    file.loadFileAsData (second);
    // (Two empty blocks hold no data pointer: compare their sizes first.)
    check (first.getSize() == second.getSize() && (first.isEmpty() || first == second));
    return 0;
}
