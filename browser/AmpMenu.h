#pragma once

#include "browser/MenuCatalogue.h"
#include "browser/MenuRows.h"
#include "core/MessageSide.h"
#include "core/OnDemandPool.h"
#include "core/StateReading.h"
#include "core/UserFile.h"
#include "gui/PictureBudget.h"
#include "gui/widgets/Button.h"
#include "gui/widgets/ShownProgressBar.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <span>

class GraphicsStore;
class IconCache;

// The gear browser: a speech-bubble panel over the editor from which a slot gets its gear. It owns the
// catalogue, the favourites ("menuFavourites.dat" in the per-user folder), the rows and category
// selectors of the list it shows, the search box, the category filter, the search and the arrow steps.
//
// The editor gives it bounds from its own top-left corner, sets `graphics`, `onGearChosen` and, whenever
// the cabinet cache was rebuilt, `cabCache`, and opens it for a slot with openForSlot. The chosen row's
// id (a catalogue name, "CAB:<name>" for cabinets, "IRLoader") arrives through onGearChosen; a press
// outside the panel or a choice hides the browser. Clear `menuBuilt` when the cabinets changed.
//
// Threads: everything runs on the message thread except the list build, which runs on `buildPool` and
// fills a list of plain entries of its own (no component, no shared member but the catalogue, which
// never changes, and its own handle of the cabinet tree). The finishing step, posted to the message
// thread, makes the rows and selectors there and swaps them in, so `rows` and `selectors` belong to
// the message thread alone.
class AmpMenu : public juce::Component
{
public:
    // [message thread] Reads the favourites file; `icons` is the processor's cabinet icon cache.
    explicit AmpMenu (IconCache& icons);
    // [message thread] Stops the build (waiting for it however long it takes), then writes the favourites.
    ~AmpMenu() override;

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    GraphicsStore* graphics = nullptr; // row icons; set by the editor

    // The catalogue, filled by the constructor and never changed afterwards.
    juce::StringArray ampCategories;
    juce::Array<AmpMenuEntry> ampEntries;
    juce::StringArray pedalCategories;
    juce::Array<AmpMenuEntry> pedalEntries;
    juce::StringArray fxCategories;
    juce::StringArray cabCategories;
    juce::Array<AmpMenuEntry> fxEntries;

    int anchorY = 0;        // top of the area in which the panel opens
    int anchorX = 0;        // x the bubble's arrow points at
    bool menuBuilt = false; // the rows are built for the last section opened; clear it to rebuild
    IconCache& iconCache;
    int isCabinetList = 0;  // 1: the wider cabinet panel

    // Set from a rebuild request until its list is shown. [message thread]
    std::atomic<bool> buildRunning { false };
    // Cleared first by the destructor; the build stops at its next test.
    std::atomic<bool> alive { true };

    // The gear in the slot, or the row last stepped to with the arrows. Read by the build thread.
    juce::String getCurrentGearName() const;
    void setCurrentGearName (const juce::String& name);

    int selectedIndex = -1;   // the row of the current gear, or -1
    float savedScrollY = 0.0f; // the item list's position when the browser hid after a choice
    double progress = 2.0;    // outside 0..1: the spinner's endless animation
    BrastokGUI::Widgets::ShownProgressBar spinner { progress };
    vandrel::OnDemandPool buildPool; // idle, its thread waits without waking
    juce::Path bubble;
    juce::Image searchIcon;
    juce::Image background; // the panel drawn at twice its size by drawBackground()
    bool backgroundStale = true; // resized since it was drawn
    void drawBackground();
    // The processor's cabinet menu tree ("menuCabCache"); the editor assigns it whenever the cabinet
    // cache was rebuilt. A build walks the handle it was started with.
    juce::ValueTree cabCache;
    juce::ValueTree favourites { "favs" }; // one bool per row name
    std::function<void (juce::String)> onGearChosen;

    juce::Rectangle<float> bodyArea;
    juce::Point<float> arrowTip;
    juce::Rectangle<int> panelArea;
    juce::Rectangle<int> imageArea; // what `background` covers: the panel and the arrow under it
    juce::Rectangle<int> categoryArea, itemArea;
    int extraWidth = 0; // 30 for the cabinet list
    juce::Component categoryContent;
    juce::Viewport categoryViewport;
    juce::Component itemContent;
    juce::Viewport itemViewport;

    juce::OwnedArray<CategorySelector> selectors;
    juce::OwnedArray<CustomAmpMenuItem> rows;
    juce::TextEditor searchBox;
    BrastokGUI::Widgets::Button nextButton, prevButton;

    // [message thread] Opens the browser for a slot: the arrow points at x `anchorX` (the slot button's
    // centre), the panel opens in the area from y `anchorY`; `listName` is "ampArray" (amp slot),
    // "pedalArray" (pre slots), "fxArray" (post slots) or "cabArray" (cabinet slots, the wider panel);
    // `gearName` is the gear now in the slot. Rebuilds when the list differs from the last opening's,
    // then reloadMenu, and shows the browser in front.
    void openForSlot (const juce::String& listName, int anchorX, int anchorY, const juce::String& gearName);

    // [message thread] Shows the list `listName` for a slot holding `gearName` (empty: keep the last
    // name). While `menuBuilt` is set only the current gear is marked; otherwise the list is rebuilt on
    // the build thread and shown when done. A request during a build is remembered and built next
    // unless it names the list being built.
    void reloadMenu (juce::String listName, juce::String gearName);

    // Plain data of one list: what the build thread makes.
    struct BuiltList
    {
        juce::String listName;
        juce::Array<AmpMenuEntry> entries;
        juce::StringArray categories; // the selectors after "Favourites"
        std::shared_ptr<vandrel::PictureBudget> pictureBudget;  // the graphics store's: cabinet icons count in it
    };

    // [build thread] The cabinet list from `tree` ("menuCabCache"): the IR loader, the "3D Cabs"
    // header, the single cabinets, each pack under its header; the cabinet categories and the pack
    // names. Makes the "Cabs/" folders. False, with no rows added, once `alive` is cleared.
    bool addCabItems (const juce::ValueTree& tree, BuiltList& list) const;

    // [message thread] One row per entry, appended to `rows`: icon from `graphics` (or the entry's own
    // image for "#ICN"), id, and tags + lower-case name as its search text.
    void addItems (const AmpMenuEntry* entries, int count);

    // Places the selectors down the category column (narrower by a scroll bar from 13 on).
    void layoutCategories();
    // Stacks the visible rows (rows named "None" always show) and clears every current mark.
    void layoutItems();

    // Shows the rows of the selected categories ("Favourites": the starred rows); none selected: all.
    void applyCategoryFilter();
    // A category selector was clicked: the search box empties (its words no longer decide what shows, and
    // words typed next search the whole list), then the category filter runs.
    void categoryClicked();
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

    // [build thread] Called at each test of `alive` in a build (tests hold a build here).
    std::function<void()> onBuildStep;

    // The favourites file and the largest one read.
    static juce::File favouritesFile();
    static constexpr size_t maxFavouritesBytes = size_t (4) << 20;
    // What the favourites tree may hold: one "favs" node with a property per row name ever starred
    // (the catalogue has a few hundred rows; names of older catalogues stay), no children.
    static constexpr vandrel::state::TreeLimits favouritesLimits { maxFavouritesBytes, 16, 2048 };

private:
    void startBuild (const juce::String& listName);
    bool fillList (const juce::String& listName, const juce::ValueTree& tree, BuiltList& list) const;
    bool stillAlive() const;
    void finishBuild (BuiltList list);
    void applyTarget (std::optional<int> target);
    std::vector<StepRow> stepRows() const;

    mutable std::mutex gearNameLock;
    juce::String currentGearName;
    std::optional<juce::String> pendingList; // the newest request made during a build
    juce::String lastOpenedList;
    vandrel::UserFile favouritesStore;
    RadeRedavuvo2::AliveToken postToken; // revoked first by the destructor

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AmpMenu)
};
