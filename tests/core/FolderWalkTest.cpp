/*
 * Builds a small tree with symbolic links that lead out of it, back to its root and to its own
 * contents, then checks which files findFilesInside reports. The same tree is searched again with
 * tight limits, a stop request and unusable start folders, and finally with hundreds of added
 * files. Results are compared by path relative to the root or by count alone.
 */
#include "core/FolderWalk.h"
#include "tests/support/CostMeter.h"
#include "tests/support/TestFolders.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace
{
void touch (const juce::File& file)
{
    // The parent has to exist before the file can be written.
    file.getParentDirectory().createDirectory();
    file.replaceWithText ("x");
}

juce::StringArray relativeNames (const juce::Array<juce::File>& files, const juce::File& root)
{
    juce::StringArray names;
    for (const auto& f : files)
        names.add (f.getRelativePathFrom (root));
    names.sort (false);
    return names;
}
} // namespace

TEST (FolderWalk, StaysInsideTheFolderAndWithinItsLimits)
{
    const vandrel::test::ScopedXdgFolders folders;
    const auto root = folders.dataHome().getChildFile ("Cabs"), outside = folders.dataHome().getChildFile ("elsewhere");
    touch (root.getChildFile ("a.cab"));
    touch (root.getChildFile ("b.txt"));
    touch (root.getChildFile ("one/two/deep.cab"));
    touch (outside.getChildFile ("far.cab"));
    // A failed ASSERT returns from this lambda only; the test itself goes on.
    const auto link = [&] (const juce::String& target, const char* name) {
        // The target is stored as given, so a relative one is resolved from the folder that holds
        // the link, here Cabs.
        ASSERT_EQ (::symlink (target.toRawUTF8(), root.getChildFile (name).getFullPathName().toRawUTF8()), 0) << name;
    };
    link ("/", "root");                                                   // the whole file system
    link (outside.getFullPathName(), "out");                              // a folder beside it
    link ("../elsewhere/far.cab", "far.cab");                             // a file beside it, relative
    link (root.getFullPathName(), "self");                                // the folder itself
    link (root.getChildFile ("one").getFullPathName(), "again");          // a folder inside: walked once
    link (root.getChildFile ("a.cab").getFullPathName(), "alias.cab");    // a file inside

    std::atomic<bool> keepGoing { true };
    juce::Array<juce::File> found;
    // Following the link to / or circling through self should far exceed these bounds, so the cost
    // is checked together with the result.
    vandrel::test::expectWithin ("walk", 2.0, size_t (16) << 20, [&] { found = vandrel::files::findFilesInside (root, "*.cab", &keepGoing); });
    const auto names = relativeNames (found, root);
    EXPECT_TRUE (names.contains ("a.cab"));
    EXPECT_TRUE (names.contains ("alias.cab"));
    EXPECT_EQ (names.size(), 3) << names.joinIntoString (" ");
    // The folder can be reached as one or as again. Which is met first depends on directory order,
    // so either name is accepted, but the count of three allows only one of them.
    EXPECT_TRUE (names.contains ("one/two/deep.cab") || names.contains ("again/two/deep.cab")) << names.joinIntoString (" ");

    // Depth and entry limits, a stop request, a missing folder and a file given as the folder.
    struct Case { const char* name; vandrel::files::WalkLimits limits; bool stop; juce::File folder; int files; };
    // Depth counts levels below the root: 1 reaches one and finds a.cab and alias.cab, while 2
    // also reaches one/two and adds deep.cab.
    for (const auto& c : { Case { "depth 1", { 1, 1000 }, false, root, 2 },
                           Case { "depth 2", { 2, 1000 }, false, root, 3 },
                           Case { "no entries", { 16, 0 }, false, root, 0 },
                           Case { "stopped", {}, true, root, 0 },
                           Case { "missing", {}, false, root.getChildFile ("none"), 0 },
                           Case { "a file", {}, false, root.getChildFile ("a.cab"), 0 } })
    {
        // The flag means keep going, hence the inversion: a stopped case starts with it already
        // false.
        std::atomic<bool> going { ! c.stop };
        EXPECT_EQ (vandrel::files::findFilesInside (c.folder, "*.cab", &going, c.limits).size(), c.files) << c.name;
    }

    // Many entries: the walk ends at the entry limit.
    for (int i = 0; i < 300; ++i)
        touch (root.getChildFile ("many/" + juce::String (i) + ".cab"));
    // An upper bound rather than an exact count, because the tree also holds folders and a file
    // that do not match the pattern. The null flag stands for a walk without a stop request.
    EXPECT_LE (vandrel::files::findFilesInside (root, "*.cab", nullptr, { 16, 100 }).size(), 100);
}
