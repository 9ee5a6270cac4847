/*
 * Drives the cabinet loader through naming, loading, rendering, saving and destruction. loadCab
 * looks a name up through the cache file, a worker does the loading, and its results are handed to
 * the message thread, so a test calls settle before it looks at them. Position, microphone and
 * room changes raise a flag that a processed block turns into a posted regeneration; counters of
 * posted and finished ones show what happened. Each test first sets up JUCE, directly or through
 * CabinetFolders, which also writes the cabinets and their cache.
 */
#include "cabinet/Cab3DComponent.h"
#include "cabinet/CabFileCache.h"
#include "cabinet/CabLoaderProcessor.h"
#include "core/ZevoZeveviz.h"
#include "gear/GearCatalogue.h"
#include "tests/support/AllocGuard.h"
#include "tests/support/CabFixtures.h"
#include "tests/support/CostMeter.h"
#include "tests/support/GearUnitRig.h"
#include "tests/support/TestFolders.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <thread>

using vandrel::test::GearUnitRig;

namespace
{
// Runs the message loop on the calling thread for the given time, which is what executes callbacks
// that other threads have queued.
void pump (int ms = 1)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
}

// Waits until the unit's worker has nothing left, then lets the message thread run what the worker handed it.
bool settle (CabLoaderProcessor& unit)
{
    auto& p = unit.internal.processing;
    // Gives up after 20,000 rounds of about a millisecond and returns false, so a stuck worker
    // fails the test instead of hanging it.
    for (int i = 0; i < 20000; ++i)
    {
        // Both are asked because a regeneration has a flag of its own beside the worker's state.
        if (p.worker.isIdle() && ! p.regenRunning.load())
        {
            // The worker can become idle just after queueing its result, so the loop runs once
            // more before the caller looks at the unit.
            pump (5);
            return true;
        }
        pump (1);
    }
    return false;
}

// The parameter stores a value from 0 to 1; this converts it back to the units in which the tests
// set it.
float parameter (CabLoaderProcessor& unit, const char* id)
{
    auto* p = unit.manager->parameterState.getParameter (id);
    return p->convertFrom0to1 (p->getValue());
}

// A cabinet whose response is a short decaying click, so that different cabinets sound different.
juce::MemoryBlock cabinetFile (const juce::String& name, int speakers, const juce::String& parent = {}, int length = 600)
{
    // Sample i is exp(-0.02 i), times 1 for even and -0.5 for odd positions, times speakers / 4.
    // With two speakers the first is 0.5 and the second about -0.245. By the end of 600 samples
    // the click has all but died away.
    std::vector<float> samples ((size_t) length);
    for (int i = 0; i < length; ++i)
        samples[(size_t) i] = std::exp (-0.02f * (float) i) * (i % 2 == 0 ? 1.0f : -0.5f) * (float) speakers / 4.0f;
    return vandrel::test::cabPayload (vandrel::test::cabSettings (name, speakers, parent), samples, 44100,
                                      juce::MemoryBlock ("icon", 4));
}

// User folders with three cabinets ("Alpha" four speakers and "Beta" two, as files; "Gamma", one speaker, in
// pack "P") and the cache file listing them.
struct CabinetFolders
{
    // Members are built in this order and destroyed in reverse, so JUCE is up before the folders
    // are made and is still up while they are removed. The constructor body runs after both, which
    // is why it can ask for the cabinet folder.
    juce::ScopedJuceInitialiser_GUI juce;
    vandrel::test::ScopedXdgFolders folders;
    // Stays true here, so a rebuild is not told to stop early.
    std::atomic<bool> keepGoing { true };

    CabinetFolders()
    {
        const auto cabs = CabFileCache::userCabsFolder();
        vandrel::test::writeBytes (cabs.getChildFile ("Alpha.zqcabnew"), cabinetFile ("Alpha", 4));
        vandrel::test::writeBytes (cabs.getChildFile ("Beta.zqcabnew"), cabinetFile ("Beta", 2));
        vandrel::test::writeBytes (cabs.getChildFile ("P.zqcabpacknew"),
                                   vandrel::test::plainPack ({ { "Gamma.zqcab", cabinetFile ("Gamma", 1, "P") } }, {}, "ZQCABNEW", "P"));
        rebuild();
    }

    // A cabinet file written later is not found by loadCab until this has run again, because names
    // are looked up in the cache file and not in the folder.
    void rebuild()
    {
        CabFileCache cache;
        cache.rebuild (keepGoing);
    }
};

// The same seed gives the same samples, so separate units can be fed identical input.
juce::AudioBuffer<float> noise (int channels, int length, unsigned seed)
{
    return vandrel::test::noiseBuffer (channels, length, 0.2f, seed);
}
} // namespace

TEST (CabLoader, IdentityLayoutAndParameters)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const auto unit = RadeRedavuvo2::builtInGearFactory().create ("CabLoader");
    ASSERT_NE (dynamic_cast<CabLoaderProcessor*> (unit.get()), nullptr);
    EXPECT_EQ (unit->getName(), "Cab Loader");
    // The default cabinet's name is there before the unit is prepared or a cabinet is loaded.
    EXPECT_EQ (unit->getCurrentItemName(), "Fenlis 4x12");
    EXPECT_NE (dynamic_cast<Cab3DComponent*> (unit->createCustomComponent()), nullptr);
    EXPECT_EQ (unit->getLatencySamples(), 0);

    const auto layout = juce::parseXML (unit->getGuiXml());
    ASSERT_NE (layout, nullptr);
    EXPECT_EQ (layout->getTagName(), "Components");
    // The layout holds the background and nothing else; the visible controls come from the custom
    // component created above.
    ASSERT_EQ (layout->getNumChildElements(), 1);
    const auto* background = layout->getChildElement (0);
    EXPECT_EQ (background->getTagName(), "background");
    for (auto [name, value] : { std::pair { "id", "AmpPanel" }, { "image", "" }, { "x", "0" }, { "y", "0" }, { "w", "922.0" }, { "h", "518.0" } })
    {
        EXPECT_TRUE (background->hasAttribute (name)) << name;
        // Compared as text, so "922.0" and "922" would differ.
        EXPECT_EQ (background->getStringAttribute (name), value) << name;
    }

    auto* manager = unit->getDirtManager();
    ASSERT_NE (manager, nullptr);
    EXPECT_EQ (manager->parameterState.state.getType().toString(), "CabLoader");
    struct Row { const char* id; const char* label; float min, max, def; bool isInt; };
    const Row rows[] = {
        { "x", "x", 0, 1, 0.25f, false }, { "y", "y", 0, 1, 0.25f, false }, { "mic", "mic", 0, 10, 1, true },
        { "is45", "is45", 0, 1, 0, true }, { "roomalgo", "roomalgo", 0, 7, 0, true }, { "room", "Room", 0, 100, 0, false },
        { "distance", "Distance", 0, 100, 0, false }, { "level", "Level", -120, 18, 0, false },
        { "lowpass", "Lowpass", 1200, 22000, 22000, false }, { "highpass", "Highpass", 20, 1000, 20, false },
        { "impact", "Impact", 0, 150, 0, false }, { "pan", "Pan", -100, 100, 0, false },
        { "impactalgo", "Impact Algorithm", 0, 5, 0, true }, { "power", "power", 0, 1, 1, true },
        { "phase", "phase", 0, 1, 0, true }, { "legacy", "legacy", 0, 2, 2, true },
    };
    // The table covers the first 16 parameters, in order; another 20 follow it, 36 in total.
    ASSERT_EQ (manager->parameterIds.size(), (int) std::size (rows) + 20);
    for (int i = 0; i < (int) std::size (rows); ++i)
    {
        const auto& r = rows[i];
        EXPECT_EQ (manager->parameterIds[i], r.id);
        EXPECT_EQ (manager->parameterLabels[i], r.label) << r.id;
        auto* p = manager->parameterState.getParameter (r.id);
        ASSERT_NE (p, nullptr) << r.id;
        const auto range = p->getNormalisableRange();
        EXPECT_EQ (range.start, r.min) << r.id;
        EXPECT_EQ (range.end, r.max) << r.id;
        // The default is stored in the 0 to 1 form, and converting it back can round, hence the
        // tolerance.
        EXPECT_NEAR (p->convertFrom0to1 (p->getDefaultValue()), r.def, 1e-6f) << r.id;
        // A step of exactly 1 is what marks a whole-number parameter here.
        EXPECT_EQ (range.interval == 1.0f, r.isInt) << r.id;
    }
}

TEST (CabLoader, FirstPrepareRendersTheDefaultCabinetAndFadesItIn)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    CabLoaderProcessor fresh, settled;
    // Both units get the same treatment, except that the second later runs through silence first.
    GearUnitRig a (fresh), b (settled);
    a.prepare (44100.0, 512);
    b.prepare (44100.0, 512);

    EXPECT_EQ (fresh.getCurrentItemName(), "Fenlis 4x12");
    EXPECT_EQ (fresh.getPackName(), "");
    EXPECT_EQ (fresh.internal.processing.speakerCount.load(), 4);
    EXPECT_TRUE (fresh.internal.processing.convolver.loaded.load()) << "the default plays from the first block";
    const auto distances = fresh.internal.processing.getSpeakerDistances();
    // The square root of 2, the diagonal of a unit square.
    EXPECT_FLOAT_EQ (distances[3], 1.4142135f);

    // One unit's fade has run through silence; the other starts with the signal. Both render the same response,
    // so the fresh one's output is the settled one's times a ramp from 0 to 1 over 0.2 s (8820 samples).
    juce::AudioBuffer<float> silence (2, 10240);
    silence.clear();
    b.runInBlocks (silence, { 512 });

    auto rampInput = noise (2, 10240, 3);
    auto faded = rampInput, steady = rampInput;
    a.runInBlocks (faded, { 512 });
    b.runInBlocks (steady, { 512 });

    EXPECT_GT (steady.getMagnitude (0, 0, 10240), 0.05f) << "the cabinet sounds";
    // A step of 7 does not divide the block length, so the checked samples fall at changing places
    // within the blocks.
    for (int i = 0; i < 10240; i += 7)
    {
        // Sample 0 already has gain 1/8820, sample 4409 has exactly one half, and from sample 8819
        // on the gain is 1.
        const float gain = std::min (1.0f, (float) (i + 1) / 8820.0f);
        ASSERT_NEAR (faded.getSample (0, i), gain * steady.getSample (0, i), 1e-5f) << i;
    }
    EXPECT_EQ (fresh.internal.processing.regenerationsPosted.load(), 0) << "nothing changed since the default was rendered";
}

TEST (CabLoader, WhichParametersAskForANewResponse)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    CabLoaderProcessor unit;
    GearUnitRig rig (unit);
    rig.prepare (48000.0, 256);

    struct Case { const char* id; float value; bool regenerates; };
    // Each value differs from the parameter's default, as setting the same value again would be no
    // change. The first eight shape the response itself; the other eight act on the signal outside
    // it.
    const Case cases[] = {
        { "x", 0.6f, true }, { "y", 0.7f, true }, { "mic", 4, true }, { "is45", 1, true }, { "room", 30, true },
        { "distance", 40, true }, { "roomalgo", 3, true }, { "legacy", 1, true },
        { "level", -6, false }, { "lowpass", 5000, false }, { "highpass", 200, false }, { "pan", 30, false },
        { "impact", 50, false }, { "impactalgo", 2, false }, { "power", 0, false }, { "phase", 1, false },
    };
    auto& p = unit.internal.processing;
    for (const auto& c : cases)
    {
        // Cleared before each case, or a flag raised by an earlier parameter would count for this
        // one.
        p.regenerate = false;
        rig.set (c.id, c.value);
        // Delivers the change without running a block, so nothing takes the flag down before it is
        // checked.
        unit.deliverPendingParameterChanges();
        EXPECT_EQ (p.regenerate.load(), c.regenerates) << c.id;
    }
    EXPECT_FLOAT_EQ (p.micX.load(), 0.6f);
    // The parameter runs from 0 to 100 and the engine uses fractions, so the 30 set above arrives
    // as 0.3.
    EXPECT_FLOAT_EQ (p.room.load(), 0.3f);
    EXPECT_FLOAT_EQ (p.distance.load(), 0.4f);
    EXPECT_EQ (p.legacyMode.load(), 1);
    EXPECT_TRUE (p.is45.load());
}

TEST (CabLoader, OutputChain)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const auto input = noise (2, 8192, 9);

    // The same unit setting twice, one with a change; output after the fade and any level ramp.
    const auto render = [&] (std::initializer_list<std::pair<const char*, float>> changes, int channels = 2) {
        CabLoaderProcessor unit;
        GearUnitRig rig (unit);
        rig.prepare (44100.0, 512, channels);
        // Thirty-two blocks, well past the 8820 samples of the fade-in, so the renders compared
        // below start at full gain.
        juce::AudioBuffer<float> silence (channels, 16384);
        silence.clear();
        rig.runInBlocks (silence, { 512 });
        for (auto [id, value] : changes)
            rig.set (id, value);
        juce::AudioBuffer<float> out (channels, 8192);
        // Channel 0 of the input goes to both sides, so a difference between left and right can
        // come only from the unit.
        for (int ch = 0; ch < channels; ++ch)
            out.copyFrom (ch, 0, input, 0, 0, 8192);
        rig.runInBlocks (out, { 512 });
        // None of the changes made here concerns the response, so the renders share the default
        // one and can be compared sample by sample.
        EXPECT_EQ (unit.internal.processing.regenerationsPosted.load(), 0);
        return out;
    };

    const auto plain = render ({});
    const auto inverted = render ({ { "phase", 1.0f } });
    // Exact from the first sample on: the sign flips at once, without a ramp, and costs no
    // rounding.
    for (int i = 0; i < 8192; ++i)
        ASSERT_EQ (inverted.getSample (0, i), -plain.getSample (0, i)) << i;

    const auto muted = render ({ { "level", -120.0f } });
    // Only the second half is measured, which leaves the first 4096 samples for the level to ramp
    // down.
    EXPECT_EQ (muted.getMagnitude (0, 4096, 4096), 0.0f) << "-120 dB is gain 0";

    const auto monoCentre = render ({}, 1), monoPanned = render ({ { "pan", 60.0f } }, 1);
    for (int i = 0; i < 8192; ++i)
        ASSERT_EQ (monoPanned.getSample (0, i), monoCentre.getSample (0, i)) << "pan leaves a mono block alone, " << i;

    const auto panned = render ({ { "pan", 60.0f } });
    // Panning towards the right must take at least a tenth off the left channel's peak.
    EXPECT_LT (panned.getMagnitude (0, 4096, 4096), 0.9f * plain.getMagnitude (0, 4096, 4096));

    // Power off: the input comes out unchanged, and no parameter asks the worker for anything.
    CabLoaderProcessor off;
    GearUnitRig rig (off);
    rig.prepare (44100.0, 512);
    rig.set ("power", 0.0f);
    auto through = input;
    for (int block = 0; block < 16; ++block)
    {
        // The position moves from 0 to 0.75 over the 16 blocks, so a unit that was switched on
        // would have reason to ask for a new response.
        rig.set ("x", 0.05f * (float) block);
        rig.run (through, block * 512, 512);
    }
    for (int i = 0; i < 8192; ++i)
        ASSERT_EQ (through.getSample (1, i), input.getSample (1, i)) << i;
    EXPECT_EQ (off.internal.processing.regenerationsPosted.load(), 0);

    // Before the first cabinet the chain is silent.
    GearProcessor owner;
    Cab3DDSP::Cab3DInternalProcessor engine (owner);
    // Prepares the stages alone and gives them no cabinet. The buffer starts full of noise, so a
    // silent result shows that the engine writes zeros and does not leave the input standing.
    engine.prepareStages ({ 44100.0, 512, 2 });
    auto silent = input;
    auto audio = juce::dsp::AudioBlock<float> (silent).getSubBlock (0, 512);
    engine.process (juce::dsp::ProcessContextReplacing<float> (audio));
    EXPECT_EQ (silent.getMagnitude (0, 0, 512), 0.0f);
}

TEST (CabLoader, BlockSplitsGiveTheSameOutput)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const auto input = noise (2, 4096, 4);
    std::vector<juce::AudioBuffer<float>> outputs;
    // One full block, single samples, and an uneven split whose parts add up to 7 + 300 + 64 + 141
    // = 512.
    for (auto sizes : { std::initializer_list<int> { 512 }, { 1 }, { 7, 300, 64, 141 } })
    {
        // A new unit for each split puts the fade-in inside the comparison: it has to advance by
        // samples and not by blocks.
        CabLoaderProcessor unit;
        GearUnitRig rig (unit);
        rig.prepare (48000.0, 512);
        auto out = input;
        rig.runInBlocks (out, sizes);
        outputs.push_back (out);
    }
    // The first output, made in full blocks, is the reference; the tolerance leaves room for sums
    // rounded differently.
    for (size_t k = 1; k < outputs.size(); ++k)
        for (int i = 0; i < 4096; ++i)
            ASSERT_NEAR (outputs[k].getSample (0, i), outputs[0].getSample (0, i), 1e-5f) << "split " << k << " at " << i;
}

TEST (CabLoader, ASweepRegeneratesAtMostOncePer2049SamplesAndEndsOnTheLastPosition)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    CabLoaderProcessor unit;
    GearUnitRig rig (unit);
    rig.prepare (44100.0, 512);
    auto& p = unit.internal.processing;
    // Preparing has already rendered the default, which counts as finished but was not posted, so
    // it is subtracted in the comparisons below.
    const int renderedAtPrepare = p.regenerationsFinished.load();

    juce::AudioBuffer<float> block (2, 512);
    float x = 0.0f;
    for (int i = 0; i < 100; ++i)
    {
        x = 0.01f * (float) i;
        rig.set ("x", x);
        block.clear();
        // Just the block is checked for allocations; the parameter is set outside, as the audio
        // thread must be able to ask for a response without allocating.
        EXPECT_NO_ALLOCATION (rig.run (block));
        // Posted minus finished is the number still under way, and a second one must wait for the
        // first.
        ASSERT_LE (p.regenerationsPosted.load() - (p.regenerationsFinished.load() - renderedAtPrepare), 1) << "posted while one ran, block " << i;
    }
    EXPECT_GE (p.regenerationsPosted.load(), 1);
    // 51,200 samples / 2049 gives 24 in whole numbers, and one more is allowed for the first, so
    // 25 at most.
    EXPECT_LE (p.regenerationsPosted.load(), 100 * 512 / 2049 + 1);

    // After the sweep the last change still comes through.
    for (int i = 0; i < 20000 && (p.regenerate.load() || p.regenRunning.load()); ++i)
    {
        block.clear();
        rig.run (block);
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
    ASSERT_TRUE (settle (unit));
    EXPECT_FALSE (p.regenerate.load());
    // The sweep ends at 0.99, so a response left over from an earlier position would fail here.
    EXPECT_FLOAT_EQ (p.getLastRendered().micX, x);
    EXPECT_EQ (p.regenerationsPosted.load(), p.regenerationsFinished.load() - renderedAtPrepare);
}

TEST (CabLoader, LoadingByName)
{
    CabinetFolders fixture;
    auto unit = std::make_unique<CabLoaderProcessor>();
    GearUnitRig rig (*unit);
    rig.prepare (44100.0, 512);
    auto& p = unit->internal.processing;

    // The prefix a saved state may carry is dropped before the lookup; a pack entry gives the pack's name.
    unit->loadCab ("Not Found : Alpha");
    // The name shows at once, before the worker has loaded the cabinet; the speaker count below
    // has to wait for settle.
    EXPECT_EQ (unit->getCurrentItemName(), "Alpha");
    ASSERT_TRUE (settle (*unit));
    EXPECT_EQ (p.speakerCount.load(), 4);
    EXPECT_EQ (unit->getPackName(), "");

    unit->loadCab ("Gamma");
    ASSERT_TRUE (settle (*unit));
    EXPECT_EQ (unit->getPackName(), "P");
    EXPECT_EQ (p.speakerCount.load(), 1);

    // Two quick loads: both run, the second stays.
    unit->loadCab ("Beta");
    unit->loadCab ("Alpha");
    ASSERT_TRUE (settle (*unit));
    EXPECT_EQ (unit->getCurrentItemName(), "Alpha");
    EXPECT_EQ (p.speakerCount.load(), 4);

    // An unknown name shows as not found, is saved so, and is looked up without the prefix once restored.
    unit->loadCab ("Foo");
    // No waiting is needed: a failed lookup is known as soon as loadCab returns.
    EXPECT_EQ (unit->getCurrentItemName(), "Not Found : Foo");
    EXPECT_EQ (p.speakerCount.load(), 4) << "the cabinet that plays stays";
    juce::ValueTree saved ("CabLoader");
    unit->saveExtraState (saved);
    EXPECT_EQ (saved.getProperty ("cabfile").toString(), "Not Found : Foo");
    EXPECT_TRUE ((bool) saved.getProperty ("factory"));
    // The property must exist and be empty, and toString alone would not tell an empty one from a
    // missing one.
    EXPECT_TRUE (saved.hasProperty ("newcabdata"));
    EXPECT_EQ (saved.getProperty ("newcabdata").toString(), "");

    vandrel::test::writeBytes (CabFileCache::userCabsFolder().getChildFile ("Foo.zqcabnew"), cabinetFile ("Foo", 2));
    fixture.rebuild();
    // This unit is not prepared at all, yet restoring and loading must work.
    CabLoaderProcessor restored;
    restored.loadExtraState (saved);
    EXPECT_EQ (restored.getCurrentItemName(), "Foo");
    ASSERT_TRUE (settle (restored));
    EXPECT_EQ (restored.internal.processing.speakerCount.load(), 2);

    // The compiled-in default is found by name although no cache lists it.
    restored.loadCab ("Fenlis 4x12");
    EXPECT_EQ (restored.getCurrentItemName(), "Fenlis 4x12");
    ASSERT_TRUE (settle (restored));
    EXPECT_EQ (restored.internal.processing.speakerCount.load(), 4);

    // So is the reference a preset load gives a cabinet saved with no name, also as a rig saved it while
    // that reference showed as not found: the default shows and plays after another cabinet.
    for (const char* reference : { "defaultcab", "Not Found : defaultcab" })
    {
        // "Foo" has two speakers and the default four, so going through it shows that the default
        // was really loaded again and did not just stay.
        restored.loadCab ("Foo");
        ASSERT_TRUE (settle (restored));
        ASSERT_EQ (restored.internal.processing.speakerCount.load(), 2);
        restored.loadCab (reference);
        EXPECT_EQ (restored.getCurrentItemName(), "Fenlis 4x12") << reference;
        ASSERT_TRUE (settle (restored));
        EXPECT_EQ (restored.internal.processing.speakerCount.load(), 4) << reference;
    }

    // Without a cache file a load changes nothing at all.
    ASSERT_TRUE (CabFileCache::cacheFile().deleteFile());
    unit->loadCab ("Beta");
    // Even the name keeps its earlier text: "Beta" is not marked as not found, because without a
    // cache nothing can be said about it.
    EXPECT_EQ (unit->getCurrentItemName(), "Not Found : Foo");
    ASSERT_TRUE (settle (*unit));
    EXPECT_EQ (p.speakerCount.load(), 4);
}

TEST (CabLoader, ALargeCacheFileCostsItsBytesNotATreePerCabinet)
{
    CabinetFolders fixture;

    // The largest cache the reader takes (the root and 2 * maxCabinets children, 1.6 MB), the real entry of
    // "Beta" last. A larger one is refused (CabFileCacheTest).
    juce::MemoryOutputStream out;
    // Written by hand in the ValueTree stream format: type name, property count, the properties as
    // name and value, then the child count and the children.
    out.writeString ("newCabCache");
    out.writeCompressedInt (0);
    // One short of the limit, as the real entry makes up the last child.
    const int filler = 2 * CabFileCache::maxCabinets - 1;
    out.writeCompressedInt (filler + 1);
    for (int i = 0; i < filler; ++i)
    {
        out.writeString ("singleCab");
        out.writeCompressedInt (1);
        out.writeString ("name");
        juce::var ("cabinet number " + juce::String (i)).writeToStream (out);
        // Zero children ends this entry; the next one starts right after it.
        out.writeCompressedInt (0);
    }
    // As the last child, "Beta" is found only after the 39,999 before it have been passed.
    out.writeString ("singleCab");
    out.writeCompressedInt (2);
    out.writeString ("name");
    juce::var ("Beta").writeToStream (out);
    out.writeString ("fileName");
    juce::var (CabFileCache::userCabsFolder().getChildFile ("Beta.zqcabnew").getFullPathName()).writeToStream (out);
    out.writeCompressedInt (0);
    ASSERT_TRUE (CabFileCache::cacheFile().replaceWithData (out.getData(), out.getDataSize()));

    CabLoaderProcessor unit;
    vandrel::test::expectWithin ("a cabinet named in a cache of 40,000 children", 5.0, size_t (64) << 20,
                                 [&] { unit.loadCab ("Beta"); });
    EXPECT_EQ (unit.getCurrentItemName(), "Beta");
    ASSERT_TRUE (settle (unit));
    EXPECT_EQ (unit.internal.processing.speakerCount.load(), 2);

    // The other expensive case: no entry matches, so the lookup reads to the end of the file.
    vandrel::test::expectWithin ("a name no child has", 5.0, size_t (64) << 20, [&] { unit.loadCab ("Nobody"); });
    EXPECT_EQ (unit.getCurrentItemName(), "Not Found : Nobody");
}

TEST (CabLoader, TheMicrophoneFoldsOntoFewerSpeakersAndBack)
{
    CabinetFolders fixture;
    CabLoaderProcessor unit;
    GearUnitRig rig (unit);
    rig.prepare (44100.0, 512);

    // Both lie in the upper half of their range, so they move when the cabinet has fewer rows or
    // columns.
    rig.set ("y", 0.7f);
    rig.set ("x", 0.8f);
    struct Step { const char* cabinet; float x, y; };
    // Folding takes 0.5 off a value in the upper half: y goes from 0.7 to 0.2, and x from 0.8 to
    // 0.3 with one speaker. A folded 0.2 alone does not tell which half it came from, so returning
    // to 0.7 needs the unit to remember.
    const Step steps[] = {
        { "Beta", 0.8f, 0.2f },   // one row: y into the top half
        { "Alpha", 0.8f, 0.7f },  // two rows again: y back
        { "Gamma", 0.3f, 0.2f },  // one speaker: both halves
        { "Alpha", 0.8f, 0.7f },
    };
    for (const auto& s : steps)
    {
        unit.loadCab (s.cabinet);
        ASSERT_TRUE (settle (unit)) << s.cabinet;
        EXPECT_NEAR (parameter (unit, "x"), s.x, 1e-5f) << s.cabinet;
        EXPECT_NEAR (parameter (unit, "y"), s.y, 1e-5f) << s.cabinet;
    }

    // The moved position reaches the cabinet state with the next block.
    juce::AudioBuffer<float> block (2, 64);
    block.clear();
    rig.run (block);
    // Loading moves the parameter; the engine's own copy of the position follows when a block has
    // been run.
    EXPECT_NEAR (unit.internal.processing.micY.load(), 0.7f, 1e-5f);
}

TEST (CabLoader, SlotStateRoundTripPlaysTheSameCabinet)
{
    CabinetFolders fixture;
    const juce::dsp::ProcessSpec spec { 44100.0, 512, 2 };

    // Alternates silent blocks with turns of the message loop, so that both threads' share of a
    // gear change gets done, and then returns the loader. The slot owns it, and the result is null
    // if another kind of gear is in place.
    const auto playThrough = [&] (RadeRedavuvo2::ZevoZeveviz& slot) {
        juce::AudioBuffer<float> block (2, 512);
        for (int i = 0; i < 20; ++i)
        {
            block.clear();
            juce::dsp::AudioBlock<float> audio (block);
            slot.processBlock (juce::dsp::ProcessContextReplacing<float> (audio));
            pump (2);
        }
        return dynamic_cast<CabLoaderProcessor*> (slot.getCurrentProcessor());
    };

    RadeRedavuvo2::ZevoZeveviz source ({}, false), target ({}, false);
    for (auto* slot : { &source, &target })
    {
        slot->setGearFactory (&RadeRedavuvo2::builtInGearFactory());
        slot->prepare (spec);
    }

    source.setGear ("CabLoader", nullptr, false);
    auto* first = playThrough (source);
    ASSERT_NE (first, nullptr);
    // With a loader already in the slot this loads the cabinet into that same unit, so the pointer
    // taken before stays good and shows the new name.
    source.setGear ("CAB:Beta", nullptr, false);
    ASSERT_TRUE (settle (*first));
    EXPECT_EQ (first->getCurrentItemName(), "Beta");

    // The target has had no gear set, so whatever it plays afterwards came from the saved state.
    target.setGearFromXml (source.getSlotState());
    auto* restored = playThrough (target);
    ASSERT_NE (restored, nullptr);
    ASSERT_TRUE (settle (*restored));
    EXPECT_EQ (restored->getCurrentItemName(), "Beta");
    EXPECT_EQ (restored->internal.processing.speakerCount.load(), 2);
}

TEST (CabLoader, DestructionWhileLoadingOrRegenerating)
{
    CabinetFolders fixture;
    for (int round = 0; round < 6; ++round)
    {
        auto unit = std::make_unique<CabLoaderProcessor>();
        GearUnitRig rig (*unit);
        rig.prepare (44100.0, 512);
        // Even rounds leave two loads waiting, odd rounds a regeneration.
        if (round % 2 == 0)
        {
            unit->loadCab ("Alpha");
            unit->loadCab ("Gamma");
        }
        else
        {
            rig.set ("room", 50.0f);
            // One block of 4096 is longer than the 2049 samples that must pass between
            // regenerations, so the second run can post.
            juce::AudioBuffer<float> block (2, 4096);
            block.clear();
            rig.run (block); // counts the samples that must pass first
            rig.run (block);
            EXPECT_EQ (unit->internal.processing.regenerationsPosted.load(), 1);
        }
        // Waits 0 to 5 ms, a little longer in each round, so the unit goes away at different
        // stages of the worker's job.
        std::this_thread::sleep_for (std::chrono::milliseconds (round));
        unit.reset();
        pump (5); // work handed to the message thread before the unit went does nothing
    }
}

// A cabinet file whose response holds a damaged sample is refused with its reason: the cabinet that plays, its
// layout and its name stay, and the output stays finite.
TEST (CabLoader, CabinetWithADamagedSampleIsRefused)
{
    CabinetFolders fixture;
    auto unit = std::make_unique<CabLoaderProcessor>();
    GearUnitRig rig (*unit);
    rig.prepare (44100.0, 512);
    // Four speakers against the two of "Broken", so the speaker count tells which cabinet is in
    // place.
    unit->loadCab ("Alpha");
    ASSERT_TRUE (settle (*unit));

    // 3e38 is finite but far beyond the limit, and -1001 lies just past it on the negative side,
    // so the range is tested apart from the check for finite numbers.
    for (const float value : { NAN, INFINITY, -INFINITY, 3e38f, -1001.0f })
    {
        std::vector<float> samples (600, 0.01f);
        samples[300] = value;
        const auto bytes = vandrel::test::cabPayload (vandrel::test::cabSettings ("Broken", 2, {}), samples, 44100, {});
        // Reads the same bytes directly first, which pins down the reason for the refusal before
        // the unit is tried with them.
        const auto read = readCabPayload (bytes.getData(), bytes.getSize(), false);
        EXPECT_EQ (read.refusal, "the cabinet response holds a sample that is not a finite number or lies beyond +/-1000") << value;
        EXPECT_EQ (read.impulse.getNumSamples(), 0) << value;

        vandrel::test::writeBytes (CabFileCache::userCabsFolder().getChildFile ("Broken.zqcabnew"), bytes);
        fixture.rebuild();
        unit->loadCab ("Broken");
        ASSERT_TRUE (settle (*unit));
        EXPECT_EQ (unit->internal.processing.speakerCount.load(), 4) << value;
        // Here the entry is found and the refusal comes from its content, so the earlier name
        // returns; a name that is not found shows as such instead.
        EXPECT_EQ (unit->getCurrentItemName(), "Alpha") << value;

        auto out = noise (2, 512, 7);
        rig.run (out);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 512; ++i)
                ASSERT_TRUE (std::isfinite (out.getSample (ch, i))) << value;
        // Finite output alone would also hold for silence, so the old cabinet must still be heard.
        EXPECT_GT (out.getMagnitude (0, 512), 0.0f) << value;
    }
}
