#pragma once

#include "browser/MenuCatalogue.h"
#include "browser/MenuRows.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <span>

class GraphicsStore;

// The gear browser: the catalogue, the rows and category selectors of the list it shows, the search
// box, the category filter, the search and the arrow steps over the rows. Message thread, except that
// a list build (on the browser's own thread) reads the catalogue and fills `rows` and `selectors`
// while `buildRunning` is set; the actions here leave both alone meanwhile.
class AmpMenu : public juce::Component
{
public:
    AmpMenu();
    ~AmpMenu() override;

    GraphicsStore* graphics = nullptr; // row icons; set by the editor

    // The catalogue, filled by the constructor and never changed afterwards.
    juce::StringArray ampCategories;
    juce::Array<AmpMenuEntry> ampEntries;
    juce::StringArray pedalCategories;
    juce::Array<AmpMenuEntry> pedalEntries;
    juce::StringArray fxCategories;
    juce::StringArray cabCategories;
    juce::Array<AmpMenuEntry> fxEntries;

    std::atomic<bool> buildRunning { false };

    // The gear in the slot, or the row last stepped to with the arrows. Read by the build thread.
    juce::String getCurrentGearName() const;
    void setCurrentGearName (const juce::String& name);

    int selectedIndex = -1;   // the row of the current gear, or -1
    float savedScrollY = 0.0f;
    std::function<void (juce::String)> onGearChosen;

    juce::Rectangle<int> itemArea; // the item column; rows are its width less extraWidth + 16
    int extraWidth = 0;
    juce::Component categoryContent;
    juce::Component itemContent;
    juce::Viewport itemViewport;

    juce::OwnedArray<CategorySelector> selectors;
    juce::OwnedArray<CustomAmpMenuItem> rows;
    juce::TextEditor searchBox;

    // One row per entry, appended to `rows`: icon from `graphics`, id, and tags + lower-case name as
    // its search text.
    void addItems (const AmpMenuEntry* entries, int count);

    // Stacks the visible rows (rows named "None" always show) and clears every current mark.
    void layoutItems();

    // Shows the rows of the selected categories ("Favourites": the starred rows); none selected: all.
    void applyCategoryFilter();
    // Shows the rows that hold any word of the search box (split at blanks and commas, lower-cased);
    // a text without words runs the category filter.
    void applySearch();
    // Choose the next or previous visible row, wrapping around, and keep the browser open.
    void selectNextItem();
    void selectPreviousItem();

    // Hands row `index`'s id to onGearChosen and marks it; hides the browser unless keepOpen.
    void selectItem (int index, bool keepOpen);
    // Marks the rows named like the current gear and scrolls to the first one named alike.
    void markCurrentGear();
    // Marks the rows whose names, without blanks, equal `name` without blanks.
    void markItemsByName (const juce::String& name);

    // Where an arrow goes, from the rows' visibility and header flags and the selected row: the row
    // index to choose, or none.
    struct StepRow
    {
        bool visible = false;
        bool header = false;
    };
    static std::optional<int> arrowTarget (std::span<const StepRow> rows, int selected, bool forward);

private:
    void applyTarget (std::optional<int> target);
    std::vector<StepRow> stepRows() const;

    mutable std::mutex gearNameLock;
    juce::String currentGearName;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AmpMenu)
};
