#pragma once

#include "core/MessageSide.h"
#include "core/UserFile.h"
#include "gui/FileDialogs.h"
#include "gui/widgets/Button.h"

#include <functional>
#include <optional>

// The button at the top of the IR loader panel: it names the folder the panel's file list shows and,
// when pressed, opens a menu of the factory folder, the user's folders and a sub-menu to add and remove
// them. The user's folders live in "UserIRFolders.xml" (root "Folders", one "IR" child with "name" and
// "path" per folder, duplicates allowed), shared by every IR loader: each menu build reads it again.
// Message thread only.
class FolderBrowser : public BrastokGUI::Widgets::Button
{
public:
    using Button::Button;
    ~FolderBrowser() override;

    // Builds the menu when it is flagged for rebuilding and shows it below the button.
    void mouseDown (const juce::MouseEvent&) override;

    // Rebuilds `menu` from the file and currentFolder unless menuBuilt is set.
    void generateMenu();
    // Replaces `folders` with the file's tree when it is a "Folders" tree; otherwise keeps it.
    void loadUserFolders();
    // Writes userFolderPaths to the file and flags the menu for rebuilding. A file that was found
    // damaged is set aside first (vandrel::UserFile).
    void saveUserFolders();
    // Asks for a folder ("Add User IR Folder"); a confirmed one is appended and saved.
    void addIRFolder();
    // Appends `path` to the list as the file holds it now (no duplicate check) and saves.
    void addUserFolder (const juce::String& path);

    // The file's folders and the current folder, in the form the menu shows them: the name without
    // extension.
    static juce::String displayName (const juce::String& path);

    // Largest list file read.
    static constexpr size_t maxListBytes = 1 << 20;

    juce::File userFoldersFile;
    juce::String currentFolder;
    std::function<void (juce::String)> onFolderChosen;
    juce::ValueTree folders { "Folders" };
    juce::PopupMenu menu;
    juce::StringArray userFolderPaths;
    bool menuBuilt = false;

    // Where the folder dialog goes; null: the native one.
    vandrel::FileDialogRunner* dialogs = nullptr;

private:
    // Reads the file again and takes its paths, so that a change saved meanwhile by another browser
    // is kept by the next save.
    void readPaths();
    void removeAndSave (const juce::String& path);

    std::optional<vandrel::UserFile> listFile;
    RadeRedavuvo2::AliveToken alive; // menu actions and the dialog's answer do nothing once the browser is gone

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FolderBrowser)
};
