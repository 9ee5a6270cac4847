#include "presets/NewPresetBrowser.h"
#include "core/FolderPaths.h"
#include "core/StateReading.h"

NewPresetBrowser::NewPresetBrowser() : favouritesFile (getFavouritesFile(), vandrel::state::maxStateBytes)
{
    for (auto* toggle : { &gateToggle, &routingToggle, &doublerToggle, &pinToggle })
        addAndMakeVisible (toggle);

    // A file that holds no favourites tree stays on disk until the user changes the favourites.
    if (const auto text = favouritesFile.readText(); text.isNotEmpty() && ! applyFavouritesText (text))
        favouritesFile.markDamaged();
    favouritesFile.setUnchangedText (favouritesText());
}

NewPresetBrowser::~NewPresetBrowser()
{
    favouritesFile.writeText (favouritesText());
}

juce::File NewPresetBrowser::getFavouritesFile() { return juce::File (getAppDataFolder() + "presets.ini"); }

juce::String NewPresetBrowser::favouritesText() const
{
    juce::ValueTree tree ("favtree");
    tree.setProperty ("gate", gateToggle.getToggleState(), nullptr);
    tree.setProperty ("routing", routingToggle.getToggleState(), nullptr);
    tree.setProperty ("doubler", doublerToggle.getToggleState(), nullptr);
    tree.setProperty ("pin", pinToggle.getToggleState(), nullptr);
    for (const auto& name : favourites)
    {
        juce::ValueTree entry ("favdata");
        entry.setProperty ("filename", name, nullptr);
        tree.appendChild (entry, nullptr);
    }
    return tree.toXmlString();
}

bool NewPresetBrowser::applyFavouritesText (const juce::String& text)
{
    const auto xml = vandrel::state::parseXml (text);
    const auto tree = xml != nullptr ? juce::ValueTree::fromXml (*xml) : juce::ValueTree();
    if (! tree.isValid() || ! tree.hasType ("favtree"))
        return false;

    favourites.clearQuick();
    for (const auto& child : tree)
        favourites.add (child["filename"].toString());

    gateToggle.setToggleState ((bool) tree.getProperty ("gate", false), juce::dontSendNotification);
    routingToggle.setToggleState ((bool) tree.getProperty ("routing", false), juce::dontSendNotification);
    doublerToggle.setToggleState ((bool) tree.getProperty ("doubler", false), juce::dontSendNotification);
    pinToggle.setToggleState ((bool) tree.getProperty ("pin", false), juce::dontSendNotification);
    return true;
}
