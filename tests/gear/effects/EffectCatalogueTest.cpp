// What every registered effect unit shares, run once per catalogue row (EffectUnitRows.h).

#include "gear/GearCatalogue.h"
#include "tests/gear/effects/EffectUnitRows.h"
#include "tests/support/AllocGuard.h"
#include "tests/support/GearUnitRig.h"

#include <gtest/gtest.h>

using namespace vandrel::test;

namespace
{
struct EffectCatalogue : ::testing::TestWithParam<EffectUnitRow>
{
    juce::ScopedJuceInitialiser_GUI juce;
    const EffectUnitRow& row = GetParam();

    std::unique_ptr<GearProcessor> make() const
    {
        auto unit = RadeRedavuvo2::builtInGearFactory().create (row.catalogueName);
        EXPECT_NE (unit->getDirtManager(), nullptr);
        return unit;
    }

    // Every parameter but "power" at its minimum (-1), default (0) or maximum (1).
    void setAll (GearUnitRig& rig, int where) const
    {
        for (const auto& p : row.parameters)
            if (juce::String (p.id) != "power")
                rig.set (p.id, where < 0 ? p.minimum : where > 0 ? p.maximum : p.defaultValue);
    }
};

juce::AudioBuffer<float> play (GearProcessor& unit, const juce::AudioBuffer<float>& input)
{
    auto out = input;
    juce::dsp::AudioBlock<float> block (out);
    unit.deliverPendingParameterChanges();
    unit.process (juce::dsp::ProcessContextReplacing<float> (block));
    return out;
}

void expectIdentical (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, const std::string& what)
{
    ASSERT_EQ (a.getNumChannels(), b.getNumChannels()) << what;
    for (int ch = 0; ch < a.getNumChannels(); ++ch)
        for (int i = 0; i < a.getNumSamples(); ++i)
            ASSERT_EQ (a.getSample (ch, i), b.getSample (ch, i)) << what << ", channel " << ch << ", sample " << i;
}
} // namespace

TEST_P (EffectCatalogue, AnswersWithItsNamesStateAndParameters)
{
    auto unit = make();
    auto* manager = unit->getDirtManager();
    ASSERT_NE (manager, nullptr);

    EXPECT_EQ (unit->getName(), row.displayName);
    EXPECT_EQ (unit->getPackName(), row.packName);
    EXPECT_EQ (unit->getStateFlag(), row.stateFlag);
    EXPECT_EQ (manager->parameterState.state.getType().toString(), row.catalogueName);
    // The same object and texts on every call.
    EXPECT_EQ (unit->getDirtManager(), manager);
    EXPECT_EQ (unit->getName(), unit->getName());
    EXPECT_EQ (unit->getGuiXml(), unit->getGuiXml());

    // The list's parameters first, in order, then the manager's own twenty.
    juce::StringArray ids;
    for (const auto& p : row.parameters)
    {
        ids.add (p.id);
        auto* parameter = manager->parameterState.getParameter (p.id);
        ASSERT_NE (parameter, nullptr) << p.id;
        EXPECT_EQ (dynamic_cast<juce::AudioParameterInt*> (parameter) != nullptr, p.isInt) << p.id;
        // A parameter without a label goes under its id.
        EXPECT_EQ (parameter->getName (100), juce::String (p.label).isEmpty() ? juce::String (p.id) : juce::String (p.label)) << p.id;
        const auto& range = parameter->getNormalisableRange();
        EXPECT_EQ (range.start, p.minimum) << p.id;
        EXPECT_EQ (range.end, p.maximum) << p.id;
        EXPECT_NEAR (range.skew, p.skew, 1e-5f * p.skew) << p.id;
        EXPECT_NEAR (range.convertFrom0to1 (parameter->getDefaultValue()), p.defaultValue, 1e-6f * (p.maximum - p.minimum)) << p.id;
    }
    EXPECT_EQ (juce::StringArray (manager->parameterIds.begin(), ids.size()), ids);
    EXPECT_EQ (manager->parameterIds.size(), ids.size() + 20);
}

TEST_P (EffectCatalogue, LayoutParsesOnItsPanelAndBindsOnlyItsParameters)
{
    auto unit = make();
    auto layout = juce::parseXML (unit->getGuiXml());
    ASSERT_NE (layout, nullptr);
    EXPECT_TRUE (layout->hasTagName ("Components"));

    juce::StringArray backgrounds;
    const juce::XmlElement* panel = nullptr;
    for (auto* e : layout->getChildIterator())
        if (e->hasTagName ("background"))
        {
            backgrounds.add (e->getStringAttribute ("id"));
            if (e->getStringAttribute ("id") == row.panelId)
                panel = e;
        }
    ASSERT_NE (panel, nullptr);
    EXPECT_EQ (panel->getStringAttribute ("image"), row.panelImage);
    EXPECT_EQ (panel->getDoubleAttribute ("w"), row.panelWidth);
    EXPECT_EQ (panel->getDoubleAttribute ("h"), row.panelHeight);

    int widgets = 0;
    for (auto* e : layout->getChildIterator())
    {
        if (e->hasTagName ("background"))
            continue;
        ++widgets;
        // "xknob" elements stand in a layout but make no widget; their ids are still the unit's. A "vu"
        // meter binds no parameter: the slot feeds it the unit's meter value. A "combo" is a drop-down list of
        // its "items", drawn without an image.
        const bool meter = e->hasTagName ("vu"), combo = e->hasTagName ("combo");
        EXPECT_TRUE (e->hasTagName ("knob") || e->hasTagName ("toggle") || e->hasTagName ("xknob") || meter || combo) << e->getTagName();
        const auto id = e->getStringAttribute ("id");
        if (meter)
            EXPECT_TRUE (unit->hasMeter()) << id;
        else
            EXPECT_TRUE (unit->getDirtManager()->hasParameter (id)) << id;
        EXPECT_TRUE (combo ? e->hasAttribute ("items") : e->hasAttribute ("image")) << id;
        if (e->hasAttribute ("background"))
            EXPECT_TRUE (backgrounds.contains (e->getStringAttribute ("background"))) << id;
    }
    EXPECT_GE (widgets, 2); // at least two controls (a pedal's knob and foot switch)
}

// Off leaves the block exactly as it came: "power" at 0, and at 0.5 (only exactly 1 is on). An id the unit
// does not have changes nothing.
TEST_P (EffectCatalogue, PowerOffIsABitExactBypassAndUnknownIdsChangeNothing)
{
    const auto input = noiseBuffer (2, 512, 0.3f, 11);
    for (float off : { 0.0f, 0.5f })
    {
        auto unit = make();
        unit->prepare ({ 44100.0, 512, 2 });
        play (*unit, input);
        unit->parameterChanged ("power", off);
        expectIdentical (play (*unit, input), input, "power " + std::to_string (off));
        unit->parameterChanged ("power", 1.0f);
        if (row.passesAtDefaults)
            for (const auto& p : row.parameters)
                if (juce::String (p.id) != "power")
                    unit->parameterChanged (p.id, p.maximum);
        const auto on = play (*unit, input);
        bool differs = false;
        for (int i = 0; i < 512 && ! differs; ++i)
            differs = on.getSample (0, i) != input.getSample (0, i);
        EXPECT_TRUE (differs) << "power back on";
    }

    if (row.workerTimed)
        return;
    auto strange = make(), plain = make();
    for (auto* unit : { strange.get(), plain.get() })
        unit->prepare ({ 44100.0, 512, 2 });
    for (const char* id : { "nothing", "Power", "levels", "" })
        strange->parameterChanged (id, 3.0f);
    for (int block = 0; block < 3; ++block)
        expectIdentical (play (*strange, input), play (*plain, input), "unknown ids");
}

// A fresh unit is already at its defaults (every drive pedal is): its first blocks are those of a unit whose
// every parameter was moved and set back to its default.
TEST_P (EffectCatalogue, AFreshUnitPlaysAsOneSetToItsDefaults)
{
    if (! row.startsAtDefaults)
        GTEST_SKIP() << "starts off its defaults";
    if (row.workerTimed)
        GTEST_SKIP() << "follows a worker's timing";

    auto fresh = make(), reset = make();
    GearUnitRig rig (*reset);
    for (auto* unit : { fresh.get(), reset.get() })
        unit->prepare ({ 48000.0, 256, 2 });
    for (int where : { 1, -1, 0 })
    {
        setAll (rig, where);
        reset->deliverPendingParameterChanges();
    }
    for (int block = 0; block < 8; ++block)
    {
        const auto input = noiseBuffer (2, 256, 0.2f, (unsigned) block + 1);
        expectIdentical (play (*reset, input), play (*fresh, input), "block " + std::to_string (block));
    }
}

TEST_P (EffectCatalogue, TwoSecondsOfNoiseStayFiniteAtEveryKnobExtremeRateAndLayout)
{
    for (double rate : { 44100.0, 48000.0, 96000.0 })
        for (int channels : { 1, 2 })
            for (int where : { -1, 0, 1 })
            {
                auto unit = make();
                GearUnitRig rig (*unit);
                rig.prepare (rate, 512, channels);
                setAll (rig, where);
                for (int block = 0; block < (int) (2.0 * rate) / 512; ++block)
                {
                    auto buffer = noiseBuffer (channels, 512, 1.0f, (unsigned) block + 1);
                    rig.run (buffer);
                    for (int ch = 0; ch < channels; ++ch)
                        for (int i = 0; i < 512; ++i)
                            ASSERT_TRUE (std::isfinite (buffer.getSample (ch, i)))
                                << rate << " Hz, " << channels << " channels, knobs at " << where << ", block " << block;
                }
            }
}

// One block, single samples and an uneven split give the same output, to float rounding of the partitioned
// convolutions (Spelzor) and of the filters' per-block setup: within 1e-5.
TEST_P (EffectCatalogue, BlockSplitDoesNotChangeTheOutput)
{
    if (! row.blockSplitIndependent)
        GTEST_SKIP() << "moves once per block";
    if (row.workerTimed)
        GTEST_SKIP() << "follows a worker's timing";
    const BlockSplitCheck check { .maximumBlock = 512, .settleBlocks = 10, .length = 512 };
    for (int choice : { 0, 2 })
        expectSameOutputForEveryBlockSplit ([this] { return make(); }, choice, check, row.catalogueName);
}

TEST_P (EffectCatalogue, NoAllocationInProcessDeliveryAndFactorSwitches)
{
    if (! AllocGuard::available())
        GTEST_SKIP() << "allocation counting needs the sanitizer build";

    auto unit = make();
    GearUnitRig rig (*unit);
    rig.prepare (48000.0, 512);
    auto buffer = noiseBuffer (2, 512, 0.3f);
    rig.run (buffer);

    for (int step = 0; step < 30; ++step)
    {
        for (const auto& p : row.parameters)
            rig.set (p.id, juce::String (p.id) == "power" ? (step % 7 == 3 ? 0.0f : 1.0f)
                                                           : p.minimum + (p.maximum - p.minimum) * (float) ((step * 3) % 11) / 10.0f);
        rig.oversamplingChoice = (step / 6) % 5;
        EXPECT_NO_ALLOCATION (rig.run (buffer));
    }
}

INSTANTIATE_TEST_SUITE_P (Units, EffectCatalogue, ::testing::ValuesIn (effectUnitRows()),
                          [] (const auto& info) { return std::string (info.param.catalogueName); });
