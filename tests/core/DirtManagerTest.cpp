/*
 * Runs a parameter manager inside a small processor and follows a parameter value along its route:
 * from an XML list to parameters, from an automation number to the parameters bound to it, and
 * from a change to the owner's callback. A change updates the held value at once but is only
 * recorded for the owner, whose callback runs when a thread calls deliverPendingParameterChanges.
 * The tests therefore compare value(), what the parameter holds, with seenValue(), what was last
 * delivered. Restored values take the same route with a mark the callback can query. Steps within
 * a test often build on the state left by earlier ones.
 */
#include "core/DirtManager.h"
#include "core/AudioWakeUp.h"
#include "core/GearProcessor.h"
#include "tests/support/AllocGuard.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using BrastokGUI::DirtManager;

namespace
{
// A parameter owner that counts what reaches its parameterChanged, without allocating.
class Owner : public ModellingDSP::ProcessorBase, public juce::AudioProcessorValueTreeState::Listener
{
public:
    // The vectors take their sizes from the manager's id list. Members initialise in declaration
    // order, so manager must stay declared above them. With listen false the owner is never
    // registered, and delivery does not reach its callback.
    explicit Owner (const juce::String& xml, bool listen = true)
        : manager (*this, "TestUnit", xml),
          seen ((size_t) manager.parameterIds.size(), 0.0f),
          calls ((size_t) manager.parameterIds.size(), 0)
    {
        if (listen)
            manager.addOwnerListener (*this);
    }

    void parameterChanged (const juce::String& id, float value) override
    {
        // Each id's slot is its place in the list. An id outside the list gives -1, which indexes
        // far out of range, so the helpers below may be asked only for listed ids.
        const int index = manager.parameterIds.indexOf (id);
        seen[(size_t) index] = value;
        ++calls[(size_t) index];
        restored[(size_t) index] = manager.isDeliveringRestoredValue();
        if (std::this_thread::get_id() != expectedThread)
            wrongThread = true;
    }

    float seenValue (const juce::String& id) const { return seen[(size_t) manager.parameterIds.indexOf (id)]; }
    int callCount (const juce::String& id) const { return calls[(size_t) manager.parameterIds.indexOf (id)]; }
    bool wasRestored (const juce::String& id) const { return restored[(size_t) manager.parameterIds.indexOf (id)]; }
    float value (const juce::String& id) { return manager.parameterState.getRawParameterValue (id)->load(); }
    juce::RangedAudioParameter& parameter (const juce::String& id) { return *manager.parameterState.getParameter (id); }

    DirtManager manager;
    std::vector<float> seen;
    std::vector<int> calls;
    std::vector<bool> restored = std::vector<bool> ((size_t) manager.parameterIds.size(), false);
    // The thread on which delivery must run. It starts as the constructing thread; a test that
    // delivers from another thread sets it there before its first delivery.
    std::thread::id expectedThread = std::this_thread::get_id();
    bool wrongThread = false;
};

const juce::String twoParams = R"(<Parameters>
  <parameter id="gain" label="Gain" min="-70" max="24" default="0"/>
  <parameter id="bass" label="Bass" min="0" max="10" default="5"/>
</Parameters>)";

struct Fixture : ::testing::Test
{
    // Outlives the owners made in a test body, so JUCE's message thread exists while parameters
    // are created, changed and destroyed. The aliases below only group the tests under separate
    // suite names.
    juce::ScopedJuceInitialiser_GUI juce;
};

using ParameterListTest = Fixture;
using AutomationTest = Fixture;
using DeliveryTest = Fixture;
} // namespace

TEST_F (ParameterListTest, EmptyListGetsTheTwentyAddedParameters)
{
    // Text that does not parse counts as an empty list: the manager still adds Automation1 to
    // Automation18, then aux1 and aux2, in that order.
    for (auto* text : { "<Parameters/>", "not xml at all" })
    {
        Owner owner (text);
        auto& m = owner.manager;
        ASSERT_EQ (m.parameterIds.size(), 20) << text;
        ASSERT_EQ (m.parameterLabels.size(), 20) << text;
        for (int n = 1; n <= 18; ++n)
        {
            EXPECT_EQ (m.parameterIds[n - 1], "Automation" + juce::String (n));
            EXPECT_EQ (m.parameterLabels[n - 1], "Automation " + juce::String (n));
            auto& p = owner.parameter ("Automation" + juce::String (n));
            EXPECT_EQ (p.getNormalisableRange().start, 0.0f);
            EXPECT_EQ (p.getNormalisableRange().end, 1.0f);
        }
        EXPECT_EQ (m.parameterIds[18], "aux1");
        EXPECT_EQ (m.parameterIds[19], "aux2");
        EXPECT_EQ (m.parameterLabels[19], "aux2");
        EXPECT_EQ (owner.getParameters().size(), 20);
    }
}

TEST_F (ParameterListTest, AttributeDefaultsAndCase)
{
    Owner owner (R"(<Parameters>
      <parameter/>
      <PARAMETER id="upper" label="Upper"/>
      <parameter ID="caseWrongAttribute" Max="5"/>
      <knob id="skipped"/>
      <parameter id="odd" type="Float"/>
    </Parameters>)");
    auto& m = owner.manager;

    // Four elements count, whatever the case of the tag, and the knob does not: 4 + 20 added = 24.
    // The added parameters come after the listed ones, so Automation1 sits at index 4.
    ASSERT_EQ (m.parameterIds.size(), 24);
    EXPECT_EQ (m.parameterIds[0], "");
    EXPECT_EQ (m.parameterLabels[0], "");
    EXPECT_EQ (m.parameterIds[1], "upper");
    EXPECT_EQ (m.parameterIds[2], "");  // "ID" is not "id"
    EXPECT_EQ (m.parameterIds[3], "odd");
    EXPECT_EQ (m.parameterIds[4], "Automation1");

    auto* upper = dynamic_cast<juce::AudioParameterFloat*> (&owner.parameter ("upper"));
    ASSERT_NE (upper, nullptr);
    EXPECT_EQ (upper->getName (100), "Upper");
    EXPECT_EQ (upper->range.start, 0.0f);
    EXPECT_EQ (upper->range.end, 1.0f);
    EXPECT_FLOAT_EQ (upper->range.interval, 0.01f);
    EXPECT_EQ (upper->range.skew, 1.0f);
    EXPECT_EQ (upper->get(), 0.0f);

    // An unknown type leaves the id in the list but creates no parameter.
    EXPECT_EQ (m.parameterState.getParameter ("odd"), nullptr);
}

TEST_F (ParameterListTest, SkewFromCentre)
{
    struct Case { float min, max, centre, skew; };
    // The skew is ln 0.5 / ln((centre - min) / (max - min)). At centre 10 the divisor would be ln
    // 1 = 0, and at 12 the result would be about -3.8, so a centre is used only when it lies
    // strictly inside the range.
    const Case cases[] = {
        { -70.0f, 26.0f, 0.0f, 2.1945f },   // -ln 2 / ln(70 / 96)
        { 0.0f, 10.0f, 5.0f, 1.0f },        // the midpoint needs no skew
        { 0.0f, 10.0f, 0.0f, 1.0f },        // centre at an end: no skew instead of a zero skew
        { 0.0f, 10.0f, 10.0f, 1.0f },
        { 0.0f, 10.0f, -3.0f, 1.0f },       // outside: no skew instead of NaN
        { 0.0f, 10.0f, 12.0f, 1.0f },
        { 5.0f, 5.0f, 5.0f, 1.0f },         // empty range
    };
    for (const auto& c : cases)
        EXPECT_NEAR (BrastokGUI::skewForCentre (c.min, c.max, c.centre), c.skew, 1e-4)
            << c.min << ".." << c.max << " centre " << c.centre;

    Owner owner (R"(<Parameters>
      <parameter id="level" min="-70" max="26" centre="0"/>
      <parameter id="bad" min="0" max="1" centre="4"/>
      <parameter id="blankCentre" min="0" max="1" centre=""/>
    </Parameters>)");
    auto skewOf = [&] (const char* id) { return owner.parameter (id).getNormalisableRange().skew; };
    EXPECT_NEAR (skewOf ("level"), 2.1945f, 1e-4);
    EXPECT_EQ (skewOf ("bad"), 1.0f);
    EXPECT_EQ (skewOf ("blankCentre"), 1.0f);
    // Centre 0 in -70..24 gives ln 0.5 / ln(70 / 94) = 2.351249, so the half position lands on 0.
    EXPECT_NEAR (skewOf ("aux1"), 2.351249f, 1e-6);
    EXPECT_NEAR (skewOf ("aux2"), 2.351249f, 1e-6);
    EXPECT_EQ (owner.parameter ("aux1").getNormalisableRange().start, -70.0f);
    EXPECT_EQ (owner.parameter ("aux1").getNormalisableRange().end, 24.0f);
    EXPECT_NEAR (owner.parameter ("aux1").convertFrom0to1 (0.5f), 0.0f, 1e-3);
}

TEST_F (ParameterListTest, IntParametersTruncateTowardZero)
{
    Owner owner (R"(<Parameters>
      <parameter id="sel" type="int" min="-1.7" max="3.9" default="0.9" interval="0.5" centre="1"/>
    </Parameters>)");
    auto* sel = dynamic_cast<juce::AudioParameterInt*> (&owner.parameter ("sel"));
    ASSERT_NE (sel, nullptr);
    // Truncation gives -1, 3 and 0 here; rounding to nearest would give -2, 4 and 1, and rounding
    // down would give -2 for the minimum.
    EXPECT_EQ (sel->getRange().getStart(), -1);
    EXPECT_EQ (sel->getRange().getEnd(), 3);
    EXPECT_EQ (sel->get(), 0);
}

//==============================================================================
TEST_F (AutomationTest, ValuesFollowBindings)
{
    Owner owner (R"(<Parameters>
      <parameter id="gain" min="-70" max="24"/>
      <parameter id="bass" min="0" max="10"/>
      <parameter id="mid" min="0" max="10"/>
      <parameter id="treble" min="0" max="10"/>
    </Parameters>)");
    auto& m = owner.manager;
    m.setAutomationNumber ({ "gain", 3 });
    m.setAutomationNumber ({ "aux1", 4 });
    m.setAutomationNumber ({ "bass", 5 });
    m.setAutomationNumber ({ "mid", 5 });     // two bindings on one number both move
    m.setAutomationNumber ({ "treble", 6 });
    m.setAutomationNumber ({ "treble", 0 });  // cleared: stays listed, never moves
    m.setAutomationNumber ({ "ghost", 7 });   // names no parameter

    // The six are gain, aux1, bass, mid, treble and ghost: setting treble a second time replaces
    // its number instead of adding an entry. An id without a binding also reads 0, so 0 does not
    // tell cleared from absent.
    EXPECT_EQ (m.getAutomationBindings().size(), 6);
    EXPECT_EQ (m.getAutomationNumber ("treble"), 0);
    EXPECT_EQ (m.getAutomationNumber ("nothing"), 0);

    // Rows run in order on one owner, so each starts from what the rows above left. The value is a
    // position in the range: 0.25 on gain is -70 + 94 * 0.25 = -46.5. Number 7 is bound only to
    // ghost, so sending it moves nothing.
    struct Case { int number; float value; const char* id; float expected; float tolerance; };
    const Case cases[] = {
        { 3, 0.25f, "gain", -46.5f, 1e-4f },
        { 4, 0.25f, "aux1", -17.87f, 0.01f },
        { 3, 1.7f, "gain", 24.0f, 1e-4f },      // clamped to 1
        { 3, -0.5f, "gain", -70.0f, 1e-4f },    // clamped to 0
        { 5, 0.5f, "bass", 5.0f, 1e-4f },
        { 5, 0.5f, "mid", 5.0f, 1e-4f },
        { 0, 0.9f, "treble", 0.0f, 0.0f },      // number 0 never moves
        { 7, 0.9f, "gain", -70.0f, 1e-4f },     // unbound number leaves gain where the last case put it
    };
    for (const auto& c : cases)
    {
        m.setAutomationValue (c.number, c.value);
        EXPECT_NEAR (owner.value (c.id), c.expected, c.tolerance) << "number " << c.number << " value " << c.value << " " << c.id;
    }
    // aux1 was last moved by the second row. Its skew bends the position: 0.25 ^ (1 / 2.351249) =
    // 0.5546, and -70 + 94 * 0.5546 = -17.87.
    EXPECT_NEAR (owner.value ("aux1"), -70.0f + 94.0f * std::pow (0.25f, 1.0f / 2.351249f), 1e-3);
}

TEST_F (AutomationTest, AutomationValueDoesNotAllocateOrTouchTheTree)
{
    if (! vandrel::test::AllocGuard::available())
        GTEST_SKIP() << "allocation counting needs the sanitizer build";

    Owner owner (twoParams);
    owner.manager.setAutomationNumber ({ "gain", 2 });
    const auto treeBefore = owner.manager.parameterState.state.toXmlString();

    EXPECT_NO_ALLOCATION (owner.manager.setAutomationValue (2, 0.75f));
    EXPECT_NO_ALLOCATION (owner.manager.deliverPendingParameterChanges());
    EXPECT_NEAR (owner.seenValue ("gain"), -70.0f + 94.0f * 0.75f, 1e-4);
    EXPECT_EQ (owner.manager.parameterState.state.toXmlString(), treeBefore);  // the message thread's timer copies it later
}

// The tree, and a value bound to it (a settings row), follows every change. One made on another thread (the
// host's audio thread) makes no system call there and reaches the tree at an open editor's next tick (here a
// driver's serve): without an editor nothing wakes for it, and a save brings the tree up to date itself. One
// made on the message thread reaches the tree by itself.
TEST_F (AutomationTest, TheTreeFollowsChangesFromEveryThread)
{
    Owner owner (twoParams);
    owner.manager.setAutomationNumber ({ "gain", 2 });
    const auto pump = [] (int ms) { juce::MessageManager::getInstance()->runDispatchLoopUntil (ms); };
    auto gainRow = owner.manager.parameterState.getParameterAsValue ("gain");
    const auto bassInTree = [&] { return (float) owner.manager.parameterState.state.getChildWithProperty ("id", "bass")["value"]; };
    const float moved = -70.0f + 94.0f * 0.75f;

    // Starts at 1 so that 0 can only come from the guard's reading inside the thread.
    std::size_t systemCalls = 1;
    std::thread ([&] {
        const vandrel::test::AllocGuard guard;
        owner.manager.setAutomationValue (2, 0.75f);
        systemCalls = guard.systemCalls();
    }).join();
    EXPECT_EQ (systemCalls, 0u);
    pump (100);
    EXPECT_NE ((float) gainRow.getValue(), moved) << "nothing serves a mark without an editor";
    {
        RadeRedavuvo2::AudioWakeUp::Driver editor;
        editor.serve();
        EXPECT_NEAR ((float) gainRow.getValue(), moved, 1e-3f);
    }

    // No driver is left by now, so this change has to reach the tree through the message loop
    // alone. 0.2 of 0..10 is 2; the loop stops once the tree shows it and gives up after about a
    // second.
    owner.parameter ("bass").setValueNotifyingHost (0.2f);
    for (int i = 0; i < 100 && bassInTree() != 2.0f; ++i)
        pump (10);
    EXPECT_EQ (bassInTree(), 2.0f);
}

TEST (AutomationNumbers, IdsResolveToTheirNumberWithoutAllocating)
{
    struct Case { const char* id; int number; };
    // Only the exact form with 1 to 18 and no leading zero counts. Automation118 would pass a
    // reader that looks at just the last two digits, and "Automation 1" is the label, not the id.
    const Case cases[] = { { "Automation1", 1 }, { "Automation9", 9 }, { "Automation18", 18 }, { "Automation19", 0 },
                           { "Automation0", 0 },  { "Automation05", 0 }, { "Automation", 0 },    { "Automation1x", 0 },
                           { "Automation 1", 0 }, { "automation1", 0 },  { "aux1", 0 },          { "Automation118", 0 } };
    for (const auto& c : cases)
    {
        // The string is made before the guarded call, since building it may allocate. number
        // starts at -1, which no case expects, so a call that wrote nothing would fail.
        const juce::String id (c.id);
        int number = -1;
        EXPECT_NO_ALLOCATION (number = BrastokGUI::DirtManager::automationNumberOf (id));
        EXPECT_EQ (number, c.number) << c.id;
    }
}

TEST_F (AutomationTest, AutomationStringRoundTrip)
{
    Owner owner (twoParams);
    auto& m = owner.manager;
    EXPECT_EQ (m.getAutomationString(), "");

    m.setAutomationNumber ({ "gain", 3 });
    m.setAutomationNumber ({ "bass", 5 });
    EXPECT_EQ (m.getAutomationString(), "gain;3;bass;5");

    Owner other (twoParams);
    other.manager.setAutomationString ("gain;3;bass;5");
    EXPECT_EQ (other.manager.getAutomationString(), "gain;3;bass;5");

    // Pieces longer than 32 characters are written whole.
    const juce::String longId = "a_parameter_id_well_beyond_thirty_two_characters";
    other.manager.setAutomationNumber ({ longId, -12 });
    EXPECT_EQ (other.manager.getAutomationString(), "gain;3;bass;5;" + longId + ";-12");
}

TEST_F (AutomationTest, ReadingAutomationStrings)
{
    // Reading merges into the bindings already there. In "gain;3;" the pieces are gain, 3 and an
    // empty one, which becomes an empty id whose missing number reads 0. In " 4x" the leading
    // space is skipped and the digits stop at x, giving 4.
    struct Case { const char* existing; const char* text; const char* after; };
    const Case cases[] = {
        { "gain;7", "gain;3", "gain;3" },               // replaces in place, adds nothing
        { "bass;2;gain;7", "gain;3", "bass;2;gain;3" },
        { "gain;7", "", "gain;7" },                     // empty text changes nothing
        { "", "gain;3;", "gain;3;;0" },                 // trailing ';' gives an empty binding
        { "", "gain", "gain;0" },                       // missing number reads 0
        { "", "gain; 4x;bass;junk", "gain;4;bass;0" },  // C integer reading
        { "", "gain;-2", "gain;-2" },
    };
    for (const auto& c : cases)
    {
        Owner owner (twoParams);
        owner.manager.setAutomationString (c.existing);
        owner.manager.setAutomationString (c.text);
        EXPECT_EQ (owner.manager.getAutomationString(), c.after) << "'" << c.existing << "' + '" << c.text << "'";
    }
}

//==============================================================================
TEST_F (DeliveryTest, ChangesReachTheOwnerOnlyWhenDelivered)
{
    Owner owner (twoParams);
    int hostNotifications = 0;
    juce::AudioProcessorGraph host;  // any processor: non-null switches notification on
    owner.manager.onParameterChanged = [&] { ++hostNotifications; };

    owner.parameter ("gain").setValueNotifyingHost (0.5f);
    EXPECT_EQ (hostNotifications, 0);  // no host processor yet
    owner.manager.hostProcessor = &host;
    // Replaces the still undelivered 0.5: delivery will carry -70 + 94 * 0.25 = -46.5, and the -23
    // before it never reaches the owner.
    owner.parameter ("gain").setValueNotifyingHost (0.25f);
    owner.parameter ("bass").setValueNotifyingHost (1.0f);
    EXPECT_EQ (hostNotifications, 2);  // host notification stays immediate
    EXPECT_EQ (owner.callCount ("gain"), 0);
    EXPECT_TRUE (owner.manager.hasPendingParameterChanges());

    EXPECT_TRUE (owner.manager.deliverPendingParameterChanges());
    EXPECT_EQ (owner.callCount ("gain"), 1);  // two changes, one delivery of the latest
    EXPECT_NEAR (owner.seenValue ("gain"), -46.5f, 1e-4);
    EXPECT_EQ (owner.callCount ("bass"), 1);
    EXPECT_EQ (owner.seenValue ("bass"), 10.0f);
    EXPECT_EQ (owner.callCount ("aux1"), 0);

    EXPECT_FALSE (owner.manager.deliverPendingParameterChanges());
    EXPECT_EQ (owner.callCount ("gain"), 1);

    // Restoring a whole state goes the same way.
    auto state = owner.manager.parameterState.copyState();
    for (auto child : state)
        if (child.getProperty ("id").toString() == "bass")
            child.setProperty ("value", 3.0f, nullptr);
    // copyState gives a tree of its own, so the edit above moves nothing; the value changes here,
    // and the owner hears of it at the next delivery.
    owner.manager.parameterState.replaceState (state);
    EXPECT_EQ (owner.seenValue ("bass"), 10.0f);
    owner.manager.deliverPendingParameterChanges();
    EXPECT_EQ (owner.seenValue ("bass"), 3.0f);
    EXPECT_FALSE (owner.wrongThread);
}

TEST_F (DeliveryTest, RestoredValuesAreToldApartFromMoves)
{
    Owner owner (twoParams);
    const auto restore = [&] (float gain, float bass)
    {
        juce::ValueTree state ("TestUnit");
        state.appendChild (juce::ValueTree ("PARAM", { { "id", "gain" }, { "value", gain } }), nullptr);
        state.appendChild (juce::ValueTree ("PARAM", { { "id", "bass" }, { "value", bass } }), nullptr);
        owner.manager.replaceState (state);
    };

    restore (-10.0f, 2.0f);
    owner.manager.deliverPendingParameterChanges();
    EXPECT_TRUE (owner.wasRestored ("gain"));
    EXPECT_TRUE (owner.wasRestored ("bass"));
    EXPECT_FALSE (owner.manager.isDeliveringRestoredValue());

    // A move after the restore, before the delivery, is the user's.
    restore (-20.0f, 3.0f);
    // The move replaces the restored 3 with 9 and takes away the restored mark of bass; gain keeps
    // its own, as the mark is held per parameter.
    owner.parameter ("bass").setValueNotifyingHost (0.9f);
    owner.manager.deliverPendingParameterChanges();
    EXPECT_TRUE (owner.wasRestored ("gain"));
    EXPECT_FALSE (owner.wasRestored ("bass"));
    EXPECT_EQ (owner.seenValue ("gain"), -20.0f);

    owner.parameter ("gain").setValueNotifyingHost (0.2f);
    owner.manager.deliverPendingParameterChanges();
    EXPECT_FALSE (owner.wasRestored ("gain"));
}

// A restored value text whose exponent is too long for the framework's number reader gives the default, or the
// zero it stands for.
TEST_F (DeliveryTest, AValueTextWithAnOverlongExponentRestoresTheDefault)
{
    Owner owner (twoParams);
    // Moved off its default of 0 first, so the 0 expected below shows that the default was put
    // back, not that the value was left alone.
    owner.parameter ("gain").setValueNotifyingHost (owner.parameter ("gain").convertTo0to1 (-30.0f));
    juce::ValueTree state ("TestUnit");
    state.appendChild (juce::ValueTree ("PARAM", { { "id", "gain" }, { "value", "1e3700637810" } }), nullptr);
    state.appendChild (juce::ValueTree ("PARAM", { { "id", "bass" }, { "value", "2.5" } }), nullptr);
    owner.manager.replaceState (state);
    EXPECT_EQ (owner.value ("gain"), 0.0f);
    EXPECT_EQ (owner.value ("bass"), 2.5f);

    // A zero written with such an exponent is a zero.
    juce::ValueTree zero ("TestUnit");
    // bass holds 2.5 by now and defaults to 5, so 0 can only come from reading the text as zero.
    zero.appendChild (juce::ValueTree ("PARAM", { { "id", "bass" }, { "value", "0.0e-99999999999" } }), nullptr);
    owner.manager.replaceState (zero);
    EXPECT_EQ (owner.value ("bass"), 0.0f);
}

TEST_F (DeliveryTest, UnitWithoutListenersDeliversNothing)
{
    Owner owner (twoParams, false);
    owner.parameter ("gain").setValueNotifyingHost (0.5f);
    EXPECT_FALSE (owner.manager.deliverPendingParameterChanges());
    EXPECT_EQ (owner.callCount ("gain"), 0);
}

TEST_F (DeliveryTest, StressNoFinalValueIsLost)
{
    Owner owner (twoParams);
    owner.manager.setAutomationNumber ({ "bass", 1 });
    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 };

    std::thread audio ([&] {
        // Set on the delivering thread before its first delivery, so parameterChanged there reads
        // it without a race. The wait below holds the producers back until a block has run.
        owner.expectedThread = std::this_thread::get_id();
        std::vector<float> block (64, 0.5f);
        while (! stop.load())
        {
            owner.manager.deliverPendingParameterChanges();
            for (auto& s : block)
                s *= 0.999f;
            blocks.fetch_add (1);
        }
    });
    while (blocks.load() == 0)
        std::this_thread::yield();

    // The loops include i = 20000, so the last values are known: 20000 % 101 = 2 puts gain at
    // 0.02, or -68.12, and 20000 % 11 = 2 puts bass at 0.2, or 2.
    constexpr int rounds = 20000;
    std::thread editor ([&] {
        for (int i = 0; i <= rounds; ++i)
            owner.parameter ("gain").setValueNotifyingHost ((float) (i % 101) / 100.0f);
    });
    // Each parameter has a single producer thread, which makes its last value certain: bass moves
    // through its automation number, aux2 directly.
    std::thread automation ([&] {
        for (int i = 0; i <= rounds; ++i)
        {
            owner.manager.setAutomationValue (1, (float) (i % 11) / 10.0f);
            owner.parameter ("aux2").setValueNotifyingHost ((float) (i % 7) / 6.0f);
        }
    });
    editor.join();
    automation.join();

    // One more block after the producers are done picks up whatever they recorded last.
    const int blocksSoFar = blocks.load();
    // Two blocks, because the count rises at a block's end: the first rise may belong to a block
    // that had already delivered when the count was read, but the second belongs to one that began
    // afterwards.
    while (blocks.load() < blocksSoFar + 2)
        std::this_thread::yield();
    stop = true;
    audio.join();

    EXPECT_FALSE (owner.wrongThread);
    // After the joins no other thread writes the owner's plain vectors, so they can be read here,
    // and the last delivered value must equal the held one exactly.
    EXPECT_EQ (owner.seenValue ("gain"), owner.value ("gain"));
    EXPECT_NEAR (owner.value ("gain"), -70.0f + 94.0f * (float) (rounds % 101) / 100.0f, 1e-3);
    EXPECT_EQ (owner.seenValue ("bass"), owner.value ("bass"));
    EXPECT_NEAR (owner.value ("bass"), 10.0f * (float) (rounds % 11) / 10.0f, 1e-4);
    EXPECT_EQ (owner.seenValue ("aux2"), owner.value ("aux2"));
}
