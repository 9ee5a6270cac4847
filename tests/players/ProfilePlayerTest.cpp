/*
 * Checks how a snapshot's bytes become the settings, filters and sound of a ProfilePlayer. Load
 * keeps what one loadFromMemory call hands back: the description, the picture, the five control
 * positions from the callback and the three flags. The tests write a Fixture to bytes, load them,
 * and then read the player's fields or run noise through it. Some load before prepare and some
 * after, so neither step may rely on the other having run.
 */
#include "players/snapshot/ProfilePlayer.h"
#include "dsp/OnePoleSectionStep.h"
#include "tests/players/SnapshotFixtures.h"
#include "tests/support/AllocGuard.h"

#include <gtest/gtest.h>

using namespace vandrel::test::snapshots;
namespace snapshotwriter = vandrel::snapshotwriter;
using ProfilingPlayer::DescriptionHolder;
using ProfilingPlayer::ProfilePlayer;

namespace
{
const juce::dsp::ProcessSpec spec48 { 48000.0, 64, 2 };

struct Load
{
    DescriptionHolder description;
    vandrel::EncodedPicture picture;
    std::vector<float> controls;
    // The flags stand for capEnabled, tonestackEnabled and hasPoweramp, in that order. The start
    // values reveal whether a load wrote them: a snapshot with the first and last set must give
    // true, false, true, so all three have to change.
    bool flags[3] { false, true, false };

    void into (ProfilePlayer& p, const std::vector<unsigned char>& bytes, bool normaliseOutput = true)
    {
        // The callback is what fills controls, so an empty vector after a first load means it was
        // not called.
        p.loadFromMemory (bytes.data(), bytes.size(), description, picture,
                          [this] (float g, float b, float m, float t, float master) { controls = { g, b, m, t, master }; },
                          normaliseOutput, flags);
    }
};

// Copies the settings into a tuple so that one EXPECT_EQ can compare them. A field added to
// AmpCoreSettings escapes that comparison until it is listed here as well.
auto settingsFields (const ModellingDSP::BrastokDSP::AmpCoreSettings& s)
{
    return std::tuple (s.initialGainPosition, s.maxGain, s.capEnabled, s.capFreq, s.tonestackEnabled, s.bpos, s.mpos,
                       s.tpos, s.inputTrimDB, s.hasPoweramp, s.powerampMax, s.powerampBias, s.powerampInit,
                       s.powerampCap, s.compensation, s.hasPresenceAndDepth, s.presFreq, s.depthFreq, s.presMax,
                       s.depthMax, s.triodeNegativeDrive);
}
} // namespace

TEST (ProfilePlayer, NeverLoadedOrRefusedItPassesTheBlockBitIdentical)
{
    ProfilePlayer p;
    p.prepare (spec48);
    const auto input = noise (2, 1024, 1);

    auto audio = input;
    EXPECT_NO_ALLOCATION (run (p, audio));
    EXPECT_TRUE (sameSamples (audio, input)) << "never loaded";

    // A good load, then one with a near miss of the magic: the chain is not loaded, no control callback,
    // the flags and the description stay.
    Load load;
    load.into (p, Fixture {}.write());
    ASSERT_TRUE (p.loaded.load());

    Load refused;
    refused.description.name = "kept";
    // The snapshot carries capEnabled, so a load that read on past the wrong magic could show
    // itself by turning the first flag true.
    Fixture wrongMagic;
    wrongMagic.magic = "ZQSnapshotv1";
    wrongMagic.settings = { { "capEnabled", "1" } };
    refused.into (p, wrongMagic.write());

    // The earlier good load does not survive the refused one: loaded goes back to false, and the
    // player passes its input through again.
    EXPECT_FALSE (p.loaded.load());
    EXPECT_TRUE (refused.controls.empty());
    EXPECT_EQ (std::vector<bool> (refused.flags, refused.flags + 3), (std::vector<bool> { false, true, false }));
    EXPECT_EQ (refused.description.name, "kept");

    audio = input;
    run (p, audio);
    EXPECT_TRUE (sameSamples (audio, input)) << "after a refused load";
}

TEST (ProfilePlayer, ALoadSetsAndReportsTheCapturePositions)
{
    // Controls run gain, bass, mpos, treble, master on a scale of 0 to 10, so a captured 0.48 is
    // reported as 4.8. A position the snapshot leaves out is reported as 5.
    struct Case { const char* name; std::vector<Attribute> settings; std::vector<float> controls; std::vector<bool> flags; };
    const Case cases[] = {
        { "every position captured",
          { { "initialGainPosition", "0.48" }, { "bpos", "0.3" }, { "mpos", "0.6" }, { "tpos", "0.7" }, { "powerampInit", "0.5" },
            { "capEnabled", "1" }, { "hasPoweramp", "yes" } },
          { 4.8f, 3.0f, 6.0f, 7.0f, 5.0f }, { true, false, true } },
        { "gain and master only", { { "initialGainPosition", "0.35" }, { "powerampInit", "0.6" } },
          { 3.5f, 5.0f, 5.0f, 5.0f, 6.0f }, { false, false, false } },
    };

    for (const auto& c : cases)
    {
        Fixture f;
        f.settings = c.settings;
        ProfilePlayer p;
        Load load;
        load.into (p, f.write());

        ASSERT_EQ (load.controls.size(), 5u) << c.name;
        for (size_t i = 0; i < 5; ++i)
            EXPECT_NEAR (load.controls[i], c.controls[i], 1e-6f) << c.name << " control " << i;
        EXPECT_EQ (std::vector<bool> (load.flags, load.flags + 3), c.flags) << c.name;

        // The amp stands at the captured positions.
        EXPECT_EQ (p.amp.bass * 10.0f, load.controls[1]) << c.name;
        EXPECT_EQ (p.amp.treble * 10.0f, load.controls[3]) << c.name;
        // Gain is read from the left core and master from the right, so a load that set up just
        // one core would show in one of the two.
        EXPECT_EQ (p.amp.left.gainPosition * 10.0f, load.controls[0]) << c.name;
        EXPECT_EQ (p.amp.right.masterPosition * 10.0f, load.controls[4]) << c.name;
        EXPECT_EQ (load.description.name, "Test") << c.name;
        EXPECT_EQ (load.picture.get().getWidth(), 4) << c.name;
    }

    // No callback and no flags array.
    ProfilePlayer p;
    DescriptionHolder description;
    vandrel::EncodedPicture picture;
    const auto bytes = Fixture {}.write();
    // An empty function and a null flags pointer mean the caller does not want those results. The
    // load itself must still succeed.
    p.loadFromMemory (bytes.data(), bytes.size(), description, picture, {}, false, nullptr);
    EXPECT_TRUE (p.loaded.load());
}

TEST (ProfilePlayer, EveryLoadReplacesEverySetting)
{
    Fixture full;
    // Of the fields compared by settingsFields, triodeNegativeDrive is the one not given a value
    // here.
    full.settings = {
        { "initialGainPosition", "0.3" }, { "maxGain", "30" }, { "capEnabled", "1" }, { "capFreq", "7000" },
        { "tonestackEnabled", "1" }, { "bpos", "0.2" }, { "mpos", "0.3" }, { "tpos", "0.4" }, { "inputTrimDB", "-6" },
        { "hasPoweramp", "1" }, { "powerampMax", "12" }, { "powerampBias", "0.2" }, { "powerampInit", "0.7" },
        { "powerampCap", "120" }, { "compensation", "0.5" }, { "hasPresenceAndDepth", "1" }, { "presFreq", "7000" },
        { "depthFreq", "120" }, { "presMax", "9" }, { "depthMax", "3" },
    };

    ProfilePlayer p;
    Load first;
    first.into (p, full.write());
    EXPECT_EQ (p.compensation, 0.5f);
    EXPECT_TRUE (p.settings.hasPresenceAndDepth);

    Load second;
    second.into (p, Fixture {}.write());
    // A setting missing from the second snapshot must fall back to its default and not keep the
    // first one's value: compensation goes from 0.5 back to 1.
    EXPECT_EQ (settingsFields (p.settings), settingsFields (ModellingDSP::BrastokDSP::AmpCoreSettings {}));
    EXPECT_EQ (p.compensation, 1.0f);
}

TEST (ProfilePlayer, CompensationScalesTheOutputAfterTheOutputResponse)
{
    const auto input = noise (2, 4096, 2);
    std::vector<juce::AudioBuffer<float>> outputs;

    // Both passes use the same input and a fresh player, so compensation is the sole difference
    // between the two outputs.
    for (const char* compensation : { "0.5862103700637817", "1.0" })
    {
        Fixture f;
        f.settings = { { "compensation", compensation }, { "maxGain", "18" }, { "capEnabled", "1" } };
        ProfilePlayer p;
        Load load;
        load.into (p, f.write());
        p.prepare (spec48);

        auto audio = input;
        run (p, audio);
        outputs.push_back (audio);
    }

    double energy = 0.0;
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < input.getNumSamples(); ++i)
        {
            const float scaled = outputs[0].getSample (c, i), plain = outputs[1].getSample (c, i);
            // The tolerance follows the sample: for a plain value of 0.5 it is about 5e-7. The
            // small constant keeps it above zero where the plain output is silent.
            ASSERT_NEAR (scaled, 0.5862103700637817 * plain, 1e-6 * std::abs (plain) + 1e-12) << c << " " << i;
            energy += (double) plain * plain;
        }
    // Two silent outputs would also satisfy the ratio, so the energy has to prove there was a
    // signal.
    EXPECT_GT (energy, 1.0) << "the chain plays";
}

TEST (ProfilePlayer, ALoadSetsTheCoresFiltersForTheirRate)
{
    // Frequencies above 20000 Hz are expected to be held at 20000. The first case shows this for
    // the cap filter, the second for the master filter.
    struct Case { const char* capFreq; float expectedCap; const char* powerampCap; float expectedMaster; };
    const Case cases[] = {
        { "30000", 20000.0f, "120", 120.0f },
        { "7000", 7000.0f, "25000", 20000.0f },
    };

    for (const auto& c : cases)
    {
        ProfilePlayer p;
        // Preparing first makes the rate known, so the load itself has to compute the coefficients
        // for 48 kHz.
        p.prepare (spec48);
        // Switched on by hand so that the load has something to clear in both cores.
        for (auto* core : { &p.amp.left, &p.amp.right })
            core->capLowCut = true;

        Fixture f;
        // hasPoweramp is not given, yet the master filter is still expected to follow powerampCap.
        f.settings = { { "capEnabled", "1" }, { "capFreq", c.capFreq }, { "powerampCap", c.powerampCap } };
        Load load;
        load.into (p, f.write());

        ModellingDSP::BrastokDSP::OnePoleSection cap, master;
        cap.setup (c.expectedCap, 48000.0f);
        master.setup (c.expectedMaster, 48000.0f);

        for (auto* core : { &p.amp.left, &p.amp.right })
        {
            EXPECT_TRUE (core->capEnabled) << c.capFreq;
            EXPECT_FALSE (core->capLowCut) << c.capFreq;
            EXPECT_EQ (std::tuple (core->capOnePole.a, core->capOnePole.b), std::tuple (cap.a, cap.b)) << c.capFreq;
            EXPECT_EQ (std::tuple (core->masterOnePole.a, core->masterOnePole.b), std::tuple (master.a, master.b)) << c.powerampCap;
        }
    }
}

TEST (ProfilePlayer, AMonoBlockRunsTheLeftCoreOnly)
{
    Fixture f;
    f.settings = { { "capEnabled", "1" }, { "hasPoweramp", "1" } };
    ProfilePlayer p;
    Load load;
    load.into (p, f.write());
    p.prepare ({ 48000.0, 64, 1 });

    // Filter memory moves when a core processes signal, which makes it a trace of whether that
    // core ran.
    const auto coreState = [] (const ModellingDSP::BrastokDSP::AmpCore& core) {
        return std::tuple (core.capOnePole.state, core.preampDcBlocker.x1, core.preampDcBlocker.y1, core.powerDcBlocker.y1);
    };
    // Taken after the load and prepare, so that the block alone can account for a difference.
    const auto rightBefore = coreState (p.amp.right);
    const auto leftBefore = coreState (p.amp.left);

    auto audio = noise (1, 512, 3);
    run (p, audio);

    EXPECT_EQ (coreState (p.amp.right), rightBefore);
    EXPECT_NE (coreState (p.amp.left), leftBefore);
}
