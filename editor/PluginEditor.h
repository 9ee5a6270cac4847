#pragma once

#include "core/ForeignWindows.h"
#include "core/SlotTicker.h"
#include "editor/GearMenuPort.h"
#include "editor/frame/FooterComponent.h"
#include "editor/frame/HeaderComponent.h"
#include "editor/frame/TempoControl.h"
#include "editor/frame/ViewAndMenuController.h"
#include "editor/menu/FunMeter.h"
#include "editor/menu/MainMenu.h"
#include "gui/EditorTimer.h"
#include "gui/WindowPainter.h"
#include "gui/theme/NativeTheme.h"
#include "gui/widgets/Overlays.h"
#include "gui/widgets/VectorKnob.h"
#include "presets/NewPresetBrowser.h"

#include "core/MessageSide.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

class RadeRedavuvo2AudioProcessor;

// The plug-in's editor: the whole interface drawn at 922 x 530 in one content component and scaled as
// a unit to the window. It shows one of four views (0 pre pedals, 1 amp, 2 cabinets, 3 post effects)
// between the header and the footer, polls the level meters every 16 ms, and stores its size in the
// settings ("width", "height") when it closes. Everything it installs in processor-owned objects is
// cleared by its destructor. [message thread]
class RadeRedavuvo2AudioProcessorEditor : public juce::AudioProcessorEditor,
                                          public juce::DragAndDropContainer,
                                          public BrastokGUI::Widgets::MainEditor,
                                          private vandrel::EditorTimer
{
public:
    static constexpr int contentWidth = 922, contentHeight = 530;

    // The look-and-feel all open editors share: one per process, the framework's default while any
    // editor holds it.
    struct MySharedLnF
    {
        NativeGUI::NativeTheme theme;
    };
    // The shared theme, made (with the editor colours) when no editor holds one. [message thread]
    static std::shared_ptr<MySharedLnF> obtainSharedLookAndFeel();

    // The transform that shows the 922 x 530 content centred and uniformly scaled in a width x height area.
    static juce::AffineTransform contentTransform (int width, int height);

    explicit RadeRedavuvo2AudioProcessorEditor (RadeRedavuvo2AudioProcessor&);
    ~RadeRedavuvo2AudioProcessorEditor() override;

    void parentHierarchyChanged() override;
    void paint (juce::Graphics&) override {}
    void resized() override;

    // A dropped plain cabinet pack is installed in the per-user "Cabs/" folder (CabFileCache::installPack),
    // then the cabinet cache is rebuilt and its menu tree handed to the gear menu; any other file is
    // refused with the reason the panel shows.
    juce::String installCabPack (juce::String filePath) override;
    void handleCommand (int command) override;

    // Where the gear browser plugs in: the editor adds its component (hidden) to the content, the view
    // controller opens it for the slots' name buttons and the footer's amp name, and the footer steps
    // through its amp catalogue. Until then the menu is absent and those buttons do nothing.
    void setGearMenu (std::unique_ptr<GearMenuPort> menu);

    // Steps cabinet holder `index` to the previous (-1) or next (+1) cabinet of the processor's list.
    void stepCabinet (int index, int direction);
    // Dims the holders or the amp area of a view's section (EditorView, the footer's order) while it is off.
    void setSectionPower (int view, float value);

    // The amp slot, then the pre-amp, post-amp and cabinet slots.
    juce::Array<RadeRedavuvo2::ZevoZeveviz*> allSlots() const;

    // What the editor's callbacks do [message thread]: the amp slot's panel rebuild closes a settings
    // view; a browser changed preset files (a new scan is queued); a completed scan reached the
    // editor; the cabinet downloads ended; the header's preset name opens the preset panel in its
    // overlay.
    void closeSettingsViews();
    void presetsChanged();
    void presetListsChanged();
    void downloadsFinished();
    void showPresetPanel();
    // Cabinet files arrived in "Cabs/": the gear menu's list is out of date and the cabinet cache is
    // rebuilt on the processor's pool; cabinetCacheRebuilt then gives the gear menu the new menu tree.
    void cabinetFilesChanged();
    void cabinetCacheRebuilt();

    // The timer's work, also called by tests.
    void timerCallback() override;

    // First made, last gone: JUCE's display connection hears of other programs' windows while an editor exists.
    RadeRedavuvo2::ForeignWindows::EditorPresence foreignWindows {
        juce::AudioProcessorEditor::processor.wrapperType == juce::AudioProcessor::wrapperType_VST3
        || juce::AudioProcessorEditor::processor.wrapperType == juce::AudioProcessor::wrapperType_LV2
    };
    bool cabArrowsPending = true;
    bool cabListOutOfDate = false;  // a cabinet pack arrived while no gear menu was there to tell
    juce::Component ampContainer;
    HeaderComponent header;
    std::unique_ptr<GearMenuPort> gearMenu;
    ViewAndMenuController viewController;
    FooterComponent footer;
    BrastokGUI::Widgets::PopupManager& valuePopup;
    GradientComponent content;
    HolderCreator preHolders { EditorView::prePedals }, postHolders { EditorView::postEffects }, cabHolders { EditorView::cabinets };
    MainMenu mainMenu { header, content };
    TempoControl tempoControl;
    BrastokGUI::Widgets::VectorSlider cabMixSlider;
    std::shared_ptr<MySharedLnF> lookAndFeelHolder;
    BottomBorder bottomBand, topBand;
    BottomBorderAmp lowerAmpLine { false }, upperAmpLine { true };
    PedalMenuBorder pedalStrip, effectsStrip;
    CabBorder rightCabFrame { 2.0f }, leftCabFrame { 0.7f };
    FunMeter inputMeter, outputMeter;
    RadeRedavuvo2AudioProcessor& processor;
    NewPresetBrowser presetBrowser;  // over the processor's presetPanel; made here, never before an editor

private:
    // [any thread] A function that queues `method` on the message thread, where it runs only if this
    // editor still exists (the pointer is checked there, where editors are destroyed).
    std::function<void()> laterOnMessageThread (void (RadeRedavuvo2AudioProcessorEditor::*method)());

    // Any pointer event inside the editor: the editor's timer keeps its full pace.
    struct PointerActivity : juce::MouseListener
    {
        void mouseMove (const juce::MouseEvent&) override { vandrel::EditorTimer::keepPace(); }
        void mouseEnter (const juce::MouseEvent&) override { vandrel::EditorTimer::keepPace(); }
        void mouseExit (const juce::MouseEvent&) override { vandrel::EditorTimer::keepPace(); }
        void mouseDown (const juce::MouseEvent&) override { vandrel::EditorTimer::keepPace(); }
        void mouseDrag (const juce::MouseEvent&) override { vandrel::EditorTimer::keepPace(); }
        void mouseUp (const juce::MouseEvent&) override { vandrel::EditorTimer::keepPace(); }
        void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override { vandrel::EditorTimer::keepPace(); }
    } pointerActivity;

    bool presetHookInstalled = false;
    juce::SharedResourcePointer<RadeRedavuvo2::SlotTicker> slotTicker;
    RadeRedavuvo2::AliveToken alive;
    // Paints the editor's window when asked, before its window exists.
    vandrel::WindowPainter windowPainter { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RadeRedavuvo2AudioProcessorEditor)
};
