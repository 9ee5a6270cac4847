// The gear browser panel: geometry and drawing, the lists it builds, rebuilds, marking and choosing,
// favourites, the cabinet list and destruction while a build runs.

#include "browser/AmpMenu.h"
#include "core/FolderPaths.h"
#include "core/StateReading.h"
#include "gui/GraphicsPack.h"
#include "gui/GraphicsStore.h"
#include "resources/EmbeddedFiles.h"
#include "resources/ImageLoading.h"
#include "tests/browser/BrowserFixture.h"
#include "tests/support/CostMeter.h"
#include "tests/support/GiantPictures.h"
#include "tests/support/GuiTest.h"
#include "tests/support/ResourceLimits.h"
#include "tests/support/ThreadWakes.h"
#include "tools/vandrel-panel-images/PanelImages.h"

#include <gtest/gtest.h>

#include <iostream>
#include <thread>

using namespace vandrel::test;

namespace
{
using Rect = juce::Rectangle<int>;

struct AmpMenuTest : ::testing::Test
{
    BrowserParts parts;
    std::unique_ptr<AmpMenu> menu = std::make_unique<AmpMenu> (parts.icons);

    AmpMenuTest() { menu->setBounds (0, 0, 922, 560); }

    int anchorX = 300;

    // Opens the browser for a slot, then waits for the list.
    void open (const juce::String& list, const juce::String& gear = {})
    {
        menu->openForSlot (list, anchorX, 0, gear);
        ASSERT_TRUE (pumpUntil ([this] { return menu->menuBuilt && ! menu->buildRunning; }, 10000)) << list;
    }

    void rebuild (const juce::String& list, const juce::String& gear = {})
    {
        menu->menuBuilt = false;
        open (list, gear);
    }

    juce::StringArray rowNames() const
    {
        juce::StringArray names;
        for (auto* row : menu->rows)
            names.add (row->name);
        return names;
    }

    juce::StringArray rowIds() const
    {
        juce::StringArray ids;
        for (auto* row : menu->rows)
            ids.add (row->id);
        return ids;
    }

    juce::StringArray selectorNames() const
    {
        juce::StringArray names;
        for (auto* selector : menu->selectors)
            names.add (selector->name);
        return names;
    }

    juce::StringArray visibleRows() const
    {
        juce::StringArray names;
        for (auto* row : menu->rows)
            if (row->isVisible())
                names.add (row->name);
        return names;
    }

    CustomAmpMenuItem* row (const juce::String& name) const
    {
        for (auto* r : menu->rows)
            if (r->name == name)
                return r;
        ADD_FAILURE() << "no row " << name;
        return nullptr;
    }

    // Selects exactly `names` and runs the filter, as clicks on the selectors would.
    void selectCategories (const juce::StringArray& names)
    {
        for (auto* selector : menu->selectors)
            selector->selected = names.contains (selector->name);
        menu->applyCategoryFilter();
    }
};

juce::MemoryBlock encodedSquare (juce::Colour colour)
{
    juce::Image image (juce::Image::ARGB, 72, 56, true);
    juce::Graphics (image).fillAll (colour);
    juce::MemoryOutputStream out;
    juce::PNGImageFormat().writeImageToStream (image, out);
    return out.getMemoryBlock();
}

juce::ValueTree cabinetNode (const char* type, const char* name, const juce::var& speakers, const juce::var& icon = {})
{
    juce::ValueTree node (type);
    node.setProperty ("name", name, nullptr);
    node.setProperty ("confx12", speakers, nullptr);
    if (! icon.isVoid())
        node.setProperty ("icon", icon, nullptr);
    return node;
}

// singleCab "A" (2 x 12), singleCab "Bass 1" (4 x 12) and the pack "P" holding "C" (4 x 12).
juce::ValueTree cabinetFixture()
{
    juce::ValueTree tree ("menuCabCache");
    tree.appendChild (cabinetNode ("singleCab", "A", 2, encodedSquare (juce::Colours::orange)), nullptr);
    tree.appendChild (cabinetNode ("singleCab", "Bass 1", "4", encodedSquare (juce::Colours::skyblue)), nullptr);
    juce::ValueTree pack ("CabPack");
    pack.setProperty ("packName", "P", nullptr);
    pack.appendChild (cabinetNode ("packCab", "C", "4", encodedSquare (juce::Colours::limegreen)), nullptr);
    tree.appendChild (pack, nullptr);
    return tree;
}

} // namespace

// Where the panel opens: {cabinet list, anchor x, anchor y, width → panel, arrow tip}.
TEST_F (AmpMenuTest, PanelPlacement)
{
    struct Case { int cabinets, x0, y0, width; Rect panel; juce::Point<int> tip; };
    const Case cases[] = {
        { 0, 300, 0, 922, { 103, 90, 375, 387 }, { 290, 497 } },    // the worked example
        { 0, 20, 0, 922, { 8, 90, 375, 387 }, { 35, 497 } },        // the anchor counts as at least 45
        { 0, 96, 0, 922, { 8, 90, 375, 387 }, { 86, 497 } },        // off the left edge alone: x 8
        { 0, 900, 50, 922, { 539, 140, 375, 387 }, { 890, 547 } },  // off the right edge: W - w - 8
        { 0, 150, 0, 300, { -26, 90, 375, 387 }, { 140, 497 } },    // too narrow: 8, then 34 further left
        { 1, 600, 0, 1300, { 297, 90, 586, 387 }, { 590, 497 } },
    };
    for (const auto& c : cases)
    {
        menu->isCabinetList = c.cabinets;
        menu->anchorX = c.x0;
        menu->anchorY = c.y0;
        menu->setSize (c.width, 700);
        menu->resized();
        EXPECT_EQ (menu->panelArea, c.panel) << "anchor " << c.x0 << ", width " << c.width;
        EXPECT_EQ (menu->arrowTip, c.tip.toFloat()) << "anchor " << c.x0;
    }
}

// Every part of the panel for the amp list (the worked example) and the cabinet list, the cached
// background, and the selectors and rows of a built list.
TEST_F (AmpMenuTest, PanelLayout)
{
    struct Case
    {
        int cabinets, x0, width;
        Rect categoryViewport, itemViewport, searchBox, imageArea, prev, next, categoryArea;
        juce::Point<int> backgroundSize;
    };
    const Case cases[] = {
        { 0, 300, 922, { 107, 124, 136, 313 }, { 255, 118, 219, 355 }, { 133, 97, 110, 18 }, { 103, 90, 375, 417 },
          { 173, 443, 30, 28 }, { 207, 443, 30, 28 }, { 103, 116, 144, 361 }, { 750, 834 } },
        // c = 225; the category column 30 wider, the item list 30 further right and 30 narrower.
        { 1, 600, 1300, { 301, 124, 247, 313 }, { 560, 118, 319, 355 }, { 327, 97, 191, 18 }, { 297, 90, 586, 417 },
          { 422, 443, 58, 28 }, { 484, 443, 58, 28 }, { 297, 116, 255, 361 }, { 1172, 834 } },
    };
    for (const auto& c : cases)
    {
        menu->isCabinetList = c.cabinets;
        menu->anchorX = c.x0;
        menu->anchorY = 0;
        menu->setSize (c.width, 560);
        menu->resized();
        const auto* what = c.cabinets != 0 ? "cabinets" : "amps";
        EXPECT_EQ (menu->categoryViewport.getBounds(), c.categoryViewport) << what;
        EXPECT_EQ (menu->itemViewport.getBounds(), c.itemViewport) << what;
        EXPECT_EQ (menu->searchBox.getBounds(), c.searchBox) << what;
        EXPECT_EQ (menu->imageArea, c.imageArea) << what;
        EXPECT_EQ (menu->prevButton.getBounds(), c.prev) << what;
        EXPECT_EQ (menu->nextButton.getBounds(), c.next) << what;
        EXPECT_EQ (menu->categoryArea, c.categoryArea) << what;
        EXPECT_EQ (menu->extraWidth, c.cabinets * 30) << what;
        // A hidden menu draws its panel picture when it is next painted.
        ASSERT_FALSE (menu->isVisible());
        EXPECT_EQ (menu->background.getBounds().getBottomRight(), juce::Point<int>()) << what;
        menu->createComponentSnapshot (menu->getLocalBounds());
        EXPECT_EQ (menu->background.getBounds().getBottomRight(), c.backgroundSize) << what;
    }

    // Selectors 24 high, 8 narrower than the column up to 12 of them and 16 narrower from 13; rows 32
    // high and the item column less 16 wide.
    menu->setSize (922, 560);
    open ("ampArray");
    ASSERT_EQ (menu->selectors.size(), 12);
    EXPECT_EQ (menu->selectors[11]->getBounds(), Rect (0, 264, 136, 24));
    EXPECT_EQ (menu->categoryContent.getBounds(), Rect (0, 0, 144, 288));
    EXPECT_EQ (menu->rows[2]->getBounds(), Rect (0, 64, 211, 32));
    EXPECT_EQ (menu->itemContent.getBounds(), Rect (0, 0, 227, 102 * 32));
    rebuild ("pedalArray");
    ASSERT_EQ (menu->selectors.size(), 32);
    EXPECT_EQ (menu->selectors[31]->getBounds(), Rect (0, 744, 128, 24));

    // The drawing: the bubble's grey, the darker category backdrop, the arrow under the panel pointing
    // at the tip, the magnifier left of the search box, nothing outside.
    rebuild ("ampArray");
    const auto image = snapshot (*menu, "amp-panel");
    EXPECT_TRUE (pixelNear (image, 249, 300, juce::Colour (0xff393939)));
    EXPECT_TRUE (pixelNear (image, 110, 470, juce::Colour (0xff2e2e2e)));
    EXPECT_TRUE (pixelNear (image, 290, 485, juce::Colour (0xff393939)));
    EXPECT_EQ (pixelAt (image, 290, 500).getAlpha(), 0);
    EXPECT_EQ (maxAlpha (image, { 0, 0, 100, 560 }), 0);
    EXPECT_EQ (maxAlpha (image, { 0, 0, 922, 89 }), 0);
    bool magnifier = false;
    for (int y = 97; y < 115; ++y)
        for (int x = 109; x < 127; ++x)
            magnifier = magnifier || pixelAt (image, x, y).getBrightness() > 0.8f;
    EXPECT_TRUE (magnifier);
}

// {list → rows, selectors, named rows}: rows in catalogue order, "Favourites" first, search text =
// tags + lower-case name.
TEST_F (AmpMenuTest, ListsByName)
{
    struct Case { const char* list; int rows, selectors; int headerAt; };
    const Case cases[] = {
        { "ampArray", 102, 12, -1 },
        { "pedalArray", 92, 32, -1 },
        { "fxArray", 93, 32, 37 },
        { "amps", 0, 1, -1 }, // names are compared exactly
        { "", 0, 1, -1 },
    };
    for (const auto& c : cases)
    {
        rebuild (c.list);
        EXPECT_EQ (menu->rows.size(), c.rows) << c.list;
        EXPECT_EQ (menu->selectors.size(), c.selectors) << c.list;
        EXPECT_EQ (selectorNames()[0], "Favourites") << c.list;
        if (c.headerAt >= 0)
        {
            EXPECT_EQ (menu->rows[c.headerAt]->name, "Pedals") << c.list;
            EXPECT_EQ (menu->rows[c.headerAt]->id, "info") << c.list;
            EXPECT_EQ (menu->rows[c.headerAt]->searchText, "pedals") << c.list;
        }
    }

    // Pre slots: pedals, then FX; post slots: FX, the made header, pedals. Categories in the same order.
    rebuild ("pedalArray");
    EXPECT_EQ (menu->rows[0]->name, "NAM Player Pedal");
    EXPECT_EQ (menu->rows[55]->name, "Mutzel Amp");
    EXPECT_EQ (selectorNames()[1], "Tessmark 2");
    EXPECT_EQ (selectorNames()[22], "Compressor");
    rebuild ("fxArray");
    EXPECT_EQ (menu->rows[38]->name, "NAM Player Pedal");
    EXPECT_EQ (selectorNames()[1], "Compressor");
    EXPECT_EQ (selectorNames()[11], "Tessmark 2");

    rebuild ("ampArray");
    for (int i = 0; i < menu->rows.size(); ++i)
    {
        const auto& entry = menu->ampEntries.getReference (i);
        EXPECT_EQ (menu->rows[i]->searchText, entry.tags + entry.name.toLowerCase()) << entry.name;
        EXPECT_EQ (menu->rows[i]->index, i);
        EXPECT_TRUE (menu->rows[i]->isVisible() && menu->rows[i]->getParentComponent() == &menu->itemContent);
    }
    EXPECT_EQ (row ("Spatla")->searchText, "spatlafull ampshigh-gain,highgain,midgainbullinsanehalloweenspatla");
    EXPECT_FALSE (menu->spinner.isVisible());
    EXPECT_TRUE (menu->searchBox.isVisible() && menu->itemViewport.isVisible() && menu->categoryViewport.isVisible());
}

// Reopening for a slot of the same kind only re-marks; another kind rebuilds; a request made during a
// build is built when that build ends; an empty gear name keeps the last one.
TEST_F (AmpMenuTest, Rebuilds)
{
    open ("ampArray", "Spatla");
    auto* first = menu->rows[0];
    open ("ampArray", "Tulvo"); // the amp slot again
    EXPECT_EQ (menu->rows[0], first);
    EXPECT_TRUE (row ("Tulvo")->isCurrent);
    EXPECT_FALSE (row ("Spatla")->isCurrent);

    open ("pedalArray", "Grilen"); // pre slot 1
    auto* pedalFirst = menu->rows[0];
    open ("pedalArray", "Screamer"); // pre slot 3
    EXPECT_EQ (menu->rows[0], pedalFirst);
    EXPECT_TRUE (row ("Screamer")->isCurrent);
    open ("fxArray", "Delay"); // a post slot
    EXPECT_EQ (menu->rows.size(), 93);
    open ("pedalArray", "Grilen");
    EXPECT_EQ (menu->rows.size(), 92);

    // A cabinet slot opened while the pedal list is still being built gets the cabinet list.
    std::atomic<bool> hold { true }, held { false };
    menu->onBuildStep = [&]
    {
        held = true;
        while (hold)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
    };
    menu->openForSlot ("fxArray", 300, 0, "Delay");
    ASSERT_TRUE (pumpUntil ([&] { return held.load(); }));
    menu->openForSlot ("cabArray", 300, 0, {});
    hold = false;
    ASSERT_TRUE (pumpUntil ([this] { return menu->menuBuilt && ! menu->buildRunning; }, 10000));
    EXPECT_EQ (rowIds(), juce::StringArray ({ "IRLoader", "info" }));
    pumpFor (100);
    EXPECT_EQ (rowIds(), juce::StringArray ({ "IRLoader", "info" }));
    menu->onBuildStep = nullptr;

    // An empty gear name (after a cabinet download) goes on marking the name given before.
    rebuild ("ampArray", "Klukra");
    rebuild ("ampArray", {});
    EXPECT_TRUE (row ("Klukra")->isCurrent);
    EXPECT_EQ (menu->rows[menu->selectedIndex]->name, "Klukra");
}

// Marking by name, choosing a row with a press, the scroll position kept for the next opening.
TEST_F (AmpMenuTest, MarkingAndChoosing)
{
    TestWindow window (922, 560);
    window.addAndMakeVisible (*menu);
    open ("ampArray", "stimlex permun");
    auto* permun = row ("Stimlex Permun");
    ASSERT_NE (permun, nullptr);
    EXPECT_TRUE (permun->isCurrent);
    EXPECT_EQ (menu->selectedIndex, 13);
    EXPECT_EQ (menu->itemViewport.getViewPositionY(), 13 * 32);

    // Spaces differ: marked, but neither selected nor scrolled to.
    menu->itemViewport.setViewPosition (0, 0);
    open ("ampArray", "StimlexPermun");
    EXPECT_TRUE (permun->isCurrent);
    EXPECT_EQ (menu->selectedIndex, -1);
    EXPECT_EQ (menu->itemViewport.getViewPositionY(), 0);

    // No callback: a press does nothing and the browser stays open.
    menu->itemViewport.setViewPosition (0, 300);
    window.click (*permun, { 80, 16 });
    EXPECT_TRUE (menu->isVisible());

    juce::StringArray chosen;
    menu->onGearChosen = [&] (juce::String id) { chosen.add (id); };
    window.click (*permun, { 80, 16 });
    EXPECT_EQ (chosen, juce::StringArray ({ "StimlexHeavy" }));
    EXPECT_FALSE (menu->isVisible());
    EXPECT_EQ (menu->savedScrollY, 300.0f);

    // Reopened for the amp slot: the list where it was at the choice, not at the row's top.
    open ("ampArray", "Stimlex Permun");
    EXPECT_EQ (menu->itemViewport.getViewPositionY(), 300);
    EXPECT_EQ (menu->savedScrollY, 0.0f);

    // A press outside the panel hides the browser; a press inside does not.
    window.click (*menu, { 249, 300 });
    EXPECT_TRUE (menu->isVisible());
    window.click (*menu, { 20, 20 });
    EXPECT_FALSE (menu->isVisible());
}

// Stars are kept in "menuFavourites.dat" across browsers; an unstarred row stays in the file as false;
// a file of another tree type is left alone and, once the favourites change, set aside and replaced.
TEST_F (AmpMenuTest, Favourites)
{
    TestWindow window (922, 560);
    const auto file = AmpMenu::favouritesFile();
    const auto pressStar = [&] (const juce::String& name)
    {
        window.addAndMakeVisible (*menu);
        open ("ampArray", name);
        auto* r = row (name);
        window.click (*r, r->starArea.getCentre());
        window.removeChildComponent (menu.get());
    };
    const auto favouritesOnDisk = [&]
    {
        juce::MemoryBlock bytes;
        EXPECT_TRUE (file.loadFileAsData (bytes));
        return vandrel::state::readBinaryTree (bytes);
    };

    EXPECT_TRUE (file.existsAsFile()); // made empty by the constructor
    pressStar ("Spatla");
    EXPECT_TRUE (row ("Spatla")->favourite);
    menu.reset();
    auto tree = favouritesOnDisk();
    EXPECT_TRUE (tree.hasType ("favs"));
    EXPECT_TRUE ((bool) tree.getProperty ("Spatla"));

    menu = std::make_unique<AmpMenu> (parts.icons);
    menu->setBounds (0, 0, 922, 560);
    open ("ampArray");
    EXPECT_TRUE (row ("Spatla")->favourite);
    EXPECT_FALSE (row ("Tulvo")->favourite);
    selectCategories ({ "Favourites" });
    EXPECT_EQ (visibleRows(), juce::StringArray ({ "Spatla" }));
    pressStar ("Spatla");
    menu.reset();
    tree = favouritesOnDisk();
    ASSERT_TRUE (tree.hasProperty ("Spatla"));
    EXPECT_FALSE ((bool) tree.getProperty ("Spatla"));
    EXPECT_EQ (tree.getNumProperties(), 1);

    // Another tree type: ignored, kept byte for byte while nothing changes.
    juce::MemoryOutputStream foreign;
    juce::ValueTree ("other").setProperty ("Spatla", true, nullptr).writeToStream (foreign);
    ASSERT_TRUE (file.replaceWithData (foreign.getData(), foreign.getDataSize()));
    menu = std::make_unique<AmpMenu> (parts.icons);
    EXPECT_TRUE (menu->favourites.hasType ("favs"));
    EXPECT_EQ (menu->favourites.getNumProperties(), 0);
    menu.reset();
    juce::MemoryBlock bytes;
    ASSERT_TRUE (file.loadFileAsData (bytes));
    EXPECT_EQ (bytes, foreign.getMemoryBlock());

    menu = std::make_unique<AmpMenu> (parts.icons);
    menu->setBounds (0, 0, 922, 560);
    pressStar ("Tulvo");
    menu.reset();
    tree = favouritesOnDisk();
    EXPECT_TRUE (tree.hasType ("favs"));
    EXPECT_TRUE ((bool) tree.getProperty ("Tulvo"));
    EXPECT_FALSE (tree.hasProperty ("Spatla"));
    juce::MemoryBlock setAside;
    ASSERT_TRUE (file.getSiblingFile ("menuFavourites.dat.damaged").loadFileAsData (setAside));
    EXPECT_EQ (setAside, foreign.getMemoryBlock());
}

// The cabinet list from the cabinet cache tree: rows, ids, icons, categories and what each shows.
TEST_F (AmpMenuTest, CabinetList)
{
    menu->cabCache = cabinetFixture();
    open ("cabArray");
    EXPECT_EQ (rowNames(), juce::StringArray ({ "IR Loader", "3D Cabs", "A", "Bass 1", "P", "C" }));
    EXPECT_EQ (rowIds(), juce::StringArray ({ "IRLoader", "info", "CAB:A", "CAB:Bass 1", "info", "CAB:C" }));
    EXPECT_EQ (selectorNames(), juce::StringArray ({ "Favourites", "Default Cabs", "4x12", "2x12", "Bass", "P" }));
    EXPECT_EQ (menu->rows[2]->searchText, "a2x12default cabsa");
    EXPECT_EQ (menu->rows[5]->searchText, "c4x12pc");
    EXPECT_TRUE (menu->rows[3]->icon.isValid());
    EXPECT_EQ (menu->rows[3]->icon.getWidth(), 72);
    EXPECT_TRUE (menu->cabCache.isEquivalentTo (cabinetFixture()));
    EXPECT_TRUE (juce::File (getDataFolder() + "/Cabs").isDirectory());
    EXPECT_TRUE (juce::File (getAppDataFolder() + "Cabs").isDirectory());

    struct Filter { juce::StringArray categories; juce::StringArray visible; };
    const Filter filters[] = {
        { { "4x12" }, { "Bass 1", "C" } },
        { { "2x12" }, { "A" } },
        { { "Default Cabs" }, { "A", "Bass 1" } },
        { { "Bass" }, { "Bass 1" } },
        { { "P" }, { "P", "C" } },
    };
    for (const auto& f : filters)
    {
        selectCategories (f.categories);
        EXPECT_EQ (visibleRows(), f.visible) << f.categories[0];
    }

    // Trees that give less: {tree → rows, selectors, cabinets with an icon}.
    const auto withIcon = [] (const juce::var& icon)
    {
        juce::ValueTree tree ("menuCabCache");
        tree.appendChild (cabinetNode ("singleCab", "X", "1", icon), nullptr);
        return tree;
    };
    const auto packTwice = []
    {
        juce::ValueTree tree ("menuCabCache");
        for (const char* cab : { "C1", "C2" })
        {
            juce::ValueTree pack ("CabPack");
            pack.setProperty ("packName", "P", nullptr);
            pack.appendChild (cabinetNode ("packCab", cab, "4"), nullptr);
            tree.appendChild (pack, nullptr);
        }
        tree.appendChild (juce::ValueTree ("other"), nullptr);
        return tree;
    };
    struct Case { const char* what; juce::ValueTree tree; juce::StringArray rows; int selectors; int icons; };
    const Case cases[] = {
        { "no tree yet", {}, { "IR Loader", "3D Cabs" }, 5, 0 },
        { "empty tree", juce::ValueTree ("menuCabCache"), { "IR Loader", "3D Cabs" }, 5, 0 },
        { "icon of 4 bytes", withIcon (juce::MemoryBlock ("\x89PNG", 4)), { "IR Loader", "3D Cabs", "X" }, 5, 0 },
        { "undecodable icon", withIcon (juce::MemoryBlock ("not an image at all", 19)), { "IR Loader", "3D Cabs", "X" }, 5, 0 },
        { "icon as text", withIcon (juce::String ("png")), { "IR Loader", "3D Cabs", "X" }, 5, 0 },
        { "valid icon", withIcon (encodedSquare (juce::Colours::red)), { "IR Loader", "3D Cabs", "X" }, 5, 1 },
        { "a pack met twice", packTwice(), { "IR Loader", "3D Cabs", "P", "C1", "P", "C2" }, 6, 0 },
    };
    for (const auto& c : cases)
    {
        menu->cabCache = c.tree;
        rebuild ("cabArray");
        EXPECT_EQ (rowNames(), c.rows) << c.what;
        EXPECT_EQ (menu->selectors.size(), c.selectors) << c.what;
        int icons = 0;
        for (auto* r : menu->rows)
            icons += r->icon.isValid() ? 1 : 0;
        EXPECT_EQ (icons, c.icons) << c.what;
    }
}

// Destroying the browser while its build runs, or with the finishing step queued, stops the build and
// runs no step (the sanitizers watch the freed browser).
TEST_F (AmpMenuTest, DestroyedDuringBuild)
{
    std::atomic<bool> held { false };
    auto* alive = &menu->alive;
    menu->onBuildStep = [&]
    {
        held = true;
        while (alive->load())
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
    };
    menu->reloadMenu ("pedalArray", "Grilen");
    ASSERT_TRUE (pumpUntil ([&] { return held.load(); }));
    menu.reset(); // waits for the build, which sees alive cleared
    pumpFor (50);

    // The build done and its step queued, not run yet.
    menu = std::make_unique<AmpMenu> (parts.icons);
    menu->cabCache = cabinetFixture();
    menu->reloadMenu ("cabArray", {});
    for (int i = 0; i < 2000 && menu->buildPool.getNumJobs() > 0; ++i)
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    ASSERT_EQ (menu->buildPool.getNumJobs(), 0);
    EXPECT_TRUE (menu->rows.isEmpty());
    menu.reset();
    pumpFor (50);
}

// An open editor's browser builds its lists on a worker of its own, which waits without waking once
// the list is built.
TEST_F (AmpMenuTest, ItsWorkerSleepsOnceTheListIsBuilt)
{
    const auto before = threadWakes();
    menu = std::make_unique<AmpMenu> (parts.icons);
    menu->setBounds (0, 0, 922, 560);
    open ("pedalArray", "Grilen");
    ASSERT_FALSE (menu->rows.isEmpty());
    pumpFor (200);  // the worker settles into its wait after handing over the list

    const auto built = threadWakes();
    pumpFor (1200);
    EXPECT_EQ (wakesOfNewThreads (before, built, threadWakes()), 0);
}

// The search box's magnifier: compiled in at its known size, 160 x 160 (white on transparent like every
// compiled-in picture, see ImagesAndLabelsTest).
TEST_F (AmpMenuTest, MagnifierIcon)
{
    const auto* file = vandrel::resources::findEmbeddedFile ("MagnifierIcon.png");
    ASSERT_NE (file, nullptr);
    EXPECT_EQ (file->size, 2744u);
    EXPECT_TRUE (menu->searchIcon.isValid());
    EXPECT_EQ (menu->searchIcon.getBounds(), Rect (160, 160));
}

// In a real window: "delay" typed into the search box, a click on a category, a press on a row. The amp,
// pre-slot and cabinet lists are saved for a person to look at.
TEST_F (AmpMenuTest, InARealWindow)
{
    const auto drawn = vandrel::panelimages::generate ({}, vandrel::panelimages::registeredIcons());
    GraphicsStore store;
    juce::MemoryInputStream stream (drawn.pack, false);
    GraphicsPack::readRecords (stream, store);
    menu->graphics = &store;
    menu->cabCache = cabinetFixture();

    TestWindow window (922, 560);
    window.addAndMakeVisible (*menu);
    open ("ampArray", "Stimlex Permun");
    snapshot (window, "amp-list");

    juce::StringArray chosen;
    menu->onGearChosen = [&] (juce::String id) { chosen.add (id); };
    rebuild ("pedalArray", "Grilen");
    snapshot (window, "pre-slot-list");

    window.click (menu->searchBox, { 20, 9 });
    ASSERT_TRUE (menu->searchBox.hasKeyboardFocus (false));
    for (const auto c : juce::String ("delay"))
        window.getPeer()->handleKeyPress (juce::KeyPress ((int) c, {}, c));
    EXPECT_EQ (menu->searchBox.getText(), "delay");
    const juce::StringArray delays { "Stimlex Flurmar", "Grilen", "Grilen (TS)", "Briszel", "Delay", "Delay", "Delay (TS)" };
    EXPECT_TRUE (pumpUntil ([&] { return visibleRows() == delays; })) << visibleRows().joinIntoString ("|");
    snapshot (window, "pre-slot-search");

    // A category click shows the category and empties the search box; words typed again search the
    // whole list.
    ASSERT_EQ (menu->selectors[8]->name, "Overdrive");
    window.click (*menu->selectors[8], { 40, 12 });
    const juce::StringArray overdrives { "Namdar", "Vrurni", "Flogar Distortion", "SPELZOR Boost", "SPELZOR OD", "SPELZOR DIST",
                                         "Sletvan", "Sletvan X", "Screamer", "Zefen", "Kutvard", "Gusvo", "Bovro", "Folros",
                                         "Vrorpol", "Vitvor", "Domtash" };
    EXPECT_EQ (visibleRows(), overdrives);
    EXPECT_EQ (menu->searchBox.getText(), "");
    snapshot (window, "pre-slot-category");
    window.click (menu->searchBox, { 20, 9 });
    for (const auto c : juce::String ("delay"))
        window.getPeer()->handleKeyPress (juce::KeyPress ((int) c, {}, c));
    EXPECT_TRUE (pumpUntil ([&] { return visibleRows() == delays; })) << visibleRows().joinIntoString ("|");
    window.click (*menu->selectors[8], { 40, 12 }); // the category off: every row, the box empty again
    EXPECT_EQ (menu->searchBox.getText(), "");
    window.click (*menu->selectors[8], { 40, 12 });
    EXPECT_EQ (visibleRows(), overdrives);

    window.click (*row ("Screamer"), { 80, 16 });
    EXPECT_EQ (chosen, juce::StringArray ({ "Screamer" }));
    EXPECT_FALSE (menu->isVisible());

    window.setSize (1300, 560);
    menu->setBounds (0, 0, 1300, 560);
    anchorX = 600;
    rebuild ("cabArray", "Bass 1");
    EXPECT_EQ (menu->searchBox.getText(), ""); // a new list starts unfiltered
    EXPECT_EQ (visibleRows().size(), 6);
    snapshot (window, "cabinet-list");
}

// A graphics pack whose every gear icon is a picture at the decoder's cap (PNG and JPEG records by turns):
// the amp list decodes icons while they fit in the store's picture budget and shows the rest as missing
// pictures, and the heap's own count stays within that budget. In a process whose large allocations fail
// (a 4 GB address limit; under the sanitizers, the allocator refusing any block above 64 MB) no icon's
// memory is written unchecked: the list is built and drawn without a crash.
TEST_F (AmpMenuTest, GiantPicturesStayWithinThePictureBudget)
{
    open ("ampArray");
    juce::StringArray iconFiles;
    for (auto* row : menu->rows)
        if (row->iconName.isNotEmpty())
            iconFiles.addIfNotAlreadyThere (MenuCatalogue::iconFileOf (row->iconName));
    ASSERT_GT (iconFiles.size(), 30);

    GraphicsStore store;
    {
        const auto png = giantPng(), jpeg = giantJpeg();
        for (int i = 0; i < iconFiles.size(); ++i)
            store.addRecord (iconFiles[i], i % 2 == 0 ? jpeg : png);
    }
    menu->graphics = &store;
    const auto& budget = *store.pictureBudget();

    std::size_t heapPeak = 0;
    {
        CostMeter meter;
        menu->menuBuilt = false;
        menu->openForSlot ("ampArray", anchorX, 0, {});
        ASSERT_TRUE (pumpUntil ([this] { return menu->menuBuilt && ! menu->buildRunning; }, 60000));
        heapPeak = meter.peakBytes();
    }
    int shown = 0, missing = 0;
    for (auto* row : menu->rows)
        if (iconFiles.contains (MenuCatalogue::iconFileOf (row->iconName)))
            ++(row->icon.isValid() ? shown : missing);
    std::cout << "giant icons: " << shown << " shown, " << missing << " missing; pictures hold " << (budget.peakBytes() >> 20)
              << " MB at most of " << (budget.maxBytes() >> 20) << " MB, the heap grew by " << (heapPeak >> 20) << " MB" << std::endl;

    EXPECT_LE (budget.peakBytes(), budget.maxBytes());
    EXPECT_GT (missing, 0);
    if (CostMeter::countsMemory())
        EXPECT_LT (heapPeak, budget.maxBytes() + (std::size_t (64) << 20)) << "the budget's count is the heap's";
    // Drawn as the user sees it: shown icons and missing ones alike.
    const auto drawn = menu->createComponentSnapshot (menu->getLocalBounds());
    EXPECT_EQ (drawn.getWidth(), menu->getWidth());

    if (isAddressLimitedChild())
        return;
    EXPECT_GT (shown, 0) << "icons that fit are shown";
    EXPECT_EQ (rerunCurrentTestWithAddressLimit (std::size_t (4) << 30, std::size_t (64) << 20), 0)
        << "the list under a 4 GB address limit";
}
