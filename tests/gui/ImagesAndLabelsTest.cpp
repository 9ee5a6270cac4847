/*
 * Follows the compiled-in pictures from name to widget: how a name and a folder give the name
 * looked up, how loadImageByName shares decoded images while a SharedImages::Holder exists, and
 * whether each embedded file agrees with its row in the drawings table. The remaining tests check
 * Button and TextLabel through their fields and through snapshots. The fixture brings one Holder
 * along; the SharedImages test goes without the fixture because it needs to count images with no
 * holder, one and two.
 */
#include "gui/widgets/Button.h"
#include "gui/widgets/TextLabel.h"
#include "resources/EmbeddedFiles.h"
#include "resources/ImageDrawings.h"
#include "resources/ImageLoading.h"
#include "resources/SharedImages.h"
#include "tests/support/GuiTest.h"

#include <gtest/gtest.h>

using namespace vandrel::test;

namespace
{
// Members are destroyed in reverse order, so the holder lets its images go while JUCE is still
// initialised. Swapping the two would turn that round.
struct ImagesAndLabelsTest : ::testing::Test
{
    juce::ScopedJuceInitialiser_GUI gui;
    vandrel::SharedImages::Holder images;  // as the processor's graphics store keeps them
};
} // namespace

TEST_F (ImagesAndLabelsTest, NameRule)
{
    struct Case { const char* name; const char* folder; const char* lookedUp; };
    // The part up to the first "/" is dropped only when the name starts with "@" and a folder is
    // given. The folder merely switches this on: its own text appears in none of the results.
    const Case cases[] = {
        { "DownIcon.png", "", "DownIcon.png" },
        { "DownIcon.png", "x", "DownIcon.png" },
        { "@G/DownIcon.png", "x", "DownIcon.png" },
        { "@G/a/b.png", "x", "a/b.png" },          // after the first "/", not the last
        { "@G/DownIcon.png", "", "@G/DownIcon.png" }, // no folder: the name is used whole
        { "G/@DownIcon.png", "x", "G/@DownIcon.png" }, // "@" elsewhere: used whole
        { "a@b/DownIcon.png", "x", "a@b/DownIcon.png" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (embeddedImageName (c.name, c.folder), c.lookedUp) << c.name << " in '" << c.folder << "'";

    const auto icon = loadImageByName ("DownIcon.png", {});
    ASSERT_TRUE (icon.isValid());
    // Comparing two juce::Image objects tests whether they share the same pixel data, not whether
    // the pixels look alike, so a second decode would fail here.
    EXPECT_TRUE (loadImageByName ("DownIcon.png", {}) == icon) << "decoded once, then served from the cache";
    EXPECT_TRUE (loadImageByName ("@Graphics/DownIcon.png", "x") == icon);
    EXPECT_TRUE (loadImageByName ("downicon.png", {}).isNull()) << "names are case-sensitive";
    // Without a folder the "@Graphics/" part is not stripped, and the whole name matches no file.
    // The next name has a folder but no leading "@", so it is used whole too.
    EXPECT_TRUE (loadImageByName ("@Graphics/DownIcon.png", {}).isNull());
    EXPECT_TRUE (loadImageByName ("Icons/DownIcon.png", "x").isNull());
    EXPECT_TRUE (loadImageByName ({}, {}).isNull());
}

// The shared images run no timer: an image nothing else holds goes when released (or once unused for
// five seconds, at the next lookup), one still shown stays, and with the last holder every image goes, so
// that JUCE's shutdown at a plug-in's unload finds none and no timer of them. Without a holder nothing is kept.
TEST (SharedImages, KeptWhileHeldAndShownAndGoneWithTheLastHolder)
{
    const juce::ScopedJuceInitialiser_GUI gui;
    EXPECT_TRUE (loadImageByName ("DownIcon.png", {}) != loadImageByName ("DownIcon.png", {})) << "no holder: decoded each time";
    EXPECT_EQ (vandrel::SharedImages::size(), 0);
    {
        const vandrel::SharedImages::Holder first;
        // Declared after the first holder and so released before it; the count of 0 further down
        // is taken when both are gone.
        juce::Image shown;
        {
            const vandrel::SharedImages::Holder second;
            shown = loadImageByName ("DownIcon.png", {});
            // This handle ends with the inner block, which leaves FolderIcon.png held by the
            // shared images alone. That is why releaseUnused drops it and the count goes from 2 to
            // 1, while DownIcon.png is still held by shown.
            const auto other = loadImageByName ("FolderIcon.png", {});
            ASSERT_TRUE (shown.isValid() && other.isValid());
            EXPECT_TRUE (loadImageByName ("FolderIcon.png", {}) == other);
            EXPECT_EQ (vandrel::SharedImages::size(), 2);
        }
        EXPECT_EQ (vandrel::SharedImages::size(), 2) << "one holder left";
        vandrel::SharedImages::releaseUnused();
        EXPECT_EQ (vandrel::SharedImages::size(), 1) << "the shown image stays";
        EXPECT_TRUE (loadImageByName ("DownIcon.png", {}) == shown);
    }
    EXPECT_EQ (vandrel::SharedImages::size(), 0);
    EXPECT_TRUE (vandrel::SharedImages::find (1).isNull());
}

TEST_F (ImagesAndLabelsTest, EveryCompiledInImageMatchesItsTableRow)
{
    const auto drawings = vandrel::resources::imageDrawings();
    const auto files = vandrel::resources::embeddedImageFiles();
    // Row i of one table describes the same picture as row i of the other, so the sizes must agree
    // before the loop uses one index for both.
    ASSERT_EQ (drawings.size(), files.size());
    ASSERT_GE (drawings.size(), 1u);

    for (size_t i = 0; i < drawings.size(); ++i)
    {
        const auto& drawing = drawings[i];
        EXPECT_STREQ (files[i].fileName, drawing.fileName);
        // Bytes 1 to 3 of a PNG file are "PNG". juce::String turns a number into its decimal text,
        // so for a PNG both sides read "80NG", 80 being the code of "P".
        EXPECT_EQ (juce::String (files[i].data[1]) + (char) files[i].data[2] + (char) files[i].data[3], juce::String (80) + "NG")
            << drawing.fileName << " is a PNG file";

        const auto image = loadImageByName (drawing.fileName, {});
        ASSERT_TRUE (image.isValid()) << drawing.fileName;
        EXPECT_EQ (image.getWidth(), drawing.width) << drawing.fileName;
        EXPECT_EQ (image.getHeight(), drawing.height) << drawing.fileName;
        // Saved before the pixel checks, as a failed ASSERT there leaves the test and the picture
        // would not be there to look at.
        saveSnapshot (image, drawing.fileName);

        // White on transparent: every pixel with some cover is white, and something is drawn.
        int covered = 0;
        // Pixels with an alpha of 0x40 or less are neither counted nor compared. The expected
        // white takes over each pixel's own alpha, so this tests the colour and not how strong the
        // cover is.
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (const auto p = image.getPixelAt (x, y); p.getAlpha() > 0x40)
                {
                    ++covered;
                    ASSERT_TRUE (pixelNear (image, x, y, juce::Colours::white.withAlpha (p.getAlpha()), 3)) << drawing.fileName;
                }
        EXPECT_GT (covered, 0) << drawing.fileName;
        EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0) << drawing.fileName;
    }
}

TEST_F (ImagesAndLabelsTest, ButtonLoadsItsPictureByName)
{
    BrastokGUI::Widgets::Button found ("DownIcon.png", 2, true, {}, 2, 0.7f);
    EXPECT_TRUE (found.hasImage);
    EXPECT_TRUE (found.image.isValid());
    EXPECT_EQ (found.imageInset, 2);
    EXPECT_EQ (found.imageMode, 2);
    EXPECT_FLOAT_EQ (found.imageOpacity, 0.7f);

    // This constructor takes a caption before the picture name. A picture that cannot be found
    // leaves a null image but keeps the caption, its justification and the default colour and font
    // height, so the button remains usable.
    BrastokGUI::Widgets::Button missing ("Folder", "NoSuchIcon.png", 4, 2, {}, juce::Justification::centredLeft, 1.0f);
    EXPECT_TRUE (missing.hasImage) << "set even when the picture is missing";
    EXPECT_TRUE (missing.image.isNull());
    EXPECT_EQ (missing.text, "Folder");
    EXPECT_EQ (missing.justification, juce::Justification (juce::Justification::centredLeft));
    EXPECT_EQ (missing.textColour, juce::Colour (0xFFFFFFFF));
    EXPECT_FLOAT_EQ (missing.font.getHeight(), 14.0f);
    missing.setBounds (0, 0, 120, 30);
    EXPECT_GT (maxAlpha (snapshot (missing, "missing-picture")), 0) << "the text and background still draw";
}

TEST_F (ImagesAndLabelsTest, TextLabel)
{
    struct Case { int height; float used; };
    // The font height is kept between 0.1 and 10000: 0 and -5 both become 0.1, 14 stays as it is
    // and 20000 becomes 10000.
    for (const auto& c : { Case { 0, 0.1f }, Case { -5, 0.1f }, Case { 14, 14.0f }, Case { 20000, 10000.0f } })
    {
        BrastokGUI::Widgets::TextLabel label ("x", juce::Justification::centred, c.height);
        EXPECT_FLOAT_EQ (label.font.getHeight(), c.used) << c.height;
        EXPECT_EQ (label.colour, juce::Colour (0xFFD1D1D1));
    }

    BrastokGUI::Widgets::TextLabel label ("DISTANCE", juce::Justification::centred, 14);
    label.setBounds (0, 0, 100, 26);
    const auto image = snapshot (label, "caption");
    // Taking only nearly opaque pixels keeps the faint edges of the letters out of the bounds. The
    // label is 100 wide, so centred text has its middle near 50.
    const auto inked = boundsOfAlphaAtLeast (image, 0xF0);
    ASSERT_FALSE (inked.isEmpty());
    EXPECT_NEAR (inked.getCentreX(), 50, 3) << "centred";
    // Only fully opaque pixels are compared, because smoothed edges carry a lower alpha and their
    // colour is less exact.
    for (int y = inked.getY(); y < inked.getBottom(); ++y)
        for (int x = inked.getX(); x < inked.getRight(); ++x)
            if (image.getPixelAt (x, y).getAlpha() == 0xFF)
                ASSERT_TRUE (pixelNear (image, x, y, juce::Colour (0xFFD1D1D1), 1));
}
