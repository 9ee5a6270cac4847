/*
 * Keeps the favourites and toggles alive between runs as one small XML tree. The constructor
 * parses the stored text into the members and then registers their serialised form as the
 * unchanged baseline; the destructor hands the same serialisation to the file object. Writing and
 * reading therefore have to agree on every property name, or a setting is silently lost on the
 * next start.
 */
#include "presets/PresetPanelState.h"
#include "core/FolderPaths.h"
#include "core/StateReading.h"

#include <juce_data_structures/juce_data_structures.h>

PresetPanelState::PresetPanelState() : favouritesFile (getFavouritesFile(), vandrel::state::maxStateBytes)
{
    // A file that holds no favourites tree stays on disk until the user changes the favourites.
    if (const auto text = favouritesFile.readText(); text.isNotEmpty() && ! applyFavouritesText (text))
        favouritesFile.markDamaged();
    // Taken from the members after loading, not from the raw file text, so that spacing or a
    // missing property in the file does not look like a change made by the user.
    favouritesFile.setUnchangedText (favouritesText());
}

PresetPanelState::~PresetPanelState()
{
    favouritesFile.writeText (favouritesText());
}

juce::File PresetPanelState::getFavouritesFile() { return juce::File (getAppDataFolder() + "presets.ini"); }

juce::String PresetPanelState::favouritesText() const
{
    juce::ValueTree tree ("favtree");
    tree.setProperty ("gate", keepGate, nullptr);
    tree.setProperty ("routing", keepRouting, nullptr);
    tree.setProperty ("doubler", keepDoubler, nullptr);
    tree.setProperty ("pin", pin, nullptr);
    for (const auto& file : favourites)
    {
        juce::ValueTree entry ("favdata");
        entry.setProperty ("filename", file.getFullPathName(), nullptr);
        tree.appendChild (entry, nullptr);
    }
    return tree.toXmlString();
}

bool PresetPanelState::applyFavouritesText (const juce::String& text)
{
    // The root and one element per favourite.
    const auto xml = vandrel::state::parseXml (text, (size_t) maxFavourites + 1);
    const auto tree = xml != nullptr ? juce::ValueTree::fromXml (*xml) : juce::ValueTree();
    // Tested before any member is touched, which is what lets a failed call leave the state as it
    // was.
    if (! tree.isValid() || ! tree.hasType ("favtree"))
        return false;

    // The text replaces the current list instead of adding to it.
    favourites.clearQuick();
    // The path as written: a relative or damaged one is kept and written back unchanged.
    for (const auto& child : tree)
        favourites.add (juce::File::createFileWithoutCheckingPath (child["filename"].toString()));

    keepGate = vandrel::state::readFlag (tree.getProperty ("gate", false));
    keepRouting = vandrel::state::readFlag (tree.getProperty ("routing", false));
    keepDoubler = vandrel::state::readFlag (tree.getProperty ("doubler", false));
    pin = vandrel::state::readFlag (tree.getProperty ("pin", false));
    return true;
}
