// What the Tulvo and Sitvik units share: identity, parameters, layouts, the oversampling choice, block
// splits, the power switch and allocation-free audio work.

#include "gear/GearCatalogue.h"
#include "gear/amps/heads/Sitvik.h"
#include "gear/amps/heads/Tulvo.h"
#include "tests/gear/heads/HeadUnitHarness.h"
#include "tests/support/AllocGuard.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace vandrel::test::heads;

namespace
{
// Holds only the JUCE initialiser. The tests build their own units because each runs over several
// names, and those locals are destroyed before the initialiser.
struct HeadUnitsTest : ::testing::Test
{
    juce::ScopedJuceInitialiser_GUI juce;
};

// What one parameter must look like, in natural units. The position of a row in its table is also
// checked, against the manager's id order.
struct ParameterRow
{
    const char* id;
    float min, max, defaultValue;
    // True where the parameter must be a juce::AudioParameterInt, false where it must not be one.
    bool isInt;
};

// Fourteen rows. "depth" and the four specials are parameters without a widget in tulvoLayout, so
// the two tables are not meant to match.
const ParameterRow tulvoParameters[] = {
    { "channel", 0, 1, 1, true }, { "power", 0, 1, 1, true },    { "gain", 0, 10, 5, false },
    { "bass", 0, 10, 5, false },  { "mid", 0, 10, 5, false },    { "treble", 0, 10, 5, false },
    { "clarity", 0, 10, 5, false }, { "depth", 0, 10, 5, false }, { "master", 0, 10, 5, false },
    { "mode", 0, 1, 0, true },    { "special1", 0, 1, 0, true }, { "special2", 0, 1, 0, true },
    { "special3", 0, 1, 0, true }, { "special4", 0, 1, 0, true },
};

// Thirteen rows: "presence" takes the place of "clarity" and there is no "mode", so tests that set
// those ids have to ask the unit first.
const ParameterRow sitvikParameters[] = {
    { "channel", 0, 1, 1, true }, { "power", 0, 1, 1, true },      { "gain", 0, 10, 5, false },
    { "bass", 0, 10, 5, false },  { "mid", 0, 10, 5, false },      { "treble", 0, 10, 5, false },
    { "presence", 0, 10, 5, false }, { "depth", 0, 10, 5, false }, { "master", 0, 10, 5, false },
    { "special1", 0, 1, 0, true }, { "special2", 0, 1, 0, true },  { "special3", 0, 1, 0, true },
    { "special4", 0, 1, 0, true },
};

// Positions and sizes are strings because the attributes are compared as text: "922.0" and "922"
// would not match. A null help means the attribute must be absent, not empty.
struct WidgetRow
{
    const char *tag, *id, *help, *x, *y, *w, *h, *image;
};

// The background has to be the first row, as the layout test takes from it the id that the other
// widgets must refer to.
const WidgetRow tulvoLayout[] = {
    { "background", "AmpPanel", nullptr, "0", "0", "922.0", "518.0", "TulvoBG.png" },
    { "knob", "gain", nullptr, "276", "152.5", "38", "38", "TulvoKnob.png" },
    { "toggle", "power", nullptr, "73", "143.5", "66", "56", "TulvoSwitch.png" },
    { "knob", "bass", nullptr, "342", "153", "38", "37", "TulvoKnob.png" },
    { "knob", "mid", nullptr, "407.5", "153", "38", "37", "TulvoKnob.png" },
    { "knob", "treble", nullptr, "474", "153", "37", "37", "TulvoKnob.png" },
    { "knob", "clarity", nullptr, "539.5", "153", "38", "37", "TulvoKnob.png" },
    { "knob", "master", nullptr, "605.5", "153.5", "38", "37", "TulvoKnob.png" },
    { "toggle", "mode", nullptr, "315", "153.5", "26", "35", "TulvoMode.png" },
};

// The background's id is "amp" here and "AmpPanel" in the other layout, so it cannot be hard-coded
// in the test. The help texts belong to the four special switches.
const WidgetRow sitvikLayout[] = {
    { "background", "amp", nullptr, "0", "0", "922.0", "518.0", "TorvexBG.png" },
    { "knob", "presence", nullptr, "277.5", "354.5", "36", "37", "TorvexKnob.png" },
    { "toggle", "power", nullptr, "90", "342", "39", "62", "TorvexPower.png" },
    { "knob", "bass", nullptr, "343.5", "354.5", "36", "37", "TorvexKnob.png" },
    { "knob", "mid", nullptr, "408.5", "354.5", "36", "37", "TorvexKnob.png" },
    { "knob", "treble", nullptr, "474.5", "354.5", "36", "37", "TorvexKnob.png" },
    { "knob", "master", nullptr, "540.5", "354.5", "36", "37", "TorvexKnob.png" },
    { "knob", "gain", nullptr, "605.5", "354.5", "36", "37", "TorvexKnob.png" },
    { "toggle", "special2", "midboost", "446", "376.5", "30", "27", "TorvexSwitch.png" },
    { "toggle", "special3", "gainboost", "510.5", "376.5", "30", "27", "TorvexSwitch.png" },
    { "toggle", "special1", "tight", "575.5", "376.5", "30", "27", "TorvexSwitch.png" },
    { "toggle", "special4", "deep", "313.5", "377", "30", "27", "TorvexSwitch.png" },
    { "toggle", "channel", nullptr, "655.5", "348", "41", "46", "TorvexLoHi.png" },
};

// The spans only view the tables above. Those have static storage, so the views stay valid for the
// whole run, and a table can grow without a count being kept here.
struct UnitCase
{
    const char* name;
    std::span<const ParameterRow> parameters;
    std::span<const WidgetRow> layout;
};

// A name serves three checks: it is the factory key, the unit's own name and the type of its
// parameter state.
const UnitCase units[] = {
    { "Tulvo", tulvoParameters, tulvoLayout },
    { "Sitvik", sitvikParameters, sitvikLayout },
};

std::unique_ptr<GearProcessor> create (const char* name)
{
    return RadeRedavuvo2::builtInGearFactory().create (name);
}

// The oversampling wrapper of the channel that plays.
const ModellingDSP::BrastokDSP::OversampledLambdaProcessor& playingChannel (GearProcessor& unit)
{
    // Tulvo has a single channel, so there is nothing to choose.
    if (auto* tulvo = dynamic_cast<TulvoProcessor*> (&unit))
        return tulvo->getChannel().getLambdaProcessor();
    // Casting to a reference throws std::bad_cast for another type of unit, which fails the test
    // instead of returning a wrong channel.
    auto& sitvik = dynamic_cast<SitvikProcessor&> (unit);
    // The choice is made at the time of the call, so ask again after a channel change has been
    // delivered. The result refers into the unit and must not outlive it.
    return sitvik.playsDirtyChannel() ? sitvik.getDirtyChannel().getLambdaProcessor()
                                      : sitvik.getCleanChannel().getLambdaProcessor();
}
} // namespace

TEST_F (HeadUnitsTest, FactoryBuildsEachUnitWithItsParameters)
{
    for (const auto& u : units)
    {
        SCOPED_TRACE (u.name);
        auto unit = create (u.name);
        EXPECT_EQ (unit->getName(), u.name);
        EXPECT_TRUE (unit->getModuleSettings().isEmpty());

        auto* manager = unit->getDirtManager();
        ASSERT_NE (manager, nullptr);
        EXPECT_EQ (manager->parameterState.state.getType().toString(), u.name);

        const int n = (int) u.parameters.size();
        // The manager adds 20 ids behind the unit's own. With Tulvo's 14 that makes 34, with
        // "Automation1" at index 14 and "aux2" at 33. The assertion also protects the indexing
        // below.
        ASSERT_EQ (manager->parameterIds.size(), n + 20);
        EXPECT_EQ (manager->parameterIds[n], "Automation1");
        EXPECT_EQ (manager->parameterIds[n + 19], "aux2");

        for (int i = 0; i < n; ++i)
        {
            const auto& row = u.parameters[(size_t) i];
            SCOPED_TRACE (row.id);
            EXPECT_EQ (manager->parameterIds[i], row.id);
            EXPECT_EQ (manager->parameterLabels[i], "Pawerewrameter 2");

            auto* parameter = manager->parameterState.getParameter (row.id);
            ASSERT_NE (parameter, nullptr);
            // The cast tells stepped parameters from continuous ones, which the range alone
            // cannot: a 0 to 1 switch could be either.
            EXPECT_EQ (dynamic_cast<juce::AudioParameterInt*> (parameter) != nullptr, row.isInt);
            EXPECT_EQ (parameter->getNormalisableRange().start, row.min);
            EXPECT_EQ (parameter->getNormalisableRange().end, row.max);
            // The default is stored normalised, so it is converted first: for a linear 0 to 10
            // range, 0.5 becomes 5.
            EXPECT_EQ (parameter->convertFrom0to1 (parameter->getDefaultValue()), row.defaultValue);
        }
    }
}

TEST_F (HeadUnitsTest, LayoutsListTheirWidgetsInOrder)
{
    for (const auto& u : units)
    {
        SCOPED_TRACE (u.name);
        // The unit is a temporary that is gone after this statement. The text is a copy of its
        // own, so it can still be parsed.
        const auto text = create (u.name)->getGuiXml();
        EXPECT_TRUE (text.startsWith (R"(<?xml version="1.0" encoding="UTF-8"?>)"));

        const auto root = juce::parseXML (text);
        ASSERT_NE (root, nullptr);
        EXPECT_EQ (root->getTagName(), "Components");
        // An assertion, because the loop below dereferences the child at each row's index.
        ASSERT_EQ (root->getNumChildElements(), (int) u.layout.size());

        const auto backgroundId = juce::String (u.layout[0].id);
        for (int i = 0; i < (int) u.layout.size(); ++i)
        {
            const auto& row = u.layout[(size_t) i];
            const auto* e = root->getChildElement (i);
            SCOPED_TRACE (row.id);
            EXPECT_EQ (e->getTagName(), row.tag);
            EXPECT_EQ (e->getStringAttribute ("id"), row.id);
            // Both checks are needed: a missing attribute also reads as an empty string, and here
            // it must be present and empty.
            EXPECT_TRUE (e->hasAttribute ("parameter"));
            EXPECT_EQ (e->getStringAttribute ("parameter"), "");
            EXPECT_EQ (e->getStringAttribute ("x"), row.x);
            EXPECT_EQ (e->getStringAttribute ("y"), row.y);
            EXPECT_EQ (e->getStringAttribute ("w"), row.w);
            EXPECT_EQ (e->getStringAttribute ("h"), row.h);
            EXPECT_EQ (e->getStringAttribute ("image"), row.image);
            EXPECT_EQ (e->hasAttribute ("help"), row.help != nullptr);
            if (row.help != nullptr)
            {
                EXPECT_EQ (e->getStringAttribute ("help"), row.help);
            }
            // The background itself has no other widget to refer to, so row 0 is left out.
            if (i > 0)
            {
                EXPECT_EQ (e->getStringAttribute ("background"), backgroundId);
            }
            // Both units have a "depth" parameter, but it must not appear on the panel.
            EXPECT_NE (e->getStringAttribute ("id"), "depth");
        }
    }
}

// Choices 0 to 4 at three rates: finite output, and 16x (past the channels' table) plays as 8x, on both
// Sitvik channels.
TEST_F (HeadUnitsTest, EveryChoiceAndRateGivesFiniteOutputAndChoiceFourPlaysAsThree)
{
    // Says which unit and channel to run and from which choice on, as not all of them need the
    // full range.
    struct Case
    {
        const char* name;
        float channel;      // Sitvik: 1 dirty, 0 clean
        int firstChoice;    // the clean channel runs only the two that must agree
    };
    // The third row covers Sitvik's clean channel with choices 3 and 4 only, just enough for the
    // equality check at the end.
    const Case cases[] = { { "Tulvo", 1.0f, 0 }, { "Sitvik", 1.0f, 0 }, { "Sitvik", 0.0f, 3 } };

    for (const auto& c : cases)
        for (double rate : { 44100.0, 48000.0, 96000.0 })
        {
            const auto input = stereoNoise (rate, 1.0, 5);
            // Indexed by choice. Where a case starts at 3, the first three buffers stay empty and
            // must not be compared.
            juce::AudioBuffer<float> outputs[5];

            for (int choice = c.firstChoice; choice <= 4; ++choice)
            {
                SCOPED_TRACE (juce::String (c.name) + " channel " + juce::String (c.channel) + " at "
                              + juce::String (rate) + " Hz, choice " + juce::String (choice));
                // A new unit for each choice, so the outputs start from equal state and differ
                // only through the factor.
                auto unit = create (c.name);
                unit->prepare ({ rate, 512, 2 });
                setParameter (*unit, "channel", c.channel);
                setParameter (*unit, "gain", 8.0f);

                outputs[choice] = input;
                play (*unit, outputs[choice], choice);

                float peak = 0.0f;
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < input.getNumSamples(); ++i)
                    {
                        const float y = outputs[choice].getSample (ch, i);
                        // Finiteness is asserted before the peak is updated, since std::max can
                        // silently drop a NaN and leave a plausible peak.
                        ASSERT_TRUE (std::isfinite (y)) << "channel " << ch << ", sample " << i;
                        peak = std::max (peak, std::abs (y));
                    }
                EXPECT_GT (peak, 1e-3f);
            }

            EXPECT_TRUE (sameSamples (outputs[4], outputs[3])) << c.name << " at " << rate;
            // Choices 3 and 2 must differ. Otherwise the equality above would also hold for a unit
            // that ignored the choice altogether.
            if (c.firstChoice <= 2)
            {
                EXPECT_FALSE (sameSamples (outputs[3], outputs[2])) << c.name << " at " << rate;
            }
        }
}

// One 4096-sample block, single samples and an uneven split give the same output once the factor is steady.
TEST_F (HeadUnitsTest, OutputDoesNotDependOnTheBlockSplit)
{
    // No length exceeds the 4096 samples the units are prepared for. The uneven list adds up to
    // 1423, so it runs through twice, and the third time the 513 is cut to the 342 samples left.
    const std::vector<int> splits[] = { { 4096 }, { 1 }, { 7, 300, 1, 600, 513, 2 } };
    const auto input = stereoNoise (48000.0, 4096.0 / 48000.0, 9);

    for (const char* name : { "Tulvo", "Sitvik" })
        for (int choice : { 0, 2 })
        {
            juce::AudioBuffer<float> outputs[3];
            for (int s = 0; s < 3; ++s)
            {
                // Each split gets its own unit, settled with the same noise in the same 512-sample
                // blocks, so the three are in equal state when the compared signal starts.
                auto unit = create (name);
                unit->prepare ({ 48000.0, 4096, 2 });
                auto settle = stereoNoise (48000.0, 0.5, 3);
                play (*unit, settle, choice); // past the fade-out, the switch and the fade-in
                setParameter (*unit, "master", 7.0f); // a master ramp runs through the compared block

                outputs[s] = input;
                play (*unit, outputs[s], choice, splits[s]);
            }
            // The comparison has no tolerance: a filter or ramp that advanced per block instead of
            // per sample would show here.
            EXPECT_TRUE (sameSamples (outputs[0], outputs[1])) << name << ", choice " << choice;
            EXPECT_TRUE (sameSamples (outputs[0], outputs[2])) << name << ", choice " << choice;
        }
}

// One signal on both sides runs the left head only and the right head takes its state: each side plays what
// a head fed that side alone plays, while the pair shares the signal (a master ramp and the hooks' filters
// running) and after it parts.
TEST_F (HeadUnitsTest, HeadsOnOneSignalPlayWhatEachSidePlaysAlone)
{
    // Settings are applied in the listed order, to the pair and to both single units alike.
    struct Case
    {
        const char* name;
        std::vector<std::pair<const char*, float>> settings;
    };
    // Both cases move "master", which starts a ramp that runs while the signal is still shared.
    const Case cases[] = {
        { "Tulvo", { { "master", 8.0f }, { "mode", 1.0f } } },
        { "Sitvik", { { "special1", 1.0f }, { "special4", 1.0f }, { "special2", 1.0f }, { "master", 7.0f } } },
    };

    const int n = 4800;
    const auto shared = vandrel::test::uniformNoise (n, 21, 0.5f);
    const auto apart = stereoNoise (48000.0, (double) n / 48000.0, 22);

    for (const auto& c : cases)
    {
        // The pair is prepared for two channels and the single units for one, so each of those
        // runs one side with no other head to copy from.
        auto pair = create (c.name);
        std::unique_ptr<GearProcessor> alone[2] = { create (c.name), create (c.name) };
        pair->prepare ({ 48000.0, 512, 2 });
        for (auto& unit : alone)
            unit->prepare ({ 48000.0, 512, 1 });

        // Asks anew on each call whether the left and right heads hold the same state. For Sitvik
        // it looks at the dirty channel, which plays because "channel" defaults to 1.
        const auto heads = [&pair]
        {
            if (auto* tulvo = dynamic_cast<TulvoProcessor*> (pair.get()))
                return tulvo->getChannel().getLeftHead().inStepWith (tulvo->getChannel().getRightHead());
            auto& channel = dynamic_cast<SitvikProcessor&> (*pair).getDirtyChannel();
            return channel.getLeftHead().inStepWith (channel.getRightHead());
        };
        // The shortcut depends on the heads being in step. Fresh ones must be, or the shared
        // stretch would not exercise it.
        ASSERT_TRUE (heads()) << c.name;

        for (const auto& [id, value] : c.settings)
        {
            setParameter (*pair, id, value);
            for (auto& unit : alone)
                setParameter (*unit, id, value);
        }

        // One signal, then two: the right side's state after the shared stretch is the copied one.
        juce::AudioBuffer<float> both (2, 2 * n), sides[2] = { { 1, 2 * n }, { 1, 2 * n } };
        for (int ch = 0; ch < 2; ++ch)
        {
            // Samples 0 to 4799 are the same on both sides and 4800 to 9599 differ. The single
            // units get exact copies of the two sides.
            std::copy (shared.begin(), shared.end(), both.getWritePointer (ch));
            std::copy (apart.getReadPointer (ch), apart.getReadPointer (ch) + n, both.getWritePointer (ch, n));
            sides[ch].copyFrom (0, 0, both, ch, 0, 2 * n);
        }

        // Blocks of 480 divide 4800 evenly, so the signals part at the start of the eleventh block
        // and the first ten are wholly shared.
        play (*pair, both, 0, 480);
        for (int ch = 0; ch < 2; ++ch)
        {
            play (*alone[ch], sides[ch], 0, 480);
            // Compared over the whole length without tolerance. State that the copy missed would
            // show in the right side after sample 4800.
            EXPECT_TRUE (std::equal (sides[ch].getReadPointer (0), sides[ch].getReadPointer (0) + 2 * n,
                                     both.getReadPointer (ch)))
                << c.name << ", side " << ch;
        }
        // Once the signals differ, the heads must have drifted apart. This confirms that the
        // second half really ran them separately.
        EXPECT_FALSE (heads()) << c.name;
    }
}

// "power" 0 passes the block bit for bit; the heads keep their state and carry on where they stopped.
TEST_F (HeadUnitsTest, PowerOffPassesTheBlockAndKeepsTheHeads)
{
    for (const char* name : { "Tulvo", "Sitvik" })
    {
        SCOPED_TRACE (name);
        // Three different signals, so output that belongs to the wrong stretch cannot match by
        // chance.
        const auto first = stereoNoise (44100.0, 0.1, 1);
        const auto bypassed = stereoNoise (44100.0, 0.1, 2);
        const auto last = stereoNoise (44100.0, 0.1, 3);

        auto switched = create (name);
        auto reference = create (name);
        // Both units hear the first signal, so there is filter state to lose. A copy is played
        // because play() overwrites its buffer.
        for (auto* unit : { switched.get(), reference.get() })
        {
            unit->prepare ({ 44100.0, 512, 2 });
            auto b = first;
            play (*unit, b);
        }

        setParameter (*switched, "power", 0.0f);
        auto passed = bypassed;
        // Only the switched unit is given this stretch. If its heads ran while off, their state
        // would move away from the reference and the comparison after power-on would fail.
        play (*switched, passed);
        EXPECT_TRUE (sameSamples (passed, bypassed));

        setParameter (*switched, "power", 1.0f);
        auto a = last, b = last;
        play (*switched, a);
        play (*reference, b);
        EXPECT_TRUE (sameSamples (a, b));
        // Output equal to the input would mean that the unit was still passing the block through.
        EXPECT_FALSE (sameSamples (a, last));
    }
}

TEST_F (HeadUnitsTest, AudioWorkParameterDeliveryAndFactorSwitchesDoNotAllocate)
{
    if (! vandrel::test::AllocGuard::available())
        GTEST_SKIP() << "allocation counting needs the sanitizer build";

    for (const char* name : { "Tulvo", "Sitvik" })
    {
        SCOPED_TRACE (name);
        auto unit = create (name);
        unit->prepare ({ 44100.0, 256, 2 });
        juce::AudioBuffer<float> buffer (2, 256);
        juce::dsp::AudioBlock<float> block (buffer);

        int n = 0;
        // The order moves the factor down and up. Odd choices select channel 1 and even ones 0, so
        // Sitvik's dirty channel runs 3 and 1 and its clean one 4 and 0. Eighty blocks of 256 last
        // about 0.46 s.
        for (int choice : { 3, 1, 4, 0 })
        {
            setParameter (*unit, "channel", (float) (choice % 2)); // Sitvik: each channel switches factors
            for (int i = 0; i < 80; ++i, ++n) // past the fade-out and the fade-in
            {
                // The list covers both units, so ids a unit lacks are skipped: "mode" and
                // "clarity" exist only in Tulvo.
                for (const char* id : { "gain", "master", "treble", "special1", "special3", "mode", "clarity" })
                    if (unit->getDirtManager()->hasParameter (id))
                        setParameter (*unit, id, (float) (n % 2));
                // Building the noise allocates, so it happens outside the checked section, as do
                // the parameter moves.
                const auto noise = stereoNoise (44100.0, 256.0 / 44100.0, (unsigned) n, 0.2f);
                // The second argument tells JUCE to reuse the memory. The block made above points
                // into this buffer and would be left dangling by a reallocation.
                buffer.makeCopyOf (noise, true);
                // The counter runs on across the choices, so this covers the first half of choice
                // 3. From block 40 on the sides differ and both heads work.
                if (n < 40) // one signal on both sides first: the heads run in step and copy their state
                    buffer.copyFrom (1, 0, buffer, 0, 0, 256);

                EXPECT_NO_ALLOCATION ({
                    unit->setOversampling (choice);
                    unit->deliverPendingParameterChanges();
                    unit->process (juce::dsp::ProcessContextReplacing<float> (block));
                });
            }

            // The channels go no higher than index 3, so a choice of 4 must end as 3. The index is
            // the one in use, so this also shows that the switch was completed.
            EXPECT_EQ (playingChannel (*unit).getCurrentFactorIndex(), std::min (choice, 3));
        }
    }
}

TEST_F (HeadUnitsTest, ReportedLatencyFollowsTheFactorInUse)
{
    for (const char* name : { "Tulvo", "Sitvik" })
    {
        SCOPED_TRACE (name);
        auto unit = create (name);
        unit->prepare ({ 48000.0, 512, 2 });
        // Before anything has played no oversampling is in use, so there is no delay to report.
        EXPECT_EQ (unit->getLatencySamples(), 0);

        auto b = stereoNoise (48000.0, 0.5, 1);
        play (*unit, b, 3);
        EXPECT_EQ (playingChannel (*unit).getCurrentFactorIndex(), 3);
        // The wrapper's latency can be fractional, while a unit reports whole samples, so it is
        // rounded to the nearest one.
        EXPECT_EQ (unit->getLatencySamples(), (int) std::lround (playingChannel (*unit).getLatencyInSamples()));
        EXPECT_GT (unit->getLatencySamples(), 0);

        // Feeding the processed buffer back in is fine, as only the latency matters here. It must
        // return to 0 once the factor has dropped, not keep its highest value.
        play (*unit, b, 0);
        EXPECT_EQ (unit->getLatencySamples(), 0);
    }
}
