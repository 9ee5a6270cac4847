/*
 * Shows one folder as a column of rows and turns clicks, double clicks and arrow steps into a new
 * listing or a chosen file. readFolder builds the rows and wires their callbacks: onClick clears
 * the other rows' highlight, and onOpen leads to openItem, which reads a folder into new rows or
 * hands a file to onFileChosen. Such a callback can delete the row that started it, so a callback
 * is copied before it runs, and a SafePointer or readCount then tells whether the row may still be
 * used.
 */
#include "gui/FileBrowser.h"
#include "gui/widgets/ContentArea.h"
#include "resources/ImageLoading.h"

#include <algorithm>

namespace
{
const juce::Colour rowColour { 0xFF363636 };
const juce::Colour alternateRowColour { 0xB2363636 };
const juce::Colour hoveredRowColour { 0xAADC8931 };
const juce::Colour selectedRowColour { 0xFFDC8931 };
constexpr int hoverDelayMs = 100;

// A relative path would be resolved against the host's working folder: it names no folder here.
juce::File fileFromPath (const juce::String& path)
{
    return juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
}

bool isExistingFolder (const juce::File& file)
{
    // fileFromPath gives an empty File for a relative path, and that must count as no folder.
    return file.getFullPathName().isNotEmpty() && file.isDirectory();
}

// s of the row geometry: the width of the icon's column, which the star's column mirrors.
int iconColumn (int rowHeight) { return juce::jmax ((int) (1.5 * rowHeight), 8); }
} // namespace

//==============================================================================
FileBrowserItem::FileBrowserItem (const juce::File& entry, bool alternate, bool parentRow)
    : file (parentRow ? entry.getParentDirectory() : entry),
      isAlternate (alternate),
      isParentRow (parentRow)
{
    const char* iconName = "FadersIcon.png";
    if (isExistingFolder (file))
        iconName = isParentRow ? "FolderBackIcon.png" : "FolderIcon.png";
    icon = loadImageByName (iconName, {});
    starIcon = loadImageByName ("StarIcon.png", {});
}

FileBrowserItem::~FileBrowserItem() = default;

void FileBrowserItem::mouseEnter (const juce::MouseEvent&)
{
    if (onHover)
    {
        // Each entry of the pointer starts a full new wait; without an onHover no timer runs at
        // all.
        stopTimer();
        startTimer (hoverDelayMs);
    }
    isHovered = true;
    repaint();
}

void FileBrowserItem::timerCallback()
{
    // Stopped first: the action may replace the list this row belongs to.
    stopTimer();
    // The flag is read when the wait ends, so the owner can still turn the action off during those
    // 100 ms.
    if (onHover && hoverActionEnabled)
    {
        const auto hover = onHover;
        hover();
    }
}

void FileBrowserItem::mouseExit (const juce::MouseEvent&)
{
    // A pointer that leaves before the delay is over cancels the pending action.
    stopTimer();
    isHovered = false;
    repaint();
}

bool FileBrowserItem::clickAndSelect()
{
    // Becomes null if onClick deletes this row, and the members below are then left untouched.
    const juce::Component::SafePointer<FileBrowserItem> self (this);
    if (onClick)
    {
        const auto click = onClick;
        click();
    }
    if (self == nullptr)
        return false;

    isSelected = true;
    repaint();
    return true;
}

void FileBrowserItem::mouseUp (const juce::MouseEvent& e)
{
    // Rectangle::contains leaves the right and bottom edge lines outside.
    if (showFavouriteStar && starArea.contains (e.getPosition()))
    {
        isFavourite = ! isFavourite;
        repaint();
        if (onFavouriteToggled)
        {
            const auto toggled = onFavouriteToggled;
            toggled (isFavourite);
        }
        // A click on the star neither selects the row nor runs onClick.
        return;
    }
    clickAndSelect();
}

void FileBrowserItem::mouseDoubleClick (const juce::MouseEvent&)
{
    // The order of the tests matters: after a false result this row is gone and onOpen must not be
    // read.
    if (! clickAndSelect() || ! onOpen)
        return;
    // A copy: opening a folder replaces every row, this one and its callbacks included.
    const auto open = onOpen;
    open();
}

void FileBrowserItem::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    const int s = iconColumn (h);
    const int nameX = juce::jmax ((int) (1.5 * h), 0);

    auto fill = isAlternate ? alternateRowColour : rowColour;
    if (isHovered)
        fill = hoveredRowColour;
    // Tested last, so a selected row keeps its colour under the pointer.
    if (isSelected)
        fill = selectedRowColour;
    g.setColour (fill);
    // Rows are 24 high at 22-pixel steps and overlap by 2; the inset leaves bars 20 high with a
    // gap of 2 between them.
    g.fillRoundedRectangle (juce::Rectangle<int> (2, 2, juce::jmax (w - 4, 0), juce::jmax (h - 4, 0)).toFloat(), 4.0f);

    g.setColour (juce::Colours::white);
    g.setFont (juce::Font (14.0f));
    g.drawText (isParentRow ? juce::String() : file.getFileNameWithoutExtension(),
                juce::Rectangle<int> (nameX, 0, juce::jmax (w - nameX, 0), h), juce::Justification::centredLeft, true);

    BrastokGUI::Widgets::drawFitted (g, icon, juce::Rectangle<int> (4, 4, s - 8, juce::jmax (h, 8) - 8).toFloat());

    if (showFavouriteStar)
    {
        g.setOpacity (isFavourite ? 1.0f : 0.1f);
        BrastokGUI::Widgets::drawFitted (g, starIcon, starArea.toFloat());
        g.setOpacity (1.0f);
    }
}

void FileBrowserItem::resized()
{
    const int w = getWidth(), h = getHeight();
    const int s = iconColumn (h);
    // Serves both drawing and the hit test in mouseUp. For a height of 24, s is 36 and the star's
    // box is 28 by 16, starting 32 pixels before the right edge.
    starArea = { w - s + 4, 4, s - 8, juce::jmax (h, 8) - 8 };
}

//==============================================================================
FileBrowser::FileBrowser (juce::String rootFolder, juce::String pattern)
    : filePattern (std::move (pattern))
{
    previousButton.setImages ("ArrowB.png", {}, 1, 0, 0, 1, 1.0f);
    nextButton.setImages ("ArrowF.png", {}, 1, 0, 0, 1, 1.0f);

    readFolder (rootFolder);

    addAndMakeVisible (viewport);
    viewport.setViewedComponent (&content, false);
    viewport.setScrollBarsShown (true, false);

    previousButton.onClick = [this] { selectPreviousRow(); };
    nextButton.onClick = [this] { selectNextRow(); };
}

FileBrowser::~FileBrowser() = default;

// The path is taken by value, so it stays valid when it came from currentFolder or from a row
// deleted below.
void FileBrowser::readFolder (juce::String folder)
{
    if (onFolderChanged)
    {
        const auto notify = onFolderChanged;
        notify (folder);
    }
    currentFolder = folder;
    // Counted even when the same folder is read again, since the rows are replaced then too.
    ++readCount;

    rows.clear(); // from the last row to the first
    files.clear();
    folders.clear();

    const auto shown = fileFromPath (folder);
    // Added whether or not the folder can be read: rows is never empty afterwards, and the arrow
    // steps rely on index 0 being there.
    content.addAndMakeVisible (rows.add (new FileBrowserItem (shown, false, true)));

    // Listing a path that is not a folder would list its parent's root: check first.
    if (isExistingFolder (shown))
    {
        // The extension is compared with its dot, so ".wav" takes "a.wav" but not "a.WAV". With
        // "*.wav" the star alone counts and every file is listed.
        const bool everyFile = filePattern.containsChar ('*');
        for (const auto& entry : juce::RangedDirectoryIterator (shown, false, "*", juce::File::findFilesAndDirectories))
        {
            const auto found = entry.getFile();
            if (found.isDirectory())
                folders.add (found);
            else if (everyFile || found.getFileExtension() == filePattern)
                files.add (found);
        }
    }

    // The iterator promises no order, so both lists are sorted by full path, ignoring case.
    const auto byPath = [] (const juce::File& a, const juce::File& b)
    { return a.getFullPathName().compareIgnoreCase (b.getFullPathName()) < 0; };
    std::stable_sort (files.begin(), files.end(), byPath);
    std::stable_sort (folders.begin(), folders.end(), byPath);

    // The shading alternates over the rows shown, so hidden entries never break it.
    bool alternate = true;
    for (const auto* list : { &folders, &files })
        for (const auto& entry : *list)
        {
            if (entry.isHidden())
                continue;
            content.addAndMakeVisible (rows.add (new FileBrowserItem (entry, alternate, false)));
            alternate = ! alternate;
        }

    // The File is captured by copy, and callers run a copy of the callback, so the reference given
    // to openItem outlives the row that readFolder deletes.
    for (auto* row : rows)
        row->onOpen = [this, entry = row->file] { openItem (entry); };
    // Clears only the other rows; the clicked row is marked by clickAndSelect or stepTo once this
    // returns.
    for (auto* row : rows)
        row->onClick = [this, row]
        {
            for (auto* other : rows)
                if (other != row)
                {
                    other->isSelected = false;
                    other->repaint();
                }
        };

    layOutRows();
}

void FileBrowser::openItem (const juce::File& entry)
{
    if (isExistingFolder (entry))
    {
        readFolder (entry.getFullPathName());
        return;
    }
    if (onFileChosen)
    {
        const auto chosen = onFileChosen;
        chosen (entry);
    }
}

void FileBrowser::resized()
{
    viewport.setBounds (getLocalBounds());
    layOutRows();
}

void FileBrowser::layOutRows()
{
    const int width = getWidth();
    for (int i = 0; i < rows.size(); ++i)
        rows.getUnchecked (i)->setBounds (0, rowStep * i - 1, juce::jmax (width, 4) - 4, rowHeight);
    // With 10 rows the last one ends at 221 and the content is 242 high, which leaves some space
    // below it.
    content.setBounds (0, 0, width, rowStep * rows.size() + rowStep);
}

int FileBrowser::selectedIndex() const
{
    for (int i = 0; i < rows.size(); ++i)
        if (rows.getUnchecked (i)->isSelected)
            return i;
    return -1;
}

bool FileBrowser::stepTo (int n)
{
    const auto read = readCount;
    auto* row = rows[n];
    if (row->onClick)
    {
        const auto click = row->onClick;
        click();
    }
    // After another read `row` points to a deleted object, so the count is compared before it is
    // used again.
    if (read != readCount)
        return false;

    row->isSelected = true;
    row->repaint();

    // A folder row is only highlighted, so stepping across it does not leave the current folder.
    if (! row->file.isDirectory() && row->onOpen)
    {
        const auto open = row->onOpen;
        open();
    }
    return read == readCount;
}

void FileBrowser::selectNextRow()
{
    // No selection (-1) counts as the parent row, so the first step lands on row 1. Of 10 rows,
    // index 9 steps to 10, which wraps to 0.
    int n = juce::jmax (selectedIndex(), 0) + 1;
    if (n == rows.size())
        n = 0;

    // Read before the step, whose callbacks may delete the row.
    const int rowBottom = rows[n]->getBottom();
    if (! stepTo (n))
        return;

    const auto view = viewport.getViewPosition();
    // Scrolls just far enough to show the whole row: with the view at 100, 200 high, and a row
    // bottom of 331, the view moves to 131.
    if (rowBottom > view.y + viewport.getViewHeight())
        viewport.setViewPosition (view.x, rowBottom - viewport.getViewHeight());
    if (n == 0)
        viewport.setViewPosition (0, 0);
}

void FileBrowser::selectPreviousRow()
{
    // With the parent row or nothing selected this gives -1, which wraps to the last row.
    int n = juce::jmax (selectedIndex(), 0) - 1;
    if (n < 0)
    {
        n = rows.size() - 1;
        // Puts the bottom of the last row on the bottom edge of the view.
        viewport.setViewPosition (viewport.getViewPositionX(), rows[n]->getY() - viewport.getViewHeight() + rowHeight);
    }

    const int rowTop = rows[n]->getY();
    if (! stepTo (n))
        return;

    if (rowTop < viewport.getViewPositionY())
        viewport.setViewPosition (viewport.getViewPositionX(), rowTop);
}
