/*
 * Builds the editor's component tree, connects it to the processor's slots, parameters and
 * indexes, and takes those connections apart on closing. The slots are only borrowed, so what the
 * constructor attaches to them the destructor has to detach. Layout uses fixed design coordinates,
 * and only the content's transform follows the window. Other threads reach the editor through
 * state that timerCallback polls or through functions made by laterOnMessageThread. New cabinet
 * files pass through cabinetFilesChanged, a rebuild on the pool and cabinetCacheRebuilt to the
 * gear menu; preset changes go through presetsChanged, a scan and presetListsChanged.
 */
#include "editor/PluginEditor.h"
#include "core/SettingsFile.h"

#include "cabinet/CabFileCache.h"
#include "core/FolderPaths.h"
#include "editor/BrowserGearMenu.h"
#include "editor/DisplayFunctions.h"
#include "editor/frame/DraggableHolder.h"
#include "editor/slots/SlotPanel.h"
#include "gui/layout/PanelPlacement.h"
#include "presets/MidiMenu.h"
#include "presets/NewPresetBrowser.h"
#include "presets/PresetBrowser.h"
#include "presets/PresetManager.h"
#include "processor/RadeRedavuvo2AudioProcessor.h"

namespace
{
juce::SpinLock sharedThemeLock;
// Weak, so that the editors' own pointers alone decide how long the theme lives; once the last one
// goes, lock() gives null and the next editor makes a new theme.
std::weak_ptr<RadeRedavuvo2AudioProcessorEditor::MySharedLnF> sharedTheme;  // guarded by sharedThemeLock

juce::String itemNameOf (RadeRedavuvo2::ZevoZeveviz& slot)
{
    // A slot without a processor gives an empty name, so callers need no test of their own.
    return slot.newestProcessor != nullptr ? slot.newestProcessor->getCurrentItemName() : juce::String();
}
} // namespace

std::shared_ptr<RadeRedavuvo2AudioProcessorEditor::MySharedLnF> RadeRedavuvo2AudioProcessorEditor::obtainSharedLookAndFeel()
{
    // Held from the lookup to the store, so two callers cannot both find nothing and make two
    // themes.
    const juce::SpinLock::ScopedLockType lock (sharedThemeLock);
    if (auto existing = sharedTheme.lock())
        return existing;
    auto made = std::make_shared<MySharedLnF>();
    auto& t = made->theme;
    t.setColour (juce::ScrollBar::thumbColourId, juce::Colour (0xff707070));
    t.setColour (juce::ScrollBar::trackColourId, juce::Colour (0xff505050));
    t.setColour (juce::PopupMenu::highlightedBackgroundColourId, juce::Colour (0xffdc8931));
    t.setColour (juce::ListBox::backgroundColourId, juce::Colour (0xff393939));
    t.setColour (juce::ListBox::outlineColourId, juce::Colour (0xff474747));
    t.setColour (juce::ListBox::textColourId, juce::Colour (0xffe6e6e6));
    t.setColour (juce::ResizableWindow::backgroundColourId, juce::Colour (0xff29292b));
    sharedTheme = made;
    return made;
}

juce::AffineTransform RadeRedavuvo2AudioProcessorEditor::contentTransform (int width, int height)
{
    // The smaller of the two ratios sets the scale and the rest becomes equal margins: 1844 x 1060
    // gives scale 2 without margins, while 1844 x 530 gives scale 1 with 461 pixels free at the
    // left and the right.
    return juce::RectanglePlacement (juce::RectanglePlacement::centred)
        .getTransformToFit ({ 0.0f, 0.0f, (float) contentWidth, (float) contentHeight },
                            { 0.0f, 0.0f, (float) width, (float) height });
}

RadeRedavuvo2AudioProcessorEditor::RadeRedavuvo2AudioProcessorEditor (RadeRedavuvo2AudioProcessor& p)
    : juce::AudioProcessorEditor (p),
      header (p.presetIndex.presetIndexReady),
      footer (viewController),
      valuePopup (p.valueOverlay),
      tempoControl (p.tempo, p.wrapperType == juce::AudioProcessor::wrapperType_Standalone),
      processor (p),
      presetBrowser (p.presetPanel)
{
    lookAndFeelHolder = obtainSharedLookAndFeel();
    inputMeter.leftCaption = "In";
    outputMeter.leftCaption = "Out";
    for (auto* m : { &inputMeter, &outputMeter })
        m->rightCaption = "0db";

    // The preset index: a scan now; each completed scan re-points the header at the new lists.
    p.rebuildPresetIndex();

    footer.setGearName (itemNameOf (p.ampSlot));
    footer.ampSlot = &p.ampSlot;

    lookAndFeelHolder->theme.setDefaultSansSerifTypeface (p.fontHolder->typeface);
    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeelHolder->theme);

    auto& state = p.parameterManager.parameterState;
    auto* manager = &p.parameterManager;
    const auto bind = [&] (auto& widget, const char* id)
    {
        // An id the parameter state doesn't know leaves the widget unattached instead of failing.
        if (auto* parameter = state.getParameter (id))
            widget.attachToParameter (*parameter, id, manager);
    };
    bind (header.inputKnob, "inVolume");
    bind (header.gateKnob, "gate");
    bind (header.outputKnob, "outVolume");
    bind (header.wideIcon, "doubleTracker");
    bind (cabMixSlider, "cabmix");
    // The element type is spelled out because cabMixSlider is a VectorSlider, and a plain braced
    // list needs one common type to be deduced.
    for (auto* knob : std::initializer_list<BrastokGUI::Widgets::Knob*> { &header.inputKnob, &header.gateKnob,
                                                                           &header.outputKnob, &cabMixSlider })
        knob->popupManager = &valuePopup;
    BrastokGUI::getDisplayFunction ("db", &header.inputKnob);
    BrastokGUI::getDisplayFunction ("db", &header.outputKnob);
    if (auto* routing = state.getParameter ("routing"))
        mainMenu.addParameter (*routing);

    // The content keeps this size for good; a resized window changes its transform, not its
    // bounds.
    content.setSize (contentWidth, contentHeight);
    content.addAndMakeVisible (pedalStrip);
    content.addAndMakeVisible (effectsStrip);
    preHolders.createHolders (SectionKind::pre, &p.preSlots, &content, {});
    postHolders.createHolders (SectionKind::post, &p.postSlots, &content, {});
    content.addAndMakeVisible (leftCabFrame);
    content.addAndMakeVisible (rightCabFrame);
    cabHolders.createHolders (SectionKind::cabinet, &p.cabSlots, &content, [this] (juce::String message)
    {
        if (message == "cabDownload")
            mainMenu.showView (MenuView::cabDownloader);
    });

    // The saved size, as the resize limits allow it; a size that is no number gives the design size.
    constexpr int minWidth = 230, minHeight = 132, maxWidth = 7376, maxHeight = 4240;
    const int width = vandrel::settingsInteger (p.settings, "width", contentWidth, minWidth, maxWidth);
    const int height = vandrel::settingsInteger (p.settings, "height", contentHeight, minHeight, maxHeight);
    // This already runs resized(), at a point where the amp slot has no parent here and gearMenu
    // is still null; resized() therefore tests for both.
    setSize (width, height);
    setResizable (true, true);
    setResizeLimits (minWidth, minHeight, maxWidth, maxHeight);
    getConstrainer()->setFixedAspectRatio ((double) ((float) contentWidth / (float) contentHeight));
    // The saved width and height were limited separately and may not match the ratio of 922 / 530,
    // about 1.74; passing the bounds through the constrainer applies the ratio and the limits
    // together.
    setBoundsConstrained (getBounds());
    mainMenu.resetHeight = contentHeight;

    addAndMakeVisible (content);
    preHolders.attachZevoZevevizs();
    postHolders.attachZevoZevevizs();
    cabHolders.attachZevoZevevizs();

    content.addAndMakeVisible (ampContainer);
    content.addAndMakeVisible (upperAmpLine);
    ampContainer.addAndMakeVisible (p.ampSlot);
    // The container got its size from the resized() call that setSize caused, so its local bounds
    // are already those of the amp area.
    p.ampSlot.setBounds (ampContainer.getLocalBounds());
    content.addAndMakeVisible (topBand);
    content.addAndMakeVisible (header);
    content.addAndMakeVisible (bottomBand);
    content.addAndMakeVisible (footer);
    content.addAndMakeVisible (cabMixSlider);
    content.addAndMakeVisible (lowerAmpLine);

    viewController.setMenuButton (SectionKind::amp, 0, &footer.nameButton);
    const auto sections = footer.sectionButtons();
    // The view number is also the index into sectionButtons(), so the order of the buttons has to
    // match the EditorView values.
    for (int v = EditorView::prePedals; v <= EditorView::postEffects; ++v)
        viewController.setViewButton (v, sections[(size_t) v]);

    // The main menu's views.
    mainMenu.tunerActive = &p.pitchDetector.enabled;
    mainMenu.tunerView = std::make_unique<TunerGUI> (p.pitchDetector.pitch, p.pitchDetector.enabled);
    mainMenu.calibratorView = std::make_unique<CalibratorGUI> (p.calibrator);
    if (p.midiManager != nullptr)
        mainMenu.midiView = std::make_unique<MidiMenu> (*p.midiManager);
    // Without a preset manager the main menu gets no browser view, and presetBrowser further down
    // receives a null manager.
    if (p.presetManager != nullptr)
    {
        mainMenu.presetBrowserView = std::make_unique<PresetBrowser> (getDataFolder() + "/" + "Presets/", "*.zqpreset", *p.presetManager);
        mainMenu.presetBrowserView->onPresetSaved = [this] { presetsChanged(); };
    }
    mainMenu.preSlots = &p.preSlots;
    mainMenu.postSlots = &p.postSlots;
    mainMenu.ampSlot = &p.ampSlot;
    viewController.ampSlot = &p.ampSlot;
    viewController.preSlots = &p.preSlots;
    viewController.postSlots = &p.postSlots;
    viewController.cabSlots = &p.cabSlots;
    // A holder registers its name button under its own position i, the same index that stepCabinet
    // uses for both the cabinet holders and the cabinet slots.
    for (auto* creator : { &preHolders, &postHolders, &cabHolders })
        for (int i = 0; i < creator->holders.size(); ++i)
        {
            auto* holder = creator->holders.getUnchecked (i);
            holder->viewController = &viewController;
            viewController.setMenuButton (creator->menuKind, i, &holder->nameButton);
        }
    // The pop-up belongs to the processor, so the destructor has to take it out of the content
    // again.
    content.addChildComponent (valuePopup);
    // The slots build their panels with the editor's widget layer and show values on its pop-up.
    RadeRedavuvo2::ZevoZeveviz::setPanelLayer (&SlotPanel::instance());
    // Both assignments store something of this editor in objects that outlive it. The command
    // captures this editor, which is why the destructor resets it for the same list of slots.
    for (auto* slot : allSlots())
    {
        slot->valuePopup = &valuePopup;
        // Each slot's gear change reaches the editor as its command (on the message thread).
        slot->editorCommand = [this] (int command) { handleCommand (command); };
    }

    for (auto* creator : { &preHolders, &postHolders, &cabHolders })
        viewController.viewSetters.add (creator);
    viewController.addToView (&ampContainer, EditorView::amp);
    viewController.addToView (&lowerAmpLine, EditorView::amp);
    viewController.addToView (&upperAmpLine, EditorView::amp);
    viewController.addToView (&pedalStrip, EditorView::prePedals);
    viewController.addToView (&effectsStrip, EditorView::postEffects);
    viewController.addToView (&rightCabFrame, EditorView::cabinets);
    viewController.addToView (&leftCabFrame, EditorView::cabinets);
    viewController.addToView (&cabMixSlider, EditorView::cabinets);
    viewController.viewMirror = &p.editorView;
    // The processor outlives its editors, so a reopened editor starts on the view number kept
    // there; the controller gets the address of that same variable as its mirror.
    viewController.setView (p.editorView);

    // The downloads end on the downloader's thread: the gear menu's cabinet list and the cabinet cache
    // are rebuilt from the message thread, the cache's folder walk on the processor's pool.
    mainMenu.cabDownloader.onComplete = laterOnMessageThread (&RadeRedavuvo2AudioProcessorEditor::downloadsFinished);
    // Both callbacks capture this editor but live in the processor's amp slot, and the destructor
    // sets them to null.
    p.ampSlot.onSettingsButton = [this] { mainMenu.showView (MenuView::moduleSettings); };
    p.ampSlot.panelBuiltCallback = [this] { closeSettingsViews(); };

    footer.onPower = [this] (int view, float value) { setSectionPower (view, value); };
    footer.setParameterManager (manager);

    p.ampSlot.gearNameReceiver = &footer;
    header.presetManager = p.presetManager.get();

    // The pointer over the editor keeps its timer at full pace (hover delays, the panels' polls).
    addMouseListener (&pointerActivity, true);

    // The slots' panel work (builds, meters) runs on this timer while the editor is open, and so do the
    // polls of the units' panels that an earlier editor paused.
    slotTicker->attachDriver();
    startTimer (16);
    for (auto* slot : allSlots())
        vandrel::EditorTimer::resumeWithin (*slot);

    if (p.wrapperType == juce::AudioProcessor::wrapperType_Standalone)
    {
        content.addAndMakeVisible (tempoControl);
        // Placed once, in content coordinates at 118, 486 (530 - 44); resized() doesn't touch it,
        // as the content's transform does the scaling.
        tempoControl.setBounds (content.getX() + 118, content.getBottom() - 44, 80, 26);
    }

    valuePopup.setVisible (false);
    // "Crossfade" in the settings menu: the fade that masks gear changes. The item may run after the
    // editor closed; it then does nothing.
    mainMenu.addSettingsItems = [this] (juce::PopupMenu& menu)
    {
        menu.addItem ("Crossfade", true, processor.smoothGearChanges,
                      alive.guard ([this] { processor.smoothGearChanges = ! processor.smoothGearChanges; }));
    };
    content.addAndMakeVisible (inputMeter);
    content.addAndMakeVisible (outputMeter);
    presetBrowser.setVisible (false);
    content.addChildComponent (presetBrowser);

    presetBrowser.presetManager = p.presetManager.get();
    // Same handler as for the main menu's browser, so a save from either place refreshes the
    // header and queues a scan.
    presetBrowser.onPresetSaved = [this] { presetsChanged(); };
    // [scanning thread] Everything, the panel's colour included, moves to the message thread. The board
    // runs and clears the callback under its lock, so once the destructor cleared it no scan reaches
    // this editor.
    p.presetIndex.setOnPresetIndexReady (laterOnMessageThread (&RadeRedavuvo2AudioProcessorEditor::presetListsChanged));
    // The callback is installed before the flag is read. A scan that ends between the two steps
    // can deliver the lists twice, which merely sets them again; the opposite order could miss it.
    if (p.presetIndex.presetIndexReady.load()) // the scan queued above may have completed already
        presetListsChanged();

    header.presetButton.setClickingTogglesState (false);
    header.presetButton.onClick = [this] { showPresetPanel(); };

    // The gear browser: the footer's amp name and the holders' name bars open it.
    if (p.iconCache != nullptr)
        setGearMenu (std::make_unique<BrowserGearMenu> (*p.iconCache, &p.graphicsStore));

    // The pass that setSize started ran while the content was still being filled; this one lays
    // out the finished tree.
    resized();
}

RadeRedavuvo2AudioProcessorEditor::~RadeRedavuvo2AudioProcessorEditor()
{
    // Has to be read while the editor still has its final bounds; the next constructor limits
    // these numbers again before using them.
    processor.settings.setProperty ("width", getWidth(), nullptr);
    processor.settings.setProperty ("height", getHeight(), nullptr);
    // Stopped first, so that no tick drives the slots or reads the meters while the rest is being
    // taken apart.
    stopTimer();
    slotTicker->detachDriver();
    removeMouseListener (&pointerActivity);

    // Nothing the processor keeps may call into this editor from here on.
    processor.presetIndex.setOnPresetIndexReady (nullptr);
    alive.revoke();
    viewController.onTransition = nullptr;
    processor.ampSlot.onSettingsButton = nullptr;
    processor.ampSlot.panelBuiltCallback = nullptr;
    for (auto* slot : allSlots())
        slot->editorCommand = nullptr;
    // Another editor may have put its own footer here since; only a pointer to this one is
    // cleared.
    if (processor.ampSlot.gearNameReceiver == &footer)
        processor.ampSlot.gearNameReceiver = nullptr;
    if (gearMenu != nullptr)
        gearMenu->onGearChosen = nullptr;

    // The processor's components stay with the processor; the units' panels among them poll nothing
    // until an editor shows them again.
    for (auto* slot : allSlots())
        vandrel::EditorTimer::pauseWithin (*slot);
    // Detaching has to come before the holders are destroyed with this editor, because the slots
    // inside them belong to the processor.
    for (auto* creator : { &preHolders, &postHolders, &cabHolders })
        creator->detachZevoZevevizs();
    ampContainer.removeChildComponent (&processor.ampSlot);
    content.removeChildComponent (&valuePopup);
    auto& panel = presetBrowser;
    // The panel is asked for its parent because opening it in its overlay can leave it somewhere
    // other than directly in the content.
    if (auto* parent = panel.getParentComponent())
        parent->removeChildComponent (&panel);
    // JUCE ignores a component that is not a child, so this line needs no test for whether the
    // overlay was in use.
    content.removeChildComponent (&panel.overlay);

    // The last editor takes the shared theme out of use before letting it go.
    const juce::SpinLock::ScopedLockType lock (sharedThemeLock);
    // A count of 1 means this editor holds the only strong pointer, as the weak one in sharedTheme
    // doesn't count. The lock spans the test and the reset, so obtainSharedLookAndFeel cannot hand
    // the theme to a new editor in between.
    if (lookAndFeelHolder.use_count() == 1)
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    lookAndFeelHolder.reset();

    // The wrapper starts its own message thread again once the host's loop no longer runs ours.
    processor.letWrappersMessageThreadRest();
}

juce::Array<RadeRedavuvo2::ZevoZeveviz*> RadeRedavuvo2AudioProcessorEditor::allSlots() const
{
    // Returns a new array of borrowed pointers. The constructor and the destructor both walk it,
    // so a slot list added here is connected and disconnected alike.
    juce::Array<RadeRedavuvo2::ZevoZeveviz*> slots { &processor.ampSlot };
    for (auto* list : { &processor.preSlots, &processor.postSlots, &processor.cabSlots })
        slots.addArray (*list);
    return slots;
}

void RadeRedavuvo2AudioProcessorEditor::parentHierarchyChanged()
{
    // Under a host the top-level component may not be a JUCE window; the cast then gives null and
    // the background is left alone.
    if (auto* window = dynamic_cast<juce::ResizableWindow*> (getTopLevelComponent()))
        window->setBackgroundColour (juce::Colour (0xff393939));
}

void RadeRedavuvo2AudioProcessorEditor::resized()
{
    // Everything below is in design pixels, with cx = 461 and cy = 265, whatever size the window
    // has.
    constexpr int W = contentWidth, H = contentHeight, cx = W / 2, cy = H / 2;
    content.setTransform (contentTransform (getWidth(), getHeight()));

    // The amp panel's generator keeps its name plate clear of these bands (BrastokGUI::AmpView).
    using AmpView = BrastokGUI::AmpView;
    ampContainer.setBounds (cx - 461, 0, AmpView::width, AmpView::ampSlotHeight);
    // The slot is sized only while it sits in this container; before it is added, or when it has
    // another parent, its bounds are not this editor's to set.
    if (processor.ampSlot.getParentComponent() == &ampContainer)
        processor.ampSlot.setBounds (ampContainer.getLocalBounds());
    header.setBounds (3, 3, 916, 55);
    topBand.setBounds (0, 0, 922, AmpView::headerBandHeight);
    footer.setBounds (280, 459, 359, 55);
    // With cy = 265 the height is 60; jmax keeps it from going negative if contentHeight is made
    // smaller.
    bottomBand.setBounds (cx - 461, AmpView::bottom + AmpView::lineHeight, 922, juce::jmax (cy, 205) - 205);
    lowerAmpLine.setBounds (cx - 461, AmpView::bottom, 922, AmpView::lineHeight);
    upperAmpLine.setBounds (cx - 461, AmpView::headerBandHeight, 922, AmpView::lineHeight);

    // Taken from the first placement of the header and footer, giving 58 and 459. Both are moved
    // further down, and the holder rows depend on these earlier values, so the moves must stay
    // after the rows.
    const int headerBottom = header.getBottom(), footerTop = footer.getY();
    // Places a creator's holders from left to right at equal widths. Four pedals get step 922 / 4
    // + 8 = 238, width 226 and an advance of 229, so x runs 6, 235, 464, 693 and the last one ends
    // at 919. Two cabinets get step 461 and width 449, at x = 6 and 467.
    const auto layoutRow = [] (HolderCreator& creator, int top, int available)
    {
        const int n = creator.holders.size();
        if (n == 0)
            return;
        // One holder with a nonzero cabIndex is enough to make the whole row use the cabinet
        // spacing.
        bool cabinets = false;
        for (auto* h : creator.holders)
            cabinets = cabinets || h->cabIndex != 0;
        const int extra = cabinets ? 0 : 8, gap = cabinets ? 0 : -9;
        const int step = W / n + extra;
        int x = 6;
        for (auto* h : creator.holders)
        {
            h->setBounds (x, top, juce::jmax (step, 12) - 12, juce::jmax (available, 12) - 12);
            x += step + gap;
        }
    };
    // With the values above, the top is 58 + 3 = 61 and the available height 479 - 58 = 421, of
    // which the holder uses 409.
    layoutRow (preHolders, juce::jmin (footerTop + 20, headerBottom) + 3, footerTop + 20 - headerBottom);
    layoutRow (postHolders, juce::jmin (footerTop + 20, headerBottom) + 3, footerTop + 20 - headerBottom);
    layoutRow (cabHolders, juce::jmin (footerTop + 23, headerBottom), footerTop + 23 - headerBottom);

    if (gearMenu != nullptr)
        gearMenu->component().setBounds (0, 0, W, H);
    cabMixSlider.setBounds (400, 439, 123, 26);
    // Moves the footer from y = 459 to 472, its final place, once the rows have been laid out from
    // the old position.
    footer.setBounds (footer.getBounds().translated (0, 13));
    pedalStrip.setBounds (0, 60, 922, 35);
    effectsStrip.setBounds (0, 60, 922, 35);
    const int bandTop = bottomBand.getY();
    rightCabFrame.setBounds (cx, 60, 461, juce::jmax (bandTop - 60, 0));
    leftCabFrame.setBounds (0, 60, 461, juce::jmax (bandTop - 60, 0));
    inputMeter.setBounds (16, bandTop + 18, 100, 40);
    outputMeter.setBounds (bottomBand.getWidth() - 100 - 16, inputMeter.getY(), 100, 40);
    // Final position, one pixel above the first; the preset browser's y below is derived from this
    // one.
    header.setBounds (3, 2, 916, 55);
    presetBrowser.setBounds (cx - 300, header.getY() + header.presetButton.getBottom() - 4, 600, 400);
}

void RadeRedavuvo2AudioProcessorEditor::timerCallback()
{
    // Values that the host or a host thread changed reach the widgets here, never from those threads.
    bool active = BrastokGUI::Widgets::ParameterLink::deliverPendingChanges();
    active = slotTicker->drive() || active;

    // Runs once. Until the first index is ready the hook stays unset; afterwards it fetches the
    // current lists from the processor when it is called.
    if (! presetHookInstalled && processor.presetIndex.presetIndexReady.load())
    {
        presetHookInstalled = true;
        header.presetListHook = [this] { header.lists = processor.presetIndex.lists(); };
    }

    // Also a single step: the flag is cleared first, and later rebuilds of the cache reach the
    // gear menu through cabinetCacheRebuilt instead.
    if (cabArrowsPending && processor.cabFileCache.cabCacheReady.load())
    {
        cabArrowsPending = false;
        // A ValueTree shares its data when copied, so createCopy gives the menu a tree of its own
        // that later changes to the cache don't reach.
        if (gearMenu != nullptr)
            gearMenu->setCabinetTree (processor.cabFileCache.getMenuCabCache().createCopy());
        // With fewer than two cabinet holders the arrows are not added.
        if (cabHolders.holders.size() >= 2)
            for (int i = 0; i < cabHolders.holders.size(); ++i)
            {
                auto* holder = cabHolders.holders.getUnchecked (i);
                holder->addAndMakeVisible (holder->backButton);
                holder->addAndMakeVisible (holder->forwardButton);
                holder->nameButton.setImages ({}, {}, 4, 0, 0, 2, 1.0f);
                holder->nameButton.repaint();
                // The button keeps the index, not the holder, and stepCabinet looks up both holder
                // and slot at the time of the click.
                holder->backButton.onClick = [this, i] { stepCabinet (i, -1); };
                holder->forwardButton.onClick = [this, i] { stepCabinet (i, 1); };
            }
    }

    const auto& in = processor.inputMeter;
    const auto& out = processor.outputMeter;
    active = inputMeter.setLevels (in.levels[0], in.envelopeLevels[0], in.levels[1], in.envelopeLevels[1]) || active;
    active = outputMeter.setLevels (out.levels[0], out.envelopeLevels[0], out.levels[1], out.envelopeLevels[1]) || active;

    // A value came, a level moves or a panel is being built: the next ticks come at full pace. Otherwise
    // the shared tick slows to its idle pace after a second (see EditorTimer).
    if (active)
        vandrel::EditorTimer::keepPace();
}

// Finds the shown cabinet by name in the processor's list and loads its neighbour, wrapping at
// both ends. A name that is not in the list leaves the slot as it is.
void RadeRedavuvo2AudioProcessorEditor::stepCabinet (int index, int direction)
{
    // JUCE arrays return null for an index outside their range, so the test below also covers a
    // bad index.
    auto* holder = cabHolders.holders[index];
    auto* slot = processor.cabSlots[index];
    if (holder == nullptr || slot == nullptr)
        return;
    // A local copy, so the search and the step below work on the same list even if the cache is
    // rebuilt meanwhile.
    const auto entries = processor.cabFileCache.getCabEntries();
    auto key = holder->nameButton.text;
    // The placeholder name counts as the first entry: forward loads the second cabinet and back
    // wraps to the last. With no entries the search finds nothing and the function returns.
    if (key == "IR Loader")
        key = entries.isEmpty() ? juce::String() : entries.getReference (0).name;
    int found = -1;
    for (int i = 0; i < entries.size() && found < 0; ++i)
        if (entries.getReference (i).name == key)
            found = i;
    if (found < 0)
        return;
    const int n = entries.size();
    // With three entries, back from 0 gives 2 and forward from 2 gives 0; a single entry leads to
    // itself.
    const int target = direction < 0 ? (found == 0 ? n - 1 : found - 1) : (found + 1 >= n ? 0 : found + 1);
    slot->setGear ("CAB:" + entries.getReference (target).name, nullptr, false);
}

void RadeRedavuvo2AudioProcessorEditor::setSectionPower (int view, float value)
{
    // The value is cut to an integer, so 0.9 still counts as off. JUCE stores alpha in 8 bits and
    // returns 127 / 255 exactly, which lets the comparison in apply recognise an unchanged state;
    // 0.5 would come back as a different number.
    const float alpha = (int) value != 0 ? 1.0f : 127.0f / 255.0f;
    const auto apply = [alpha] (juce::Component& c)
    {
        if (c.getAlpha() != alpha)
            c.setAlpha (alpha);
    };
    // A view outside the three holder sections gives null; unless it is the amp view, nothing is
    // dimmed.
    HolderCreator* creator = view == EditorView::prePedals ? &preHolders
                           : view == EditorView::cabinets ? &cabHolders
                           : view == EditorView::postEffects ? &postHolders
                                                             : nullptr;
    if (view == EditorView::amp)
        apply (ampContainer);
    else if (creator != nullptr)
        for (auto* holder : creator->holders)
            apply (*holder);
}

juce::String RadeRedavuvo2AudioProcessorEditor::installCabPack (juce::String filePath)
{
    const auto result = CabFileCache::installPack (juce::File (filePath), CabFileCache::userCabsFolder());
    // An empty File means nothing was installed, so no rebuild is started; the caller gets the
    // problem text in either case.
    if (result.installed != juce::File())
        cabinetFilesChanged();
    return result.problem;
}

void RadeRedavuvo2AudioProcessorEditor::cabinetFilesChanged()
{
    // Without a menu the news is kept in cabListOutOfDate, and setGearMenu passes it on to the
    // next menu.
    if (gearMenu != nullptr)
        gearMenu->markListOutOfDate();
    else
        cabListOutOfDate = true;
    // The cache's walk on the processor's pool; its new menu tree then reaches the gear browser.
    auto done = laterOnMessageThread (&RadeRedavuvo2AudioProcessorEditor::cabinetCacheRebuilt);
    // The job captures the processor and the guarded callback but not this editor. If the editor
    // closes during the walk, the rebuild still finishes and the callback finds no editor to call.
    processor.threadPool.addJob ([&p = processor, done] { p.rebuildCabCache(); done(); });
}

void RadeRedavuvo2AudioProcessorEditor::cabinetCacheRebuilt()
{
    // Tested again because the menu may have been replaced or removed while the rebuild was
    // running.
    if (gearMenu != nullptr)
        gearMenu->setCabinetTree (processor.cabFileCache.getMenuCabCache().createCopy());
}

void RadeRedavuvo2AudioProcessorEditor::handleCommand (int command)
{
    // A slot's gear changed: no settings row may outlive the unit whose values it edits.
    if (command == RadeRedavuvo2::ZevoZeveviz::dropSlotPanelsCommand)
        mainMenu.moduleSettingsList.clearRows();
}

std::function<void()> RadeRedavuvo2AudioProcessorEditor::laterOnMessageThread (void (RadeRedavuvo2AudioProcessorEditor::*method)())
{
    // The method pointer is fixed now but the editor is looked up on delivery, so a call queued
    // before the editor closed ends without effect.
    return [safe = juce::Component::SafePointer<RadeRedavuvo2AudioProcessorEditor> (this), method]
    {
        juce::MessageManager::callAsync ([safe, method]
        {
            if (auto* editor = safe.getComponent())
                (editor->*method)();
        });
    };
}

void RadeRedavuvo2AudioProcessorEditor::closeSettingsViews()
{
    const auto name = mainMenu.viewWindow.getName();
    // The views are told apart by window title: those starting with "Slot" and the amp's settings
    // are closed, while others stay open when the amp panel is rebuilt. Changing a title therefore
    // changes what closes here.
    if (name.startsWith ("Slot") || name == "Amp Module Settings")
        mainMenu.closeView();
}

void RadeRedavuvo2AudioProcessorEditor::presetsChanged()
{
    // The header is told at once; the rescan runs on its own and comes back through
    // presetListsChanged when it is done.
    header.listsChanged();
    processor.rebuildPresetIndex();
}

void RadeRedavuvo2AudioProcessorEditor::presetListsChanged()
{
    auto& panel = presetBrowser;
    panel.listColour = juce::Colours::white;
    panel.setPresetIndex (processor.presetIndex.lists());
    panel.repaint();
    header.listsChanged();
}

void RadeRedavuvo2AudioProcessorEditor::downloadsFinished()
{
    // Comes before reloadMenu because it marks the list out of date; in the other order the reload
    // could show the cabinets from before the download.
    cabinetFilesChanged();
    if (gearMenu != nullptr)
        gearMenu->reloadMenu ("cabArray", {});
}

void RadeRedavuvo2AudioProcessorEditor::showPresetPanel()
{
    // The save form suggests the loaded preset's name, never the header's placeholder.
    presetBrowser.openPanel (processor.presetManager != nullptr ? processor.presetManager->loadedPresetName() : juce::String());
}

// Takes ownership of the menu and connects it to the controller, the footer and the content.
// Passing null removes the menu: the controller receives null, and the footer keeps the catalogue
// it already has.
void RadeRedavuvo2AudioProcessorEditor::setGearMenu (std::unique_ptr<GearMenuPort> menu)
{
    if (gearMenu != nullptr)
        content.removeChildComponent (&gearMenu->component());
    gearMenu = std::move (menu);
    viewController.setMenu (gearMenu.get());
    if (gearMenu == nullptr)
        return;
    footer.setCatalogue (gearMenu->ampCatalogue());
    content.addChildComponent (gearMenu->component());
    // Sized here as well as in resized(), since a menu set later may see no further resize.
    gearMenu->component().setBounds (0, 0, contentWidth, contentHeight);
    // Delivers the note that cabinetFilesChanged left while no menu existed; it is then cleared so
    // that a later menu doesn't receive it again.
    if (cabListOutOfDate)
        gearMenu->markListOutOfDate();
    cabListOutOfDate = false;
}
