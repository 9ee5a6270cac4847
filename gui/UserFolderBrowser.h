#pragma once

#include "core/MessageSide.h"
#include "core/UserFile.h"
#include "gui/FileDialogs.h"
#include "gui/widgets/Button.h"

#include <functional>
#include <optional>

namespace BrastokGUI::Widgets
{
// The button above a panel's file list that names the folder the list shows and, when pressed, opens a
// menu of the factory folder, the user's folders and a sub-menu to add and remove them. The user's
// folders live in one per-user XML file (root "Folders", one "IR" child with "name" and "path" per
// folder, duplicates allowed), shared by every panel of that kind: each menu build reads it again.
// The IR loader and the model player each have their own file and texts. Message thread only.
class UserFolderBrowser : public Button
{
public:
    struct Texts
    {
        juce::String factoryItem;      // the menu's first item, which opens the factory folder
        juce::String factorySubfolder; // of the shared data folder, ending with "/"
        juce::String addItem;          // the sub-menu's item that asks for a folder
        juce::String dialogTitle;      // of the folder dialog
    };

    // The button part as Button (text, image name, inset, mode, folder, justification, opacity).
    UserFolderBrowser (Texts texts, juce::String text, juce::String imageName, int inset, int mode, juce::String folder,
                       juce::Justification justification, float opacity);
    ~UserFolderBrowser() override;

    // Any button: builds the menu when it is flagged for rebuilding and shows it below the button.
    void mouseDown (const juce::MouseEvent&) override;

    // Rebuilds `menu` from the file and currentFolder unless menuBuilt is set.
    void generateMenu();
    // Replaces `folders` with the file's tree when it is a "Folders" tree; otherwise keeps it.
    void loadUserFolders();
    // Writes userFolderPaths to the file and flags the menu for rebuilding. A file that was found
    // damaged is set aside first (vandrel::UserFile).
    void saveUserFolders();
    // Asks for a folder; a confirmed one is appended and saved.
    void addIRFolder();
    // Appends `path` to the list as the file holds it now (no duplicate check) and saves.
    void addUserFolder (const juce::String& path);
    // Gives the browser its list file, created empty when missing.
    void setUserFoldersFile (const juce::File& file);

    // A folder as the menu and the button show it: its name without extension.
    static juce::String displayName (const juce::String& path);

    // Largest list file read.
    static constexpr size_t maxListBytes = 1 << 20;

    const Texts texts;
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

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UserFolderBrowser)
};
} // namespace BrastokGUI::Widgets
