/*
 * Scans the snapshots folder into rows, gathers the group names and filter values from them, and
 * shows the rows that fit the chosen group and search text. A filter item does not filter by
 * itself: it posts its value to the search box, whose change handler is expected to call
 * applySearch, which sets each row's visibility and then stacks the visible ones. Row visibility
 * is thus the state that searching and layout share. The constructor already scans, so the group
 * box passed in must be fully built by then.
 */
#include "players/snapshot/SnapshotList.h"

#include "core/FolderWalk.h"

namespace ProfilingPlayerGUI
{
ProfileComponentViewer::ProfileComponentViewer (const juce::String& folder, SnapshotComboBox* group,
                                                juce::TextEditor* search, LoadHandlers handlers)
    : snapshotFolder (folder), groupBox (group), searchBox (search), loadHandlers (handlers)
{
    addAndMakeVisible (viewport);
    // False: the viewport must not delete the content, which is a member of this class.
    viewport.setViewedComponent (&content, false);
    viewport.setScrollBarThickness (7);
    viewport.setScrollBarsShown (true, false, false, false);
    // On this list's scroll bar only: the look-and-feel is shared by every window of the plug-in.
    viewport.getVerticalScrollBar().setColour (juce::ScrollBar::thumbColourId, juce::Colours::white.withAlpha ((juce::uint8) 0xb2));

    browseFiles();
}

// Detaches before deleting: the rows leave the content and the content leaves the viewport while
// all of them still exist.
ProfileComponentViewer::~ProfileComponentViewer()
{
    isAlive = false;
    groupBox = nullptr;
    searchBox = nullptr;
    content.removeAllChildren();
    viewport.setViewedComponent (nullptr, false);
    while (! rows.isEmpty())
        rows.removeLast();
}

void ProfileComponentViewer::browseFiles()
{
    isScanning = true;
    repaint();

    content.removeAllChildren();
    while (! rows.isEmpty())
        rows.removeLast();

    if (! isAlive)
        return;
    const auto files = vandrel::files::findFilesInside (juce::File (snapshotFolder), "*.ZQSnapshot");
    packNames.clear();

    // This array, `values` and `menus` are matched by index and must keep the same order: index 3
    // is `cabs`, `d.cab` and `cabMenu`. Swapping entries in one of them would offer values under
    // the wrong heading.
    juce::StringArray* lists[] = { &authors, &amps, &channels, &cabs, &mics, &kinds, &categories };
    for (const auto& file : files)
    {
        if (! isAlive)
            return;
        if (file.getFileExtension().toUpperCase() != ".ZQSNAPSHOT")
            continue;

        // A pack called "Snapshots", in any letter case, gets no item, because applySearch takes
        // that text to mean every group.
        const auto pack = ProfileComponent::packNameOf (file);
        if (! packNames.contains (pack) && pack.toUpperCase() != "SNAPSHOTS")
            packNames.add (pack);

        const auto* row = rows.add (new ProfileComponent (file, loadHandlers));
        const auto& d = row->description;
        const juce::String* values[] = { &d.author, &d.amp, &d.channel, &d.cab, &d.mic, &d.kind, &d.cat };
        for (size_t i = 0; i < std::size (lists); ++i)
            lists[i]->addIfNotAlreadyThere (*values[i]);
    }

    if (! isAlive)
        return;
    if (groupBox != nullptr)
        groupBox->clear (juce::sendNotificationAsync);

    for (auto* row : rows)
        content.addAndMakeVisible (row);

    if (groupBox != nullptr)
    {
        // Id 1 is the entry for every group, so the packs count from 2: three packs get 2, 3 and
        // 4.
        groupBox->addItem ("Snapshots", 1);
        groupBox->addSeparator();
        for (int i = 0; i < packNames.size(); ++i)
            groupBox->addItem (packNames[i], i + 2);
        // The notification is posted, so a change handler on the box runs after this scan has
        // finished and can apply the last search to the new rows.
        groupBox->setText ("Snapshots", juce::sendNotificationAsync);
    }

    layoutRows();

    // A menu item can be chosen after the list is gone; the SafePointer is null by then and the
    // item does nothing.
    const juce::Component::SafePointer<ProfileComponentViewer> list (this);
    juce::PopupMenu* menus[] = { &authorMenu, &ampMenu, &channelMenu, &cabMenu, &micMenu, &kindMenu, &categoryMenu };
    filterMenu.clear();
    for (size_t i = 0; i < std::size (menus); ++i)
    {
        menus[i]->clear();
        // Snapshots without a value put an empty text into the list; it is passed over here so
        // that no blank item appears.
        for (const auto& value : *lists[i])
            if (value.trim().isNotEmpty())
                menus[i]->addItem (value, [list, value] {
                    if (list != nullptr)
                        list->setSearch (value);
                });
    }

    filterMenu.addItem ("Clear", [list] {
        if (list != nullptr)
            list->setSearch ({});
    });
    filterMenu.addSeparator();
    // addSubMenu takes the menu by value, so the submenus have to be filled before this point.
    filterMenu.addSubMenu ("Author", authorMenu);
    filterMenu.addSubMenu ("Amp", ampMenu);
    filterMenu.addSubMenu ("Channel", channelMenu);
    filterMenu.addSubMenu ("Cab", cabMenu);
    filterMenu.addSubMenu ("Mic", micMenu);
    filterMenu.addSeparator();
    filterMenu.addSubMenu ("Category", categoryMenu);
    filterMenu.addSeparator();
    filterMenu.addSubMenu ("Type Of Snapshot", kindMenu);

    isScanning = false;
}

void ProfileComponentViewer::setSearch (const juce::String& text)
{
    if (! isAlive)
        return;

    // The true makes setText send a change message, without which the text would change and the
    // rows would not.
    juce::MessageManager::callAsync ([list = juce::Component::SafePointer<ProfileComponentViewer> (this), text] {
        if (list != nullptr && list->searchBox != nullptr)
            list->searchBox->setText (text, true);
    });
}

void ProfileComponentViewer::applySearch (const juce::String& text)
{
    lastSearch = text;
    const int rowWidth = juce::jmax (getWidth() - 12, 0);

    if (rows.isEmpty())
    {
        // With no rows the content is one row high, the same height layoutRows gives when every
        // row is hidden.
        content.setBounds (0, 0, rowWidth, ProfileComponent::rowHeight);
        return;
    }

    // Without a group box the text is empty, which counts as every group. Otherwise the pack name
    // must equal the text exactly, letter case included, unlike the search term: " clean " becomes
    // "CLEAN" and finds "Clean 2".
    const auto group = groupBox != nullptr ? groupBox->getText() : juce::String();
    const bool everyGroup = group.toUpperCase() == "SNAPSHOTS" || group.isEmpty();
    const auto term = text.toUpperCase().trim();

    for (auto* row : rows)
    {
        bool visible = everyGroup || row->packName == group;
        if (visible && term.isNotEmpty())
        {
            const auto& d = row->description;
            visible = false;
            for (const auto* field : { &d.name, &d.author, &d.amp, &d.channel, &d.cab, &d.mic, &d.kind, &d.cat, &d.extra })
                visible = visible || field->toUpperCase().contains (term);
        }
        row->setVisible (visible);
    }

    layoutRows();
}

void ProfileComponentViewer::layoutRows()
{
    const int rowWidth = juce::jmax (getWidth() - 12, 0);
    int y = 0;
    for (auto* row : rows)
    {
        // Hidden rows take no space, so the visible ones close up. The content ends one row height
        // below the last: three visible rows make it four rows high.
        if (! row->isVisible())
            continue;
        row->setBounds (0, y, rowWidth, ProfileComponent::rowHeight);
        y += ProfileComponent::rowHeight;
    }
    content.setBounds (0, 0, rowWidth, y + ProfileComponent::rowHeight);
}

void ProfileComponentViewer::paint (juce::Graphics& g)
{
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x0d));
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 4.0f);
}

void ProfileComponentViewer::paintOverChildren (juce::Graphics& g)
{
    if (! isScanning)
        return;
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0xb2));
    g.drawText ("Scanning for Snapshots ...", getLocalBounds(), juce::Justification::centred, true);
}

void ProfileComponentViewer::resized()
{
    // A margin of 4 on each side, held at zero for tiny sizes: a width of 300 gives 292, a width
    // of 5 gives 0.
    viewport.setBounds (4, 4, juce::jmax (getWidth(), 8) - 8, juce::jmax (getHeight(), 8) - 8);
    layoutRows();
}
} // namespace ProfilingPlayerGUI
