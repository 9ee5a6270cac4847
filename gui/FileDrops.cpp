/*
 * Reduces a drop to at most one absolute path and shows it in a file list, as a folder or as an
 * opened file.
 */
#include "gui/FileDrops.h"

namespace vandrel
{
void FileDropHover::setDragHover (bool hovering)
{
    dragHover = hovering;
    owner.repaint();
}

std::optional<juce::File> FileDropHover::takeDrop (const juce::StringArray& files)
{
    // Done before the path is tested, so a rejected drop also removes the hint.
    setDragHover (false);
    const auto path = files.isEmpty() ? juce::String() : files[0];
    if (! juce::File::isAbsolutePath (path))
        return std::nullopt;
    return juce::File (path);
}

void dropOntoFileList (const juce::File& dropped, FileBrowser& list, BrastokGUI::Widgets::UserFolderBrowser& folders,
                       const std::function<bool (const juce::File&)>& accepts)
{
    if (dropped.isDirectory())
    {
        list.readFolder (dropped.getFullPathName());
        folders.addUserFolder (dropped.getFullPathName());
    }
    else if (accepts (dropped))
    {
        // Read first, so the list already shows the file's folder when onFileChosen runs.
        list.readFolder (dropped.getParentDirectory().getFullPathName());
        list.openItem (dropped);
    }
}
} // namespace vandrel
