#include "core/SettingsFile.h"
#include "tests/support/TestFolders.h"

#include <gtest/gtest.h>

namespace
{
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

    auto settings = vandrel::readSettingsTree (file); // missing file: empty tree
    EXPECT_TRUE (settings.hasType ("settings"));
    EXPECT_EQ (settings.getNumProperties(), 0);

    settings.setProperty ("width", 922, nullptr);
    settings.setProperty ("height", 530, nullptr);
    settings.setProperty ("smooth", 1, nullptr);
    ASSERT_TRUE (vandrel::writeSettingsTree (file, settings));

    juce::MemoryBlock bytes;
    ASSERT_TRUE (file.loadFileAsData (bytes));
    ASSERT_EQ (bytes.getSize(), sizeof (expectedSettings));
    EXPECT_EQ (std::memcmp (bytes.getData(), expectedSettings, sizeof (expectedSettings)), 0);
}

TEST (SettingsFile, ForeignOrDamagedFilesReadAsEmptySettings)
{
    vandrel::test::ScopedXdgFolders xdg;
    const auto file = xdg.configHome().getChildFile ("settings.ini");

    juce::MemoryOutputStream other;
    juce::ValueTree ("other").setProperty ("smooth", 0, nullptr).writeToStream (other);
    const juce::MemoryBlock truncated (expectedSettings, 20);

    for (const auto& content : { other.getMemoryBlock(), truncated, juce::MemoryBlock() })
    {
        ASSERT_TRUE (file.replaceWithData (content.getData(), content.getSize()));
        const auto settings = vandrel::readSettingsTree (file);
        EXPECT_TRUE (settings.hasType ("settings"));
        EXPECT_FALSE (settings.hasProperty ("smooth"));
    }
}

TEST (SettingsFile, KeepsUnknownPropertiesAndIntegerSmooth)
{
    vandrel::test::ScopedXdgFolders xdg;
    const auto file = xdg.configHome().getChildFile ("settings.ini");
    juce::ValueTree tree ("settings");
    tree.setProperty ("smooth", 0, nullptr).setProperty ("custom", "x", nullptr);
    ASSERT_TRUE (vandrel::writeSettingsTree (file, tree));

    const auto read = vandrel::readSettingsTree (file);
    EXPECT_TRUE (read["smooth"].isInt());
    EXPECT_EQ ((int) read["smooth"], 0);
    EXPECT_EQ (read["custom"].toString(), "x");
}
