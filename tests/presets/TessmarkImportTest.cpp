/*
 * Checks how the state tree of another plug-in, typed "Tessmark2", is converted into this
 * plug-in's own state, and how impulse response files are packed into it. The tests build small
 * source trees with sibling(), add root properties, run convertState and read the result back
 * through paramValue() and cabinet(). Gear slots come back as XML text, while cabinets come back
 * as binary blocks that must be decoded first. The last two tests write real WAV files to a scoped
 * folder and pass their full paths to embedImpulseResponse, both for files it must accept and for
 * files it must refuse.
 */
#include "core/StateReading.h"
#include "presets/TessmarkImport.h"
#include "tests/support/TestFolders.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

using vandrel::tessmark::convertState;
using vandrel::tessmark::embedImpulseResponse;

namespace
{
// The PARAM children keep the order of the list. That order matters in the cabinet test, where the
// place of the "legacy" child depends on which entry comes first.
juce::ValueTree sibling (std::initializer_list<std::pair<const char*, const char*>> parameters)
{
    juce::ValueTree tree ("Tessmark2");
    for (const auto& [id, value] : parameters)
        tree.appendChild (juce::ValueTree ("PARAM", { { "id", id }, { "value", value } }), nullptr);
    return tree;
}

juce::String paramValue (const juce::ValueTree& tree, const char* id)
{
    const auto child = tree.getChildWithProperty ("id", id);
    return child.isValid() ? child["value"].toString() : juce::String ("<none>");
}

juce::ValueTree cabinet (const juce::ValueTree& converted, int side)
{
    // Side 0 is left, any other value is right. A property that is absent or not binary gives an
    // invalid tree, so callers can test isValid() instead of crashing on a null block.
    const auto* block = converted[side == 0 ? "cab0" : "cab1"].getBinaryData();
    return block != nullptr ? vandrel::state::readBinaryTree (*block) : juce::ValueTree();
}

juce::File writeWav (const juce::File& file, double rate, int channels, int frames)
{
    juce::AudioBuffer<float> buffer (channels, frames);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < frames; ++i)
            buffer.setSample (c, i, 0.5f);
    // A JUCE file output stream appends to an existing file, so a leftover file has to go first or
    // the new WAV data would land behind the old.
    file.deleteFile();
    juce::WavAudioFormat wav;
    // The writer takes ownership of the released stream. Its destruction when the function returns
    // completes the header and closes the file, so callers can read the file straight away.
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (file.createOutputStream().release(), rate, (unsigned int) channels, 24, {}, 0));
    writer->writeFromAudioSampleBuffer (buffer, 0, frames);
    return file;
}

std::unique_ptr<juce::AudioFormatReader> readEmbedded (const juce::MemoryBlock& block)
{
    juce::WavAudioFormat wav;
    // The stream makes its own copy of the block and the reader owns the stream, so the reader
    // stays usable even if the block changes or goes away.
    return std::unique_ptr<juce::AudioFormatReader> (wav.createReaderFor (new juce::MemoryInputStream (block, true), true));
}
} // namespace

TEST (TessmarkImport, GlobalsMapOntoOurParameters)
{
    const auto out = convertState (sibling ({ { "outVolume", "0" }, { "cabMix", "0.5" }, { "gate", "-40" }, { "inVolume", "3" },
                                              { "doubleTracker", "1" }, { "Automation3", "0.5" }, { "other", "9" } }),
                                   {});
    EXPECT_EQ (out.getType().toString(), "RadeRedavuvo2");
    EXPECT_EQ (paramValue (out, "outVolume"), "-7.19");
    // The mix is renamed and rescaled from 0..1 to -100..100: 0.5 is the centre and gives 0, while
    // the loop below checks both ends.
    EXPECT_EQ (paramValue (out, "cabmix"), "0");
    EXPECT_EQ (paramValue (out, "gate"), "-40");
    EXPECT_EQ (paramValue (out, "doubleTracker"), "1");
    // Parameters without a counterpart are dropped, not copied through under their old id.
    EXPECT_EQ (paramValue (out, "Automation3"), "<none>");
    EXPECT_EQ (paramValue (out, "other"), "<none>");

    for (const auto& [mix, expected] : { std::pair { "0", "-100" }, std::pair { "1", "100" } })
        EXPECT_EQ (paramValue (convertState (sibling ({ { "cabMix", mix } }), {}), "cabmix"), expected) << mix;

    // The section switches and routing follow the root's integers; absent ones read 0.
    auto root = sibling ({});
    root.setProperty ("pedalsOn", "1", nullptr);
    root.setProperty ("input", "3", nullptr);
    const auto switches = convertState (root, {});
    // "pedalsOn" arrives as "pre" and "input" as "routing"; nothing on this root switches the amp
    // on, so "amp" reads 0.
    EXPECT_EQ (paramValue (switches, "pre"), "1");
    EXPECT_EQ (paramValue (switches, "routing"), "3");
    EXPECT_EQ (paramValue (switches, "amp"), "0");

    // Hostile numbers give plain texts, never undefined conversions.
    const auto wild = convertState (sibling ({ { "outVolume", "1e300" }, { "cabMix", "nan" } }), {});
    EXPECT_TRUE (paramValue (wild, "outVolume").isNotEmpty());
}

TEST (TessmarkImport, SlotsTakeOverGearTextsWithBindingsAndOversampling)
{
    auto root = sibling ({});
    root.setProperty ("AmpData", "<Kosdor1959><PARAM id=\"gain\" value=\"4\"/></Kosdor1959>", nullptr);
    root.setProperty ("AmpDataAutomation", "gain;3", nullptr);
    root.setProperty ("AmpOS", "2", nullptr);
    root.setProperty ("PedalData0", "<Drive level=\"1\"/>", nullptr);
    root.setProperty ("PedalOS0", "1", nullptr);
    root.setProperty ("PedalData2", "null", nullptr);
    root.setProperty ("PedalData3", "not xml", nullptr);
    root.setProperty ("FXData1", "<Delay/>", nullptr);
    root.setProperty ("FXDataAutomation1", "time;1", nullptr);

    const auto out = convertState (root, {});
    // The slot holds the gear's own XML as text. The separate automation and oversampling
    // properties of the source root end up as attributes on the gear's root element, next to its
    // untouched children.
    const auto amp = juce::ValueTree::fromXml (out["amp"].toString());
    EXPECT_EQ (amp.getType().toString(), "Kosdor1959");
    EXPECT_EQ (amp["automationData"].toString(), "gain;3");
    EXPECT_EQ ((int) amp["os"], 2);
    EXPECT_EQ (amp.getChild (0)["value"].toString(), "4");

    // An unused slot is not an empty string but the XML of a tree typed "none", compared here as
    // exact text. The empty string is kept for text that fails to parse, so the two cases stay
    // distinct.
    const auto none = juce::ValueTree ("none").toXmlString();
    EXPECT_EQ ((int) juce::ValueTree::fromXml (out["pedal0"].toString())["os"], 1);
    EXPECT_EQ (out["pedal1"].toString(), none) << "absent";
    EXPECT_EQ (out["pedal2"].toString(), none) << "\"null\"";
    EXPECT_EQ (out["pedal3"].toString(), "") << "does not parse: the slot is emptied on apply";
    EXPECT_EQ (out["pedal4"].toString(), none) << "always";
    const auto fx = juce::ValueTree::fromXml (out["fx1"].toString());
    EXPECT_EQ (fx["automationData"].toString(), "time;1");
    // No oversampling was given for this effect, and the conversion adds no default.
    EXPECT_FALSE (fx.hasProperty ("os"));

    // The automation and oversampling properties are still set on this root, yet without parsable
    // gear text there is no element to carry them and the whole slot is empty.
    root.setProperty ("AmpData", "not xml either", nullptr);
    EXPECT_EQ (convertState (root, {})["amp"].toString(), "") << "the amp keeps its gear";
}

TEST (TessmarkImport, CabinetsBecomeCabinetLoaderStates)
{
    auto root = sibling ({ { "cabLDistance", "0.3" }, { "cabRDistance", "0.5" }, { "cabLRoom", "0.1" }, { "cabLGain", "-3" },
                           { "cabPhase", "1" }, { "is45L", "1" }, { "is45R", "0" }, { "impact", "20" } });
    // A name with the ";*_Z" separator refers to a cabinet inside a pack: the separator becomes
    // ".zqcabpack_". A plain name, as on the right side, just gets ".zqcab" appended.
    root.setProperty ("CabL", "Factory;*_ZBrit 4x12", nullptr);
    root.setProperty ("CabR", "Vintage", nullptr);
    root.setProperty ("MicL", "SC-57", nullptr);
    root.setProperty ("MicR", "Unknown mic", nullptr);
    const auto out = convertState (root, {});

    const auto left = cabinet (out, 0), right = cabinet (out, 1);
    ASSERT_TRUE (left.isValid() && right.isValid());
    EXPECT_EQ (left.getType().toString(), "CabLoader");
    EXPECT_EQ (left["cabfile"].toString(), "Factory.zqcabpack_Brit 4x12");
    EXPECT_EQ (right["cabfile"].toString(), "Vintage.zqcab");
    // Distance and room are scaled by 100 (0.3 becomes 30, 0.1 becomes 10), whereas the gain
    // passes unchanged as "level".
    EXPECT_EQ (paramValue (left, "distance"), "30");
    EXPECT_EQ (paramValue (right, "distance"), "50");
    EXPECT_EQ (paramValue (left, "room"), "10");
    EXPECT_EQ (paramValue (left, "level"), "-3");
    EXPECT_EQ (paramValue (left, "phase"), "1");
    // The single phase switch reaches only the left cabinet.
    EXPECT_EQ (paramValue (right, "phase"), "<none>");
    EXPECT_EQ (paramValue (left, "is45"), "1");
    EXPECT_EQ (paramValue (right, "is45"), "0");
    EXPECT_EQ (paramValue (right, "impact"), "20");
    EXPECT_EQ (paramValue (left, "mic"), "1");
    // An unknown microphone name leaves the parameter out instead of choosing a default.
    EXPECT_EQ (paramValue (right, "mic"), "<none>");

    // "legacy" 1 follows the first entry's distance child, once per cabinet loader.
    EXPECT_EQ (left.getChild (0)["id"].toString(), "distance");
    EXPECT_EQ (left.getChild (1)["id"].toString(), "legacy");
    EXPECT_EQ (paramValue (left, "legacy"), "1");
    // The first entry is cabLDistance, which gives the right loader no distance child, so here
    // "legacy" comes ahead of the loader's own distance. Reordering the list at the top of this
    // test changes these positions.
    EXPECT_EQ (right.getChild (0)["id"].toString(), "legacy");

    const auto empty = cabinet (convertState (sibling ({}), {}), 0);
    // A missing cabinet name still produces a loader; the suffix is simply appended to an empty
    // name.
    EXPECT_EQ (empty["cabfile"].toString(), ".zqcab");
    EXPECT_EQ (empty.getNumChildren(), 0) << "no parameters, no legacy child";
}

// The root's own name wins, then the argument, then the fixed "PRESETS". A stored name of "none"
// counts as no name.
TEST (TessmarkImport, PresetNameFallsBackToTheArgumentThenPresets)
{
    auto root = sibling ({});
    EXPECT_EQ (convertState (root, "From File")["presetName"].toString(), "From File");
    EXPECT_EQ (convertState (root, {})["presetName"].toString(), "PRESETS");
    root.setProperty ("presetName", "none", nullptr);
    EXPECT_EQ (convertState (root, "X")["presetName"].toString(), "X");
    root.setProperty ("presetName", "Crunch", nullptr);
    EXPECT_EQ (convertState (root, "X")["presetName"].toString(), "Crunch");
}

TEST (TessmarkImport, ImpulseResponsesAreEmbeddedAsTwoHundredMilliseconds)
{
    vandrel::test::ScopedXdgFolders xdg;
    const auto folder = xdg.dataHome();
    folder.createDirectory();

    struct Case
    {
        const char* name;
        double rate;
        int channels, frames, expectedFrames, expectedChannels;
    };
    // The expected length is 0.2 s at the file's own rate: 48000 * 0.2 = 9600 and 44100 * 0.2 =
    // 8820. So the first file is cut, the other two are padded, and four channels are reduced to
    // two.
    const Case cases[] = {
        { "long.wav", 48000.0, 1, 48000, 9600, 1 },
        { "short.WAV", 44100.0, 2, 4410, 8820, 2 },
        { "wide.wav", 44100.0, 4, 100, 8820, 2 },
    };
    for (const auto& c : cases)
    {
        const auto file = writeWav (folder.getChildFile (c.name), c.rate, c.channels, c.frames);
        juce::MemoryBlock image;
        ASSERT_TRUE (embedImpulseResponse (file.getFullPathName(), image)) << c.name;
        const auto reader = readEmbedded (image);
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ (reader->lengthInSamples, c.expectedFrames) << c.name;
        EXPECT_EQ ((int) reader->numChannels, c.expectedChannels) << c.name;
        EXPECT_EQ (reader->bitsPerSample, 32u);
        EXPECT_EQ (reader->sampleRate, c.rate);

        juce::AudioBuffer<float> read (c.expectedChannels, c.expectedFrames);
        reader->read (&read, 0, c.expectedFrames, 0, true, true);
        // For "short.WAV" this is min(4410, 8820) = 4410: frame 4409 must still hold the signal
        // and the remaining 4410 frames must be silent. One 24-bit step is about 1.2e-7, well
        // within the tolerance of 1e-6.
        const int kept = juce::jmin (c.frames, c.expectedFrames);
        EXPECT_NEAR (read.getSample (0, kept - 1), 0.5f, 1e-6f);
        EXPECT_EQ (read.getMagnitude (kept, c.expectedFrames - kept), 0.0f) << "padded with silence";
    }

    // The converted cabinet carries the file's name and image. The unit test is case-sensitive.
    auto root = sibling ({ { "cabRGain", "2" } });
    // The same file was embedded successfully above, but convertState looks for a lower-case
    // ".wav", so this path is taken as a cabinet name and gives a CabLoader.
    root.setProperty ("CabL", folder.getChildFile ("short.WAV").getFullPathName(), nullptr);
    root.setProperty ("CabR", folder.getChildFile ("long.wav").getFullPathName(), nullptr);
    const auto converted = convertState (root, {});
    EXPECT_EQ (cabinet (converted, 0).getType().toString(), "CabLoader");
    const auto ir = cabinet (converted, 1);
    EXPECT_EQ (ir.getType().toString(), "IRLoader");
    EXPECT_EQ (ir["filename"].toString(), "long");
    ASSERT_NE (ir["data"].getBinaryData(), nullptr);
    EXPECT_EQ (paramValue (ir, "level"), "2");
    EXPECT_EQ (paramValue (ir, "legacy"), "<none>");
}

TEST (TessmarkImport, OnlyRegularLocalWavFilesWithSaneHeadersAreRead)
{
    vandrel::test::ScopedXdgFolders xdg;
    const auto folder = xdg.dataHome();
    folder.createDirectory();
    const auto good = writeWav (folder.getChildFile ("ir.wav"), 44100.0, 1, 100);

    // Writes a RIFF file from arbitrary chunks. The outer size field is -1, all bits set, so it
    // never matches the real length.
    auto hostile = [&] (const char* name, std::initializer_list<juce::MemoryBlock> chunks) {
        juce::MemoryOutputStream out;
        out.write ("RIFF", 4);
        out.writeInt (-1);
        out.write ("WAVE", 4);
        for (const auto& chunk : chunks)
            out << chunk;
        auto file = folder.getChildFile (name);
        file.replaceWithData (out.getData(), out.getDataSize());
        return file.getFullPathName();
    };
    // The size field is written independently of the payload, which lets a chunk claim more bytes
    // than it brings.
    auto chunk = [] (const char* id, juce::uint32 size, std::initializer_list<int> payload) {
        juce::MemoryOutputStream out;
        out.write (id, 4);
        out.writeInt ((int) size);
        for (int b : payload)
            out.writeByte ((char) b);
        return out.getMemoryBlock();
    };
    const auto fmt = chunk ("fmt ", 16, { 1, 0, 1, 0, 0x44, 0xac, 0, 0, 0x88, 0x58, 1, 0, 2, 0, 16, 0 });

    // A link named ".wav" to a device is not a regular file.
    const auto link = folder.getChildFile ("device.wav");
    // Reading /dev/zero never reaches an end, so a check of the name alone would not be enough.
    ASSERT_EQ (::symlink ("/dev/zero", link.getFullPathName().toRawUTF8()), 0);

    // Each entry fails for its own reason. "bext.wav" announces a chunk of almost 4 GiB with
    // nothing behind it, "rate.wav" differs from the accepted format in its "fmt " bytes, and
    // "nodata.wav" has a format but no samples.
    const juce::String refused[] = {
        "ir.wav",                                                      // relative
        folder.getChildFile ("missing.wav").getFullPathName(),
        folder.getFullPathName() + "/",                                // a folder
        link.getFullPathName(),
        good.getFullPathName() + ".txt",
        hostile ("bext.wav", { chunk ("bext", 0xfffffff0u, {}), fmt, chunk ("data", 4, { 0, 0, 0, 0 }) }),
        hostile ("rate.wav", { chunk ("fmt ", 16, { 1, 0, 1, 0, 0xff, 0xff, 0xff, 0x7f, 0, 0, 0, 0, 2, 0, 16, 0 }),
                               chunk ("data", 4, { 0, 0, 0, 0 }) }),
        hostile ("nodata.wav", { fmt }),
    };
    // The copy makes the ".txt" path exist, so its refusal comes from the extension and not from a
    // missing file.
    good.copyFileTo (folder.getChildFile ("ir.wav.txt"));
    for (const auto& path : refused)
    {
        // The block is filled beforehand to show that a refusal leaves the caller's data alone.
        juce::MemoryBlock image ("untouched", 9);
        EXPECT_FALSE (embedImpulseResponse (path, image)) << path;
        EXPECT_EQ (image.toString(), "untouched");
    }

    // A data chunk that claims more than the file holds takes what is there.
    juce::MemoryBlock image;
    EXPECT_TRUE (embedImpulseResponse (hostile ("long.wav", { fmt, chunk ("data", 0x7ffffff0u, { 0, 0x40, 0, 0x40 }) }), image));
    const auto reader = readEmbedded (image);
    ASSERT_NE (reader, nullptr);
    // Only four bytes of samples are present, yet the image is padded to its full length like the
    // short files in the test above.
    EXPECT_EQ (reader->lengthInSamples, 8820);
}
