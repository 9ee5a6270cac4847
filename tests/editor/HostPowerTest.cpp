// A unit's "power" as a host and a player move it, tried as a host runs the plug-in: 512-sample blocks at
// 48 kHz played on a thread of their own at the pace of real time while this (the message) thread runs the
// loop, with the editor open or closed. What is checked is what plays and what a user sees: the output's
// level, the slot's powerOn, the holder's switch.
#include "tests/editor/EditorRig.h"
#include "tests/support/FullRigState.h"
#include "tests/support/PacedPlayer.h"

#include <cmath>
#include <optional>

using RadeRedavuvo2::ZevoZeveviz;
using vandrel::test::EditorRig;
using vandrel::test::PacedPlayer;
using Editor = RadeRedavuvo2AudioProcessorEditor;

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr float cabinet1LevelDb = vandrel::test::cabinetPowerRigTrimDb;
constexpr int followMilliseconds = 200;

enum class Section { pre, amp, cabinet, post };

// One slot of the rig: its unit, a setting that makes the unit's power tell in the output, and the host's
// automation parameter its "power" is bound to.
struct SlotCase
{
    const char* name;
    Section section;
    int index;
    const char* unit;  // built into the slot (null: the default rig's unit)
    const char* parameter;
    float value;
    int automation;
};

// The second cabinet plays quieter than the first, so either one's absence shows; the amp plays clean, so the
// pedal before it, whose level is down, shows too; the post unit's level is down.
const SlotCase slotCases[] = {
    { "cabinet 0", Section::cabinet, 0, nullptr, "level", 0.0f, 3 },
    { "cabinet 1", Section::cabinet, 1, nullptr, "level", cabinet1LevelDb, 4 },
    { "pre slot 0", Section::pre, 0, "Screamer", "level", 2.0f, 1 },
    { "post slot 0", Section::post, 0, "HPLP", "level", -12.0f, 5 },
    { "the amp", Section::amp, 0, nullptr, "gain", 0.0f, 2 },
};

ZevoZeveviz& slotOf (RadeRedavuvo2AudioProcessor& p, Section section, int index)
{
    switch (section)
    {
        case Section::pre: return *p.preSlots[index];
        case Section::post: return *p.postSlots[index];
        case Section::cabinet: return *p.cabSlots[index];
        case Section::amp: break;
    }
    return p.ampSlot;
}

ZevoZeveviz& slotOf (RadeRedavuvo2AudioProcessor& p, const SlotCase& c) { return slotOf (p, c.section, c.index); }

// The switch a user sees for the slot's power: its holder's, and for the amp (which sits in no holder) the
// power switch of its panel. Null until it exists.
juce::Button* switchOf (Editor& editor, RadeRedavuvo2AudioProcessor& p, Section section, int index)
{
    const auto holderSwitch = [index] (HolderCreator& creator) -> juce::Button*
    {
        auto* holder = creator.holders[index];
        return holder != nullptr ? &holder->powerButton : nullptr;
    };
    switch (section)
    {
        case Section::pre: return holderSwitch (editor.preHolders);
        case Section::post: return holderSwitch (editor.postHolders);
        case Section::cabinet: return holderSwitch (editor.cabHolders);
        case Section::amp: break;
    }
    if (auto* unit = p.ampSlot.newestProcessor)
        for (auto* component : unit->panelComponents)
            if (component->getComponentID() == "power")
                return dynamic_cast<juce::Button*> (component);
    return nullptr;
}

juce::Button* switchOf (Editor& editor, RadeRedavuvo2AudioProcessor& p, const SlotCase& c) { return switchOf (editor, p, c.section, c.index); }

BrastokGUI::DirtManager& managerOf (ZevoZeveviz& slot) { return *slot.newestProcessor->getDirtManager(); }

juce::AudioProcessorParameter& automation (RadeRedavuvo2AudioProcessor& p, int number)
{
    return *p.parameterManager.parameterState.getParameter ("Automation" + juce::String (number));
}

// Every slot plays the unit it was last given, and nothing loads.
bool settled (RadeRedavuvo2AudioProcessor& p)
{
    if (! p.isGearSettled())
        return false;
    juce::Array<ZevoZeveviz*> slots { &p.ampSlot };
    for (auto* section : { &p.preSlots, &p.postSlots, &p.cabSlots })
        slots.addArray (*section);
    for (auto* slot : slots)
        if (slot->swapPending.load() || slot->getCurrentProcessor() != slot->newestProcessor)
            return false;
    return true;
}

// Runs the loop until `holds` or `milliseconds` after `from`; the milliseconds it took (-1: never).
int millisecondsUntil (const std::function<bool()>& holds, PacedPlayer::Clock::time_point from, int milliseconds = 2000)
{
    const auto end = from + std::chrono::milliseconds (milliseconds);
    while (! holds() && PacedPlayer::Clock::now() < end)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    if (! holds())
        return -1;
    return (int) std::chrono::duration_cast<std::chrono::milliseconds> (PacedPlayer::Clock::now() - from).count();
}

// The rig: the default amp and cabinets, a pedal and a post unit, each set as its case says and with its
// "power" bound to its case's automation parameter, played until everything is built and settled.
void buildRig (RadeRedavuvo2AudioProcessor& p, PacedPlayer& player)
{
    for (const auto& c : slotCases)
        if (c.unit != nullptr)
            slotOf (p, c).setGear (c.unit, nullptr, false);
    ASSERT_TRUE (vandrel::test::pumpUntil ([&] {
        for (const auto& c : slotCases)
            if (c.unit != nullptr && slotOf (p, c).newestProcessor->getName() == "None")
                return false;
        return settled (p);
    }, 60000));
    for (const auto& c : slotCases)
    {
        auto& manager = managerOf (slotOf (p, c));
        auto& setting = *manager.parameterState.getParameter (c.parameter);
        setting.setValueNotifyingHost (setting.convertTo0to1 (c.value));
        manager.setAutomationNumber ({ "power", c.automation });
    }
    player.waitForBlock (player.blocksPlayed() + player.blocksOf (0.5));  // the level's ramp, the gear fade
}

struct Levels
{
    float allOn = 0.0f;
    float off[std::size (slotCases)] {};
};

// The output with every unit on, and with each unit switched off by its slot's own switch (as a click on
// the holder's switch sets it, from the message thread). Every case must tell its unit's power by the
// output, and a cabinet switched off is out of the mix: the other cabinet plays alone, as the mix's
// weights and the second cabinet's trim foretell (not the amp's own output, as a cabinet bypassed in the
// mix would give).
Levels referenceLevels (RadeRedavuvo2AudioProcessor& p, PacedPlayer& player)
{
    Levels levels;
    levels.allOn = player.levelOverNext (0.2);
    for (size_t i = 0; i < std::size (slotCases); ++i)
    {
        auto& slot = slotOf (p, slotCases[i]);
        slot.powerValue = false;
        player.waitForBlock (player.blocksPlayed() + player.blocksOf (0.25));
        levels.off[i] = player.levelOverNext (0.15);
        slot.powerValue = true;
        player.waitForBlock (player.blocksPlayed() + player.blocksOf (0.25));
        EXPECT_GT (std::abs (levels.off[i] - levels.allOn), 1.0f) << slotCases[i].name << ": off and on sound alike";
    }
    const float trim = juce::Decibels::decibelsToGain (cabinet1LevelDb);
    const float both = 0.5f + 0.5f * trim;  // the mix at its centre
    EXPECT_NEAR (levels.off[0], levels.allOn + juce::Decibels::gainToDecibels (trim / both), 0.5f) << "cabinet 0 out of the mix";
    EXPECT_NEAR (levels.off[1], levels.allOn + vandrel::test::cabinetOutOfTheMixDb(), 0.5f) << "cabinet 1 out of the mix";
    return levels;
}

enum class HostThread { audio, message };

// The host moves automation parameter `number` to `value` from its audio thread (as it plays automation)
// or its message thread (its own controls): when it took effect and the first block it can reach.
PacedPlayer::Move moveAutomation (RadeRedavuvo2AudioProcessor& p, PacedPlayer& player, HostThread thread, int number, float value)
{
    auto& parameter = automation (p, number);
    if (thread == HostThread::audio)
        return player.moveOnAudioThread (parameter, value);
    PacedPlayer::Move move { PacedPlayer::Clock::now(), player.blocksPlayed() };
    parameter.setValueNotifyingHost (value);
    return move;
}

// Each slot's unit switched 0, 1, 0 by the host from `thread`, then on again: within 200 ms of each move
// the slot's powerOn, the switch (with an editor) and the output follow.
void expectSlotsFollowTheHost (RadeRedavuvo2AudioProcessor& p, PacedPlayer& player, Editor* editor, HostThread thread,
                               const Levels& levels)
{
    const char* threadName = thread == HostThread::audio ? "audio thread" : "message thread";
    for (size_t i = 0; i < std::size (slotCases); ++i)
    {
        const auto& c = slotCases[i];
        auto& slot = slotOf (p, c);
        for (const float value : { 0.0f, 1.0f, 0.0f, 1.0f })
        {
            SCOPED_TRACE (juce::String (c.name) + ", " + threadName + ", power " + juce::String (value));
            const bool on = value == 1.0f;
            const auto move = moveAutomation (p, player, thread, c.automation, value);
            const int powerTook = millisecondsUntil ([&] { return slot.powerOn.load() == on; }, move.at);
            EXPECT_GE (powerTook, 0) << "powerOn never followed";
            EXPECT_LE (powerTook, followMilliseconds);
            if (editor != nullptr)
            {
                auto* button = switchOf (*editor, p, c);
                ASSERT_NE (button, nullptr);
                const int switchTook = millisecondsUntil ([&] { return button->getToggleState() == on && (bool) slot.powerValue.getValue() == on; },
                                                          move.at);
                EXPECT_GE (switchTook, 0) << "the switch never followed";
                EXPECT_LE (switchTook, followMilliseconds);
            }
            const int from = move.firstBlock + player.blocksOf (followMilliseconds / 1000.0);
            const float level = player.levelOver (from, from + player.blocksOf (0.1));
            EXPECT_NEAR (level, on ? levels.allOn : levels.off[i], 0.5f);
        }
    }
}

// The whole table for one editor state; the host's two threads in turn, on one rig.
void expectPowerFollowsTheHost (bool editorOpen)
{
    EditorRig rig;
    auto& p = *rig.processor;
    rig.prepare (sampleRate, blockSize);
    PacedPlayer player (p, blockSize);
    Editor* editor = editorOpen ? &rig.open() : nullptr;
    ASSERT_NO_FATAL_FAILURE (buildRig (p, player));
    if (editor != nullptr)
        ASSERT_TRUE (vandrel::test::pumpUntil ([&] { return switchOf (*editor, p, Section::amp, 0) != nullptr; }, 20000))
            << "the amp's panel shows no power switch";

    const auto levels = referenceLevels (p, player);
    player.countFrom();
    for (const auto thread : { HostThread::audio, HostThread::message })
        expectSlotsFollowTheHost (p, player, editor, thread, levels);

    // The audio thread did nothing but play (an open editor's widgets read what it stored on their timer;
    // with none, the message side is not woken for them).
    if (vandrel::test::AllocGuard::available())
    {
        const auto costs = player.costs();
        EXPECT_GT (costs.blocks, 100);
        EXPECT_EQ (costs.allocations, 0u);
        EXPECT_EQ (costs.systemCalls, 0u) << "lock waits among them: " << costs.lockWaits;
    }

    if (editorOpen)
        return;
    // Switched off by the host while no editor was open: an editor that opens shows every switch off.
    for (const auto& c : slotCases)
        moveAutomation (p, player, HostThread::audio, c.automation, 0.0f);
    auto& opened = rig.open();
    const auto at = PacedPlayer::Clock::now();
    for (const auto& c : slotCases)
    {
        const int took = millisecondsUntil ([&] {
            auto* button = switchOf (opened, p, c);
            return button != nullptr && ! button->getToggleState();
        }, at, c.section == Section::amp ? 20000 : 2000);
        EXPECT_GE (took, 0) << c.name << ": the switch shows the unit on";
        if (c.section != Section::amp)  // the amp's switch shows once its panel is built
            EXPECT_LE (took, followMilliseconds) << c.name;
    }
}
} // namespace

TEST (HostPower, EverySlotFollowsTheHostWithTheEditorOpen)
{
    expectPowerFollowsTheHost (true);
}

TEST (HostPower, EverySlotFollowsTheHostWithTheEditorClosed)
{
    expectPowerFollowsTheHost (false);
}

namespace
{
// The state the processor saves, with `key` ("pedal0", "fx0", ...) set to the settings text `slotText`.
juce::MemoryBlock stateWith (RadeRedavuvo2AudioProcessor& p, const char* key, const juce::String& slotText)
{
    juce::MemoryBlock bytes;
    p.getStateInformation (bytes);
    auto state = juce::ValueTree::readFromData (bytes.getData(), bytes.getSize());
    state.setProperty (key, slotText, nullptr);
    juce::MemoryOutputStream out;
    state.writeToStream (out);
    return out.getMemoryBlock();
}
} // namespace

// With the editor open, a slot's unit changes: chosen in the gear menu (a pedal), asked for by the
// cabinet's panel (the IR loader), or brought by a state the host loads. The holder's switch then belongs
// to the new unit both ways: a click switches the unit off and on again (the unit's "power" and the slot's
// powerOn follow), and the host's automation of the unit's "power" moves the switch.
TEST (HostPower, TheHoldersSwitchFollowsTheSlotsNewUnit)
{
    EditorRig rig;
    auto& p = *rig.processor;
    rig.prepare (sampleRate, blockSize);
    PacedPlayer player (p, blockSize);
    ASSERT_TRUE (vandrel::test::pumpUntil ([&] { return settled (p); }, 60000));  // the default rig plays
    auto& editor = rig.open();
    auto menu = std::make_unique<vandrel::test::FakeGearMenu>();
    auto* fake = menu.get();
    editor.setGearMenu (std::move (menu));
    constexpr int automationNumber = 7;

    struct ChangeCase
    {
        const char* name;
        Section section;
        int index;
        const char* unitName;  // getName of the unit it brings
        std::function<void()> change;
    };
    const ChangeCase cases[] = {
        { "pre gear chosen in the menu", Section::pre, 0, "Screamer", [&] {
             editor.preHolders.holders[0]->nameButton.triggerClick();
             vandrel::test::pumpFor (50);  // the posted click opens the menu for this slot
             fake->onGearChosen ("Screamer");
         } },
        { "cabinet's IR loader asked for", Section::cabinet, 0, "IR Loader",
          [&] { editor.cabHolders.holders[0]->handleMessage ("setIR", {}); } },
        { "a state with another post unit", Section::post, 1, "Kadun", [&] {
             const auto state = stateWith (p, "fx1", juce::ValueTree ("Kadun").toXmlString());
             p.setStateInformation (state.getData(), (int) state.getSize());
         } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto& slot = slotOf (p, c.section, c.index);
        auto* button = switchOf (editor, p, c.section, c.index);
        ASSERT_NE (button, nullptr);
        auto* before = slot.newestProcessor;
        c.change();
        ASSERT_TRUE (vandrel::test::pumpUntil ([&] { return slot.newestProcessor != before && slot.newestProcessor->getName() == c.unitName && settled (p); }, 20000));
        auto& manager = managerOf (slot);
        auto& power = *manager.parameterState.getParameter ("power");
        manager.setAutomationNumber ({ "power", automationNumber });

        for (const bool on : { false, true })
        {
            SCOPED_TRACE (on ? "clicked on" : "clicked off");
            ASSERT_NE (button->getToggleState(), on);
            vandrel::test::clickNow (*button);
            EXPECT_EQ (power.getValue() >= 0.5f, on) << "the click missed the unit";
            EXPECT_GE (millisecondsUntil ([&] { return slot.powerOn.load() == on; }, PacedPlayer::Clock::now()), 0);
            EXPECT_EQ (button->getToggleState(), on);
        }
        for (const float value : { 0.0f, 1.0f })
        {
            SCOPED_TRACE ("the host's power " + juce::String (value));
            const auto move = player.moveOnAudioThread (automation (p, automationNumber), value);
            const int took = millisecondsUntil ([&] { return button->getToggleState() == (value == 1.0f); }, move.at);
            EXPECT_GE (took, 0) << "the switch never followed";
            EXPECT_LE (took, followMilliseconds);
            EXPECT_EQ (power.getValue(), value);
            EXPECT_EQ (slot.powerOn.load(), value == 1.0f);
        }
        manager.setAutomationNumber ({ "power", 0 });
    }
}

// With the editor open on the amp's settings, the host moves the amp's settings from its audio thread and its
// message thread, as automation of the unit's parameters: within 200 ms the rows, bound to the unit's
// parameter tree, show each move (a slider row and a two-way choice).
TEST (HostSettings, TheAmpsSettingsRowsFollowTheHost)
{
    EditorRig rig;
    auto& p = *rig.processor;
    rig.prepare (sampleRate, blockSize);
    PacedPlayer player (p, blockSize);
    p.ampSlot.setGear ("Klanma", nullptr, false);
    ASSERT_TRUE (vandrel::test::pumpUntil ([&] { return p.ampSlot.newestProcessor->getName() == "Klanma" && settled (p); }, 60000));
    auto& manager = managerOf (p.ampSlot);
    manager.setAutomationNumber ({ "impedance", 8 });
    manager.setAutomationNumber ({ "6l6", 9 });
    auto& editor = rig.open();
    editor.mainMenu.showView (MenuView::moduleSettings);

    ParameterListComponentSlider* impedance = nullptr;
    ParameterListComponentChoiceDual* tube = nullptr;
    for (auto* row : editor.mainMenu.moduleSettingsList.rows)
    {
        if (row->item.name == "Impedance")
            impedance = dynamic_cast<ParameterListComponentSlider*> (row);
        if (row->item.name == "Tube")
            tube = dynamic_cast<ParameterListComponentChoiceDual*> (row);
    }
    ASSERT_NE (impedance, nullptr);
    ASSERT_NE (tube, nullptr);

    for (const auto thread : { HostThread::audio, HostThread::message })
        for (const float value : { 0.25f, 1.0f, 0.0f })
        {
            SCOPED_TRACE (juce::String (thread == HostThread::audio ? "audio thread, " : "message thread, ") + juce::String (value));
            const double percent = 200.0 * value;
            const auto slid = moveAutomation (p, player, thread, 8, value);
            const int sliderTook = millisecondsUntil ([&] { return std::abs (impedance->slider.getValue() - percent) < 0.5; }, slid.at);
            EXPECT_GE (sliderTook, 0) << "the slider shows " << impedance->slider.getValue();
            EXPECT_LE (sliderTook, followMilliseconds);

            const bool sixL6 = value >= 0.5f;
            const auto chosen = moveAutomation (p, player, thread, 9, value);
            const int choiceTook = millisecondsUntil ([&] { return tube->second.getToggleState() == sixL6 && tube->first.getToggleState() != sixL6; },
                                                      chosen.at);
            EXPECT_GE (choiceTook, 0) << "the choice shows the other tube";
            EXPECT_LE (choiceTook, followMilliseconds);
        }
}
