// The bass units Remnel and Slekus: parameter lists and panels, their tables, the knob laws as they reach the
// blocks, and what plays: Slekus's mix, scoop, drive switch and inert level, its dry copy with blocks longer
// than prepared or before prepare, and the distortion stage's oversampling choice.

#include "gear/amps/core_based/BassUnits.h"
#include "resources/ImpulseTables.h"
#include "tests/gear/core_based/CoreBasedRig.h"
#include "tests/gear/effects/DrivePedalLaws.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

using FilterParam = ModellingDSP::BrastokDSP::FilterParam;
using OnePoleParam = ModellingDSP::BrastokDSP::OnePoleParam;
using ScreamerParam = ModellingDSP::BrastokDSP::ScreamerParam;

using namespace vandrel::test;
using namespace vandrel::test::core_based;
namespace remnel = CoreBased::bass::remnelIndex;
namespace slekus = CoreBased::bass::slekusIndex;

namespace
{
struct BassUnitsTest : ::testing::Test
{
    juce::ScopedJuceInitialiser_GUI juce;
};

juce::String ownIds (GearProcessor& unit, int count)
{
    return juce::StringArray (unit.getDirtManager()->parameterIds.begin(), count).joinIntoString (",");
}

// The widgets of the unit's panel as "id:image:w x h", in order, and its background element.
juce::String widgetsOf (GearProcessor& unit, juce::String& background)
{
    auto xml = juce::parseXML (unit.getGuiXml());
    if (xml == nullptr)
        return {};
    juce::StringArray widgets;
    for (auto* e : xml->getChildIterator())
    {
        const auto text = e->getStringAttribute ("id") + ":" + e->getStringAttribute ("image") + ":"
                        + e->getStringAttribute ("w") + "x" + e->getStringAttribute ("h");
        if (e->hasTagName ("background"))
            background = text;
        else
            widgets.add (e->getTagName() + " " + text);
    }
    return widgets.joinIntoString (",");
}

// Filter `filter` of a bank: its parameter `index` (frequency, gain dB).
PedalProbe bankFilter (int bank, FilterParam index, int filter = 0)
{
    return [=] (const Effects::DrivePedal& u) { return u.getBank (bank).left[filter]->getParameter (index); };
}

PedalProbe highCut (OnePoleParam index)
{
    return [index] (const Effects::DrivePedal& u) { return u.getHighCut (0)[0].getParameter (index); };
}

float dBToGain (float dB) { return std::pow (10.0f, dB / 20.0f); }

// RMS of channel 0 of what playAfter gives for a sine at `hz`.
float rmsAfter (const char* name, const Settings& settings, double hz, float amplitude, int blocks = 24)
{
    return playAfter (name, settings, blocks, amplitude, hz).getRMSLevel (0, 0, 512);
}
} // namespace

TEST_F (BassUnitsTest, ParameterListsAndPanels)
{
    auto remnelUnit = make ("REMNEL");
    EXPECT_EQ (ownIds (*remnelUnit, 8), "level,drive,master,lowmid,highmid,bass,treble,power");
    const auto& remnelXml = dynamic_cast<Effects::DrivePedal&> (*remnelUnit).getParameterXml();
    EXPECT_TRUE (remnelXml.contains (R"(id="drive" label="Pawerewrameter 2" min="0" max="10" default="0")")) << remnelXml;
    EXPECT_TRUE (remnelXml.contains (R"(id="power" label="Pawerewrameter 2" min="0" max="1" default="1" type="int")")) << remnelXml;

    juce::String background;
    juce::StringArray knobs;
    for (const char* id : { "drive", "level", "bass", "lowmid", "highmid", "treble", "master" })
        knobs.add (juce::String ("knob ") + id + ":RemnelKnob.png:47x48");
    EXPECT_EQ (widgetsOf (*remnelUnit, background), "toggle power:RemnelPower.png:87x66," + knobs.joinIntoString (","));
    EXPECT_EQ (background, "BG:RemnelBG.png:922x518");

    auto slekusUnit = make ("SLEKUS");
    EXPECT_EQ (ownIds (*slekusUnit, 14), "level,drive,mix,low,high,master,mid,tre,bass,pres,vintage,smooth,power,drivepower");
    const auto& slekusXml = dynamic_cast<Effects::DrivePedal&> (*slekusUnit).getParameterXml();
    for (const char* row : { R"(id="mix" label="Pawerewrameter 2" min="0" max="10" default="10")",
                             R"(id="low" label="Pawerewrameter 2" min="0" max="10" default="0")",
                             R"(id="drivepower" label="Pawerewrameter 2" min="0" max="1" default="1" type="int")" })
        EXPECT_TRUE (slekusXml.contains (row)) << row;

    juce::StringArray widgets;
    for (const char* id : { "smooth", "vintage" })
        widgets.add (juce::String ("toggle ") + id + ":SlekusSwitch.png:35x46");
    for (const char* id : { "drive", "mix", "low", "high" })
        widgets.add (juce::String ("knob ") + id + ":SlekusKnob.png:100x99");
    for (const char* id : { "drivepower", "power" })
        widgets.add (juce::String ("toggle ") + id + ":SlekusStomp.png:83x113");
    for (const char* id : { "bass", "mid", "tre", "pres", "master" })
        widgets.add (juce::String ("knob ") + id + ":SlekusFader.png:26x166");
    EXPECT_EQ (widgetsOf (*slekusUnit, background), widgets.joinIntoString (","));
    EXPECT_EQ (background, "AmpPanel:SlekusBG.png:922x518");
}

// Remnel's IR A and IR B are one response; Slekus's two differ. Both keep 0 in float 2048.
TEST_F (BassUnitsTest, ImpulseTables)
{
    const float* remnelTable = vandrel::impulse_tables::Remnel;
    const float* slekusTable = vandrel::impulse_tables::Slekus;
    EXPECT_TRUE (std::equal (remnelTable, remnelTable + 1024, remnelTable + 1024, [] (float a, float b)
                             { return std::memcmp (&a, &b, sizeof (float)) == 0; }));
    EXPECT_NE (remnelTable[0], 0.0f);
    EXPECT_FALSE (std::equal (slekusTable, slekusTable + 1024, slekusTable + 1024));
    EXPECT_EQ (remnelTable[2048], 0.0f);
    EXPECT_EQ (slekusTable[2048], 0.0f);
}

TEST_F (BassUnitsTest, RemnelLaws)
{
    using namespace remnel;
    const LawCase cases[] = {
        { "level", 0.0f, rampTarget (level), dBToGain (-70.0f), 1e-7f, "-70 dB, not silence" },
        { "level", 5.0f, rampTarget (level), 1.0f, 1e-4f, "0 dB" },
        { "level", 10.0f, rampTarget (level), dBToGain (18.0f), 1e-3f, "+18 dB" },
        { "master", 0.0f, rampTarget (master), dBToGain (-70.0f), 1e-7f, "-70 dB" },
        { "master", 5.0f, rampTarget (master), 1.0f, 1e-4f, "0 dB" },
        { "master", 10.0f, rampTarget (master), dBToGain (18.0f), 1e-3f, "+18 dB" },
        { "drive", 0.0f, clipper (ScreamerParam::driveA), 1.0f, 1e-6f, "distortion drive" },
        { "drive", 0.0f, bankFilter (driveCut, FilterParam::gain), 0.0f, 0.0f, "drive cut flat" },
        { "drive", 5.0f, clipper (ScreamerParam::driveA), 8.0f, 2e-3f, "distortion drive" },
        { "drive", 5.0f, bankFilter (driveCut, FilterParam::gain), -30.0f, 1e-4f, "drive cut dB" },
        { "drive", 10.0f, clipper (ScreamerParam::driveA), 54.0f, 1e-3f, "distortion drive" },
        { "drive", 10.0f, bankFilter (driveCut, FilterParam::gain), -60.0f, 1e-4f, "drive cut dB at 229 Hz" },
        { "drive", 10.0f, bankFilter (driveCut, FilterParam::frequency), 229.0f, 0.0f, "drive cut Hz" },
        { "lowmid", 0.0f, bankFilter (lowMid, FilterParam::gain), -12.0f, 1e-4f, "355 Hz peak dB" },
        { "lowmid", 10.0f, bankFilter (lowMid, FilterParam::gain), 12.0f, 1e-4f, "355 Hz peak dB" },
        { "highmid", 0.0f, bankFilter (highMid, FilterParam::gain), -12.0f, 1e-4f, "770 Hz peak dB" },
        { "highmid", 7.5f, bankFilter (highMid, FilterParam::gain), 6.0f, 1e-4f, "770 Hz peak dB" },
        { "bass", 10.0f, groupFilterGain (bassGroup, 1, 1), -30.0f, 1e-4f, "478 Hz cut" },
        { "bass", 0.0f, groupFilterGain (bassGroup, 2, 0), -15.0282f, 1e-4f, "121 Hz cut" },
        { "treble", 10.0f, groupFilterGain (trebleGroup, 1, 0), 25.374f, 1e-4f, "8.3 kHz lift" },
    };
    checkLaws ("REMNEL", cases);

    // A fresh unit: drive cut and peaks flat, groups flat.
    auto unit = makePedal ("REMNEL");
    for (int bank : { driveCut, lowMid, highMid })
        EXPECT_EQ (bankFilter (bank, FilterParam::gain) (*unit), 0.0f) << bank;

    // Only one bank of a group is ever away from 0 dB; at 5 both are flat.
    for (const char* id : { "bass", "treble" })
        for (float v = 0.0f; v <= 10.0f; v += 0.5f)
        {
            auto u = makePedal ("REMNEL");
            GearUnitRig rig (*u);
            rig.set (id, v);
            u->deliverPendingParameterChanges();
            const auto& group = u->getGroup (juce::String (id) == "bass" ? bassGroup : trebleGroup);
            EXPECT_EQ (std::min (group.bank1.getFactor(), group.bank2.getFactor()), 0.0f) << id << " " << v;
            if (v == 5.0f)
                EXPECT_EQ (group.bank1.getFactor() + group.bank2.getFactor(), 0.0f) << id;
        }
}

TEST_F (BassUnitsTest, SlekusLaws)
{
    using namespace slekus;
    const LawCase cases[] = {
        { "drive", 0.0f, clipper (ScreamerParam::driveA), 2.0f, 1e-5f, "distortion drive" },
        { "drive", 5.0f, clipper (ScreamerParam::driveA), 54.0f, 0.02f, "distortion drive" },
        { "drive", 10.0f, clipper (ScreamerParam::driveA), 422.0f, 1e-2f, "distortion drive" },
        { "drive", 10.0f, bankFilter (driveCut, FilterParam::gain), -60.0f, 1e-4f, "drive cut (not played)" },
        { "low", 0.0f, bankFilter (lowCut, FilterParam::frequency), 22.0f, 1e-4f, "low cut Hz" },
        { "low", 10.0f, bankFilter (lowCut, FilterParam::frequency), 400.0f, 1e-3f, "low cut Hz" },
        { "high", 0.0f, highCut (OnePoleParam::cutoff), 1000.0f, 1e-3f, "high cut Hz" },
        { "high", 10.0f, highCut (OnePoleParam::cutoff), 19990.0f, 0.05f, "high cut Hz" },
        { "mix", 0.0f, [] (const Effects::DrivePedal& u) { return u.getMix().getTarget(); }, 0.0f, 0.0f, "wet share" },
        { "mix", 2.5f, [] (const Effects::DrivePedal& u) { return u.getMix().getTarget(); }, 0.25f, 1e-6f, "wet share" },
        { "master", 10.0f, rampTarget (master), dBToGain (18.0f), 1e-3f, "+18 dB" },
        { "level", 0.0f, rampTarget (level), dBToGain (-70.0f), 1e-7f, "follows, unplayed" },
        { "mid", 0.0f, bankFilter (mid, FilterParam::gain), -12.0f, 1e-4f, "1 kHz peak dB" },
        { "tre", 10.0f, bankFilter (treble, FilterParam::gain), 12.0f, 1e-4f, "5070 Hz peak dB" },
        { "bass", 10.0f, groupFilterGain (bassGroup, 1, 1), -22.0f, 1e-4f, "478 Hz cut" },
        { "pres", 10.0f, groupFilterGain (presenceGroup, 1, 0), 25.374f, 1e-4f, "8.3 kHz lift" },
        { "smooth", 1.0f, switchState (scoopIn), 0.0f, 0.0f, "scoop out" },
        { "vintage", 1.0f, switchState (vintage), 1.0f, 0.0f, "voicing bank in" },
        { "drivepower", 0.0f, switchState (driveOn), 0.0f, 0.0f, "stage out" },
        { "drivepower", 0.0f, switchState (driveOff), 1.0f, 0.0f, "x 4 in" },
    };
    checkLaws ("SLEKUS", cases);

    // A fresh unit: the high cut at the block's 20000 Hz limit until "high" arrives, scoop and stage in,
    // voicing out, the peaks flat, the mix fully wet.
    auto unit = makePedal ("SLEKUS");
    EXPECT_EQ (unit->getHighCut (0)[0].getCutoff(), 20000.0f);
    EXPECT_TRUE (unit->isSwitchOn (scoopIn) && unit->isSwitchOn (driveOn) && ! unit->isSwitchOn (driveOff) && ! unit->isSwitchOn (vintage));
    EXPECT_EQ (bankFilter (mid, FilterParam::gain) (*unit), 0.0f);
    EXPECT_EQ (bankFilter (treble, FilterParam::gain) (*unit), 0.0f);
    EXPECT_EQ (unit->getMix().getTarget(), 1.0f);
}

// What is heard: "level" changes nothing; drive does.
TEST_F (BassUnitsTest, SlekusLevelIsInert)
{
    const SettingsPair cases[] = {
        { "level 0 and 10", { { "level", 0.0f } }, { { "level", 10.0f } }, true },
        { "level 0 and untouched", { { "level", 0.0f } }, {}, true },
        { "drive 0 and 10", { { "drive", 0.0f } }, { { "drive", 10.0f } }, false },
    };
    expectSameOrNot ("SLEKUS", cases);
}

// "mix" 0 plays the dry copy through the groups, peaks and master only: with them flat (master 5 is 0 dB) the
// input comes out; the treble peak then lifts a 5070 Hz tone by 12 dB.
TEST_F (BassUnitsTest, SlekusMixZeroPlaysTheDryCopy)
{
    auto unit = make ("SLEKUS");
    GearUnitRig rig (*unit);
    rig.prepare (48000.0, 512);
    rig.set ("mix", 0.0f);
    juce::AudioBuffer<float> buffer (2, 512), input (2, 512);
    for (int b = 0; b < 8; ++b)
    {
        fillSine (buffer, (long) b * 512, 48000.0, 0.5f);
        input.makeCopyOf (buffer);
        rig.run (buffer);
    }
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 512; ++i)
            ASSERT_NEAR (buffer.getSample (ch, i), input.getSample (ch, i), 2e-5f) << ch << " " << i;

    const float flat = rmsAfter ("SLEKUS", { { "mix", 0.0f } }, 5070.0, 0.1f, 12);
    const float lifted = rmsAfter ("SLEKUS", { { "mix", 0.0f }, { "tre", 10.0f } }, 5070.0, 0.1f, 12);
    EXPECT_NEAR (decibels (lifted / flat), 12.0f, 0.1f);
}

// With the stage out (x 4, a linear chain) "smooth" removes the 9.55 dB scoop at 539.5 Hz.
TEST_F (BassUnitsTest, SlekusSmoothRemovesTheScoop)
{
    const float scooped = rmsAfter ("SLEKUS", { { "drivepower", 0.0f } }, 539.5, 0.05f);
    const float smooth = rmsAfter ("SLEKUS", { { "drivepower", 0.0f }, { "smooth", 1.0f } }, 539.5, 0.05f);
    EXPECT_NEAR (decibels (smooth / scooped), 9.55f, 0.1f);
}

// "drivepower" 0 puts a plain x 4 in the stage's place: twice the input gives twice the output. The stage
// does not run, so a new oversampling choice waits, and switches once the stage is back in.
TEST_F (BassUnitsTest, SlekusDriveSwitch)
{
    for (float drivePower : { 0.0f, 1.0f })
    {
        const float quiet = rmsAfter ("SLEKUS", { { "drivepower", drivePower } }, 220.0, 0.05f);
        const float loud = rmsAfter ("SLEKUS", { { "drivepower", drivePower } }, 220.0, 0.1f);
        if (drivePower == 0.0f)
            EXPECT_NEAR (loud / quiet, 2.0f, 1e-4f);
        else
            EXPECT_LT (loud / quiet, 1.5f);
    }

    auto unit = makePedal ("SLEKUS");
    GearUnitRig rig (*unit);
    rig.prepare (48000.0, 512);
    rig.set ("drivepower", 0.0f);
    rig.oversamplingChoice = 2;
    rig.playNoise (20);
    EXPECT_EQ (unit->getClipper().getIndexInUse(), 0);
    EXPECT_EQ (unit->getClipper().getFade().getCurrent(), 1.0f);

    rig.set ("drivepower", 1.0f);
    rig.playNoise (10);
    EXPECT_EQ (unit->getClipper().getIndexInUse(), 2);
}

// The dry copy holds the prepared block: a longer block plays as the same input in prepared-size blocks,
// channels beyond the prepared count stay within bounds, and a block before prepare passes untouched.
TEST_F (BassUnitsTest, SlekusBlocksBeyondThePreparedSize)
{
    const auto input = noiseBuffer (2, 1000, 0.3f, 9);
    juce::AudioBuffer<float> outputs[2];
    for (int k = 0; k < 2; ++k)
    {
        auto unit = make ("SLEKUS");
        GearUnitRig rig (*unit);
        rig.prepare (48000.0, 64);
        rig.set ("mix", 5.0f);
        outputs[k] = input;
        if (k == 0)
            rig.run (outputs[k]);
        else
            rig.runInBlocks (outputs[k], { 64 });
    }
    EXPECT_TRUE (sameSamples (outputs[0], outputs[1]));

    {
        auto unit = make ("SLEKUS");
        GearUnitRig rig (*unit);
        rig.prepare (48000.0, 64, 1);
        auto stereo = noiseBuffer (2, 200, 0.3f, 3);
        rig.run (stereo);
        EXPECT_EQ (dynamic_cast<Effects::DrivePedal&> (*unit).getDryCopy().getNumChannels(), 1);
    }

    auto fresh = make ("SLEKUS");
    GearUnitRig rig (*fresh);
    auto block = noiseBuffer (2, 256, 0.3f, 4);
    rig.run (block);
    EXPECT_TRUE (sameSamples (block, noiseBuffer (2, 256, 0.3f, 4)));
}

// The distortion stage's choice: an unchanged one never fades; 9 and -1 are clamped to 4 and 0.
TEST_F (BassUnitsTest, RemnelOversamplingChoice)
{
    auto unit = makePedal ("REMNEL");
    GearUnitRig rig (*unit);
    rig.prepare (48000.0, 512);
    rig.oversamplingChoice = 2;
    rig.playNoise (12);
    ASSERT_EQ (unit->getClipper().getIndexInUse(), 2);
    for (int b = 0; b < 20; ++b)
    {
        rig.playNoise (1);
        ASSERT_EQ (unit->getClipper().getFade().getCurrent(), 1.0f) << b;
        ASSERT_FALSE (unit->getClipper().getFade().isRamping()) << b;
    }

    rig.oversamplingChoice = 9;
    rig.playNoise (12);
    EXPECT_EQ (unit->getClipper().getIndexInUse(), 4);
    rig.oversamplingChoice = -1;
    rig.playNoise (12);
    EXPECT_EQ (unit->getClipper().getIndexInUse(), 0);
}
