/*
 * Checks how UserFile treats a file it cannot read properly. Reading decides whether the file
 * counts as damaged; a later write either leaves it alone, if the text equals the one given to
 * setUnchangedText, or moves it to a free name before writing the new content. The tests follow
 * that order of read, baseline and write on real files, a FIFO and a link to a device.
 */
#include "core/UserFile.h"
#include "tests/support/TestFolders.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace
{
juce::MemoryBlock bytesOf (const char* text) { return { text, std::strlen (text) }; }

// Reads up to 1 MiB; a failed read is reported with the file's path but does not stop the test.
juce::MemoryBlock contentOf (const juce::File& file)
{
    juce::MemoryBlock bytes;
    EXPECT_EQ (vandrel::readFileBytes (file, 1 << 20, bytes), vandrel::ReadStatus::ok) << file.getFullPathName();
    return bytes;
}
} // namespace

TEST (UserFile, ADamagedFileStaysUntilTheDataChangesThenMovesAside)
{
    vandrel::test::ScopedXdgFolders xdg;
    const auto file = xdg.configHome().getChildFile ("midi.ini");
    const auto aside = xdg.configHome().getChildFile ("midi.ini.damaged");
    const auto damagedBytes = bytesOf ("Input Volume;7;\xff");

    // Nothing changed since the read: the damaged file stays as it is.
    ASSERT_TRUE (file.replaceWithData (damagedBytes.getData(), damagedBytes.getSize()));
    {
        vandrel::UserFile userFile (file, 1024);
        EXPECT_EQ (userFile.readText(), juce::String::fromUTF8 ("Input Volume;7;\xef\xbf\xbd"));
        EXPECT_TRUE (userFile.isDamaged());
        // Sets the text that a later write is compared with. The write below passes the same text,
        // so it returns false and the bad byte stays on disk.
        userFile.setUnchangedText ("Input Volume;7;");
        EXPECT_FALSE (userFile.writeText ("Input Volume;7;"));
    }
    EXPECT_EQ (contentOf (file), damagedBytes);
    EXPECT_FALSE (aside.exists());

    // Changed: the old file is set aside first, under a name that is free.
    for (const auto* expectedAside : { "midi.ini.damaged", "midi.ini.damaged-2" })
    {
        // Damages the file again for each round. The first round's set-aside file is still there
        // in the second, which forces the -2 name.
        ASSERT_TRUE (file.replaceWithData (damagedBytes.getData(), damagedBytes.getSize()));
        vandrel::UserFile userFile (file, 1024);
        // Called for its effect on userFile, which has to know of the damage before the write.
        userFile.readText();
        userFile.setUnchangedText ("Input Volume;7;");
        EXPECT_TRUE (userFile.writeText ("Input Volume;9;"));
        EXPECT_EQ (userFile.getSetAsideFile().getFileName(), expectedAside);
        EXPECT_EQ (contentOf (userFile.getSetAsideFile()), damagedBytes);
        EXPECT_EQ (contentOf (file), bytesOf ("Input Volume;9;"));
    }
}

TEST (UserFile, WhatCannotBeReadCountsAsDamagedAndAMissingFileDoesNot)
{
    vandrel::test::ScopedXdgFolders xdg;
    const auto folder = xdg.configHome();
    const auto path = [&] (const char* name) { return folder.getChildFile (name).getFullPathName(); };
    // Opening a FIFO to read normally blocks until a writer appears, and /dev/zero never reaches
    // an end, so a plain read would hang on either. The third file simply exceeds the 1024-byte
    // limit.
    ASSERT_EQ (::mkfifo (path ("fifo").toRawUTF8(), 0600), 0);
    ASSERT_EQ (::symlink ("/dev/zero", path ("zero").toRawUTF8()), 0);
    ASSERT_TRUE (folder.getChildFile ("large").replaceWithText (juce::String::repeatedString ("x", 2000)));

    // Only the first entry names std::pair; the list's type is deduced from it and the others
    // convert to it.
    for (const auto& [name, damaged] : { std::pair { "fifo", true }, { "zero", true }, { "large", true }, { "missing", false } })
    {
        vandrel::UserFile userFile (folder.getChildFile (name), 1024);
        EXPECT_TRUE (userFile.read().isEmpty()) << name;
        EXPECT_EQ (userFile.isDamaged(), damaged) << name;
    }

    // Once changed, a FIFO or a link to a device is moved aside as a name and a plain file takes its place.
    vandrel::UserFile zero (folder.getChildFile ("zero"), 1024);
    zero.read();
    EXPECT_TRUE (zero.writeText ("new"));
    // Still a link, so the link itself was moved and not what it points to.
    EXPECT_TRUE (zero.getSetAsideFile().isSymbolicLink());
    EXPECT_EQ (folder.getChildFile ("zero").loadFileAsString(), "new");
}
