#include "tests/editor/EditorRig.h"

#include "core/FolderPaths.h"
#include "core/GearFactory.h"
#include "editor/frame/TempoControl.h"
#include "editor/menu/FunMeter.h"
#include "presets/PresetManager.h"

using vandrel::test::EditorRig;
using vandrel::test::FakeGearMenu;

namespace
{
juce::File writePreset (const juce::File& folder, const juce::String& name)
{
    juce::ValueTree state ("RadeRedavuvo2", { { "version", 129 }, { "presetName", name } });
    juce::MemoryOutputStream out;
    state.writeToStream (out);
    const auto file = folder.getChildFile (name + ".zqpreset");
    folder.createDirectory();
    EXPECT_TRUE (file.replaceWithData (out.getData(), out.getDataSize()));
    return file;
}

TEST (Header, LaysOutKnobsPresetNameAndArrows)
{
    EditorRig rig;
    auto& h = rig.open().header;
    const auto inEditor = [&h] (juce::Component& c) { return c.getBounds() + h.getPosition(); };
    EXPECT_EQ (inEditor (h.inputKnob), juce::Rectangle<int> (38, 14, 39, 43));
    EXPECT_EQ (inEditor (h.gateKnob), juce::Rectangle<int> (126, 14, 39, 43));
    EXPECT_EQ (inEditor (h.outputKnob), juce::Rectangle<int> (869, 14, 39, 43));
    EXPECT_EQ (inEditor (h.presetButton), juce::Rectangle<int> (344, 17, 250, 33));
    EXPECT_EQ (inEditor (h.previousArrow), juce::Rectangle<int> (344, 17, 33, 33));
    EXPECT_EQ (inEditor (h.nextArrow), juce::Rectangle<int> (561, 17, 33, 33));
    // The level knobs read in decibels.
    h.inputKnob.setValue (3.0);
    EXPECT_EQ (h.inputKnob.getTextFromValue (0.0), "+3.0 dB");
}

// The arrows step through the index snapshot's names and load with the keep flags of their direction.
TEST (Header, ArrowsStepThroughTheIndexSnapshot)
{
    EditorRig rig;
    auto& p = *rig.processor;
    // A header of its own, so that no scan of the processor's index replaces the lists under test.
    std::atomic<bool> readyFlag { false };
    HeaderComponent h (readyFlag);
    h.presetManager = p.presetManager.get();
    const auto folder = rig.folders.dataHome().getChildFile ("presets");
    auto lists = std::make_shared<vandrel::PresetIndexLists>();
    for (auto name : { "a", "b", "c" })
    {
        lists->presetPaths.add (writePreset (folder, name).getFullPathName());
        lists->presetPathNames.add (name);
    }

    // No arrows before the index is ready: nothing to click, and a click does nothing.
    EXPECT_EQ (h.nextArrow.getParentComponent(), nullptr);
    h.nextPreset();
    EXPECT_EQ (p.presetManager->currentPresetName, "PRESETS");

    readyFlag = true;
    h.presetListHook = [&] { h.lists = lists; };
    h.poll();
    EXPECT_EQ (h.nextArrow.getParentComponent(), &h);
    EXPECT_TRUE (h.ready);

    struct StepCase { const char* shown; int direction; const char* loaded; juce::uint32 keep; };
    const StepCase cases[] = {
        { "c", 1, "a", 65792 }, { "a", 1, "b", 65792 }, { "a", -1, "c", 65793 }, { "b", -1, "a", 65793 },
        { "unknown", 1, "a", 65792 }, { "unknown", -1, "c", 65793 },
    };
    for (const auto& c : cases)
    {
        h.presetButton.setText (c.shown, juce::Justification::centred);
        // The arrow's own action, run at once: a posted click could meet the header's 33 ms name poll first.
        (c.direction > 0 ? h.nextArrow : h.previousArrow).onClick();
        EXPECT_EQ (p.presetManager->currentPresetName, c.loaded) << c.shown << " " << c.direction;
        const juce::uint32 keep = (p.presetManager->keepLevels ? 1u : 0u) | (p.presetManager->keepRouting ? 0x100u : 0u)
                                  | (p.presetManager->keepDoubleTracker ? 0x10000u : 0u);
        EXPECT_EQ (keep, c.keep) << c.shown << " " << c.direction;
    }

    // A missing next file falls back to the first preset.
    ASSERT_TRUE (juce::File (lists->presetPaths[2]).deleteFile());
    h.presetButton.setText ("b", juce::Justification::centred);
    p.presetManager->currentPresetName = "b";
    h.nextPreset();
    EXPECT_EQ (p.presetManager->currentPresetName, "a");

    // The name follows the preset manager within a tick.
    p.presetManager->currentPresetName = "Crunch";
    EXPECT_TRUE (vandrel::test::pumpUntil ([&] { return h.presetButton.text == "Crunch"; }, 2000));
}

// The editor queues a scan; once it is done the header's arrows appear and point at its lists.
TEST (Header, AttachesTheProcessorsIndexOnceReady)
{
    EditorRig rig;
    writePreset (juce::File (getUserPresetsFolder()), "Lead");
    auto& editor = rig.open();
    ASSERT_TRUE (vandrel::test::pumpUntil ([&] { return editor.header.ready; }, 10000));
    ASSERT_NE (editor.header.lists, nullptr);
    EXPECT_TRUE (editor.header.lists->presetPathNames.contains ("Lead"));
    EXPECT_EQ (editor.header.nextArrow.getParentComponent(), &editor.header);
}

TEST (Footer, LayoutOpacitiesAndPowerReports)
{
    EditorRig rig;
    auto& editor = rig.open();
    auto& footer = editor.footer;
    EXPECT_EQ (footer.getWidth(), 359);
    EXPECT_EQ (footer.nameButton.getBounds(), juce::Rectangle<int> (108, 14, 153, 31));
    EXPECT_EQ (footer.previousArrow.getBounds(), juce::Rectangle<int> (108, 14, 31, 31));
    EXPECT_EQ (footer.nextArrow.getBounds(), juce::Rectangle<int> (230, 14, 31, 31));

    juce::Array<std::pair<int, float>> reports;
    const auto editorPower = footer.onPower;
    footer.onPower = [&] (int section, float value)
    {
        reports.add ({ section, value });
        editorPower (section, value);
    };
    auto* cab = rig.processor->parameterManager.parameterState.getParameter ("cab");
    cab->setValueNotifyingHost (0.0f);
    ASSERT_TRUE (vandrel::test::pumpUntil ([&] { return reports.size() >= 5; }, 500));
    vandrel::test::pumpFor (20);
    ASSERT_EQ (reports.size(), 5);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (reports[i].first, i);
    EXPECT_EQ (reports[4], std::make_pair (2, 0.0f));
    EXPECT_EQ (reports[2].second, 0.0f);

    // View 1 shown: amp 1.0 (current, on), pedal 0.7, cab 0.245 (off); then cab current: 0.35.
    EXPECT_FLOAT_EQ (footer.ampButton.imageOpacity, 1.0f);
    EXPECT_FLOAT_EQ (footer.pedalButton.imageOpacity, 0.7f);
    EXPECT_FLOAT_EQ (footer.cabButton.imageOpacity, 0.7f * 0.35f);
    footer.cabButton.triggerClick();
    vandrel::test::pumpFor (20);
    EXPECT_FLOAT_EQ (footer.cabButton.imageOpacity, 0.35f);
    // The cabinet section is off: its holders are dimmed.
    EXPECT_NEAR (editor.cabHolders.holders[0]->getAlpha(), 0.5f, 0.01f);

    // A double click toggles the power back on.
    footer.cabButton.onDoubleClick();
    EXPECT_GT (cab->getValue(), 0.5f);
}

TEST (Footer, AmpArrowsStepThroughTheCatalogue)
{
    EditorRig rig;
    auto& editor = rig.open();
    auto menu = std::make_unique<FakeGearMenu>();
    for (auto [name, id] : { std::pair { "HEADS", "info" }, { "Alpha", "amp.alpha" }, { "Beta", "amp.beta" }, { "COMBOS", "info" },
                             { "Gamma", "amp.gamma" } })
        menu->catalogue.add ({ name, id });
    editor.setGearMenu (std::move (menu));
    auto& footer = editor.footer;
    auto& amp = rig.processor->ampSlot;

    // Each load ends by telling the footer the new unit's name from the slot's ticker. That name must
    // land before the next case sets its own, or it overwrites it between the setter and the posted click.
    const auto settle = [&]
    {
        ASSERT_TRUE (vandrel::test::pumpUntil ([&] { return ! amp.hasChangesInFlight(); }));
        amp.runPendingWork();
    };
    settle();

    struct StepCase { const char* shown; int direction; const char* requested; };
    const StepCase cases[] = { { "gamma", 1, "amp.alpha" }, { "ALPHA", -1, "amp.gamma" }, { "Alpha", 1, "amp.beta" }, { "Beta", 1, "amp.gamma" } };
    for (const auto& c : cases)
    {
        footer.setGearName (c.shown);
        (c.direction > 0 ? footer.nextArrow : footer.previousArrow).triggerClick();
        // The click is a posted message: on a loaded machine it may take longer than a few milliseconds.
        vandrel::test::pumpUntil ([&] { return amp.getRequestedGearName() == c.requested; });
        EXPECT_EQ (amp.getRequestedGearName(), c.requested) << c.shown;
        settle();
    }
    const auto before = amp.getRequestedGearName();
    footer.setGearName ("HEADS");
    footer.nextArrow.triggerClick();
    vandrel::test::pumpFor (200);
    EXPECT_EQ (amp.getRequestedGearName(), before);
}

// A unit with one knob, to see whether a gear change kept the outgoing settings.
struct KnobUnit : GearProcessor
{
    KnobUnit() : manager (*this, "Knob", R"(<Parameters><parameter id="level" min="0" max="1" default="1"/></Parameters>)") {}
    const juce::String getName() const override { return "Knob"; }
    BrastokGUI::DirtManager* getDirtManager() override { return &manager; }
    void process (const juce::dsp::ProcessContextReplacing<float>&) noexcept override {}
    BrastokGUI::DirtManager manager;
};
std::unique_ptr<GearProcessor> makeKnob (const RadeRedavuvo2::GearRequest&) { return std::make_unique<KnobUnit>(); }
const RadeRedavuvo2::GearRegistration knobTable[] = { { "Knob", makeKnob } };
const RadeRedavuvo2::GearFactory knobFactory { knobTable, {}, {} };

float levelOf (RadeRedavuvo2::ZevoZeveviz& slot)
{
    auto* unit = dynamic_cast<KnobUnit*> (slot.newestProcessor);
    return unit != nullptr ? unit->manager.parameterState.getParameter ("level")->getValue() : -1.0f;
}

TEST (ViewController, SwitchesViewsAndOpensTheMenuForASlot)
{
    EditorRig rig;
    auto& editor = rig.open();
    auto& vc = editor.viewController;
    auto menu = std::make_unique<FakeGearMenu>();
    auto* fake = menu.get();
    editor.setGearMenu (std::move (menu));

    juce::StringArray events;
    vc.onTransition = [&] (float v) { events.add ("t" + juce::String (v)); };
    const auto footerView = vc.onViewChanged;
    vc.onViewChanged = [&] (int v) { events.add ("v" + juce::String (v)); footerView (v); };
    vc.setView (2);
    vc.setView (2);
    EXPECT_EQ (events.joinIntoString (","), "t-80,v2,t112,t-80,v2,t112");

    // The amp's menu from the footer: the amp view first, offset 0, normal width, the amp list.
    events.clear();
    editor.footer.nameButton.triggerClick();
    vandrel::test::pumpUntil ([&] { return events.joinIntoString (",") == "t-80,v1,t112"; });  // a posted click
    EXPECT_EQ (events.joinIntoString (","), "t-80,v1,t112");
    EXPECT_EQ (fake->offset, 0);
    EXPECT_FALSE (fake->cabinetMode);
    EXPECT_EQ (fake->reloads.joinIntoString (","), "ampArray");
    EXPECT_TRUE (fake->panel.isVisible());
    EXPECT_EQ (fake->anchor, editor.footer.getX() + editor.footer.getWidth() / 2);

    // Pre slot 2 then post slot 2: same offset, but the list is rebuilt for the other kind.
    editor.preHolders.holders[2]->nameButton.triggerClick();
    vandrel::test::pumpUntil ([&] { return fake->offset == -44; });
    EXPECT_EQ (fake->offset, -44);
    const int outOfDate = fake->outOfDate;
    editor.postHolders.holders[2]->nameButton.triggerClick();
    vandrel::test::pumpUntil ([&] { return fake->outOfDate == outOfDate + 1; });
    EXPECT_EQ (fake->offset, -44);
    EXPECT_EQ (fake->outOfDate, outOfDate + 1);
    editor.cabHolders.holders[1]->nameButton.triggerClick();
    vandrel::test::pumpUntil ([&] { return fake->cabinetMode; });
    EXPECT_TRUE (fake->cabinetMode);
    EXPECT_EQ (fake->reloads.joinIntoString (","), "ampArray,pedalArray,fxArray,cabArray");
    EXPECT_EQ (ViewAndMenuController::menuKey (3, 1), 7);
}

// The chosen gear goes to the slot the menu was opened for: a pre slot keeps the outgoing unit's
// settings, a cabinet slot does not; the name bars follow.
TEST (ViewController, ChosenGearKeepsSettingsInPreSlotsOnly)
{
    EditorRig rig;
    auto& editor = rig.open();
    auto menu = std::make_unique<FakeGearMenu>();
    auto* fake = menu.get();
    editor.setGearMenu (std::move (menu));

    for (auto* slot : { rig.processor->preSlots[1], rig.processor->cabSlots[1] })
    {
        slot->setGearFactory (&knobFactory);
        slot->setGear ("Knob", nullptr, false);
        ASSERT_TRUE (vandrel::test::pumpUntil ([&] { return levelOf (*slot) >= 0.0f; }));
        dynamic_cast<KnobUnit*> (slot->newestProcessor)->manager.parameterState.getParameter ("level")->setValueNotifyingHost (0.25f);
    }

    struct ChoiceCase { HolderCreator* creator; RadeRedavuvo2::ZevoZeveviz* slot; float expected; };
    const ChoiceCase cases[] = { { &editor.preHolders, rig.processor->preSlots[1], 0.25f }, { &editor.cabHolders, rig.processor->cabSlots[1], 1.0f } };
    for (const auto& c : cases)
    {
        auto* before = c.slot->newestProcessor;
        c.creator->holders[1]->nameButton.triggerClick();
        vandrel::test::pumpFor (50);  // the posted click opens the menu for this slot
        fake->onGearChosen ("Knob");
        ASSERT_TRUE (vandrel::test::pumpUntil ([&] { return c.slot->newestProcessor != before; }));
        EXPECT_FLOAT_EQ (levelOf (*c.slot), c.expected);
    }
    // Each slot tells its holder the new unit's name when it rebuilds its panel; the amp slot tells the footer.
    rig.processor->ampSlot.setGearFactory (&knobFactory);
    rig.processor->ampSlot.setGear ("Knob", nullptr, false);
    EXPECT_TRUE (vandrel::test::pumpUntil ([&] { return editor.footer.nameButton.text == "Knob"; }, 1000));
    for (auto* creator : { &editor.preHolders, &editor.cabHolders })
        EXPECT_TRUE (vandrel::test::pumpUntil ([&] { return creator->holders[1]->nameButton.text == "Knob"; }, 1000));
}

TEST (TempoField, ParsesTypedTempoAndStaysHiddenInAHost)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    int tempo = 120;
    TempoControl field (tempo, true);
    EXPECT_EQ (field.label.getText(), "120 BPM");
    struct TempoCase { const char* typed; int tempo; };
    const TempoCase cases[] = { { "140", 140 }, { "140 BPM", 140 }, { "abc", 30 }, { "5000", 300 }, { "-5", 30 }, { " 99x", 99 } };
    for (const auto& c : cases)
    {
        field.label.setText (c.typed, juce::sendNotificationSync);
        EXPECT_EQ (tempo, c.tempo) << c.typed;
        EXPECT_EQ (field.label.getText(), juce::String (c.tempo) + " BPM") << c.typed;
    }

    int hostTempo = 120;
    TempoControl inHost (hostTempo, false);
    EXPECT_EQ (inHost.label.getParentComponent(), nullptr);
    EXPECT_TRUE (inHost.label.getText().isEmpty());
}

TEST (Borders, PaintTheirFills)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    struct AlphaCase { float level; int alpha; };
    for (const auto& c : { AlphaCase { 2.0f, 8 }, AlphaCase { 0.7f, 3 }, AlphaCase { 63.75f, 255 }, AlphaCase { 500.0f, 255 } })
    {
        CabBorder border (c.level);
        border.setSize (10, 10);
        const auto image = vandrel::test::paintToImage (border);
        EXPECT_NEAR (vandrel::test::pixelAt (image, 5, 5).getAlpha(), c.alpha, 1) << c.level;
    }
    BottomBorder band;
    band.setSize (10, 10);
    EXPECT_TRUE (vandrel::test::pixelNear (vandrel::test::paintToImage (band), 5, 5, juce::Colour (0xCC222222)));
    BottomBorderAmp line (true);
    line.setSize (10, 40);
    const auto lineImage = vandrel::test::paintToImage (line);
    EXPECT_GT (vandrel::test::pixelAt (lineImage, 5, 1).getAlpha(), 240);
    EXPECT_LT (vandrel::test::pixelAt (lineImage, 5, 38).getAlpha(), 20);
    bool self = true, children = false;
    line.getInterceptsMouseClicks (self, children);
    EXPECT_FALSE (self);
    EXPECT_TRUE (children);
}

TEST (FunMeter, ScaleCaptionsAndPainting)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    EXPECT_NEAR (FunMeter::scalePosition (1.0f), 0.86444092f, 1e-6f);
    EXPECT_EQ (FunMeter::scalePosition (0.0f), 0.0f);
    EXPECT_EQ (FunMeter::scalePosition (std::nanf ("")), 0.0f);
    EXPECT_EQ (FunMeter::scalePosition (2.0f), 1.0f);

    FunMeter meter;
    meter.setSize (100, 40);
    meter.setLevels (0.0f, 0.0f, 0.0f, 0.0f);
    EXPECT_EQ (meter.rightCaption, "-inf dB");
    meter.setLevels (0.5f, 0.25f, 0.5f, 0.0f);
    EXPECT_EQ (meter.rightCaption, "-6.0 dB");

    // +6 dBFS fills the upper bar, red beyond the 0 dB mark at x 84; the lower bar stays empty.
    meter.setLevels (2.0f, 2.0f, 0.0f, 0.0f);
    const auto image = vandrel::test::snapshot (meter, "overload");
    EXPECT_TRUE (vandrel::test::pixelNear (image, 40, 5, juce::Colour (0xFFE2E3E3)));
    EXPECT_TRUE (vandrel::test::pixelNear (image, 90, 5, juce::Colour (0xFF864E4E)));
    EXPECT_TRUE (vandrel::test::pixelNear (image, 84, 5, juce::Colour (0xFF191B1B)));
    EXPECT_TRUE (vandrel::test::pixelNear (image, 40, 12, juce::Colour (0xFF7C7D7D)));

    // A click clears the peak ticks until the next update.
    meter.setLevels (0.5f, 0.0f, 0.5f, 0.0f);
    const int tick = (int) (2.0f + FunMeter::scalePosition (0.5f) * 96.0f - 1.0f);
    EXPECT_TRUE (vandrel::test::pixelNear (vandrel::test::paintToImage (meter), tick, 5, juce::Colour (0xFFB0B1B1), 12));
    vandrel::test::TestWindow window (100, 40);
    window.addAndMakeVisible (meter);
    window.click (meter, { 50, 20 });
    EXPECT_EQ (meter.peakA, 0.0f);
    EXPECT_TRUE (vandrel::test::pixelNear (vandrel::test::paintToImage (meter), tick, 5, juce::Colour (0xFF7C7D7D)));
}

// An open editor updates its meters at every tick: in silence they show the same and ask for no painting.
TEST (FunMeter, RepaintsOnlyWhenWhatItShowsChanges)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    FunMeter meter;
    meter.setSize (100, 40);
    meter.setVisible (true);
    auto& counter = vandrel::test::RepaintCounter::counting (meter);

    const auto requestsAfter = [&] (float peak, float level)
    {
        counter.requests = 0;
        for (int tick = 0; tick < 10; ++tick)
            meter.setLevels (peak, level, peak, level);
        return counter.requests;
    };
    EXPECT_EQ (requestsAfter (0.0f, 0.0f), 1);      // the first update replaces the start caption
    EXPECT_EQ (requestsAfter (0.0f, 0.0f), 0);      // silence, as shown
    EXPECT_EQ (requestsAfter (0.5f, 0.25f), 1);     // a level arrives
    EXPECT_EQ (requestsAfter (0.5f, 0.25f), 0);     // and holds
    EXPECT_EQ (meter.rightCaption, "-6.0 dB");
    EXPECT_EQ (requestsAfter (0.5f, 0.3f), 1);      // a bar moves, the caption stays
    EXPECT_EQ (requestsAfter (0.6f, 0.3f), 1);      // the ticks and the caption move

    // A click clears the peak ticks; the next update draws them again.
    const juce::MouseEvent click (juce::Desktop::getInstance().getMainMouseSource(), { 50.0f, 20.0f }, {}, {}, {}, {}, {}, {},
                                  &meter, &meter, juce::Time::getCurrentTime(), { 50.0f, 20.0f }, juce::Time::getCurrentTime(), 1, false);
    counter.requests = 0;
    meter.mouseDown (click);
    EXPECT_EQ (counter.requests, 1);
    EXPECT_EQ (meter.peakA, 0.0f);
    EXPECT_EQ (requestsAfter (0.6f, 0.3f), 1);
    EXPECT_EQ (meter.peakA, FunMeter::scalePosition (0.6f));
}

} // namespace
