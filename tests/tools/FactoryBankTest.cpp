// The factory bank as a guitarist hears it: every preset over 3 s of the DI phrase (from 1.9 s: the riff's
// end and the strum, its loudest part) and over held 110 Hz and 330 Hz sines at -30, -20 and -10 dBFS, each
// played once.
#include "core/FolderPaths.h"
#include "tests/support/TestFolders.h"
#include "tools/factory-presets/BankFigures.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace vandrel::factory;

namespace
{
// Shorter than the check command's (6 s of phrase, 2 s sines) so the sanitizer build plays it cheaply; the
// figures it gives differ from those by a fraction of a decibel.
constexpr ProbeLengths lengths { 1.9, 3.0, 0.95 };

struct Bank : ::testing::Test
{
    juce::ScopedJuceInitialiser_GUI gui;
    vandrel::test::ScopedXdgFolders folders;

    Bank()
    {
        juce::StringArray written, kept;
        EXPECT_EQ (writeFactoryFiles (juce::File (getDataFolder()), written, kept), juce::StringArray());
    }
};

// Loudness within 3 dB of the bank's median, below -1 dBFS, a bass preset's share of low end at least the
// DI's, and no two presets of one folder within 3 dB of each other in their level-matched third-octave
// spectra (spectrumDistance).
TEST_F (Bank, ThePhraseIsAsLoudAsTheBankAndEachPresetSoundsApartFromItsFolder)
{
    const auto presets = factoryPresets();
    std::vector<PresetFigures> figures;
    for (const auto& preset : presets)
    {
        juce::String problem;
        figures.push_back (measurePreset (preset, lengths, Probes::diPhrase, problem));
        ASSERT_EQ (problem, "");
    }
    std::vector<float> loudness;
    for (const auto& f : figures)
        loudness.push_back (f.loudnessDb);
    std::sort (loudness.begin(), loudness.end());
    const float median = (loudness[(loudness.size() - 1) / 2] + loudness[loudness.size() / 2]) / 2;
    const auto di = measureDi (lengths);

    for (size_t i = 0; i < presets.size(); ++i)
    {
        SCOPED_TRACE (presets[i].name);
        const auto& f = figures[i];
        EXPECT_NEAR (f.loudnessDb, median, 3.0f);
        EXPECT_LT (f.diPeakDb, -1.0f);
        if (juce::String (presets[i].folder) == "Bass")
            EXPECT_GE (f.bassShareDb, di.bassShareDb);
        for (size_t j = i + 1; j < presets.size(); ++j)
            if (juce::String (presets[j].folder) == presets[i].folder)
                EXPECT_GE (spectrumDistance (f.bandsDb, figures[j].bandsDb), 3.0f) << "and " << presets[j].name;
    }
}

class BankSines : public Bank, public ::testing::WithParamInterface<int>
{
};

// Below -1 dBFS on every sine; the distortion of its folder on the -20 dBFS 110 Hz sine (THD: Clean under
// -40 dB, Crunch -30 to -12 dB, High Gain over -15 dB); a high-gain preset's level rising at most 4 dB
// over the 20 dB from the -30 to the -10 dBFS sine.
TEST_P (BankSines, HeldNotesStayBelowFullScaleWithTheirFoldersDistortion)
{
    const auto& preset = factoryPresets()[(size_t) GetParam()];
    juce::String problem;
    const auto f = measurePreset (preset, lengths, Probes::sines, problem);
    ASSERT_EQ (problem, "");
    for (size_t i = 0; i < sineProbes.size(); ++i)
        EXPECT_LT (f.sinePeakDb[i], -1.0f) << sineProbes[i].hz << " Hz at " << sineProbes[i].peakDb << " dBFS";

    const juce::String folder (preset.folder);
    if (folder == "Clean")
        EXPECT_LT (f.thdDb, -40.0f);
    if (folder == "Crunch")
    {
        EXPECT_GT (f.thdDb, -30.0f);
        EXPECT_LT (f.thdDb, -12.0f);
    }
    if (folder == "High Gain")
    {
        EXPECT_GT (f.thdDb, -15.0f);
        EXPECT_LE (f.compressionDb, 4.0f);
    }
}

INSTANTIATE_TEST_SUITE_P (Factory, BankSines, ::testing::Range (0, (int) factoryPresets().size()),
                          [] (const ::testing::TestParamInfo<int>& info)
                          {
                              return juce::String (factoryPresets()[(size_t) info.param].name).retainCharacters (
                                         "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789").toStdString();
                          });
} // namespace
