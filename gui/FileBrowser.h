#pragma once

#include "gui/EditorTimer.h"
#include "gui/widgets/Button.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// One row of a folder list: a rounded bar with an icon, the entry's name, an optional favourite star,
// hover and selected highlights and an optional action once the pointer has rested on it for 100 ms.
// The folder list below and the preset browser panel's lists build their rows from it; the owner sets
// the callbacks and star flags after construction. Message thread only.
class FileBrowserItem : public juce::Component, private vandrel::EditorTimer
{
public:
    // A parent row stands for file's parent folder ("/" stays "/") and shows no name.
    FileBrowserItem (const juce::File& file, bool isAlternate, bool isParentRow);
    ~FileBrowserItem() override;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    juce::File file;
    bool isAlternate;
    bool isSelected = false;
    bool isParentRow;
    bool isHovered = false;
    juce::Image icon;
    juce::Image starIcon;
    std::function<void()> onOpen;                   // double click, after onClick
    std::function<void()> onClick;                  // click outside the star, and double click
    std::function<void()> onHover;                  // once per entry of the pointer, after 100 ms
    std::function<void (bool)> onFavouriteToggled;  // the star's new state
    bool hoverActionEnabled = true;
    bool showFavouriteStar = false;
    bool isFavourite = false;
    juce::Rectangle<int> starArea;

private:
    void timerCallback() override;
    // onClick, then the selected highlight; false when onClick deleted the row.
    bool clickAndSelect();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FileBrowserItem)
};

// One folder as a list of rows: the parent folder, the visible subfolders, then the visible files
// whose extension is `filePattern` (case-sensitive; a pattern holding "*" lists every file, an empty
// one only files without extension). A double click opens a folder in place or hands a file to
// onFileChosen; the arrow buttons step the selection and hand over the file they land on. The owner
// adds and places previousButton and nextButton. The folder is read again on every readFolder, never
// cached or watched. Message thread only.
class FileBrowser : public juce::Component
{
public:
    // Shows rootFolder (without running onFolderChanged).
    FileBrowser (juce::String rootFolder, juce::String filePattern);
    ~FileBrowser() override;

    // Runs onFolderChanged (which still sees the old currentFolder), then lists `folder` into new rows.
    // A folder that is missing or unreadable shows the parent row alone.
    void readFolder (juce::String folder);
    // An existing folder is shown; anything else goes to onFileChosen.
    void openItem (const juce::File& entry);
    void selectNextRow();
    void selectPreviousRow();

    void paint (juce::Graphics&) override {}
    void resized() override;

    juce::String filePattern;
    std::function<void (juce::File)> onFileChosen;
    juce::String currentFolder;                       // as passed to readFolder
    std::function<void (juce::String)> onFolderChanged;
    juce::Viewport viewport;
    juce::Component content;                          // inside viewport, parent of the rows
    BrastokGUI::Widgets::Button nextButton;
    BrastokGUI::Widgets::Button previousButton;
    juce::OwnedArray<FileBrowserItem> rows;
    juce::Array<juce::File> files;                    // from the last read, sorted, hidden ones included
    juce::Array<juce::File> folders;

    // Rows at 22-pixel steps, 24 high, as wide as the browser less 4.
    static constexpr int rowStep = 22, rowHeight = 24;

protected:
    // Rows and content from the browser's width (not the viewport's).
    void layOutRows();

private:
    int selectedIndex() const;
    // Selects row n as a click would; a row that is not a folder is opened. False when the rows were
    // replaced meanwhile (an owner's callback read another folder).
    bool stepTo (int n);

    juce::uint32 readCount = 0; // tells a step whether its callbacks replaced the rows

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FileBrowser)
};
