#include "core/ZevoZeveviz.h"
#include "tests/support/AllocGuard.h"

#include <gtest/gtest.h>

#include <limits>
#include <thread>

using namespace RadeRedavuvo2;

namespace
{
std::atomic<int> probesAlive { 0 };
std::atomic<int> probesBuilt { 0 };
std::atomic<int> blocksOfDeletedProbes { 0 };
std::atomic<int> probesRemovedTwice { 0 };           // gearRemoved more than once
std::atomic<int> probesPlayedAndKeptAtDeletion { 0 }; // processed audio, deleted without gearRemoved

// A unit that records what the slot does to it.
class ProbeUnit : public GearProcessor
{
public:
    ProbeUnit (juce::String n, const char* xml)
        : name (std::move (n)), manager (*this, name, xml), builtOnMessageThread (juce::MessageManager::existsAndIsCurrentThread())
    {
        attachParameterListeners (manager);
        ++probesAlive;
        ++probesBuilt;
    }
    ~ProbeUnit() override
    {
        --probesAlive;
        blocksOfDeletedProbes += blocks;
        probesRemovedTwice += removed > 1 ? 1 : 0;
        probesPlayedAndKeptAtDeletion += blocks > 0 && removed == 0 ? 1 : 0;
    }

    const juce::String getName() const override { return name; }
    BrastokGUI::DirtManager* getDirtManager() override { return &manager; }
    void process (const juce::dsp::ProcessContextReplacing<float>& c) noexcept override
    {
        if (warmingUp)
        {
            ++warmUpBlocks;
            oversamplingAtWarmUp = lastOversampling;
            return;
        }
        firstInputSample = c.getInputBlock().getSample (0, 0);
        ++blocks;
    }
    void gearRemoved() override { ++removed; }
    void setOversampling (int os) override { lastOversampling = os; }
    void loadCab (const juce::String& cab) override { loadedCab = cab; }
    void parameterChanged (const juce::String& id, float v) override
    {
        if (id == "level")
            deliveredLevel = v;
    }
    void saveExtraState (juce::ValueTree& tree) override { tree.setProperty ("extra", extra, nullptr); }
    void loadExtraState (const juce::ValueTree& tree) override { extra = tree.getProperty ("extra", "").toString(); }

    float value (const char* id) { return manager.parameterState.getRawParameterValue (id)->load(); }
    void set (const char* id, float v)
    {
        auto* p = manager.parameterState.getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (v));
    }

    juce::String name;
    BrastokGUI::DirtManager manager;
    const bool builtOnMessageThread;
    std::atomic<int> blocks { 0 }, removed { 0 };
    int lastOversampling = -1, oversamplingAtWarmUp = -1, warmUpBlocks = 0;
    float firstInputSample = 0.0f, deliveredLevel = 0.0f;
    juce::String loadedCab, extra;
};

const char* withPower = R"(<Parameters><parameter id="power" type="int" min="0" max="1" default="1"/>
  <parameter id="level" min="-20" max="20" default="0"/></Parameters>)";
const char* withoutPower = R"(<Parameters><parameter id="level" min="-20" max="20" default="0"/></Parameters>)";

class IrUnit : public ProbeUnit
{
public:
    IrUnit() : ProbeUnit ("IRLoader", withPower) {}
    const juce::String getName() const override { return "IR Loader"; }
};

// A unit whose build holds the message thread for 100 ms.
class SlowUnit : public ProbeUnit
{
public:
    SlowUnit() : ProbeUnit ("Slow", withPower) {}
    void prepare (juce::dsp::ProcessSpec) override { std::this_thread::sleep_for (std::chrono::milliseconds (100)); }
};

// A unit whose state, once damaged, plays NaN until it is prepared again.
class DamagedStateUnit : public ProbeUnit
{
public:
    DamagedStateUnit() : ProbeUnit ("Damaged", withPower) {}
    void prepare (juce::dsp::ProcessSpec) override { damaged = false; ++prepares; }
    void process (const juce::dsp::ProcessContextReplacing<float>& c) noexcept override
    {
        ProbeUnit::process (c);
        if (damaged)
            c.getOutputBlock().fill (std::numeric_limits<float>::quiet_NaN());
    }
    std::atomic<bool> damaged { false };
    std::atomic<int> prepares { 0 };
};

std::unique_ptr<GearProcessor> makeA (const GearRequest&) { return std::make_unique<ProbeUnit> ("UnitA", withPower); }
std::unique_ptr<GearProcessor> makeB (const GearRequest&) { return std::make_unique<ProbeUnit> ("UnitB", withPower); }
std::unique_ptr<GearProcessor> makeBare (const GearRequest&) { return std::make_unique<ProbeUnit> ("Bare", withoutPower); }
std::unique_ptr<GearProcessor> makeCab (const GearRequest&) { return std::make_unique<ProbeUnit> ("CabLoader", withPower); }
std::unique_ptr<GearProcessor> makeIr (const GearRequest&) { return std::make_unique<IrUnit>(); }
std::unique_ptr<GearProcessor> makeSlow (const GearRequest&) { return std::make_unique<SlowUnit>(); }

const GearRegistration table[] = {
    { "UnitA", &makeA }, { "UnitB", &makeB }, { "Bare", &makeBare }, { "CabLoader", &makeCab }, { "IRLoader", &makeIr },
    { "Slow", &makeSlow }, { "Damaged", [] (const GearRequest&) -> std::unique_ptr<GearProcessor> { return std::make_unique<DamagedStateUnit>(); } },
};

struct SlotTest : ::testing::Test
{
    juce::ScopedJuceInitialiser_GUI juce;
    GearFactory factory { table, {}, {} };
    int fadeRequests = 0;

    std::unique_ptr<ZevoZeveviz> makeSlot (int kind = -1)
    {
        auto slot = std::make_unique<ZevoZeveviz> ([this] { ++fadeRequests; }, true);
        slot->setGearFactory (&factory);
        slot->slotKind = kind;
        return slot;
    }

    static void pump (int ms = 5) { juce::MessageManager::getInstance()->runDispatchLoopUntil (ms); }

    static void runBlocks (ZevoZeveviz& slot, int count, int size, float level = 0.5f)
    {
        juce::AudioBuffer<float> buffer (2, size);
        for (int i = 0; i < count; ++i)
        {
            for (int ch = 0; ch < 2; ++ch)
                juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), level, size);
            juce::dsp::AudioBlock<float> block (buffer);
            slot.processBlock (juce::dsp::ProcessContextReplacing<float> (block));
        }
    }

    // Changes gear, runs the build step and plays until the swap.
    ProbeUnit& switchTo (ZevoZeveviz& slot, const char* name, bool keep = false)
    {
        slot.setGear (name, nullptr, keep);
        pump();
        for (int i = 0; i < 1000 && slot.swapPending; ++i)
            runBlocks (slot, 1, 512);
        auto* unit = dynamic_cast<ProbeUnit*> (slot.getCurrentProcessor());
        EXPECT_NE (unit, nullptr);
        return *unit;
    }
};
} // namespace

TEST_F (SlotTest, FreshSlotPassesAudioAndIsEmpty)
{
    auto slot = makeSlot();
    EXPECT_EQ (slot->getSwapDelaySamples(), 220500);
    EXPECT_EQ (slot->getRequestedGearName(), "_empty_");
    juce::AudioBuffer<float> buffer (2, 64);
    buffer.clear();
    buffer.setSample (0, 3, 0.25f);
    juce::dsp::AudioBlock<float> block (buffer);
    EXPECT_NO_ALLOCATION (slot->processBlock (juce::dsp::ProcessContextReplacing<float> (block)));
    EXPECT_EQ (buffer.getSample (0, 3), 0.25f);
    EXPECT_EQ (buffer.getMagnitude (0, 64), 0.25f);
}

// The empty unit is not played, but its slot still checks the block: a damaged sample reaching an empty
// slot is silenced there, as after any unit.
TEST_F (SlotTest, EmptySlotSilencesADamagedBlock)
{
    auto slot = makeSlot();
    slot->prepare ({ 44100.0, 64, 2 });
    // What the slot's construction and preparation left to the message side is done first.
    for (int i = 0; i < 500 && slot->hasChangesInFlight(); ++i)
        pump (10);
    pump (20);
    juce::AudioBuffer<float> buffer (2, 64);
    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), 0.5f, 64);
    buffer.setSample (1, 9, std::numeric_limits<float>::infinity());
    juce::dsp::AudioBlock<float> block (buffer);
    EXPECT_NO_ALLOCATION (slot->processBlock (juce::dsp::ProcessContextReplacing<float> (block)));
    EXPECT_EQ (buffer.getMagnitude (0, 0, 64), 0.0f);
    EXPECT_EQ (buffer.getMagnitude (1, 0, 64), 0.0f);
    EXPECT_TRUE (slot->isUnitFaulted());
}

TEST_F (SlotTest, SwapTiming)
{
    struct Case { double rate; int block; int delay; int oldBlocks; };
    const Case cases[] = {
        { 44100.0, 512, 2646, 6 }, { 44100.0, 4096, 2646, 1 }, { 48000.0, 512, 2880, 6 }, { 96000.0, 512, 5760, 12 },
    };
    for (const auto& c : cases)
    {
        auto slot = makeSlot();
        slot->prepare ({ c.rate, (juce::uint32) c.block, 2 });
        EXPECT_EQ (slot->getSwapDelaySamples(), c.delay);
        auto& a = switchTo (*slot, "UnitA");

        slot->setGear ("UnitB", nullptr, false);
        pump();
        ASSERT_TRUE (slot->swapPending);
        const int before = a.blocks;
        int block = 0;
        while (slot->swapPending && block < 100)
        {
            ++block;
            runBlocks (*slot, 1, c.block);
        }
        EXPECT_EQ (a.blocks - before, c.oldBlocks) << c.rate << " Hz, " << c.block;
        EXPECT_EQ (block, c.oldBlocks + 1) << "new unit current from this block";
        EXPECT_EQ (a.removed, 1);
        auto* b = dynamic_cast<ProbeUnit*> (slot->getCurrentProcessor());
        ASSERT_NE (b, nullptr);
        EXPECT_EQ (b->name, "UnitB");
        EXPECT_EQ (b->blocks, 1);
        EXPECT_EQ (slot->getCurrentGearName(), "UnitB");
        runBlocks (*slot, 3, c.block);
        EXPECT_EQ (a.removed, 1);
    }
}

// What the audio thread would do in a new unit's first block is done on the message side before the unit
// is staged: the settings' oversampling choice and parameter values reach it, and one block of silence runs
// through it. The unit that still plays never gets the staged unit's oversampling choice.
TEST_F (SlotTest, ANewUnitIsSetUpBeforeTheAudioThreadTakesIt)
{
    auto slot = makeSlot();
    slot->prepare ({ 48000.0, 256, 2 });
    auto& a = switchTo (*slot, "UnitA");
    EXPECT_EQ (a.warmUpBlocks, 1);
    const int playingChoice = a.lastOversampling;

    const auto settings = juce::ValueTree::fromXml (R"(<UnitB os="2"><PARAM id="level" value="5"/></UnitB>)");
    slot->setGear ("UnitB", &settings, false);
    pump();
    ASSERT_TRUE (slot->swapPending);
    auto* b = dynamic_cast<ProbeUnit*> (slot->newestProcessor);
    ASSERT_NE (b, nullptr);
    EXPECT_EQ (b->blocks, 0);
    EXPECT_EQ (b->warmUpBlocks, 1);
    EXPECT_EQ (b->oversamplingAtWarmUp, 2);
    EXPECT_EQ (b->deliveredLevel, 5.0f);

    while (slot->swapPending)
        runBlocks (*slot, 1, 256);
    EXPECT_EQ (a.lastOversampling, playingChoice) << "the unit swapped out kept its own choice";
    EXPECT_EQ (b->blocks, 1);
    EXPECT_EQ (b->lastOversampling, 2);
    EXPECT_EQ (slot->oversamplingChoice.load(), 2);
}

TEST_F (SlotTest, UnpreparedSlotWaitsFiveSeconds)
{
    auto slot = makeSlot();
    slot->setGear ("UnitA", nullptr, false);
    pump();
    runBlocks (*slot, 430, 512);  // 220,160 samples
    EXPECT_TRUE (slot->swapPending);
    runBlocks (*slot, 2, 512);
    EXPECT_FALSE (slot->swapPending);
}

TEST_F (SlotTest, QuickSecondChangeRetiresTheFirstUnplayed)
{
    auto slot = makeSlot();
    slot->prepare ({ 44100.0, 512, 2 });
    const int aliveBefore = probesAlive;
    const int deletedBlocksBefore = blocksOfDeletedProbes;

    slot->setGear ("UnitA", nullptr, false);
    pump();
    auto* a = dynamic_cast<ProbeUnit*> (slot->newestProcessor);
    ASSERT_NE (a, nullptr);
    runBlocks (*slot, 3, 512);  // 35 ms: not yet
    slot->setGear ("UnitB", nullptr, false);
    runBlocks (*slot, 6, 512);  // the withheld unit A must not come in while B is being built
    EXPECT_EQ (a->blocks, 0);
    pump();
    auto* b = slot->newestProcessor;  // A is retired now and may already be deleted
    EXPECT_NE (b, a);
    for (int i = 0; i < 10; ++i)
        runBlocks (*slot, 1, 512);
    EXPECT_EQ (slot->getCurrentProcessor(), b);
    pump (80);  // a timer tick deletes the retired unit A
    EXPECT_EQ (slot->getNumRetiredProcessors(), 0);
    EXPECT_EQ (probesAlive - aliveBefore, 1);
    EXPECT_EQ (blocksOfDeletedProbes, deletedBlocksBefore);  // A never processed a block
    EXPECT_EQ (fadeRequests, 2);
}

// Changes queued before the message thread runs: only the last one is built, and a cabinet request
// that the unit then newest takes does not hold back the change queued before it.
TEST_F (SlotTest, QueuedChangesBuildOnlyTheLast)
{
    struct Case { std::vector<const char*> names; const char* plays; int built; };
    const Case cases[] = { { { "UnitA", "UnitB" }, "UnitB", 1 },
                           { { "UnitA", "UnitB", "Bare", "UnitA" }, "UnitA", 1 },
                           { { "CabLoader", "CAB:x" }, "CabLoader", 1 } };
    for (const auto& c : cases)
    {
        auto slot = makeSlot();
        slot->prepare ({ 44100.0, 512, 2 });
        const int builtBefore = probesBuilt;
        for (auto* name : c.names)
            slot->setGear (name, nullptr, false);
        pump();
        for (int i = 0; i < 10; ++i)
            runBlocks (*slot, 1, 512);
        auto* current = dynamic_cast<ProbeUnit*> (slot->getCurrentProcessor());
        ASSERT_NE (current, nullptr) << c.plays;
        EXPECT_EQ (current->name, c.plays);
        EXPECT_GT (current->blocks, 0);
        EXPECT_EQ (probesBuilt - builtBefore, c.built) << c.plays;
        EXPECT_TRUE (slot->gearAssigned);
    }
}

TEST_F (SlotTest, KeepCurrentRestoresSettings)
{
    for (bool keep : { true, false })
    {
        auto slot = makeSlot();
        slot->prepare ({ 44100.0, 512, 2 });
        auto& a = switchTo (*slot, "UnitA", keep);
        a.set ("level", 7.0f);
        a.manager.setAutomationNumber ({ "level", 4 });
        slot->oversamplingChoice = 3;

        switchTo (*slot, "UnitB", keep);
        slot->oversamplingChoice = 1;
        auto& back = switchTo (*slot, "UnitA", keep);
        EXPECT_NE (&back, &a);
        runBlocks (*slot, 1, 512);  // the oversampling choice reaches the unit from its first full block
        if (keep)
        {
            EXPECT_NEAR (back.value ("level"), 7.0f, 1e-4) ;
            EXPECT_EQ (back.manager.getAutomationNumber ("level"), 4);
            EXPECT_EQ (slot->oversamplingChoice.load(), 3);
            EXPECT_EQ (back.lastOversampling, 3);
            EXPECT_NEAR (back.deliveredLevel, 7.0f, 1e-4);  // delivered on the audio thread's block
        }
        else
        {
            EXPECT_EQ (back.value ("level"), 0.0f);
            EXPECT_EQ (back.manager.getAutomationNumber ("level"), 0);
            EXPECT_EQ (slot->oversamplingChoice.load(), 1);
        }
    }
}

TEST_F (SlotTest, AmpTrims)
{
    struct Case { int kind; const char* unit; bool trimmed; };
    const Case cases[] = { { ZevoZeveviz::ampSlotKind, "UnitA", true }, { -1, "UnitA", false }, { ZevoZeveviz::ampSlotKind, "Bare", false } };
    for (const auto& c : cases)
    {
        auto slot = makeSlot (c.kind);
        slot->prepare ({ 44100.0, 512, 2 });
        auto& unit = switchTo (*slot, c.unit);
        runBlocks (*slot, 1, 64, 0.5f);
        EXPECT_EQ (unit.firstInputSample, 0.5f) << "unity trims after a change";

        unit.set ("aux1", -70.0f);
        runBlocks (*slot, 1, 64, 0.5f);  // the change arrives during this block
        EXPECT_EQ (unit.firstInputSample, 0.5f);
        runBlocks (*slot, 1, 64, 0.5f);
        const float expected = c.trimmed ? 0.5f * std::pow (10.0f, -70.0f / 20.0f) : 0.5f;
        EXPECT_NEAR (unit.firstInputSample, expected, 1e-9) << c.kind << " " << c.unit;

        // "aux2" at 0 dB leaves the output alone.
        juce::AudioBuffer<float> buffer (2, 64);
        buffer.clear();
        buffer.setSample (0, 0, 0.5f);
        juce::dsp::AudioBlock<float> block (buffer);
        slot->processBlock (juce::dsp::ProcessContextReplacing<float> (block));
        EXPECT_NEAR (buffer.getSample (0, 0), expected, 1e-9);
    }
}

TEST_F (SlotTest, CabinetRequests)
{
    auto slot = makeSlot();
    slot->prepare ({ 44100.0, 512, 2 });
    // A cabinet for a loader that is still staged goes to it, and the loader still comes in.
    slot->setGear ("CabLoader", nullptr, false);
    pump();
    auto* staged = dynamic_cast<ProbeUnit*> (slot->newestProcessor);
    ASSERT_NE (staged, nullptr);
    slot->setGear ("CAB:early", nullptr, false);
    pump();
    EXPECT_EQ (staged->loadedCab, "early");
    EXPECT_TRUE (slot->swapPending);
    runBlocks (*slot, 7, 512);  // 60 ms, then the swap
    EXPECT_EQ (slot->getCurrentProcessor(), staged);

    auto& cab = switchTo (*slot, "CabLoader");
    slot->setGear ("CAB:foo", nullptr, false);
    EXPECT_EQ (cab.loadedCab, "foo");
    pump();
    EXPECT_FALSE (slot->swapPending);
    EXPECT_EQ (slot->newestProcessor, &cab);

    switchTo (*slot, "IRLoader");
    EXPECT_EQ (slot->getRequestedGearName(), "CAB:foo");  // an IR loader request keeps the name
    slot->setGear ("CAB:bar", nullptr, false);
    pump();
    auto* loader = dynamic_cast<ProbeUnit*> (slot->newestProcessor);
    ASSERT_NE (loader, nullptr);
    EXPECT_EQ (loader->name, "CabLoader");
    EXPECT_EQ (loader->loadedCab, "bar");

    slot->gearAssigned = false;
    slot->setGear ("_empty_", nullptr, false);
    pump();
    EXPECT_EQ (slot->newestProcessor, loader);
    EXPECT_EQ (slot->getRequestedGearName(), "CAB:bar");
    EXPECT_FALSE (slot->gearAssigned);
}

TEST_F (SlotTest, ChangesFromOtherThreadsRunOnTheMessageThread)
{
    auto slot = makeSlot();
    std::thread host ([&] { slot->setGear ("UnitA", nullptr, false); });
    host.join();
    EXPECT_EQ (slot->newestProcessor, slot->getCurrentProcessor());
    pump (20);
    auto* a = dynamic_cast<ProbeUnit*> (slot->newestProcessor);
    ASSERT_NE (a, nullptr);
    EXPECT_TRUE (a->builtOnMessageThread);
}

// A slot's power is its unit's "power" as the unit took it. powerOn follows on the thread that plays the
// blocks (one of its own here), in the block that hands the unit the change; startBlock answers it before a
// block, and the unit then plays that block with the same value (a change made in between waits for the next
// block). The slot's switch (powerValue) shows a change the host made at the slot's next tick, switches the
// newest unit, and follows every unit the slot holds: a unit without "power" has the slot's own switch, which
// kept the last unit's state.
TEST_F (SlotTest, PowerFollowsTheUnit)
{
    auto slot = makeSlot();
    slot->prepare ({ 44100.0, 512, 2 });
    auto& a = switchTo (*slot, "UnitA");
    EXPECT_TRUE (slot->powerOn);
    EXPECT_TRUE ((bool) slot->powerValue.getValue());

    const auto onAudioThread = [] (auto fn) { std::thread (fn).join(); };
    bool answer = true;
    onAudioThread ([&] {
        a.set ("power", 0.0f);
        a.set ("level", 3.0f);
        answer = slot->startBlock (512);
        a.set ("level", 4.0f);  // after the answer: for the next block
        runBlocks (*slot, 1, 512);
    });
    EXPECT_FALSE (answer);
    EXPECT_FALSE (slot->powerOn);
    EXPECT_EQ (a.deliveredLevel, 3.0f);
    onAudioThread ([&] { runBlocks (*slot, 1, 512); });
    EXPECT_EQ (a.deliveredLevel, 4.0f);

    slot->runPendingWork (false);
    EXPECT_FALSE ((bool) slot->powerValue.getValue());

    slot->powerValue = true;  // the switch, clicked
    EXPECT_EQ (a.value ("power"), 1.0f);
    onAudioThread ([&] { answer = slot->startBlock (512); });
    EXPECT_TRUE (answer);
    EXPECT_TRUE (slot->powerOn);

    slot->powerValue = false;
    switchTo (*slot, "Bare");
    EXPECT_FALSE ((bool) slot->powerValue.getValue());
    EXPECT_FALSE (slot->powerOn);
    slot->powerValue = true;
    onAudioThread ([&] { runBlocks (*slot, 1, 512); });
    EXPECT_TRUE (slot->powerOn);

    auto& b = switchTo (*slot, "UnitB");  // a unit with "power" again: its own value, shown at once
    b.set ("power", 0.0f);
    EXPECT_TRUE ((bool) slot->powerValue.getValue());
    slot->runPendingWork (false);
    EXPECT_FALSE ((bool) slot->powerValue.getValue());
}

TEST_F (SlotTest, SettingsThatDoNotNamePowerLeaveTheUnitOnAndPlaying)
{
    // Settings without "power", with a "power" child that has no value, or a value that is no number.
    const char* texts[] = {
        R"(<UnitA><PARAM id="level" value="3"/></UnitA>)",
        R"(<UnitA><PARAM id="power"/><PARAM id="level" value="3"/></UnitA>)",
        R"(<UnitA><PARAM id="power" value="nan"/><PARAM id="level" value="3"/></UnitA>)",
    };
    for (const auto* text : texts)
    {
        auto slot = makeSlot();
        slot->prepare ({ 44100.0, 512, 2 });
        slot->setGearFromXml (text);
        pump();
        for (int i = 0; i < 100 && slot->swapPending; ++i)
            runBlocks (*slot, 1, 512);
        EXPECT_FALSE (slot->swapPending) << text;
        EXPECT_TRUE (slot->powerOn) << text;
        auto* unit = dynamic_cast<ProbeUnit*> (slot->getCurrentProcessor());
        ASSERT_NE (unit, nullptr);
        EXPECT_EQ (unit->value ("power"), 1.0f) << text;
        EXPECT_EQ (unit->value ("level"), 3.0f) << text;
        const int before = unit->blocks;
        runBlocks (*slot, 2, 64);
        EXPECT_EQ (unit->blocks, before + 2) << text;
    }
}

//==============================================================================
// The oversampling choice of a state or preset is held to the table whatever the file holds: numbers no
// int holds and NaN as binary values, and texts, never cast out of range.
TEST_F (SlotTest, OversamplingChoicesFromFilesStayInTheTable)
{
    const struct { juce::var os; int choice; } cases[] = {
        { 2, 2 }, { 2.7, 2 }, { -3, 0 }, { 1e300, 4 }, { -1e300, 0 }, { std::numeric_limits<double>::quiet_NaN(), 0 },
        { (juce::int64) 1 << 40, 4 }, { "3", 3 }, { "4294967299", 4 }, { "x", 0 },
    };
    for (const auto& c : cases)
    {
        auto slot = makeSlot();
        slot->prepare ({ 44100.0, 512, 2 });
        juce::ValueTree settings ("UnitA", { { "os", c.os } });
        slot->setGear ("UnitA", &settings, false);
        pump();
        for (int i = 0; i < 1000 && slot->swapPending; ++i)
            runBlocks (*slot, 1, 512);
        EXPECT_EQ (slot->oversamplingChoice.load(), c.choice) << c.os.toString();
    }
}

TEST_F (SlotTest, SettingsTextOfAnEmptySlot)
{
    auto slot = makeSlot();
    const auto text = slot->getSlotState();
    EXPECT_TRUE (text.startsWith ("<?xml"));
    EXPECT_TRUE (text.contains ("\r\n"));
    auto tree = juce::ValueTree::fromXml (text);
    ASSERT_TRUE (tree.isValid());
    EXPECT_EQ (tree.getType().toString(), "none");
    EXPECT_TRUE (tree.hasProperty ("automationData"));
    EXPECT_EQ (tree.getProperty ("automationData").toString(), "");
    EXPECT_EQ (tree.getProperty ("os").toString(), "0");
    EXPECT_TRUE (tree.getChildWithProperty ("id", "power").isValid());

    // Reading it back into a slot with gear empties that slot.
    auto other = makeSlot();
    other->prepare ({ 44100.0, 512, 2 });
    switchTo (*other, "UnitA");
    other->setGearFromXml (text);
    pump();
    EXPECT_NE (dynamic_cast<BlankFXProcessor*> (other->newestProcessor), nullptr);
}

TEST_F (SlotTest, SettingsTextRoundTrip)
{
    auto slot = makeSlot();
    slot->prepare ({ 44100.0, 512, 2 });
    auto& a = switchTo (*slot, "UnitA");
    a.set ("level", -12.5f);
    a.manager.setAutomationNumber ({ "level", 2 });
    a.manager.setAutomationNumber ({ "aux1", 9 });
    a.extra = "kept";
    slot->oversamplingChoice = 2;
    const auto text = slot->getSlotState();

    auto lfOnly = text.replace ("\r\n", "\n");
    auto noDeclaration = lfOnly.fromFirstOccurrenceOf ("?>", false, false).trimStart();
    auto noOs = text.replace ("os=\"2\"", "");
    auto bigOs = text.replace ("os=\"2\"", "os=\"9\"");

    struct Case { const char* label; juce::String text; int os; };
    const Case cases[] = { { "as written", text, 2 }, { "LF only", lfOnly, 2 }, { "no declaration", noDeclaration, 2 },
                           { "no os", noOs, 0 }, { "os out of range", bigOs, 4 } };
    for (const auto& c : cases)
    {
        auto other = makeSlot();
        other->prepare ({ 44100.0, 512, 2 });
        other->oversamplingChoice = 3;
        other->setGearFromXml (c.text);
        pump();
        auto* b = dynamic_cast<ProbeUnit*> (other->newestProcessor);
        ASSERT_NE (b, nullptr) << c.label;
        EXPECT_EQ (b->name, "UnitA") << c.label;
        EXPECT_NEAR (b->value ("level"), -12.5f, 1e-4) << c.label;
        EXPECT_EQ (b->manager.getAutomationString(), "level;2;aux1;9") << c.label;
        EXPECT_EQ (other->oversamplingChoice.load(), c.os) << c.label;
        EXPECT_EQ (b->extra, "kept") << c.label;
    }

    // Not XML: the slot keeps its gear.
    slot->setGearFromXml ("<<<");
    pump();
    EXPECT_EQ (slot->newestProcessor, &a);
    EXPECT_FALSE (slot->swapPending);
}

TEST_F (SlotTest, StressGearChangesWhileAudioRuns)
{
    const int aliveBefore = probesAlive;
    const int removedTwiceBefore = probesRemovedTwice, keptBefore = probesPlayedAndKeptAtDeletion;
    {
        auto slot = makeSlot (ZevoZeveviz::ampSlotKind);
        slot->prepare ({ 44100.0, 64, 2 });
        std::atomic<bool> stop { false };

        // Host automation arrives on the audio thread, between blocks.
        std::thread audio ([&] {
            juce::AudioBuffer<float> buffer (2, 64);
            for (int i = 0; ! stop; ++i)
            {
                buffer.clear();
                juce::dsp::AudioBlock<float> block (buffer);
                slot->setAutomationValue (1 + i % 18, (float) (i % 100) / 100.0f);
                slot->processBlock (juce::dsp::ProcessContextReplacing<float> (block));
            }
        });

        const char* names[] = { "UnitA", "UnitB", "Bare", "none", "CabLoader", "IRLoader", "CAB:x" };
        for (int i = 0; i < 60; ++i)
        {
            slot->setGear (names[i % 7], nullptr, i % 2 == 0);
            if (auto* manager = slot->newestProcessor->getDirtManager())
                manager->setAutomationNumber ({ "level", 1 + i % 18 });
            pump (i % 5 == 0 ? 40 : 1);
        }

        // The last change plays once the audio thread has taken it.
        slot->setGear ("UnitB", nullptr, false);
        pump();
        auto* last = slot->newestProcessor;
        for (int i = 0; i < 200 && slot->getCurrentProcessor() != last; ++i)
            pump (5);
        stop = true;
        audio.join();
        EXPECT_EQ (slot->getCurrentProcessor(), last);
        EXPECT_EQ (slot->getCurrentGearName(), "UnitB");
        pump (80);
        EXPECT_EQ (slot->getNumRetiredProcessors(), 0);
    }
    EXPECT_EQ (probesAlive.load(), aliveBefore);
    // Every unit that left the audio thread was told once; only the last one played to the end.
    EXPECT_EQ (probesRemovedTwice - removedTwiceBefore, 0);
    EXPECT_EQ (probesPlayedAndKeptAtDeletion - keptBefore, 1);
}

// The message side builds a slow unit for 100 ms while the audio thread plays: no block waits for
// it, and the slow unit plays once it is swapped in.
TEST_F (SlotTest, ASlowBuildNeverHoldsUpTheAudioThread)
{
    auto slot = makeSlot();
    slot->prepare ({ 44100.0, 64, 2 });
    switchTo (*slot, "UnitA");

    using Clock = std::chrono::steady_clock;
    std::atomic<bool> stop { false };
    std::atomic<Clock::rep> longestBlock { 0 };
    std::atomic<int> blocks { 0 };
    std::atomic<size_t> waits { 0 };
    std::thread audio ([&] {
        juce::AudioBuffer<float> buffer (2, 64);
        while (! stop)
        {
            const auto start = Clock::now();
            buffer.clear();
            juce::dsp::AudioBlock<float> block (buffer);
            {
                vandrel::test::AllocGuard guard;
                slot->processBlock (juce::dsp::ProcessContextReplacing<float> (block));
                waits += guard.lockWaits();
            }
            longestBlock = std::max (longestBlock.load(), (Clock::now() - start).count());
            ++blocks;
            std::this_thread::sleep_for (std::chrono::microseconds (200));
        }
    });

    slot->setGear ("Slow", nullptr, false);
    while (blocks < 5)
        std::this_thread::yield();
    const int blocksBefore = blocks;
    pump (1);  // runs the build step: 100 ms in the unit's prepare
    const int blocksDuringBuild = blocks - blocksBefore;
    auto* slow = dynamic_cast<ProbeUnit*> (slot->newestProcessor);
    ASSERT_NE (slow, nullptr);
    ASSERT_EQ (slow->name, "Slow");
    for (int i = 0; i < 200 && slot->getCurrentProcessor() != slow; ++i)
        pump (5);
    stop = true;
    audio.join();

    EXPECT_GT (blocksDuringBuild, 10);
    // A block that waited for the build would be counted as a lock wait, whatever the machine's load.
    // The longest block is printed, not bound (a busy machine may preempt one for tens of milliseconds).
    if (vandrel::test::AllocGuard::available())
        EXPECT_EQ (waits.load(), 0u) << "a block waited for a lock";
    std::cout << "longest block during the build: " << std::chrono::duration<double> (Clock::duration (longestBlock.load())).count()
              << " s" << std::endl;
    EXPECT_EQ (slot->getCurrentProcessor(), slow);
    EXPECT_GT (slow->blocks, 0);
}

TEST_F (SlotTest, QueuedWorkOfADestroyedSlotDoesNothing)
{
    const int aliveBefore = probesAlive;
    auto slot = makeSlot();
    slot->setGear ("UnitA", nullptr, false);
    std::thread host ([&] { slot->setGear ("UnitB", nullptr, false); });
    host.join();
    slot.reset();
    pump (20);
    EXPECT_EQ (probesAlive.load(), aliveBefore);
}

// A unit that plays a block that is not finite is silenced at once and kept out of play (silent) until the
// message side has prepared it again; then it plays its input as before. No allocation on the audio thread.
TEST_F (SlotTest, UnitWithDamagedOutputIsSilencedAndPreparedAgain)
{
    auto slot = makeSlot();
    slot->prepare ({ 44100.0, 64, 2 });
    auto* unit = dynamic_cast<DamagedStateUnit*> (&switchTo (*slot, "Damaged"));
    ASSERT_NE (unit, nullptr);
    const int preparesBefore = unit->prepares;

    juce::AudioBuffer<float> buffer (2, 64);
    const auto play = [&] {
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), 0.5f, 64);
        juce::dsp::AudioBlock<float> block (buffer);
        slot->processBlock (juce::dsp::ProcessContextReplacing<float> (block));
    };

    unit->damaged = true;
    EXPECT_NO_ALLOCATION (play());
    EXPECT_EQ (buffer.getMagnitude (0, 64), 0.0f) << "damaged block silenced";
    EXPECT_TRUE (slot->isUnitFaulted());
    const int blocksWhenFaulted = unit->blocks;
    play();
    EXPECT_EQ (buffer.getMagnitude (0, 64), 0.0f) << "silent until prepared";
    EXPECT_EQ (unit->blocks, blocksWhenFaulted) << "the unit is not played meanwhile";

    // The message side is woken to prepare it (a loaded machine may take longer than a tick).
    for (int i = 0; i < 500 && slot->isUnitFaulted(); ++i)
        pump (10);
    EXPECT_FALSE (slot->isUnitFaulted());
    EXPECT_EQ (unit->prepares, preparesBefore + 1);
    play();
    EXPECT_EQ (buffer.getMagnitude (0, 64), 0.5f) << "plays again";
}

// A unit's parameter changed on the audio thread only flags the slot; after the slot's next block the
// message side tells the owner (which tells the host) on the message thread. A change on the message
// thread is told soon after, outside the parameter's listener call (whose lock the audio thread takes).
TEST_F (SlotTest, UnitParameterChangesReachTheOwnerOnTheMessageThread)
{
    juce::AudioProcessorGraph host;
    auto slot = makeSlot();
    slot->hostProcessor = &host;
    std::atomic<int> told { 0 }, toldElsewhere { 0 };
    slot->onUnitParameterChanged = [&] {
        ++told;
        toldElsewhere += juce::MessageManager::existsAndIsCurrentThread() ? 0 : 1;
    };
    slot->prepare ({ 48000.0, 64, 2 });
    auto& unit = switchTo (*slot, "UnitA");
    auto* level = unit.getDirtManager()->parameterState.getParameter ("level");
    ASSERT_NE (level, nullptr);

    level->setValueNotifyingHost (0.25f);
    EXPECT_EQ (told.load(), 0);
    for (int i = 0; i < 100 && told.load() < 1; ++i)
        pump (10);
    EXPECT_EQ (told.load(), 1);

    std::size_t audioThreadCalls = 1;
    std::thread audio ([&] {
        {
            const vandrel::test::AllocGuard guard;
            level->setValueNotifyingHost (0.75f);
            audioThreadCalls = guard.systemCalls() + guard.allocations();
        }
        juce::AudioBuffer<float> buffer (2, 64);
        juce::dsp::AudioBlock<float> block (buffer);
        slot->processBlock (juce::dsp::ProcessContextReplacing<float> (block));
    });
    audio.join();
    EXPECT_EQ (audioThreadCalls, 0u);
    EXPECT_EQ (told.load(), 1);
    for (int i = 0; i < 100 && told.load() < 2; ++i)
        pump (10);
    EXPECT_EQ (told.load(), 2);
    EXPECT_EQ (toldElsewhere.load(), 0);
}
