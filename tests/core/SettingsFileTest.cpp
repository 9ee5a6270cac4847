/*
 * Checks the round trip between a settings tree and its bytes on disk. Each test puts a UserFile
 * over settings.ini in a scoped config folder; settingsBytes turns a tree into the bytes the
 * UserFile writes, and readSettingsTree reads through a UserFile, which then tells whether the
 * content was damaged. The byte array below is the expected output of one test and, cut short,
 * damaged input for another.
 */
#include "core/SettingsFile.h"
#include "tests/support/TestFolders.h"

#include <gtest/gtest.h>

namespace
{
// Names end in a zero byte; a count or size is stored as its own byte length, then that many
// little-endian bytes, so 01 03 means three properties. A property's size includes its type
// marker: width has size 5, marker 1 for an int, then 9A 03 00 00, which is 0x39A or 922. The last
// byte is a child count of zero.
const juce::uint8 expectedSettings[] = {
    0x73, 0x65, 0x74, 0x74, 0x69, 0x6E, 0x67, 0x73, 0x00, 0x01, 0x03,
    0x77, 0x69, 0x64, 0x74, 0x68, 0x00, 0x01, 0x05, 0x01, 0x9A, 0x03, 0x00, 0x00,
    0x68, 0x65, 0x69, 0x67, 0x68, 0x74, 0x00, 0x01, 0x05, 0x01, 0x12, 0x02, 0x00, 0x00,
    0x73, 0x6D, 0x6F, 0x6F, 0x74, 0x68, 0x00, 0x01, 0x05, 0x01, 0x01, 0x00, 0x00, 0x00,
    0x00
};
}

TEST (SettingsFile, WritesTheExactBinaryTree)
{
    vandrel::test::ScopedXdgFolders xdg;
    const auto file = xdg.configHome().getChildFile ("settings.ini");

    vandrel::UserFile userFile (file, vandrel::maxSettingsBytes);
    auto settings = vandrel::readSettingsTree (userFile); // missing file: empty tree
    EXPECT_TRUE (settings.hasType ("settings"));
    EXPECT_EQ (settings.getNumProperties(), 0);
    EXPECT_FALSE (userFile.isDamaged());

    // Properties are written in the order they were set, so these calls must keep the order of
    // expectedSettings.
    settings.setProperty ("width", 922, nullptr);
    settings.setProperty ("height", 530, nullptr);
    settings.setProperty ("smooth", 1, nullptr);
    ASSERT_TRUE (userFile.write (vandrel::settingsBytes (settings)));

    juce::MemoryBlock bytes;
    ASSERT_TRUE (file.loadFileAsData (bytes));
    // Fatal on a mismatch, so the memcmp below cannot run past a shorter file.
    ASSERT_EQ (bytes.getSize(), sizeof (expectedSettings));
    EXPECT_EQ (std::memcmp (bytes.getData(), expectedSettings, sizeof (expectedSettings)), 0);
}

TEST (SettingsFile, ForeignOrDamagedFilesReadAsEmptySettingsAndAreKept)
{
    vandrel::test::ScopedXdgFolders xdg;
    const auto file = xdg.configHome().getChildFile ("settings.ini");

    juce::MemoryOutputStream other;
    juce::ValueTree ("other").setProperty ("smooth", 0, nullptr).writeToStream (other);
    // Twenty bytes end just after width's int marker, before its four value bytes.
    const juce::MemoryBlock truncated (expectedSettings, 20);
    // 19 bytes whose property count claims 2^31 entries.
    const juce::uint8 hugeCount[] = { 's', 'e', 't', 't', 'i', 'n', 'g', 's', 0, 0x04, 0xff, 0xff, 0xff, 0x7f, 'a', 0, 0, 0, 0 };
    // Nested far past the reader's depth limit.
    juce::MemoryOutputStream deep;
    for (int i = 0; i < 3000; ++i)
        deep << "settings" << juce::MemoryBlock ("\0\0\1\1", 4);

    const struct
    {
        const char* name;
        juce::MemoryBlock content;
        bool damaged;
    } cases[] = {
        { "foreign", other.getMemoryBlock(), true },
        { "truncated", truncated, true },
        { "huge count", { hugeCount, sizeof (hugeCount) }, true },
        { "deep", deep.getMemoryBlock(), true },
        { "empty", {}, false },
    };
    for (const auto& c : cases)
    {
        ASSERT_TRUE (file.replaceWithData (c.content.getData(), c.content.getSize()));
        vandrel::UserFile userFile (file, vandrel::maxSettingsBytes);
        const auto settings = vandrel::readSettingsTree (userFile);
        EXPECT_TRUE (settings.hasType ("settings")) << c.name;
        // The foreign tree does hold a smooth of 0, so its absence here shows that nothing of a
        // refused tree is carried over.
        EXPECT_FALSE (settings.hasProperty ("smooth")) << c.name;
        EXPECT_EQ (userFile.isDamaged(), c.damaged) << c.name;
    }
}

TEST (SettingsFile, KeepsUnknownPropertiesAndIntegerSmooth)
{
    vandrel::test::ScopedXdgFolders xdg;
    const auto file = xdg.configHome().getChildFile ("settings.ini");
    juce::ValueTree tree ("settings");
    tree.setProperty ("smooth", 0, nullptr).setProperty ("custom", "x", nullptr);
    vandrel::UserFile userFile (file, vandrel::maxSettingsBytes);
    ASSERT_TRUE (userFile.write (vandrel::settingsBytes (tree)));

    const auto read = vandrel::readSettingsTree (userFile);
    EXPECT_TRUE (read["smooth"].isInt());
    EXPECT_EQ ((int) read["smooth"], 0);
    EXPECT_EQ (read["custom"].toString(), "x");
}
