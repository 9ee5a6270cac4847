/*
 * Checks which names from outside are accepted as file names, and that a file built from such a
 * name lies directly in its folder.
 */
#include "core/OutsideNames.h"

#include <gtest/gtest.h>

TEST (OutsideNames, RefusesNamesThatCouldLeaveTheFolderOrHide)
{
    struct Case
    {
        juce::String name;
        bool safe;
    };
    // Two dots are refused even inside a name, as in "a..b", and so are control characters,
    // including 0x7f and 0x85. Leading blanks and accented letters pass.
    const Case cases[] = {
        { "Pack A", true }, { " leading blank", true }, { "a.b", true }, { juce::String::fromUTF8 ("Caf\xc3\xa9"), true }, { "~home", true },
        { "", false }, { ".", false }, { "..", false }, { "../evil", false }, { "a..b", false }, { ".hidden", false },
        { "a/b", false }, { "a\\b", false }, { "/abs", false }, { juce::String ("tab\there"), false },
        { juce::String ("nl\n"), false }, { juce::String::charToString (0x7f), false }, { juce::String::charToString (0x85), false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (vandrel::isSafeFileName (c.name), c.safe) << c.name.quoted();
}

TEST (OutsideNames, AChildFileSitsDirectlyInItsFolder)
{
    // The folder need not exist, since the paths are merely compared.
    const juce::File folder ("/tmp/vandrel-names/Cabs");
    EXPECT_EQ (vandrel::safeChildFile (folder, "B", ".zqcabpacknew"), folder.getChildFile ("B.zqcabpacknew"));
    EXPECT_EQ (vandrel::safeChildFile (folder, " C", ".zqcabpacknew").getFileName(), " C.zqcabpacknew");

    // A name the framework would read as a home folder, a refused name, and no folder at all.
    EXPECT_EQ (vandrel::safeChildFile (folder, "~root"), juce::File());
    // A refusal shows as an empty File, so callers have to test for that before using the result.
    EXPECT_EQ (vandrel::safeChildFile (folder, "../x"), juce::File());
    EXPECT_EQ (vandrel::safeChildFile (juce::File(), "x"), juce::File());
}
