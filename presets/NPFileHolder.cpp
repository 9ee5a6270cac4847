#include "presets/NPFileHolder.h"
#include "core/FolderWalk.h"

namespace
{
bool samePath (const juce::File& a, const juce::File& b)
{
    return a.getFullPathName().equalsIgnoreCase (b.getFullPathName());
}
} // namespace

NPFileHolder::NPFileHolder()
{
    addAndMakeVisible (viewport);
    viewport.setViewedComponent (&content, false);
    viewport.setScrollBarsShown (true, false, false, false);
}

NPFileHolder::~NPFileHolder()
{
    viewport.setViewedComponent (nullptr, false);
    deleteRows();
}

void NPFileHolder::deleteRows()
{
    for (int i = rows.size(); --i >= 0;)
        rows.remove (i);
    rows.clear();
}

void NPFileHolder::sortByPath (juce::Array<juce::File>& files)
{
    std::stable_sort (files.begin(), files.end(), [] (const juce::File& a, const juce::File& b)
                      { return a.getFullPathName().compareIgnoreCase (b.getFullPathName()) < 0; });
}

void NPFileHolder::setFavourite (juce::Array<juce::File>& list, const juce::File& file, bool on)
{
    for (int i = 0; i < list.size(); ++i)
        if (samePath (list.getReference (i), file))
        {
            if (! on)
                list.remove (i);
            return;
        }
    if (on)
        list.add (file);
}

void NPFileHolder::createFromFolder (const juce::File& folder, bool folderMode)
{
    juce::Array<juce::File> found;
    if (folderMode)
        found = vandrel::files::findFoldersInside (folder, false);
    else
        found = vandrel::files::findFilesInside (folder, "*.zqpreset", nullptr, { 0 }); // this folder only, bounded
    sortByPath (found);
    if (folderMode)
        found.insert (0, folder);
    createFromCustom (found, folderMode);
}

void NPFileHolder::createFromCustom (const juce::Array<juce::File>& files, bool folderMode)
{
    deleteRows();
    for (const auto& file : files)
    {
        auto* row = rows.add (new FileBrowserItem (file, false, false));
        row->onClick = [this, row]
        {
            for (auto* other : rows)
                if (other != row && other->isSelected)
                {
                    other->isSelected = false;
                    other->repaint();
                }
            if (onItemClicked)
                onItemClicked (row);
        };
        if (favourites != nullptr && file.exists())
        {
            row->showFavouriteStar = true;
            for (const auto& f : *favourites)
                row->isFavourite = row->isFavourite || samePath (f, file);
            row->onFavouriteToggled = [this, file] (bool on)
            {
                if (favourites != nullptr)
                    setFavourite (*favourites, file, on);
            };
        }
        if (folderMode)
        {
            row->hoverActionEnabled = true;
            row->onHover = [row]
            {
                if (row->onClick)
                    row->onClick();
                row->isSelected = true;
                row->repaint();
            };
        }
    }
    if (onListRebuilt)
        onListRebuilt();
}

void NPFileHolder::layoutRows()
{
    const int w = getWidth();
    for (int i = 0; i < rows.size(); ++i)
    {
        content.addAndMakeVisible (rows.getUnchecked (i));
        rows.getUnchecked (i)->setBounds (0, 22 * i, w, 22);
    }
    content.setSize (w, 22 * rows.size());
}

void NPFileHolder::resized()
{
    viewport.setBounds (getLocalBounds());
    layoutRows();
}
