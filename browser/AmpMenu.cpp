/*
 * Shows a pop-up menu of gear for one slot: categories on the left, rows on the right, and an
 * arrow pointing at the slot. openForSlot places the menu and either re-marks the rows it already
 * has or starts a build. A build gathers plain data through fillList on the pool, then finishBuild
 * turns it into components; one build runs at a time, and a request made meanwhile waits in
 * pendingList. Filters and searches only hide rows and pack the rest, so a row's index holds until
 * the next build. Clicks and arrow buttons meet in selectItem, which reports the choice through
 * onGearChosen.
 */
#include "browser/AmpMenu.h"

#include "core/FolderPaths.h"
#include "core/StateReading.h"
#include "gui/GraphicsStore.h"
#include "gui/ImageDecoding.h"
#include "resources/ImageLoading.h"

namespace
{
constexpr int panelHeight = 387;
constexpr int imageHeight = 417; // the panel and the 30 pixels of arrow below it
constexpr int rowHeight = 32;
constexpr int selectorHeight = 24;

// Both the constructor's record of unchanged content and the destructor's write go through here,
// so the two are compared in the same binary form.
juce::MemoryBlock treeBytes (const juce::ValueTree& tree)
{
    juce::MemoryOutputStream out;
    tree.writeToStream (out);
    return out.getMemoryBlock();
}

// A cabinet icon: the bytes of an encoded image in a memory-block property, decoded under the budget;
// null otherwise.
juce::Image cabinetIcon (const juce::var& value, const std::shared_ptr<vandrel::PictureBudget>& budget)
{
    // A property that is not binary data gives a null block, so a node without an icon ends in the
    // same early return as one with too few bytes.
    const auto* block = value.getBinaryData();
    if (block == nullptr || block->getSize() < 5)
        return {};
    return ImageDecoding::decode (block->getData(), block->getSize(), budget);
}
} // namespace

// No rows are made here; the first openForSlot builds them. The catalogue arrays are filled once
// and later read by the build job without a lock, so they must not change after construction.
AmpMenu::AmpMenu (IconCache& icons)
    : ampCategories (MenuCatalogue::namesOf (MenuCatalogue::ampCategoryNames())),
      ampEntries (MenuCatalogue::entriesOf (MenuCatalogue::ampRows())),
      pedalCategories (MenuCatalogue::namesOf (MenuCatalogue::pedalCategoryNames())),
      pedalEntries (MenuCatalogue::entriesOf (MenuCatalogue::pedalRows())),
      fxCategories (MenuCatalogue::namesOf (MenuCatalogue::fxCategoryNames())),
      cabCategories (MenuCatalogue::namesOf (MenuCatalogue::cabCategoryNames())),
      fxEntries (MenuCatalogue::entriesOf (MenuCatalogue::fxRows())),
      iconCache (icons),
      searchIcon (loadImageByName ("MagnifierIcon.png", {})),
      favouritesStore (favouritesFile(), maxFavouritesBytes)
{
    // A missing file is made empty; a file that is not a "favs" tree leaves the favourites empty and
    // stays on disk until they change (then it is set aside, see vandrel::UserFile).
    if (const auto file = favouritesFile(); ! file.exists())
        file.create();
    if (const auto bytes = favouritesStore.read(); ! bytes.isEmpty())
    {
        // The tree comes from a file, so it is read under favouritesLimits and must have the
        // expected type before it replaces the empty favourites.
        if (const auto tree = vandrel::state::readBinaryTree (bytes, favouritesLimits); tree.hasType ("favs"))
            favourites = tree.createCopy();
        else
            favouritesStore.markDamaged();
    }
    // Recorded after either outcome: with a damaged file the unchanged content is the empty tree,
    // so only a later edit differs from it.
    favouritesStore.setUnchangedContent (treeBytes (favourites));

    searchBox.onTextChange = [this] { applySearch(); };
    addAndMakeVisible (spinner);

    prevButton.setImages ("ArrowB.png", {}, 1, 0, 0, 1, 1.0f);
    nextButton.setImages ("ArrowF.png", {}, 1, 0, 0, 1, 1.0f);
    addAndMakeVisible (prevButton);
    addAndMakeVisible (nextButton);
    nextButton.onClick = [this] { selectNextItem(); };
    prevButton.onClick = [this] { selectPreviousItem(); };
}

AmpMenu::~AmpMenu()
{
    // Cleared before the wait below, so a running build stops at its next stillAlive check instead
    // of completing its list. Revoking the token comes next, for results already posted.
    alive = false;
    postToken.revoke();
    // The build uses the catalogue and this object: wait for it, however long it takes.
    buildPool.removeAllJobs();
    // Row clicks change only the tree in memory; this is where it goes to disk.
    favouritesStore.write (treeBytes (favourites));

    searchBox.onTextChange = nullptr;
    rows.clear();
    selectors.clear();
}

juce::File AmpMenu::favouritesFile()
{
    return juce::File (getAppDataFolder() + "menuFavourites.dat");
}

// The component reaches beyond the panel, so a click beside it closes the menu. The arrow lies
// below panelArea and counts as outside too.
void AmpMenu::mouseDown (const juce::MouseEvent& e)
{
    if (! panelArea.contains (e.getPosition()))
        setVisible (false);
}

void AmpMenu::drawBackground()
{
    backgroundStale = false;
    const int x = imageArea.getX(), y = imageArea.getY(), w = imageArea.getWidth();
    // Twice the size of imageArea, so the picture keeps its detail on a high-density display;
    // paint scales it back by one half.
    background = juce::Image (juce::Image::ARGB, 2 * w, 2 * imageHeight, true);
    {
        juce::Graphics g (background);
        g.addTransform (juce::AffineTransform::scale (2.0f));
        // After the scale, this shift lets the drawing below use component coordinates: the point
        // (x + 10, y + 20) lands on image pixel (20, 40).
        g.setOrigin ({ -x, -y });
        if (! bubble.isEmpty())
        {
            g.setColour (juce::Colour (0xff393939));
            g.fillPath (bubble);
        }
        g.setColour (juce::Colour (0xff000000));
        g.strokePath (bubble, juce::PathStrokeType (1.0f));
        g.setColour (juce::Colour (0x33000000));
        g.fillRoundedRectangle ((float) categoryArea.getX(), (float) categoryArea.getY() + 4.0f, (float) categoryArea.getWidth(),
                                (float) juce::jmax (categoryArea.getHeight() - 4, 0), 4.0f);
        const int side = searchBox.getHeight();
        g.setOpacity (1.0f);
        g.drawImage (searchIcon, juce::Rectangle<int> (categoryArea.getX() + 6, searchBox.getY(), side, side).toFloat(),
                     juce::RectanglePlacement::stretchToFit);
    }
}

void AmpMenu::paint (juce::Graphics& g)
{
    if (backgroundStale)
        drawBackground();
    // Everything painted here lies in imageArea, which covers the panel and its arrow.
    g.reduceClipRegion (imageArea);
    if (background.isValid() && background.getWidth() >= 1 && background.getHeight() >= 1)
    {
        const auto scale = juce::AffineTransform::scale ((float) imageArea.getWidth() / (float) background.getWidth(),
                                                         (float) imageArea.getHeight() / (float) background.getHeight());
        g.drawImageTransformed (background, scale.translated ((float) imageArea.getX(), (float) imageArea.getY()));
    }
}

// Computes the whole geometry from the anchor and the list kind, so it must run again when either
// changes, not just when the component's size does. It also lays out the rows, which clears their
// marks; callers mark the current gear afterwards.
void AmpMenu::resized()
{
    const int W = getWidth();
    const bool cabinets = isCabinetList == 1;
    const int E = cabinets ? 30 : 0;
    const int full = cabinets ? 1204 : 782;
    // Gives 375 for the ordinary lists, (782 - 16) / 2 - 8, and 586 for cabinets, (1204 - 16) / 2
    // - 8.
    const int w = (full - 16) / 2 - 8;
    const int y = anchorY + 90;

    const int tipX = juce::jmax (anchorX, 45) - 10;
    // The panel ends at anchorY + 477, so the tip sits 20 pixels below it and 10 above the lower
    // edge of the image.
    arrowTip = { (float) tipX, (float) (anchorY + 497) };

    // Each rule in turn: off the right edge, then off the left edge, then still too wide.
    int x = tipX - w / 2;
    // With the ordinary width of 375 and anchorX 100, tipX is 90 and x starts at 90 - 187 = -97;
    // the left-edge rule then moves it to 8. The arrow keeps its own position, so it need not be
    // centred under the panel.
    if (x + w > W)
        x = W - w - 8;
    if (x < 0)
        x = 8;
    if (x + w > W)
        x -= 34;

    panelArea = { x, y, w, panelHeight };
    bodyArea = panelArea.toFloat();

    // The category column takes 144 of 375 pixels, or 225 of 586 before the cabinet list's extra
    // 30.
    const int c = juce::jmax ((int) (w / 2.6), 0);
    categoryArea = { x, y, c, panelHeight };
    itemArea = { x + c + 4, y, juce::jmax (w - c - 4, 0), panelHeight };
    categoryViewport.setBounds (x + 4, y + 34, c - 8, 313);
    itemViewport.setBounds (x + c + 8, y + 28, w - c - 12, 355);
    extraWidth = E;

    // Called while categoryArea and itemArea still have their plain widths. Both layouts apply
    // extraWidth themselves, so widening categoryArea first would count the 30 pixels twice.
    layoutCategories();
    layoutItems();

    bubble.clear();
    const auto body = bodyArea.reduced (0.5f); // never below 0 wide or high
    // The bubble's outline must stay inside this area, so it is stretched to take in the tip; the
    // body alone would leave no room for the arrow.
    const auto maximumArea = body.getUnion ({ arrowTip.x, arrowTip.y, 1.0f, 1.0f });
    bubble.addBubble (body, maximumArea, arrowTip, 5.0f, juce::jmin (15.0f, body.getWidth() * 0.2f, body.getHeight() * 0.2f));

    // From here categoryArea is the shaded box under the search field, no longer the full column
    // used for the layout above.
    categoryArea = { x, y + 26, c, panelHeight - 26 };
    searchBox.setBounds (x + 30, y + 7, c - 34, 18);
    imageArea = { x, y, w, imageHeight };

    // Moves the divide between the columns 30 pixels to the right: the category side gains what
    // the item side loses, and the panel's width stays the same.
    if (cabinets)
    {
        categoryViewport.setBounds (categoryViewport.getBounds().withWidth (categoryViewport.getWidth() + E));
        categoryArea.setWidth (categoryArea.getWidth() + E);
        const auto items = itemViewport.getBounds();
        itemViewport.setBounds (items.getX() + E, items.getY(), items.getWidth() - E, items.getHeight());
    }

    // Drawn now while the menu shows, else at its next paint: a hidden menu (each editor makes one) draws nothing.
    background = {};
    backgroundStale = true;
    if (isVisible())
        drawBackground();

    const auto items = itemViewport.getBounds();
    spinner.setBounds (items.getX() + items.getWidth() / 2 - 30, items.getY() + items.getHeight() / 2 - 30, 60, 60);

    // The arrow buttons share the right half of the strip under the categories. For an ordinary
    // list v is 136 wide, so h is 68, q is 34 and each button is 30 wide with a 4-pixel gap.
    const auto v = categoryViewport.getBounds();
    const int h = v.getWidth() / 2;
    const int q = juce::jmax (v.getWidth() - h, 0) / 2;
    const int b = juce::jmax (q, 4) - 4;
    prevButton.setBounds (v.getX() + h - 2, v.getBottom() + 6, b, 28);
    nextButton.setBounds (v.getX() + h - 2 + q, v.getBottom() + 6, b, 28);
}

void AmpMenu::layoutCategories()
{
    const int n = selectors.size();
    // From 13 selectors on (312 of the viewport's 313 pixels) each one is 8 pixels narrower.
    const int width = categoryArea.getWidth() + extraWidth - (n >= 13 ? 16 : 8);
    for (int i = 0; i < n; ++i)
    {
        auto* selector = selectors[i];
        categoryContent.addAndMakeVisible (selector);
        selector->setBounds (0, selectorHeight * i, width, selectorHeight);
    }
    categoryContent.setBounds (0, 0, juce::jmax (categoryArea.getWidth() + extraWidth, 0), selectorHeight * n);
}

// The anchor and list kind are set before resized, which reads them, and resized comes before
// reloadMenu, whose marks it would otherwise clear. The menu shows at once, with the spinner while
// a build runs.
void AmpMenu::openForSlot (const juce::String& listName, int x, int y, const juce::String& gearName)
{
    anchorX = x;
    anchorY = y;
    isCabinetList = listName == "cabArray" ? 1 : 0;
    resized();
    // Slots of one kind share a list.
    if (listName != lastOpenedList)
        menuBuilt = false;
    lastOpenedList = listName;
    reloadMenu (listName, gearName);
    setVisible (true);
    toFront (false);
}

void AmpMenu::reloadMenu (juce::String listName, juce::String gearName)
{
    // markCurrentGear sets this again once it finds the gear among the rows; until then the
    // forward arrow does nothing.
    selectedIndex = -1;
    // An empty name keeps the gear that was current before.
    if (gearName.isNotEmpty())
        setCurrentGearName (gearName);
    if (! alive)
        return;
    if (menuBuilt)
    {
        markCurrentGear();
        return;
    }
    // The saved position belongs to the rows about to be replaced.
    savedScrollY = 0.0f;
    if (buildRunning)
    {
        // The newest request wins once the running build ends.
        pendingList = listName;
        return;
    }
    startBuild (listName);
}

void AmpMenu::startBuild (const juce::String& listName)
{
    pendingList.reset();
    resized();
    spinner.setVisible (true);
    rows.clear();
    selectors.clear();
    // The new list shows every row: a search text left from the old one would not match what shows.
    searchBox.setText ({}, false);
    buildRunning = true;

    // Made here: a weak reference is created on the message thread only.
    const SafePointer<AmpMenu> safe (this);
    // Everything the job needs from changeable members is captured here, on the message thread.
    // The raw this is used by fillList and stays valid because the destructor waits for the job;
    // the result goes through the weak reference, since it may arrive later. Without graphics the
    // budget is null.
    buildPool.addJob ([this, safe, listName, tree = cabCache, budget = graphics != nullptr ? graphics->pictureBudget() : nullptr]
    {
        BuiltList list;
        list.listName = listName;
        list.pictureBudget = budget;
        // fillList returns false only when the menu is going away, so a build that ends here may
        // leave buildRunning set.
        if (! fillList (listName, tree, list) || ! stillAlive())
            return;
        postToken.post ([safe, list]() mutable
        {
            if (auto* menu = safe.getComponent())
                menu->finishBuild (std::move (list));
        });
    });
}

bool AmpMenu::stillAlive() const
{
    // Called before alive is read, so a change made during the hook already counts for this step.
    if (onBuildStep)
        onBuildStep();
    return alive;
}

// Runs on the build job and touches no component. A list name that matches none of the branches
// succeeds with no entries, which gives a menu holding just the Favourites selector.
bool AmpMenu::fillList (const juce::String& listName, const juce::ValueTree& tree, BuiltList& list) const
{
    if (! stillAlive())
        return false;

    if (listName == "ampArray")
    {
        list.entries = ampEntries;
        list.categories = ampCategories;
    }
    else if (listName == "pedalArray")
    {
        if (! stillAlive())
            return false;
        list.entries.addArray (pedalEntries);
        list.entries.addArray (fxEntries);
        list.categories = pedalCategories;
        list.categories.addArray (fxCategories);
    }
    else if (listName == "fxArray")
    {
        if (! stillAlive())
            return false;
        list.entries.addArray (fxEntries);
        // Separates the effects from the pedals that follow. With no tags, its search text is just
        // "pedals".
        list.entries.add ({ "Pedals", MenuCatalogue::headerId, {}, {}, {} });
        list.entries.addArray (pedalEntries);
        list.categories = fxCategories;
        list.categories.addArray (pedalCategories);
    }
    else if (listName == "cabArray")
    {
        return addCabItems (tree, list);
    }
    return true;
}

// Puts the loader row first, then the single cabinets and packs in the order of the tree. An empty
// tree still gives the loader row and the first header.
bool AmpMenu::addCabItems (const juce::ValueTree& tree, BuiltList& list) const
{
    if (! stillAlive())
        return false;

    const auto& loader = MenuCatalogue::irLoaderRow;
    juce::Array<AmpMenuEntry> entries { AmpMenuEntry { loader.name, loader.id, loader.tags, loader.icon, {} },
                                        AmpMenuEntry { "3D Cabs", MenuCatalogue::headerId, {}, {}, {} } };

    if (! stillAlive())
        return false;
    juce::File (getDataFolder() + "/Cabs/").createDirectory();
    juce::File (getAppDataFolder() + "Cabs/").createDirectory();

    if (! stillAlive())
        return false;
    // A local copy, because pack names are added to it and the member is shared by later builds.
    auto categories = cabCategories;
    const auto cabinet = [&entries, &list] (const juce::ValueTree& node, const juce::String& group)
    {
        const auto name = node.getProperty ("name").toString();
        // Tags carry what searches and categories look for. A cabinet "Vint" with confx12 of 2
        // gets "vint2x12default cabs", so both "2x12" and its group match. The group is passed in
        // lower case because the filter lowers category names before comparing.
        const auto tags = name.toLowerCase() + node.getProperty ("confx12").toString() + "x12" + group;
        entries.add ({ name, "CAB:" + name, tags, "#ICN", cabinetIcon (node.getProperty ("icon"), list.pictureBudget) });
    };
    for (const auto& child : tree)
    {
        if (child.hasType ("singleCab"))
        {
            cabinet (child, "default cabs");
        }
        else if (child.hasType ("CabPack"))
        {
            const auto packName = child.getProperty ("packName").toString();
            entries.add ({ packName, MenuCatalogue::headerId, {}, {}, {} });
            // Packs of the same name share one category, though each still gets its own header
            // row.
            if (! categories.contains (packName))
                categories.add (packName);
            for (const auto& packCabinet : child)
                cabinet (packCabinet, packName.toLowerCase());
        }
    }

    list.categories.addArray (categories);
    if (! stillAlive())
        return false;
    list.entries.addArray (entries);
    return true;
}

// Takes over on the message thread, where components may be created. Rows and selectors are
// replaced together, then laid out and marked.
void AmpMenu::finishBuild (BuiltList list)
{
    if (! alive)
        return;
    buildRunning = false;
    // If pedals were asked for while amps were being built, the amp result is dropped and the
    // pedal build starts. If the user came back to amps, the names agree and this result is used.
    if (pendingList.has_value() && *pendingList != list.listName)
    {
        // Copied out first: startBuild takes a reference and resets pendingList at once, which
        // would destroy the string it refers to.
        const auto next = *pendingList;
        startBuild (next);
        return;
    }
    pendingList.reset();

    rows.clear();
    selectors.clear();
    selectors.add (new CategorySelector ("Favourites"));
    for (const auto& name : list.categories)
        selectors.add (new CategorySelector (name));
    for (auto* selector : selectors)
        selector->onClick = [this] { categoryClicked(); };

    addItems (list.entries.begin(), list.entries.size());
    for (int i = 0; i < rows.size(); ++i)
    {
        auto* row = rows[i];
        row->index = i;
        // The index can be captured because rows are hidden, never reordered, until the next
        // build.
        row->onSelect = [this, i] { selectItem (i, false); };
        // A juce::Identifier must not be empty, so a nameless row gets no favourite. The key is
        // the name, not the id: rows with the same name share one stored flag.
        if (row->name.isNotEmpty())
        {
            const juce::Identifier key (row->name);
            row->favourite = vandrel::state::readFlag (favourites.getProperty (key, false));
            row->onFavouriteChanged = [this, key] (bool on) { favourites.setProperty (key, on, nullptr); };
        }
        row->onDoubleClick = [this] { setVisible (false); };
        itemContent.addAndMakeVisible (row);
    }

    for (auto* viewport : { &categoryViewport, &itemViewport })
    {
        // The viewports do not own their contents (false), which are members of the menu.
        viewport->setViewedComponent (viewport == &categoryViewport ? &categoryContent : &itemContent, false);
        viewport->setScrollBarThickness (6);
        viewport->setScrollBarsShown (true, false, false, false);
        addAndMakeVisible (viewport);
    }
    layoutCategories();
    layoutItems();

    addAndMakeVisible (searchBox);
    searchBox.setFont (juce::Font (14.0f, juce::Font::plain));
    searchBox.setColour (juce::TextEditor::backgroundColourId, juce::Colour (0x00FFFFFF));
    searchBox.setColour (juce::TextEditor::highlightColourId, juce::Colour (0x66FFFFFF));
    searchBox.setColour (juce::TextEditor::outlineColourId, juce::Colour (0x00FFFFFF));
    searchBox.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colour (0x00FFFFFF));

    spinner.setVisible (false);
    menuBuilt = true;
    // Laid out before marking: the layout clears every mark.
    resized();
    markCurrentGear();
    repaint();
}

juce::String AmpMenu::getCurrentGearName() const
{
    // Returns a copy made under the lock, so the caller can use it after another thread changes
    // the name.
    std::lock_guard lock (gearNameLock);
    return currentGearName;
}

void AmpMenu::setCurrentGearName (const juce::String& name)
{
    std::lock_guard lock (gearNameLock);
    currentGearName = name;
}

void AmpMenu::addItems (const AmpMenuEntry* entries, int count)
{
    // The null check covers an empty array, whose begin may be null.
    for (int i = 0; entries != nullptr && i < count; ++i)
    {
        const auto& entry = entries[i];
        auto* row = rows.add (new CustomAmpMenuItem (entry.name, entry.icon, {}, graphics));
        // This marker means the picture was already decoded by the build; other values are passed
        // to the row's constructor as they are.
        if (entry.icon == "#ICN")
            row->icon = entry.image;
        row->id = entry.id;
        // Tags are not lowered here, while searches and filters compare lower-case text with case:
        // a capital letter in a tag would never match.
        row->searchText = entry.tags + entry.name.toLowerCase();
    }
}

void AmpMenu::layoutItems()
{
    const int width = itemArea.getWidth() - extraWidth - 16;
    int visible = 0;
    for (auto* row : rows)
    {
        if (row->name == "None")
            row->setVisible (true);
        // A hidden row takes the place of the next visible one and is not counted. Visible,
        // hidden, visible gives tops of 0, 32 and 32, and a content height of 64.
        row->setBounds (0, rowHeight * visible, width, rowHeight);
        if (row->isVisible())
            ++visible;
    }
    itemContent.setBounds (0, 0, itemArea.getWidth(), rowHeight * visible);
    markItemsByName ({});
}

void AmpMenu::applyCategoryFilter()
{
    juce::StringArray chosen;
    for (auto* selector : selectors)
        if (selector->selected)
            chosen.add (selector->name);

    for (auto* row : rows)
    {
        // With no category chosen every row shows; otherwise a row needs to match just one of
        // them.
        bool show = chosen.isEmpty();
        for (const auto& category : chosen)
        {
            if (row->searchText.contains (category.toLowerCase()))
            {
                show = true;
                break;
            }
            if (category == "Favourites" && row->favourite)
                show = true;
        }
        row->setVisible (show);
    }
    layoutItems();
    categoryContent.repaint();
}

void AmpMenu::categoryClicked()
{
    // Cleared without a change message, which would run applySearch as well.
    searchBox.setText ({}, false);
    applyCategoryFilter();
}

// One matching word is enough: "vint, 2x12" shows rows containing either. The chosen categories
// are ignored while there is text but stay chosen, and apply again once the box is empty.
void AmpMenu::applySearch()
{
    // Empty words (separators at an end or side by side) would match every row: skipped.
    juce::StringArray words;
    words.addTokens (searchBox.getText().replaceCharacter (',', ' '), " ", "");
    words.removeEmptyStrings (true);
    if (words.isEmpty())
    {
        applyCategoryFilter();
        return;
    }
    for (auto& word : words)
        word = word.toLowerCase();

    for (auto* row : rows)
    {
        bool show = false;
        for (const auto& word : words)
            if (row->searchText.contains (word))
            {
                show = true;
                break;
            }
        row->setVisible (show);
    }
    layoutItems();
    categoryContent.repaint();
}

// Works on plain row states, without components. Both directions skip hidden rows and wrap around;
// if no other row is visible, the result can be the selected row itself.
std::optional<int> AmpMenu::arrowTarget (std::span<const StepRow> list, int selected, bool forward)
{
    const int n = (int) list.size();
    const auto visibleAt = [&] (int i) { return i >= 0 && i < n && list[(size_t) i].visible; };
    const int s = selected;
    int t = s;

    if (forward)
    {
        if (s < 0)
            return std::nullopt;
        std::optional<int> found;
        for (int i = s + 1; i < n && ! found; ++i)
            if (visibleAt (i))
                found = i;
        // Wraps to the top, stopping before the selected row.
        for (int i = 0; i < s && i < n && ! found; ++i)
            if (visibleAt (i))
                found = i;
        t = found.value_or (s);
        // Steps over a header: from row 1 with a header at 2, the result is 3.
        if (t < n && list[(size_t) t].header)
            ++t;
    }
    else
    {
        std::optional<int> found;
        // The clamp lets a selection beyond the end start from the last row. With nothing selected
        // this search is skipped, and the wrap below picks the last visible row.
        if (s >= 0)
            for (int i = juce::jmin (s, n) - 1; i >= 0 && ! found; --i)
                if (visibleAt (i))
                    found = i;
        if (! found && n >= 2)
            for (int i = n - 1; i >= 1 && ! found; --i)
                if (visibleAt (i))
                    found = i;
        t = found.value_or (s);
        // Going back from row 3 onto a header at 2 gives 1. A header at 0 has nothing before it,
        // so the step turns to row 1.
        if (t >= 0 && t < n && list[(size_t) t].header)
            t = t - 1 < 0 ? 1 : t - 1;
    }

    // A header in last place, or no row at all: nothing to step to.
    if (t < 0 || t >= n)
        return std::nullopt;
    return t;
}

std::vector<AmpMenu::StepRow> AmpMenu::stepRows() const
{
    std::vector<StepRow> list;
    list.reserve ((size_t) rows.size());
    for (auto* row : rows)
        list.push_back ({ row->isVisible(), row->isHeader() });
    return list;
}

void AmpMenu::selectNextItem()
{
    applyTarget (arrowTarget (stepRows(), selectedIndex, true));
}

void AmpMenu::selectPreviousItem()
{
    applyTarget (arrowTarget (stepRows(), selectedIndex, false));
}

void AmpMenu::applyTarget (std::optional<int> target)
{
    if (! target)
        return;
    // The name is set first because markCurrentGear reads it. That call also moves selectedIndex,
    // which selectItem leaves alone; without it the next arrow press would start from the old row.
    setCurrentGearName (rows[*target]->name);
    selectItem (*target, true);
    markCurrentGear();
    repaint();
}

void AmpMenu::selectItem (int index, bool keepOpen)
{
    if (! onGearChosen || ! juce::isPositiveAndBelow (index, rows.size()))
        return;
    auto* row = rows[index];
    // Name and id are copied before or for the callback, so nothing after it reads the row, even
    // if the callback rebuilds the list.
    const auto rowName = row->name;
    onGearChosen (juce::String (row->id));
    markItemsByName (rowName);
    if (! keepOpen)
    {
        // Lets the next opening of the same list return to this position instead of jumping to the
        // current row.
        savedScrollY = (float) itemViewport.getViewPositionY();
        setVisible (false);
    }
}

void AmpMenu::markCurrentGear()
{
    const auto gear = getCurrentGearName();
    if (gear.isEmpty() || rows.isEmpty())
        return;

    const auto compact = [] (const juce::String& text) { return text.toLowerCase().removeCharacters (" "); };
    for (int i = 0; i < rows.size(); ++i)
    {
        auto* row = rows[i];
        // The mark ignores case and spaces, while selecting and scrolling below ignore only case.
        // For the gear "Room One" a row "roomone" is marked, but the search goes on.
        row->isCurrent = compact (row->name) == compact (gear);
        row->repaint();
        if (row->name.equalsIgnoreCase (gear))
        {
            selectedIndex = i;
            int y = row->getY();
            // Used once, then cleared, so later arrow steps scroll to the row they reach. A saved
            // position of 0 counts as none.
            if (savedScrollY > 0.0f)
            {
                y = (int) savedScrollY;
                savedScrollY = 0.0f;
            }
            itemViewport.setViewPosition (0, y);
            // Rows after the match are not visited and keep the mark they had, so marks are
            // expected to be cleared or set for all rows beforehand.
            break;
        }
    }
}

// Sets or clears the mark on every row, ignoring spaces but not case. An empty name matches only
// blank row names, which is how layoutItems clears the marks.
void AmpMenu::markItemsByName (const juce::String& name)
{
    const auto wanted = name.removeCharacters (" ");
    for (auto* row : rows)
    {
        row->isCurrent = row->name.removeCharacters (" ") == wanted;
        row->repaint();
    }
}
