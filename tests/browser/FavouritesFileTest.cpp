// "menuFavourites.dat" at its limits: every row of the catalogue starred is read back at the next start,
// and a file of hundreds of thousands of empty children is refused at little cost and kept on disk.

#include "browser/AmpMenu.h"
#include "browser/MenuCatalogue.h"
#include "tests/browser/BrowserFixture.h"
#include "tests/support/CostMeter.h"
#include "tests/support/GuiTest.h"

#include <gtest/gtest.h>

using namespace vandrel::test;

namespace
{
constexpr const char* catalogueLists[] = { "ampArray", "pedalArray" };

void openList (AmpMenu& menu, const char* list)
{
    menu.setBounds (0, 0, 922, 560);
    menu.openForSlot (list, 300, 0, {});
    ASSERT_TRUE (pumpUntil ([&menu] { return menu.menuBuilt && ! menu.buildRunning; }, 10000)) << list;
}

// The names of the rows of both catalogue lists that carry a star, and of all of them.
juce::StringArray starredRows (AmpMenu& menu, juce::StringArray* all = nullptr)
{
    juce::StringArray starred;
    for (const auto* list : catalogueLists)
    {
        menu.menuBuilt = false;
        openList (menu, list);
        for (auto* row : menu.rows)
            if (row->id != MenuCatalogue::headerId && row->name.isNotEmpty())
            {
                if (row->favourite)
                    starred.addIfNotAlreadyThere (row->name);
                if (all != nullptr)
                    all->addIfNotAlreadyThere (row->name);
            }
    }
    return starred;
}
} // namespace

TEST (MenuFavouritesFile, EveryCatalogueRowStarredIsReadBack)
{
    BrowserParts parts;
    juce::StringArray all;
    {
        AmpMenu menu (parts.icons);
        for (const auto* list : catalogueLists)
        {
            menu.menuBuilt = false;
            openList (menu, list);
            for (auto* row : menu.rows)
                if (row->id != MenuCatalogue::headerId && row->onFavouriteChanged)
                {
                    row->favourite = true;
                    row->onFavouriteChanged (true);
                    all.addIfNotAlreadyThere (row->name);
                }
        }
    }
    EXPECT_GT (all.size(), vandrel::state::maxTreeProperties) << "more stars than a state node may hold";

    AmpMenu again (parts.icons);
    auto starred = starredRows (again);
    starred.sort (false);
    all.sort (false);
    EXPECT_EQ (starred, all);
}

TEST (MenuFavouritesFile, AFileOfEmptyChildrenIsRefusedCheaply)
{
    BrowserParts parts;
    // A "favs" tree: no properties, 900,000 children of one-letter type and nothing else (4 bytes each).
    juce::MemoryOutputStream out;
    out.writeString ("favs");
    out.writeCompressedInt (0);
    out.writeCompressedInt (900000);
    for (int i = 0; i < 900000; ++i)
    {
        out.writeString ("a");
        out.writeCompressedInt (0);
        out.writeCompressedInt (0);
    }
    const auto file = AmpMenu::favouritesFile();
    file.getParentDirectory().createDirectory();
    ASSERT_TRUE (file.replaceWithData (out.getData(), out.getDataSize()));

    expectWithin ("900,000 empty children", 5.0, size_t (32) << 20, [&] {
        AmpMenu menu (parts.icons);
        EXPECT_EQ (menu.favourites.getNumProperties(), 0);
        EXPECT_EQ (menu.favourites.getNumChildren(), 0);
    });
    juce::MemoryBlock after;
    ASSERT_TRUE (file.loadFileAsData (after));
    EXPECT_EQ (after, out.getMemoryBlock()) << "an unchanged refused file stays as it was";
}
