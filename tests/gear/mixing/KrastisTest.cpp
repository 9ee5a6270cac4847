/*
 * Checks an equaliser at two levels: the whole unit, driven by knobs through a rig, and a bare
 * channel object whose fields are written directly. On the unit, a knob change reaches the filter
 * sections only once pending changes are delivered or a block is run; on the bare channel,
 * updateBands must follow the field writes before samples are processed. The tests then read the
 * designed sections, compare output samples with a reference, or convert slider texts. The shared
 * helpers supply the mono, finiteness and allocation checks.
 */
#include "dsp/BiquadStep.h"
#include "gear/mixing/Krastis.h"
#include "tests/gear/mixing/EqualiserChecks.h"

#include <gtest/gtest.h>

using namespace vandrel::test;
using Mixing::KrastisEQChannel;

namespace
{
struct KrastisTest : ::testing::Test
{
    // As a fixture member, JUCE is up before a test body starts and shuts down after the body's
    // units and sliders are destroyed.
    juce::ScopedJuceInitialiser_GUI juce;

    std::unique_ptr<KrastisProcessor> make() { return makeEqualiser<KrastisProcessor> ("Krastis"); }
};

// The design expected of one filter section; the rows below use type 7 for both low bands, 6 for
// the high boost and 8 for the high attenuation.
struct Section
{
    int type;
    double frequency, q, gain;
};

// One row of knob settings and the section it should produce. Knobs that are not listed stay at
// their defaults, and section is an index into the channel's sections array.
struct Case
{
    std::vector<std::pair<const char*, float>> settings;
    int section;
    Section expected;
    const char* what;
};
} // namespace

TEST_F (KrastisTest, SectionLaws)
{
    // The low frequencies are a table value times a factor chosen by cps: 1 at index 3, 0.14 at
    // index 0 and 0.66 at the default. A knob between two table steps interpolates: lowboost 2.5
    // gives (5138.28 + 2122.76) / 2 x 0.66 = 2396.14 Hz. The high attenuation also reshapes the
    // high boost, raising q from 0.81 to 1.8144 and gain from 20 to 30 dB.
    const Case cases[] = {
        { { { "lowboost", 10.0f }, { "cps", 3.0f } }, 0, { 7, 234.79, 0.45, 16.56 }, "low boost at 100 CPS" },
        { { { "lowboost", 10.0f }, { "cps", 0.0f } }, 0, { 7, 234.79 * 0.14, 0.45, 16.56 }, "low boost at 20 CPS" },
        { { { "lowboost", 2.5f } }, 0, { 7, (5138.28 + 2122.76) / 2.0 * 0.66, 0.5, 1.43 }, "between table steps" },
        { { { "lowcut", 10.0f } }, 1, { 7, 432.23 * 0.66, 0.43, -20.32 }, "low attenuation" },
        { { { "highboost", 10.0f } }, 2, { 6, 2918.78, 0.81, 20.0 }, "sharp high boost" },
        { { { "highboost", 10.0f }, { "highcut", 10.0f } }, 2, { 6, 2918.78, 1.8144, 30.0 }, "sharpened by the attenuation" },
        { { { "highboost", 10.0f }, { "bandwidth", 10.0f }, { "highcut", 10.0f } }, 2, { 6, 2918.78, 0.456, 10.86 }, "broad" },
        { { { "highboost", 10.0f }, { "kcs", 6.0f } }, 2, { 6, 15207.0, 0.81, 20.0 }, "16 KCS" },
        { { { "highcut", 10.0f }, { "as", 2.0f } }, 3, { 8, 6342.4, 0.45, -18.16 }, "attenuation at 20 KCS" },
    };
    for (const auto& c : cases)
    {
        // A fresh unit for each row, so no knob of an earlier row carries over.
        auto unit = make();
        GearUnitRig rig (*unit);
        rig.prepare (44100.0, 512);
        for (const auto& [id, value] : c.settings)
            rig.set (id, value);
        // No audio runs in this test, so the changes must be delivered by hand before the sections
        // are read.
        unit->deliverPendingParameterChanges();
        for (int ch : { 0, 1 })
        {
            const auto& r = unit->getEqualiser (ch).sections[(size_t) c.section];
            EXPECT_EQ (r.type, c.expected.type) << c.what;
            EXPECT_NEAR (r.frequency, c.expected.frequency, 1e-2) << c.what;
            EXPECT_NEAR (r.q, c.expected.q, 1e-5) << c.what;
            EXPECT_NEAR (r.gain, c.expected.gain, 1e-4) << c.what;
        }
    }
}

// All knobs at 0: only the fixed -0.6 dB shelf acts; with "highboost" 0 neither "bandwidth" nor "kcs" changes
// the output.
TEST_F (KrastisTest, FlatKnobsAndAnInaudibleHighBoost)
{
    const auto input = uniformNoise (4096, 3, 0.5f);
    for (int cps = 0; cps < 4; ++cps)
    {
        KrastisEQChannel eq;
        eq.cps = cps;
        eq.updateBands();
        // Copied after updateBands and before the first sample: the reference has the same design
        // and the same starting state, then runs on its own.
        auto top = eq.sections[4];
        for (float x : input)
            ASSERT_NEAR (eq.processSample (x), top.processSample (x), 1e-6f) << cps;
    }

    // Both channels get the same audible low boost and high attenuation; only the two settings
    // under test differ, and the outputs must be exactly equal.
    KrastisEQChannel plain, moved;
    for (auto* eq : { &plain, &moved })
    {
        eq->lowBoost = 0.4f;
        eq->highCut = 0.3f;
    }
    moved.bandwidth = 0.9f;
    moved.kcs = 5;
    plain.updateBands();
    moved.updateBands();
    for (float x : input)
        ASSERT_EQ (plain.processSample (x), moved.processSample (x));
}

TEST_F (KrastisTest, NamesAndChoiceTexts)
{
    auto unit = make();
    EXPECT_EQ (unit->getName(), "Krastis");
    EXPECT_EQ (unit->getPackName(), "KRASTIS");
    EXPECT_FALSE (unit->hasMeter());
    // The type name becomes the tag of the saved settings text, so it has to stay the same for
    // stored settings to be recognised.
    EXPECT_EQ (unit->getDirtManager()->parameterState.state.getType().toString(), "Krastis");

    // Values are cut down to an index, not rounded: 3.9 reads as index 3, "100 CPS". An index past
    // the end, such as 9 for "kcs", leaves just the unit text.
    struct Text { const char* id; double value; const char* text; };
    for (const auto t : { Text { "cps", 2.0, "60 CPS" }, Text { "kcs", 6.0, "16 KCS" }, Text { "as", 2.0, "20 KCS" },
                          Text { "cps", 3.9, "100 CPS" }, Text { "kcs", 9.0, " KCS" } })
    {
        juce::Slider slider;
        slider.setComponentID (t.id);
        unit->specialConvertSlider (&slider);
        // Asserted before the call below, because calling an empty std::function throws.
        ASSERT_TRUE (slider.textFromValueFunction) << t.id;
        EXPECT_EQ (slider.textFromValueFunction (t.value), t.text) << t.id;
    }

    // Typed text may have a leading space, a plus sign or a lower-case unit with no space before
    // it. Both "7" and "x" end up at index 0.
    struct Typed { const char* id; const char* text; double value; };
    for (const auto t : { Typed { "cps", "60 CPS", 2.0 }, Typed { "kcs", "7", 0.0 }, Typed { "kcs", " 12kcs", 5.0 },
                          Typed { "as", "x", 0.0 }, Typed { "as", "+10", 1.0 } })
    {
        juce::Slider slider;
        slider.setComponentID (t.id);
        unit->specialConvertSlider (&slider);
        EXPECT_EQ (slider.valueFromTextFunction (t.text), t.value) << t.id << " \"" << t.text << "\"";
    }

    juce::Slider other;
    other.setComponentID ("lowboost");
    unit->specialConvertSlider (&other);
    EXPECT_FALSE (other.textFromValueFunction);
    // A null slider must be accepted; returning without a crash is the whole check.
    unit->specialConvertSlider (nullptr);
}

// Channels 0 and 1 are equalised; a mono block leaves the right state alone, a third channel is untouched.
TEST_F (KrastisTest, ChannelsBeyondTheFirstTwo)
{
    auto unit = make();
    GearUnitRig rig (*unit);
    rig.prepare (44100.0, 256, 3);
    rig.set ("lowboost", 8.0f);
    rig.set ("highboost", 6.0f);
    auto three = noiseBuffer (3, 256, 0.5f, 2);
    const auto input = three;
    rig.run (three);
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ (three.getSample (2, i), input.getSample (2, i));

    expectMonoLeavesChannelOne (*unit, rig);
}

TEST_F (KrastisTest, FiniteEverywhereAndNoAllocation)
{
    expectFiniteEverywhere ([this] { return make(); }, { 22050.0, 44100.0, 48000.0, 96000.0 }, [] (GearUnitRig& rig)
    {
        // All four gains are at 10 together, and "kcs" 6 asks for 15207 Hz, which is above the
        // 11025 Hz Nyquist limit of the lowest rate.
        for (const char* id : { "lowboost", "lowcut", "highboost", "highcut" })
            rig.set (id, 10.0f);
        rig.set ("kcs", 6.0f);
    });

    auto unit = make();
    expectNoAllocationWhilePlaying (*unit, [] (GearUnitRig& rig, int step)
    {
        // Both the frequency choice and the gain move at each step, so sections are redesigned
        // while allocations are counted; step 8, for example, sets "kcs" 1 and "highboost" 6.4.
        rig.set ("kcs", (float) (step % 7));
        rig.set ("highboost", (float) step * 0.8f);
    });
}
