/*
 * Runs the preset panel, which shows either a folder tree beside a file list or a form for saving.
 * The factory, user and favourites buttons and the search box fill both lists; a folder row
 * refills the file list, and a preset row reads its file and hands the bytes to the PresetManager.
 * A search works in budgeted slices on a timer, so whatever else fills the lists from outside them
 * stops it first. In the form, each change of name or folder recomputes saveTarget, which
 * savePreset checks again before it writes. Toggle states are kept in the shared PresetPanelState.
 */
#include "presets/NewPresetBrowser.h"
#include "core/FileReading.h"
#include "core/FolderPaths.h"
#include "core/FolderWalk.h"
#include "core/OutsideNames.h"
#include "core/SafeFileWrite.h"
#include "core/StateReading.h"
#include "gui/ProcessLauncher.h"
#include "presets/PresetManager.h"

#include <algorithm>
#include <string>
#include <set>
#include <vector>

// These marks go into the made-up paths of the heading rows, which name no real folder.
// onFolderRowClicked finds them in the path and shows the kept results or the favourites instead
// of reading a folder.
const juce::String NewPresetBrowser::searchRowMark = "Brastok_Search";
const juce::String NewPresetBrowser::favouritesRowMark = "Brastok_Favourites";

namespace
{
const juce::Colour accent (0xffdc8931), grey (0xff999999);
const juce::String linkTakenWarning = "Name Taken by a Link!";

// True when writing to `path` would follow a symlink out of the user presets folder.
bool leadsOutside (const juce::String& path)
{
    // A relative path answers false here, because a juce::File needs an absolute one; savePreset
    // turns relative targets away by itself.
    const juce::File root (getUserPresetsFolder());
    return juce::File::isAbsolutePath (path) && ! vandrel::resolvesInside (juce::File (path), root);
}
} // namespace

NewPresetBrowser::NewPresetBrowser (PresetPanelState& panelState) : state (panelState), favourites (panelState.favourites)
{
    setVisible (false);
    warningLabel.setColour (juce::Label::textColourId, accent);
    // The toggles are restored silently and before their handlers are set. A storeToggles call
    // after the first of them would write the other buttons' unset states over the saved ones.
    keepGateButton.setToggleState (state.keepGate, juce::dontSendNotification);
    keepRoutingButton.setToggleState (state.keepRouting, juce::dontSendNotification);
    keepDoublerButton.setToggleState (state.keepDoubler, juce::dontSendNotification);
    pinButton.setToggleState (state.pin, juce::dontSendNotification);

    fileList.favourites = &favourites;
    folderTree.favourites = &favourites;
    // A star toggled in either list changes the favourites both look up.
    for (auto* list : { &fileList, &folderTree })
        list->onFavouriteChanged = [this] (const juce::File& file, bool on)
        {
            fileList.noteFavourite (file, on);
            folderTree.noteFavourite (file, on);
        };
    addAndMakeVisible (fileList);
    addAndMakeVisible (folderTree);
    folderTree.onItemClicked = [this] (FileBrowserItem* row) { onFolderRowClicked (row); };
    fileList.onItemClicked = [this] (FileBrowserItem* row) { onPresetRowClicked (row); };

    for (auto* b : { &factoryButton, &userButton, &favouritesButton, &pinButton, &saveButton, &browseButton,
                     &keepGateButton, &keepRoutingButton, &keepDoublerButton })
        addAndMakeVisible (b);
    // The keep toggles are grey while on; the pin is white while on.
    for (auto* b : { &keepGateButton, &keepRoutingButton, &keepDoublerButton, &pinButton })
    {
        b->tintImage = true;
        b->tintByState = true;
        b->tintColour = grey;
    }
    pinButton.invertTintState = true;
    addAndMakeVisible (searchBox);
    addAndMakeVisible (searchIcon);
    searchIcon.setInterceptsMouseClicks (false, false);

    factoryButton.onClick = [this] { showFactoryPresets(); };
    userButton.onClick = [this] { showUserPresets(); };
    favouritesButton.onClick = [this] { showFavourites(); };
    pinButton.onClick = [this] { storeToggles(); applyPinState(); };
    for (auto* b : { &keepGateButton, &keepRoutingButton, &keepDoublerButton })
        b->onClick = [this] { storeToggles(); };
    browseButton.onClick = [this] { openUserPresetsFolder(); };
    saveButton.onClick = [this] { openSavePanel(); };
    // Each new folder row starts with its hover action enabled, so the pin state has to be applied
    // again after every rebuild of the tree.
    folderTree.onListRebuilt = [this] { applyPinState(); };
    searchBox.onTextChange = [this] { searchPresets(); };
    presetNameBox.onTextChange = [this] { checkPresetName(); };

    for (juce::Component* c : std::initializer_list<juce::Component*> { &presetNameBox, &folderBox, &newFolderButton, &newPresetButton,
                                                                         &confirmSaveButton, &cancelButton, &warningLabel,
                                                                         &presetNameLabel, &presetFolderLabel })
        addAndMakeVisible (c);

    confirmSaveButton.onClick = [this] { savePreset(); };
    newFolderButton.onClick = [this] { startNewFolder(); };
    newPresetButton.onClick = [this] { startNewPreset(); };
    cancelButton.onClick = [this] { cancelSave(); };
    folderBox.onChange = [this] { onSaveFolderChanged(); };

    presetNameLabel.setText ("Preset Name", juce::dontSendNotification);
    presetFolderLabel.setText ("Preset Folder", juce::dontSendNotification);
    setPanelVisibility (false);
}

NewPresetBrowser::~NewPresetBrowser()
{
    storeToggles();
    if (auto* parent = overlay.getParentComponent())
        parent->removeChildComponent (&overlay);
}

void NewPresetBrowser::storeToggles()
{
    state.keepGate = keepGateButton.getToggleState();
    state.keepRouting = keepRoutingButton.getToggleState();
    state.keepDoubler = keepDoublerButton.getToggleState();
    state.pin = pinButton.getToggleState();
}

//==============================================================================
void NewPresetBrowser::setPresetIndex (std::shared_ptr<const vandrel::PresetIndexLists> lists)
{
    // A search still running would go on filling the two lists after they are rebuilt here, so it
    // ends first.
    stopSearch();
    presetIndex = std::move (lists);
    const auto root = factoryRoot();
    fileList.createFromFolder (root, false);
    fileList.layoutRows();
    folderTree.createFromFolder (root, true);
    folderTree.layoutRows();
    repaint();
}

void NewPresetBrowser::openPanel (const juce::String& presetName)
{
    setPanelVisibility (false);
    currentPresetName = presetName;
    auto* parent = getParentComponent();
    if (parent == nullptr)
        return;
    // On the first opening the parent is an ordinary component: the overlay is put into it at full
    // size and the browser moves into the overlay. Later openings find the overlay as the parent
    // and skip this.
    if (dynamic_cast<OverlayComponent*> (parent) == nullptr)
    {
        overlay.setVisible (true);
        parent->addChildComponent (overlay);
        overlay.setBounds (parent->getLocalBounds());
        setVisible (true);
        overlay.addChildComponent (this);
    }
    // parent is still the component found at the start: the ordinary one on the first opening, the
    // overlay afterwards.
    parent->setVisible (true);
    setVisible (true);
    parent->toFront (false);
    toFront (false);
}

void NewPresetBrowser::setPanelVisibility (bool showSavePanel)
{
    // The form and the two lists share one area, so exactly one of them is switched on. The
    // buttons and the search box along the top belong to neither group and stay as they are.
    for (juce::Component* c : std::initializer_list<juce::Component*> { &presetNameBox, &folderBox, &presetNameLabel, &presetFolderLabel,
                                                                         &newPresetButton, &newFolderButton, &confirmSaveButton,
                                                                         &cancelButton, &warningLabel })
        c->setVisible (showSavePanel);
    fileList.setVisible (! showSavePanel);
    folderTree.setVisible (! showSavePanel);
}

void NewPresetBrowser::visibilityChanged()
{
    // The overlay follows the browser, so that hiding the panel, by a preset click, a save or
    // Cancel, also takes away the layer that covers the parent.
    if (auto* parent = dynamic_cast<OverlayComponent*> (getParentComponent()))
        parent->setVisible (isVisible());
}

void NewPresetBrowser::parentHierarchyChanged()
{
    // Placed straight into an ordinary parent, the browser hides until openPanel. The move into
    // the overlay also arrives here, but the cast then succeeds and the browser stays visible.
    if (auto* parent = getParentComponent(); parent != nullptr && dynamic_cast<OverlayComponent*> (parent) == nullptr)
        setVisible (false);
}

void NewPresetBrowser::paint (juce::Graphics& g)
{
    getLookAndFeel().drawPopupMenuBackground (g, getWidth(), getHeight());
    g.setColour (juce::Colour (0xff000000));
    g.drawRect (getLocalBounds().toFloat(), 1.0f);
}

void NewPresetBrowser::resized()
{
    const int W = getWidth(), H = getHeight();
    factoryButton.setBounds (4, 4, 76, 20);
    userButton.setBounds (factoryButton.getRight() + 2, 4, 76, 20);
    favouritesButton.setBounds (userButton.getRight() + 2, 4, 20, 20);
    pinButton.setBounds (W - 24, 4, 20, 20);
    saveButton.setBounds (pinButton.getX() - 80, 4, 76, 20);
    browseButton.setBounds (saveButton.getX() - 80, 4, 76, 20);
    keepGateButton.setBounds (browseButton.getX() - 66, 4, 20, 20);
    keepRoutingButton.setBounds (keepGateButton.getRight() + 2, 4, 20, 20);
    keepDoublerButton.setBounds (keepRoutingButton.getRight() + 2, 4, 20, 20);

    // The search box fills the gap between the favourites button and the keep toggles. At W = 600,
    // F is 180 and keepGateButton starts at 350, so G is 310: the box runs from 214 to 336 and the
    // icon from 194 to 214. If the gap closes, the width becomes 0 rather than negative.
    const int G = keepGateButton.getX() - 2 * 20, F = favouritesButton.getRight();
    searchBox.setBounds (30 + juce::jmin (G, F) + 4, saveButton.getY() + 2, juce::jmax (G - F, 8) - 8, saveButton.getHeight() - 4);
    searchIcon.setBounds (searchBox.getX() - 20, 4, 20, 20);

    // Sizes below 4 are raised first, so w and h cannot be negative. The tree takes 40 percent of
    // w, rounded down: 238 pixels at W = 600.
    const int w = juce::jmax (W, 4) - 4, h = juce::jmax (H, 4) - 4;
    const int L = (int) ((double) w * 0.4), cx = w / 2, cy = h / 2;
    folderTree.setBounds (2, 26, L, h);
    fileList.setBounds (L, 26, juce::jmax (w + 4 - L - 2, 0), h);

    presetNameLabel.setBounds (cx - 148, cy - 74, 300, 24);
    presetNameBox.setBounds (cx - 146, cy - 46, 268, 20);
    newPresetButton.setBounds (cx + 126, cy - 46, 24, 20);
    presetFolderLabel.setBounds (cx - 148, cy - 22, 300, 24);
    folderBox.setBounds (cx - 146, cy + 6, 268, 20);
    newFolderButton.setBounds (cx + 126, cy + 6, 24, 20);
    cancelButton.setBounds (cx + 4, cy + 44, 71, 20);
    confirmSaveButton.setBounds (cancelButton.getRight() + 4, cy + 44, 71, 20);
    // The warning fills the space left of Cancel, from cx - 148 to cx + 4, which is 152 pixels.
    const int warningX = cx - 148;
    warningLabel.setBounds (juce::jmin (warningX, cancelButton.getX()), cy + 42, juce::jmax (cancelButton.getX() - warningX, 0), 24);
}

//==============================================================================
juce::File NewPresetBrowser::factoryRoot() const { return juce::File (getDataFolder() + "/" + "Presets/"); }

void NewPresetBrowser::showRoot (const juce::File& root)
{
    // The search stops before the lists change. Each list is then created and laid out in turn,
    // since creating the rows alone does not place them in the list.
    stopSearch();
    setPanelVisibility (false);
    folderTree.createFromFolder (root, true);
    folderTree.layoutRows();
    fileList.createFromFolder (root, false);
    fileList.layoutRows();
}

void NewPresetBrowser::showFactoryPresets() { showRoot (factoryRoot()); }
void NewPresetBrowser::showUserPresets() { showRoot (juce::File (getUserPresetsFolder())); }

void NewPresetBrowser::showFavourites()
{
    stopSearch();
    setPanelVisibility (false);
    favouriteFilesView.clearQuick();
    favouriteFoldersView.clearQuick();
    // isDirectory asks the disk, so a favourite that no longer exists is listed among the files.
    for (const auto& entry : favourites)
        (entry.isDirectory() ? favouriteFoldersView : favouriteFilesView).add (entry);
    NPFileHolder::sortByPath (favouriteFilesView);
    NPFileHolder::sortByPath (favouriteFoldersView);
    // Put in after sorting, so the heading stays first. Clicking it brings the favourite files
    // back after another folder's presets were shown.
    favouriteFoldersView.insert (0, juce::File ("/" + favouritesRowMark + "/Favourite Presets"));
    folderTree.createFromCustom (favouriteFoldersView, true);
    folderTree.layoutRows();
    fileList.createFromCustom (favouriteFilesView, false);
    fileList.layoutRows();
}

void NewPresetBrowser::applyPinState()
{
    // While pinned, moving the pointer over the tree does not act as a click, so the file list
    // stays as it is until a folder is really clicked.
    const bool pinned = pinButton.getToggleState();
    for (auto* row : folderTree.rows)
        row->hoverActionEnabled = ! pinned;
}

// One search: the matches gathered path by path, each with its sort key (the full path in capitals, as
// the case-insensitive path order compares), then the rows built a slice at a time.
struct NewPresetBrowser::SearchRun
{
    struct Match
    {
        std::string key;
        juce::File file;
    };

    // text is what was typed and appears in the heading row; query is its trimmed lower-case form,
    // the one compared with names.
    juce::String text, query;
    std::shared_ptr<const vandrel::PresetIndexLists> lists;
    // The place where the next slice goes on: path counts within the index's list number `list`.
    int list = 0, path = 0;
    std::vector<Match> files, folders;
    // How many matches at the front of each vector are already in order; mergeNew relies on this
    // and brings it up to date.
    size_t filesSorted = 0, foldersSorted = 0;
    std::set<std::string> folderKeys;  // ordered, not hashed: the lookup's cost does not depend on how the names hash
    bool listed = false;  // matching done, rows begun

    void match (const juce::String& fullPath)
    {
        if (! juce::File::isAbsolutePath (fullPath))
            return;
        const juce::File file (fullPath);
        // One path can give two matches. With the query "lead", "/p/Lead Tones/Big Lead.zqpreset"
        // adds the file and its folder. Only the name directly above the file is tested, not
        // folders further up.
        if (file.getFileNameWithoutExtension().toLowerCase().contains (query))
            files.push_back ({ file.getFullPathName().toUpperCase().toStdString(), file });
        const auto parent = file.getParentDirectory();
        // insert reports true only the first time, so a folder holding 50 presets is added once.
        // The set takes a copy of the key, which leaves the original free to be moved into the
        // match.
        if (parent.getFileNameWithoutExtension().toLowerCase().contains (query))
            if (auto key = parent.getFullPathName().toUpperCase().toStdString(); folderKeys.insert (key).second)
                folders.push_back ({ std::move (key), parent });
    }

    // Sorts the matches added since the last call and merges them into the sorted ones before them: each
    // slice pays for its own matches and one pass, never for a sort of the whole list. Stable, so equal
    // keys keep the index's order.
    static void mergeNew (std::vector<Match>& matches, size_t& sortedCount)
    {
        const auto byKey = [] (const Match& a, const Match& b) { return a.key < b.key; };
        // With A, C sorted and D, B new, the tail becomes B, D; B is below C, so a merge gives A,
        // B, C, D. A tail of D, E is left where it is.
        const auto middle = matches.begin() + (std::ptrdiff_t) sortedCount;
        std::stable_sort (middle, matches.end(), byKey);
        // The index lists paths in about this order: new matches after every sorted one need no merge
        // (whose temporary buffer would cost a pass over all the matches in every slice).
        if (middle != matches.begin() && middle != matches.end() && byKey (*middle, *(middle - 1)))
            std::inplace_merge (matches.begin(), middle, matches.end(), byKey);
        sortedCount = matches.size();
    }

    static juce::Array<juce::File> filesOf (const std::vector<Match>& matches)
    {
        juce::Array<juce::File> result;
        result.ensureStorageAllocated ((int) matches.size());
        for (const auto& m : matches)
            result.add (m.file);
        return result;
    }
};

void NewPresetBrowser::stopSearch()
{
    // The timer stops before its run is dropped; continueSearch also accepts a missing run and
    // reports that nothing is left to do.
    searchTimer.stopTimer();
    searchRun.reset();
}

void NewPresetBrowser::searchPresets()
{
    // Each change of the text starts over: the old run is dropped with its partial results, even
    // when the new query is empty.
    stopSearch();
    const auto text = searchBox.getText();
    setPanelVisibility (false);
    const auto query = text.trim().toLowerCase();
    // A query of spaces only counts as no search and brings the factory presets back.
    if (query.isEmpty())
    {
        const auto root = factoryRoot();
        fileList.createFromFolder (root, false);
        fileList.layoutRows();
        folderTree.createFromFolder (root, true);
        folderTree.layoutRows();
        return;
    }

    // The snapshot of the last completed scan: a later scan replaces the pointer, never these lists.
    searchRun = std::make_unique<SearchRun>();
    searchRun->text = text;
    searchRun->query = query;
    searchRun->lists = presetIndex;
    // The first slice runs at once, so a small search finishes without the timer. Otherwise the
    // timer runs a slice every 2 ms until continueSearch returns false.
    if (continueSearch())
    {
        searchTimer.tick = [this] {
            if (! continueSearch())
                searchTimer.stopTimer();
        };
        searchTimer.startTimer (2);
    }
}

bool NewPresetBrowser::continueSearch()
{
    if (searchRun == nullptr)
        return false;
    auto& run = *searchRun;
    // One budget covers the whole slice. What matching leaves over goes to the rows, so a call can
    // finish the matching and still start building.
    int budget = searchSliceUnits;
    if (! run.listed)
    {
        if (run.lists != nullptr)
        {
            const auto& lists = run.lists->presetFolders;
            while (budget > 0 && run.list < lists.size())
            {
                const auto& paths = lists.getReference (run.list);
                // Moving on to the next list costs nothing, so empty lists use up no budget.
                if (run.path >= paths.size())
                {
                    ++run.list;
                    run.path = 0;
                    continue;
                }
                run.match (paths[run.path++]);
                budget -= pathCost;
            }
            // Merged in every slice, so sorting is spread over the search instead of falling on
            // the last slice.
            SearchRun::mergeNew (run.files, run.filesSorted);
            SearchRun::mergeNew (run.folders, run.foldersSorted);
            if (run.list < lists.size())
                return true;
        }
        auto files = SearchRun::filesOf (run.files);
        auto folders = SearchRun::filesOf (run.folders);
        // The heading goes in after sorting and stays first. With no index at all, the tree shows
        // this row alone and the file list is empty.
        folders.insert (0, juce::File ("/" + searchRowMark + "/Search : " + run.text));
        // Kept after the run is gone, so that a click on the heading row can show the matches
        // again.
        searchResults = files;
        fileList.beginRows (files, false);
        folderTree.beginRows (folders, true);
        // Copying the matches is charged too: 1600 of them cost 100 units. If that uses up the
        // budget, the rows start in the next slice.
        budget -= (int) (run.files.size() + run.folders.size()) / 16;
        run.listed = true;
    }
    // The tree is built only once the file list is complete. buildRows on a finished list spends
    // nothing and answers true again, so each slice can start with the file list.
    if (budget > 0 && fileList.buildRows (budget) && folderTree.buildRows (budget))
    {
        searchRun.reset();
        return false;
    }
    return true;
}

void NewPresetBrowser::onFolderRowClicked (FileBrowserItem* row)
{
    const auto path = row->file.getFullPathName();
    if (path.contains (searchRowMark))
    {
        fileList.createFromCustom (searchResults, false);
    }
    else if (path.contains (favouritesRowMark))
    {
        // Read afresh from the favourites rather than from the view made by showFavourites, so
        // stars set or cleared since then count.
        juce::Array<juce::File> files;
        for (const auto& entry : favourites)
            if (! entry.isDirectory())
                files.add (entry);
        NPFileHolder::sortByPath (files);
        fileList.createFromCustom (files, false);
    }
    else
    {
        fileList.createFromFolder (row->file, false);
    }
    fileList.layoutRows();
}

juce::uint32 NewPresetBrowser::keepFlags() const
{
    // Each toggle has a byte of its own: gate and doubler on with routing off give 0x10001.
    return (keepGateButton.getToggleState() ? 1u : 0u) | (keepRoutingButton.getToggleState() ? 0x100u : 0u)
         | (keepDoublerButton.getToggleState() ? 0x10000u : 0u);
}

void NewPresetBrowser::onPresetRowClicked (FileBrowserItem* row)
{
    // Copied out of the row, so the steps below do not depend on the row staying alive.
    const auto file = row->file;
    if (presetManager != nullptr)
    {
        juce::MemoryBlock bytes; // stays empty when the file cannot be read whole
        vandrel::readFileBytes (file, vandrel::state::maxStateBytes, bytes);
        presetManager->loadState (bytes.getData(), (int) bytes.getSize(), file.getFileNameWithoutExtension(), keepFlags());
        // openSavePanel offers this name and looks for the folder of the preset that bears it.
        currentPresetName = file.getFileNameWithoutExtension();
    }
    if (! pinButton.getToggleState())
        setVisible (false);
}

void NewPresetBrowser::openUserPresetsFolder()
{
    // A launcher that is already set is used as it is. Otherwise one is made on first use, owned
    // by systemLauncher and kept for later calls.
    if (launcher == nullptr)
    {
        systemLauncher = std::make_unique<vandrel::ProcessLauncher>();
        launcher = systemLauncher.get();
    }
    vandrel::showFolderInFileManager (juce::File (getUserPresetsFolder()), *launcher);
}

//==============================================================================
void NewPresetBrowser::openSavePanel()
{
    stopSearch();
    presetNameBox.setText (currentPresetName, true);
    setPanelVisibility (true);
    if (presetNameBox.isShowing())
        presetNameBox.grabKeyboardFocus();
    folderBox.clear (juce::sendNotificationAsync);
    saveFolders.clearQuick();

    const juce::File root (getUserPresetsFolder());
    auto folders = vandrel::files::findFoldersInside (root, true);
    const auto files = vandrel::files::findFilesInside (root, "*.zqpreset");
    NPFileHolder::sortByPath (folders);
    // The root goes in after sorting, so it is entry 0 with id 1, the default selection. Ids are
    // the index in saveFolders plus one, since a combo box uses id 0 for no selection.
    folders.insert (0, root);
    for (int i = 0; i < folders.size(); ++i)
    {
        folderBox.addItem (folders.getReference (i).getFileNameWithoutExtension(), i + 1);
        saveFolders.add (folders.getReference (i));
    }

    // The first preset file with the current name decides the folder: found at index 2, it selects
    // id 3. A folder that is not offered gives index -1 and so id 0, which selects nothing.
    int selection = 1;
    for (const auto& file : files)
        if (file.getFileNameWithoutExtension() == currentPresetName)
        {
            selection = saveFolders.indexOf (file.getParentDirectory()) + 1;
            break;
        }
    folderBox.setSelectedId (selection, juce::sendNotificationAsync);
}

void NewPresetBrowser::checkPresetName()
{
    // An id of 1 or more is an offered folder; 0 means the box holds typed text, which is taken as
    // a folder below the user presets.
    const int id = folderBox.getSelectedId();
    const auto name = presetNameBox.getText();
    const bool empty = name.trim().isEmpty();
    juce::String target, warning;
    if (id >= 1)
    {
        const auto folder = juce::isPositiveAndBelow (id - 1, saveFolders.size()) ? saveFolders[id - 1] : juce::File();
        target = folder.getFullPathName() + "/" + name + ".zqpreset";
        // The first reason that applies is shown: an empty name, then a link, then an existing
        // file. The text only informs, and savePreset does replace an existing file.
        if (empty)
            warning = "Preset Name Empty!";
        else if (leadsOutside (target))
            warning = linkTakenWarning;
        else if (juce::File::isAbsolutePath (target) && juce::File (target).exists())
            warning = "File Will Overwrite!";
    }
    else
    {
        // Typing "Live" with the name "Lead" gives Live/Lead.zqpreset below the root. There is no
        // overwrite test here: text equal to an offered folder's name is turned into its id by
        // onSaveFolderChanged, and the check then runs with that id.
        target = getUserPresetsFolder() + folderBox.getText().trim() + "/" + name + ".zqpreset";
        if (empty)
            warning = "Preset Name Empty!";
        else if (leadsOutside (target))
            warning = linkTakenWarning;
    }
    warningLabel.setText (warning, juce::dontSendNotification);
    // Stored even when there is a warning; savePreset works from this value and not from the
    // boxes.
    saveTarget = target;
}

bool NewPresetBrowser::folderEditorOpen()
{
    // While its text is edited, a combo box has a child Label with an open editor, so the children
    // are searched for one.
    for (auto* child : folderBox.getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child); label != nullptr && label->isBeingEdited())
            return true;
    return false;
}

void NewPresetBrowser::onSaveFolderChanged()
{
    // Any change ends the typing mode that startNewFolder switched on.
    if (folderBox.isTextEditable())
        folderBox.setEditableText (false);
    checkPresetName();
    if (folderBox.getSelectedId() != 0)
        return;
    // A typed name equal to an offered folder selects that folder, the first one if several share
    // the name. The selection calls this method again, now with an id other than 0, so it ends
    // above.
    const auto shown = folderBox.getText();
    for (int i = 0; i < saveFolders.size(); ++i)
        if (saveFolders.getReference (i).getFileNameWithoutExtension() == shown)
        {
            folderBox.setSelectedId (i + 1, juce::sendNotificationAsync);
            return;
        }
}

void NewPresetBrowser::startNewPreset()
{
    presetNameBox.setText ({}, true);
    if (presetNameBox.isShowing())
        presetNameBox.grabKeyboardFocus();
}

void NewPresetBrowser::startNewFolder()
{
    // The box is emptied and made editable before its editor opens, so typing starts from a blank
    // name.
    folderBox.setText ({}, juce::sendNotificationAsync);
    if (! folderBox.isTextEditable())
        folderBox.setEditableText (true);
    if (folderBox.isShowing())
        folderBox.showEditor();
    startTimer (33);
}

void NewPresetBrowser::timerCallback()
{
    // Closing the editor without a name falls back to id 1, the root. While the editor is open,
    // blank text is left alone, or the selection would interrupt the typing.
    if (! folderEditorOpen() && folderBox.getText().trim().isEmpty())
        folderBox.setSelectedId (1, juce::sendNotificationAsync);
}

void NewPresetBrowser::savePreset()
{
    if (presetManager == nullptr)
        return;
    // A name of spaces only is no name: nothing is written.
    if (! juce::File::isAbsolutePath (saveTarget))
        return;
    const juce::File target (saveTarget);
    // The name before ".zqpreset" (the framework would take all of ".zqpreset" for a name).
    const auto name = target.getFileName().upToLastOccurrenceOf (".", false, false);
    if (name.trim().isEmpty())
        return;
    // The name can come from a restored state: the file lands in a listed user folder or in a new folder
    // with a plain name directly below the root, never elsewhere, and is never a hidden file.
    const auto folder = target.getParentDirectory();
    // A typed "Live" lies directly below the root and may be new. A typed "A/B" has A as its
    // parent, so it passes only if that folder was already offered.
    const bool inside = saveFolders.contains (folder)
                        || (folder.getParentDirectory() == juce::File (getUserPresetsFolder()) && vandrel::isPlainName (folder.getFileName()));
    if (! vandrel::isPlainName (name) || ! inside)
    {
        warningLabel.setText ("Preset Not Saved!", juce::dontSendNotification);
        return;
    }
    // A symlink (of the file or its folder) to somewhere outside the user presets makes the name taken.
    if (leadsOutside (saveTarget))
    {
        // Tested again although checkPresetName did so, because the disk may have changed since
        // the name or folder was last edited.
        warningLabel.setText (linkTakenWarning, juce::dontSendNotification);
        return;
    }

    // The state is taken only after all checks have passed, so a refused save asks nothing of the
    // manager and writes nothing.
    juce::MemoryBlock bytes;
    presetManager->saveState (bytes, name);
    // Written through a temporary file: a failure leaves any old file whole and the panel open.
    if (! vandrel::replaceFileContent (target, bytes.getData(), bytes.getSize()))
    {
        warningLabel.setText ("Preset Not Saved!", juce::dontSendNotification);
        return;
    }
    // Reached only after a complete write, so the callback can count on finding the file; the
    // panel closes after it.
    if (onPresetSaved)
        onPresetSaved();
    setVisible (false);
}

// The form is left as it stands; the next openPanel switches back to the lists.
void NewPresetBrowser::cancelSave() { setVisible (false); }
