/*
 * Checks the cabinet data files built into the program in two ways: against a fresh run of the
 * code that generates them, byte for byte, and by decoding them as audio, settings and pictures.
 * The first test compares the embedded bytes with generator output, while the other two look only
 * at the embedded bytes. Each test finds its files by name through findEmbeddedFile and stops on a
 * null result before reading from it.
 */
#include "cabinet/Cab3D.h"
#include "cabinet/CabFileCache.h"
#include "core/GearNames.h"
#include "resources/DataFiles.h"
#include "resources/generators/CabinetAudio.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <cstring>

TEST (CabinetResources, CompiledInFilesAreWhatTheGeneratorsMake)
{
    const auto makers = vandrel::resources::dataFileMakers();
    juce::StringArray expected;
    for (const auto& mic : GearNames::cabMicNames())
        expected.add (mic + ".wav");
    // The order counts as well as the names, because the loop below compares maker i with entry i.
    expected.addArray ({ "MIC45.wav", "White.wav", "Fenlis 4x12.zqcabnew" });
    expected.addArray ({ "DefaultSnapshot.ZQSnapshot", "Benmel.ZQSnapshot", "Gelex.ZQSnapshot", "Kunsor.ZQSnapshot",
                         "Letmek.ZQSnapshot", "Razel.ZQSnapshot", "Krusvik Pack.SnapshotPack" });

    ASSERT_EQ ((int) makers.size(), expected.size());
    for (size_t i = 0; i < makers.size(); ++i)
    {
        EXPECT_EQ (juce::String (makers[i].fileName), expected[(int) i]);
        const auto* file = vandrel::resources::findEmbeddedFile (makers[i].fileName);
        ASSERT_NE (file, nullptr) << makers[i].fileName;
        const auto made = makers[i].make();
        // Equal sizes are settled first, so that memcmp stays inside both buffers.
        ASSERT_EQ (file->size, made.size()) << makers[i].fileName;
        EXPECT_EQ (std::memcmp (file->data, made.data(), made.size()), 0) << makers[i].fileName << " differs from a new run";
    }
}

TEST (CabinetResources, MicrophonesAndRoomNoiseReadAsMonoAudio)
{
    std::vector<juce::AudioBuffer<float>> responses;
    auto names = GearNames::cabMicNames();
    names.addArray ({ "MIC45", "White" });
    for (const auto& name : names)
    {
        const auto* file = vandrel::resources::findEmbeddedFile (name + ".wav");
        ASSERT_NE (file, nullptr) << name;
        juce::AudioBuffer<float> audio;
        int rate = 0;
        ASSERT_TRUE (Cab3DDSP::readAudioFromMemory (audio, file->data, file->size, rate)) << name;
        EXPECT_EQ (rate, 44100) << name;
        EXPECT_EQ (audio.getNumChannels(), 1) << name;
        EXPECT_EQ (audio.getNumSamples(), name == "White" ? vandrel::defaultimpulse::roomNoiseSamples
                                                          : vandrel::defaultimpulse::microphoneSamples) << name;
        if (name != "White")
        {
            EXPECT_NEAR (audio.getMagnitude (0, 0, audio.getNumSamples()), 0.9f, 1e-6f) << name;
            EXPECT_EQ (audio.getSample (0, audio.getNumSamples() - 1), 0.0f) << name << " ends silent";
            // Each microphone is compared with those before it, so every pair is met once. The
            // 2048 samples are 8192 bytes of the single channel; two responses that differ only
            // after that point count as the same and fail.
            for (const auto& other : responses)
                EXPECT_NE (std::memcmp (other.getReadPointer (0), audio.getReadPointer (0), sizeof (float) * 2048), 0) << name;
            responses.push_back (audio);
        }
    }
}

TEST (CabinetResources, DefaultCabinetPayload)
{
    const juce::ScopedJuceInitialiser_GUI juce; // image decoding
    const auto* file = vandrel::resources::findEmbeddedFile ("Fenlis 4x12.zqcabnew");
    ASSERT_NE (file, nullptr);

    const auto cab = readCabPayload (file->data, file->size, false);
    EXPECT_EQ (cab.speakerCount, 4);
    EXPECT_EQ (cab.sampleRate, 44100.0f);
    EXPECT_EQ (cab.impulse.getNumSamples(), vandrel::defaultimpulse::cabinetResponseSamples);
    // 200 ms at 44100 Hz is 0.2 * 44100 = 8820 samples.
    EXPECT_LE (cab.impulse.getNumSamples(), 8820) << "at most 200 ms";
    EXPECT_NEAR (cab.impulse.getMagnitude (0, 0, cab.impulse.getNumSamples()), 0.9f, 1e-6f);
    EXPECT_EQ (cab.picture.get().getWidth(), 1153);
    EXPECT_EQ (cab.picture.get().getHeight(), 1052);
    EXPECT_EQ (cab.packName, "");

    // The settings and the icon that the cabinet cache reads.
    juce::MemoryInputStream in (file->data, file->size, false);
    // The payload is read in sequence: readString stops after the zero that ends the XML,
    // readInt64 takes the next eight bytes as the icon's length, and that many bytes follow as the
    // image. Leaving out or moving a read would shift all later ones.
    const auto settings = juce::ValueTree::fromXml (in.readString());
    EXPECT_TRUE (settings.hasType ("Cab3D"));
    EXPECT_EQ (settings.getProperty ("name").toString(), "Fenlis 4x12");
    EXPECT_EQ ((int) settings.getProperty ("confx12"), 4);
    const auto iconSize = in.readInt64();
    juce::MemoryBlock icon;
    in.readIntoMemoryBlock (icon, (ssize_t) iconSize);
    const auto iconImage = juce::ImageFileFormat::loadFrom (icon.getData(), icon.getSize());
    EXPECT_EQ (iconImage.getWidth(), 64);
}
