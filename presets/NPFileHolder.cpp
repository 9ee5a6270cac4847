/*
 * Shows files or folders as a scrolling stack of rows, built either at once (createFromFolder or
 * createFromCustom, then layoutRows) or in slices (beginRows, then buildRows until it returns
 * true). Either way the favourites are first folded into a sorted set of keys, in which each row's
 * star is then looked up. The two row arrays own the rows while content only shows them, retired
 * rows before current ones; removal from the end depends on that order.
 */
#include "presets/NPFileHolder.h"
#include "core/FolderWalk.h"

namespace
{
bool samePath (const juce::File& a, const juce::File& b)
{
    return a.getFullPathName().equalsIgnoreCase (b.getFullPathName());
}
} // namespace

// Capitals, as the framework's compare ignoring case folds each character.
std::string NPFileHolder::favouriteKey (const juce::File& file) { return file.getFullPathName().toUpperCase().toStdString(); }

NPFileHolder::NPFileHolder()
{
    addAndMakeVisible (viewport);
    viewport.setViewedComponent (&content, false);
    viewport.setScrollBarsShown (true, false, false, false);
}

NPFileHolder::~NPFileHolder()
{
    // content is declared after viewport and so is destroyed first; the viewport lets go of it
    // beforehand.
    viewport.setViewedComponent (nullptr, false);
    deleteRows();
}

void NPFileHolder::deleteRows()
{
    // This also drops a stepped build in progress. rows is emptied before retiredRows because its
    // rows are content's last children.
    pendingFiles.clear();
    nextPending = 0;
    for (auto* list : { &rows, &retiredRows })
        while (! list->isEmpty())
            dropLastRow (*list);
}

void NPFileHolder::dropLastRow (juce::OwnedArray<FileBrowserItem>& list)
{
    // Rows are content's children in list order: the last one leaves by its index, without the
    // search of the children that deleting a child does (quadratic over a long list).
    auto* row = list.getLast();
    const int last = content.getNumChildComponents() - 1;
    if (last >= 0 && content.getChildComponent (last) == row)
        content.removeChildComponent (last);
    list.removeLast();
}

void NPFileHolder::sortByPath (juce::Array<juce::File>& files)
{
    std::stable_sort (files.begin(), files.end(), [] (const juce::File& a, const juce::File& b)
                      { return a.getFullPathName().compareIgnoreCase (b.getFullPathName()) < 0; });
}

bool NPFileHolder::setFavourite (juce::Array<juce::File>& list, const juce::File& file, bool on)
{
    for (int i = 0; i < list.size(); ++i)
        if (samePath (list.getReference (i), file))
        {
            // For a file that is found the answer is the wish itself: wanted, it stays listed
            // once; unwanted, it is gone.
            if (! on)
                list.remove (i);
            return on;
        }
    if (! on || list.size() >= maxFavourites)
        return false;
    list.add (file);
    return true;
}

void NPFileHolder::noteFavourite (const juce::File& file, bool on)
{
    // A favourite added during a stepped build lands at the list's end, which the downward walk
    // may have passed already, so this insert brings it in. Inserting a key twice changes nothing.
    ++keysFolded;
    if (on)
        favouriteKeys.insert (favouriteKey (file));
    else
        favouriteKeys.erase (favouriteKey (file));
}

void NPFileHolder::beginFavouriteKeys()
{
    favouriteKeys.clear();
    favouritesLeft = favourites != nullptr ? favourites->size() : 0;
}

bool NPFileHolder::foldFavouriteKeys (int* units)
{
    // Every fourth key of a call costs one unit: ten keys cost 2, three cost none. With null units
    // the whole list is folded.
    for (int n = 0; favouritesLeft > 0 && (units == nullptr || *units > 0); ++n)
    {
        // A favourite removed below the walk moves the rest down: one is seen twice, none skipped.
        favouritesLeft = juce::jmin (favouritesLeft, favourites->size());
        if (favouritesLeft == 0)
            break;
        favouriteKeys.insert (favouriteKey (favourites->getReference (--favouritesLeft)));
        ++keysFolded;
        if (units != nullptr && n % keysPerUnit == keysPerUnit - 1)
            --*units;
    }
    return favouritesLeft == 0;
}

void NPFileHolder::createFromFolder (const juce::File& folder, bool folderMode)
{
    juce::Array<juce::File> found;
    if (folderMode)
        found = vandrel::files::findFoldersInside (folder, false);
    else
        found = vandrel::files::findFilesInside (folder, "*.zqpreset", nullptr, { 0 }); // this folder only, bounded
    // Sorted before the folder itself goes in at 0, so that row stays first whatever its path.
    sortByPath (found);
    // The folder's own row leads back to its presets: none when it holds none itself (the factory
    // bank keeps every preset in a subfolder), so no empty folder shows beside the real ones.
    if (folderMode && ! vandrel::files::findFilesInside (folder, "*.zqpreset", nullptr, { 0 }).isEmpty())
        found.insert (0, folder);
    createFromCustom (found, folderMode);
}

void NPFileHolder::createFromCustom (const juce::Array<juce::File>& files, bool folderMode)
{
    // The new rows are not in content until layoutRows, which the caller runs next.
    deleteRows();
    beginFavouriteKeys();
    foldFavouriteKeys (nullptr);
    for (const auto& file : files)
        addRow (file, folderMode);
    if (onListRebuilt)
        onListRebuilt();
}

void NPFileHolder::addRow (const juce::File& file, bool folderMode)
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
    // The made-up path of a heading row does not normally exist on disk, so that row gets no star.
    if (favourites != nullptr && file.exists())
    {
        row->showFavouriteStar = true;
        if (! favouriteKeys.empty())
        {
            row->isFavourite = favouriteKeys.count (favouriteKey (file)) != 0;
            ++keysFolded;
        }
        row->onFavouriteToggled = [this, row, file] (bool wanted)
        {
            if (favourites == nullptr)
                return;
            const bool on = setFavourite (*favourites, file, wanted);
            row->isFavourite = on;  // a star past the list's limit is not kept
            if (onFavouriteChanged)
                onFavouriteChanged (file, on);
            else
                noteFavourite (file, on);
        };
    }
    if (folderMode)
    {
        row->hoverActionEnabled = true;
        // Hovering acts as a click and then marks the row. The row is used after onClick returns,
        // so a click handler must not rebuild this list.
        row->onHover = [row]
        {
            if (row->onClick)
                row->onClick();
            row->isSelected = true;
            row->repaint();
        };
    }
}

void NPFileHolder::beginRows (const juce::Array<juce::File>& files, bool folderMode)
{
    // Old rows after any still retired: content holds them in that order.
    for (auto* row : rows)
        retiredRows.add (row);
    // Empties the array without deleting anything: retiredRows owns these rows now.
    rows.clearQuick (false);
    pendingFiles = files;
    pendingFolderMode = folderMode;
    nextPending = 0;
    beginFavouriteKeys();
}

bool NPFileHolder::buildRows (int& budget)
{
    // The budget may end below zero: with 50 units, 12 removals leave 2 and a 13th leaves -2. No
    // row is added while retired ones remain, or they would no longer be content's last children.
    while (! retiredRows.isEmpty() && budget > 0)
    {
        dropLastRow (retiredRows);
        budget -= removeCost;
    }
    // The keys come before the rows, as addRow looks up each star while it builds the row.
    if (! retiredRows.isEmpty() || ! foldFavouriteKeys (&budget))
        return false;
    const int w = getWidth();
    while (nextPending < pendingFiles.size() && budget > 0)
    {
        addRow (pendingFiles.getReference (nextPending++), pendingFolderMode);
        auto* row = rows.getLast();
        content.addAndMakeVisible (row);
        // rows already counts the new row, so the third one sits at y = 22 * 2 = 44.
        row->setBounds (0, 22 * (rows.size() - 1), w, 22);
        budget -= rowCost;
    }
    if (! retiredRows.isEmpty() || nextPending < pendingFiles.size())
        return false;
    pendingFiles.clear();
    content.setSize (w, 22 * rows.size());
    if (onListRebuilt)
        onListRebuilt();
    return true;
}

void NPFileHolder::layoutRows()
{
    // Adding a row that is already in content changes nothing, so each resize can run this again.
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
