/*
 * Compares the unit's sound, stored response and saved state with references made in the test: the
 * bare convolver, the input itself, another block split, or a second unit restored from the first
 * one's state. Audio goes through render, which delivers parameter changes and then processes,
 * block by block. When a response is loaded matters: before prepare it is installed at once, while
 * on a prepared unit it waits as pending until a block is processed. Samples are compared exactly
 * where a stage must be bypassed or a state restored, and within a tolerance where only the block
 * split differs.
 */
#include "cabinet/IRLoaderProcessor.h"
#include "resources/DefaultImpulse.h"
#include "gear/GearCatalogue.h"
#include "tests/support/AllocGuard.h"
#include "tests/support/AudioCompare.h"
#include "tests/support/TestFolders.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <optional>
#include <random>

using vandrel::test::sameSamples;

namespace
{
// The 64 is the largest block announced to prepare; the 4096 split further down goes past it.
const juce::dsp::ProcessSpec spec48 { 48000.0, 64, 2 };

// The fixed seed makes calls with the same arguments give the same samples, so separate units can
// be fed identical input.
juce::AudioBuffer<float> noise (int channels, int samples, unsigned seed)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> dist (-0.5f, 0.5f);
    juce::AudioBuffer<float> b (channels, samples);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < samples; ++i)
            b.setSample (c, i, dist (rng));
    return b;
}

// Distinct values per channel and sample, so a cut or a shift shows.
juce::AudioBuffer<float> ramp (int channels, int samples)
{
    // The i + 1 starts channel 0 at about 0.005 instead of 0, so its first sample can be told from
    // zero padding.
    juce::AudioBuffer<float> b (channels, samples);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < samples; ++i)
            b.setSample (c, i, 0.5f * std::sin (0.01f * (float) (i + 1)) + 0.1f * (float) c);
    return b;
}

// The WAV file as bytes in memory. At 32 bits the writer stores floats, so the samples come back
// exactly as they went in, which the comparisons with == need. A failed write gives an empty
// block.
juce::MemoryBlock wavImage (const juce::AudioBuffer<float>& b, double rate)
{
    juce::MemoryBlock data;
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (new juce::MemoryOutputStream (data, false), rate, (unsigned int) b.getNumChannels(), 32, {}, 0));
    if (writer == nullptr || ! writer->writeFromAudioSampleBuffer (b, 0, b.getNumSamples()))
        return {};
    // Destroying the writer completes the header and closes its stream; data is not finished
    // before that.
    writer.reset();
    return data;
}

// The bytes are stored as given, so cut or otherwise damaged images can be put on disk too.
juce::File writeFile (const juce::File& folder, const juce::String& name, const juce::MemoryBlock& bytes)
{
    const auto file = folder.getChildFile (name);
    file.replaceWithData (bytes.getData(), bytes.getSize());
    return file;
}

// Takes the value in the parameter's own units and converts it, because the host call expects 0 to
// 1: a highpass of 500 is sent as 0.5. An unknown id fails the test but returns only from this
// helper, and the caller carries on.
void setParameter (IRLoaderProcessor& unit, const juce::String& id, float plain)
{
    auto* p = unit.manager->parameterState.getParameter (id);
    ASSERT_NE (p, nullptr) << id;
    p->setValueNotifyingHost (p->convertTo0to1 (plain));
}

// The input through the unit in host blocks of the given sizes (repeated), parameter changes delivered before
// each block as the slot does. Neither step may allocate.
juce::AudioBuffer<float> render (IRLoaderProcessor& unit, const juce::AudioBuffer<float>& input,
                                 const std::vector<int>& sizes = { 64 })
{
    // A copy, processed in place through the block that points into it, so the caller's input
    // stays usable for comparison.
    juce::AudioBuffer<float> out (input);
    juce::dsp::AudioBlock<float> all (out);

    for (int start = 0, n = 0; start < out.getNumSamples(); ++n)
    {
        // The sizes are used in turn and the last block takes what is left. With 7, 64, 13, 50 and
        // 6000 samples, 44 rounds cover 5896, then 7, 64 and 13 follow and the final 50 is cut to
        // 20. Sizes must be above zero, or the loop would not advance.
        const int length = std::min (sizes[(size_t) n % sizes.size()], out.getNumSamples() - start);
        auto part = all.getSubBlock ((size_t) start, (size_t) length);
        EXPECT_NO_ALLOCATION ({
            unit.deliverPendingParameterChanges();
            unit.process (juce::dsp::ProcessContextReplacing<float> (part));
        });
        start += length;
    }
    return out;
}

// The convolver stage alone, set as the unit sets its own, with the same image.
juce::AudioBuffer<float> convolveAlone (const juce::MemoryBlock& image, const juce::AudioBuffer<float>& input)
{
    // The settings come before the load and the load before prepare, so the response is in place
    // for the first block.
    IRConvolver conv;
    conv.maxLengthMs = 200.0f;
    conv.normalise = conv.doubleOutput = true;
    conv.loadFromMemory (image.getData(), image.getSize(), 0);
    conv.prepare (spec48);

    juce::AudioBuffer<float> out (input);
    juce::dsp::AudioBlock<float> all (out);
    for (int start = 0; start < out.getNumSamples(); start += 64)
    {
        // The same 64-sample blocks as render uses by default, which keeps the rounding alike and
        // lets the results be compared with ==.
        auto part = all.getSubBlock ((size_t) start, (size_t) std::min (64, out.getNumSamples() - start));
        conv.process (juce::dsp::ProcessContextReplacing<float> (part));
    }
    return out;
}

// What a refused load must leave untouched. The members are values, so a later change in the unit
// does not reach an earlier snapshot.
struct Snapshot
{
    juce::String filename;
    juce::MemoryBlock data;
    juce::AudioBuffer<float> stored;
    float storedRate;
};

Snapshot snapshotOf (IRLoaderProcessor& unit)
{
    return { unit.internal.getFilename(), unit.internal.getData(), unit.internal.convolver.copyStoredImpulse(),
             unit.internal.convolver.storedSampleRate.load() };
}
} // namespace

TEST (IRLoader, IdentityParametersAndCatalogueRow)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    IRLoaderProcessor unit;

    EXPECT_EQ (unit.getName(), "IR Loader");
    EXPECT_EQ (unit.getCurrentItemName(), "IR Loader");
    EXPECT_EQ (unit.getPackName(), "");
    EXPECT_EQ (unit.getGuiXml(), "");
    EXPECT_EQ (unit.internal.getFilename(), "Default");
    ASSERT_EQ (unit.getDirtManager(), &unit.internal.dirtManager);
    EXPECT_EQ (unit.manager->parameterState.state.getType().toString(), "IRLoader");
    EXPECT_EQ (unit.manager->parameterIds.size(), 8 + 20);

    // The centre is the value that must sit at 0.5 of the normalised range. NAN marks a row where
    // it is not checked; 0 could not serve for that, as it is the real centre of level, whose
    // range runs from -120 to 18.
    struct Row { const char* id; const char* label; float min, max, def, centre; bool isInt; };
    const Row rows[] = { { "level", "Level", -120, 18, 0, 0, false }, { "lowpass", "Lowpass", 1200, 22000, 22000, 5000, false },
                         { "highpass", "Highpass", 20, 1000, 20, 500, false }, { "impact", "Impact", 0, 150, 0, NAN, false },
                         { "pan", "Pan", -100, 100, 0, NAN, false }, { "impactalgo", "Impact Algorithm", 0, 5, 0, NAN, true },
                         { "power", "power", 0, 1, 1, NAN, true }, { "phase", "phase", 0, 1, 0, NAN, true } };
    for (const auto& row : rows)
    {
        auto* p = unit.manager->parameterState.getParameter (row.id);
        ASSERT_NE (p, nullptr) << row.id;
        const auto& range = p->getNormalisableRange();
        EXPECT_EQ (p->getName (100), row.label) << row.id;
        EXPECT_EQ (range.start, row.min) << row.id;
        EXPECT_EQ (range.end, row.max) << row.id;
        // The default is reported normalised and has to be converted back; the tolerance absorbs
        // the rounding of that trip.
        EXPECT_NEAR (p->convertFrom0to1 (p->getDefaultValue()), row.def, 1e-3f) << row.id;
        EXPECT_EQ (dynamic_cast<juce::AudioParameterInt*> (p) != nullptr, row.isInt) << row.id;
        if (! std::isnan (row.centre))
        {
            EXPECT_NEAR (p->convertTo0to1 (row.centre), 0.5f, 1e-3f) << row.id;
        }
    }

    // The catalogue must build this class under the same id that names the unit's state tree.
    const auto built = RadeRedavuvo2::builtInGearFactory().create ("IRLoader");
    ASSERT_NE (dynamic_cast<IRLoaderProcessor*> (built.get()), nullptr);
}

TEST (IRLoader, SettingsTable)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const auto input = noise (2, 9600, 3);
    const auto image = juce::MemoryBlock (vandrel::resources::defaultImpulseWav, vandrel::resources::defaultImpulseWavSize);
    const auto alone = convolveAlone (image, input);
    // 0.05 s at 48000 Hz is 2400 samples; with the 64 of the starting block, silence is demanded
    // from sample 2464 on.
    const int settled = 2400 + 64; // the 0.05 s ramps of level and balance, and the block that starts them

    enum class Expect { convolverAlone, input, negated, leftOnly, silent, differs };
    // Both values are set in turn before any block runs. A neutral setting thus follows a
    // different one: pan goes to 40 and back to 0, and must then equal the bare convolver, not
    // merely start there.
    struct Case { const char* name; const char* id; float first, value; Expect expect; };
    // The filters are tried at and just inside their neutral ends: highpass 20 must leave the
    // signal bit for bit alone while 21.5 must change it, and likewise lowpass 22000 and 21998.
    // Level must be silent at -100 already, not only at its minimum of -120.
    const Case cases[] = {
        { "power 0", "power", 0, 0, Expect::input },
        { "phase 1", "phase", 1, 1, Expect::negated },
        { "pan -100", "pan", -100, -100, Expect::leftOnly },
        { "pan 0", "pan", 40, 0, Expect::convolverAlone },
        { "level -100", "level", -100, -100, Expect::silent },
        { "level -120", "level", -120, -120, Expect::silent },
        { "highpass 20", "highpass", 500, 20, Expect::convolverAlone },
        { "lowpass 22000", "lowpass", 5000, 22000, Expect::convolverAlone },
        { "highpass 21.5", "highpass", 21.5f, 21.5f, Expect::differs },
        { "lowpass 21998", "lowpass", 21998, 21998, Expect::differs },
        { "impact 150", "impact", 150, 150, Expect::differs },
    };

    for (const auto& c : cases)
    {
        IRLoaderProcessor unit;
        unit.prepare (spec48);
        setParameter (unit, c.id, c.first);
        setParameter (unit, c.id, c.value);
        const auto out = render (unit, input);

        float worst = 0.0f;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < input.getNumSamples(); ++i)
            {
                const float y = out.getSample (ch, i), a = alone.getSample (ch, i);
                std::optional<float> expected; // none where the case fixes nothing
                switch (c.expect)
                {
                    case Expect::convolverAlone: expected = a; break;
                    case Expect::input: expected = input.getSample (ch, i); break;
                    case Expect::negated: expected = -a; break;
                    // The left channel must match from the first sample, while the right is left
                    // unchecked until its ramp has ended.
                    case Expect::leftOnly: if (ch == 0) expected = a; else if (i >= settled) expected = 0.0f; break;
                    case Expect::silent: if (i >= settled) expected = 0.0f; break;
                    // Sets no expected value and only gathers the largest difference from the bare
                    // convolver over both channels, judged after the loop.
                    case Expect::differs: worst = std::max (worst, std::abs (y - a)); break;
                }
                if (expected.has_value())
                {
                    ASSERT_EQ (y, *expected) << c.name << " channel " << ch << " at " << i;
                }
            }
        if (c.expect == Expect::differs)
        {
            EXPECT_GT (worst, 1e-4f) << c.name << ": the stage did not run";
        }
    }
}

TEST (IRLoader, BlockSplitsGiveTheSameOutput)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const auto input = noise (2, 6000, 5);

    // A new unit for each split, so no filter or convolver history carries over. Every stage is
    // switched away from neutral, so each one has to cope with the split.
    auto renderWith = [&] (const std::vector<int>& sizes) {
        IRLoaderProcessor unit;
        unit.prepare (spec48);
        for (auto [id, value] : { std::pair { "level", -6.0f }, { "highpass", 120.0f }, { "lowpass", 5000.0f },
                                  { "pan", 30.0f }, { "impact", 80.0f }, { "impactalgo", 3.0f }, { "phase", 1.0f } })
            setParameter (unit, id, value);
        return render (unit, input, sizes);
    };

    const auto reference = renderWith ({ 64 });
    // The splits cover single samples, uneven sizes and a block far above the prepared 64: 6000
    // samples then arrive as 4096 and 1904.
    for (const auto& split : { std::vector<int> { 1 }, { 7, 64, 13, 50 }, { 4096 } })
    {
        const auto out = renderWith (split);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < input.getNumSamples(); ++i)
                ASSERT_NEAR (out.getSample (c, i), reference.getSample (c, i), 1e-5f)
                    << "split starting " << split[0] << ", channel " << c << " at " << i;
    }
}

TEST (IRLoader, AFileIsKeptAsExactly200Milliseconds)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const vandrel::test::ScopedXdgFolders folders;
    const auto folder = folders.dataHome();
    folder.createDirectory();

    struct Case { const char* name; int channels, samples; };
    // 200 ms at 48000 Hz is 9600 samples. The first file is longer and has to be cut; the second
    // has 4800 and has to be filled up with zeros.
    for (const auto& c : { Case { "3 s mono", 1, 144000 }, Case { "100 ms stereo", 2, 4800 } })
    {
        const auto source = ramp (c.channels, c.samples);
        const auto file = writeFile (folder, juce::String (c.name) + ".wav", wavImage (source, 48000.0));

        IRLoaderProcessor unit;
        unit.prepare (spec48);
        ASSERT_TRUE (unit.internal.loadImpulseResponseFile (file)) << c.name;
        EXPECT_EQ (unit.internal.getFilename(), c.name);

        const auto data = unit.internal.getData();
        juce::WavAudioFormat wav;
        // The stream reads from data without copying it, so data has to outlive the reader.
        std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (new juce::MemoryInputStream (data, false), true));
        ASSERT_NE (reader, nullptr) << c.name;
        EXPECT_EQ (reader->sampleRate, 48000.0) << c.name;
        EXPECT_TRUE (reader->usesFloatingPointData) << c.name;
        ASSERT_EQ ((int) reader->numChannels, c.channels) << c.name;
        ASSERT_EQ (reader->lengthInSamples, 9600) << c.name;

        juce::AudioBuffer<float> stored (c.channels, 9600);
        reader->read (&stored, 0, 9600, 0, true, true);
        // An exact match shows that the kept image holds the file's own samples: the convolver's
        // normalising must not be written into it.
        for (int ch = 0; ch < c.channels; ++ch)
            for (int i = 0; i < 9600; ++i)
                ASSERT_EQ (stored.getSample (ch, i), i < c.samples ? source.getSample (ch, i) : 0.0f)
                    << c.name << " channel " << ch << " at " << i;
    }
}

TEST (IRLoader, StateRoundTripKeepsFilenameDataAndSound)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const vandrel::test::ScopedXdgFolders folders;
    folders.dataHome().createDirectory();
    // The file's rate differs from the unit's 48000 Hz, so the restored unit must get the stored
    // rate right as well as the samples.
    const auto file = writeFile (folders.dataHome(), "Room 2.wav", wavImage (noise (2, 4000, 9), 44100.0));

    // The unit loads before it is prepared, so prepare installs the response at once (no hand-over to wait for).
    IRLoaderProcessor original;
    ASSERT_TRUE (original.internal.loadImpulseResponseFile (file));
    original.prepare (spec48);

    // copyState brings only the parameters; saveExtraState then adds the filename and data to the
    // same tree.
    auto tree = original.manager->parameterState.copyState();
    original.saveExtraState (tree);

    juce::MemoryOutputStream binary;
    tree.writeToStream (binary);
    // The two forms carry the response differently: the binary tree keeps it as bytes, while XML
    // turns it into text that loadExtraState has to decode.
    struct Form { const char* name; juce::ValueTree tree; };
    const Form forms[] = { { "binary", juce::ValueTree::readFromData (binary.getData(), binary.getDataSize()) },
                           { "xml", juce::ValueTree::fromXml (tree.toXmlString()) } };

    const auto input = noise (2, 4800, 11);
    const auto played = render (original, input);

    for (const auto& form : forms)
    {
        // Load comes before prepare, as for the original, so both renders begin with the response
        // installed and no history.
        IRLoaderProcessor restored;
        restored.loadExtraState (form.tree);
        restored.prepare (spec48);

        EXPECT_EQ (restored.internal.getFilename(), "Room 2") << form.name;
        EXPECT_TRUE (restored.internal.getData() == original.internal.getData()) << form.name;
        EXPECT_TRUE (sameSamples (render (restored, input), played)) << form.name << ": the restored unit sounds different";
    }
}

// A unit that never loaded a response carries the compiled-in default image in its state, byte for byte, and a
// unit restored from that state plays as the new one does.
TEST (IRLoader, ANewUnitsStateCarriesTheDefaultImage)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    IRLoaderProcessor fresh;
    fresh.prepare (spec48);
    auto tree = fresh.manager->parameterState.copyState();
    fresh.saveExtraState (tree);

    const juce::MemoryBlock image (vandrel::resources::defaultImpulseWav, vandrel::resources::defaultImpulseWavSize);
    // Null if the property is not binary; otherwise it points into the tree, which has to stay
    // alive while it is used.
    const auto* saved = tree.getProperty ("data").getBinaryData();
    ASSERT_NE (saved, nullptr);
    EXPECT_TRUE (*saved == image);
    EXPECT_TRUE (fresh.internal.getData() == image);
    EXPECT_EQ (tree.getProperty ("filename").toString(), "Default");

    IRLoaderProcessor restored;
    restored.loadExtraState (tree);
    restored.prepare (spec48);
    const auto input = noise (2, 4800, 12);
    EXPECT_TRUE (sameSamples (render (restored, input), render (fresh, input)));
}

TEST (IRLoader, RefusedFilesAndStatesKeepResponseFilenameAndData)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const vandrel::test::ScopedXdgFolders folders;
    const auto folder = folders.dataHome();
    folder.createDirectory();

    const auto oneSecond = wavImage (noise (1, 48000, 1), 48000.0);
    const auto truncated = writeFile (folder, "cut.wav", juce::MemoryBlock (oneSecond.getData(), 2000)); // 50 ms of 1 s
    const auto text = writeFile (folder, "notes.wav", juce::MemoryBlock ("just a text file\n", 17));
    const auto rateZero = writeFile (folder, "zero.wav", wavImage (noise (1, 4800, 2), 0.0));
    // Opening a FIFO for reading normally blocks until someone writes, so the loader has to turn
    // it down instead of waiting.
    const auto fifo = folder.getChildFile ("pipe.wav");
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    const auto aFolder = folder.getChildFile ("folder.wav");
    aFolder.createDirectory();

    // 1310720 float samples of 4 bytes make 5242880 bytes. The image is a well-formed WAV, so its
    // size is what sets it apart.
    const auto big = wavImage (noise (1, 1310720, 3), 48000.0); // 5 MB
    ASSERT_GT (big.getSize(), 5000000u);

    juce::ValueTree noData ("IRLoader");
    noData.setProperty ("filename", "other", nullptr);
    juce::ValueTree bigData ("IRLoader");
    bigData.setProperty ("filename", "big", nullptr);
    bigData.setProperty ("data", big, nullptr);
    juce::ValueTree textData ("IRLoader");
    textData.setProperty ("filename", "text", nullptr);
    textData.setProperty ("data", juce::MemoryBlock ("not audio at all", 16), nullptr);
    juce::ValueTree hugeText ("IRLoader"); // an XML state's form of "data", claiming 100 MB
    hugeText.setProperty ("data", "99999999.abcdefgh", nullptr);

    // A case fills in either the file or the state; a valid state selects the loadExtraState route
    // below.
    struct Case { const char* name; juce::File file; juce::ValueTree state; };
    const Case cases[] = {
        { "truncated WAV", truncated, {} }, { "text file", text, {} }, { "rate 0", rateZero, {} },
        { "FIFO", fifo, {} }, { "folder", aFolder, {} }, { "missing", folder.getChildFile ("none.wav"), {} },
        { "state without data", {}, noData }, { "5 MB data", {}, bigData }, { "text as data", {}, textData },
        { "100 MB claimed in text", {}, hugeText },
    };

    const auto good = writeFile (folder, "good.wav", wavImage (noise (2, 4800, 4), 48000.0));

    for (const auto& c : cases)
    {
        IRLoaderProcessor unit;
        unit.prepare (spec48);
        ASSERT_TRUE (unit.internal.loadImpulseResponseFile (good));
        juce::AudioBuffer<float> block (2, 64);
        // One block takes over the pending good response. Without it hasPending could still be set
        // from the good load, and the last check could not tell that from a hand-over by the
        // refused one.
        render (unit, block); // the good response handed over
        const auto before = snapshotOf (unit);

        if (c.state.isValid())
        {
            // Sizes in the state are checked before anything is allocated for them.
            vandrel::test::AllocGuard guard;
            unit.loadExtraState (c.state);
            EXPECT_LT (guard.largestAllocation(), (size_t) 1 << 20) << c.name;
        }
        else
        {
            EXPECT_FALSE (unit.internal.loadImpulseResponseFile (c.file)) << c.name;
        }

        const auto after = snapshotOf (unit);
        EXPECT_EQ (after.filename, "good") << c.name;
        EXPECT_TRUE (after.data == before.data) << c.name;
        EXPECT_TRUE (sameSamples (after.stored, before.stored)) << c.name;
        EXPECT_EQ (after.storedRate, before.storedRate) << c.name;
        EXPECT_FALSE (unit.internal.convolver.hasPending) << c.name << ": a response was handed over";
    }
}

TEST (IRLoader, CutoffsPastHalfALowHostRateStayStable)
{
    const juce::ScopedJuceInitialiser_GUI juce;

    // Half of these rates is 11025 and 16000 Hz, so a lowpass of 20000 lies above both.
    for (const double rate : { 22050.0, 32000.0 })
    {
        IRLoaderProcessor unit;
        unit.prepare ({ rate, 64, 2 });
        setParameter (unit, "lowpass", 20000.0f);
        const auto out = render (unit, noise (2, (int) rate, 13));

        for (int c = 0; c < 2; ++c)
        {
            // Minimum and maximum stand for the whole channel. The input stays within 0.5, so a
            // peak of 10 leaves room for gain but not for a filter that runs away.
            const auto range = juce::FloatVectorOperations::findMinAndMax (out.getReadPointer (c), out.getNumSamples());
            EXPECT_TRUE (std::isfinite (range.getStart()) && std::isfinite (range.getEnd())) << rate << " Hz";
            EXPECT_LT (out.getMagnitude (c, 0, out.getNumSamples()), 10.0f) << rate << " Hz";
        }
    }
}
