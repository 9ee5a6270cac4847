#pragma once

#include "gui/FileBrowser.h"
#include "gui/UserFolderBrowser.h"

#include <functional>
#include <optional>

// File drops on the panels with a file list (IR loader, 3D cabinet, model player). Message thread only.
namespace vandrel
{
// A drop target that accepts every drag and keeps `dragHover` while one is over its owner, repainting
// the owner (which draws the hint) as it comes and goes.
class FileDropHover : public juce::FileDragAndDropTarget
{
public:
    explicit FileDropHover (juce::Component& hoverOwner) : owner (hoverOwner) {}

    bool isInterestedInFileDrag (const juce::StringArray&) override { return true; }
    void fileDragEnter (const juce::StringArray&, int, int) override { setDragHover (true); }
    void fileDragExit (const juce::StringArray&) override { setDragHover (false); }

    // Ends the hover and gives the one dropped file that counts: the first path, when it is absolute.
    std::optional<juce::File> takeDrop (const juce::StringArray& files);

    bool dragHover = false;

private:
    void setDragHover (bool hovering);

    juce::Component& owner;
};

// What a file-list panel does with a dropped entry: a folder is listed and added to the user's folders
// (again when it is there already); a file that `accepts` is listed with its folder and opened, which
// hands it to the list's onFileChosen; anything else is left alone.
void dropOntoFileList (const juce::File& dropped, FileBrowser& list, BrastokGUI::Widgets::UserFolderBrowser& folders,
                       const std::function<bool (const juce::File&)>& accepts);
} // namespace vandrel
