/*
 * Checks the offline renderer end to end: command-line words become Options, and renderFile turns
 * an input audio file and an optional saved state into an output file, reporting through an error
 * string and a peak. Helpers make the inputs at run time, either sine files through JUCE's writer
 * or hand-built WAV and AIFF bytes whose headers can lie. Results are read back from disk and
 * compared for length, rate, bytes or untouched earlier content. The rendering tests first start
 * JUCE's message manager and take a scoped data folder, where their files live.
 */
#include "tools/vandrel-render/RenderSession.h"
#include "processor/RadeRedavuvo2AudioProcessor.h"
#include "tests/support/CostMeter.h"
#include "tests/support/FullRigState.h"
#include "tests/support/TestFolders.h"

#include "core/StateReading.h"

#include <gtest/gtest.h>

#include <ctime>
#include <iostream>
#include <unistd.h>

using namespace vandrel::render;

namespace
{
// Writes the same 220 Hz sine at half of full scale to all channels and returns the path. A length
// of 0 gives a valid file without frames.
juce::File writeSine (const juce::File& file, double rate, int length, int channels)
{
    juce::AudioBuffer<float> buffer (channels, length);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < length; ++i)
            buffer.setSample (ch, i, 0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 220.0 * i / rate));
    // FileOutputStream appends to an existing file, and several tests write the same in.wav again,
    // so the old one has to go first.
    file.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), rate, (unsigned) channels, 32, {}, 0));
    // The writer now owns the stream and deletes it, so the unique_ptr must let go to avoid a
    // double delete.
    stream.release();
    // The writer is destroyed as the function returns, which completes the header and closes the
    // file before the caller opens it.
    writer->writeFromAudioSampleBuffer (buffer, 0, length);
    return file;
}

// Opens the file with whichever of JUCE's basic formats accepts it. The result is null when none
// does.
std::unique_ptr<juce::AudioFormatReader> readerFor (const juce::File& file)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    return std::unique_ptr<juce::AudioFormatReader> (formats.createReaderFor (file));
}
} // namespace

TEST (RenderArguments, ParsesAndRefuses)
{
    juce::String error;
    auto ok = parseArguments ({ "in.wav", "out.wav", "--block", "64", "--rate", "96000", "--state", "s.zqpreset" }, error);
    // A fatal check, because the lines below dereference the optional.
    ASSERT_TRUE (ok.has_value()) << error;
    EXPECT_EQ (ok->blockSize, 64);
    EXPECT_EQ (ok->rate.value_or (0.0), 96000.0);
    EXPECT_EQ (ok->state->getFileName(), "s.zqpreset");

    struct Case { juce::StringArray args; const char* message; };
    // "12x" shows that a number followed by other characters is refused, not cut to 12. NaN
    // compares false with everything, so a check for "too low or too high" alone would let it
    // pass.
    const Case refused[] = {
        { { "in.wav" }, "usage" },
        { { "in.wav", "out.wav", "--block" }, "--block needs a value" },
        { { "in.wav", "out.wav", "--block", "0" }, "--block must be" },
        { { "in.wav", "out.wav", "--block", "12x" }, "--block must be" },
        { { "in.wav", "out.wav", "--rate", "100" }, "--rate must be" },
        { { "in.wav", "out.wav", "--rate", "nan" }, "--rate must be" },
        { { "in.wav", "out.wav", "--rate", "1e9" }, "--rate must be" },
        { { "in.wav", "out.wav", "--colour", "red" }, "unknown option" },
    };
    for (const auto& c : refused)
    {
        // Cleared for each case, or a message left by the case before could satisfy the check
        // below.
        error.clear();
        EXPECT_FALSE (parseArguments (c.args, error).has_value()) << c.args.joinIntoString (" ");
        EXPECT_TRUE (error.contains (c.message)) << error;
    }
}

TEST (Render, KeepsLengthAndRateAndRefusesBadPaths)
{
    juce::ScopedJuceInitialiser_GUI juce;
    vandrel::test::ScopedXdgFolders xdg;
    const auto folder = xdg.dataHome();
    const auto in = writeSine (folder.getChildFile ("in.wav"), 44100.0, 10000, 1);

    Options options;
    options.input = in;
    options.output = folder.getChildFile ("out.wav");
    // 10000 frames are 30 blocks of 333 and 10 frames over. Output padded to whole blocks would
    // hold 10323 frames and fail the length check.
    options.blockSize = 333;
    float peak = 0.0f;
    // An empty string means success; otherwise the text begins with the stage that failed.
    ASSERT_EQ (renderFile (options, peak), "");
    auto reader = readerFor (options.output);
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->lengthInSamples, 10000);
    EXPECT_EQ (reader->sampleRate, 44100.0);
    EXPECT_EQ (reader->bitsPerSample, 32u);
    EXPECT_TRUE (std::isfinite (peak));
    EXPECT_GT (peak, 0.0f);

    // A host at another rate still gives a file of the input's length and rate.
    options.rate = 96000.0;
    // At 96 kHz the 10000 input frames span about 21769 host frames, so the renderer has to
    // convert back and trim to get 10000 again.
    ASSERT_EQ (renderFile (options, peak), "");
    reader = readerFor (options.output);
    EXPECT_EQ (reader->lengthInSamples, 10000);

    // Each bad case starts from options that have just rendered, so the one field changed is the
    // only cause of the refusal.
    Options bad = options;
    bad.input = folder.getChildFile ("missing.wav");
    EXPECT_TRUE (renderFile (bad, peak).startsWith ("cannot read input"));

    bad = options;
    bad.input = folder.getChildFile ("text.wav");
    // The file exists and is named .wav, so only its content can give it away.
    bad.input.replaceWithText ("not audio");
    EXPECT_TRUE (renderFile (bad, peak).startsWith ("cannot read input"));

    bad = options;
    bad.state = folder.getChildFile ("missing.zqpreset");
    EXPECT_TRUE (renderFile (bad, peak).startsWith ("cannot read state"));

    bad = options;
    bad.output = folder.getChildFile ("no/such/folder/out.wav");
    EXPECT_TRUE (renderFile (bad, peak).startsWith ("cannot write output"));
}

// An offline render gives the same bytes every time, with every unit that loads or analyses off the
// audio thread in the rig.
TEST (Render, FullRigRendersRepeatExactly)
{
    juce::ScopedJuceInitialiser_GUI juce;
    vandrel::test::ScopedXdgFolders xdg;
    const auto folder = xdg.dataHome();
    Options options;
    options.input = writeSine (folder.getChildFile ("in.wav"), 48000.0, 24000, 1);
    options.state = folder.getChildFile ("rig.state");
    // The macro must expand to a string literal, since it is joined to the path at compile time.
    const auto state = vandrel::test::fullRigState (VANDREL_SHARED_DATA_DIR "/nam/lstm.nam");
    ASSERT_TRUE (options.state->replaceWithData (state.getData(), state.getSize()));
    options.blockSize = 256;

    juce::MemoryBlock renders[2];
    for (auto& bytes : renders)
    {
        options.output = folder.getChildFile ("out.wav");
        float peak = 0.0f;
        ASSERT_EQ (renderFile (options, peak), "");
        // Two silent files would also be equal, so the render must be audible for the comparison
        // to mean anything.
        EXPECT_GT (peak, 1.0e-3f);
        // The bytes are kept in memory because the next pass renders to the same path.
        ASSERT_TRUE (options.output.loadFileAsData (bytes));
    }
    EXPECT_TRUE (renders[0] == renders[1]);
}

namespace
{
// WAV fields are little-endian: 44100 is 0xAC44 and is stored as 44 AC.
void append16 (std::string& s, int v) { s.append ({ (char) (v & 0xff), (char) ((v >> 8) & 0xff) }); }
void append32 (std::string& s, juce::uint32 v)
{
    for (int i = 0; i < 4; ++i)
        s.push_back ((char) ((v >> (8 * i)) & 0xff));
}

// A WAV file whose "data" chunk claims dataSize bytes and holds `held` zero bytes.
std::string wavFile (int tag, int channels, juce::uint32 rate, int bits, juce::uint32 dataSize, size_t held)
{
    std::string s = "RIFF";
    // 36 is 4 bytes for "WAVE", 24 for the fmt chunk with its header and 8 for the data header. It
    // counts the bytes held, so a false dataSize stands in the data chunk alone.
    append32 (s, (juce::uint32) (36 + held));
    s += "WAVEfmt ";
    append32 (s, 16);
    append16 (s, tag);
    append16 (s, channels);
    append32 (s, rate);
    append32 (s, rate * (juce::uint32) (channels * bits / 8));
    // Bytes per frame, rounded down: 2 channels of 16 bits give 4, 12-bit mono gives 1 and 4-bit
    // mono gives 0.
    append16 (s, channels * bits / 8);
    append16 (s, bits);
    s += "data";
    append32 (s, dataSize);
    return s + std::string (held, '\0');
}

// An AIFF file of 16-bit mono frames; the rate is given as its 80-bit exponent and mantissa.
std::string aiffFile (juce::uint32 frames, int exponent, juce::uint64 mantissa, size_t held)
{
    // AIFF numbers are big-endian, so the highest byte goes first: 18 in four bytes is 00 00 00
    // 12.
    const auto be = [] (std::string& s, juce::uint64 v, int bytes) {
        for (int i = bytes - 1; i >= 0; --i)
            s.push_back ((char) ((v >> (8 * i)) & 0xff));
    };
    std::string comm = "COMM";
    // The COMM body is 18 bytes: channels 2, frames 4, bits 2 and the rate 10.
    be (comm, 18, 4);
    be (comm, 1, 2);
    be (comm, frames, 4);
    be (comm, 16, 2);
    be (comm, (juce::uint64) exponent, 2);
    be (comm, mantissa, 8);
    std::string ssnd = "SSND";
    be (ssnd, 8 + held, 4);
    // Eight zero bytes fill two fields at once, the offset and the block size. They are why the
    // chunk size above is 8 + held.
    be (ssnd, 0, 8);
    ssnd += std::string (held, '\0');
    std::string s = "FORM";
    be (s, 4 + comm.size() + ssnd.size(), 4);
    return s + "AIFF" + comm + ssnd;
}
} // namespace

TEST (Render, RefusesHostileInputsBeforeAllocatingAndKeepsAnEarlierOutput)
{
    juce::ScopedJuceInitialiser_GUI juce;
    vandrel::test::ScopedXdgFolders xdg;
    const auto folder = xdg.dataHome();
    const auto good = writeSine (folder.getChildFile ("good.wav"), 44100.0, 1000, 2);
    const auto output = folder.getChildFile ("out.wav");
    ASSERT_TRUE (output.replaceWithText ("an earlier render"));

    // 44100 Hz as an 80-bit float: exponent 16383 + 15, mantissa 44100 << 48.
    const auto rate44k = (juce::uint64) 44100 << 48;
    // The first entry claims 4000000000 bytes, a billion 4-byte frames, but holds 100. In the AIFF
    // entries, exponent 0x7fff with that mantissa is NaN, and 0x80000000 frames read as a signed
    // 32-bit number is -2147483648.
    const struct
    {
        const char* name;
        std::string bytes;
        const char* message;
    } inputs[] = {
        { "data chunk longer than the file", wavFile (1, 2, 44100, 16, 4000000000u, 400), "claims more audio" },
        { "rate 0", wavFile (1, 1, 0, 16, 400, 400), "sample rate" },
        { "rate above 768 kHz", wavFile (1, 1, 800000, 16, 400, 400), "sample rate" },
        { "65 channels", wavFile (1, 65, 44100, 16, 1300, 1300), "65 channels" },
        { "12-bit", wavFile (1, 1, 44100, 12, 400, 400), "12-bit" },
        { "compressed", wavFile (2, 1, 44100, 4, 400, 400), "cannot be read" },
        { "AIFF rate NaN", aiffFile (100, 0x7fff, 0xc000000000000000ull, 200), "" },
        { "AIFF frames negative", aiffFile (0x80000000u, 16383 + 15, rate44k, 200), "frame count" },
    };
    for (const auto& c : inputs)
    {
        // Without an extension, one path serves both the WAV and the AIFF bytes.
        const auto input = folder.getChildFile ("hostile");
        ASSERT_TRUE (input.replaceWithData (c.bytes.data(), c.bytes.size()));
        Options options;
        options.input = input;
        options.output = output;
        float peak = 0.0f;
        const auto error = renderFile (options, peak);
        EXPECT_TRUE (error.startsWith ("cannot read input") && error.contains (c.message)) << c.name << ": " << error;
        // The earlier text must survive, so a refused render may neither truncate nor replace the
        // output.
        EXPECT_EQ (output.loadFileAsString(), "an earlier render") << c.name;
    }

    // States: too large (checked before reading: the file is sparse) and ignored by the loader.
    const auto huge = folder.getChildFile ("huge.zqpreset");
    ASSERT_TRUE (huge.create());
    // Extends the empty file to one byte over the limit without writing data. The cast comes
    // before the addition, so the sum is done in off_t.
    ASSERT_EQ (::truncate (huge.getFullPathName().toRawUTF8(), (off_t) vandrel::state::maxStateBytes + 1), 0);
    const auto text = folder.getChildFile ("text.zqpreset");
    // Small enough to pass the size check, so the refusal has to come from its content.
    ASSERT_TRUE (text.replaceWithText ("<NotAState/>"));
    for (const auto& [state, message] : { std::pair { huge, "larger than 64 MB" }, { text, "neither a preset" } })
    {
        Options options;
        options.input = good;
        options.output = output;
        options.state = state;
        float peak = 0.0f;
        const auto error = renderFile (options, peak);
        EXPECT_TRUE (error.startsWith ("cannot read state") && error.contains (message)) << error;
        EXPECT_EQ (output.loadFileAsString(), "an earlier render");
    }

    // The output may not be the input, under any of its names.
    const auto link = folder.getChildFile ("link.wav");
    // The link has another path but leads to the same file, so comparing path text would not catch
    // it.
    ASSERT_EQ (::symlink (good.getFullPathName().toRawUTF8(), link.getFullPathName().toRawUTF8()), 0);
    juce::MemoryBlock before;
    ASSERT_TRUE (good.loadFileAsData (before));
    for (const auto& out : { good, link })
    {
        Options options;
        options.input = good;
        options.output = out;
        float peak = 0.0f;
        EXPECT_TRUE (renderFile (options, peak).contains ("is the input")) << out.getFullPathName();
    }
    juce::MemoryBlock after;
    ASSERT_TRUE (good.loadFileAsData (after));
    // The error alone is not enough: the input must not have been opened for writing before the
    // refusal.
    EXPECT_EQ (after, before);
}

namespace
{
// A rig without amp and with the cabinet section off, so that the time measured is the tool's own.
juce::File writeEmptyRig (const juce::File& file)
{
    RadeRedavuvo2AudioProcessor processor;
    processor.ampSlot.setGear ("none", nullptr, false);
    // Lets messages already queued be delivered before the state is taken. This needs the message
    // manager, so the caller must have initialised JUCE.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (200);
    juce::MemoryBlock bytes;
    processor.getStateInformation (bytes);
    auto state = juce::ValueTree::readFromData (bytes.getData(), bytes.getSize());
    // The search covers direct children only. If no child had the id "cab", nothing would be
    // switched off and the timings would include the cabinet.
    state.getChildWithProperty ("id", "cab").setProperty ("value", 0, nullptr);
    juce::MemoryOutputStream out;
    state.writeToStream (out);
    // EXPECT and not ASSERT, because gtest's fatal checks can only be used in functions returning
    // void.
    EXPECT_TRUE (file.replaceWithData (out.getData(), out.getDataSize()));
    return file;
}
} // namespace

TEST (Render, StreamsAtEveryAcceptedRateAndRefusesTheRest)
{
    juce::ScopedJuceInitialiser_GUI juce;
    vandrel::test::ScopedXdgFolders xdg;
    const auto folder = xdg.dataHome();

    const auto emptyRig = writeEmptyRig (folder.getChildFile ("empty.state"));

    const auto output = folder.getChildFile ("out.wav");
    struct Case { const char* name; double fileRate; int frames; std::optional<double> hostRate; int block; const char* error; };
    // At 768 kHz the 8 Hz file would need 3000 x 96000 = 288 million host frames, so it must be
    // refused early. The 8 kHz file grows 96 times to 192000 frames, or 375 blocks of 512; the 768
    // kHz one shrinks to about 208.
    for (const auto& c : { Case { "an 8 Hz file", 8.0, 3000, 768000.0, 512, "sample rate of 8 Hz is outside 8000 to 768000 Hz" },
                           Case { "8 kHz played at 768 kHz", 8000.0, 2000, 768000.0, 512, "" },
                           Case { "768 kHz played at 8 kHz", 768000.0, 20000, 8000.0, 64, "" },
                           Case { "blocks of one frame", 44100.0, 12000, {}, 1, "" } })
    {
        // Written again for each case, because a successful render replaces it.
        ASSERT_TRUE (output.replaceWithText ("an earlier render"));
        Options options;
        options.input = writeSine (folder.getChildFile ("in.wav"), c.fileRate, c.frames, 1);
        options.output = output;
        options.state = emptyRig;
        options.rate = c.hostRate;
        options.blockSize = c.block;
        float peak = 0.0f;
        juce::String error;
        vandrel::test::expectWithin (c.name, 20.0, size_t (100) << 20, [&] { error = renderFile (options, peak); });

        if (juce::String (c.error).isNotEmpty())
        {
            EXPECT_TRUE (error.startsWith ("cannot read input") && error.contains (c.error)) << c.name << ": " << error;
            EXPECT_EQ (output.loadFileAsString(), "an earlier render") << c.name;
            continue;
        }
        ASSERT_EQ (error, "") << c.name;
        const auto reader = readerFor (output);
        ASSERT_NE (reader, nullptr) << c.name;
        EXPECT_EQ (reader->lengthInSamples, c.frames) << c.name;
        EXPECT_EQ (reader->sampleRate, c.fileRate) << c.name;
        // A tenth of the 0.5 amplitude written, which leaves room for level changes but not for
        // silence.
        EXPECT_GT (peak, 0.05f) << c.name << ": the sine comes through";
        EXPECT_TRUE (std::isfinite (peak)) << c.name;
    }
    // Looks for names starting with a dot, after both refused and successful renders.
    EXPECT_EQ (folder.findChildFiles (juce::File::findFiles, false, ".*").size(), 0) << "no temporary file is left";
}

// Blocks of one frame cost the tool and the processor a fixed amount per block, never an amount that grows
// with what was rendered: four seconds at block 1 cost less than four times one second (a cost per block
// that grew with the blocks done would give eight times or more), and a bounded multiple of block 512.
// CPU time of this thread, where the render runs: the background pools' work is not counted.
TEST (Render, OneFrameBlocksCostTimeLinearInTheFile)
{
    juce::ScopedJuceInitialiser_GUI juce;
    vandrel::test::ScopedXdgFolders xdg;
    const auto folder = xdg.dataHome();
    const auto emptyRig = writeEmptyRig (folder.getChildFile ("empty.state"));

    const auto threadCpu = [] {
        timespec t {};
        clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
        return (double) t.tv_sec + 1e-9 * (double) t.tv_nsec;
    };
    // The input is written before the clock is read, so making the sine is not counted.
    const auto cpuOf = [&] (int seconds, int block) {
        Options options;
        options.input = writeSine (folder.getChildFile ("in.wav"), 48000.0, 48000 * seconds, 1);
        options.output = folder.getChildFile ("out.wav");
        options.state = emptyRig;
        options.blockSize = block;
        float peak = 0.0f;
        const auto start = threadCpu();
        EXPECT_EQ (renderFile (options, peak), "") << seconds << " s at block " << block;
        return threadCpu() - start;
    };
    cpuOf (0, 1);  // what the first render of a process pays once
    // These run in the order written and take 48000, 192000 and 375 blocks.
    const auto oneAt1 = cpuOf (1, 1), fourAt1 = cpuOf (4, 1), fourAt512 = cpuOf (4, 512);
    std::cout << "CPU time at block 1: " << oneAt1 << " s for 1 s, " << fourAt1 << " s for 4 s; at block 512: " << fourAt512
              << " s for 4 s" << std::endl;
    // Each render also has a fixed cost, paid once on the left and four times on the right. With
    // 0.2 s fixed and 1 s per second of audio, 4.2 is below 4.8.
    EXPECT_LT (fourAt1, 4.0 * oneAt1) << "four seconds against one at block 1";
    // The floor of 0.1 s keeps a very quick reference from making the limit too tight: 0.03 s
    // would allow 2 s, not 0.6 s.
    EXPECT_LT (fourAt1, 20.0 * std::max (fourAt512, 0.1)) << "block 1 against block 512";
}
