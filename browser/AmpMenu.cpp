#include "browser/AmpMenu.h"

AmpMenu::AmpMenu()
    : ampCategories (MenuCatalogue::namesOf (MenuCatalogue::ampCategoryNames())),
      ampEntries (MenuCatalogue::entriesOf (MenuCatalogue::ampRows())),
      pedalCategories (MenuCatalogue::namesOf (MenuCatalogue::pedalCategoryNames())),
      pedalEntries (MenuCatalogue::entriesOf (MenuCatalogue::pedalRows())),
      fxCategories (MenuCatalogue::namesOf (MenuCatalogue::fxCategoryNames())),
      cabCategories (MenuCatalogue::namesOf (MenuCatalogue::cabCategoryNames())),
      fxEntries (MenuCatalogue::entriesOf (MenuCatalogue::fxRows()))
{
    searchBox.onTextChange = [this] { applySearch(); };
}

AmpMenu::~AmpMenu()
{
    searchBox.onTextChange = nullptr;
    rows.clear();
    selectors.clear();
}

juce::String AmpMenu::getCurrentGearName() const
{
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
    for (int i = 0; entries != nullptr && i < count; ++i)
    {
        const auto& entry = entries[i];
        auto* row = rows.add (new CustomAmpMenuItem (entry.name, entry.icon, {}, graphics));
        if (entry.icon == "#ICN")
            row->icon = entry.image;
        row->id = entry.id;
        row->searchText = entry.tags + entry.name.toLowerCase();
    }
}

void AmpMenu::layoutItems()
{
    if (buildRunning)
        return;

    const int width = itemArea.getWidth() - extraWidth - 16;
    int visible = 0;
    for (auto* row : rows)
    {
        if (row->name == "None")
            row->setVisible (true);
        row->setBounds (0, 32 * visible, width, 32);
        if (row->isVisible())
            ++visible;
    }
    itemContent.setBounds (0, 0, itemArea.getWidth(), 32 * visible);
    markItemsByName ({});
}

void AmpMenu::applyCategoryFilter()
{
    if (buildRunning)
        return;

    juce::StringArray chosen;
    for (auto* selector : selectors)
        if (selector->selected)
            chosen.add (selector->name);

    for (auto* row : rows)
    {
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

void AmpMenu::applySearch()
{
    if (buildRunning)
        return;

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
        for (int i = 0; i < s && i < n && ! found; ++i)
            if (visibleAt (i))
                found = i;
        t = found.value_or (s);
        if (t < n && list[(size_t) t].header)
            ++t;
    }
    else
    {
        std::optional<int> found;
        if (s >= 0)
            for (int i = juce::jmin (s, n) - 1; i >= 0 && ! found; --i)
                if (visibleAt (i))
                    found = i;
        if (! found && n >= 2)
            for (int i = n - 1; i >= 1 && ! found; --i)
                if (visibleAt (i))
                    found = i;
        t = found.value_or (s);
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
    if (! buildRunning)
        applyTarget (arrowTarget (stepRows(), selectedIndex, true));
}

void AmpMenu::selectPreviousItem()
{
    if (! buildRunning)
        applyTarget (arrowTarget (stepRows(), selectedIndex, false));
}

void AmpMenu::applyTarget (std::optional<int> target)
{
    if (! target)
        return;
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
    const auto rowName = row->name;
    onGearChosen (juce::String (row->id));
    markItemsByName (rowName);
    if (! keepOpen)
    {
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
        row->isCurrent = compact (row->name) == compact (gear);
        row->repaint();
        if (row->name.equalsIgnoreCase (gear))
        {
            selectedIndex = i;
            int y = row->getY();
            if (savedScrollY > 0.0f)
            {
                y = (int) savedScrollY;
                savedScrollY = 0.0f;
            }
            itemViewport.setViewPosition (0, y);
            break;
        }
    }
}

void AmpMenu::markItemsByName (const juce::String& name)
{
    const auto wanted = name.removeCharacters (" ");
    for (auto* row : rows)
    {
        row->isCurrent = row->name.removeCharacters (" ") == wanted;
        row->repaint();
    }
}
