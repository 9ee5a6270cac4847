/*
 * Drives the folder browser through its menu, as a user would, and checks the menu entries, the
 * folder list saved on disk and the dialog requests. Most steps go through `choose`, which
 * rebuilds the menu, finds an item by its text and runs its action. Results are then read back
 * from the file with `savedPaths` or from `chosen`, which collects the paths passed to
 * onFolderChosen.
 */
#include "cabinet/FolderBrowser.h"
#include "core/FolderPaths.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TestFolders.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// A menu as text: one entry per item, "---" for a separator, "<name> >" for a sub-menu.
std::vector<juce::String> entries (const juce::PopupMenu& menu)
{
    std::vector<juce::String> out;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        out.push_back (item.isSeparator ? juce::String ("---") : item.text + (item.subMenu != nullptr ? " >" : ""));
    }
    return out;
}

// Looks through sub-menus too and returns the first item whose text matches exactly, or null. The
// pointer leads into `menu`, so it must not be kept once that menu is rebuilt.
const juce::PopupMenu::Item* find (const juce::PopupMenu& menu, const juce::String& text)
{
    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
        if (it.getItem().text == text)
            return &it.getItem();
    return nullptr;
}

const juce::PopupMenu& subMenu (const juce::PopupMenu& menu)
{
    const auto* item = find (menu, "Add/Remove User Folders");
    EXPECT_NE (item, nullptr);
    EXPECT_TRUE (item->isEnabled);
    return *item->subMenu;
}

// Members are built in order of declaration and destroyed in reverse, so `gui`, `folders` and
// `dialogs` exist before `browser` and outlast it. `browser` is given a pointer to `dialogs` and
// relies on that order.
struct FolderBrowserTest : ::testing::Test
{
    FolderBrowserTest()
    {
        browser.userFoldersFile = juce::File (getAppDataFolder() + "UserIRFolders.xml");
        browser.dialogs = &dialogs;
        browser.onFolderChosen = [this] (juce::String path) { chosen.add (path); };
    }

    // Runs the action of the item `text` of the freshly built menu (sub-menu included).
    void choose (const juce::String& text)
    {
        // A failed ASSERT here ends only this helper; the test that called it goes on.
        browser.generateMenu();
        const auto* item = find (browser.menu, text);
        ASSERT_NE (item, nullptr) << text;
        ASSERT_TRUE (item->action != nullptr) << text;
        item->action();
    }

    // Reads the list from disk, not from `userFolderPaths`, so it shows what was really saved. A
    // missing or unreadable file gives an empty list, the same as a file without folders.
    juce::StringArray savedPaths()
    {
        juce::StringArray paths;
        const auto xml = juce::parseXML (browser.userFoldersFile);
        if (xml != nullptr)
            for (auto* child : xml->getChildIterator())
                paths.add (child->getStringAttribute ("path"));
        return paths;
    }

    juce::ScopedJuceInitialiser_GUI gui;
    vandrel::test::ScopedXdgFolders folders;
    vandrel::test::ScriptedDialogs dialogs;
    FolderBrowser browser { "Factory IRs", "DownIcon.png", 2, 2, {}, juce::Justification::centred, 0.7f };
    juce::StringArray chosen;
};
} // namespace

TEST_F (FolderBrowserTest, MenusFollowTheListAndTheCurrentFolder)
{
    struct Case
    {
        const char* name;
        juce::StringArray paths;
        juce::String current;
        std::vector<juce::String> main, sub;
    };
    // "Add Current Folder" is expected only in the last case, where the list has folders and a
    // current folder is set; the first case lacks the one, the second the other.
    const Case cases[] = {
        { "empty list", {}, "/x/Now", { "Factory IRs", "---", "Add/Remove User Folders >" }, { "Add IR Folder ..." } },
        { "one folder, no current folder", { "/x/My IRs" }, "",
          { "Factory IRs", "---", "Add/Remove User Folders >", "---", "My IRs" },
          { "Add IR Folder ...", "---", "Remove My IRs" } },
        { "a dotted name loses its extension only in the menu", { "/x/a.b", "/x/c" }, "/x/Now",
          { "Factory IRs", "---", "Add/Remove User Folders >", "---", "a", "c" },
          { "Add IR Folder ...", "Add Current Folder", "---", "Remove a", "Remove c" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        browser.userFolderPaths = c.paths;
        browser.saveUserFolders();
        browser.currentFolder = c.current;
        browser.generateMenu();
        EXPECT_EQ (entries (browser.menu), c.main);
        EXPECT_EQ (entries (subMenu (browser.menu)), c.sub);
    }

    // Choosing an entry shows its folder, path whole; "Factory IRs" shows the shared "IRs/" folder.
    choose ("a");
    choose ("Factory IRs");
    EXPECT_EQ (chosen, juce::StringArray ("/x/a.b", getDataFolder() + "/IRs/"));
}

TEST_F (FolderBrowserTest, AddingTheCurrentFolderTwiceListsItTwiceAndOneRemoveTakesTheFirst)
{
    // One folder is listed beforehand because an empty list offers no "Add Current Folder".
    browser.userFolderPaths = { "/x/First" };
    browser.saveUserFolders();
    browser.currentFolder = "/x/Now";

    choose ("Add Current Folder");
    choose ("Add Current Folder");
    EXPECT_EQ (savedPaths(), juce::StringArray ("/x/First", "/x/Now", "/x/Now"));

    // Two items are now called "Remove Now"; `find` returns the first, and its action takes away
    // one path, not both equal ones.
    choose ("Remove Now");
    EXPECT_EQ (savedPaths(), juce::StringArray ("/x/First", "/x/Now"));
}

TEST_F (FolderBrowserTest, TheListFileIsAFoldersTreeWithCrLfLineEnds)
{
    browser.userFolderPaths = { "/x/My IRs", "/x/a.b" };
    browser.saveUserFolders();

    juce::MemoryBlock bytes;
    ASSERT_TRUE (browser.userFoldersFile.loadFileAsData (bytes));
    const auto text = bytes.toString();
    EXPECT_TRUE (text.startsWith ("<?xml")) << text;
    EXPECT_TRUE (text.contains ("\r\n"));
    // With each CR LF pair taken out, a line feed that is left had no carriage return before it.
    EXPECT_FALSE (text.replace ("\r\n", "").containsChar ('\n')) << "a bare line feed";

    const auto tree = juce::ValueTree::fromXml (text);
    ASSERT_TRUE (tree.hasType ("Folders"));
    ASSERT_EQ (tree.getNumChildren(), 2);
    EXPECT_TRUE (tree.getChild (1).hasType ("IR"));
    EXPECT_EQ (tree.getChild (1).getProperty ("name").toString(), "a");
    EXPECT_EQ (tree.getChild (1).getProperty ("path").toString(), "/x/a.b");
}

TEST_F (FolderBrowserTest, AddIRFolderAsksForAFolderAndKeepsTheConfirmedOne)
{
    choose ("Add IR Folder ...");
    ASSERT_EQ (dialogs.shown.size(), 1u);
    const auto& request = dialogs.shown.back().request;
    EXPECT_EQ (request.title, "Add User IR Folder");
    EXPECT_EQ (request.folder, juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getFullPathName());
    EXPECT_EQ (request.flags, juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories);

    dialogs.cancel();
    EXPECT_EQ (savedPaths(), juce::StringArray());

    choose ("Add IR Folder ...");
    dialogs.answer ("/x/Picked");
    EXPECT_EQ (savedPaths(), juce::StringArray ("/x/Picked"));
    browser.generateMenu();
    EXPECT_EQ (entries (browser.menu).back(), "Picked");
}

TEST_F (FolderBrowserTest, AListFileThatDoesNotReadIsSetAsideBeforeAChangeAndKeptOtherwise)
{
    // The text stops inside an attribute value, so it does not parse as XML.
    browser.userFoldersFile.replaceWithText ("<Folders><IR path=\"/x/cut");
    browser.generateMenu();
    // Three entries are what an empty list gives: "Factory IRs", a separator and the sub-menu.
    EXPECT_EQ (entries (browser.menu).size(), 3u) << "no user folders from a damaged file";
    EXPECT_EQ (browser.userFoldersFile.loadFileAsString(), "<Folders><IR path=\"/x/cut");

    browser.currentFolder = "/x/Now";
    choose ("Add IR Folder ...");
    dialogs.answer ("/x/Picked");
    // The saved list holds the new folder alone, since nothing could be read from the old file,
    // whose text is found unchanged under the `.damaged` name.
    EXPECT_EQ (savedPaths(), juce::StringArray ("/x/Picked"));
    EXPECT_EQ (browser.userFoldersFile.getSiblingFile ("UserIRFolders.xml.damaged").loadFileAsString(), "<Folders><IR path=\"/x/cut");
}
