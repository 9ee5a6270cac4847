#include "processor/RadeRedavuvo2AudioProcessor.h"
#include "cabinet/CabLoaderProcessor.h"
#include "core/FolderPaths.h"
#include "core/SlotTicker.h"
#include "dsp/FiniteSamples.h"
#include "presets/MidiManager.h"
#include "tests/support/AllocGuard.h"
#include "tests/support/CabFixtures.h"
#include "tests/support/FullRigState.h"
#include "tests/support/GearUnitRig.h"
#include "tests/support/GuiTest.h"
#include "tests/support/IdleWakes.h"
#include "tests/support/PacedPlayer.h"
#include "tests/support/Bounded.h"
#include "tests/support/TestFolders.h"

#include <gtest/gtest.h>

#include <complex>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <thread>

#include <unistd.h>

namespace
{
// A processor in fresh user folders, with the message loop available.
// Waits (at most 20 s) for the background rebuild of the cabinet cache that every start queues.
bool waitForCabCache (const RadeRedavuvo2AudioProcessor& processor)
{
    for (int i = 0; i < 2000 && ! processor.cabFileCache.cabCacheReady.load(); ++i)
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
    return processor.cabFileCache.cabCacheReady.load();
}

// Prepares the processor for 44.1 kHz and 512-sample blocks; the function returned plays that many
// silent blocks, turning the message loop between them.
std::function<void (int)> playerOf (RadeRedavuvo2AudioProcessor& processor)
{
    processor.setPlayConfigDetails (2, 2, 44100.0, 512);
    processor.prepareToPlay (44100.0, 512);
    return [&processor, buffer = std::make_shared<juce::AudioBuffer<float>> (2, 512)] (int blocks)
    {
        juce::MidiBuffer midi;
        for (int i = 0; i < blocks; ++i)
        {
            buffer->clear();
            processor.processBlock (*buffer, midi);
            juce::MessageManager::getInstance()->runDispatchLoopUntil (2);
        }
    };
}

// The output stage at unity instead of the level a new instance starts at, so that a test reads the other
// stages' gains (the gain reaches it within the first 0.2 s of play).
void setUnityOutput (RadeRedavuvo2AudioProcessor& processor)
{
    auto* p = processor.parameterManager.parameterState.getParameter ("outVolume");
    p->setValueNotifyingHost (p->convertTo0to1 (0.0f));
}

struct Rig
{
    juce::ScopedJuceInitialiser_GUI juce;
    vandrel::test::ScopedXdgFolders folders;
    std::unique_ptr<RadeRedavuvo2AudioProcessor> processor = std::make_unique<RadeRedavuvo2AudioProcessor>();
    juce::MidiBuffer midi;

    Rig() { setUnityOutput (*processor); }

    // The amp and cabinet slots empty ("none") instead of the default gear, for tests of the global stages.
    void emptyRig()
    {
        processor->ampSlot.setGear ("none", nullptr, false);
        for (auto* slot : processor->cabSlots)
            slot->setGear ("none", nullptr, false);
    }

    void prepare (double rate = 44100.0, int block = 512)
    {
        processor->setPlayConfigDetails (2, 2, rate, block);
        processor->prepareToPlay (rate, block);
    }

    static void pump (int ms = 1) { juce::MessageManager::getInstance()->runDispatchLoopUntil (ms); }

    void setParameter (const char* id, float plainValue)
    {
        auto* p = processor->parameterManager.parameterState.getParameter (id);
        ASSERT_NE (p, nullptr) << id;
        p->setValueNotifyingHost (p->convertTo0to1 (plainValue));
    }

    // Processes `seconds` of silence in host blocks, pumping the message loop between blocks.
    void settle (double seconds, int block = 512)
    {
        juce::AudioBuffer<float> buffer (2, block);
        const int blocks = (int) (seconds * processor->getSampleRate() / block) + 1;
        for (int i = 0; i < blocks; ++i)
        {
            buffer.clear();
            processor->processBlock (buffer, midi);
            pump();
        }
    }

    // Gain of a block of constant 0.25 on both sides through the rig.
    float gainOfConstant (int block = 512)
    {
        juce::AudioBuffer<float> buffer (2, block);
        float gain = 0.0f;
        for (int rep = 0; rep < 3; ++rep)
        {
            for (int ch = 0; ch < 2; ++ch)
                juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), 0.25f, block);
            processor->processBlock (buffer, midi);
            gain = buffer.getSample (0, block - 1) / 0.25f;
        }
        return gain;
    }
};
} // namespace

TEST (Processor, HostSurface)
{
    Rig rig;
    auto& p = *rig.processor;
    EXPECT_EQ (p.getName(), "Vandrel");
    EXPECT_EQ (p.getNumPrograms(), 1);
    EXPECT_EQ (p.getTailLengthSeconds(), 0.0);
    EXPECT_TRUE (p.acceptsMidi());
    EXPECT_FALSE (p.producesMidi());

    juce::StringArray expected { "inVolume", "outVolume", "gate", "doubleTracker", "routing", "amp", "pre",
                                 "post", "cab", "cabmix", "internal" };
    for (int n = 1; n <= 18; ++n)
        expected.add ("Automation" + juce::String (n));
    expected.addArray ({ "aux1", "aux2" });
    juce::StringArray ids;
    for (auto* parameter : p.getParameters())
        if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter))
            ids.add (withId->paramID);
    EXPECT_EQ (ids, expected);

    auto& state = p.parameterManager.parameterState;
    EXPECT_EQ (state.getParameter ("routing")->convertFrom0to1 (state.getParameter ("routing")->getValue()), 2.0f);
    EXPECT_EQ (state.getParameter ("gate")->convertFrom0to1 (state.getParameter ("gate")->getValue()), -150.0f);
    EXPECT_EQ (state.getParameter ("cabmix")->convertFrom0to1 (state.getParameter ("cabmix")->getValue()), 0.0f);
    for (auto* id : { "amp", "pre", "post", "cab" })
        EXPECT_EQ (state.getParameter (id)->getValue(), 1.0f) << id;

    using Layout = juce::AudioProcessor::BusesLayout;
    const auto mono = juce::AudioChannelSet::mono(), stereo = juce::AudioChannelSet::stereo();
    auto layout = [] (juce::AudioChannelSet in, juce::AudioChannelSet out) {
        Layout l;
        l.inputBuses.add (in);
        l.outputBuses.add (out);
        return l;
    };
    EXPECT_TRUE (p.checkBusesLayoutSupported (layout (mono, mono)));
    EXPECT_TRUE (p.checkBusesLayoutSupported (layout (mono, stereo)));
    EXPECT_TRUE (p.checkBusesLayoutSupported (layout (stereo, stereo)));
    EXPECT_FALSE (p.checkBusesLayoutSupported (layout (stereo, mono)));
}

TEST (Processor, FirstPrepareGivesDefaultGearOnlyToUntouchedSlots)
{
    Rig rig;
    rig.processor->cabSlots[1]->setGear ("IRLoader", nullptr, false);
    rig.prepare();
    EXPECT_EQ (rig.processor->ampSlot.getRequestedGearName(), "Kosdor1959");
    EXPECT_EQ (rig.processor->cabSlots[0]->getRequestedGearName(), "CabLoader");
    EXPECT_TRUE (rig.processor->cabSlots[1]->gearAssigned);
    EXPECT_NE (rig.processor->cabSlots[1]->getRequestedGearName(), "CabLoader");
    for (auto* slot : rig.processor->preSlots)
        EXPECT_EQ (slot->getRequestedGearName(), "_empty_");
}

// The standalone application may never prepare (no audio device opens): its processor has the default
// amp and cabinets from the start, built before any prepare, and a state its holder restores right after
// construction wins, the default amp never built. A host's processor still waits for its first prepare,
// so that a state the host restores before it is all that gets built.
TEST (Processor, TheStandalonesProcessorHasTheDefaultRigBeforeAnyPrepareAndHostsWaitForIt)
{
    juce::ScopedJuceInitialiser_GUI juce;
    vandrel::test::ScopedXdgFolders folders;
    juce::MemoryBlock stimlexRig;
    {
        RadeRedavuvo2AudioProcessor source;
        source.ampSlot.setGear ("StimlexClean", nullptr, false);
        ASSERT_TRUE (vandrel::test::pumpUntil ([&] { return ! source.ampSlot.hasChangesInFlight(); }, 20000));
        source.getStateInformation (stimlexRig);
    }

    const auto made = [] (juce::AudioProcessor::WrapperType type) {
        juce::AudioProcessor::setTypeOfNextNewPlugin (type);
        auto processor = std::make_unique<RadeRedavuvo2AudioProcessor>();
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        return processor;
    };
    const auto settled = [] (RadeRedavuvo2AudioProcessor& p) {
        return vandrel::test::pumpUntil ([&p] {
            bool busy = p.ampSlot.hasChangesInFlight();
            for (auto* slot : p.cabSlots)
                busy = busy || slot->hasChangesInFlight();
            return ! busy;
        }, 20000);
    };
    const auto shownName = [] (RadeRedavuvo2::ZevoZeveviz& slot) {
        return slot.newestProcessor != nullptr ? slot.newestProcessor->getName() : juce::String ("(none)");
    };

    {
        auto p = made (juce::AudioProcessor::wrapperType_Standalone);
        ASSERT_TRUE (settled (*p));
        EXPECT_EQ (shownName (p->ampSlot), "Kosdor 1959");
        for (auto* slot : p->cabSlots)
        {
            auto* cabinet = dynamic_cast<CabLoaderProcessor*> (slot->newestProcessor);
            ASSERT_NE (cabinet, nullptr);
            EXPECT_TRUE (vandrel::test::pumpUntil ([cabinet] { return cabinet->getCurrentItemName() == "Fenlis 4x12"; }, 20000))
                << cabinet->getCurrentItemName();
        }
    }
    {
        auto p = made (juce::AudioProcessor::wrapperType_Standalone);
        p->setStateInformation (stimlexRig.getData(), (int) stimlexRig.getSize());
        ASSERT_TRUE (settled (*p));
        const std::unique_ptr<GearProcessor> stimlex (p->ampSlot.getGearProcessor ("StimlexClean"));
        EXPECT_EQ (shownName (p->ampSlot), stimlex->getName());
        EXPECT_EQ (p->ampSlot.getUnitGeneration(), 1u) << "the default amp was built too";
    }
    for (const auto type : { juce::AudioProcessor::wrapperType_VST3, juce::AudioProcessor::wrapperType_LV2,
                             juce::AudioProcessor::wrapperType_Undefined })
    {
        auto p = made (type);
        Rig::pump (50);
        EXPECT_FALSE (p->ampSlot.gearAssigned.load()) << type;
        for (auto* slot : p->cabSlots)
            EXPECT_FALSE (slot->gearAssigned.load()) << type;
        EXPECT_EQ (p->ampSlot.getRequestedGearName(), "_empty_") << type;
    }
}

TEST (Processor, FreshProcessorPlaysTheDefaultAmpThroughTheDefaultCabinets)
{
    Rig rig;
    rig.prepare();
    rig.settle (0.5);
    auto* amp = rig.processor->ampSlot.getCurrentProcessor();
    ASSERT_NE (amp, nullptr);
    EXPECT_EQ (amp->getName(), "Kosdor 1959");
    for (auto* slot : rig.processor->cabSlots)
    {
        auto* cabinet = dynamic_cast<CabLoaderProcessor*> (slot->getCurrentProcessor());
        ASSERT_NE (cabinet, nullptr);
        EXPECT_EQ (cabinet->getCurrentItemName(), "Fenlis 4x12");
    }

    // What plays is the amp through the cabinets: noise comes out changed, finite and audible, and the
    // cabinets take the amp's top octave down against its middle (power at 10 kHz over power at 1 kHz).
    const auto play = [&rig] {
        // Power at one frequency of a Hann-windowed block (the window keeps the strong middle out of the top).
        const auto power = [] (const float* x, int n, double hz) {
            const double w = juce::MathConstants<double>::twoPi * hz / 44100.0;
            std::complex<double> sum;
            for (int i = 0; i < n; ++i)
                sum += (double) x[i] * (0.5 - 0.5 * std::cos (juce::MathConstants<double>::twoPi * i / n)) * std::polar (1.0, -w * i);
            return std::norm (sum);
        };
        juce::AudioBuffer<float> buffer (2, 512);
        float peak = 0.0f;
        double middle = 0.0, top = 0.0;
        for (int block = 0; block < 60; ++block)
        {
            buffer = vandrel::test::noiseBuffer (2, 512, 0.1f, (unsigned) block + 1);
            rig.processor->processBlock (buffer, rig.midi);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 512; ++i)
                    EXPECT_TRUE (std::isfinite (buffer.getSample (ch, i)));
            if (block < 20)
                continue;
            peak = std::max (peak, buffer.getMagnitude (0, 0, 512));
            middle += power (buffer.getReadPointer (0), 512, 1000.0);
            top += power (buffer.getReadPointer (0), 512, 10000.0);
        }
        EXPECT_GT (peak, 1e-3f);
        return top / middle;
    };

    const double throughCabinets = play();
    // At the same settings the two cabinets read one copy of the response's spectra.
    const auto convolver = [&rig] (int slot) -> const IRConvolver& {
        return dynamic_cast<CabLoaderProcessor&> (*rig.processor->cabSlots[slot]->getCurrentProcessor()).internal.processing.convolver;
    };
    EXPECT_TRUE (convolver (0).sharesResponseWith (convolver (1)));
    rig.setParameter ("cab", 0.0f);
    const double ampAlone = play();
    EXPECT_LT (throughCabinets, 0.1 * ampAlone);
}

// The second cabinet at the first one's settings takes the first one's sums and plays the same bits as a rig
// whose second cabinet forms its own: through a stereo input, a mono stretch, and its microphone moved away
// and back (played as an offline bounce, so that both rigs render the new responses at the same block).
TEST (Processor, SecondCabinetFollowingTheFirstPlaysTheSameBits)
{
    Rig rigs[2];
    rigs[1].processor->cabSlots[1]->leader = nullptr;
    for (auto& rig : rigs)
    {
        rig.processor->setNonRealtime (true);
        rig.prepare();
        rig.settle (0.5);
    }
    const auto convolver = [] (Rig& rig, int slot) -> const IRConvolver& {
        return dynamic_cast<CabLoaderProcessor&> (*rig.processor->cabSlots[slot]->getCurrentProcessor()).internal.processing.convolver;
    };
    const auto moveMicrophone = [] (Rig& rig, float x) {
        auto& cabinet = dynamic_cast<CabLoaderProcessor&> (*rig.processor->cabSlots[1]->getCurrentProcessor());
        auto* p = cabinet.manager->parameterState.getParameter ("x");
        p->setValueNotifyingHost (p->convertTo0to1 (x));
    };
    const float startX = dynamic_cast<CabLoaderProcessor&> (*rigs[0].processor->cabSlots[1]->getCurrentProcessor()).internal.processing.micX;

    std::uint64_t takenBeforeMove = 0;
    for (int block = 0; block < 100; ++block)
    {
        auto input = vandrel::test::noiseBuffer (2, 512, 0.1f, (unsigned) block + 7);
        if (block >= 20 && block < 30)
            input.copyFrom (1, 0, input, 0, 0, 512);
        if (block == 40)
            takenBeforeMove = convolver (rigs[0], 1).getSumsTaken();
        juce::AudioBuffer<float> played[2];
        for (int r = 0; r < 2; ++r)
        {
            if (block == 40 || block == 55)
                moveMicrophone (rigs[r], block == 40 ? 0.6f : startX);
            played[r].makeCopyOf (input);
            rigs[r].processor->processBlock (played[r], rigs[r].midi);
            Rig::pump();
        }
        for (int ch = 0; ch < 2; ++ch)
            ASSERT_EQ (std::memcmp (played[0].getReadPointer (ch), played[1].getReadPointer (ch), 512 * sizeof (float)), 0)
                << "block " << block << ", channel " << ch;
    }
    EXPECT_GT (takenBeforeMove, 0u);
    // The moved-back microphone's response is a new engine, which follows again once its history is the leader's.
    EXPECT_GT (convolver (rigs[0], 1).getSumsTaken(), 0u);
    EXPECT_EQ (convolver (rigs[1], 1).getSumsTaken(), 0u);
    EXPECT_TRUE (convolver (rigs[0], 1).sharesResponseWith (convolver (rigs[0], 0)));
}

TEST (Processor, EmptyRigLevels)
{
    Rig rig;
    rig.emptyRig();
    rig.prepare();
    rig.settle (0.5);

    EXPECT_NEAR (rig.gainOfConstant(), 4.0f, 4.0e-6f); // cabinet section doubles in and out

    for (auto* slot : rig.processor->cabSlots)
        slot->powerValue = false;
    rig.pump (5);
    EXPECT_NEAR (rig.gainOfConstant(), 2.0f, 2.0e-6f); // no cabinet on: doubled once

    rig.setParameter ("cab", 0.0f);
    EXPECT_NEAR (rig.gainOfConstant(), 1.0f, 1.0e-6f);

    rig.setParameter ("inVolume", -70.0f);
    rig.settle (0.25);
    EXPECT_NEAR (rig.gainOfConstant(), 0.000316f, 0.000001f);
}

TEST (Processor, RoutingAndTempo)
{
    Rig rig;
    rig.emptyRig();
    rig.prepare();
    rig.settle (0.5);
    rig.setParameter ("cab", 0.0f);

    struct Case { int mode; float left, right; float expectLeft, expectRight; };
    const Case cases[] = {
        { 0, 0.1f, 0.7f, 0.1f, 0.1f },
        { 1, 0.1f, 0.7f, 0.7f, 0.7f },
        { 2, 0.1f, 0.7f, 0.1f, 0.7f },
        { 3, 0.1f, 0.7f, 0.1f, 0.1f },
        { 4, 0.1f, 0.7f, 0.7f, 0.7f },
    };
    juce::AudioBuffer<float> buffer (2, 64);
    for (const auto& c : cases)
    {
        rig.setParameter ("routing", (float) c.mode);
        for (int rep = 0; rep < 2; ++rep)
        {
            juce::FloatVectorOperations::fill (buffer.getWritePointer (0), c.left, 64);
            juce::FloatVectorOperations::fill (buffer.getWritePointer (1), c.right, 64);
            rig.processor->processBlock (buffer, rig.midi);
        }
        EXPECT_NEAR (buffer.getSample (0, 63), c.expectLeft, 1e-6f) << "mode " << c.mode;
        EXPECT_NEAR (buffer.getSample (1, 63), c.expectRight, 1e-6f) << "mode " << c.mode;
    }

    // One channel: routing is ignored.
    juce::AudioBuffer<float> mono (1, 64);
    rig.setParameter ("routing", 1.0f);
    juce::FloatVectorOperations::fill (mono.getWritePointer (0), 0.3f, 64);
    rig.processor->processBlock (mono, rig.midi);
    EXPECT_NEAR (mono.getSample (0, 63), 0.3f, 1e-6f);

    struct PlayHead : juce::AudioPlayHead
    {
        juce::Optional<double> bpm;
        bool hasPosition = true;
        juce::Optional<PositionInfo> getPosition() const override
        {
            if (! hasPosition)
                return {};
            PositionInfo info;
            info.setBpm (bpm);
            return info;
        }
    } head;
    rig.processor->setPlayHead (&head);
    const auto tempoAfter = [&] (juce::Optional<double> bpm) {
        head.bpm = bpm;
        rig.processor->processBlock (buffer, rig.midi);
        return rig.processor->tempo;
    };
    EXPECT_EQ (tempoAfter (133.7), 133);
    EXPECT_EQ (tempoAfter (8.0), 133);
    EXPECT_EQ (tempoAfter ({}), 120);
    rig.processor->setPlayHead (nullptr);
}

TEST (Processor, HostBlocksLongerThanPreparedAreChunked)
{
    Rig rig;
    rig.emptyRig();
    rig.prepare (44100.0, 64);
    rig.settle (0.5, 64);
    juce::AudioBuffer<float> big (2, 1000);
    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::fill (big.getWritePointer (ch), 0.1f, 1000);
    rig.processor->processBlock (big, rig.midi);
    EXPECT_NEAR (big.getSample (0, 999), 0.4f, 1e-6f);
    EXPECT_NEAR (big.getSample (1, 0), 0.4f, 1e-6f);
}

TEST (Processor, AudioCallbackDoesNotAllocate)
{
    if (! vandrel::test::AllocGuard::available())
        GTEST_SKIP();
    Rig rig;
    rig.prepare();
    rig.settle (0.5);
    rig.setParameter ("inVolume", -6.0f);
    rig.setParameter ("routing", 3.0f);
    juce::AudioBuffer<float> buffer (2, 512);
    EXPECT_NO_ALLOCATION (rig.processor->processBlock (buffer, rig.midi));
}

TEST (Processor, SettingsFileSurvivesARestart)
{
    Rig rig;
    rig.processor->settings.setProperty ("width", 922, nullptr);
    rig.processor->settings.setProperty ("height", 530, nullptr);
    rig.processor.reset();
    juce::MemoryBlock bytes;
    ASSERT_TRUE (RadeRedavuvo2AudioProcessor::getSettingsFile().loadFileAsData (bytes));
    EXPECT_EQ (bytes.getSize(), 53u);

    rig.processor = std::make_unique<RadeRedavuvo2AudioProcessor>();
    EXPECT_TRUE (rig.processor->smoothGearChanges);
    rig.processor->smoothGearChanges = false;
    rig.processor.reset();
    rig.processor = std::make_unique<RadeRedavuvo2AudioProcessor>();
    EXPECT_FALSE (rig.processor->smoothGearChanges);
    ASSERT_TRUE (waitForCabCache (*rig.processor));
    EXPECT_TRUE (juce::File (getAppDataFolder() + "CabFileCache.dat").existsAsFile());
}

TEST (Processor, CabinetCacheServesTheMenuAndTheLoaders)
{
    juce::ScopedJuceInitialiser_GUI juce;
    vandrel::test::ScopedXdgFolders folders;
    vandrel::test::writeBytes (CabFileCache::userCabsFolder().getChildFile ("Brisk.zqcabnew"),
                               vandrel::test::cabPayload (vandrel::test::cabSettings ("Brisk", 2), { 1.0f, -0.5f, 0.25f }, 44100));

    // The start-up rebuild runs in the background: the constructor returns before the walk.
    RadeRedavuvo2AudioProcessor processor;
    ASSERT_TRUE (waitForCabCache (processor));
    ASSERT_EQ (processor.cabFileCache.getCabEntries().size(), 1);
    EXPECT_EQ (processor.cabFileCache.getCabEntries()[0].name, "Brisk");

    const auto run = playerOf (processor);
    run (20);
    processor.cabSlots[0]->setGear ("CAB:Brisk", nullptr, false);
    run (40);
    auto* cabinet = dynamic_cast<CabLoaderProcessor*> (processor.cabSlots[0]->getCurrentProcessor());
    ASSERT_NE (cabinet, nullptr);
    EXPECT_EQ (cabinet->getCurrentItemName(), "Brisk");
    EXPECT_EQ (cabinet->internal.processing.speakerCount.load(), 2);

    // Rebuilds from two threads while the results are read: one at a time, the file always whole.
    std::thread other ([&] {
        for (int i = 0; i < 4; ++i)
            processor.rebuildCabCache();
    });
    for (int i = 0; i < 4; ++i)
    {
        processor.rebuildCabCache();
        EXPECT_EQ (processor.cabFileCache.getMenuCabCache().getNumChildren(), 1);
        EXPECT_TRUE (CabFileCache::readCacheFile().hasType ("newCabCache"));
    }
    other.join();
    EXPECT_EQ (CabFileCache::readCacheFile().getNumChildren(), 1);
}

TEST (Processor, ACabinetAskedForBeforeTheFirstCacheLoadsOnceTheCacheIsWritten)
{
    // A state restored on a first start names a user cabinet while the first cache is still being built in
    // the background: the cabinet must play once the cache is written, not be dropped.
    juce::ScopedJuceInitialiser_GUI juce;
    vandrel::test::ScopedXdgFolders folders;
    vandrel::test::writeBytes (CabFileCache::userCabsFolder().getChildFile ("Brisk.zqcabnew"),
                               vandrel::test::cabPayload (vandrel::test::cabSettings ("Brisk", 2), { 1.0f, -0.5f, 0.25f }, 44100));
    RadeRedavuvo2AudioProcessor processor;
    ASSERT_TRUE (waitForCabCache (processor));
    const auto run = playerOf (processor);
    run (20);
    auto* cabinet = dynamic_cast<CabLoaderProcessor*> (processor.cabSlots[0]->getCurrentProcessor());
    ASSERT_NE (cabinet, nullptr);

    ASSERT_TRUE (CabFileCache::cacheFile().deleteFile());
    cabinet->loadCab ("Brisk");
    run (10);
    EXPECT_NE (cabinet->getCurrentItemName(), "Brisk");

    processor.rebuildCabCache();
    run (40);
    EXPECT_EQ (cabinet->getCurrentItemName(), "Brisk");
    EXPECT_EQ (cabinet->internal.processing.speakerCount.load(), 2);
}

TEST (Processor, DestroyingWhileTheCacheJobRunsIsClean)
{
    juce::ScopedJuceInitialiser_GUI juce;
    vandrel::test::ScopedXdgFolders folders;
    for (int i = 0; i < 5; ++i)
        RadeRedavuvo2AudioProcessor processor; // built and destroyed with its background job in flight
    SUCCEED();
}

namespace
{
using RadeRedavuvo2::GearFactory;
using RadeRedavuvo2::GearRegistration;
using RadeRedavuvo2::GearRequest;

// Probe units that scale the block by a fixed factor.
template <int factor>
struct ScaleUnit : GearProcessor
{
    const juce::String getName() const override { return "Scale" + juce::String (factor); }
    void process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept override
    {
        context.getOutputBlock().multiplyBy ((float) factor);
    }
};

std::unique_ptr<GearProcessor> makeScale3 (const GearRequest&) { return std::make_unique<ScaleUnit<3>>(); }
std::unique_ptr<GearProcessor> makeScale5 (const GearRequest&) { return std::make_unique<ScaleUnit<5>>(); }
std::unique_ptr<GearProcessor> makeUnity (const GearRequest&) { return std::make_unique<ScaleUnit<1>>(); }

const GearRegistration probeTable[] = { { "Scale3", makeScale3 }, { "Scale5", makeScale5 }, { "Unity", makeUnity } };
const GearFactory probeFactory { probeTable, {}, {} };

void useProbes (RadeRedavuvo2AudioProcessor& p)
{
    p.ampSlot.setGearFactory (&probeFactory);
    for (auto* group : { &p.preSlots, &p.postSlots, &p.cabSlots })
        for (auto* slot : *group)
            slot->setGearFactory (&probeFactory);
}
} // namespace

TEST (Processor, CabinetMix)
{
    Rig rig;
    useProbes (*rig.processor);
    rig.processor->cabSlots[0]->setGear ("Scale3", nullptr, false);
    rig.processor->cabSlots[1]->setGear ("Scale5", nullptr, false);
    rig.prepare();
    rig.settle (0.5);

    // In x2, slot 0 x3 and slot 1 x5 mixed, out x2.
    struct Case { float cabmix; float gain; };
    for (const auto& c : { Case { -100.0f, 12.0f }, Case { 0.0f, 16.0f }, Case { 100.0f, 20.0f } })
    {
        rig.setParameter ("cabmix", c.cabmix);
        EXPECT_NEAR (rig.gainOfConstant(), c.gain, c.gain * 1e-6f) << "cabmix " << c.cabmix;
    }

    // Only slot 1 on: its output is not scaled by the mix.
    rig.processor->cabSlots[0]->powerValue = false;
    rig.pump (5);
    for (const float cabmix : { -100.0f, 37.0f })
    {
        rig.setParameter ("cabmix", cabmix);
        EXPECT_NEAR (rig.gainOfConstant(), 20.0f, 20.0f * 1e-6f);
    }
}

namespace
{
// A cabinet probe that scales by 3 while its "power" is on and, switched off, passes its input as it is (as a
// cabinet bypasses itself); its "power" follows the host's automation number 7.
struct PoweredScale3 : GearProcessor
{
    PoweredScale3() : manager (*this, "PoweredScale3", R"(<Parameters><parameter id="power" type="int" min="0" max="1" default="1"/></Parameters>)")
    {
        attachParameterListeners (manager);
        manager.setAutomationNumber ({ "power", 7 });
    }
    const juce::String getName() const override { return "PoweredScale3"; }
    BrastokGUI::DirtManager* getDirtManager() override { return &manager; }
    void parameterChanged (const juce::String& id, float value) override
    {
        if (id == "power")
            on = value >= 0.5f;
    }
    void process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept override
    {
        if (on)
            context.getOutputBlock().multiplyBy (3.0f);
    }
    bool on = true;
    BrastokGUI::DirtManager manager;
};
const GearRegistration poweredTable[] = { { "PoweredScale3", [] (const GearRequest&) -> std::unique_ptr<GearProcessor> { return std::make_unique<PoweredScale3>(); } },
                                          { "Scale5", makeScale5 } };
const GearFactory poweredFactory { poweredTable, {}, {} };
} // namespace

// The host switches a cabinet off and on again through automation, from its audio thread and from its own
// message thread, while blocks play on a thread of their own at the pace of real time: the slot's powerOn and
// the mix follow within a few blocks, and the switched-off cabinet leaves the mix (its input, which the unit
// passes while off, never reaches the output: the other cabinet plays alone).
TEST (Processor, CabinetPowerFollowsHostAutomation)
{
    Rig rig;
    auto& p = *rig.processor;
    useProbes (p);
    for (auto* slot : p.cabSlots)
        slot->setGearFactory (&poweredFactory);
    p.cabSlots[0]->setGear ("PoweredScale3", nullptr, false);
    p.cabSlots[1]->setGear ("Scale5", nullptr, false);
    rig.prepare();
    rig.setParameter ("cabmix", 0.0f);
    vandrel::test::PacedPlayer player (p, 512);
    ASSERT_TRUE (vandrel::test::pumpUntil ([&] {
        for (auto* slot : p.cabSlots)
            if (slot->getCurrentProcessor() == nullptr || slot->getCurrentProcessor()->getName() == "None" || slot->swapPending.load())
                return false;
        return true;
    }, 20000));
    player.waitForBlock (player.blocksPlayed() + player.blocksOf (0.1));
    // In x2, the cabinets x3 and x5 mixed half and half, out x2: x16; the second alone, unmixed: x20.
    const float bothOn = player.levelOverNext (0.1);
    const float secondAlone = bothOn + juce::Decibels::gainToDecibels (20.0f / 16.0f);

    auto& automation7 = *p.parameterManager.parameterState.getParameter ("Automation7");
    for (const bool onAudioThread : { true, false })
        for (const float value : { 0.0f, 1.0f })
        {
            SCOPED_TRACE ((onAudioThread ? "audio thread, " : "message thread, ") + juce::String (value));
            if (onAudioThread)
                player.moveOnAudioThread (automation7, value);
            else
                automation7.setValueNotifyingHost (value);
            player.waitForBlock (player.blocksPlayed() + player.blocksOf (0.05));
            EXPECT_EQ (p.cabSlots[0]->powerOn.load(), value == 1.0f);
            EXPECT_NEAR (player.levelOverNext (0.1), value == 1.0f ? bothOn : secondAlone, 0.05f);
        }
}

TEST (Processor, PostSectionAloneIsUnity)
{
    Rig rig;
    useProbes (*rig.processor);
    for (auto* slot : rig.processor->postSlots)
        slot->setGear ("Unity", nullptr, false);
    rig.prepare();
    rig.settle (0.5);
    rig.setParameter ("cab", 0.0f);
    rig.setParameter ("amp", 0.0f);
    rig.setParameter ("pre", 0.0f);
    EXPECT_NEAR (rig.gainOfConstant(), 1.0f, 1e-6f);
}

TEST (Processor, GearChangeFadesTheOutputAroundTheSwap)
{
    for (const bool smooth : { true, false })
    {
        Rig rig;
        useProbes (*rig.processor);
        rig.processor->smoothGearChanges = smooth;
        rig.prepare (44100.0, 441);
        rig.settle (0.5, 441);
        rig.setParameter ("cab", 0.0f);

        rig.processor->preSlots[2]->setGear ("Unity", nullptr, false);
        rig.pump (5); // the build step stages the unit and asks for the fade

        // Constant input, one sample per block step of 441: record the level and the swap.
        juce::AudioBuffer<float> buffer (2, 441);
        std::vector<float> level;
        int swapBlock = -1;
        for (int b = 0; b < 20; ++b)
        {
            for (int ch = 0; ch < 2; ++ch)
                juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), 0.5f, 441);
            rig.processor->processBlock (buffer, rig.midi);
            for (int i = 0; i < 441; ++i)
                level.push_back (buffer.getSample (1, i) / 0.5f);
            if (swapBlock < 0 && ! rig.processor->preSlots[2]->swapPending.load())
                swapBlock = b;
        }

        // The swap waits for 2646 samples (six blocks of 441), so it lands at the start of the seventh.
        EXPECT_EQ (swapBlock, 6) << "smooth " << smooth;
        if (smooth)
        {
            EXPECT_NEAR (level[1322], 0.0f, 1e-6f);          // silent within 30 ms
            EXPECT_NEAR (level[2646 + 1323], 1.0f, 1e-6f);    // back 30 ms after the swap
            EXPECT_LT (level[2646 + 600], 1.0f);
        }
        else
            for (float g : level)
                ASSERT_NEAR (g, 1.0f, 1e-6f);
    }
}

TEST (Processor, HostStateRoundTripsAndMidiReachesParameters)
{
    Rig rig;
    rig.prepare();
    rig.settle (0.2);
    rig.setParameter ("routing", 4.0f);
    rig.setParameter ("outVolume", -12.0f);
    rig.settle (0.1);

    juce::MemoryBlock saved;
    rig.processor->getStateInformation (saved);
    ASSERT_GT (saved.getSize(), 0u);

    RadeRedavuvo2AudioProcessor restored;
    restored.setStateInformation (saved.getData(), (int) saved.getSize());
    rig.pump (20);
    auto& state = restored.parameterManager.parameterState;
    EXPECT_EQ (state.getParameter ("routing")->convertFrom0to1 (state.getParameter ("routing")->getValue()), 4.0f);
    EXPECT_NEAR (state.getParameter ("outVolume")->convertFrom0to1 (state.getParameter ("outVolume")->getValue()), -12.0f, 0.01f);

    // Saved again it is the same: restoring the units' settings does not mark the host's project modified.
    juce::MemoryBlock again;
    restored.getStateInformation (again);
    const auto xml = [] (const juce::MemoryBlock& bytes) { return juce::ValueTree::readFromData (bytes.getData(), bytes.getSize()).toXmlString(); };
    EXPECT_EQ (xml (again), xml (saved));

    // A bound controller moves its parameter from the audio callback.
    rig.processor->midiManager->setMidiCC ("Routing", 20);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 20, 0), 0);
    juce::AudioBuffer<float> buffer (2, 64);
    rig.processor->processBlock (buffer, midi);
    EXPECT_EQ (rig.processor->parameterManager.parameterState.getParameter ("routing")->getValue(), 0.0f);
}

namespace
{
// Pumps the message loop until every slot's requested unit is built (at most 30 s).
void waitForGear (RadeRedavuvo2AudioProcessor& p)
{
    const auto end = juce::Time::getMillisecondCounter() + 30000;
    for (bool busy = true; busy && juce::Time::getMillisecondCounter() < end;)
    {
        Rig::pump (2);
        busy = p.ampSlot.hasChangesInFlight();
        for (auto* slots : { &p.preSlots, &p.postSlots, &p.cabSlots })
            for (auto* slot : *slots)
                busy = busy || slot->hasChangesInFlight();
    }
}

// The saved bytes of a fresh prepared processor that restored `state` (none: the default rig).
juce::MemoryBlock restoredAndSaved (const juce::MemoryBlock* state)
{
    RadeRedavuvo2AudioProcessor p;
    p.setPlayConfigDetails (2, 2, 48000.0, 64);
    p.prepareToPlay (48000.0, 64);
    if (state != nullptr)
        p.setStateInformation (state->getData(), (int) state->getSize());
    waitForGear (p);
    juce::MemoryBlock saved;
    p.getStateInformation (saved);
    return saved;
}

// The first property of the two states' trees (or of their slot texts) that differs, for the message.
juce::String firstDifference (const juce::MemoryBlock& a, const juce::MemoryBlock& b)
{
    const auto ta = juce::ValueTree::readFromData (a.getData(), a.getSize());
    const auto tb = juce::ValueTree::readFromData (b.getData(), b.getSize());
    for (int i = 0; i < ta.getNumProperties(); ++i)
    {
        const auto name = ta.getPropertyName (i);
        if (ta[name] != tb[name])
            return name.toString() + ": " + ta[name].toString().substring (0, 4000) + "\n  vs " + tb[name].toString().substring (0, 4000);
    }
    for (int i = 0; i < ta.getNumChildren(); ++i)
        if (! ta.getChild (i).isEquivalentTo (tb.getChild (i)))
            return ta.getChild (i).toXmlString() + "  vs " + tb.getChild (i).toXmlString();
    return a == b ? juce::String() : juce::String ("the bytes");
}
} // namespace

// A state restored into a fresh processor saves back to the same bytes, the first time and the next:
// no value moves a little at every save and load.
TEST (Processor, RestoredStateSavesBackToTheSameBytes)
{
    Rig rig;
    const auto fullRig = vandrel::test::fullRigState (VANDREL_SHARED_DATA_DIR "/nam/lstm.nam");
    struct Case { const char* rig; const juce::MemoryBlock* state; };
    for (const auto& c : { Case { "default rig", nullptr }, Case { "full rig", &fullRig } })
    {
        const auto first = restoredAndSaved (c.state);
        const auto second = restoredAndSaved (&first);
        const auto third = restoredAndSaved (&second);
        EXPECT_TRUE (first == second) << c.rig << ", first restore: " << firstDifference (first, second);
        EXPECT_TRUE (second == third) << c.rig << ", second restore: " << firstDifference (second, third);
    }
}

TEST (Processor, AnAmpThatIsNoHeadSwitchesTheCabinetSectionOff)
{
    Rig rig;
    rig.emptyRig();
    rig.prepare();
    rig.settle (0.5);
    juce::NamedValueSet fullAmp;
    fullAmp.set ("isHead", false);
    rig.processor->ampSlot.onUnitProperties (fullAmp);
    EXPECT_NEAR (rig.gainOfConstant(), 1.0f, 1e-6f);

    juce::NamedValueSet head;
    head.set ("isHead", true);
    rig.processor->ampSlot.onUnitProperties (head);
    EXPECT_NEAR (rig.gainOfConstant(), 4.0f, 4e-6f);

    rig.processor->ampSlot.onUnitProperties ({}); // no "isHead": nothing changes
    EXPECT_NEAR (rig.gainOfConstant(), 4.0f, 4e-6f);
}

// "internal" steps by 0.01 per change of a unit's parameter and wraps after 1. While blocks play, changes
// within two blocks of the last one move it once: a VST3 host hands each change back to the audio thread
// a block later, where a second one on the message thread would make that thread wait for a lock.
TEST (Processor, GearChangesMarkTheProjectThroughInternalOncePerTwoPlayedBlocks)
{
    Rig rig;
    rig.emptyRig();
    auto* internal = rig.processor->parameterManager.parameterState.getParameter ("internal");
    ASSERT_NE (internal, nullptr);
    // The value told to the host is the one the parameter keeps (a host hands it back to the audio thread).
    std::vector<float> told;
    struct Told : juce::AudioProcessorParameter::Listener
    {
        std::vector<float>& values;
        explicit Told (std::vector<float>& v) : values (v) {}
        void parameterValueChanged (int, float value) override { values.push_back (value); }
        void parameterGestureChanged (int, bool) override {}
    } listener { told };
    internal->addListener (&listener);
    const auto steps = [&] {
        EXPECT_TRUE (told.empty() || told.back() == internal->getValue());
        return juce::roundToInt (internal->getValue() * 100.0f);
    };

    for (int i = 0; i < 3; ++i)  // unprepared: every change counts
        rig.processor->gearStateChanged();
    EXPECT_EQ (steps(), 3);
    internal->setValueNotifyingHost (1.0f);
    rig.processor->gearStateChanged();
    EXPECT_EQ (steps(), 0);

    rig.prepare (48000.0, 64);
    juce::AudioBuffer<float> buffer (2, 64);
    const auto playBlock = [&] { buffer.clear(); rig.processor->processBlock (buffer, rig.midi); };
    rig.settle (0.05, 64);
    rig.processor->gearStateChanged();
    rig.processor->gearStateChanged();
    EXPECT_EQ (steps(), 1);
    playBlock();  // one block: still left out
    rig.processor->gearStateChanged();
    EXPECT_EQ (steps(), 1);
    playBlock();  // the second
    rig.processor->gearStateChanged();
    EXPECT_EQ (steps(), 2);
    std::this_thread::sleep_for (std::chrono::milliseconds (120));  // no blocks for 100 ms: a stopped host
    rig.processor->gearStateChanged();
    EXPECT_EQ (steps(), 3);
    for (int i = 0; i < 120; ++i)  // the whole grid, so every value told is one the parameter keeps
    {
        playBlock();
        playBlock();
        rig.processor->gearStateChanged();
        ASSERT_EQ (told.back(), internal->getValue()) << i;
    }
    internal->removeListener (&listener);
}

namespace
{
// A unit whose "level" follows automation; it records what the audio thread delivers to it.
struct LevelUnit : GearProcessor
{
    LevelUnit() : manager (*this, "Level", R"(<Parameters><parameter id="level" min="0" max="1" default="0"/></Parameters>)")
    {
        attachParameterListeners (manager);
        manager.setAutomationNumber ({ "level", 5 });
    }
    const juce::String getName() const override { return "Level"; }
    BrastokGUI::DirtManager* getDirtManager() override { return &manager; }
    void parameterChanged (const juce::String& id, float v) override
    {
        if (id == "level")
            delivered = v;
    }
    void process (const juce::dsp::ProcessContextReplacing<float>&) noexcept override { ++blocks; }

    BrastokGUI::DirtManager manager;
    std::atomic<float> delivered { -1.0f };
    std::atomic<int> blocks { 0 };
};

std::unique_ptr<GearProcessor> makeLevel (const GearRequest&) { return std::make_unique<LevelUnit>(); }
const GearRegistration levelTable[] = { { "Level", makeLevel }, { "Unity", makeUnity } };
const GearFactory levelFactory { levelTable, {}, {} };
} // namespace

// A host thread holds the message side for 100 ms while the audio thread plays blocks carrying host
// automation, bank select, a program change that recalls a scene, a learnt controller, a controller
// on a mapped automation parameter and a gear swap: no block waits for the held lock, and no block
// allocates or frees.
TEST (Processor, AudioThreadNeitherWaitsForTheMessageSideNorAllocates)
{
    Rig rig;
    auto& p = *rig.processor;
    for (auto* slot : p.preSlots)
        slot->setGearFactory (&levelFactory);
    p.preSlots[0]->setGear ("Level", nullptr, false);
    rig.prepare (48000.0, 64);
    rig.settle (0.3, 64);
    auto* first = dynamic_cast<LevelUnit*> (p.preSlots[0]->getCurrentProcessor());
    ASSERT_NE (first, nullptr);

    // A scene on program 105 (bank 1/0, program 5) that loads a saved state.
    juce::MemoryBlock saved;
    p.getStateInformation (saved);
    const auto sceneFile = rig.folders.dataHome().getChildFile ("Scene.zqpreset");
    ASSERT_TRUE (sceneFile.replaceWithData (saved.getData(), saved.getSize()));
    p.midiManager->switches.add ({ sceneFile, 105 });
    p.midiManager->publishScenes();
    p.midiManager->setMidiCC ("Automation 5", 21);
    const int learnt = p.midiManager->parameterIds.indexOf ("outVolume");
    p.midiManager->learnIndex = learnt;

    // The next unit is staged before the hold and swaps in during it.
    p.preSlots[1]->setGear ("Level", nullptr, false);
    rig.pump (5);
    auto* staged = dynamic_cast<LevelUnit*> (p.preSlots[1]->newestProcessor);
    ASSERT_NE (staged, nullptr);
    ASSERT_TRUE (p.preSlots[1]->swapPending.load());

    using Clock = std::chrono::steady_clock;
    std::atomic<bool> holding { false }, released { false }, swapped { false };
    std::atomic<int> blocksWhileHeld { 0 }, stagedBlocks { 0 };
    std::atomic<float> stagedLevel { -1.0f };
    std::atomic<size_t> allocations { 0 }, waits { 0 };
    Clock::duration longestBlock {};
    auto* automation5 = p.parameterManager.parameterState.getParameter ("Automation5");

    std::thread audio ([&] {
        juce::AudioBuffer<float> buffer (2, 64);
        juce::MidiBuffer midi;
        juce::MidiBuffer events[4];
        events[0].addEvent (juce::MidiMessage::controllerEvent (1, 0, 1), 0);
        events[0].addEvent (juce::MidiMessage::controllerEvent (1, 32, 0), 1);
        events[1].addEvent (juce::MidiMessage::controllerEvent (1, 30, 100), 0);  // learnt by "outVolume"
        events[2].addEvent (juce::MidiMessage::programChange (1, 5), 0);
        events[3].addEvent (juce::MidiMessage::controllerEvent (1, 21, 127), 0);  // "Automation 5"
        while (! holding)
            std::this_thread::yield();  // every block below runs while the message side is held
        for (int i = 0; ! released; ++i)
        {
            buffer.clear();
            const auto start = Clock::now();
            {
                vandrel::test::AllocGuard guard;
                automation5->setValueNotifyingHost ((float) (i % 50) / 100.0f);
                p.processBlock (buffer, i % 25 < 4 ? events[i % 25] : midi);
                allocations += guard.allocations() + guard.frees();
                waits += guard.lockWaits();
            }
            longestBlock = std::max (longestBlock, Clock::now() - start);
            // What plays, read while the message side cannot retire anything.
            if (! released)
            {
                ++blocksWhileHeld;
                if (p.preSlots[1]->getCurrentProcessor() == staged)
                {
                    stagedBlocks = staged->blocks.load();
                    stagedLevel = staged->delivered.load();
                    swapped = true;
                }
            }
            std::this_thread::sleep_for (std::chrono::microseconds (150));
        }
    });

    // Held for 100 ms, and longer on a slow machine until the staged unit has played a few blocks.
    std::thread host ([&] {
        const RadeRedavuvo2::MessageSideLock messageSide;
        holding = true;
        const auto start = Clock::now();
        while (Clock::now() - start < std::chrono::milliseconds (100)
               || (stagedBlocks < 3 && Clock::now() - start < std::chrono::seconds (10)))
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        released = true;
    });
    while (! released)
        rig.pump (1);
    host.join();
    audio.join();
    // The scene recalled under the lock loads now.
    for (int i = 0; i < 400 && p.preSlots[1]->getRequestedGearName() != "none"; ++i)
        rig.pump (5);

    EXPECT_GT (blocksWhileHeld.load(), 10);
    // A block that waited for the lock would be counted as a lock wait, whatever the machine's load;
    // the longest block is printed, not bound: a busy machine may preempt one for tens of milliseconds.
    std::cout << "longest block while held: " << std::chrono::duration<double> (longestBlock).count() << " s" << std::endl;
    // The staged unit took over under the held lock and follows automation number 5.
    EXPECT_TRUE (swapped.load());
    EXPECT_GE (stagedBlocks.load(), 3);
    EXPECT_GE (stagedLevel.load(), 0.0f);
    if (vandrel::test::AllocGuard::available())
    {
        EXPECT_EQ (allocations.load(), 0u);
        EXPECT_EQ (waits.load(), 0u) << "a block waited for a lock";
    }

    EXPECT_EQ (p.midiManager->getMidiCC (learnt), 30);
    EXPECT_EQ (p.preSlots[1]->getRequestedGearName(), "none") << "the recalled scene empties pre slot 1";
}

namespace
{
// A unit whose build keeps the message thread busy for 20 ms.
struct SlowUnit : GearProcessor
{
    const juce::String getName() const override { return "Slow"; }
    void prepare (juce::dsp::ProcessSpec) override { std::this_thread::sleep_for (std::chrono::milliseconds (20)); }
};

std::unique_ptr<GearProcessor> makeSlow (const GearRequest&) { return std::make_unique<SlowUnit>(); }
const GearRegistration slowTable[] = { { "Kosdor1959", makeSlow }, { "CabLoader", makeSlow }, { "Slow", makeSlow } };
const GearFactory slowFactory { slowTable, {}, {} };
} // namespace

// A host thread creates, prepares, plays, saves, restores and frees instances while the message
// thread builds their gear: freeing waits for the build that runs, and the queued ones do nothing.
TEST (Processor, HostThreadFreesInstancesWhileTheMessageThreadBuildsTheirGear)
{
    juce::ScopedJuceInitialiser_GUI juce;
    vandrel::test::ScopedXdgFolders folders;
    std::atomic<int> cycles { 0 };
    vandrel::test::runBounded ("instance cycles on a host thread", std::chrono::seconds (120), [&] {
        juce::AudioBuffer<float> buffer (2, 64);
        juce::MidiBuffer midi;
        for (int cycle = 0; cycle < 24; ++cycle)
        {
            auto p = std::make_unique<RadeRedavuvo2AudioProcessor>();
            {
                const RadeRedavuvo2::MessageSideLock messageSide;
                p->ampSlot.setGearFactory (&slowFactory);
                for (auto* group : { &p->preSlots, &p->postSlots, &p->cabSlots })
                    for (auto* slot : *group)
                        slot->setGearFactory (&slowFactory);
            }
            p->setPlayConfigDetails (2, 2, 48000.0, 64);
            p->prepareToPlay (48000.0, 64);
            for (int block = 0; block < 4; ++block)
            {
                buffer.clear();
                p->processBlock (buffer, midi);
            }
            if (cycle % 2 == 1)
            {
                juce::MemoryBlock state;
                p->getStateInformation (state);
                p->setStateInformation (state.getData(), (int) state.getSize());
            }
            std::this_thread::sleep_for (std::chrono::microseconds (500 * (cycle % 8)));
            p.reset();
            ++cycles;
        }
    }, [] { juce::MessageManager::getInstance()->runDispatchLoopUntil (1); });
    EXPECT_EQ (cycles.load(), 24);
}

// Damaged host samples (NaN, infinities, +/-3e38) never reach a unit: every output block is finite, and from
// 50 ms after the burst each 10 ms of output is within 3 dB of a run that never saw it. The default rig, and
// rigs with a unit of every kind (drive, phaser, pitch, wah, chorus, pitch drop, second-generation pedal and
// amp, model and snapshot players, embedded snapshot unit, core-based amp, head, both cabinet loaders, delays,
// plate, spring, compressors, equaliser, transient shaper, gate).
TEST (Processor, DamagedInputSamplesLeaveTheRigPlaying)
{
    struct Case { const char* name; std::vector<const char*> pre, post; const char* amp; const char* cab1; };
    const Case cases[] = {
        { "default rig", {}, {}, nullptr, nullptr },
        { "every kind", { "SPELZORBoost", "Slivash", "Skiswen", "Domtash", "NAMPlayerPedal" },
          { "Delay", "ZQVerb", "Plunli", "Trekmar", "SnapshotPlayer" }, "Strusnar", "IRLoader" },
        { "every kind, second set", { "Wah", "ChorusTrolnor", "Vumun", "Grilen", "Benmel" },
          { "Dreslen", "BarlumEQ", "Compressor", "Transient", "Gate" }, "Tulvo", nullptr },
    };
    constexpr double rate = 44100.0;
    constexpr int block = 256, window = 441, burstBlock = 20, blocks = 60;
    constexpr float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    const float burst[] = { nan, inf, -inf, 3e38f, -3e38f, nan, 3e38f, -inf };

    for (const auto& c : cases)
    {
        Rig rig;
        std::unique_ptr<RadeRedavuvo2AudioProcessor> runs[] = { std::move (rig.processor),
                                                                 std::make_unique<RadeRedavuvo2AudioProcessor>() };
        setUnityOutput (*runs[1]);
        for (auto& p : runs)
        {
            // Played as an offline bounce: the pitch pedal then analyses in line, so both runs hear the
            // same analysis whatever the machine's load (played live, its worker's results land late or
            // early in one run and not the other).
            p->setNonRealtime (true);
            for (size_t i = 0; i < c.pre.size(); ++i)
                p->preSlots[(int) i]->setGear (c.pre[i], nullptr, false);
            for (size_t i = 0; i < c.post.size(); ++i)
                p->postSlots[(int) i]->setGear (c.post[i], nullptr, false);
            if (c.amp != nullptr)
                p->ampSlot.setGear (c.amp, nullptr, false);
            if (c.cab1 != nullptr)
                p->cabSlots[1]->setGear (c.cab1, nullptr, false);
            p->setPlayConfigDetails (2, 2, rate, block);
            p->prepareToPlay (rate, block);
        }
        juce::AudioBuffer<float> silence (2, block);
        for (int i = 0; i < (int) (0.5 * rate / block); ++i)
            for (auto& p : runs)
            {
                silence.clear();
                p->processBlock (silence, rig.midi);
                Rig::pump();
            }

        for (auto& p : runs)
            for (size_t i = 0; i < c.post.size(); ++i)
                ASSERT_TRUE (p->postSlots[(int) i]->getCurrentGearName().isNotEmpty() && ! p->postSlots[(int) i]->swapPending)
                    << c.name << ": " << c.post[i] << " plays";

        // Run 0 gets the burst, run 1 the same guitar-like input without it.
        std::vector<float> out[2];
        for (int r = 0; r < 2; ++r)
            for (int b = 0; b < blocks; ++b)
            {
                juce::AudioBuffer<float> buffer (2, block);
                for (int i = 0; i < block; ++i)
                {
                    const double t = (b * block + i) / rate;
                    const float x = (float) (0.2 * std::sin (juce::MathConstants<double>::twoPi * 196.0 * t)
                                             + 0.1 * std::sin (juce::MathConstants<double>::twoPi * 587.0 * t));
                    buffer.setSample (0, i, x);
                    buffer.setSample (1, i, x);
                }
                if (r == 0 && b == burstBlock)
                    for (int i = 0; i < (int) std::size (burst); ++i)
                        buffer.setSample (i % 2, 40 + 3 * i, burst[i]);
                runs[r]->processBlock (buffer, rig.midi);
                ASSERT_TRUE (ModellingDSP::BrastokDSP::allFinite (buffer)) << c.name << ", run " << r << ", block " << b;
                out[r].insert (out[r].end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + block);
            }

        const auto level = [&] (const std::vector<float>& x, int start) {
            double sum = 0.0;
            for (int i = start; i < start + window; ++i)
                sum += (double) x[(size_t) i] * x[(size_t) i];
            return 10.0 * std::log10 (sum / window + 1e-12);
        };
        const int first = burstBlock * block + (int) (0.05 * rate);
        for (int start = first; start + window <= blocks * block; start += window)
            EXPECT_NEAR (level (out[0], start), level (out[1], start), 3.0)
                << c.name << ", 10 ms from " << (start - burstBlock * block) * 1000 / (int) rate << " ms after the burst";
        EXPECT_GT (level (out[1], first), -60.0) << c.name << ": the rig plays";
    }
}

namespace
{
// The framework's desktop singleton, or null before anything created it. JUCE 7.0.5 offers no call that
// asks without creating it: an explicit instantiation may name the private pointer.
template <juce::Desktop** instance>
struct DesktopInstance
{
    friend juce::Desktop* existingDesktop() { return *instance; }
};
template struct DesktopInstance<&juce::Desktop::instance>;
juce::Desktop* existingDesktop();
} // namespace

// Building, preparing, playing, saving, restoring (a full rig, its gear built) and destroying the
// processor makes no GUI object that needs a desktop: no juce::Desktop, whose creation on Linux asks the
// desktop's settings through a child process of the host, and no child process at all.
TEST (Processor, WithoutAnEditorMakesNoDesktopAndStartsNoChildProcess)
{
    juce::ScopedJuceInitialiser_GUI juce;
    vandrel::test::ScopedXdgFolders folders;
    ASSERT_EQ (existingDesktop(), nullptr);
    const auto children = vandrel::test::AllocGuard::childProcessesStarted();
    {
        auto processor = std::make_unique<RadeRedavuvo2AudioProcessor>();
        const auto play = playerOf (*processor);
        play (4);
        const auto rig = vandrel::test::fullRigState (VANDREL_SHARED_DATA_DIR "/nam/lstm.nam");
        processor->setStateInformation (rig.getData(), (int) rig.getSize());
        for (int i = 0; i < 2000 && ! processor->isGearSettled(); ++i)
            play (1);
        EXPECT_TRUE (processor->isGearSettled());
        play (20);
        juce::MemoryBlock saved;
        processor->getStateInformation (saved);
        EXPECT_GT (saved.getSize(), 1000u);
        waitForCabCache (*processor);
        processor->releaseResources();
    }
    EXPECT_EQ (existingDesktop(), nullptr);
    EXPECT_EQ (vandrel::test::AllocGuard::childProcessesStarted(), children);
}

using vandrel::test::IdleWakes;
using vandrel::test::wakeUpsWhilePlaying;

// With nothing pending and no editor, the playing rig wakes nothing of its own: no message for the message
// thread (no slot tick, parameter-tree poll, unit timer or MIDI hand-over poll) and no thread of the
// plug-in (pools, workers, the audio hand-over's waker, the tuner's analysis). A gear change wakes the
// slots until its work is done; then they are quiet again.
//
// One thread is JUCE's: its timer thread, made by the first timer of the process (every parameter state
// starts one), wakes every 100 ms for as long as the process lives, timers running or not, to keep its
// clock; it posts nothing while no timer is due. It is held to that pace here.
TEST (Processor, IdleRigWakesNothing)
{
    Rig rig;
    auto& p = *rig.processor;
    rig.prepare (48000.0, 64);
    ASSERT_TRUE (waitForCabCache (p));
    ASSERT_TRUE (vandrel::test::pumpUntil ([&] { return p.isGearSettled() && p.threadPool.getNumJobs() == 0; }, 20000));
    rig.settle (0.5, 64);
    rig.pump (800);  // the last retired units go; the tuner's worker falls asleep

    const auto expectIdle = [] (const IdleWakes& wakes, double seconds, const char* when)
    {
        EXPECT_EQ (wakes.messages, 0) << when;
        EXPECT_EQ (wakes.others.joinIntoString (", "), "") << when;
        EXPECT_LE (wakes.jucesTimer, (long long) (seconds * 10.0) + 3) << when;
    };
    const int ticksBefore = RadeRedavuvo2::SlotTicker::ticksSoFar();
    expectIdle (wakeUpsWhilePlaying (p, 2.0), 2.0, "settled");
    EXPECT_EQ (RadeRedavuvo2::SlotTicker::ticksSoFar(), ticksBefore);

    p.postSlots[0]->setGear ("none", nullptr, false);
    ASSERT_TRUE (vandrel::test::pumpUntil ([&] { return ! p.postSlots[0]->hasChangesInFlight(); }, 5000));
    rig.settle (0.2, 64);
    ASSERT_TRUE (vandrel::test::pumpUntil ([&] { return p.postSlots[0]->getNumRetiredProcessors() == 0; }, 2000));
    EXPECT_GT (RadeRedavuvo2::SlotTicker::ticksSoFar(), ticksBefore);

    rig.pump (200);
    const int ticksAfterChange = RadeRedavuvo2::SlotTicker::ticksSoFar();
    expectIdle (wakeUpsWhilePlaying (p, 1.0), 1.0, "after a gear change");
    EXPECT_EQ (RadeRedavuvo2::SlotTicker::ticksSoFar(), ticksAfterChange);
}
