/*
 * Checks the amplifier units whose snapshots are compiled into the program, from the embedded
 * bytes to the sound at the output. Units come from the built-in gear factory and run either in a
 * GearUnitRig slot, which delivers knob values, or directly beside a reference chain built from
 * the same snapshot, so that trim and filter show up as the difference between the two. The last
 * test also takes in the player that loads snapshot files and runs the units under an allocation
 * guard. JUCE has to be initialised before a unit is made and must outlive it, so each test
 * declares that first.
 */
#include "gear/GearLayoutTable.h"
#include "gear/GearCatalogue.h"
#include "gui/ImageDecoding.h"
#include "players/snapshot/SnapshotProcessor.h"
#include "players/snapshot/TessmarkExtraProcessor.h"
#include "resources/EmbeddedFiles.h"
#include "resources/SnapshotFiles.h"
#include "tests/players/SnapshotFixtures.h"
#include "tests/support/AllocGuard.h"
#include "tests/support/GearUnitRig.h"
#include "tests/support/TestFolders.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <cmath>

using namespace vandrel::test::snapshots;
using vandrel::test::GearUnitRig;

namespace
{
// Members are built in this order and destroyed in reverse, so JUCE is up before the folders are
// set and still there when they go.
struct Rig
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const vandrel::test::ScopedXdgFolders folders;
};

// Makes a unit by its factory name and hands it out as its concrete type, so tests can reach the
// chain and the trim. An unknown name or another type records a failure and gives null.
std::unique_ptr<TessmarkExtraProcessor> makeUnit (const char* name)
{
    auto unit = RadeRedavuvo2::builtInGearFactory().create (name);
    auto* embedded = dynamic_cast<TessmarkExtraProcessor*> (unit.get());
    EXPECT_NE (embedded, nullptr) << name;
    if (embedded == nullptr)
        return nullptr;
    // Ownership moves only after the cast has succeeded; until then the first pointer still
    // destroys the unit. Both pointers refer to the same object.
    unit.release();
    return std::unique_ptr<TessmarkExtraProcessor> (embedded);
}

const vandrel::resources::EmbeddedFile& snapshotOf (const char* name)
{
    const auto* file = vandrel::resources::findEmbeddedFile (juce::String (name) + ".ZQSnapshot");
    EXPECT_NE (file, nullptr) << name;
    return *file;
}

// Amplitude of the `hz` component over the last `length` samples of channel 0.
double amplitudeAt (const juce::AudioBuffer<float>& buffer, double hz, double rate, int length)
{
    const int start = buffer.getNumSamples() - length;
    double re = 0.0, im = 0.0;
    for (int i = 0; i < length; ++i)
    {
        // Phase counts from the start of the window, which does no harm as only the magnitude is
        // returned. The window should hold whole periods: 9600 samples at 48 kHz are 200 periods
        // at 1 kHz and 6 at 30 Hz.
        const double phase = juce::MathConstants<double>::twoPi * hz * i / rate;
        re += buffer.getSample (0, start + i) * std::cos (phase);
        im += buffer.getSample (0, start + i) * std::sin (phase);
    }
    // A sine of amplitude A correlated with itself sums to A x length / 2, which the factor 2 /
    // length undoes.
    return 2.0 * std::sqrt (re * re + im * im) / length;
}

juce::AudioBuffer<float> sine (double hz, double rate, int length, float amplitude)
{
    juce::AudioBuffer<float> b (2, length);
    for (int i = 0; i < length; ++i)
        for (int c = 0; c < 2; ++c)
            b.setSample (c, i, amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * hz * i / rate));
    return b;
}

bool allFinite (const juce::AudioBuffer<float>& b)
{
    for (int c = 0; c < b.getNumChannels(); ++c)
        for (int i = 0; i < b.getNumSamples(); ++i)
            if (! std::isfinite (b.getSample (c, i)))
                return false;
    return true;
}
} // namespace

TEST (EmbeddedSnapshotUnits, TheirCompiledInSnapshots)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    // Same order as RadeRedavuvo2::snapshotUnits, because the loop uses one index for both.
    const std::pair<const char*, size_t> sizes[] = { { "Benmel", 10048 }, { "Gelex", 10048 }, { "Kunsor", 10048 },
                                                     { "Letmek", 10304 }, { "Razel", 10048 } };
    std::vector<std::vector<float>> outputs;

    for (size_t i = 0; i < std::size (sizes); ++i)
    {
        const auto [name, bytes] = sizes[i];
        const auto& file = snapshotOf (name);
        EXPECT_EQ (file.size, bytes) << name;
        EXPECT_EQ ((int) file.size, RadeRedavuvo2::snapshotUnits[i].snapshotBytes) << name;

        ProfilingPlayer::SnapshotHeader header;
        ASSERT_TRUE (ProfilingPlayer::readSnapshotHeader (file.data, file.size, ProfilingPlayer::SnapshotSource::memory, header)) << name;
        EXPECT_EQ (header.description, ProfilingPlayer::DescriptionHolder {}) << name << ": an empty Info";
        EXPECT_EQ (header.pictureSize, 128u) << name;
        // The header gives the picture as an offset and a size within the file, so a wrong offset
        // shows up here as bytes that do not decode.
        EXPECT_TRUE (ImageDecoding::decode (file.data + header.pictureOffset, header.pictureSize).isValid()) << name;

        const auto content = ProfilingPlayer::readSnapshot (file.data, file.size, ProfilingPlayer::SnapshotSource::memory);
        ASSERT_TRUE (content.has_value()) << name;
        EXPECT_EQ (content->sampleRate, 44100) << name;
        // Has to stop the test if it fails: the comparison and the copy below read 1024 samples
        // through a bare pointer.
        ASSERT_EQ (content->output.getNumSamples(), 1024) << name;
        EXPECT_EQ (content->input.getNumSamples(), 1024) << name;

        const auto* out = content->output.getReadPointer (0);
        // Compares with each response kept so far, so two names that lead to the same capture are
        // caught.
        for (const auto& other : outputs)
            EXPECT_FALSE (std::equal (other.begin(), other.end(), out)) << name << ": one response per model";
        // Copied, because content and its buffer end with this pass of the loop.
        outputs.emplace_back (out, out + 1024);
    }
}

TEST (EmbeddedSnapshotUnits, NamesTrimsAndTheSettingsTheirSnapshotsLoad)
{
    Rig rig;
    struct Case { const char* name; const char* pack; float maxGain, powerampMax, capFreq, trimDb, capturedGain; };
    // trimDb is turned into a linear factor below, so -2 dB becomes about 0.794. capturedGain is
    // on the chain's scale of 0 to 1, not the knob's 0 to 10, and Letmek's differs from the
    // others.
    const Case cases[] = {
        { "Benmel", "BENMEL", 25, 12, 7000, -2, 0.5f },  { "Gelex", "GELEX", 23, 6, 8500, -5, 0.5f },
        { "Kunsor", "KUNSOR", 18, 10, 7000, -7, 0.5f }, { "Letmek", "LETMEK", 38, 16, 7000, -10, 0.48f },
        { "Razel", "RAZEL", 10, 22, 6000, -12, 0.5f },
    };

    for (const auto& c : cases)
    {
        auto unit = makeUnit (c.name);
        ASSERT_NE (unit, nullptr);
        EXPECT_EQ (unit->getName(), c.name);
        EXPECT_EQ (unit->getPackName(), c.pack);
        auto* manager = unit->getDirtManager();
        EXPECT_EQ (manager->parameterState.state.getType().toString(), c.name);
        // The order matters, since ids are compared by index. Only these leading nine are checked,
        // so ids after them may change freely.
        const juce::StringArray first { "power", "gain", "presence", "depth", "master", "bass", "mid", "treble", "tone" };
        for (int i = 0; i < first.size(); ++i)
            EXPECT_EQ (manager->parameterIds[i], first[i]) << c.name;

        const auto& chain = unit->getChain();
        // The settings below are worth comparing only once a snapshot is in the chain, so this
        // stops the test.
        ASSERT_TRUE (chain.loaded.load()) << c.name;
        EXPECT_EQ (chain.settings.maxGain, c.maxGain) << c.name;
        EXPECT_EQ (chain.settings.powerampMax, c.powerampMax) << c.name;
        EXPECT_EQ (chain.settings.capFreq, c.capFreq) << c.name;
        EXPECT_EQ (chain.compensation, 1.0f) << c.name;
        EXPECT_FLOAT_EQ (unit->getLevelTrim(), std::pow (10.0f, c.trimDb / 20.0f)) << c.name;

        // Nothing pushed: the knobs read 5, the chain stands at the capture's positions.
        EXPECT_EQ (manager->parameterState.getRawParameterValue ("gain")->load(), 5.0f) << c.name;
        EXPECT_FLOAT_EQ (chain.amp.left.gainPosition, c.capturedGain) << c.name;
    }
    // A number written out, 10^(-12/20) = 0.2512, so the trim is also checked without the formula
    // used in the loop.
    EXPECT_NEAR (makeUnit ("Razel")->getLevelTrim(), 0.2512f, 1e-4f);
}

TEST (EmbeddedSnapshotUnits, KnobsMapOntoTheChain)
{
    Rig rig;
    // The probe picks the field of the chain that a knob should move. Some read the left side and
    // some the right, so knobs are seen to reach both.
    struct Case { const char* name; const char* id; float value; std::function<float (const ProfilingPlayer::ProfilePlayer&)> probe; float expected; };
    const auto presence = [] (const ProfilingPlayer::ProfilePlayer& p) { return p.amp.left.presenceGain; };
    const auto depth = [] (const ProfilingPlayer::ProfilePlayer& p) { return p.amp.right.depthGain; };
    // Gain, master and the tone controls are the knob divided by 10. Presence and depth are
    // factors with 1 at the middle: the lower half is linear, so 2.5 gives 0.5 and 0 gives 0,
    // while the top stands for a boost in dB, 1.99526 being +6 dB for Gelex and 10^(9/20) being +9
    // dB for Letmek.
    const Case cases[] = {
        { "Gelex", "presence", 0.0f, presence, 0.0f },
        { "Gelex", "presence", 5.0f, presence, 1.0f },
        { "Gelex", "presence", 10.0f, presence, 1.99526f },
        { "Gelex", "presence", 2.5f, presence, 0.5f },
        { "Letmek", "depth", 10.0f, depth, std::pow (10.0f, 9.0f / 20.0f) },
        { "Letmek", "depth", 0.0f, depth, 0.0f },
        { "Kunsor", "gain", 7.0f, [] (const ProfilingPlayer::ProfilePlayer& p) { return p.amp.right.gainPosition; }, 0.7f },
        { "Kunsor", "master", 2.0f, [] (const ProfilingPlayer::ProfilePlayer& p) { return p.amp.left.masterPosition; }, 0.2f },
        { "Razel", "bass", 1.0f, [] (const ProfilingPlayer::ProfilePlayer& p) { return p.amp.bass; }, 0.1f },
        { "Razel", "treble", 9.0f, [] (const ProfilingPlayer::ProfilePlayer& p) { return p.amp.treble; }, 0.9f },
    };

    for (const auto& c : cases)
    {
        auto unit = makeUnit (c.name);
        GearUnitRig slot (*unit);
        slot.prepare (48000.0, 64);
        slot.set (c.id, c.value);
        // A block is played between setting the knob and reading the chain, so the value has gone
        // through the slot's normal processing.
        slot.playNoise (1, 64);
        EXPECT_NEAR (c.probe (unit->getChain()), c.expected, 1e-4f) << c.name << " " << c.id << " " << c.value;
    }
}

TEST (EmbeddedSnapshotUnits, PowerToneTrimAndFilterAtTheOutput)
{
    Rig rig;
    constexpr double rate = 48000.0;
    const juce::dsp::ProcessSpec spec { rate, 256, 2 };

    // Power off: the block passes unchanged, without trim or filter. "tone" changes nothing.
    for (auto* name : { "Benmel", "Gelex", "Kunsor", "Letmek", "Razel" })
    {
        auto a = makeUnit (name), b = makeUnit (name);
        GearUnitRig slotA (*a), slotB (*b);
        slotA.prepare (rate, 256);
        slotB.prepare (rate, 256);
        // Only the second unit has its tone knob moved. Both get the same noise, so any difference
        // in the output comes from that knob.
        slotB.set ("tone", 0.0f);
        const auto input = noise (2, 4096, 11);
        auto outA = input, outB = input;
        slotA.runInBlocks (outA, { 256 });
        slotB.runInBlocks (outB, { 256 });
        EXPECT_TRUE (sameSamples (outA, outB)) << name << ": tone";

        // The same unit goes on after 4096 samples of playing, so nothing left over from them may
        // leak into the bypassed blocks.
        slotA.set ("power", 0.0f);
        auto bypassed = input;
        slotA.runInBlocks (bypassed, { 256 });
        EXPECT_TRUE (sameSamples (bypassed, input)) << name << ": power";
    }

    // Benmel: its chain at -2 dB, the filter off.
    {
        auto unit = makeUnit ("Benmel");
        const auto& file = snapshotOf ("Benmel");
        // Built from the same embedded bytes and the same spec as the unit, so it gives the unit's
        // sound before trim and filter.
        auto chain = referenceChain (file.data, file.size, ProfilingPlayer::SnapshotSource::memory, spec, false);
        unit->prepare (spec);
        const auto input = noise (2, 8192, 12);
        auto played = input, expected = input;
        run (*unit, played, 256);
        run (*chain, expected, 256);
        const float trim = std::pow (10.0f, -2.0f / 20.0f);
        // A factor of about 0.794 on each sample. A filter left on would change the samples by
        // more than a constant factor and fail here.
        for (int i = 0; i < input.getNumSamples(); ++i)
            ASSERT_FLOAT_EQ (played.getSample (1, i), expected.getSample (1, i) * trim) << i;
    }

    // Razel: -12 dB against its chain at 1 kHz, the high-pass at 110 Hz at least 18 dB further down at 30 Hz.
    double relativeDb[2] {};
    const double frequencies[] = { 1000.0, 30.0 };
    for (int k = 0; k < 2; ++k)
    {
        // Unit and reference are made anew for each frequency, so no filter or amplifier state
        // carries over from the other tone.
        auto unit = makeUnit ("Razel");
        const auto& file = snapshotOf ("Razel");
        auto chain = referenceChain (file.data, file.size, ProfilingPlayer::SnapshotSource::memory, spec, false);
        unit->prepare (spec);
        const auto input = sine (frequencies[k], rate, 48000, 0.05f);
        auto played = input, expected = input;
        run (*unit, played, 256);
        run (*chain, expected, 256);
        // Dividing by the reference cancels the chain's own response at that frequency and leaves
        // trim and high-pass. Only the last 9600 of 48000 samples count, after the start has
        // settled.
        relativeDb[k] = 20.0 * std::log10 (amplitudeAt (played, frequencies[k], rate, 9600) / amplitudeAt (expected, frequencies[k], rate, 9600));
    }
    EXPECT_NEAR (relativeDb[0], -12.0, 0.5);
    // With the trim near -12 dB this asks for about -30 dB or less. A first-order high-pass at 110
    // Hz would take off only about 11.6 dB at 30 Hz, so the slope has to be steeper.
    EXPECT_LE (relativeDb[1], relativeDb[0] - 18.0);
}

TEST (EmbeddedSnapshotUnits, Layouts)
{
    for (auto* name : { "Benmel", "Gelex", "Kunsor", "Letmek", "Razel" })
    {
        const auto xml = juce::parseXML (GearLayouts::find (name));
        ASSERT_NE (xml, nullptr) << name;
        // Only direct children of the layout are walked, so a knob nested inside another element
        // would not be counted.
        juce::StringArray knobs;
        int toggles = 0;
        for (auto* e : xml->getChildIterator())
        {
            if (e->hasTagName ("knob"))
                knobs.add (e->getStringAttribute ("id"));
            if (e->hasTagName ("toggle"))
            {
                ++toggles;
                EXPECT_EQ (e->getStringAttribute ("id"), "power") << name;
            }
        }
        EXPECT_EQ (toggles, 1) << name;
        EXPECT_EQ (knobs.contains ("depth"), juce::String (name) == "Gelex" || juce::String (name) == "Letmek") << name;
        // Tone stays a parameter, and the output test shows that it changes nothing, so the layout
        // must not offer a knob for it.
        EXPECT_FALSE (knobs.contains ("tone")) << name;
        // Six knobs are common to all five layouts, and depth makes the seventh for Gelex and
        // Letmek.
        EXPECT_EQ (knobs.size(), knobs.contains ("depth") ? 7 : 6) << name;
    }

    const auto gelex = juce::parseXML (GearLayouts::find ("Gelex"));
    auto* power = gelex->getChildByName ("toggle");
    // Compares the four attributes as one rectangle, so a failure shows the whole position and
    // size.
    EXPECT_EQ (juce::Rectangle<int> (power->getIntAttribute ("x"), power->getIntAttribute ("y"), power->getIntAttribute ("w"),
                                     power->getIntAttribute ("h")),
               juce::Rectangle<int> (693, 339, 72, 59));
}

// Every snapshot unit at each rate, oversampling choice and channel count: finite output, and nothing
// allocated by a block, parameter delivery, a snapshot swap or the unit leaving its slot.
TEST (SnapshotUnits, EveryUnitRateChoiceAndChannelCountPlaysFiniteWithoutAllocating)
{
    Rig rig;
    const bool guard = vandrel::test::AllocGuard::available();
    // Lies under the config folder of this test's own rig, not that of the user running it.
    const auto snapshots = rig.folders.configHome().getChildFile ("Brastok/Snapshots");
    snapshots.createDirectory();
    // The lambda is called on the spot to build a fixture with one changed setting, and its bytes
    // are saved as a second snapshot to swap to.
    const auto other = save (snapshots, "Other.ZQSnapshot", [] { Fixture f; f.settings = { { "hasPoweramp", "1" } }; return f; }().write());

    for (auto* name : { "SnapshotPlayer", "Benmel", "Gelex", "Kunsor", "Letmek", "Razel" })
        for (const double rate : { 44100.0, 48000.0, 96000.0 })
        {
            auto unit = RadeRedavuvo2::builtInGearFactory().create (name);
            // Null for units of another type. Those get a gain change for each choice instead of
            // the snapshot swap.
            auto* player = dynamic_cast<SnapshotProcessor*> (unit.get());
            GearUnitRig slot (*unit);
            slot.prepare (rate, 256);
            // At least 0.45 seconds of sound, rounded up: 0.45 x 48000 / 256 is 84.4, so 85
            // blocks. This gives a snapshot swap time to finish while blocks are being played.
            const int blocks = (int) (0.45 * rate / 256) + 1;

            // Stereo comes first and mono follows on the same prepared unit, so a change of
            // channel count without a new prepare is covered.
            for (const int channels : { 2, 1 })
                for (int choice = 0; choice < 4; ++choice)
                {
                    slot.oversamplingChoice = choice;
                    // The load is requested outside the guard, as reading a file may allocate. The
                    // blocks that follow carry out the swap and are guarded.
                    if (player != nullptr && choice == 2)
                        ASSERT_TRUE (player->getPlayer().loadSnapshotFile (other.getFullPathName(), {}, {}, true));
                    if (player == nullptr)
                        slot.set ("gain", 2.0f + (float) choice);

                    juce::AudioBuffer<float> buffer (channels, 256);
                    for (int b = 0; b < blocks; ++b)
                    {
                        // Filled before the guarded call, because making the noise buffer
                        // allocates. The seed changes with the block, so the input does not repeat
                        // within a run.
                        buffer = vandrel::test::noiseBuffer (channels, 256, 0.3f, (unsigned) b + 1);
                        if (guard)
                            EXPECT_NO_ALLOCATION (slot.run (buffer));
                        else
                            slot.run (buffer);
                        ASSERT_TRUE (allFinite (buffer)) << name << " " << rate << " choice " << choice << " channels " << channels;
                    }
                }

            // The slot rig is not used here: the unit is told directly that it is leaving, and
            // this must not allocate either.
            if (guard)
                EXPECT_NO_ALLOCATION (unit->gearRemoved());
            // A swap still pending would mean that the guarded blocks never carried it out and the
            // allocation result says nothing about it.
            if (player != nullptr)
                EXPECT_FALSE (player->getPlayer().switcher.fadePending.load()) << "the swap ran under the guard";
        }
}
