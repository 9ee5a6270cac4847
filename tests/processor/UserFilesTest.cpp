/*
 * Each test writes chosen bytes or special files into the per-user folders, runs the processor's
 * constructor and destructor over them, then inspects what is left on disk. Construction loads the
 * files and destruction saves them, so a test decides by the processor's lifetime when its checks
 * may run. A close without changes has to leave damaged input as it was, while a close after
 * changes moves it to a ".damaged" copy and writes anew. The scoped folders must exist before a
 * path is asked for or a processor starts, since both resolve to them.
 */
#include "processor/RadeRedavuvo2AudioProcessor.h"
#include "core/FileReading.h"
#include "core/FolderPaths.h"
#include "presets/MidiManager.h"
#include "presets/NewPresetBrowser.h"
#include "tests/support/ResourceLimits.h"
#include "tests/support/TestFolders.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

// The per-user files as a host sees them across a start and a close of the plug-in: settings.ini and
// presets.ini in the per-user folder, midi.ini and scenes.ini in the MIDI folder.
using namespace std::string_literals;

namespace
{
juce::File perUserFile (const char* name)
{
    // The name is appended without a separator, so both folder getters must return a path ending
    // in one.
    const juce::String folder (juce::String (name) == "midi.ini" || juce::String (name) == "scenes.ini" ? getMidiSettingsFolder()
                                                                                                      : getAppDataFolder());
    return juce::File (folder + name);
}

std::string bytesOf (const juce::File& file)
{
    juce::MemoryBlock bytes;
    // A file past 16 MiB or one that cannot be read fails the expectation but does not stop the
    // test. The result is built from pointer and size, so zero bytes inside the file take part in
    // comparisons.
    EXPECT_EQ (vandrel::readFileBytes (file, 1 << 24, bytes), vandrel::ReadStatus::ok) << file.getFullPathName();
    return { static_cast<const char*> (bytes.getData()), bytes.getSize() };
}

void put (const juce::File& file, const std::string& content)
{
    // create() leaves an existing file's content alone, so without the delete an empty `content`
    // would keep the old bytes. The ASSERTs return from this helper only; the calling test runs
    // on.
    file.deleteFile();
    ASSERT_TRUE (file.create());  // JUCE deletes a file replaced with no bytes
    ASSERT_TRUE (content.empty() || file.replaceWithData (content.data(), content.size()));
}

std::string settingsTree (std::initializer_list<std::pair<const char*, juce::var>> properties)
{
    juce::ValueTree tree ("settings");
    for (const auto& [name, value] : properties)
        tree.setProperty (name, value, nullptr);
    juce::MemoryOutputStream out;
    tree.writeToStream (out);
    return { static_cast<const char*> (out.getData()), out.getDataSize() };
}

// Names in both user folders apart from the four files and the cabinet cache with its folder (temporary
// files, set-aside copies, ...).
std::vector<std::string> strayFiles()
{
    // The search does not descend, so the content of "Cabs" is not looked at, and a symlink counts
    // under its own name.
    std::vector<std::string> stray;
    for (const auto& folder : { juce::File (getAppDataFolder()), juce::File (getMidiSettingsFolder()) })
        for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*", juce::File::FollowSymlinks::no))
            if (! juce::StringArray { "settings.ini", "presets.ini", "midi.ini", "scenes.ini", "CabFileCache.dat", "Cabs" }.contains (f.getFileName()))
                stray.push_back (f.getFileName().toStdString());
    return stray;
}
} // namespace

TEST (UserFiles, DamagedFilesSurviveAStartAndACloseByteForByte)
{
    juce::ScopedJuceInitialiser_GUI juce;
    vandrel::test::ScopedXdgFolders xdg;
    // The tail of this tree is the four-byte integer 1000 and a one-byte child count of 0. Cutting
    // 5 bytes therefore leaves "width" with its type marker but no value.
    const auto valid = settingsTree ({ { "smooth", 0 }, { "width", 1000 } });

    // The 2^31 case stores a length byte of 4, then FF FF FF 7F in little-endian order, which
    // reads as 0x7FFFFFFF. Its literal is split before "a" because the hex escape would otherwise
    // take in that letter, and the length 19 is given because the text holds zero bytes.
    const struct
    {
        const char* file;
        std::string content;
    } cases[] = {
        { "settings.ini", valid.substr (0, valid.size() - 5) },                       // cut short
        { "settings.ini", settingsTree ({}).replace (0, 8, "Settings") },              // foreign type
        { "settings.ini", std::string ("settings\0\x04\xff\xff\xff\x7f" "a\0\0\0\0\0", 19) },  // claims 2^31 properties
        { "settings.ini", "\xff" + valid },
        { "presets.ini", "<favtree gate=\"1\"><favdata filename=\"Rock & Roll.zqpreset\"/></favtree>" },
        { "presets.ini", "<favtree gate=\"1\"><favdata filename=\"Lead.zqpre" },
        { "presets.ini", "<favtree gate=\"1\"><favdata filename=\"Cr\xc3\xa8me\xff.zqpreset\"/></favtree>" },
        { "midi.ini", "Input Volume;7;Unknown Parameter;9;" },
        { "midi.ini", "Input Volume;seven;" },
        { "midi.ini", "Input Volume;7;\xff" },
        { "scenes.ini", "/p/a.zqpreset;1;relative.zqpreset;2;" },
        { "scenes.ini", "/p/a.zqpreset;1;/p/b.txt;2;" },
        // A zero byte would end the text read: what follows it must not be lost at the close.
        { "presets.ini", "<favtree gate=\"1\">\0<favdata filename=\"/p/a.zqpreset\"/></favtree>"s },
        { "midi.ini", "Input Volume;7;\0Output Volume;9;"s },
        { "scenes.ini", ";7;\0/p/a.zqpreset;5;"s },
    };
    for (const auto& c : cases)
    {
        const auto file = perUserFile (c.file);
        put (file, c.content);
        // The temporary dies at the end of this statement, so load and close are both over before
        // the file is compared.
        RadeRedavuvo2AudioProcessor {};
        EXPECT_EQ (bytesOf (file), c.content) << c.file << ": " << c.content;
        EXPECT_TRUE (strayFiles().empty()) << c.file;
        // Without this the damage would still be there when a later case tests another file.
        file.deleteFile();
    }

    // Files that are no files, or too large to read: never read, never replaced.
    const auto settings = perUserFile ("settings.ini");
    const auto scenes = perUserFile ("scenes.ini");
    // mkfifo and symlink fail on a path that exists, and the starts above may have left a file
    // here.
    settings.deleteFile();
    ASSERT_EQ (::mkfifo (settings.getFullPathName().toRawUTF8(), 0600), 0);
    scenes.deleteFile();
    ASSERT_EQ (::symlink ("/dev/zero", scenes.getFullPathName().toRawUTF8()), 0);
    const auto favourites = perUserFile ("presets.ini");
    put (favourites, "");
    // truncate needs an existing file, hence the empty put before it. The cast comes before the
    // shift because 4 << 30 is 4,294,967,296, too large for a 32-bit int.
    ASSERT_EQ (::truncate (favourites.getFullPathName().toRawUTF8(), (off_t) 4 << 30), 0);
    {
        RadeRedavuvo2AudioProcessor processor;
    }
    struct stat info {};
    ASSERT_EQ (::lstat (settings.getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_TRUE (S_ISFIFO (info.st_mode));
    // lstat looks at the link itself; stat would follow it and report on /dev/zero.
    ASSERT_EQ (::lstat (scenes.getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_TRUE (S_ISLNK (info.st_mode));
    ASSERT_EQ (::stat (favourites.getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_EQ (info.st_size, (off_t) 4 << 30);
    EXPECT_TRUE (strayFiles().empty());
}

TEST (UserFiles, ChangedDataSetsTheDamagedFileAsideAndKeepsWhatWasTyped)
{
    juce::ScopedJuceInitialiser_GUI juce;
    vandrel::test::ScopedXdgFolders xdg;
    const std::string damagedFavourites =
        "<favtree gate=\"1\"><favdata filename=\"Cr\xc3\xa8me.zqpreset\"/><favdata filename=\"\xff.zqpreset\"/></favtree>";
    const auto damagedSettings = "\xff" + settingsTree ({ { "smooth", 1 } });
    const auto damagedMap = "Input Volume;7;\0Output Volume;9;"s, damagedScenes = ";7;\0/p/a.zqpreset;5;"s;
    put (perUserFile ("presets.ini"), damagedFavourites);
    put (perUserFile ("settings.ini"), damagedSettings);
    put (perUserFile ("midi.ini"), damagedMap);
    put (perUserFile ("scenes.ini"), damagedScenes);
    {
        RadeRedavuvo2AudioProcessor processor;
        // One change for each of the four files, as an unchanged file would be left in place with
        // its damage.
        processor.midiManager->setMidiCC ("Cab Mix", 21);
        processor.midiManager->switches.getReference (0).program = 5;
        // The valid part of the damaged text reads as it was written.
        ASSERT_EQ (processor.presetPanel.favourites.size(), 2);
        EXPECT_EQ (processor.presetPanel.favourites[0].getFullPathName(), juce::String::fromUTF8 ("Cr\xc3\xa8me.zqpreset"));
        // The name is relative, and this factory keeps it as typed where the File constructor
        // expects an absolute path.
        processor.presetPanel.favourites.add (juce::File::createFileWithoutCheckingPath (juce::String::fromUTF8 ("\xc3\x89t\xc3\xa9.zqpreset")));
        processor.smoothGearChanges = false;
    }

    EXPECT_EQ (bytesOf (juce::File (getAppDataFolder() + "presets.ini.damaged")), damagedFavourites);
    EXPECT_EQ (bytesOf (juce::File (getAppDataFolder() + "settings.ini.damaged")), damagedSettings);
    EXPECT_EQ (bytesOf (juce::File (getMidiSettingsFolder() + "midi.ini.damaged")), damagedMap);
    EXPECT_EQ (bytesOf (juce::File (getMidiSettingsFolder() + "scenes.ini.damaged")), damagedScenes);

    // The next start reads every name as it was typed; only the invalid byte became U+FFFD.
    RadeRedavuvo2AudioProcessor again;
    EXPECT_FALSE (again.smoothGearChanges);
    juce::StringArray expected;
    // The order matters too: the two names loaded first, then the added one. EF BF BD is U+FFFD in
    // UTF-8, standing where the byte FF was.
    for (const auto* name : { "Cr\xc3\xa8me.zqpreset", "\xef\xbf\xbd.zqpreset", "\xc3\x89t\xc3\xa9.zqpreset" })
        expected.add (juce::String::fromUTF8 (name));
    juce::StringArray read;
    for (const auto& f : again.presetPanel.favourites)
        read.add (f.getFullPathName());
    EXPECT_EQ (read, expected);
}

TEST (UserFiles, AFullDiskLeavesEveryOldFileIntact)
{
    juce::ScopedJuceInitialiser_GUI juce;
    // The test runs twice: the parent prepares the files and starts itself again as a child, which
    // takes this branch. The child must work in the parent's folders, so the scoped folders are
    // created after it; made earlier, they would give the child its own and the parent's check
    // would prove nothing.
    if (vandrel::test::isFileSizeLimitedChild())
    {
        // The child changes everything it will write; no file may grow past 16 bytes.
        RadeRedavuvo2AudioProcessor processor;
        processor.smoothGearChanges = true;
        processor.presetPanel.favourites.add (juce::File::createFileWithoutCheckingPath ("Another.zqpreset"));
        processor.midiManager->setMidiCC ("Cab Mix", 21);
        processor.midiManager->switches.getReference (0).program = 5;
        // Leaving the scope destroys the processor, so the save happens here, under the size
        // limit.
        return;
    }

    vandrel::test::ScopedXdgFolders xdg;
    const std::pair<const char*, std::string> files[] = {
        { "settings.ini", settingsTree ({ { "smooth", 0 }, { "width", 1000 } }) },
        { "presets.ini", "<favtree gate=\"1\" routing=\"0\" doubler=\"0\" pin=\"0\"><favdata filename=\"Lead.zqpreset\"/></favtree>" },
        { "midi.ini", "Input Volume;7;" },
        { "scenes.ini", "/presets/lead.zqpreset;1;" },
    };
    for (const auto& [name, content] : files)
        put (perUserFile (name), content);

    // The old midi.ini has 15 bytes and would fit the limit; one more entry such as "Cab Mix;21;"
    // adds 11 and passes 16. The child has to end normally even though its saves cannot complete.
    EXPECT_EQ (vandrel::test::rerunCurrentTestWithFileSizeLimit (16), 0);
    for (const auto& [name, content] : files)
        EXPECT_EQ (bytesOf (perUserFile (name)), content) << name;
    // A save that broke off must not leave a partly written temporary file either.
    EXPECT_TRUE (strayFiles().empty());
}

TEST (UserFiles, CacheFilesThatAreNoFilesNeitherHangNorGrowAStart)
{
    juce::ScopedJuceInitialiser_GUI juce;
    vandrel::test::ScopedXdgFolders xdg;
    // A FIFO would block a plain open until a writer comes; /dev/zero never ends.
    const auto cabinetCache = juce::File (getAppDataFolder() + "CabFileCache.dat");
    // Neither mkfifo nor symlink creates parent folders, so both folders must exist by now.
    ASSERT_EQ (::mkfifo (cabinetCache.getFullPathName().toRawUTF8(), 0600), 0);
    const auto iconCache = juce::File (getDataFolder() + "/cabCache.cac");
    ASSERT_EQ (::symlink ("/dev/zero", iconCache.getFullPathName().toRawUTF8()), 0);
    // Several starts in a row, so that each also meets what the close before it left behind. A
    // blocked open would show as a test that does not finish.
    for (int i = 0; i < 3; ++i)
        RadeRedavuvo2AudioProcessor {};

    // unlink removes the link and not its target, which frees the name for the FIFO. It also fails
    // if the starts above removed the entry.
    ASSERT_EQ (::unlink (iconCache.getFullPathName().toRawUTF8()), 0);
    ASSERT_EQ (::mkfifo (iconCache.getFullPathName().toRawUTF8(), 0600), 0);
    RadeRedavuvo2AudioProcessor {};
    struct stat info {};
    ASSERT_EQ (::lstat (cabinetCache.getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_TRUE (S_ISFIFO (info.st_mode));
}
