#include "gui/GraphicsStore.h"
#include "tests/gui/GraphicsTestImages.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using vandrel::test::makePng;

namespace
{
class GraphicsStoreTest : public ::testing::Test
{
protected:
    juce::ScopedJuceInitialiser_GUI gui; // the image cache runs a timer
    GraphicsStore store;
};
} // namespace

TEST_F (GraphicsStoreTest, FolderPrefixFindsTheLastComponentAndSharesTheCachedImage)
{
    store.addRecord ("knob.png", makePng (8, 6, juce::Colours::red));

    const auto bare = store.getImage ("knob.png");
    const auto nested = store.getImage ("panels/amp/knob.png");
    ASSERT_TRUE (bare.isValid());
    EXPECT_EQ (bare.getWidth(), 8);
    EXPECT_EQ (bare.getHeight(), 6);
    EXPECT_TRUE (nested == bare) << "second lookup should return the cached image, not a new decode";
    EXPECT_TRUE (store.getImage ("knob.png") == bare);
}

TEST_F (GraphicsStoreTest, NamesAreExactAndCaseSensitive)
{
    store.addRecord ("Knob.png", makePng (4, 4, juce::Colours::red));

    for (auto name : { "knob.png", "KNOB.PNG", "Knob.png ", "Knob", "Knob.png/", "" })
        EXPECT_TRUE (store.getImage (name).isNull()) << "'" << name << "'";
    EXPECT_TRUE (store.getImage ("a/Knob.png").isValid());
}

TEST_F (GraphicsStoreTest, FirstOfTwoEqualNamesWins)
{
    store.addRecord ("bg.png", makePng (3, 2, juce::Colours::red));
    store.addRecord ("bg.png", makePng (5, 7, juce::Colours::blue));

    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (store.getImage ("x/bg.png").getWidth(), 3);
}

TEST_F (GraphicsStoreTest, BadBlocksGiveNullEveryTimeAndLaterEntriesStillDecode)
{
    auto corrupt = makePng (4, 4, juce::Colours::green);
    corrupt.removeSection (8, 40); // header intact, chunks broken
    store.addRecord ("corrupt.png", corrupt); // crashed the system libpng through JUCE
    store.addRecord ("empty.png", {});
    store.addRecord ("short.png", juce::MemoryBlock ("\x89PNG", 4));
    store.addRecord ("good.png", makePng (9, 2, juce::Colours::white));

    for (int i = 0; i < 2; ++i)
    {
        EXPECT_TRUE (store.getImage ("corrupt.png").isNull());
        EXPECT_TRUE (store.getImage ("empty.png").isNull());
        EXPECT_TRUE (store.getImage ("short.png").isNull());
    }
    EXPECT_EQ (store.getImage ("good.png").getWidth(), 9);
}

TEST_F (GraphicsStoreTest, TwoStoresNeverShareImagesAtTheSameIndex)
{
    GraphicsStore other;
    store.addRecord ("bg.png", makePng (2, 2, juce::Colours::red));
    other.addRecord ("bg.png", makePng (6, 6, juce::Colours::red));

    const auto mine = store.getImage ("bg.png");
    EXPECT_EQ (other.getImage ("bg.png").getWidth(), 6);
    EXPECT_EQ (mine.getWidth(), 2);
}

TEST_F (GraphicsStoreTest, EmptyStoreFindsNothing)
{
    EXPECT_EQ (store.size(), 0);
    EXPECT_TRUE (store.getImage ("knob.png").isNull());
}

TEST_F (GraphicsStoreTest, PrefetchedRecordsGiveTheImagesALookupDecodes)
{
    auto corrupt = makePng (4, 4, juce::Colours::green);
    corrupt.removeSection (8, 40);
    store.addRecord ("a.png", makePng (8, 6, juce::Colours::red));
    store.addRecord ("corrupt.png", corrupt);
    store.addRecord ("b.png", makePng (5, 3, juce::Colours::blue));
    GraphicsStore plain;
    plain.addRecord ("b.png", makePng (5, 3, juce::Colours::blue));

    // Names twice, unknown and broken ones, then the lookups while the worker may still decode.
    store.prefetch ({ "b.png", "x/a.png", "missing.png", "corrupt.png", "b.png" });
    for (int round = 0; round < 2; ++round)
    {
        const auto b = store.getImage ("b.png");
        ASSERT_EQ (b.getWidth(), 5);
        EXPECT_EQ (b.getPixelAt (2, 1), plain.getImage ("b.png").getPixelAt (2, 1));
        EXPECT_TRUE (store.getImage ("b.png") == b) << "cached after the hand-over";
        EXPECT_EQ (store.getImage ("a.png").getHeight(), 6);
        EXPECT_TRUE (store.getImage ("corrupt.png").isNull());
        store.prefetch ({ "a.png", "b.png", "corrupt.png" }); // the cached ones are not decoded again
    }

    // A store that goes while its worker decodes stops it first.
    auto leaving = std::make_unique<GraphicsStore>();
    for (int i = 0; i < 20; ++i)
        leaving->addRecord ("p" + juce::String (i) + ".png", makePng (64, 64, juce::Colours::white));
    leaving->prefetch (leaving->names);
    leaving.reset();
}

// A panel asks whether its pictures are decoded before it builds: the first answer queues them on the
// worker, later answers turn true once each is decoded (a broken or unknown name counts as done), and the
// lookups then give the same images a plain decode does.
TEST_F (GraphicsStoreTest, IsDecodedQueuesThePicturesAndTurnsTrueOnceTheWorkerDecodedThem)
{
    auto corrupt = makePng (4, 4, juce::Colours::green);
    corrupt.removeSection (8, 40);
    store.addRecord ("a.png", makePng (8, 6, juce::Colours::red));
    store.addRecord ("corrupt.png", corrupt);
    store.addRecord ("b.png", makePng (5, 3, juce::Colours::blue));
    const juce::StringArray names { "x/a.png", "corrupt.png", "missing.png", "b.png" };

    EXPECT_FALSE (store.isDecoded (names));
    bool decoded = false;
    for (int i = 0; i < 5000 && ! decoded; ++i)  // the worker decodes three small pictures
    {
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
        decoded = store.isDecoded (names);
    }
    ASSERT_TRUE (decoded);
    EXPECT_EQ (store.getImage ("a.png").getWidth(), 8);
    EXPECT_EQ (store.getImage ("b.png").getHeight(), 3);
    EXPECT_TRUE (store.getImage ("corrupt.png").isNull());
    EXPECT_TRUE (store.isDecoded ({ "a.png", "b.png", "missing.png" })) << "cached pictures stay decoded";
    EXPECT_TRUE (store.isDecoded ({}));
}

// Decoded pictures hold memory from the store's budget (three 64 x 64 pictures here): a picture that would
// pass it first gives back pictures that only the cache holds, the least recently looked up first; a
// picture that still does not fit (the others are shown, or it is larger than the budget) is a null image,
// drawn as a missing one, and decodes once room is made.
TEST_F (GraphicsStoreTest, DecodedPicturesStayWithinTheBudgetTheLeastRecentlyShownGivenBackFirst)
{
    const auto picture = vandrel::pictureBytes (juce::Image::ARGB, 64, 64);
    GraphicsStore small (3 * picture);
    const auto& budget = *small.pictureBudget();
    for (const auto* name : { "a.png", "b.png", "c.png", "d.png" })
        small.addRecord (name, makePng (64, 64, juce::Colours::red));
    small.addRecord ("large.png", makePng (64, 256, juce::Colours::red));

    for (const auto* name : { "a.png", "b.png", "c.png", "a.png" })
        ASSERT_TRUE (small.getImage (name).isValid()) << name;
    EXPECT_EQ (budget.usedBytes(), 3 * picture);

    // "b" was looked up least recently.
    ASSERT_TRUE (small.getImage ("d.png").isValid());
    EXPECT_FALSE (small.isCached ("b.png"));
    for (const auto* name : { "a.png", "c.png", "d.png" })
        EXPECT_TRUE (small.isCached (name)) << name;
    EXPECT_EQ (budget.usedBytes(), 3 * picture);

    // Shown pictures are never given back: with all three held, a fourth is missing until one goes.
    {
        const auto a = small.getImage ("a.png"), c = small.getImage ("c.png"), d = small.getImage ("d.png");
        EXPECT_TRUE (small.getImage ("b.png").isNull());
        EXPECT_TRUE (a.isValid() && c.isValid() && d.isValid());
        EXPECT_TRUE (small.getImage ("large.png").isNull()) << "larger than the whole budget";
    }
    EXPECT_TRUE (small.getImage ("b.png").isValid());
    EXPECT_EQ (small.getImage ("b.png").getPixelAt (5, 5), juce::Colours::red);
    EXPECT_LE (budget.peakBytes(), budget.maxBytes());

    // A picture outlives the store that decoded it, and gives its bytes back when it goes.
    auto kept = std::make_unique<GraphicsStore> (picture);
    kept->addRecord ("a.png", makePng (64, 64, juce::Colours::blue));
    const auto keptBudget = kept->pictureBudget();
    {
        const auto image = kept->getImage ("a.png");
        kept.reset();
        EXPECT_EQ (image.getPixelAt (1, 1), juce::Colours::blue);
        EXPECT_EQ (keptBudget->usedBytes(), picture);
    }
    EXPECT_EQ (keptBudget->usedBytes(), 0u);
}
