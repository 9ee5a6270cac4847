/*
 * Keeps the user's folder list in an XML file and offers it as a pop-up menu. A press goes through
 * generateMenu, which reads the file into userFolderPaths and builds items whose callbacks later
 * report a path through onFolderChosen or edit the list. An edit reads the file again, changes
 * userFolderPaths and saves, which clears menuBuilt so that the next press builds a new menu.
 * setUserFoldersFile has to come before the first press, as loading and saving both use
 * userFoldersFile.
 */
#include "gui/UserFolderBrowser.h"

#include "core/FolderPaths.h"
#include "core/SafeFileWrite.h"
#include "core/StateReading.h"

namespace BrastokGUI::Widgets
{
UserFolderBrowser::UserFolderBrowser (Texts t, juce::String text, juce::String imageName, int inset, int mode,
                                      juce::String folder, juce::Justification justification, float opacity)
    : Button (std::move (text), std::move (imageName), inset, mode, std::move (folder), justification, opacity),
      texts (std::move (t))
{
}

UserFolderBrowser::~UserFolderBrowser()
{
    // Menu callbacks capture a bare `this` and the menu is shown asynchronously, so they are cut
    // off here, before the members they use are destroyed.
    alive.revoke();
}

juce::String UserFolderBrowser::displayName (const juce::String& path)
{
    // juce::File's constructor expects an absolute path, so a relative one takes the other route.
    // The name is cut at its last dot: "/irs/Cab 4.12" is shown as "Cab 4".
    return juce::File::isAbsolutePath (path) ? juce::File (path).getFileNameWithoutExtension()
                                             : juce::File::createFileWithoutCheckingPath (path).getFileNameWithoutExtension();
}

void UserFolderBrowser::setUserFoldersFile (const juce::File& file)
{
    // The list is shared by every panel of its kind; an empty file stands for an empty list.
    userFoldersFile = file;
    if (! userFoldersFile.exists())
        vandrel::replaceFileContent (userFoldersFile, "", 0);
}

void UserFolderBrowser::mouseDown (const juce::MouseEvent&)
{
    generateMenu();
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this).withMinimumWidth (getWidth()));
}

void UserFolderBrowser::loadUserFolders()
{
    // A new UserFile for each read, so that a damage mark from an earlier read does not carry over
    // to this one.
    listFile.emplace (userFoldersFile, maxListBytes);
    const auto text = listFile->readText();
    if (text.isEmpty())
    {
        // An empty file is a valid empty list, not a damaged one; `folders` keeps what it held.
        listFile->setUnchangedText (text);
        return;
    }

    const auto xml = vandrel::state::parseXml (text);
    // Text that does not parse gives an invalid tree, which has no type, so it ends up marked as
    // damaged just like a wrong root element.
    const auto tree = xml != nullptr ? juce::ValueTree::fromXml (*xml) : juce::ValueTree();
    if (tree.hasType ("Folders"))
        folders = tree;
    else
        listFile->markDamaged();

    // Writing the list as read leaves a damaged file as it is.
    listFile->setUnchangedText (text);
}

void UserFolderBrowser::readPaths()
{
    userFolderPaths.clear();
    loadUserFolders();
    for (const auto& child : folders)
        if (child.hasType ("IR"))
            userFolderPaths.add (child.getProperty ("path").toString());
}

void UserFolderBrowser::saveUserFolders()
{
    // Built from the paths alone: names are derived again, and children of other types that the
    // file held are not carried over.
    juce::ValueTree tree ("Folders");
    for (const auto& path : userFolderPaths)
    {
        juce::ValueTree folder ("IR");
        folder.setProperty ("name", displayName (path), nullptr);
        folder.setProperty ("path", path, nullptr);
        tree.appendChild (folder, nullptr);
    }

    if (! listFile.has_value())
        listFile.emplace (userFoldersFile, maxListBytes);
    listFile->writeText (tree.toXmlString());
    folders = tree;
    menuBuilt = false;
}

void UserFolderBrowser::addUserFolder (const juce::String& path)
{
    // Reading comes first because readPaths clears userFolderPaths; a path added before it would
    // be lost.
    readPaths();
    userFolderPaths.add (path);
    saveUserFolders();
}

void UserFolderBrowser::removeAndSave (const juce::String& path)
{
    readPaths();
    // Looked up by path, since the list may have changed after the menu was built. Of duplicates
    // the first goes: A, B, A becomes B, A. A path no longer in the file leaves the file
    // unwritten.
    const int index = userFolderPaths.indexOf (path);
    if (index < 0)
        return;
    userFolderPaths.remove (index);
    saveUserFolders();
}

void UserFolderBrowser::addIRFolder()
{
    const auto documents = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getFullPathName();
    chooseFolder (texts.dialogTitle, documents,
                  [self = juce::Component::SafePointer<UserFolderBrowser> (this)] (juce::String path) {
                      if (self != nullptr)
                          self->addUserFolder (path);
                  },
                  dialogs != nullptr ? *dialogs : vandrel::nativeFileDialogs());
}

void UserFolderBrowser::generateMenu()
{
    if (menuBuilt)
        return;

    readPaths();
    const bool hasUserFolders = ! userFolderPaths.isEmpty();

    juce::PopupMenu folderMenu;
    folderMenu.addItem (texts.addItem, alive.guard ([this] { addIRFolder(); }));
    if (hasUserFolders)
    {
        // The path is captured now, so a later change of currentFolder reaches this item only
        // after menuBuilt is cleared and the menu built again.
        if (currentFolder.isNotEmpty())
            folderMenu.addItem ("Add Current Folder", alive.guard ([this, path = currentFolder] { addUserFolder (path); }));
        folderMenu.addSeparator();
        for (const auto& path : userFolderPaths)
            folderMenu.addItem ("Remove " + displayName (path), alive.guard ([this, path] { removeAndSave (path); }));
    }

    menu.clear();
    menu.addItem (texts.factoryItem, alive.guard ([this] {
        if (onFolderChosen)
            onFolderChosen (getDataFolder() + "/" + texts.factorySubfolder);
    }));
    menu.addSeparator();
    menu.addSubMenu ("Add/Remove User Folders", folderMenu, true);
    if (hasUserFolders)
    {
        menu.addSeparator();
        for (const auto& path : userFolderPaths)
            menu.addItem (displayName (path), alive.guard ([this, path] {
                if (onFolderChosen)
                    onFolderChosen (path);
            }));
    }

    menuBuilt = true;
}
} // namespace BrastokGUI::Widgets
