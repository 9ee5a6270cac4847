/*
 * Checks the folder getters against the XDG data and config homes, and the helpers that replace a
 * file's content. Each test builds a ScopedXdgFolders first, and most expected paths are derived
 * from it. The getters are expected to create the folder they name as well as return it, so the
 * tests look at both the exact string and the disk. The write tests check the resulting content
 * and, after a successful replacement, what else lies in the folder.
 */
#include "core/FolderPaths.h"
#include "core/SafeFileWrite.h"
#include "tests/support/TestFolders.h"

#include <gtest/gtest.h>

TEST (FolderPaths, FollowTheXdgLocationsAndCreateTheirFolders)
{
    vandrel::test::ScopedXdgFolders xdg;

    const auto data = getDataFolder();
    EXPECT_EQ (data, xdg.dataHome().getFullPathName() + "/Brastok/VandrelData");
    EXPECT_FALSE (data.endsWith ("/"));
    EXPECT_TRUE (juce::File (data).isDirectory());
    // The first call made the folder, so this one takes the path where it already exists and must
    // give the same text.
    EXPECT_EQ (getDataFolder(), data);

    const auto user = getAppDataFolder();
    // Unlike the data folder, this string ends in a slash, so a child path is formed by plain
    // appending, as user + name does below.
    EXPECT_EQ (user, xdg.configHome().getFullPathName() + "/Brastok/Vandrel/");
    EXPECT_TRUE (juce::File (user).isDirectory());
    EXPECT_EQ (getAppDataFolder(), user);
    EXPECT_EQ (getUserSupportFolder(), xdg.configHome().getChildFile ("Brastok"));

    const auto midiSettings = getMidiSettingsFolder();
    // These settings sit directly under the config home, without the Brastok level that the other
    // config folders have.
    EXPECT_EQ (midiSettings, xdg.configHome().getFullPathName() + "/Vandrel/");
    EXPECT_TRUE (juce::File (midiSettings).isDirectory());

    for (const auto& [folder, name] : { std::pair { getMidiFolder(), "Midi/" }, std::pair { getSceneFolder(), "Scene/" } })
    {
        EXPECT_EQ (folder, user + name);
        EXPECT_TRUE (juce::File (folder).isDirectory()) << name;
    }
}

TEST (FolderPaths, UserPresetsFolderIsMadeWithItsParentsAndReadsTheSameAgain)
{
    vandrel::test::ScopedXdgFolders xdg;
    // Shows that the parents are missing too, so the call below has to create the whole chain.
    ASSERT_FALSE (xdg.configHome().getChildFile ("Brastok").exists());

    const auto presets = getUserPresetsFolder();
    EXPECT_EQ (presets, xdg.configHome().getFullPathName() + "/Brastok/Vandrel/User Presets/");
    EXPECT_TRUE (juce::File (presets).isDirectory());
    EXPECT_EQ (getUserPresetsFolder(), presets);
}

TEST (FolderPaths, RelativeXdgValuesFallBackToTheHomeDefaults)
{
    vandrel::test::ScopedXdgFolders xdg;
    // The XDG specification treats relative paths as invalid, so the value has to count as unset
    // and give .config in the home folder.
    setenv ("XDG_CONFIG_HOME", "relative/path", 1);
    EXPECT_EQ (vandrel::xdgConfigHome(),
               juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".config"));
}

// A folder whose name is not ASCII is read as the UTF-8 the environment holds: the data folder is made
// inside it, not in a sibling named by its bytes.
TEST (FolderPaths, XdgValuesAreReadAsUtf8)
{
    vandrel::test::ScopedXdgFolders xdg;
    // The two escaped bytes are one UTF-8 character. The second escape ends before the s, which is
    // not a hex digit.
    const auto home = xdg.dataHome().getChildFile (juce::String::fromUTF8 ("M\xc3\xbasica"));
    setenv ("XDG_DATA_HOME", home.getFullPathName().toRawUTF8(), 1);
    EXPECT_EQ (getDataFolder(), home.getFullPathName() + "/Brastok/VandrelData");
    EXPECT_TRUE (home.getChildFile ("Brastok/VandrelData").isDirectory());
    EXPECT_EQ (xdg.dataHome().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
}

TEST (SafeFileWrite, ReplacesWholeContentAndWritesCrLf)
{
    vandrel::test::ScopedXdgFolders xdg;
    const auto file = xdg.configHome().getChildFile ("sub/test.ini");
    ASSERT_TRUE (vandrel::replaceFileText (file, "a very long first content\nline"));
    // Shorter than the first content, so any remains of it would show. The bare line feed gains a
    // carriage return, while the existing pair must not become a doubled one.
    ASSERT_TRUE (vandrel::replaceFileText (file, "x\ny\r\nz"));
    EXPECT_EQ (file.loadFileAsString(), "x\r\ny\r\nz");
    // No temporary file is left beside the target.
    EXPECT_EQ (file.getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories
                                                                 | juce::File::ignoreHiddenFiles), 1);
    // Counted again with hidden entries included, so a leftover dot file would show as well.
    EXPECT_EQ (file.getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);

    // Empty content (an empty block has no data pointer) empties the file.
    const juce::MemoryBlock empty;
    ASSERT_TRUE (vandrel::replaceFileContent (file, empty.getData(), empty.getSize()));
    EXPECT_TRUE (file.existsAsFile());
    EXPECT_EQ (file.getSize(), 0);
}

TEST (SafeFileWrite, RefusesWhenTheFolderCannotExist)
{
    vandrel::test::ScopedXdgFolders xdg;
    // A plain file stands where the parent folder would have to be, so the folder cannot be
    // created; the refused write must also leave this file as it was.
    const auto blocker = xdg.configHome().getChildFile ("plain-file");
    ASSERT_TRUE (blocker.replaceWithText ("x"));
    EXPECT_FALSE (vandrel::replaceFileText (blocker.getChildFile ("settings.ini"), "new"));
    EXPECT_EQ (blocker.loadFileAsString(), "x");
}
