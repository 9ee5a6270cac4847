// The de-esser as its slot plays it: identity and panel, power off, key listen, the shared key, mix, the
// meter, the band at the top of its range, every rate, channel count and block size, and no allocation.
#include "dsp/BiquadStep.h"
#include "gear/GearCatalogue.h"
#include "gear/mixing/Deesser.h"
#include "tests/support/AllocGuard.h"
#include "tests/support/GearUnitRig.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <cmath>

using CompressorV2Param = ModellingDSP::BrastokDSP::CompressorV2Param;

using vandrel::test::GearUnitRig;

namespace
{
// GoogleTest builds a fresh fixture for each test and destroys it after the body's locals, so
// JUCE's GUI state outlives the units a test creates.
struct DeesserTest : ::testing::Test
{
    juce::ScopedJuceInitialiser_GUI juce;
};

// Left and right differ; the right carries more of the high band.
juce::AudioBuffer<float> voice (int length)
{
    // The peaks stay below full scale: at most 0.3 + 0.2 = 0.5 on the left and 0.1 + 0.6 = 0.7 on
    // the right.
    juce::AudioBuffer<float> buffer (2, length);
    for (int i = 0; i < length; ++i)
    {
        // The divisor has to match the rate `played` prepares. At another rate the hiss would no
        // longer sit at 5 kHz, where the key band is centred.
        const float t = (float) i / 44100.0f;
        const float hiss = std::sin (2.0f * juce::MathConstants<float>::pi * 5000.0f * t);
        const float body = std::sin (2.0f * juce::MathConstants<float>::pi * 220.0f * t);
        buffer.setSample (0, i, 0.3f * body + 0.2f * hiss);
        buffer.setSample (1, i, 0.1f * body + 0.6f * hiss);
    }
    return buffer;
}

// Plays `buffer` in place through a fresh unit and hands the unit back, so a caller can still read
// its meter and compressors after the rig is gone. The default block size cuts the 8192-sample
// voice into sixteen blocks.
std::unique_ptr<DeessProcessor> played (std::initializer_list<std::pair<const char*, float>> settings, juce::AudioBuffer<float>& buffer,
                                        std::initializer_list<int> blocks = { 512 })
{
    auto unit = std::make_unique<DeessProcessor>();
    GearUnitRig rig (*unit);
    for (auto [id, value] : settings)
        rig.set (id, value);
    // Delivered before prepare, so the knobs already hold their settings when the unit is prepared
    // and the first sample is played with them.
    unit->deliverPendingParameterChanges();
    rig.prepare (44100.0, 512, buffer.getNumChannels());
    rig.runInBlocks (buffer, blocks);
    return unit;
}
} // namespace

TEST_F (DeesserTest, IdentityAndPanel)
{
    // Built by name through the catalogue, so a missing or wrongly typed registration fails here
    // too.
    auto unit = RadeRedavuvo2::builtInGearFactory().create ("Deessor");
    ASSERT_NE (dynamic_cast<DeessProcessor*> (unit.get()), nullptr);
    EXPECT_EQ (unit->getName(), "Deessor");
    EXPECT_EQ (unit->getPackName(), "");
    EXPECT_TRUE (unit->hasMeter());
    EXPECT_FALSE (unit->hasDrovaskMenu());
    EXPECT_EQ (unit->getLatencySamples(), 0);

    const juce::StringArray ids { "power", "threshold", "ratio", "hz", "q", "key", "level", "mix", "dvvolume", "dvrouting", "dvsolo" };
    // Position matters as well as name: "power" must be parameter 0 and "dvsolo" parameter 10.
    for (int i = 0; i < ids.size(); ++i)
        EXPECT_EQ (unit->getDirtManager()->parameterIds[i], ids[i]);

    // The "level" knob is written without a blank before "text"; it reads as written.
    EXPECT_TRUE (unit->getGuiXml().contains ("parameter=\"\"text=\"db\""));
    const auto xml = juce::parseXML (unit->getGuiXml());
    ASSERT_NE (xml, nullptr);
    ASSERT_EQ (xml->getNumChildElements(), 9);
    const auto* level = xml->getChildByAttribute ("id", "level");
    ASSERT_NE (level, nullptr);
    // The attributes on both sides of the missing blank must survive the parse, not just the
    // element.
    EXPECT_EQ (level->getStringAttribute ("text"), "db");
    EXPECT_EQ (level->getStringAttribute ("x"), "45");
    EXPECT_EQ (xml->getChildByAttribute ("id", "vu")->getStringAttribute ("frames"), "61");

    // Ratio 8 from construction, attack 2 ms from the first prepare.
    DeessProcessor fresh;
    for (const auto* c : fresh.getCompressor().compressors)
        EXPECT_EQ (c->getParameter (CompressorV2Param::ratio), 8.0f);
    GearUnitRig rig (fresh);
    rig.prepare (48000.0, 64);
    for (const auto* c : fresh.getCompressor().compressors)
        EXPECT_EQ (c->getParameter (CompressorV2Param::attack), 2.0f);
}

TEST_F (DeesserTest, PowerKeyMixAndTheSharedKey)
{
    // Kept untouched as the reference. Each case below plays its own copy, because `played`
    // overwrites the buffer it is given.
    const auto input = voice (8192);

    auto off = input;
    auto unit = played ({ { "power", 0.0f } }, off);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 8192; ++i)
            ASSERT_EQ (off.getSample (ch, i), input.getSample (ch, i));
    // The unit has only run with power off, so its meter has never left 0.
    EXPECT_EQ (unit->getMeterValue(), 0.0f);

    // Key listen: both channels are the band-pass (5 kHz, q 0.7) of the channels' mean.
    auto key = input;
    played ({ { "key", 1.0f } }, key);
    // The reference filter starts from silence like the fresh unit and must see each sample in
    // order, since its output depends on its past. At a peak of the hiss alone its input is (0.2 +
    // 0.6) / 2 = 0.4.
    ModellingDSP::BrastokDSP::BiquadSection band;
    ModellingDSP::BrastokDSP::designBiquad (band, 3, 5000.0, 44100.0, 0.7, 0.0);
    for (int i = 0; i < 8192; ++i)
    {
        const float expected = band.processSample ((input.getSample (0, i) + input.getSample (1, i)) * 0.5f);
        ASSERT_NEAR (key.getSample (0, i), expected, 1e-6f) << i;
        ASSERT_EQ (key.getSample (1, i), key.getSample (0, i)) << i;
    }

    // "mix" 0: the dry input.
    auto dry = input;
    // The low threshold gives the compressor work to do, so any wet signal leaking into the output
    // would break the exact comparison.
    played ({ { "mix", 0.0f }, { "threshold", -40.0f } }, dry);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 8192; ++i)
            ASSERT_EQ (dry.getSample (ch, i), input.getSample (ch, i));

    // Compressing: one key, so both channels take the same gain at every sample.
    auto pressed = input;
    unit = played ({ { "threshold", -30.0f }, { "ratio", 10.0f } }, pressed);
    int compared = 0;
    for (int i = 0; i < 8192; ++i)
        if (std::abs (input.getSample (0, i)) > 0.05f && std::abs (input.getSample (1, i)) > 0.05f)
        {
            ASSERT_NEAR (pressed.getSample (0, i) / input.getSample (0, i), pressed.getSample (1, i) / input.getSample (1, i), 1e-4f) << i;
            ++compared;
        }
    // Without this count the loop could pass having compared nothing.
    EXPECT_GT (compared, 1000);
    // Only the second half is measured, which gives the compressor 4096 samples (about 93 ms) to
    // settle. A ratio of 0.6 asks for at least 4.4 dB of reduction on the channel with more hiss.
    EXPECT_LT (pressed.getRMSLevel (1, 4096, 4096), 0.6f * input.getRMSLevel (1, 4096, 4096));
    for (const auto* c : unit->getCompressor().compressors)
    {
        EXPECT_EQ (c->getParameter (CompressorV2Param::threshold), -30.0f);
        EXPECT_EQ (c->getParameter (CompressorV2Param::ratio), 10.0f);
    }

    // The meter compares the compressor's output with the input.
    const float value = unit->getMeterValue();
    EXPECT_GT (value, 0.0f);
    EXPECT_LT (value, 1.0f);
}

TEST_F (DeesserTest, MeterLaw)
{
    // A "level" change acts after the output meter: the reading stays.
    float readings[2] = {};
    // Each level gets a fresh unit and the same voice, so the level is the sole difference between
    // the readings.
    for (const float level : { 0.0f, -20.0f })
    {
        auto buffer = voice (8192);
        const auto unit = played ({ { "threshold", -30.0f }, { "level", level } }, buffer);
        readings[level == 0.0f ? 0 : 1] = unit->getMeterValue();
    }
    // Exact equality is meant: a level of -20 dB scales by 0.1, which would move the reading
    // clearly if it came before the meter.
    EXPECT_EQ (readings[0], readings[1]);

    // Without compression the output equals the input: 1 - sqrt (0.6).
    auto buffer = voice (8192);
    const auto unit = played ({}, buffer);
    // That is about 0.225, so a unit at rest with sound passing does not read 0.
    EXPECT_NEAR (unit->getMeterValue(), 1.0f - std::sqrt (0.6f), 1e-3f);
}

TEST_F (DeesserTest, FiniteEverywhere)
{
    for (const double rate : { 44100.0, 48000.0, 96000.0 })
        for (const int channels : { 1, 2 })
            for (const int block : { 1, 64, 512 })
                for (const float hz : { 5000.0f, 22000.0f })
                {
                    // Names the failing combination out of the 36, since the assertion itself
                    // prints just the sample index.
                    SCOPED_TRACE (juce::String (rate) + " Hz, " + juce::String (channels) + " channels, blocks of " + juce::String (block) + ", band " + juce::String (hz));
                    DeessProcessor unit;
                    GearUnitRig rig (unit);
                    rig.set ("hz", hz);
                    rig.set ("threshold", -40.0f);
                    rig.set ("q", 4.0f);
                    unit.deliverPendingParameterChanges();
                    rig.prepare (rate, 512, channels);
                    auto buffer = vandrel::test::noiseBuffer (channels, 2048, 0.8f, 3);
                    rig.runInBlocks (buffer, { block });
                    for (int ch = 0; ch < channels; ++ch)
                        for (int i = 0; i < 2048; ++i)
                            ASSERT_TRUE (std::isfinite (buffer.getSample (ch, i))) << i;
                }

    // A block longer than the prepared maximum plays as in pieces.
    auto whole = voice (3000);
    auto pieces = whole;
    {
        DeessProcessor unit;
        GearUnitRig rig (unit);
        rig.set ("threshold", -30.0f);
        rig.prepare (44100.0, 64);
        rig.run (whole);
    }
    {
        // A second fresh unit, so both runs start from the same state and any difference comes
        // from how the audio was cut.
        DeessProcessor unit;
        GearUnitRig rig (unit);
        rig.set ("threshold", -30.0f);
        rig.prepare (44100.0, 64);
        rig.runInBlocks (pieces, { 64 });
    }
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 3000; ++i)
            ASSERT_EQ (whole.getSample (ch, i), pieces.getSample (ch, i)) << i;
}

TEST_F (DeesserTest, AudioThreadWorkDoesNotAllocate)
{
    // Without the counting build the expectations below would prove nothing, so the test reports
    // itself as skipped.
    if (! vandrel::test::AllocGuard::available())
        GTEST_SKIP() << "allocation counting needs the sanitizer build";

    DeessProcessor unit;
    GearUnitRig rig (unit);
    rig.prepare (44100.0, 64);
    auto buffer = vandrel::test::noiseBuffer (2, 64, 0.5f, 3);
    EXPECT_NO_ALLOCATION (rig.run (buffer));
    // The first entry spells out std::pair so that the list's element type can be deduced. "key"
    // and "power" appear with both values, so switching each way is covered.
    for (auto [id, value] : { std::pair { "threshold", -20.0f }, { "ratio", 4.0f }, { "hz", 7000.0f }, { "q", 2.0f }, { "level", -6.0f },
                              { "mix", 50.0f }, { "key", 1.0f }, { "key", 0.0f }, { "power", 0.0f }, { "power", 1.0f } })
    {
        // Moving the knob stays outside the guarded expression: only the block that follows must
        // not allocate.
        rig.set (id, value);
        EXPECT_NO_ALLOCATION (rig.run (buffer));
    }
}
