#include "gear/GearCatalogue.h"
#include "core/FolderPaths.h"
#include "core/StateReading.h"
#include "players/namplayer/NAMPlayerProcessor.h"
#include "tests/support/AllocGuard.h"
#include "tests/players/NAMFixtures.h"
#include "tests/support/GearUnitRig.h"
#include "tests/support/TestFolders.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <thread>

using vandrel::test::GearUnitRig;

namespace
{
const juce::File sharedNam { VANDREL_SHARED_DATA_DIR "/nam" };

using vandrel::test::linearModel;

struct NAMPlayerTest : ::testing::Test
{
    juce::ScopedJuceInitialiser_GUI juce;
    juce::TemporaryFile folderFile;
    juce::File folder = folderFile.getFile();

    void SetUp() override { ASSERT_TRUE (folder.createDirectory()); }
    void TearDown() override { folder.deleteRecursively(); }

    juce::String write (const juce::String& name, const juce::String& text)
    {
        const auto file = folder.getChildFile (name);
        EXPECT_TRUE (file.replaceWithText (text));
        return file.getFullPathName();
    }

    // Gain 0.5 at 48 kHz, one sample of delay.
    juce::String halfDelay48k() { return write ("half.nam", linearModel ({ 0.0f, 0.5f }, ", \"sample_rate\": 48000")); }
};

juce::AudioBuffer<float> constantBuffer (int channels, int length, float value)
{
    juce::AudioBuffer<float> buffer (channels, length);
    for (int ch = 0; ch < channels; ++ch)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), value, length);
    return buffer;
}

juce::AudioBuffer<float> sine (int channels, int length, double hz, double rate, float amplitude = 0.5f)
{
    juce::AudioBuffer<float> buffer (channels, length);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < length; ++i)
            buffer.setSample (ch, i, amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * hz * i / rate));
    return buffer;
}

// Amplitude of one frequency in a stretch of a channel (single-bin DFT).
double amplitudeAt (const juce::AudioBuffer<float>& buffer, int channel, int start, int length, double hz, double rate)
{
    double re = 0.0, im = 0.0;
    for (int i = 0; i < length; ++i)
    {
        const double phase = juce::MathConstants<double>::twoPi * hz * i / rate;
        re += buffer.getSample (channel, start + i) * std::cos (phase);
        im += buffer.getSample (channel, start + i) * std::sin (phase);
    }
    return 2.0 * std::sqrt (re * re + im * im) / length;
}
} // namespace

TEST_F (NAMPlayerTest, IdentityParametersAndPanelText)
{
    using RadeRedavuvo2::builtInGearFactory;
    struct Case { const char* catalogueName; const char* name; const char* stateType; };
    for (const auto& c : { Case { "NAMPlayer", "NAM Player", "NAMPlayer" },
                           Case { "NAMPlayerPedal", "NAM Pedal Player", "NAMPlayerPedal" } })
    {
        auto unit = builtInGearFactory().create (c.catalogueName);
        ASSERT_NE (dynamic_cast<NAMPlayerProcessor*> (unit.get()), nullptr) << c.catalogueName;
        EXPECT_EQ (unit->getName(), c.name);
        EXPECT_EQ (unit->getPackName(), "SNAPSHOT PLAYER");
        EXPECT_EQ (unit->getLatencySamples(), 0);
        EXPECT_EQ (unit->getDirtManager()->parameterState.state.getType().toString(), c.stateType);
    }

    NAMPlayerProcessor unit (false);
    EXPECT_EQ (unit.getInternal().modelDisplayName, "No File Loaded");

    struct Row { const char* id; const char* label; float min, max, def; };
    const Row rows[] = { { "gain", "Level", -120, 28, 0 },  { "bass", "Bass", 0, 10, 5 },    { "mid", "Mid", 0, 10, 5 },
                         { "treble", "Treble", 0, 10, 5 }, { "level", "Level", -120, 18, 0 }, { "power", "power", 0, 1, 1 } };
    const auto& parameters = unit.getDirtManager()->parameterState.processor.getParameters();
    ASSERT_EQ (parameters.size(), 6 + 20);
    for (int i = 0; i < 6; ++i)
    {
        auto* p = dynamic_cast<juce::RangedAudioParameter*> (parameters[i]);
        ASSERT_NE (p, nullptr);
        EXPECT_EQ (p->paramID, rows[i].id);
        EXPECT_EQ (p->getName (64), rows[i].label);
        EXPECT_EQ (p->getNormalisableRange().start, rows[i].min) << rows[i].id;
        EXPECT_EQ (p->getNormalisableRange().end, rows[i].max) << rows[i].id;
        EXPECT_EQ (p->convertFrom0to1 (p->getDefaultValue()), rows[i].def) << rows[i].id;
    }
    EXPECT_NE (dynamic_cast<juce::AudioParameterInt*> (parameters[5]), nullptr);

    const auto panel = juce::parseXML (unit.getGuiXml());
    ASSERT_NE (panel, nullptr);
    ASSERT_EQ (panel->getNumChildElements(), 1);
    const auto* background = panel->getChildElement (0);
    EXPECT_EQ (background->getTagName(), "background");
    EXPECT_EQ (background->getStringAttribute ("id"), "AmpPanel");
    EXPECT_EQ (background->getStringAttribute ("w"), "922.0");
    EXPECT_EQ (background->getStringAttribute ("h"), "518.0");
}

TEST_F (NAMPlayerTest, ToneStageAndLevelsWithoutAModel)
{
    struct Case { float bass, mid, treble, gain, level; bool power; float factor; };
    const Case cases[] = {
        { 5, 5, 5, 0, 0, true, 1.0f },      { 5, 5, 5, 20, 0, true, 1.0f },    // no model: "gain" plays no part
        { 10, 10, 10, 0, 0, true, 2.0f },   { 0, 0, 0, 0, 0, true, 0.0f },
        { 5, 5, 5, 0, -100, true, 0.0f },   { 5, 5, 5, 0, -6, true, 0.5011872f },
        { 0, 0, 0, 0, -120, false, 1.0f },  // power off: untouched
    };
    for (const auto& c : cases)
    {
        NAMPlayerProcessor unit (false);
        GearUnitRig rig (unit);
        rig.prepare (48000.0, 512);
        rig.set ("bass", c.bass);
        rig.set ("mid", c.mid);
        rig.set ("treble", c.treble);
        rig.set ("gain", c.gain);
        rig.set ("level", c.level);
        rig.set ("power", c.power ? 1.0f : 0.0f);

        auto input = sine (2, 512, 440.0, 48000.0);
        juce::AudioBuffer<float> settle (input);
        for (int b = 0; b < 8; ++b)  // past the 0.05 s level ramp
        {
            settle.makeCopyOf (input);
            rig.run (settle);
        }
        auto output = input;
        rig.run (output);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 512; ++i)
                ASSERT_NEAR (output.getSample (ch, i), c.factor * input.getSample (ch, i), 1e-6f)
                    << c.bass << "/" << c.mid << "/" << c.treble << " level " << c.level << " sample " << i;
    }
}

TEST_F (NAMPlayerTest, ModelsRunAtTheirRate)
{
    // The 48 kHz model in a 48 kHz host: out[n] = 0.5 in[n - 1], exactly, on both channels.
    {
        NAMPlayerProcessor unit (false);
        GearUnitRig rig (unit);
        rig.prepare (48000.0, 256);
        ASSERT_TRUE (unit.getInternal().loadModelFile (halfDelay48k()));
        auto input = sine (2, 256, 1000.0, 48000.0);
        auto output = input;
        rig.run (output);
        EXPECT_TRUE (unit.getInternal().isModelLoaded());
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 1; i < 256; ++i)
                ASSERT_NEAR (output.getSample (ch, i), 0.5f * input.getSample (ch, i - 1), 1e-6f) << i;
    }

    // The same model in a 44.1 kHz host runs through the resampler: a 1 kHz sine comes back at half
    // its level (-6.02 dB) within 0.1 dB. A 44.1 kHz model in that host needs no resampler.
    {
        NAMPlayerProcessor unit (false);
        GearUnitRig rig (unit);
        rig.prepare (44100.0, 512);
        ASSERT_TRUE (unit.getInternal().loadModelFile (halfDelay48k()));
        auto buffer = sine (1, 44100, 1000.0, 44100.0);
        const double in = amplitudeAt (buffer, 0, 22050, 22050, 1000.0, 44100.0);
        rig.runInBlocks (buffer, { 512 });
        const double out = amplitudeAt (buffer, 0, 22050, 22050, 1000.0, 44100.0);
        EXPECT_NEAR (juce::Decibels::gainToDecibels (out / in), juce::Decibels::gainToDecibels (0.5), 0.1);
        EXPECT_EQ (unit.getInternal().getModelSampleRate(), 48000.0f);
    }
    {
        NAMPlayerProcessor unit (false);
        GearUnitRig rig (unit);
        rig.prepare (44100.0, 256);
        ASSERT_TRUE (unit.getInternal().loadModelFile (write ("m441.nam", linearModel ({ 0.0f, 0.5f }, ", \"sample_rate\": 44100"))));
        auto input = constantBuffer (1, 256, 0.25f);
        auto output = input;
        rig.run (output);
        EXPECT_EQ (output.getSample (0, 0), 0.0f);
        EXPECT_NEAR (output.getSample (0, 1), 0.125f, 1e-7f);  // the next sample already: no resampler delay
    }

    // No rate in the file, or one below 44 kHz: the model runs at 48 kHz.
    for (const auto& rate : { juce::String(), juce::String (", \"sample_rate\": 32000") })
    {
        NAMPlayerProcessor unit (false);
        GearUnitRig rig (unit);
        rig.prepare (48000.0, 256);
        ASSERT_TRUE (unit.getInternal().loadModelFile (write ("norate.nam", linearModel ({ 1.0f }, rate))));
        auto buffer = constantBuffer (2, 256, 0.1f);
        rig.run (buffer);
        EXPECT_EQ (unit.getInternal().getModelSampleRate(), 48000.0f) << rate;
        EXPECT_TRUE (unit.getInternal().infoLines.contains ("sample rate : 48000")) << rate;
    }
}

TEST_F (NAMPlayerTest, MonoBlocksRunOnlyTheLeftModel)
{
    NAMPlayerProcessor unit (false);
    GearUnitRig rig (unit);
    rig.prepare (48000.0, 64);
    ASSERT_TRUE (unit.getInternal().loadModelFile (halfDelay48k()));

    auto mono = constantBuffer (1, 64, 1.0f);
    rig.run (mono);

    // The left model carries the mono block's last sample over; the right model never ran.
    auto stereo = constantBuffer (2, 64, 0.0f);
    rig.run (stereo);
    EXPECT_FLOAT_EQ (stereo.getSample (0, 0), 0.5f);
    EXPECT_FLOAT_EQ (stereo.getSample (1, 0), 0.0f);
}

TEST_F (NAMPlayerTest, LoudnessNormalisesToMinus18dB)
{
    struct Case { const char* metadata; float factor; };
    const Case cases[] = {
        { "", 1.0f },
        { ", \"metadata\": { \"loudness\": -18.0 }", 1.0f },
        { ", \"metadata\": { \"loudness\": -12.0 }", 0.5011872f },
        // Normalisation is held to +/-24 dB.
        { ", \"metadata\": { \"loudness\": -1e308 }", 15.848932f },
        { ", \"metadata\": { \"loudness\": 1e308 }", 0.063095734f },
    };
    for (const auto& c : cases)
    {
        NAMPlayerProcessor unit (false);
        GearUnitRig rig (unit);
        rig.prepare (48000.0, 64);
        ASSERT_TRUE (unit.getInternal().loadModelFile (write ("loud.nam", linearModel ({ 1.0f }, juce::String (", \"sample_rate\": 48000") + c.metadata))));
        auto buffer = constantBuffer (2, 64, 0.25f);
        rig.run (buffer);
        EXPECT_NEAR (buffer.getSample (0, 32), 0.25f * c.factor, 1e-6f * c.factor) << c.metadata;
    }
}

TEST_F (NAMPlayerTest, TheLastModelSetPlays)
{
    NAMPlayerProcessor unit (false);
    GearUnitRig rig (unit);
    rig.prepare (48000.0, 64);
    auto& player = unit.getInternal();
    ASSERT_TRUE (player.loadModelFile (write ("a.nam", linearModel ({ 0.25f }, ", \"sample_rate\": 48000"))));
    ASSERT_TRUE (player.loadModelFile (write ("b.nam", linearModel ({ 0.75f }, ", \"sample_rate\": 48000"))));
    auto buffer = constantBuffer (2, 64, 1.0f);
    rig.run (buffer);
    EXPECT_FLOAT_EQ (buffer.getSample (0, 10), 0.75f);

    // Many models set on this thread while another thread plays: the last one plays in the end, whenever
    // the playing thread took the ones before, and the playing thread frees nothing.
    const auto first = write ("c.nam", linearModel ({ 0.1f }, ", \"sample_rate\": 48000"));
    const auto last = write ("d.nam", linearModel ({ 0.9f }, ", \"sample_rate\": 48000"));
    std::atomic<bool> stop { false };
    std::atomic<size_t> audioFrees { 0 };
    std::thread audio ([&] {
        auto block = constantBuffer (2, 64, 1.0f);
        while (! stop)
        {
            vandrel::test::AllocGuard guard;
            juce::dsp::AudioBlock<float> audioBlock (block);
            unit.process (juce::dsp::ProcessContextReplacing<float> (audioBlock));
            audioFrees += guard.frees() + guard.allocations();
        }
    });
    for (int i = 0; i < 1000; ++i)
        player.loadModelFile (i == 999 ? last : first);
    stop = true;
    audio.join();
    if (vandrel::test::AllocGuard::available())
        EXPECT_EQ (audioFrees.load(), 0u);

    // Past a hand-over that may still be running (out, then in).
    for (int block = 0; block < (int) (2 * NAMPlayer::NAMPlayerInternalProcessor::handOverSeconds * 48000.0 / 64) + 2; ++block)
    {
        buffer = constantBuffer (2, 64, 1.0f);
        rig.run (buffer);
    }
    EXPECT_FLOAT_EQ (buffer.getSample (1, 10), 0.9f);
}

TEST_F (NAMPlayerTest, RefusedFilesKeepThePlayingModelAndThePath)
{
    NAMPlayerProcessor unit (false);
    GearUnitRig rig (unit);
    rig.prepare (48000.0, 64);
    auto& player = unit.getInternal();
    ASSERT_TRUE (player.loadModelFile (halfDelay48k()));

    const auto fifo = folder.getChildFile ("pipe.nam").getFullPathName();
    ASSERT_EQ (mkfifo (fifo.toRawUTF8(), 0600), 0);
    folder.getChildFile ("folder.nam").createDirectory();
    juce::MemoryBlock big ((size_t) vandrel::state::maxStateBytes + 1);
    folder.getChildFile ("big.nam").replaceWithData (big.getData(), big.getSize());
    const auto real = sharedNam.getChildFile ("wavenet.nam").loadFileAsString();

    const juce::String refused[] = {
        sharedNam.getChildFile ("slimmable_wavenet.nam").getFullPathName(),  // version 0.7.0
        write ("truncated.nam", real.substring (0, real.length() / 2)),
        write ("empty.nam", {}),
        write ("model.txt", linearModel ({ 1.0f }, {})),
        fifo,
        folder.getChildFile ("folder.nam").getFullPathName(),
        folder.getChildFile ("big.nam").getFullPathName(),
        folder.getChildFile ("deleted.nam").getFullPathName(),
        // Weights whose output on a test signal is not finite (or beyond +/-1000), and a loudness that is not.
        write ("huge.nam", linearModel ({ 3e38f, 3e38f, 3e38f }, ", \"sample_rate\": 48000")),
        write ("loud.nam", linearModel ({ 3000.0f }, ", \"sample_rate\": 48000")),
        write ("infinite.nam", linearModel ({ 1.0f }, ", \"sample_rate\": 48000, \"metadata\": { \"loudness\": 1e999 }")),
    };
    for (const auto& path : refused)
    {
        EXPECT_FALSE (player.loadModelFile (path)) << path;
        EXPECT_EQ (player.getModelPath(), path);
        auto buffer = constantBuffer (2, 64, 1.0f);
        rig.run (buffer);
        EXPECT_FLOAT_EQ (buffer.getSample (0, 10), 0.5f) << "the playing model stays after " << path;
    }
}

TEST_F (NAMPlayerTest, StateKeepsAndRestoresTheModelFile)
{
    // A deleted file: nothing loads, the name stays, the next save writes the same path.
    {
        NAMPlayerProcessor unit (false);
        auto state = unit.getDirtManager()->parameterState.state;
        const auto missing = folder.getChildFile ("gone.nam").getFullPathName();
        state.setProperty ("filename", missing, nullptr);
        unit.loadExtraState (state);
        EXPECT_EQ (unit.getInternal().modelDisplayName, "No File Loaded");
        EXPECT_FALSE (unit.getInternal().infoChanged);
        juce::ValueTree saved ("NAMPlayer");
        unit.saveExtraState (saved);
        EXPECT_EQ (saved.getProperty ("filename").toString(), missing);
    }

    // A real model restores with its information lines.
    NAMPlayerProcessor unit (true);
    auto state = unit.getDirtManager()->parameterState.state;
    state.setProperty ("filename", sharedNam.getChildFile ("wavenet.nam").getFullPathName(), nullptr);
    unit.loadExtraState (state);
    const auto& player = unit.getInternal();
    EXPECT_EQ (player.infoLines, juce::StringArray ({ "version : 0.5.4", "architecture : WaveNet", "sample rate : 48000" }));
    EXPECT_TRUE (player.infoChanged);
    EXPECT_EQ (player.modelDisplayName, "wavenet");
    EXPECT_EQ (player.modelName, "wavenet");
}

// A relative model name (the factory presets') is looked up in the shared data folder wherever that folder
// is when the state loads, never out of it, and is saved again as it was given; an absolute path is read as
// it stands.
TEST_F (NAMPlayerTest, ARelativeModelNameFollowsTheDataFolder)
{
    const auto model = linearModel ({ 0.5f }, ", \"sample_rate\": 48000");
    const auto loads = [] (const juce::String& path)
    {
        NAMPlayerProcessor unit (false);
        auto state = unit.getDirtManager()->parameterState.state;
        state.setProperty ("filename", path, nullptr);
        unit.loadExtraState (state);
        juce::ValueTree saved ("NAMPlayer");
        unit.saveExtraState (saved);
        EXPECT_EQ (saved.getProperty ("filename").toString(), path);
        return unit.getInternal().modelName == "a" && unit.getInternal().infoChanged.load();
    };

    vandrel::test::ScopedXdgFolders first;
    const juce::File data (getDataFolder());
    ASSERT_TRUE (data.getChildFile ("NAMs/Mine").createDirectory());
    ASSERT_TRUE (data.getChildFile ("NAMs/Mine/a.nam").replaceWithText (model));
    ASSERT_TRUE (data.getParentDirectory().getChildFile ("a.nam").replaceWithText (model));
    const struct
    {
        juce::String path;
        bool loads;
    } cases[] = {
        { "NAMs/Mine/a.nam", true },
        { "NAMs/Other/../Mine/a.nam", true },
        { "../a.nam", false },  // beside the data folder, not in it
        { data.getChildFile ("NAMs/Mine/a.nam").getFullPathName(), true },
    };
    for (const auto& c : cases)
        EXPECT_EQ (loads (c.path), c.loads) << c.path;

    // Another data folder: the relative name finds the model there, or nothing.
    vandrel::test::ScopedXdgFolders moved;
    EXPECT_FALSE (loads ("NAMs/Mine/a.nam"));
    const juce::File movedData (getDataFolder());
    ASSERT_NE (movedData, data);
    ASSERT_TRUE (movedData.getChildFile ("NAMs/Mine").createDirectory());
    ASSERT_TRUE (movedData.getChildFile ("NAMs/Mine/a.nam").replaceWithText (model));
    EXPECT_TRUE (loads ("NAMs/Mine/a.nam"));
}

TEST_F (NAMPlayerTest, AudioThreadNeverAllocates)
{
    if (! vandrel::test::AllocGuard::available())
        GTEST_SKIP() << "allocation counting needs the sanitizer build";

    NAMPlayerProcessor unit (false);
    GearUnitRig rig (unit);
    rig.prepare (44100.0, 128);  // through the resampler
    ASSERT_TRUE (unit.getInternal().loadModelFile (sharedNam.getChildFile ("wavenet.nam").getFullPathName()));
    auto buffer = sine (2, 128, 220.0, 44100.0);
    EXPECT_NO_ALLOCATION (rig.run (buffer));  // takes the model

    rig.set ("gain", 6.0f);
    rig.set ("treble", 8.0f);
    rig.set ("power", 0.0f);
    rig.set ("power", 1.0f);
    EXPECT_NO_ALLOCATION (unit.deliverPendingParameterChanges());
    EXPECT_NO_ALLOCATION (rig.run (buffer));

    ASSERT_TRUE (unit.getInternal().loadModelFile (halfDelay48k()));
    EXPECT_NO_ALLOCATION (rig.run (buffer));  // the swap
    auto longBlock = sine (2, 1000, 220.0, 44100.0);
    EXPECT_NO_ALLOCATION (rig.run (longBlock));  // longer than prepared: in pieces
}

// The runtime's reason reaches the caller: a weight that is not finite in hand-built data, and weights whose
// output on the test signal is not.
TEST_F (NAMPlayerTest, RefusedModelsSayWhy)
{
    NAMPlayerProcessor unit (false);
    auto& player = unit.getInternal();
    nam::dspData data;
    juce::String refusal;
    ASSERT_TRUE (NAMPlayer::NAMPlayerInternalProcessor::readModelFile (juce::File (write ("a.nam", linearModel ({ 1.0f, 1.0f }, {}))), data));
    data.weights[1] = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE (player.setModel (data, &refusal));
    EXPECT_EQ (refusal, "model weight 1 is not finite");
    data.weights = { 3e38f, 3e38f };
    EXPECT_FALSE (player.setModel (data, &refusal));
    EXPECT_EQ (refusal, "model output on a test signal is not finite or lies beyond +/-1000");
    EXPECT_FALSE (player.isModelLoaded());
}

// A model change fades the playing model out and the new one in: two 44.1 kHz identity models in a 48 kHz host
// (each with its own resampler), a 200 Hz sine at 0.5 in 256-sample blocks. No step between neighbouring
// output samples exceeds twice the sine's own, and the new model plays the sine after the hand-over.
TEST_F (NAMPlayerTest, ModelChangeHandsOverWithAFade)
{
    constexpr double rate = 48000.0;
    constexpr int block = 256;
    NAMPlayerProcessor unit (false);
    GearUnitRig rig (unit);
    rig.prepare (rate, block);
    auto& player = unit.getInternal();
    ASSERT_TRUE (player.loadModelFile (write ("a.nam", linearModel ({ 1.0f }, ", \"sample_rate\": 44100"))));

    const auto input = sine (2, block * 80, 200.0, rate);
    auto output = input;
    const double ownStep = 0.5 * juce::MathConstants<double>::twoPi * 200.0 / rate;
    for (int b = 0; b < 80; ++b)
    {
        if (b == 20)
            ASSERT_TRUE (player.loadModelFile (write ("b.nam", linearModel ({ 1.0f }, ", \"sample_rate\": 44100"))));
        rig.run (output, b * block, block);
    }

    double largest = 0.0;
    for (int i = 10 * block; i < output.getNumSamples(); ++i)
        largest = std::max (largest, (double) std::abs (output.getSample (0, i) - output.getSample (0, i - 1)));
    EXPECT_LE (largest, 2.0 * ownStep);
    EXPECT_NEAR (amplitudeAt (output, 0, 60 * block, 20 * block, 200.0, rate), 0.5, 0.01) << "the new model plays";
    EXPECT_EQ (player.modelName, "b");
}

// A mono source on a stereo bus runs the left model only while both channels are the same; once they part, the
// right model goes on from the left one's state. Each channel plays what a player fed that channel alone plays,
// bit for bit: with and without the resampler, for a recurrent and a convolutional model.
TEST_F (NAMPlayerTest, AMonoSourceRunsOneModelUntilTheChannelsPart)
{
    for (const double rate : { 48000.0, 44100.0 })
        for (const char* model : { "lstm.nam", "wavenet.nam" })
        {
            SCOPED_TRACE (juce::String (model) + " at " + juce::String (rate));
            const auto file = sharedNam.getChildFile (model).getFullPathName();
            NAMPlayerProcessor both (false), leftAlone (false), rightAlone (false);
            GearUnitRig bothRig (both), leftRig (leftAlone), rightRig (rightAlone);
            for (auto* rig : { &bothRig, &leftRig, &rightRig })
                rig->prepare (rate, 64);
            for (auto* unit : { &both, &leftAlone, &rightAlone })
                ASSERT_TRUE (unit->getInternal().loadModelFile (file));

            // 40 blocks of the same tone on both channels, then the right one takes another.
            const int length = 64 * 80, parting = 64 * 40 + 7;
            auto stereo = sine (2, length, 196.0, rate, 0.4f);
            for (int i = parting; i < length; ++i)
                stereo.setSample (1, i, 0.3f * (float) std::sin (juce::MathConstants<double>::twoPi * 330.0 * i / rate));
            juce::AudioBuffer<float> left (1, length), right (1, length);
            left.copyFrom (0, 0, stereo, 0, 0, length);
            right.copyFrom (0, 0, stereo, 1, 0, length);

            bothRig.runInBlocks (stereo, { 64 });
            leftRig.runInBlocks (left, { 64 });
            rightRig.runInBlocks (right, { 64 });
            float peak = 0.0f;
            for (int i = 0; i < length; ++i)
            {
                ASSERT_EQ (stereo.getSample (0, i), left.getSample (0, i)) << "left, sample " << i;
                ASSERT_EQ (stereo.getSample (1, i), right.getSample (0, i)) << "right, sample " << i;
                peak = std::max (peak, std::abs (stereo.getSample (1, i)));
            }
            EXPECT_GT (peak, 1e-3f) << "the model plays";
        }
}

// The bundle's two channel models are built and settled on two threads: fed the same input they play the same
// samples, bit for bit, through a model change too (LSTM, then WaveNet).
TEST_F (NAMPlayerTest, BothChannelsModelsPlayAlike)
{
    NAMPlayerProcessor unit (false);
    GearUnitRig rig (unit);
    rig.prepare (48000.0, 64);
    for (const char* model : { "lstm.nam", "wavenet.nam" })
    {
        ASSERT_TRUE (unit.getInternal().loadModelFile (sharedNam.getChildFile (model).getFullPathName())) << model;
        auto buffer = sine (2, 4096, 220.0, 48000.0);
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (1, i, buffer.getSample (0, i));
        rig.runInBlocks (buffer, { 64 });
        float peak = 0.0f;
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            ASSERT_EQ (buffer.getSample (0, i), buffer.getSample (1, i)) << model << " " << i;
            peak = std::max (peak, std::abs (buffer.getSample (0, i)));
        }
        EXPECT_GT (peak, 1e-3f) << model << ": the model plays";
    }
}
