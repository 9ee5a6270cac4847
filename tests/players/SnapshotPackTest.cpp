/*
 * Installs snapshot packs into a test's own snapshots folder and compares the result on disk, by
 * path and by content. A pack is a name ended by a zero byte, a 64-bit count with its lowest byte
 * first, then for each entry a 64-bit size and that many bytes. Sound packs come from the writer
 * helper, while damaged ones are cut down from a sound pack or put together by hand. The install
 * result tells a pack that was refused as a whole from one that was opened but wrote fewer entries
 * than it announced.
 */
#include "core/OutsideNames.h"
#include "players/snapshot/SnapshotFormat.h"
#include "players/snapshot/SnapshotPack.h"
#include "resources/EmbeddedFiles.h"
#include "resources/SnapshotFiles.h"
#include "tests/players/SnapshotPanelFixtures.h"

#include <gtest/gtest.h>

#include <random>
#include <set>

using namespace vandrel::test::snapshots;
using ProfilingPlayer::installSnapshotPack;

namespace
{
ProfilingPlayer::PackInstall install (const Bytes& bytes, const juce::File& snapshots)
{
    return installSnapshotPack (bytes.data(), bytes.size(), snapshots);
}
} // namespace

TEST (SnapshotPack, EntriesBecomeNumberedFilesInThePackFolderAndReplaceTheirOldSelves)
{
    PanelRig rig;
    const auto first = install (pack ("A", { snapshotNamed ("a0"), snapshotNamed ("a1"), snapshotNamed ("a2") }), rig.snapshots);
    EXPECT_TRUE (first.opened);
    EXPECT_EQ (first.written, 3);
    EXPECT_EQ (filesBelow (rig.snapshots), juce::StringArray ({ "A", "A/A0.ZQSnapshot", "A/A1.ZQSnapshot", "A/A2.ZQSnapshot" }));

    const auto replacement = snapshotNamed ("new a1");
    install (pack ("A", { snapshotNamed ("a0"), replacement, snapshotNamed ("a2") }), rig.snapshots);
    // The listing counts the folder too: A and its three files make 4, so the second install
    // reused the names instead of adding new numbers.
    EXPECT_EQ (filesBelow (rig.snapshots).size(), 4);
    EXPECT_TRUE (holds (rig.snapshots.getChildFile ("A/A1.ZQSnapshot"), replacement));

    // A smaller pack of the same name leaves the higher-numbered files of the earlier one.
    const auto only = snapshotNamed ("only");
    install (pack ("A", { only }), rig.snapshots);
    EXPECT_TRUE (holds (rig.snapshots.getChildFile ("A/A0.ZQSnapshot"), only));
    EXPECT_TRUE (holds (rig.snapshots.getChildFile ("A/A2.ZQSnapshot"), snapshotNamed ("a2")));

    // Numbers are plain decimals; an empty name writes into the snapshots folder itself; count 0 makes the folder.
    std::vector<Bytes> eleven (11, snapshotNamed ("d"));
    // Eleven entries are the fewest that reach a two-digit number, since counting starts at 0.
    install (pack ("Demo", eleven), rig.snapshots);
    EXPECT_TRUE (rig.snapshots.getChildFile ("Demo/Demo10.ZQSnapshot").existsAsFile());
    install (pack ("", { snapshotNamed ("loose") }), rig.snapshots);
    EXPECT_TRUE (rig.snapshots.getChildFile ("0.ZQSnapshot").existsAsFile());
    const auto empty = install (pack ("Empty", {}), rig.snapshots);
    EXPECT_TRUE (empty.opened);
    EXPECT_TRUE (rig.snapshots.getChildFile ("Empty").isDirectory());
    EXPECT_EQ (empty.written, 0);
}

// Hostile or damaged packs: refused names write nothing, damaged entries are skipped and never delete or
// cut the installed file of the same name, and reading stops at the end of the data.
TEST (SnapshotPack, BadNamesAndDamagedEntriesWriteOrDeleteNothingElse)
{
    PanelRig rig;
    const auto kept = snapshotNamed ("kept");
    rig.snapshot ("P/P0.ZQSnapshot", kept);
    rig.snapshot ("P/P1.ZQSnapshot", kept);
    // Taken over the whole config home and not just the snapshots folder, so that a name such as
    // ../x that stepped out of it would show up as a new path.
    const auto before = filesBelow (rig.folders.configHome());

    // Announces 2^62 entries although the data ends right after the count. The name is acceptable,
    // so the pack is not refused; it just has nothing to write.
    Bytes hugeCount { 'P', 0 };
    appendInt64 (hugeCount, std::int64_t (1) << 62);

    // Both entries carry the names of installed files. Writing them out as empty files would wipe
    // P0 and P1, which the loop compares byte for byte.
    Bytes zeroEntry { 'P', 0 };
    appendInt64 (zeroEntry, 2);
    appendInt64 (zeroEntry, 0); // P0: no bytes
    appendInt64 (zeroEntry, 0); // P1: no bytes

    auto cutEntry = pack ("P", { snapshotNamed ("whole") });
    // The size field stays as it was, so it now promises 10 bytes more than are left.
    cutEntry.resize (cutEntry.size() - 10);

    auto cutSize = pack ("P", { snapshotNamed ("whole") });
    // Keeps 2 bytes of name with its zero, 8 of count and 5 of the 8 size bytes, so the size
    // itself cannot be read in full.
    cutSize.resize (2 + 8 + 5);

    Bytes noZero (400, 'x');

    // Complete, non-empty entries that are no snapshot the player would load.
    Bytes randomBytes (3000);
    // The fixed seed gives the same bytes in every run.
    std::mt19937 rng (7);
    for (auto& b : randomBytes)
        b = (unsigned char) rng();
    Fixture nanResponse;
    // A single NaN among the response values; the rest of the file is what the writer makes of a
    // default fixture.
    nanResponse.output[7] = NAN;

    const struct
    {
        const char* label;
        Bytes bytes;
        // True where no usable name can be read, which turns the whole pack away; false where the
        // name is fine and only the entries fall away.
        bool refused;
    } cases[] = {
        { "parent step", pack ("../x", { snapshotNamed ("x") }), true },
        { "separator", pack ("a/b", { snapshotNamed ("x") }), true },
        { "backslash", pack ("a\\b", { snapshotNamed ("x") }), true },
        { "dot dot", pack ("..", { snapshotNamed ("x") }), true },
        { "dot", pack (".", { snapshotNamed ("x") }), true },
        { "control character", pack ("a\nb", { snapshotNamed ("x") }), true },
        { "invalid UTF-8", pack ("a\xff", { snapshotNamed ("x") }), true },
        { "name without its zero byte", noZero, true },
        { "count 2^62 in 10 bytes", hugeCount, false },
        { "zero-byte entries", zeroEntry, false },
        { "entry cut short", cutEntry, false },
        { "size cut short", cutSize, false },
        { "an entry of random bytes", pack ("P", { randomBytes, randomBytes }), false },
        { "an entry with a NaN response", pack ("P", { nanResponse.write() }), false },
        { "nothing at all", {}, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        const auto result = install (c.bytes, rig.snapshots);
        EXPECT_EQ (result.refused, c.refused);
        EXPECT_EQ (result.written, 0);
        // This compares paths only. A file that was cut or overwritten in place would pass here,
        // hence the two content checks that follow.
        EXPECT_EQ (filesBelow (rig.folders.configHome()), before);
        EXPECT_TRUE (holds (rig.snapshots.getChildFile ("P/P0.ZQSnapshot"), kept));
        EXPECT_TRUE (holds (rig.snapshots.getChildFile ("P/P1.ZQSnapshot"), kept));
    }
}

TEST (SnapshotPack, ANegativeSizeTakesTheRestAndLinksAreNeverWrittenThrough)
{
    PanelRig rig;
    const auto rest = snapshotNamed ("rest");
    // The count says 5, but the first size is -1 and takes all remaining bytes as N0. Nothing is
    // left for the other four, so written is 1 and N1 does not exist.
    Bytes bytes { 'N', 0 };
    appendInt64 (bytes, 5);
    appendInt64 (bytes, -1);
    bytes.insert (bytes.end(), rest.begin(), rest.end());
    const auto result = install (bytes, rig.snapshots);
    EXPECT_EQ (result.written, 1);
    EXPECT_TRUE (holds (rig.snapshots.getChildFile ("N/N0.ZQSnapshot"), rest));
    EXPECT_FALSE (rig.snapshots.getChildFile ("N/N1.ZQSnapshot").exists());

    // A pack folder that is a link to elsewhere, and a target file that is a link, are not written through.
    const auto elsewhere = rig.folders.dataHome().getChildFile ("elsewhere");
    elsewhere.createDirectory();
    // The link is created at the argument and points to the object the call is made on: L in the
    // snapshots folder leads to elsewhere.
    ASSERT_TRUE (elsewhere.createSymbolicLink (rig.snapshots.getChildFile ("L"), true));
    EXPECT_TRUE (install (pack ("L", { rest }), rig.snapshots).refused);

    const auto outside = elsewhere.getChildFile ("outside.ZQSnapshot");
    ASSERT_TRUE (outside.replaceWithText ("mine"));
    // M is a real folder this time and only the target file in it is a link, so the check falls on
    // the entry and not on the folder.
    rig.snapshots.getChildFile ("M").createDirectory();
    ASSERT_TRUE (outside.createSymbolicLink (rig.snapshots.getChildFile ("M/M0.ZQSnapshot"), true));
    EXPECT_EQ (install (pack ("M", { rest }), rig.snapshots).written, 0);
    EXPECT_EQ (outside.loadFileAsString(), "mine");
    // The one file is outside.ZQSnapshot itself. A second would mean that pack L had been written
    // through its folder link.
    EXPECT_EQ (elsewhere.getNumberOfChildFiles (juce::File::findFiles), 1);
}

TEST (SnapshotPack, PlainNames)
{
    // The empty name is not plain here, yet a pack with an empty name does install, into the
    // snapshots folder itself. The two rules differ in that case.
    const struct
    {
        const char* name;
        bool plain;
    } cases[] = {
        { "Krusvik Pack", true }, { "Über 2", true }, { "a.b", true }, { "", false }, { ".", false }, { "..", false },
        { ".hidden", false }, { "a/b", false }, { "a\\b", false }, { "tab\there", false }, { "del\x7f", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (vandrel::isPlainName (juce::String::fromUTF8 (c.name)), c.plain) << c.name;
}

TEST (SnapshotPack, TheEmbeddedPack)
{
    const auto* file = vandrel::resources::findEmbeddedFile ("Krusvik Pack.SnapshotPack");
    ASSERT_NE (file, nullptr);
    ASSERT_EQ (file->size, 1901515u);

    // The constructor stops at the first zero byte, which is where the pack's name ends.
    const std::string name (reinterpret_cast<const char*> (file->data));
    EXPECT_EQ (name, "Krusvik Pack");

    // Goes from the highest byte down, so the byte at offset ends up lowest: 20 followed by seven
    // zeros gives 20. The caller has to keep offset + 8 within the data.
    auto int64At = [file] (size_t offset) {
        std::uint64_t v = 0;
        for (int i = 7; i >= 0; --i)
            v = (v << 8) | file->data[offset + (size_t) i];
        return (std::int64_t) v;
    };

    // The name has 12 characters and a zero byte, so the count is at offset 13 and the first size
    // at 21.
    size_t offset = name.size() + 1;
    ASSERT_EQ (int64At (offset), 20);
    offset += 8;

    std::set<std::string> descriptions;
    for (int i = 0; i < 20; ++i)
    {
        const auto size = int64At (offset);
        offset += 8;
        EXPECT_GE (size, 95047);
        EXPECT_LE (size, 95082);
        // Has to stop the test on failure, because the reader is next given size bytes from this
        // offset.
        ASSERT_LE (offset + (size_t) size, file->size);

        const auto content = ProfilingPlayer::readSnapshot (file->data + offset, (size_t) size, ProfilingPlayer::SnapshotSource::memory);
        ASSERT_TRUE (content.has_value()) << "entry " << i;
        ASSERT_TRUE (content->header.description.has_value());
        const auto& d = *content->header.description;
        descriptions.insert ((d.name + d.amp + d.channel + d.cab + d.mic + d.kind + d.cat + d.extra).toStdString());
        EXPECT_EQ (content->input.getNumSamples(), 1024);
        EXPECT_EQ (content->sampleRate, 44100);
        EXPECT_TRUE (content->picture.get().isValid());
        offset += (size_t) size;
    }
    // The last entry must end exactly where the file does, with no bytes left over.
    EXPECT_EQ (offset, file->size);
    EXPECT_EQ (descriptions.size(), 20u);
}

// Installing into a snapshots folder that does not exist yet creates it and writes the entries.
TEST (SnapshotPack, AMissingSnapshotsFolderIsCreated)
{
    PanelRig rig;
    // Two levels are missing, so the install has to make the parent as well as the folder for the
    // pack.
    const auto missing = rig.snapshots.getChildFile ("not/yet");
    const auto entry = snapshotNamed ("first");
    const auto result = install (pack ("A", { entry }), missing);
    EXPECT_FALSE (result.refused);
    EXPECT_EQ (result.written, 1);
    EXPECT_TRUE (holds (missing.getChildFile ("A/A0.ZQSnapshot"), entry));
}
