#include "tests/editor/EditorRig.h"

#include "cabinet/Cab3DComponent.h"
#include "cabinet/CabFileCache.h"
#include "core/FolderPaths.h"
#include "editor/BrowserGearMenu.h"
#include "gui/EditorTimer.h"
#include "gui/WindowPainter.h"
#include "gui/widgets/ShownProgressBar.h"
#include "tests/support/AllocGuard.h"
#include "tests/support/CabFixtures.h"
#include "tests/support/IdleWakes.h"
#include "tests/support/MenuRows.h"

#include <cstdio>
#include <limits>
#include <thread>
#include <typeinfo>
#include <unistd.h>

using vandrel::test::EditorRig;

namespace
{
// Scale and size: the host's window size gives the content's transform; a stored size is held to the
// limits and the 922 / 530 aspect.
TEST (EditorWindow, ScalesTheContentAndRestoresTheStoredSize)
{
    struct ScaleCase { int w, h; float scale, dx, dy; };
    const ScaleCase scales[] = { { 1844, 1060, 2.0f, 0.0f, 0.0f }, { 1000, 530, 1.0f, 39.0f, 0.0f }, { 922, 530, 1.0f, 0.0f, 0.0f } };
    for (const auto& c : scales)
    {
        const auto t = RadeRedavuvo2AudioProcessorEditor::contentTransform (c.w, c.h);
        EXPECT_FLOAT_EQ (t.mat00, c.scale) << c.w << "x" << c.h;
        EXPECT_FLOAT_EQ (t.mat11, c.scale) << c.w << "x" << c.h;
        EXPECT_FLOAT_EQ (t.mat02, c.dx) << c.w << "x" << c.h;
        EXPECT_FLOAT_EQ (t.mat12, c.dy) << c.w << "x" << c.h;
    }

    struct SizeCase { juce::var w, h; int expectedW, expectedH; };
    // Sizes read from "settings.ini" may be anything: what no int holds gives the design size.
    const auto nan = std::numeric_limits<double>::quiet_NaN();
    const SizeCase sizes[] = { { {}, {}, 922, 530 }, { 100, 100, 230, 132 }, { 1844, 1060, 1844, 1060 },
                               { 1e300, 1e300, 922, 530 }, { nan, nan, 922, 530 },
                               { "wide", true, 922, 530 }, { 1844.4, 1060.0, 1844, 1060 } };
    for (const auto& c : sizes)
    {
        EditorRig rig;
        rig.processor->settings.removeProperty ("width", nullptr);
        rig.processor->settings.removeProperty ("height", nullptr);
        if (! c.w.isVoid())
        {
            rig.processor->settings.setProperty ("width", c.w, nullptr);
            rig.processor->settings.setProperty ("height", c.h, nullptr);
        }
        auto& editor = rig.open();
        EXPECT_EQ (editor.getWidth(), c.expectedW) << c.w.toString();
        EXPECT_EQ (editor.getHeight(), c.expectedH) << c.w.toString();
        editor.setSize (1200, 700);
        rig.editor.reset();
        EXPECT_EQ ((int) rig.processor->settings["width"], 1200);
        EXPECT_EQ ((int) rig.processor->settings["height"], 700);
    }
}

TEST (EditorWindow, LaysOutTheContentAndPaintsIt)
{
    EditorRig rig;
    auto& editor = rig.open();
    editor.setSize (922, 530);

    const int preX[] = { 6, 189, 372, 555, 738 };
    for (auto* creator : { &editor.preHolders, &editor.postHolders })
    {
        ASSERT_EQ (creator->holders.size(), 5);
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ (creator->holders[i]->getBounds(), juce::Rectangle<int> (preX[i], 61, 180, 409)) << i;
    }
    ASSERT_EQ (editor.cabHolders.holders.size(), 2);
    EXPECT_EQ (editor.cabHolders.holders[0]->getBounds(), juce::Rectangle<int> (6, 58, 449, 412));
    EXPECT_EQ (editor.cabHolders.holders[1]->getBounds(), juce::Rectangle<int> (467, 58, 449, 412));
    EXPECT_EQ (editor.inputMeter.getBounds(), juce::Rectangle<int> (16, 488, 100, 40));
    EXPECT_EQ (editor.outputMeter.getBounds(), juce::Rectangle<int> (806, 488, 100, 40));
    EXPECT_EQ (editor.footer.getBounds(), juce::Rectangle<int> (280, 472, 359, 55));
    EXPECT_EQ (editor.cabMixSlider.getBounds(), juce::Rectangle<int> (400, 439, 123, 26));
    EXPECT_EQ (editor.header.getBounds(), juce::Rectangle<int> (3, 2, 916, 55));
    // A plug-in has no tempo field: the host gives the tempo.
    EXPECT_EQ (editor.tempoControl.getParentComponent(), nullptr);

    // Painted at twice the size: the header's dark bar and the meters' tracks where the layout puts them.
    editor.setSize (1844, 1060);
    const auto image = vandrel::test::snapshot (editor, "double-size");
    EXPECT_TRUE (vandrel::test::pixelNear (image, 2 * 300, 2 * 5, juce::Colour (0xFF222222), 3));
    EXPECT_TRUE (vandrel::test::pixelNear (image, 2 * 60, 2 * 493, juce::Colour (0xFF7C7D7D), 3));
    EXPECT_TRUE (vandrel::test::pixelNear (image, 2 * 850, 2 * 493, juce::Colour (0xFF7C7D7D), 3));
}

// Views: the footer's buttons switch them, the processor keeps the last one for the next editor.
TEST (EditorWindow, FooterButtonsSwitchViewsAndANewEditorStartsInTheLast)
{
    EditorRig rig;
    {
        auto& editor = rig.open();
        EXPECT_EQ (rig.processor->editorView, 1);
        EXPECT_TRUE (editor.ampContainer.isVisible());
        EXPECT_FALSE (editor.cabHolders.holders[0]->isVisible());
        editor.footer.cabButton.triggerClick();
        vandrel::test::pumpFor (20);
        EXPECT_FALSE (editor.ampContainer.isVisible());
        EXPECT_TRUE (editor.cabHolders.holders[0]->isVisible());
        EXPECT_TRUE (editor.cabMixSlider.isVisible());
        EXPECT_TRUE (editor.footer.cabButton.tintImage);
        EXPECT_FALSE (editor.preHolders.holders[0]->isVisible());
    }
    rig.editor.reset();
    EXPECT_EQ (rig.processor->editorView, 2);
    auto& second = rig.open();
    EXPECT_TRUE (second.cabHolders.holders[1]->isVisible());
    EXPECT_FALSE (second.ampContainer.isVisible());
}

// What the framework writes to the standard error while the scope lives (its assertion messages).
class StderrCapture
{
public:
    StderrCapture()
    {
        std::fflush (stderr);
        saved = dup (2);
        file = std::tmpfile();
        dup2 (fileno (file), 2);
    }
    ~StderrCapture() { restore(); }

    juce::String text()
    {
        restore();
        std::rewind (file);
        juce::MemoryOutputStream out;
        char buffer[4096];
        for (size_t n; (n = std::fread (buffer, 1, sizeof buffer, file)) > 0;)
            out.write (buffer, n);
        return out.toString();
    }

private:
    void restore()
    {
        if (saved < 0)
            return;
        std::fflush (stderr);
        dup2 (saved, 2);
        close (saved);
        saved = -1;
    }

    int saved = -1;
    std::FILE* file = nullptr;
};

// Two editors share one theme, which is the default while either is open and no longer after both
// closed; opening and closing them asserts nothing.
TEST (EditorWindow, EditorsShareOneThemeAndTheLastTakesItOutOfUse)
{
    EditorRig rig;
    StderrCapture framework;
    std::unique_ptr<juce::AudioProcessorEditor> first (rig.processor->createEditor()), second (rig.processor->createEditor());
    auto* a = dynamic_cast<RadeRedavuvo2AudioProcessorEditor*> (first.get());
    auto* b = dynamic_cast<RadeRedavuvo2AudioProcessorEditor*> (second.get());
    ASSERT_TRUE (a != nullptr && b != nullptr);
    EXPECT_EQ (a->lookAndFeelHolder, b->lookAndFeelHolder);
    auto* theme = &a->lookAndFeelHolder->theme;
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), theme);
    EXPECT_EQ (theme->findColour (juce::PopupMenu::highlightedBackgroundColourId), juce::Colour (0xffdc8931));
    first.reset();
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), theme);
    second.reset();
    EXPECT_NE (dynamic_cast<NativeGUI::NativeTheme*> (&juce::LookAndFeel::getDefaultLookAndFeel()), theme);
    EXPECT_FALSE (framework.text().contains ("Assertion")) << framework.text();
}

// After the editor closed, the amp slot's name report and a finished preset scan reach nothing of it.
TEST (EditorWindow, NothingCallsIntoAClosedEditor)
{
    EditorRig rig;
    auto& p = *rig.processor;
    rig.open();
    EXPECT_EQ (p.ampSlot.gearNameReceiver, &rig.editor->footer);
    EXPECT_EQ (p.ampSlot.getParentComponent(), &rig.editor->ampContainer);
    rig.editor.reset();
    EXPECT_EQ (p.ampSlot.gearNameReceiver, nullptr);
    EXPECT_EQ (p.ampSlot.getParentComponent(), nullptr);
    EXPECT_EQ (p.preSlots[0]->getParentComponent(), nullptr);

    const auto ready = p.presetIndex.lists();
    p.ampSlot.setGear ("None", nullptr, true);
    p.rebuildPresetIndex();
    EXPECT_TRUE (vandrel::test::pumpUntil ([&] { return p.presetIndex.lists() != ready && p.threadPool.getNumJobs() == 0; }, 5000));
    vandrel::test::pumpFor (100);
}

Cab3DComponent* findCabinetPanel (juce::Component& component)
{
    if (auto* panel = dynamic_cast<Cab3DComponent*> (&component))
        return panel;
    for (auto* child : component.getChildren())
        if (auto* panel = findCabinetPanel (*child))
            return panel;
    return nullptr;
}

// Files dropped on the 3D cabinet panel of a cabinet slot in the editor: a plain pack (extension in any
// case) lands in the per-user "Cabs/" and its cabinets in the gear browser's cabinet list; a folder, an
// enciphered pack, another file and a damaged pack write nothing and the panel says why.
TEST (EditorWindow, CabinetPacksDroppedOnTheCabinetPanelReachTheBrowsersList)
{
    EditorRig rig;
    auto& p = *rig.processor;
    auto& editor = rig.open();
    auto* browser = dynamic_cast<BrowserGearMenu*> (editor.gearMenu.get());
    ASSERT_NE (browser, nullptr);
    vandrel::test::TestWindow window (922, 530);
    window.addAndMakeVisible (editor);
    editor.setBounds (0, 0, 922, 530);
    editor.viewController.setView (2);
    p.cabSlots[0]->setGear ("CabLoader", nullptr, false);
    Cab3DComponent* panel = nullptr;
    ASSERT_TRUE (vandrel::test::pumpUntil ([&] { return (panel = findCabinetPanel (editor)) != nullptr; }, 10000));
    ASSERT_TRUE (vandrel::test::pumpUntil ([&] { return p.cabFileCache.cabCacheReady.load(); }, 10000));

    const auto drops = rig.folders.dataHome().getChildFile ("drops");
    const std::vector<float> response { 1.0f, 0.5f, 0.25f };
    const auto pack = vandrel::test::plainPack ({ { "Room 2x12.zqcab", vandrel::test::cabPayload (vandrel::test::cabSettings ("Room 2x12", 2), response, 44100) } },
                                                {}, "ZQCABNEW", "Studio Pack");
    const auto cabs = CabFileCache::userCabsFolder();

    struct Refused { juce::File file; const char* says; };
    drops.getChildFile ("Folder").createDirectory();
    const Refused refused[] = {
        { drops.getChildFile ("Folder"), "is a folder" },
        { vandrel::test::writeBytes (drops.getChildFile ("Old.zqcabpack"), pack), "enciphered" },
        { vandrel::test::writeBytes (drops.getChildFile ("Studio.wav"), pack), "is not a cabinet pack" },
        { vandrel::test::writeBytes (drops.getChildFile ("Broken.zqcabpacknew"), juce::MemoryBlock ("ZQCABOLD", 8)), "does not read" },
    };
    for (const auto& c : refused)
    {
        panel->filesDropped ({ c.file.getFullPathName() }, 10, 10);
        EXPECT_TRUE (panel->dropMessage.contains (c.says)) << panel->dropMessage;
        EXPECT_TRUE (panel->dropMessage.contains (c.file.getFileName())) << panel->dropMessage;
    }
    EXPECT_TRUE (cabs.findChildFiles (juce::File::findFilesAndDirectories, false).isEmpty());
    // The reason shows in a dark box across the panel's middle.
    const auto told = vandrel::test::snapshot (*panel, "refused-drop");
    EXPECT_LT (vandrel::test::pixelAt (told, 8, panel->getHeight() / 2 - 40).getBrightness(), 0.15f);

    panel->filesDropped ({ vandrel::test::writeBytes (drops.getChildFile ("Studio.ZQCABPACKNEW"), pack).getFullPathName() }, 10, 10);
    EXPECT_EQ (panel->dropMessage, "");
    juce::MemoryBlock installed;
    ASSERT_TRUE (cabs.getChildFile ("Studio.zqcabpacknew").loadFileAsData (installed));
    EXPECT_EQ (installed, pack);

    // The rebuilt cache reaches the browser, whose cabinet list then shows the pack's cabinet.
    const auto knowsStudio = [&] { return browser->menu.cabCache.getChildWithProperty ("packName", "Studio Pack").isValid(); };
    ASSERT_TRUE (vandrel::test::pumpUntil (knowsStudio, 10000));
    auto& nameButton = editor.cabHolders.holders[0]->nameButton;
    window.click (nameButton, nameButton.getLocalBounds().getCentre());
    auto& menu = browser->menu;
    const auto listsRoom = [&] {
        if (! menu.isVisible() || menu.buildRunning)
            return false;
        for (auto* row : menu.rows)
            if (row->name == "Room 2x12")
                return true;
        return false;
    };
    EXPECT_TRUE (vandrel::test::pumpUntil (listsRoom, 10000));
}

// The cabinet holders get their arrows once the processor's cabinet list is ready, and the arrows step
// through that list.
TEST (EditorWindow, CabinetHoldersGetArrowsOnceTheListIsReady)
{
    EditorRig rig;
    auto& editor = rig.open();
    auto& holder = *editor.cabHolders.holders[0];
    EXPECT_EQ (holder.forwardButton.getParentComponent(), nullptr);
    ASSERT_TRUE (vandrel::test::pumpUntil ([&] { return rig.processor->cabFileCache.cabCacheReady.load(); }, 10000));
    editor.timerCallback();
    EXPECT_EQ (holder.forwardButton.getParentComponent(), &holder);
    EXPECT_EQ (holder.backButton.getParentComponent(), &holder);
    EXPECT_FALSE (holder.nameButton.hasImage && holder.nameButton.image.isValid());

    // A cabinet that is not in the list: the arrows do nothing.
    const auto before = rig.processor->cabSlots[0]->getRequestedGearName();
    holder.nameButton.setText ("Nowhere 1x1", juce::Justification::centred);
    holder.backButton.triggerClick();
    holder.forwardButton.triggerClick();
    vandrel::test::pumpFor (20);
    EXPECT_EQ (rig.processor->cabSlots[0]->getRequestedGearName(), before);
}

// With the editor open and its timers running, a render thread's blocks allocate nothing.
TEST (EditorWindow, RenderingStaysAllocationFreeWithTheEditorOpen)
{
    if (! vandrel::test::AllocGuard::available())
        GTEST_SKIP();
    EditorRig rig;
    auto& p = *rig.processor;
    rig.prepare (48000.0, 64);
    auto& editor = rig.open();

    const auto tally = vandrel::test::renderWhile (p, [] (int) { return 0.5f; }, [&]
    {
        vandrel::test::pumpFor (300);
        editor.footer.pedalButton.triggerClick();
        vandrel::test::pumpFor (100);
    });

    EXPECT_GT (tally.blocks, 10);
    EXPECT_EQ (tally.allocations, 0u);
    // The meters show what played.
    EXPECT_NE (editor.outputMeter.rightCaption, "0db");
}

// The host moves the output level from its audio thread, as a plug-in wrapper delivers automation. That
// thread only leaves the value behind (no allocation, no system call, the knob untouched); the next tick
// of the editor's timer moves the knob, and its pixels show it.
TEST (EditorWindow, KnobsFollowTheHostsAutomationOnTheEditorsTimer)
{
    EditorRig rig;
    auto& p = *rig.processor;
    rig.prepare (48000.0, 64);
    auto& editor = rig.open();
    auto& knob = editor.header.outputKnob;
    knob.setSize (48, 48);
    vandrel::test::pumpFor (50);
    const auto before = vandrel::test::paintToImage (knob);
    const double shown = knob.getValue();

    auto& parameter = *p.parameterManager.parameterState.getParameter ("outVolume");
    const float target = parameter.convertTo0to1 (-40.0f);
    std::size_t allocations = 1, systemCalls = 1;
    std::thread ([&] {
        const vandrel::test::AllocGuard guard;
        parameter.setValue (target);
        parameter.sendValueChangedMessageToListeners (target);
        allocations = guard.allocations() + guard.frees();
        systemCalls = guard.systemCalls();
    }).join();
    if (vandrel::test::AllocGuard::available())
    {
        EXPECT_EQ (allocations, 0u);
    }
    EXPECT_EQ (systemCalls, 0u);
    EXPECT_EQ (knob.getValue(), shown) << "the knob moved on the host's thread";

    editor.timerCallback();
    EXPECT_NEAR (knob.getValue(), -40.0, 0.01);
    const auto after = vandrel::test::paintToImage (knob);
    int changed = 0;
    for (int y = 0; y < after.getHeight(); ++y)
        for (int x = 0; x < after.getWidth(); ++x)
            changed += after.getPixelAt (x, y) != before.getPixelAt (x, y) ? 1 : 0;
    EXPECT_GT (changed, 20);
}

// What woke over `seconds` of silence played at real time, and the editor timers' ticks meanwhile.
struct Turns
{
    vandrel::test::IdleWakes wakes;
    int ticks = 0;
};

Turns turnsWhilePlaying (juce::AudioProcessor& processor, double seconds)
{
    const int before = vandrel::EditorTimer::ticksSoFar();
    auto wakes = vandrel::test::wakeUpsWhilePlaying (processor, seconds);
    return { wakes, vandrel::EditorTimer::ticksSoFar() - before };
}

// Plays half seconds until one passes in which JUCE's timer thread posted nothing (the slots' work after
// the editor went, retired units, the follow-up ticks done); false after `attempts`.
bool settlesToNoTimer (juce::AudioProcessor& processor, int attempts = 20)
{
    for (int i = 0; i < attempts; ++i)
        if (turnsWhilePlaying (processor, 0.5).wakes.timerPosts == 0)
            return true;
    return false;
}

// The JUCE timers of `component` and its children that run (those whose class derives from juce::Timer
// in the open).
juce::StringArray runningJuceTimers (juce::Component& component)
{
    juce::StringArray running;
    if (auto* timer = dynamic_cast<juce::Timer*> (&component); timer != nullptr && timer->isTimerRunning())
        running.add (typeid (component).name());
    for (auto* child : component.getChildren())
        running.addArray (runningJuceTimers (*child));
    return running;
}

// An open editor left alone runs one timer of its own: the editor, its widgets' polls and the slots all
// ride the editor timers' one JUCE timer (at 16 ms while busy, then at its idle pace), and no component
// of the editor runs a JUCE timer. JUCE itself runs a few more while a juce::TextEditor exists (the
// desktop's pointer poll every 100 ms, each caret's blink): about 40 turns a second on top of the ticks
// here, allowed for below.
TEST (EditorWindow, AnOpenEditorRunsOneTimer)
{
    EditorRig rig;
    auto& p = *rig.processor;
    rig.prepare (48000.0, 64);
    p.editorView = 2;  // the cabinets' panels (the stage among them) are built when their view shows
    auto& editor = rig.open();
    ASSERT_TRUE (vandrel::test::pumpUntil ([&] { return p.isGearSettled() && p.threadPool.getNumJobs() == 0; }, 20000));
    turnsWhilePlaying (p, 0.5);

    const auto turns = turnsWhilePlaying (p, 2.0);
    // 20 to 125 (between the idle and the full pace; fewer on a loaded machine)
    EXPECT_GE (turns.ticks, 2000 / vandrel::EditorTimer::idleTickMilliseconds / 2);
    EXPECT_LE (turns.ticks, 2000 / vandrel::EditorTimer::tickMilliseconds + 5);
    EXPECT_LE (turns.wakes.timerPosts, turns.ticks + 2 * 60);
    EXPECT_EQ (runningJuceTimers (editor), juce::StringArray());
    const auto ours = vandrel::EditorTimer::runningTimers().joinIntoString (",");
    for (const char* type : { "RadeRedavuvo2AudioProcessorEditor", "HeaderComponent", "Cab3DBox" })
        EXPECT_TRUE (ours.contains (type)) << type << " in " << ours;
}

// The editor in a window of its own on the screen, as a host shows it; `windowFirst`: the window is
// there before the editor comes into it (the standalone's window is), else it is made around it (a host's).
struct OnScreen
{
    explicit OnScreen (juce::Component& editor, bool windowFirst = false)
    {
        window.setSize (editor.getWidth(), editor.getHeight());
        if (windowFirst)
            show();
        window.addAndMakeVisible (editor);
        if (! windowFirst)
            show();
    }

    ~OnScreen() { window.removeAllChildren(); }

    void show()
    {
        window.setOpaque (true);
        window.addToDesktop (0);
        window.setVisible (true);
    }

    juce::Component window;
};

// Counts its paints.
struct PaintCounter final : juce::Component
{
    void paint (juce::Graphics& g) override
    {
        ++paints;
        g.fillAll (juce::Colours::orange);
    }

    int paints = 0;
};

// JUCE gives each window a frame timer (100 Hz on a display that names no rate) that paints what was
// asked for; with an editor open, a window paints when asked and nothing wakes for painting otherwise,
// whether the window was there before the editor (the standalone's) or came after it (a host's). A
// window of ours that is not an editor's (a pop-up) paints too.
TEST (EditorWindow, WindowsPaintWhenAskedAndWakeForNothingElse)
{
    for (const bool windowFirst : { true, false })
    {
        SCOPED_TRACE (windowFirst ? "window before the editor" : "window after the editor");
        // The displays name their rate again, as after the screens changed.
        const_cast<juce::Displays&> (juce::Desktop::getInstance().getDisplays()).refresh();
        EditorRig rig;
        auto& p = *rig.processor;
        rig.prepare (48000.0, 64);
        auto& editor = rig.open();
        OnScreen screen (editor, windowFirst);
        PaintCounter counter;
        counter.setBounds (20, 100, 20, 20);
        editor.addAndMakeVisible (counter);
        ASSERT_TRUE (vandrel::test::pumpUntil ([&] { return p.isGearSettled() && counter.paints > 0; }, 20000));

        for (int i = 0; i < 3; ++i)
        {
            const int before = counter.paints;
            counter.repaint();
            EXPECT_TRUE (vandrel::test::pumpUntil ([&] { return counter.paints > before; }, 500));
        }

        // A repaint of a window other than an editor's is painted.
        juce::Component popup;
        PaintCounter inPopup;
        popup.setBounds (100, 100, 40, 40);
        inPopup.setBounds (popup.getLocalBounds());
        popup.addAndMakeVisible (inPopup);
        popup.addToDesktop (juce::ComponentPeer::windowIsTemporary);
        popup.setVisible (true);
        EXPECT_TRUE (vandrel::test::pumpUntil ([&] { return inPopup.paints > 0; }, 500));
        popup.removeFromDesktop();

        // Left alone: the editor's ticks and JUCE's own slow polls (the pointer, a text field's caret),
        // about 40 turns a second between them; a frame timer would add 100 (or the display's rate).
        turnsWhilePlaying (p, 0.5);
        const int requests = vandrel::WindowPainter::requestsSoFar();
        const auto turns = turnsWhilePlaying (p, 1.0);
        EXPECT_LE (turns.wakes.timerPosts, turns.ticks + 60);
        EXPECT_FALSE (vandrel::WindowPainter::isPumping());
        std::printf ("%s: %d ticks, %lld posts, %d repaints asked\n", windowFirst ? "window first" : "editor first", turns.ticks,
                     turns.wakes.timerPosts, vandrel::WindowPainter::requestsSoFar() - requests);
    }
}

// Every progress bar under `root` (the gear browser's spinner, the 3D cabinet's busy bar, the cabinet
// downloader's bar): how many there are and how many poll now.
std::pair<int, int> progressBars (juce::Component& root)
{
    std::pair<int, int> counts;
    if (auto* bar = dynamic_cast<BrastokGUI::Widgets::ShownProgressBar*> (&root))
    {
        ++counts.first;
        counts.second += bar->isPolling() ? 1 : 0;
    }
    for (auto* child : root.getChildren())
    {
        const auto [bars, polling] = progressBars (*child);
        counts.first += bars;
        counts.second += polling;
    }
    return counts;
}

// A progress bar polls (its 30 ms timer, a repaint each time in its endless animation) only while it shows:
// itself, every parent and the window.
TEST (EditorWindow, AProgressBarPollsOnlyWhileItShows)
{
    juce::ScopedJuceInitialiser_GUI juce;
    struct Case { bool bar, view, window, polls; };
    const Case cases[] = { { true, true, true, true }, { false, true, true, false }, { true, false, true, false },
                           { true, true, false, false } };
    for (const auto& c : cases)
    {
        vandrel::test::TestWindow window (200, 100);
        juce::Component view;
        double progress = 2.0;
        BrastokGUI::Widgets::ShownProgressBar bar (progress);
        view.setBounds (0, 0, 200, 100);
        bar.setBounds (10, 10, 60, 60);
        view.addChildComponent (bar);
        window.addChildComponent (view);
        bar.setVisible (c.bar);
        view.setVisible (c.view);
        window.setVisible (c.window);
        vandrel::test::pumpFor (20);
        EXPECT_EQ (bar.isPolling(), c.polls) << c.bar << c.view << c.window;
        // And back: shown again, then hidden by its parent.
        bar.setVisible (true);
        view.setVisible (true);
        window.setVisible (true);
        EXPECT_TRUE (bar.isPolling()) << c.bar << c.view << c.window;
        view.setVisible (false);
        EXPECT_FALSE (bar.isPolling()) << c.bar << c.view << c.window;
    }
}

// Panels are built when their view first shows, one a tick: an editor that opens on the amp view builds
// the amp's panel and leaves the pre pedals' until their view opens, then each tick builds one more.
TEST (EditorWindow, PanelsAreBuiltWhenTheirViewFirstShowsOneATick)
{
    EditorRig rig;
    auto& p = *rig.processor;
    rig.prepare (48000.0, 64);
    for (int i = 0; i < 3; ++i)
        p.preSlots[i]->setGear ("Screamer", nullptr, false);
    auto& editor = rig.open();
    ASSERT_TRUE (vandrel::test::pumpUntil ([&] { return p.isGearSettled() && p.ampSlot.panelBuilt; }, 20000));
    vandrel::test::pumpFor (200);
    const auto built = [&]
    {
        int n = 0;
        for (auto* slot : p.preSlots)
            n += slot->panelBuilt && ! slot->guiRebuildPending ? 1 : 0;
        return n;
    };
    EXPECT_EQ (built(), 0);
    EXPECT_EQ (p.preSlots[0]->newestProcessor->getName(), "Screamer");

    // The ticks by hand (the message loop, and with it the editor's timer, does not run meanwhile).
    editor.viewController.setView (0);
    const juce::SharedResourcePointer<RadeRedavuvo2::SlotTicker> ticker;
    for (int tick = 1; tick <= p.preSlots.size(); ++tick)
    {
        EXPECT_TRUE (ticker->tick());
        EXPECT_EQ (built(), tick);
    }
    EXPECT_FALSE (ticker->tick());
    for (auto* slot : p.preSlots)
        EXPECT_FALSE (slot->newestProcessor->panelComponents.isEmpty());
}

// An editor left alone on the amp view while the rig plays silence: after a second without work its timer
// ticks at the idle pace and no hidden progress bar polls, so JUCE's timer thread and the message thread
// wake a few tens of times a second and no other thread of the plug-in wakes. (Off the screen: on it, JUCE's
// repaint timer turns every 10 ms for 3 s after any paint, which this does not count.)
TEST (EditorWindow, AnIdleEditorWakesLittle)
{
    EditorRig rig;
    auto& p = *rig.processor;
    rig.prepare (48000.0, 64);
    p.editorView = 2;  // the cabinets' panels first, so that their busy bars exist, hidden, on the amp view
    auto& editor = rig.open();
    // On the screen in a window of its own, as a host shows it: JUCE's windows have timers of their own.
    OnScreen window (editor);
    ASSERT_TRUE (vandrel::test::pumpUntil ([&] { return p.isGearSettled() && p.threadPool.getNumJobs() == 0; }, 20000));
    ASSERT_TRUE (vandrel::test::pumpUntil ([&] { return p.cabSlots[0]->panelBuilt && p.cabSlots[1]->panelBuilt; }, 20000));
    editor.viewController.setView (1);
    bool idle = false;
    for (int i = 0; i < 20 && ! idle; ++i)
    {
        turnsWhilePlaying (p, 0.5);
        idle = vandrel::EditorTimer::isIdle();
    }
    ASSERT_TRUE (idle);

    const int requests = vandrel::WindowPainter::requestsSoFar();
    const auto turns = turnsWhilePlaying (p, 2.0);
    EXPECT_LE (turns.ticks, 2000 / vandrel::EditorTimer::idleTickMilliseconds + 3);
    // Measured 13 to 24 posts and messages and 49 to 82 wake-ups a second (load 18); the full pace alone
    // posts 62, and JUCE's frame timer of a window 100 more (or the display's rate) with 370 wake-ups.
    EXPECT_LE (turns.wakes.timerPosts, 2 * 70);
    EXPECT_LE (turns.wakes.jucesTimer, 2 * 250);
    EXPECT_LE (turns.wakes.messages, 2 * 70);
    EXPECT_EQ (turns.wakes.others, juce::StringArray());
    // Nothing changes, so nothing asks to be painted.
    EXPECT_EQ (vandrel::WindowPainter::requestsSoFar() - requests, 0);
    const auto [bars, polling] = progressBars (editor);
    EXPECT_GE (bars, 3);  // the gear browser's spinner, each cabinet stage's busy bar
    EXPECT_EQ (polling, 0);
    EXPECT_FALSE (editor.mainMenu.cabDownloader.progressBar.isPolling());
    std::printf ("idle editor over 2 s: %d ticks, JUCE's timer thread %lld wake-ups (%lld posts), %d messages\n", turns.ticks,
                 turns.wakes.jucesTimer, turns.wakes.timerPosts, turns.wakes.messages);
}

// Once the editor closes its timer goes, the units' panels (which stay with their units) poll nothing,
// and JUCE's timer thread posts next to nothing while the rig plays on; a new editor brings the polls
// back.
TEST (EditorWindow, ClosingTheEditorStopsItsTimer)
{
    EditorRig rig;
    auto& p = *rig.processor;
    rig.prepare (48000.0, 64);
    p.editorView = 2;  // the cabinets' panels (the stage among them) are built when their view shows
    rig.open();
    ASSERT_TRUE (vandrel::test::pumpUntil ([&] { return p.isGearSettled() && p.threadPool.getNumJobs() == 0; }, 20000));
    vandrel::test::pumpFor (100);
    EXPECT_TRUE (vandrel::EditorTimer::runningTimers().joinIntoString (",").contains ("Cab3DBox"));

    rig.editor.reset();
    EXPECT_EQ (vandrel::EditorTimer::runningTimers(), juce::StringArray());
    ASSERT_TRUE (settlesToNoTimer (p));
    const auto turns = turnsWhilePlaying (p, 1.0);
    EXPECT_EQ (turns.ticks, 0);
    EXPECT_LE (turns.wakes.timerPosts, 1);  // a stray turn of JUCE's own slow housekeeping (its window focus check)

    rig.open();
    EXPECT_TRUE (vandrel::EditorTimer::runningTimers().joinIntoString (",").contains ("Cab3DBox"));
}
} // namespace

namespace
{
// The standalone application has no host to give a tempo: the tempo field sits left of the footer.
TEST (EditorWindow, TheStandaloneShowsTheTempoField)
{
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);
    EditorRig rig;
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    auto& editor = rig.open();
    EXPECT_EQ (editor.tempoControl.getParentComponent(), &editor.content);
    EXPECT_EQ (editor.tempoControl.getBounds(), juce::Rectangle<int> (118, 486, 80, 26));
    editor.tempoControl.label.setText ("140 BPM", juce::sendNotificationSync);
    EXPECT_EQ (rig.processor->tempo, 140);
}

// The main menu's routing follows the "routing" parameter; "Reset Size" restores 922 x 530; the editor
// adds "Crossfade" to the settings menu.
TEST (EditorWindow, MainMenuFollowsTheRoutingAndTogglesTheCrossfade)
{
    EditorRig rig;
    auto& editor = rig.open();
    EXPECT_EQ (editor.mainMenu.routingValue, 2);
    EXPECT_EQ (editor.mainMenu.resetHeight, 530);
    rig.processor->parameterManager.parameterState.getParameter ("routing")->setValueNotifyingHost (1.0f);
    EXPECT_TRUE (vandrel::test::pumpUntil ([&] { return editor.mainMenu.routingValue == 4; }, 500));

    // The settings menu's "Crossfade" toggles the fade that masks gear changes; after the editor closed
    // an item still open does nothing.
    const bool start = rig.processor->smoothGearChanges;
    for (bool expected : { ! start, start })
    {
        juce::PopupMenu menu;
        editor.mainMenu.addSettingsItems (menu);
        const auto items = vandrel::test::menuItems (menu);
        const vandrel::test::MenuRow rows[] = { { false, false, "Crossfade", ! expected } };
        vandrel::test::expectMenuRows (items, rows);
        items[0].action();
        EXPECT_EQ (rig.processor->smoothGearChanges, expected);
    }
    juce::PopupMenu menu;
    editor.mainMenu.addSettingsItems (menu);
    const auto items = vandrel::test::menuItems (menu);
    rig.editor.reset();
    items[0].action();
    EXPECT_EQ (rig.processor->smoothGearChanges, start);
}
} // namespace
