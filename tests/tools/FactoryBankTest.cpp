// The factory bank as a guitarist hears it: every preset, and the rig a new instance plays, over the whole
// DI phrase and over held 110 Hz and 440 Hz sines at -30, -20 and -10 dBFS, each played once.
#include "core/FolderPaths.h"
#include "tests/support/TestFolders.h"
#include "tools/factory-presets/BankFigures.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace vandrel::factory;

namespace
{
// An Ambient preset still sounds this long after the phrase ends; its phrase is followed by a little more
// silence than that, the other presets' by none.
constexpr float ambientTailSeconds = 3.0f;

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

// The rigs the bank's tests play: each factory preset, then (at index factoryPresets().size()) the rig a
// new instance plays before any state or preset reaches it.
int rigCount() { return (int) factoryPresets().size() + 1; }
bool isDefaultRig (int index) { return index == (int) factoryPresets().size(); }
juce::String rigName (int index) { return isDefaultRig (index) ? juce::String ("default rig") : juce::String (factoryPresets()[(size_t) index].name); }
juce::String rigFolder (int index) { return isDefaultRig (index) ? juce::String() : juce::String (factoryPresets()[(size_t) index].folder); }

PresetFigures measure (int index, const ProbePlan& plan)
{
    if (isDefaultRig (index))
        return measureRig (std::nullopt, rigName (index), plan);
    juce::String problem;
    const auto figures = measurePreset (factoryPresets()[(size_t) index], plan, problem);
    EXPECT_EQ (problem, "") << rigName (index);
    return figures;
}

// Over the whole phrase: every rig below -1 dBFS and within 3 dB of the presets' median loudness; a bass
// preset's share of low end at least the DI's and a clean one's at least -20 dB; an Ambient preset's tail
// at least ambientTailSeconds; and no two presets of one folder within 3 dB of each other in their
// level-matched third-octave spectra (spectrumDistance).
TEST_F (Bank, ThePhraseIsAsLoudAsTheBankAndEachPresetSoundsApartFromItsFolder)
{
    std::vector<PresetFigures> figures;
    for (int i = 0; i < rigCount(); ++i)
        figures.push_back (measure (i, { Probes::diPhrase, rigFolder (i) == "Ambient" ? ambientTailSeconds + 0.25 : 0.0 }));
    std::vector<float> loudness;
    for (int i = 0; i < rigCount(); ++i)
        if (! isDefaultRig (i))
            loudness.push_back (figures[(size_t) i].loudnessDb);
    std::sort (loudness.begin(), loudness.end());
    const float median = (loudness[(loudness.size() - 1) / 2] + loudness[loudness.size() / 2]) / 2;
    const auto di = measureDi();

    for (int i = 0; i < rigCount(); ++i)
    {
        SCOPED_TRACE (rigName (i));
        const auto& f = figures[(size_t) i];
        EXPECT_NEAR (f.loudnessDb, median, 3.0f);
        EXPECT_LT (f.diPeakDb, -1.0f);
        const auto folder = rigFolder (i);
        if (folder == "Bass")
            EXPECT_GE (f.bassShareDb, di.bassShareDb);
        if (folder == "Clean")
            EXPECT_GE (f.bassShareDb, -20.0f);
        if (folder == "Ambient")
            EXPECT_GE (f.tailSeconds, ambientTailSeconds);
        for (int j = i + 1; j < rigCount() && ! isDefaultRig (i); ++j)
            if (rigFolder (j) == folder)
                EXPECT_GE (spectrumDistance (f.bandsDb, figures[(size_t) j].bandsDb), 3.0f) << "and " << rigName (j);
    }
}

class BankSines : public Bank, public ::testing::WithParamInterface<int>
{
};

// Below -1 dBFS on every sine; the distortion of its folder on the -20 dBFS 110 Hz sine (THD: Clean under
// -40 dB, and under -40 dB at 440 Hz too, -35 dB on the -10 dBFS 440 Hz note; Crunch -30 to -12 dB; Lead
// over -25 dB; High Gain over -15 dB); a high-gain preset's level rising at most 4 dB over the 20 dB from
// the -30 to the -10 dBFS sine.
TEST_P (BankSines, HeldNotesStayBelowFullScaleWithTheirFoldersDistortion)
{
    const auto f = measure (GetParam(), { Probes::sines, 0.0 });
    for (size_t i = 0; i < sineProbes.size(); ++i)
        EXPECT_LT (f.sinePeakDb[i], -1.0f) << sineProbes[i].hz << " Hz at " << sineProbes[i].peakDb << " dBFS";

    const auto folder = rigFolder (GetParam());
    if (folder == "Clean")
    {
        EXPECT_LT (f.thdDb(), -40.0f);
        EXPECT_LT (f.sineThdDb[sine440At20], -40.0f);
        EXPECT_LT (f.sineThdDb[sine440At10], -35.0f);
    }
    if (folder == "Crunch")
    {
        EXPECT_GT (f.thdDb(), -30.0f);
        EXPECT_LT (f.thdDb(), -12.0f);
    }
    if (folder == "Lead")
        EXPECT_GT (f.thdDb(), -25.0f);
    if (folder == "High Gain")
    {
        EXPECT_GT (f.thdDb(), -15.0f);
        EXPECT_LE (f.compressionDb, 4.0f);
    }
}

INSTANTIATE_TEST_SUITE_P (Factory, BankSines, ::testing::Range (0, rigCount()),
                          [] (const ::testing::TestParamInfo<int>& info)
                          {
                              return rigName (info.param).retainCharacters (
                                         "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789").toStdString();
                          });
} // namespace
