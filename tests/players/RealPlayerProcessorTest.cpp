/*
 * Drives a RealPlayerProcessor as a host and a panel would: snapshots arrive from memory or as
 * files, audio runs in blocks, and the message thread starts loads that had to wait. A successful
 * load begins a hand-over in player.switcher. Its fade advances with processed samples, so blocks
 * must run until fadePending is false before the new snapshot can be judged. A load requested
 * during a hand-over waits, and needs the message loop to run after the fade. Tests create the Rig
 * before a player, so JUCE and the folders exist first and outlive it.
 */
#include "players/snapshot/RealPlayerProcessor.h"
#include "dsp/LinearRampStep.h"
#include "players/snapshot/SnapshotFolders.h"
#include "tests/players/SnapshotFixtures.h"
#include "tests/support/AllocGuard.h"
#include "tests/support/GuiTest.h"
#include "tests/support/TestFolders.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <thread>

using namespace vandrel::test::snapshots;
using ProfilingPlayer::DescriptionHolder;
using ProfilingPlayer::ProfilePlayer;
using ProfilingPlayerGUI::RealPlayerProcessor;

namespace
{
const juce::dsp::ProcessSpec spec48 { 48000.0, 64, 2 };
constexpr int blockSize = 64;

// Fixes the channel count at two, so that the tests give just a length and a seed.
juce::AudioBuffer<float> noise (int samples, unsigned seed) { return vandrel::test::snapshots::noise (2, samples, seed); }

// Blocks until the running hand-over has ended.
void finishHandOver (RealPlayerProcessor& player)
{
    // The fade moves on by processed samples and not by time, so the helper runs blocks instead of
    // sleeping. The limit of 2000 blocks is 128000 samples, about 2.7 seconds at 48 kHz, far more
    // than a fade of 9600 samples. A hand-over that never ends therefore fails the check below and
    // does not hang the test.
    auto audio = noise (blockSize, 9);
    for (int i = 0; i < 2000 && player.switcher.fadePending.load(); ++i)
        run (player, audio);
    EXPECT_FALSE (player.switcher.fadePending.load());
}

// A player built with `defaultSnapshot`, prepared at 48 kHz and playing it.
std::unique_ptr<RealPlayerProcessor> playingPlayer (const Fixture& defaultSnapshot = {})
{
    auto bytes = block (defaultSnapshot.write());
    auto player = std::make_unique<RealPlayerProcessor> (true, &bytes);
    player->prepare (spec48);
    finishHandOver (*player);
    return player;
}

// Lets the message thread start a load that waited for a hand-over.
void runMessages (int milliseconds = 40)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

// The member order matters: JUCE starts first, then the folders are set up, then the fixtures path
// is taken from them. Destruction runs the other way round.
struct Rig
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const vandrel::test::ScopedXdgFolders folders;
    juce::File fixtures = folders.dataHome().getChildFile ("fixtures");

    Rig() { fixtures.createDirectory(); }

    juce::File file (const juce::String& name, const Fixture& f) { return save (fixtures, name, f.write()); }
};

// Replaces the whole info list, so the snapshot carries just a name and a kind, both with the same
// text.
Fixture withKind (const char* kind, std::vector<Attribute> settings = {})
{
    Fixture f;
    f.info = { { "name", kind }, { "kind", kind } };
    f.settings = std::move (settings);
    return f;
}
} // namespace

TEST (RealPlayerProcessor, TheDefaultSnapshotFadesInOverPointTwoSecondsAfterPrepare)
{
    Rig rig;
    // The second number is the fade length in samples, 0.2 times the rate: 9600 at 48 kHz and 8820
    // at 44.1 kHz.
    const std::pair<double, int> cases[] = { { 48000.0, 9600 }, { 44100.0, 8820 } };

    for (const auto& [rate, steps] : cases)
    {
        const auto bytes = withKind ("Full Rig", { { "maxGain", "18" }, { "capEnabled", "1" } }).write();
        auto defaultSnapshot = block (bytes);
        RealPlayerProcessor player (true, &defaultSnapshot);
        // The state is 1 when a snapshot is held but its hand-over has not finished, and 2 once it
        // has. A player built without a snapshot stays at 0.
        EXPECT_EQ (player.switcher.state.load(), 1);

        const juce::dsp::ProcessSpec spec { rate, (juce::uint32) blockSize, 2 };
        player.prepare (spec);
        // Plays the same bytes without the switcher, so dividing out the fade leaves nothing else
        // to differ.
        auto reference = referenceChain (bytes, ProfilingPlayer::SnapshotSource::memory, spec);

        // The extra 1000 samples reach past the end of the fade, where the output must equal the
        // reference at full gain.
        const auto input = noise (steps + 1000, 1);
        auto played = input, expected = input;
        run (player, played);
        run (*reference, expected);

        // The first sample swaps at silence, the fade then rises one step per sample.
        ModellingDSP::BrastokDSP::LinearRamp ramp;
        ramp.reset (steps);
        ramp.setCurrentAndTarget (0.0f);
        // Steps once while the target is still zero, to stand for the silent first sample. The
        // rise towards 1 then begins with the second sample.
        ramp.next();
        ramp.setTarget (1.0f);

        for (int i = 0; i < input.getNumSamples(); ++i)
        {
            const float gain = i == 0 ? 0.0f : ramp.next();
            for (int c = 0; c < 2; ++c)
                ASSERT_FLOAT_EQ (played.getSample (c, i), expected.getSample (c, i) * gain) << rate << " Hz, sample " << i;
        }
        EXPECT_EQ (player.switcher.state.load(), 2);
        EXPECT_FALSE (player.switcher.fadePending.load());
    }
}

TEST (RealPlayerProcessor, TheOutputIsTheChainTimesLevelGainTimesHalfWithTheRigsCabinets)
{
    Rig rig;
    // rigCabinets is the constructor's first argument; when it is false the player may use a
    // cabinet of its own. ratio is the expected output divided by the bare chain. A negative ratio
    // is a marker: the output must then differ from the chain instead of being a multiple of it.
    struct Case { const char* name; bool rigCabinets; const char* kind; bool disabled; std::optional<float> level; float ratio; };
    // The gain is the level as a factor, times one half. The initial factor of 2 therefore gives
    // 1, and -12 dB gives 0.2511886 * 0.5, about 0.126. A level of -100 dB counts as silence. The
    // player's own cabinet plays for a head, but not for a full rig or after disableCabinetIR.
    const Case cases[] = {
        { "initial level", true, "Amp Head", false, {}, 1.0f },
        { "level -12 dB", true, "Amp Head", false, -12.0f, 0.2511886f * 0.5f },
        { "level -100 dB", true, "Full Rig", false, -100.0f, 0.0f },
        { "own cabinet, full rig", false, "Full Rig", false, {}, 1.0f },
        { "own cabinet, head, disabled", false, "Amp Head", true, {}, 1.0f },
        { "own cabinet, head", false, "Amp Head", false, {}, -1.0f }, // the cabinet stage plays
    };

    for (const auto& c : cases)
    {
        const auto bytes = withKind (c.kind).write();
        auto defaultSnapshot = block (bytes);
        RealPlayerProcessor player (c.rigCabinets, &defaultSnapshot);
        player.prepare (spec48);
        auto reference = referenceChain (bytes, ProfilingPlayer::SnapshotSource::memory, spec48);

        // The fade takes 9600 samples and one more block goes beyond it. Both chains get the same
        // input here, so their filter memories agree when the comparison starts.
        auto settle = noise (9600 + blockSize, 2), settleReference = settle;
        run (player, settle);
        run (*reference, settleReference);
        ASSERT_FALSE (player.switcher.fadePending.load()) << c.name;
        EXPECT_EQ (player.switcher.levelGain.load(), 2.0f) << c.name;

        // Set after settling and compared from the first sample on, so a new level must take full
        // effect at once, without a ramp.
        if (c.level.has_value())
            player.switcher.setLevel (*c.level);
        if (c.disabled)
            player.disableCabinetIR();

        const auto input = noise (2048, 3);
        auto played = input, expected = input;
        run (player, played);
        run (*reference, expected);

        if (c.ratio >= 0.0f)
        {
            for (int i = 0; i < input.getNumSamples(); ++i)
                ASSERT_NEAR (played.getSample (0, i), expected.getSample (0, i) * c.ratio, 1e-6f) << c.name << " " << i;
        }
        else
        {
            // One clear deviation is enough to show that the cabinet stage is in the path, so the
            // largest difference is taken.
            float difference = 0.0f;
            for (int i = 0; i < input.getNumSamples(); ++i)
                difference = std::max (difference, std::abs (played.getSample (0, i) - expected.getSample (0, i)));
            EXPECT_GT (difference, 1e-3f) << c.name;
        }
    }
}

TEST (RealPlayerProcessor, TheHeadFlagFollowsTheKindAndIsDeliveredOnTheMessageThread)
{
    Rig rig;
    std::vector<std::pair<bool, bool>> notices; // value, on the message thread
    // Keeps the thread check next to the value, because a notice with the right value on the wrong
    // thread must fail too.
    const auto record = [&] (bool head) { notices.emplace_back (head, juce::MessageManager::getInstance()->isThisTheMessageThread()); };

    // Built with a head snapshot and no callback: the notice waits. Blocks never deliver it; prepare does.
    auto defaultSnapshot = block (withKind ("Amp Head").write());
    RealPlayerProcessor player (true, &defaultSnapshot);
    EXPECT_TRUE (player.isHead.load());
    EXPECT_TRUE (player.isHeadPending.load());
    player.isHeadCallback = record;

    // Runs the blocks on a thread of its own, as a host does, before prepare has been called. The
    // pending notice must survive that untouched.
    std::thread audio ([&] {
        auto buffer = noise (blockSize, 4);
        for (int i = 0; i < 20; ++i)
            run (player, buffer);
    });
    audio.join();
    EXPECT_TRUE (notices.empty());

    player.prepare (spec48);
    // The notice has arrived by the time prepare returns, with no message loop run in between.
    ASSERT_EQ (notices.size(), 1u);
    EXPECT_EQ (notices[0], std::pair (true, true));
    EXPECT_FALSE (player.isHeadPending.load());
    finishHandOver (player);

    // The kind must match "Amp Head" exactly: other letter case, a trailing space or an empty text
    // all mean no head.
    const std::pair<const char*, bool> kinds[] = {
        { "Amp Head", true }, { "Full Rig", false }, { "", false }, { "amp head", false }, { "Amp Head ", false },
    };
    // One file serves all the kinds, so the flag has to come from the description passed in and
    // not from the snapshot itself. Several neighbouring cases are both false, and each load must
    // still send its notice.
    const auto file = rig.file ("plain.ZQSnapshot", Fixture {});
    for (const auto& [kind, head] : kinds)
    {
        notices.clear();
        DescriptionHolder description;
        description.kind = kind;
        ASSERT_TRUE (player.loadSnapshotFile (file.getFullPathName(), {}, description, true)) << kind;
        ASSERT_EQ (notices.size(), 1u) << kind;
        EXPECT_EQ (notices[0], std::pair (head, true)) << kind;
        EXPECT_EQ (player.isHead.load(), head) << kind;
        // Ending the hand-over here lets the next load start directly instead of waiting.
        finishHandOver (player);
        runMessages (0);
    }

    // A notice left without a callback reaches one installed before the next message.
    RealPlayerProcessor unprepared (true, &defaultSnapshot);
    notices.clear();
    unprepared.isHeadCallback = record;
    runMessages();
    ASSERT_EQ (notices.size(), 1u);
    EXPECT_EQ (notices[0], std::pair (true, true));
}

TEST (RealPlayerProcessor, ResettingAndKeepingLoadsOfFiles)
{
    Rig rig;
    auto owned = playingPlayer();
    auto& player = *owned;

    EXPECT_EQ (player.controlsChanged, 2);
    EXPECT_EQ ((float) player.controlValues[5].getValue(), 6.0f);

    // mpos and tpos are left out on purpose, so a resetting load has to report 5 for them.
    const auto file = rig.file ("crunch.ZQSnapshot",
                                withKind ("Full Rig", { { "initialGainPosition", "0.3" }, { "bpos", "0.2" }, { "powerampInit", "0.7" },
                                                        { "capEnabled", "1" }, { "tonestackEnabled", "true" } }));

    // The panel's state: values of its own, consumed.
    const float panel[] = { 1.0f, 2.0f, 3.0f, 4.0f, 7.0f, -3.0f };
    for (size_t i = 0; i < 6; ++i)
        player.controlValues[i] = panel[i];
    // Cleared so that a load which touches the controls becomes visible as a change from zero.
    player.controlsChanged = 0;
    const auto defaultsBefore = (float) player.defaultControlValues[0].getValue();
    const auto flagsBefore = player.controlFlags;

    DescriptionHolder description;
    description.name = "Crunch";
    // The last argument decides about the controls. With false, the panel's values, the defaults,
    // controlsChanged and controlFlags stay, while the description, the path and the snapshot's
    // features are still replaced.
    ASSERT_TRUE (player.loadSnapshotFile (file.getFullPathName(), {}, description, false));
    finishHandOver (player);
    for (size_t i = 0; i < 6; ++i)
        EXPECT_EQ ((float) player.controlValues[i].getValue(), panel[i]) << i;
    EXPECT_EQ ((float) player.defaultControlValues[0].getValue(), defaultsBefore);
    EXPECT_EQ (player.controlsChanged, 0);
    EXPECT_EQ (player.controlFlags, flagsBefore);
    EXPECT_EQ (player.snapshotDescription.name, "Crunch");
    EXPECT_TRUE (player.newSnapshotPending);
    EXPECT_EQ (player.currentSnapshotPath, file.getFullPathName());
    EXPECT_EQ (std::vector<bool> (player.snapshotFeatures, player.snapshotFeatures + 3), (std::vector<bool> { true, true, false }));

    // The same file again, this time resetting: the captured positions overwrite both the control
    // values and their defaults.
    ASSERT_TRUE (player.loadSnapshotFile (file.getFullPathName(), {}, description, true));
    finishHandOver (player);
    // Positions times ten, for example 0.3 becomes 3. The sixth entry is the level, which a
    // snapshot does not capture, so the player supplies 6.
    const float captured[] = { 3.0f, 2.0f, 5.0f, 5.0f, 7.0f, 6.0f };
    for (size_t i = 0; i < 6; ++i)
        EXPECT_FLOAT_EQ ((float) player.controlValues[i].getValue(), captured[i]) << i;
    for (size_t i = 0; i < 5; ++i)
        EXPECT_FLOAT_EQ ((float) player.defaultControlValues[i].getValue(), captured[i]) << i;
    // The level is the exception among the defaults: its value is 6 after the load, but its
    // default is 0.
    EXPECT_EQ ((float) player.defaultControlValues[5].getValue(), 0.0f);
    EXPECT_EQ (player.controlsChanged, 2);
    EXPECT_EQ (player.controlFlags, (juce::Array<bool> { true, true, true, true, false }));

    // A state restore sets the level handed over by later resetting loads.
    player.restoredLevel = -4.0f;
    // A restore marks the change with 1, where a resetting load uses 2. It also leaves the
    // defaults alone: the gain default stays at the captured 3 although the restored gain is 1.
    player.applyControlValues (true, 1, 2, 3, 4, 5, -4.0f);
    EXPECT_EQ (player.controlsChanged, 1);
    EXPECT_FLOAT_EQ ((float) player.defaultControlValues[0].getValue(), 3.0f);
    // The level now comes out as the restored -4 instead of the 6 seen after the earlier resetting
    // load.
    ASSERT_TRUE (player.loadSnapshotFile (file.getFullPathName(), {}, description, true));
    finishHandOver (player);
    EXPECT_EQ ((float) player.controlValues[5].getValue(), -4.0f);
}

TEST (RealPlayerProcessor, OfTwoLoadsWithinOneHandOverTheSecondPlays)
{
    Rig rig;
    auto owned = playingPlayer();
    auto& player = *owned;

    // compensation serves as a label that tells which snapshot plays. 0.25 and 0.75 are exact in
    // binary, so they can be compared with EXPECT_EQ.
    Fixture first, second;
    first.settings = { { "compensation", "0.25" } };
    second.settings = { { "compensation", "0.75" } };
    const auto a = rig.file ("a.ZQSnapshot", first), b = rig.file ("b.ZQSnapshot", second);

    ASSERT_TRUE (player.loadSnapshotFile (a.getFullPathName(), {}, {}, true));
    auto audio = noise (blockSize * 20, 5);
    run (player, audio); // part of the fade-out
    ASSERT_TRUE (player.switcher.fadePending.load());

    // A load during a hand-over succeeds but has to wait. The reported path is already the second
    // file's, although the first is still the one being brought in.
    ASSERT_TRUE (player.loadSnapshotFile (b.getFullPathName(), {}, {}, true));
    EXPECT_TRUE (player.switcher.hasWaitingLoad());
    EXPECT_EQ (player.currentSnapshotPath, b.getFullPathName());

    finishHandOver (player);
    // The waiting load must not cut into the running hand-over, so the first snapshot gets to play
    // before the second.
    EXPECT_EQ (player.switcher.playing().compensation, 0.25f);

    // The switcher's 10 ms timer starts the waiting load; a loaded machine may need more than one period.
    EXPECT_TRUE (vandrel::test::pumpUntil ([&player] { return ! player.switcher.hasWaitingLoad(); }));
    finishHandOver (player);
    EXPECT_EQ (player.switcher.playing().compensation, 0.75f);
    EXPECT_TRUE (player.switcher.playing().loaded.load());
}

TEST (RealPlayerProcessor, AFailedLoadKeepsWhatPlaysAndStartsNoHandOver)
{
    Rig rig;
    // Starting from a full rig makes isHead false, so a failed load that let its kind through
    // would be noticed.
    auto owned = playingPlayer (withKind ("Full Rig"));
    auto& player = *owned;

    const auto good = rig.file ("good.ZQSnapshot", withKind ("Full Rig"));
    DescriptionHolder shown;
    shown.name = "Good";
    ASSERT_TRUE (player.loadSnapshotFile (good.getFullPathName(), {}, shown, true));
    finishHandOver (player);

    Fixture wrongMagic;
    wrongMagic.magic = "ZQSnapshotv1";
    vandrel::snapshotwriter::Layout layout;
    auto cut = Fixture {}.write (&layout);
    // Removing just the last byte is the mildest form of truncation, and the load must refuse even
    // that.
    cut.resize (layout.end - 1);
    Fixture nanResponse, hugeResponse;
    nanResponse.output[3] = NAN;
    // 3e38 is finite but close to the largest float, about 3.4e38, so turning away NaN and
    // infinity alone would not be enough.
    hugeResponse.input[5] = 3e38f;

    // Besides damaged files the list holds paths that are wrong in themselves: a missing file, a
    // folder, a relative path and an empty one.
    const juce::String failures[] = {
        rig.fixtures.getChildFile ("missing.ZQSnapshot").getFullPathName(),
        rig.file ("magic.ZQSnapshot", wrongMagic).getFullPathName(),
        save (rig.fixtures, "cut.ZQSnapshot", cut).getFullPathName(),
        rig.file ("nan.ZQSnapshot", nanResponse).getFullPathName(),
        rig.file ("huge.ZQSnapshot", hugeResponse).getFullPathName(),
        rig.fixtures.getFullPathName(),
        "relative/good.ZQSnapshot",
        "",
    };

    // The address is kept so that the loop can tell whether another chain has taken over, even one
    // with equal settings.
    auto* playing = &player.switcher.playing();
    for (const auto& path : failures)
    {
        DescriptionHolder description;
        // Differs from what is playing in kind and name, so that adopting the description before
        // the load has succeeded would be caught.
        description.kind = "Amp Head";
        description.name = "never shown";
        EXPECT_FALSE (player.loadSnapshotFile (path, {}, description, true)) << path;
        EXPECT_FALSE (player.switcher.fadePending.load()) << path;
        EXPECT_FALSE (player.switcher.hasWaitingLoad()) << path;
        EXPECT_EQ (&player.switcher.playing(), playing) << path;
        EXPECT_TRUE (playing->loaded.load()) << path;
        EXPECT_FALSE (player.isHead.load()) << path;
        EXPECT_EQ (player.snapshotDescription.name, "Good") << path;
        EXPECT_EQ (player.currentSnapshotPath, good.getFullPathName()) << path;
    }

    // A memory load after the first one does nothing.
    auto other = block (withKind ("Amp Head").write());
    player.loadAmpFromMemory (other);
    EXPECT_FALSE (player.switcher.fadePending.load());
    EXPECT_FALSE (player.isHead.load());
}

TEST (RealPlayerProcessor, BlocksDoNotAllocateThroughAHandOverAnOversamplingChangeAndControls)
{
    if (! vandrel::test::AllocGuard::available())
        GTEST_SKIP() << "needs the sanitizer build";

    Rig rig;
    auto owned = playingPlayer();
    auto& player = *owned;

    const auto file = rig.file ("next.ZQSnapshot", withKind ("Full Rig", { { "hasPoweramp", "1" } }));
    ASSERT_TRUE (player.loadSnapshotFile (file.getFullPathName(), {}, {}, true));

    auto audio = noise (blockSize, 6);
    // The block refers to the buffer's samples without copying them. It is made once, outside the
    // guarded calls, and each pass processes the previous output again.
    juce::dsp::AudioBlock<float> block (audio);
    int blocks = 0;
    for (; blocks < 1000 && player.switcher.fadePending.load(); ++blocks)
    {
        // The first 51 blocks ask for index 0 and the later ones for 2, so the oversampling
        // changes about 3264 samples in, while the hand-over is still running.
        EXPECT_NO_ALLOCATION (player.setOversampling (blocks > 50 ? 2 : 0));
        EXPECT_NO_ALLOCATION (player.process (juce::dsp::ProcessContextReplacing<float> (block)));
    }
    EXPECT_FALSE (player.switcher.fadePending.load());

    // Controls are on the 0 to 10 scale and the amp on 0 to 1, so 8 for the gain must arrive as
    // 0.8 and 2 for the master as 0.2.
    player.switcher.setControl (0, 8.0f);
    player.switcher.setControl (4, 2.0f);
    // 400 blocks are 25600 samples, a little over half a second, which gives the new controls and
    // the change to index 3 time to arrive.
    for (int i = 0; i < 400; ++i)
    {
        EXPECT_NO_ALLOCATION (player.setOversampling (3));
        EXPECT_NO_ALLOCATION (player.process (juce::dsp::ProcessContextReplacing<float> (block)));
    }
    EXPECT_EQ (player.switcher.playing().amp.left.gainPosition, 0.8f);
    EXPECT_EQ (player.switcher.playing().amp.right.masterPosition, 0.2f);
    EXPECT_EQ (player.switcher.playing().oversampler.getCurrentFactorIndex(), 3);
    EXPECT_EQ (player.switcher.storedGain, 0.8f);
}

TEST (RealPlayerProcessor, FiveHundredLoadsAgainstAProcessingThread)
{
    Rig rig;
    auto defaultSnapshot = block (Fixture {}.write());
    RealPlayerProcessor player (true, &defaultSnapshot);
    player.prepare (spec48);

    Fixture first, second;
    first.settings = { { "compensation", "0.5" }, { "capEnabled", "1" } };
    second.settings = { { "compensation", "0.8" }, { "hasPoweramp", "1" } };
    const juce::String paths[] = { rig.file ("a.ZQSnapshot", first).getFullPathName(),
                                   rig.file ("b.ZQSnapshot", second).getFullPathName() };

    std::atomic<bool> stop { false };
    std::thread audio ([&] {
        auto buffer = noise (blockSize, 7);
        // Keeps running until the loads have settled, because hand-overs only progress while
        // blocks are processed.
        while (! stop.load())
        {
            player.setOversampling (1);
            run (player, buffer);
        }
    });

    for (int i = 0; i < 500; ++i)
    {
        // Every third load resets the controls, so both kinds mix with both files. The last pass
        // has i = 499, which is odd, and therefore loads paths[1] with compensation 0.8.
        player.loadSnapshotFile (paths[i % 2], {}, {}, i % 3 == 0);
        // Pumping messages on every tenth pass lets waiting loads start now and then. In between,
        // new loads arrive while another may still be waiting.
        if (i % 10 == 0)
            runMessages (1);
    }

    // Allows about 2.5 seconds for the last load to start and fade in. Both conditions are needed,
    // since a waiting load begins a further hand-over once the current one is over.
    for (int i = 0; i < 500 && (player.switcher.hasWaitingLoad() || player.switcher.fadePending.load()); ++i)
        runMessages (5);
    stop = true;
    // The thread has ended before playing() is read, so the checks below do not race with
    // processing.
    audio.join();

    EXPECT_FALSE (player.switcher.hasWaitingLoad());
    EXPECT_EQ (player.switcher.playing().compensation, 0.8f) << "the last load plays";
    EXPECT_EQ (player.currentSnapshotPath, paths[1]);
}

TEST (RealPlayerProcessor, TheFoldersAreCreatedAndExistingContentStays)
{
    Rig rig;
    const auto snapshots = rig.folders.configHome().getChildFile ("Brastok/Snapshots");
    const auto responses = rig.folders.configHome().getChildFile ("Brastok/Plomvar");
    EXPECT_EQ (ProfilingPlayer::getSnapshotsFolder(), snapshots);
    EXPECT_EQ (ProfilingPlayer::getSnapshotResponsesFolder(), responses);
    EXPECT_EQ (getApplicationSupportFolder(), rig.folders.configHome());

    {
        // The inner scope destroys the first player before the second is built on the same
        // folders.
        RealPlayerProcessor player (true, nullptr);
        EXPECT_TRUE (snapshots.isDirectory());
        EXPECT_TRUE (responses.isDirectory());
        EXPECT_EQ (player.switcher.state.load(), 0);
        EXPECT_EQ (player.irName, "Default IR");
        // Held from construction; converted for the host rate and built at the first prepare.
        EXPECT_EQ (player.cabinetIR.copyStoredImpulse().getNumSamples(), RealPlayerProcessor::defaultCabinetSamples);

        // Nothing loaded: silence.
        player.prepare (spec48);
        auto audio = noise (256, 8);
        run (player, audio);
        // Without a snapshot the processor is silent, unlike a bare ProfilePlayer, which passes
        // its input through.
        EXPECT_EQ (audio.getMagnitude (0, 256), 0.0f);
    }

    // Lies in a subfolder, so the check covers nested content as well. create also makes the
    // missing parent folder.
    const auto kept = snapshots.getChildFile ("Pack/kept.ZQSnapshot");
    kept.create();
    kept.replaceWithText ("kept");
    RealPlayerProcessor again (true, nullptr);
    EXPECT_EQ (kept.loadFileAsString(), "kept");
}
