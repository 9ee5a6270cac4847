/*
 * Checks the behaviour a GearProcessor offers by default, mostly through BlankFXProcessor, which
 * has to describe itself correctly and leave audio untouched. CountingUnit shows the parameter
 * path: an automation value first goes to the unit's manager and waits there, and a separate
 * delivery call brings it to parameterChanged. The last test pins the starting values of
 * ModuleSettings.
 */
#include "core/GearLayouts.h"
#include "core/GearProcessor.h"
#include "tests/support/AllocGuard.h"

#include <gtest/gtest.h>

#include <random>

namespace
{
struct GearProcessorTest : ::testing::Test
{
    // Keeps JUCE's message machinery alive for the whole test, which the units and their parameter
    // state need.
    juce::ScopedJuceInitialiser_GUI juce;
};

// A unit that follows the construction pattern and counts its delivered changes.
class CountingUnit : public GearProcessor
{
public:
    CountingUnit() : dirtManager (*this, "Counting", R"(<Parameters><parameter id="drive" max="10"/></Parameters>)")
    {
        // Attached in the body, once both members exist. The manager is declared before drive, so
        // a value delivered while the manager was being built would be overwritten by drive's own
        // initial 0.0f.
        attachParameterListeners (dirtManager);
    }
    BrastokGUI::DirtManager* getDirtManager() override { return &dirtManager; }
    // Stores the value as delivered, so the test sees both that delivery took place and that
    // scaling was applied.
    void parameterChanged (const juce::String& id, float value) override
    {
        if (id == "drive")
            drive = value;
    }

    BrastokGUI::DirtManager dirtManager;
    float drive = 0.0f;
};
} // namespace

TEST_F (GearProcessorTest, EmptyUnit)
{
    BlankFXProcessor blank;
    EXPECT_EQ (blank.getName(), "None");
    EXPECT_EQ (blank.getCurrentItemName(), blank.getName());
    // The accessor gives null even though the unit has a dirtManager member, so code that goes
    // through getDirtManager must allow for null.
    EXPECT_EQ (blank.getDirtManager(), nullptr);
    EXPECT_EQ (blank.getNumPrograms(), 0);
    EXPECT_EQ (blank.tempo, 120);
    EXPECT_EQ (blank.getGuiScale(), (std::array<float, 4> { 1.0f, 1.0f, 0.0f, 0.0f }));
    EXPECT_TRUE (blank.getModuleSettings().isEmpty());
    EXPECT_EQ (blank.getGuiXml(), GearLayouts::blankFX());

    ASSERT_EQ (blank.getBusCount (true), 1);
    ASSERT_EQ (blank.getBusCount (false), 1);
    EXPECT_EQ (blank.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (blank.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (blank.getBus (true, 0)->getCurrentLayout(), juce::AudioChannelSet::stereo());
    EXPECT_EQ (blank.getBus (false, 0)->getCurrentLayout(), juce::AudioChannelSet::stereo());

    // Its manager exists, with "power" as int -1..1, default -1, under the state type "none".
    auto& m = blank.dirtManager;
    EXPECT_EQ (m.parameterState.state.getType().toString(), "none");
    EXPECT_EQ (m.parameterIds[0], "power");
    EXPECT_EQ (m.parameterLabels[0], "Pawerewrameter 2");
    auto* power = dynamic_cast<juce::AudioParameterInt*> (m.parameterState.getParameter ("power"));
    // The cast gives null for a missing parameter as well as for one of another type; stopping
    // here protects the range checks below.
    ASSERT_NE (power, nullptr);
    EXPECT_EQ (power->getRange().getStart(), -1);
    EXPECT_EQ (power->getRange().getEnd(), 1);
    EXPECT_EQ (power->get(), -1);
}

TEST_F (GearProcessorTest, EmptyUnitPassesAudioBitExact)
{
    BlankFXProcessor blank;
    blank.prepare ({ 48000.0, 256, 2 });

    juce::AudioBuffer<float> buffer (2, 256);
    // The fixed seed gives the same noise on each run, so a failure can be repeated.
    std::mt19937 rng (7);
    std::uniform_real_distribution<float> dist (-1.0f, 1.0f);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 256; ++i)
            buffer.setSample (ch, i, dist (rng));
    // A deep copy, taken before processing because the replacing context reads and writes the same
    // memory. The comparison below is exact, with no tolerance.
    juce::AudioBuffer<float> original (buffer);

    juce::dsp::AudioBlock<float> block (buffer);
    EXPECT_NO_ALLOCATION (blank.process (juce::dsp::ProcessContextReplacing<float> (block)));
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 256; ++i)
            ASSERT_EQ (buffer.getSample (ch, i), original.getSample (ch, i));
}

TEST_F (GearProcessorTest, DeliveryGoesThroughTheUnit)
{
    CountingUnit unit;
    // Ties drive to automation number 9, which has to happen before a value sent to that number
    // can reach it.
    unit.dirtManager.setAutomationNumber ({ "drive", 9 });
    unit.setAutomationValue (9, 0.5f);  // base forwards to the unit's manager
    // Still zero: setting the automation value only leaves it pending.
    EXPECT_EQ (unit.drive, 0.0f);
    EXPECT_NO_ALLOCATION (unit.deliverPendingParameterChanges());
    // The automation value is a fraction of the parameter's range: 0.5 with a maximum of 10
    // arrives as 5.0.
    EXPECT_EQ (unit.drive, 5.0f);
}

TEST (ModuleSettingsTest, Defaults)
{
    ModuleSettings s;
    // A void value can be told apart from a stored zero, so an unset setting stays recognisable.
    EXPECT_TRUE (s.value.getValue().isVoid());
    EXPECT_EQ (s.interval, 0.01f);
    EXPECT_EQ (s.minimum, 0.0);
    EXPECT_EQ (s.maximum, 0.0);
    EXPECT_EQ (s.defaultValue, 0.0f);
    EXPECT_TRUE (s.type.isEmpty() && s.choices.isEmpty() && s.extraText.isEmpty());
}
