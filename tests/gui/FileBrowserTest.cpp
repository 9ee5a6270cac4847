/*
 * Checks a file browser and its rows against a real temporary folder that exists for one test. The
 * browser reads a folder into rows: a parent row first, then folders, then the files that the
 * pattern lets through. Clicks and the arrow buttons move the selection over those rows, files are
 * handed to the owner through a callback, and double-clicking a folder or the parent row reads
 * that folder and so rebuilds the rows. Row indices in the tests therefore hold only until the
 * next read. Drawing is checked by single pixels of snapshots, and mouse behaviour through a test
 * window.
 */
#include "gui/FileBrowser.h"
#include "resources/EmbeddedFiles.h"
#include "resources/ImageLoading.h"
#include "resources/SharedImages.h"
#include "tests/gui/WidgetTestSupport.h"
#include "tests/support/GuiTest.h"

#include <gtest/gtest.h>

#include <vector>

using namespace vandrel::test;

namespace
{
// The alternate fill is the plain grey and the hovered fill the selected orange, each at a lower
// alpha, so telling them apart in a snapshot depends on its alpha channel.
const juce::Colour plainFill { 0xFF363636 }, alternateFill { 0xB2363636 };
const juce::Colour hoveredFill { 0xAADC8931 }, selectedFill { 0xFFDC8931 };

struct FileBrowserTest : ::testing::Test
{
    // createTempFile only picks an unused name; the folder has to be made before files can be
    // listed in it.
    FileBrowserTest() { root.createDirectory(); }
    ~FileBrowserTest() override { root.deleteRecursively(); }

    juce::File make (const juce::String& relative, bool folder = false)
    {
        // EXPECT and not ASSERT, because a fatal assertion returns without a value and so can't
        // stand in a function that returns a file.
        const auto f = root.getChildFile (relative);
        EXPECT_TRUE (folder ? f.createDirectory().wasOk() : f.create().wasOk()) << relative;
        return f;
    }

    // Folders b, A, c, Live.Set, .hid and files x.wav, x.WAV, noext, .y.wav.
    void makeMixedFolder()
    {
        // Each name tests one rule: mixed case for the sort order, "Live.Set" for a folder whose
        // dot is no extension, and a leading dot for hidden entries. "x.wav" and "x.WAV" are two
        // files only on a case-sensitive file system; elsewhere the "*" listing would come out one
        // row short.
        for (auto* name : { "b", "A", "c", "Live.Set", ".hid" })
            make (name, true);
        for (auto* name : { "x.wav", "x.WAV", "noext", ".y.wav" })
            make (name);
    }

    static std::vector<juce::String> rowNames (const FileBrowser& browser)
    {
        std::vector<juce::String> names;
        // A parent row's file is the folder above, whose name depends on the machine, so a fixed
        // marker replaces it.
        for (auto* row : browser.rows)
            names.push_back (row->isParentRow ? juce::String ("<parent>") : row->file.getFileName());
        return names;
    }

    // Members are destroyed in reverse order, so the shared images are let go before JUCE shuts
    // down.
    juce::ScopedJuceInitialiser_GUI gui;
    vandrel::SharedImages::Holder images;  // as the processor's graphics store keeps them
    juce::File root { juce::File::createTempFile ("browser") };
};

// Whether any pixel of `area` is light (the row's white text or icon over its dark fill).
bool hasLightPixels (const juce::Image& image, juce::Rectangle<int> area)
{
    // Brightness is the largest colour component: the grey fill has 0x36 / 255, about 0.21, while
    // the orange has about 0.86. The test therefore means something only on rows that are neither
    // hovered nor selected.
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (pixelAt (image, x, y).getBrightness() > 0.6f)
                return true;
    return false;
}
} // namespace

TEST_F (FileBrowserTest, IconsAreWhiteOnTransparentAtTheirSizes)
{
    struct Case { const char* name; int width, height; };
    const Case cases[] = {
        { "FolderIcon.png", 218, 160 }, { "FolderBackIcon.png", 218, 160 }, { "FadersIcon.png", 218, 160 },
        { "StarIcon.png", 160, 160 }, { "ArrowB.png", 160, 160 }, { "ArrowF.png", 160, 160 },
    };

    for (const auto& c : cases)
    {
        const auto image = loadImageByName (c.name, {});
        ASSERT_TRUE (image.isValid()) << c.name;
        EXPECT_EQ (image.getWidth(), c.width) << c.name;
        EXPECT_EQ (image.getHeight(), c.height) << c.name;

        // Compared in the decoded, premultiplied form: unpremultiplying it again would round white down.
        ASSERT_EQ (image.getFormat(), juce::Image::ARGB) << c.name;
        const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
        // Counts the pixels that are not fully transparent. The loop below checks only those, so
        // an empty icon would pass it; at least a twentieth must be covered, more than 1744 pixels
        // for a 218 x 160 icon.
        int covered = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (const auto p = *reinterpret_cast<const juce::PixelARGB*> (pixels.getPixelPointer (x, y)); p.getAlpha() > 0)
                {
                    ++covered;
                    // Builds white at the pixel's own alpha and premultiplies it, so soft edges
                    // are compared exactly and not just the opaque pixels.
                    auto white = juce::PixelARGB (p.getAlpha(), 255, 255, 255);
                    white.premultiply();
                    ASSERT_EQ (p.getNativeARGB(), white.getNativeARGB()) << c.name << " at " << x << ", " << y;
                }
        EXPECT_GT (covered, image.getWidth() * image.getHeight() / 20) << c.name;

        // On the rows' grey, for a person to look at.
        juce::Image shown (juce::Image::ARGB, c.width, c.height, true);
        {
            // The inner scope ends the graphics context, so that all drawing has reached the image
            // before it is saved.
            juce::Graphics g (shown);
            g.fillAll (plainFill);
            g.drawImageAt (image, 0, 0);
        }
        saveSnapshot (shown, c.name);
    }

    // The one folder icon that every panel showing a folder shares has a known file size.
    const auto* folderIcon = vandrel::resources::findEmbeddedFile ("FolderIcon.png");
    ASSERT_NE (folderIcon, nullptr);
    EXPECT_EQ (folderIcon->size, 2938u);
}

TEST_F (FileBrowserTest, RowGeometryAndFills)
{
    make ("Folder", true);
    FileBrowserItem row (root.getChildFile ("Folder"), false, false);
    row.setBounds (0, 0, 300, 24);
    // The star area mirrors the icon box (4, 4, 28, 16): it ends at x 296, 4 pixels short of the
    // row's right edge.
    EXPECT_EQ (row.starArea, juce::Rectangle<int> (268, 4, 28, 16));
    EXPECT_TRUE (row.icon == loadImageByName ("FolderIcon.png", {}));

    // A white icon of 218 x 160 fills 21.8 x 16 centred in the icon box (4, 4, 28, 16): x 7.1 to 28.9.
    row.icon = solidImage (218, 160);
    // Scaling 160 down to 16 makes the width 21.8, which leaves (28 - 21.8) / 2 = 3.1 on each side
    // of the box, hence x 7.1. Columns 7 and 28 are only partly covered, so the checks take 8 and
    // 27 inside, and 6 and 30 outside.
    auto image = snapshot (row, "white-icon");
    EXPECT_TRUE (pixelNear (image, 8, 12, juce::Colours::white));
    EXPECT_TRUE (pixelNear (image, 27, 12, juce::Colours::white));
    EXPECT_TRUE (pixelNear (image, 8, 4, juce::Colours::white));
    EXPECT_TRUE (pixelNear (image, 8, 19, juce::Colours::white));
    EXPECT_TRUE (pixelNear (image, 6, 12, plainFill));
    EXPECT_TRUE (pixelNear (image, 30, 12, plainFill));
    EXPECT_TRUE (pixelNear (image, 8, 3, plainFill));

    // The bar is (2, 2, 296, 20): nothing outside it.
    EXPECT_EQ (boundsOfAlphaAtLeast (image, 0xF0), juce::Rectangle<int> (2, 2, 296, 20));

    struct Case { const char* name; bool alternate, hovered, selected; juce::Colour fill; };
    // The cases with several flags fix the precedence: selected wins over hovered, and hovered
    // over alternate.
    const Case cases[] = {
        { "plain", false, false, false, plainFill },
        { "alternate", true, false, false, alternateFill },
        { "hovered", true, true, false, hoveredFill },
        { "selected", false, false, true, selectedFill },
        { "selected-hovered", true, true, true, selectedFill },
    };
    for (const auto& c : cases)
    {
        row.isAlternate = c.alternate;
        row.isHovered = c.hovered;
        row.isSelected = c.selected;
        image = snapshot (row, c.name);
        EXPECT_TRUE (pixelNear (image, 200, 12, c.fill)) << c.name;
        EXPECT_TRUE (pixelNear (image, 150, 2, c.fill)) << c.name;
        EXPECT_TRUE (pixelNear (image, 297, 12, c.fill)) << c.name;
        EXPECT_EQ (pixelAt (image, 298, 12).getAlpha(), 0) << c.name;
        EXPECT_EQ (pixelAt (image, 150, 22).getAlpha(), 0) << c.name;
    }

    // The name is drawn from x 36; a parent row draws none.
    FileBrowserItem named (root.getChildFile ("Folder"), false, false), parent (root.getChildFile ("Folder"), false, true);
    for (auto* r : { &named, &parent })
        r->setBounds (0, 0, 300, 24);
    EXPECT_TRUE (hasLightPixels (snapshot (named, "named"), { 36, 4, 60, 16 }));
    // The area starts at x 34, past the icon box, and runs to the row's end, so a name drawn
    // anywhere there would be found.
    EXPECT_FALSE (hasLightPixels (snapshot (parent, "parent"), { 34, 0, 266, 24 }));
    // Built from the same folder as the named row, the parent row holds the folder above it:
    // opening it goes up.
    EXPECT_EQ (parent.file, root);
    EXPECT_TRUE (parent.icon == loadImageByName ("FolderBackIcon.png", {}));
}

TEST_F (FileBrowserTest, ListingFollowsPatternOrderAndHiddenRule)
{
    makeMixedFolder();
    const std::vector<juce::String> folders { "<parent>", "A", "b", "c", "Live.Set" };

    // Matching is by case-sensitive extension: ".wav" leaves out "x.WAV", "*" takes everything
    // that is not hidden, and an empty pattern takes only names without an extension. Folders are
    // listed whatever the pattern is.
    struct Case { const char* pattern; std::vector<juce::String> files; };
    const Case cases[] = {
        { ".wav", { "x.wav" } },
        { "*", { "noext", "x.WAV|x.wav", "x.WAV|x.wav" } }, // x.wav and x.WAV compare equal: either order
        { "", { "noext" } },
    };

    for (const auto& c : cases)
    {
        FileBrowser browser (root.getFullPathName(), c.pattern);
        const auto names = rowNames (browser);
        // Must stop the test on a mismatch, since the loop uses the row number to index both
        // lists: row 5 is the first file, c.files[0].
        ASSERT_EQ (names.size(), folders.size() + c.files.size()) << c.pattern;
        for (size_t i = 0; i < names.size(); ++i)
        {
            const auto expected = i < folders.size() ? folders[i] : juce::String (c.files[i - folders.size()]);
            EXPECT_TRUE (juce::StringArray::fromTokens (expected, "|", {}).contains (names[i]))
                << "pattern '" << c.pattern << "' row " << i << ": " << names[i];
        }
        // Rows 6 and 7 each accept either spelling, so one file listed twice would pass without
        // this check.
        if (juce::String (c.pattern) == "*")
            EXPECT_NE (names[6], names[7]);

        // Shading alternates over the rows shown, starting after the parent row.
        EXPECT_FALSE (browser.rows[0]->isAlternate);
        for (int i = 1; i < browser.rows.size(); ++i)
            EXPECT_EQ (browser.rows[i]->isAlternate, (i % 2) == 1) << c.pattern << " row " << i;
    }

    FileBrowser browser (root.getFullPathName(), ".wav");
    EXPECT_TRUE (browser.rows[0]->icon == loadImageByName ("FolderBackIcon.png", {}));
    EXPECT_TRUE (browser.rows[1]->icon == loadImageByName ("FolderIcon.png", {}));
    EXPECT_TRUE (browser.rows[5]->icon == loadImageByName ("FadersIcon.png", {}));
    browser.setSize (300, 160);
    snapshot (browser, "listing");

    // A missing folder: the parent row alone, the folder icon only where the parent exists.
    browser.readFolder (root.getChildFile ("missing").getFullPathName());
    ASSERT_EQ (browser.rows.size(), 1);
    EXPECT_TRUE (browser.rows[0]->icon == loadImageByName ("FolderBackIcon.png", {}));
    // Here the parent, "missing", does not exist either, so its row gets the icon that file rows
    // have.
    browser.readFolder (root.getChildFile ("missing/deeper").getFullPathName());
    ASSERT_EQ (browser.rows.size(), 1);
    EXPECT_TRUE (browser.rows[0]->icon == loadImageByName ("FadersIcon.png", {}));
    browser.readFolder ({});
    EXPECT_EQ (browser.rows.size(), 1) << "an empty path lists nothing (not the root)";

    // The root's parent row is the root again.
    browser.readFolder ("/");
    EXPECT_EQ (browser.rows[0]->file, juce::File ("/"));
}

TEST_F (FileBrowserTest, RowsAndContentFollowTheBrowserWidth)
{
    make ("d", true);
    make ("a.wav");
    FileBrowser browser (root.getFullPathName(), ".wav");
    browser.setSize (200, 300);

    ASSERT_EQ (browser.rows.size(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (browser.rows[i]->getBounds(), juce::Rectangle<int> (0, 22 * i - 1, 196, 24)) << i;
    EXPECT_EQ (browser.content.getBounds(), juce::Rectangle<int> (0, 0, 200, 88));
    EXPECT_EQ (browser.viewport.getBounds(), juce::Rectangle<int> (0, 0, 200, 300));
}

TEST_F (FileBrowserTest, ArrowsStepWrapScrollAndHandOverFiles)
{
    make ("d", true);
    for (auto* name : { "a.wav", "b.wav", "c.wav" })
        make (name);
    FileBrowser browser (root.getFullPathName(), ".wav"); // parent, d, a, b, c
    // At 50 pixels the view holds only about two rows, so stepping has to scroll.
    browser.setSize (200, 50);

    juce::StringArray chosen;
    browser.onFileChosen = [&] (juce::File f) { chosen.add (f.getFileName()); };
    // A copy, because currentFolder changes once the browser reads another folder.
    const auto folder = browser.currentFolder;

    // Lists the index of every selected row, so a step that left the old row selected would give
    // "1,2" and fail.
    const auto selected = [&]
    {
        juce::StringArray on;
        for (int i = 0; i < browser.rows.size(); ++i)
            if (browser.rows[i]->isSelected)
                on.add (juce::String (i));
        return on.joinIntoString (",");
    };

    browser.selectNextRow(); // nothing selected: row 1, a folder, is only selected
    EXPECT_EQ (selected(), "1");
    EXPECT_TRUE (chosen.isEmpty());
    EXPECT_EQ (browser.currentFolder, folder);

    browser.nextButton.triggerClick();
    // triggerClick only posts a message; the click happens when the message loop runs.
    pumpFor (50);
    EXPECT_EQ (selected(), "2");
    EXPECT_EQ (chosen, juce::StringArray ({ "a.wav" }));

    browser.selectNextRow();
    browser.selectNextRow();
    EXPECT_EQ (selected(), "4");
    EXPECT_EQ (chosen, juce::StringArray ({ "a.wav", "b.wav", "c.wav" }));
    // Row 4 starts at 4 * 22 - 1 = 87 and ends at 111, so a view 50 high has to start at 61.
    EXPECT_EQ (browser.viewport.getViewPositionY(), 4 * 22 - 1 + 24 - 50) << "the last row ends at the view's bottom";

    browser.selectNextRow(); // wraps to the parent row and the top
    EXPECT_EQ (selected(), "0");
    EXPECT_EQ (browser.viewport.getViewPositionY(), 0);
    // The parent row is only selected: no file is handed over and the folder stays the same.
    EXPECT_EQ (chosen.size(), 3);
    EXPECT_EQ (browser.currentFolder, folder);

    browser.selectPreviousRow(); // from the parent row to the last row
    EXPECT_EQ (selected(), "4");
    EXPECT_EQ (chosen[3], "c.wav");
    browser.selectPreviousRow();
    browser.selectPreviousRow();
    EXPECT_EQ (selected(), "2");
    // Row 3 starts at 65 and still fits the view from 61 to 111, so only the step to row 2, which
    // starts at 43, scrolls.
    EXPECT_EQ (browser.viewport.getViewPositionY(), 2 * 22 - 1) << "scrolled up to the row's top";

    browser.readFolder (folder); // a new read selects nothing: previous goes to the last row
    browser.selectPreviousRow();
    EXPECT_EQ (selected(), "4");

    // An owner that shows another folder when a file is handed over: the step stops there.
    browser.onFileChosen = [&] (juce::File) { browser.readFolder (root.getChildFile ("d").getFullPathName()); };
    browser.readFolder (folder);
    browser.selectNextRow();
    // This step reaches "a.wav" and calls the owner, who replaces all rows while selectNextRow is
    // still running. The rows it was working on are gone by the time the callback returns.
    browser.selectNextRow();
    EXPECT_EQ (browser.currentFolder, root.getChildFile ("d").getFullPathName());
    EXPECT_EQ (browser.rows.size(), 1);
}

TEST_F (FileBrowserTest, ClicksSelectAndDoubleClicksOpen)
{
    make ("d", true);
    make ("a.wav");
    FileBrowser browser (root.getFullPathName(), ".wav"); // parent, d, a

    juce::StringArray events;
    // The row's state is noted inside the callback, which proves that it is selected before its
    // file is handed over.
    browser.onFileChosen = [&] (juce::File f) { events.add ("chosen " + f.getFileName() + (browser.rows[2]->isSelected ? " (selected)" : "")); };
    // currentFolder still names the old folder here: the owner is told before the browser
    // switches, so this callback can see both.
    browser.onFolderChanged = [&] (juce::String next) { events.add ("folder " + next + " from " + browser.currentFolder); };

    TestWindow window (300, 200);
    window.addAndMakeVisible (browser);
    browser.setBounds (0, 0, 300, 200);

    window.click (*browser.rows[2], { 100, 12 });
    window.click (*browser.rows[1], { 100, 12 });
    EXPECT_TRUE (events.isEmpty()) << "a single click opens nothing";
    EXPECT_TRUE (browser.rows[1]->isSelected);
    EXPECT_FALSE (browser.rows[2]->isSelected) << "a click clears the other rows";

    window.doubleClick (*browser.rows[2], { 100, 12 });
    EXPECT_EQ (events, juce::StringArray ({ "chosen a.wav (selected)" }));
    EXPECT_FALSE (browser.rows[1]->isSelected);

    events.clear();
    window.doubleClick (*browser.rows[1], { 100, 12 });
    const auto d = root.getChildFile ("d").getFullPathName();
    EXPECT_EQ (events, juce::StringArray ({ "folder " + d + " from " + root.getFullPathName() }));
    EXPECT_EQ (browser.currentFolder, d);
    // Rows were rebuilt by the double click, so the count is checked before row 0 is used again.
    ASSERT_EQ (browser.rows.size(), 1);

    events.clear();
    window.doubleClick (*browser.rows[0], { 100, 12 }); // back up through the parent row
    EXPECT_EQ (events, juce::StringArray ({ "folder " + root.getFullPathName() + " from " + d }));
    EXPECT_EQ (browser.rows.size(), 3);
}

TEST_F (FileBrowserTest, StarClicksToggleOnlyInsideTheStarArea)
{
    make ("a.wav");
    FileBrowserItem row (root.getChildFile ("a.wav"), false, false);
    row.showFavouriteStar = true;
    int clicks = 0;
    std::vector<bool> toggles;
    row.onClick = [&] { ++clicks; };
    row.onFavouriteToggled = [&] (bool on) { toggles.push_back (on); };

    TestWindow window (300, 24);
    window.addAndMakeVisible (row);
    row.setBounds (0, 0, 300, 24); // starArea (268, 4, 28, 16)

    // The first and the last pixel inside the star area: 268 + 28 - 1 = 295 and 4 + 16 - 1 = 19.
    window.click (row, { 268, 4 });
    window.click (row, { 295, 19 });
    // The callback receives the new state, so two clicks report on and then off. Neither counts as
    // a click on the row, which stays unselected.
    EXPECT_EQ (toggles, std::vector<bool> ({ true, false }));
    EXPECT_EQ (clicks, 0);
    EXPECT_FALSE (row.isSelected);

    row.isFavourite = true;
    const auto image = snapshot (row, "favourite");
    EXPECT_TRUE (hasLightPixels (image, row.starArea));

    // The right edge line (x 296) and the bottom one (y 20) lie outside.
    window.click (row, { 296, 10 });
    window.click (row, { 280, 20 });
    EXPECT_EQ (clicks, 2);
    EXPECT_TRUE (row.isSelected);
    EXPECT_EQ (toggles.size(), 2u);
}

TEST_F (FileBrowserTest, HoverActionRunsOnceAfterARestAndOnlyWhenEnabled)
{
    make ("a.wav");
    FileBrowserItem row (root.getChildFile ("a.wav"), false, false);
    int hovers = 0;
    row.onHover = [&] { ++hovers; };

    TestWindow window (300, 24);
    window.addAndMakeVisible (row);
    row.setBounds (0, 0, 300, 24);

    window.hover (row, { 100, 12 });
    EXPECT_TRUE (row.isHovered);
    EXPECT_TRUE (pumpUntil ([&] { return hovers == 1; }, 1000));
    // 250 ms is well past the 100 ms rest, so an action that repeated while the mouse stays would
    // show up here.
    pumpFor (250);
    EXPECT_EQ (hovers, 1) << "once per entry";

    window.moveAway();
    EXPECT_FALSE (row.isHovered);
    window.hover (row, { 100, 12 });
    // No messages are pumped in between, so the mouse has left before the delay can run out.
    window.moveAway();
    pumpFor (250);
    EXPECT_EQ (hovers, 1) << "leaving within 100 ms cancels it";

    row.hoverActionEnabled = false;
    window.hover (row, { 100, 12 });
    // The flag stops only the delayed action; the row is still marked as hovered.
    EXPECT_TRUE (row.isHovered);
    pumpFor (250);
    EXPECT_EQ (hovers, 1);
    window.moveAway();
}
