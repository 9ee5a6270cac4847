/*
 * Runs readFile, readFileHead, replaceFile, replaceFileBelow and removeFileBelow against real
 * files, links, a FIFO and devices on a POSIX system. Each case builds its own Folder, lays out
 * entries below it and calls the function; the replacing and removing cases then look at the disk
 * as well as at the result. Reads report a ReadStatus, while replacements and removals return a
 * string that is empty on success and holds the reason otherwise. Two cases need a second process:
 * one forks to get the id of a process that has ended, the other reruns itself under a file size
 * limit.
 */
#include "dsp/FileAccess.h"
#include "tests/support/ResourceLimits.h"
#include "tests/support/TestFolders.h"

#include <gtest/gtest.h>

#include <fstream>

#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

using vandrel::files::ReadStatus;

namespace
{
struct Folder
{
    vandrel::test::ScopedXdgFolders xdg;
    // An empty name gives the data folder itself, which the reader case uses as its example of a
    // directory.
    std::string path (const char* name) const { return xdg.dataHome().getChildFile (name).getFullPathName().toStdString(); }

    std::string write (const char* name, const std::string& content) const
    {
        const auto p = path (name);
        // The temporary stream is flushed and closed at the end of this statement, so the content
        // is on disk before the path is returned. It creates the file but no folders: "root/file"
        // needs root to exist first.
        std::ofstream (p, std::ios::binary) << content;
        return p;
    }

    std::string content (const std::string& p) const
    {
        // Reads back through readFile with a cap of 1 MiB, so content checked this way must stay
        // below that. EXPECT is used because ASSERT cannot return from a function that has a
        // result.
        std::vector<char> bytes;
        EXPECT_EQ (vandrel::files::readFile (p, 1 << 20, bytes), ReadStatus::ok) << p;
        return { bytes.begin(), bytes.end() };
    }

    // Names in the folder other than those given.
    std::vector<std::string> othersThan (std::initializer_list<const char*> expected) const
    {
        std::vector<std::string> others;
        // Hidden names are listed too, which matters because the temporary files start with a dot.
        // Links are listed as entries and the search does not go into subfolders.
        for (const auto& f : xdg.dataHome().findChildFiles (juce::File::findFilesAndDirectories, false, "*", juce::File::FollowSymlinks::no))
            if (std::find (expected.begin(), expected.end(), f.getFileName()) == expected.end())
                others.push_back (f.getFileName().toStdString());
        return others;
    }
};
} // namespace

TEST (FileAccess, ReaderRefusesWhatIsNoRegularFileOrTooLargeBeforeReading)
{
    Folder folder;
    const auto fifo = folder.path ("fifo");
    // Opening a FIFO for reading normally blocks until a writer comes, so a reader that opened it
    // carelessly would hang here instead of failing.
    ASSERT_EQ (::mkfifo (fifo.c_str(), 0600), 0);
    const auto zeroLink = folder.path ("zero");
    // /dev/zero never reaches an end, so the refusal has to come from the file's kind and not from
    // counting bytes.
    ASSERT_EQ (::symlink ("/dev/zero", zeroLink.c_str()), 0);
    const auto dangling = folder.path ("dangling");
    ASSERT_EQ (::symlink (folder.path ("nowhere").c_str(), dangling.c_str()), 0);
    const auto sparse = folder.write ("sparse", "");
    // The cast comes before the shift because 4 << 30 does not fit a 32-bit int.
    ASSERT_EQ (::truncate (sparse.c_str(), (off_t) 4 << 30), 0);  // 4 GiB, no block used
    // With the cap of 100 used below, 100 bytes is the largest size accepted and 101 the smallest
    // refused.
    const auto exact = folder.write ("exact", std::string (100, 'x'));
    const auto oneMore = folder.write ("oneMore", std::string (101, 'x'));
    const auto empty = folder.write ("empty", "");
    const auto locked = folder.write ("locked", "secret");
    ::chmod (locked.c_str(), 0);

    const struct
    {
        std::string path;
        ReadStatus expected;
        // Number of bytes expected in the output vector after the call, which is 0 for every
        // refusal.
        size_t size;
    } cases[] = {
        { fifo, ReadStatus::notRegular, 0 },
        { zeroLink, ReadStatus::notRegular, 0 },
        { "/dev/null", ReadStatus::notRegular, 0 },
        { folder.path (""), ReadStatus::notRegular, 0 },
        { dangling, ReadStatus::missing, 0 },
        { folder.path ("missing"), ReadStatus::missing, 0 },
        { sparse, ReadStatus::tooLarge, 0 },
        { oneMore, ReadStatus::tooLarge, 0 },
        { exact, ReadStatus::ok, 100 },
        { empty, ReadStatus::ok, 0 },
        { locked, ::geteuid() == 0 ? ReadStatus::ok : ReadStatus::unreadable, ::geteuid() == 0 ? 6u : 0u },
    };
    for (const auto& c : cases)
    {
        // Starts with three bytes so that a refusal has to empty the vector; leaving it alone
        // would give size 3 and not 0.
        std::vector<char> bytes (3, 'x');
        EXPECT_EQ (vandrel::files::readFile (c.path, 100, bytes), c.expected) << c.path;
        EXPECT_EQ (bytes.size(), c.size) << c.path;
    }

    // A file larger than the cap still gives its head; a cancelled read gives nothing.
    std::vector<char> head;
    EXPECT_EQ (vandrel::files::readFileHead (oneMore, 10, head), ReadStatus::ok);
    EXPECT_EQ (head.size(), 10u);
    // The hole in the sparse file reads as zero bytes. The ten bytes of the previous head must be
    // replaced, not added to, for the vector to equal four zeros.
    EXPECT_EQ (vandrel::files::readFileHead (sparse, 4, head), ReadStatus::ok);
    EXPECT_EQ (head, std::vector<char> (4, 0));
    const std::atomic<bool> stop { false };
    EXPECT_EQ (vandrel::files::readFile (exact, 100, head, &stop), ReadStatus::cancelled);
}

TEST (FileAccess, ReplaceKeepsModeWritesThroughLinksAndLeavesNoTemporaryFile)
{
    Folder folder;
    const auto target = folder.write ("target", "old");
    ::chmod (target.c_str(), 0640);
    const auto link = folder.path ("link");
    // The link text is relative, so it resolves against the link's own folder and not against the
    // working directory.
    ASSERT_EQ (::symlink ("target", link.c_str()), 0);

    EXPECT_EQ (vandrel::files::replaceFile (link, "new content", 11), "");
    EXPECT_EQ (folder.content (target), "new content");
    struct stat info {};
    // lstat describes the link itself, where stat would follow it and report the regular file
    // behind it.
    ASSERT_EQ (::lstat (link.c_str(), &info), 0);
    EXPECT_TRUE (S_ISLNK (info.st_mode)) << "the link stays a link";
    ASSERT_EQ (::stat (target.c_str(), &info), 0);
    // The mask drops the file type bits from st_mode and keeps the permission, set-id and sticky
    // bits.
    EXPECT_EQ (info.st_mode & 07777, 0640u);

    // A link to something that is no regular file is refused and left alone.
    const auto devLink = folder.path ("devlink");
    ASSERT_EQ (::symlink ("/dev/null", devLink.c_str()), 0);
    EXPECT_NE (vandrel::files::replaceFile (devLink, "x", 1), "");
    ASSERT_EQ (::lstat (devLink.c_str(), &info), 0);
    EXPECT_TRUE (S_ISLNK (info.st_mode));

    // A link to a missing file creates that file; a folder that cannot be written gives a reason.
    const auto toNew = folder.path ("tonew");
    ASSERT_EQ (::symlink ("created", toNew.c_str()), 0);
    EXPECT_EQ (vandrel::files::replaceFile (toNew, "c", 1), "");
    EXPECT_EQ (folder.content (folder.path ("created")), "c");
    // replaceFile makes no missing folders, unlike replaceFileBelow, which creates new/deeper in
    // the next case.
    EXPECT_NE (vandrel::files::replaceFile (folder.path ("no/such/folder/file"), "c", 1), "");

    EXPECT_TRUE (folder.othersThan ({ "target", "link", "devlink", "tonew", "created" }).empty());
}

// A write below a root through the folders' descriptors: missing folders are made; a folder on the way that
// is a link (to a folder outside, or dangling) or a file refuses the write and nothing appears outside; a
// link at the file's own name is replaced by the file, never written through. A removal likewise.
TEST (FileAccess, ReplaceAndRemoveBelowARootFollowNoLinkOnTheWay)
{
    Folder folder;
    const auto root = folder.path ("root"), outside = folder.path ("outside");
    ASSERT_EQ (::mkdir (root.c_str(), 0700), 0);
    ASSERT_EQ (::mkdir (outside.c_str(), 0700), 0);
    ASSERT_EQ (::symlink (outside.c_str(), (root + "/linked").c_str()), 0);
    // The target outside/gone does not exist. A write that followed this link and made its folders
    // would bring it into being, which is checked after the loop.
    ASSERT_EQ (::symlink ((outside + "/gone").c_str(), (root + "/dangling").c_str()), 0);
    folder.write ("root/file", "x");
    folder.write ("outside/theirs", "theirs");
    ASSERT_EQ (::mkdir ((root + "/a").c_str(), 0700), 0);
    ASSERT_EQ (::symlink ((outside + "/theirs").c_str(), (root + "/a/named").c_str()), 0);

    const struct
    {
        std::vector<std::string> folders;
        const char* name;
        // True if the write must succeed, which is compared with the returned problem being empty.
        bool written;
    } cases[] = {
        { { "new", "deeper" }, "p.zqpreset", true },
        { { "linked" }, "p.zqpreset", false },
        { { "linked", "deeper" }, "p.zqpreset", false },
        { { "dangling" }, "p.zqpreset", false },
        { { "file" }, "p.zqpreset", false },
        { { ".." }, "p.zqpreset", false },
        { { "a" }, "named", true },
    };
    for (const auto& c : cases)
    {
        const auto problem = vandrel::files::replaceFileBelow (root, c.folders, c.name, "new", 3);
        EXPECT_EQ (problem.empty(), c.written) << c.name << ": " << problem;
    }
    EXPECT_EQ (folder.content (root + "/new/deeper/p.zqpreset"), "new");
    struct stat info {};
    ASSERT_EQ (::lstat ((root + "/a/named").c_str(), &info), 0);
    EXPECT_TRUE (S_ISREG (info.st_mode)) << "the link at the name was replaced";
    EXPECT_EQ (folder.content (outside + "/theirs"), "theirs");
    std::vector<std::string> outsideNames;
    // Searches recursively, so a folder or file made deeper inside outside would show up as well.
    for (const auto& f : juce::File (outside).findChildFiles (juce::File::findFilesAndDirectories, true, "*", juce::File::FollowSymlinks::no))
        outsideNames.push_back (f.getFileName().toStdString());
    EXPECT_EQ (outsideNames, std::vector<std::string> { "theirs" });
    EXPECT_FALSE (juce::File (outside + "/gone").exists());

    // A removal walks the same way: the file goes; through a linked folder, or at a link, nothing does.
    folder.write ("outside/p.zqpreset", "theirs");
    // The file of the same name was put in outside only after the listing above. It gives a
    // removal that followed the link something to delete, so the check after this one has meaning.
    EXPECT_NE (vandrel::files::removeFileBelow (root, { "linked" }, "p.zqpreset"), "");
    EXPECT_EQ (folder.content (outside + "/p.zqpreset"), "theirs");
    ASSERT_EQ (::symlink ((outside + "/theirs").c_str(), (root + "/a/link").c_str()), 0);
    // A link at the file's own name is refused here, while a replacement puts a regular file in
    // its place.
    EXPECT_NE (vandrel::files::removeFileBelow (root, { "a" }, "link"), "");
    ASSERT_EQ (::lstat ((root + "/a/link").c_str(), &info), 0);
    EXPECT_TRUE (S_ISLNK (info.st_mode));
    EXPECT_EQ (vandrel::files::removeFileBelow (root, { "new", "deeper" }, "p.zqpreset"), "");
    EXPECT_FALSE (juce::File (root + "/new/deeper/p.zqpreset").exists());
    EXPECT_EQ (folder.content (outside + "/theirs"), "theirs");
}

TEST (FileAccess, TemporaryFilesOfAKilledWriterGoOnTheNextReplace)
{
    Folder folder;
    const auto target = folder.write ("settings.ini", "old");
    // A writer that was killed: its process is gone and its file is two minutes old. A fresh one of a
    // live process stays.
    const pid_t gone = ::fork();
    // The child leaves through _exit so that it runs no exit handlers and flushes no buffers
    // copied from the parent.
    if (gone == 0)
        ::_exit (0);
    ASSERT_GT (gone, 0);
    ::waitpid (gone, nullptr, 0);
    // The name carries the writer's process id. The child has been waited for by now, so the id no
    // longer belongs even to a zombie.
    const auto stale = folder.write ((".settings.ini.tmp-" + std::to_string (gone) + "-1").c_str(), "half");
    // Access and modification time, both set 120 seconds back.
    const timeval old[2] = { { ::time (nullptr) - 120, 0 }, { ::time (nullptr) - 120, 0 } };
    ASSERT_EQ (::utimes (stale.c_str(), old), 0);
    // The parent process is certainly running and is not the process doing the replacing. This
    // file keeps its fresh time.
    const auto live = folder.write ((".settings.ini.tmp-" + std::to_string (::getppid()) + "-1").c_str(), "busy");

    EXPECT_EQ (vandrel::files::replaceFile (target, "new", 3), "");
    EXPECT_EQ (folder.othersThan ({ "settings.ini" }), std::vector<std::string> { live.substr (live.rfind ('/') + 1) });
}

TEST (FileAccess, AFullDiskLeavesTheOldFileAndNoTemporaryFile)
{
    Folder folder;
    const auto target = folder.path ("presets.ini");
    // The same test body runs in both processes, and the child takes this branch and returns
    // before the parent's setup.
    if (vandrel::test::isFileSizeLimitedChild())
    {
        // In the child no file may grow past 64 bytes.
        const std::string large (1000, 'n');
        // The child has a Folder of its own, so the parent's path reaches it through the
        // environment. Writing 1000 bytes must fail at the limit of 64 and be reported.
        EXPECT_NE (vandrel::files::replaceFile (std::getenv ("VANDREL_TEST_TARGET"), large.data(), large.size()), "");
        return;
    }

    // The old content is itself longer than the child's limit, but the parent that writes it has
    // no such limit.
    const std::string old (500, 'o');
    folder.write ("presets.ini", old);
    ::setenv ("VANDREL_TEST_TARGET", target.c_str(), 1);
    EXPECT_EQ (vandrel::test::rerunCurrentTestWithFileSizeLimit (64), 0);
    ::unsetenv ("VANDREL_TEST_TARGET");
    // Checked in the parent after the child has ended: all 500 old bytes are still there, so the
    // failed write never touched the target.
    EXPECT_EQ (folder.content (target), old);
    EXPECT_TRUE (folder.othersThan ({ "presets.ini" }).empty());
}
